#pragma once
#include "platform/Audio.h"
#include "platform/Platform.h"

namespace platform {

// The audio stand-in over OpenAL Soft.
class RealAudio : public Audio {
public:
    bool ProbeOutputDevice() override;
};

}  // namespace platform
