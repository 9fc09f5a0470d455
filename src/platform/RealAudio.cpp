#include "platform/RealAudio.h"

#include <AL/alc.h>

namespace platform {

// The default device opens when there is something to play on: a sound card, or
// OpenAL's null back end when it is asked for.
bool RealAudio::ProbeOutputDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    alcCloseDevice(device);
    return true;
}

}  // namespace platform
