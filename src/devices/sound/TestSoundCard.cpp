/*
 * Asks the platform's audio layer, which must exist by then.
 */
#include "devices/sound/TestSoundCard.h"

#include "platform/Audio.h"
#include "platform/Platform.h"

bool TestSoundCard() { return platform::Get().audio->ProbeOutputDevice(); }
