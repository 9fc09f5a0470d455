#pragma once
// The sound output device.

namespace platform {

class Audio {
public:
    virtual ~Audio() = default;
    // True when the default output device can be opened.
    virtual bool ProbeOutputDevice() = 0;
};

}  // namespace platform
