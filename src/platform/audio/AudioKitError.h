#pragma once
// The audio kit's own last-error slot for its playing side. The stream readers above the
// platform record theirs in the kits' error record; the playing side, below them, keeps a
// message here that the sound manager passes on.
#include <cstdint>

// The calling thread's last message, "" when none.
const char* AudioKitLastError();
void AudioKitErrorClear();
void AudioKitErrorSet(const char* a_szFormat, ...) __attribute__((format(printf, 1, 2)));
