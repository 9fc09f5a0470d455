#pragma once

// The start-up check for a sound output: true when the default output device opens.
bool TestSoundCard();
