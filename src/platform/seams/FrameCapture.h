#pragma once
// A test seam over the GPU: after the chosen frame is presented, its pixels are written to
// a PNG file, so that a test can look at what the real program drew. Frames can also be
// asked for while the program runs (the key script's "Capture"): each request writes the
// next presented frame to <prefix><n>.png, n counting the requests from 1.
#include <cstdint>
#include <string>

#include "platform/ForwardingPlatform.h"

namespace platform {

// Asks the capturing GPUs made for requests for the next presented frame.
void RequestFrameCapture();

class CapturingGpu : public ForwardingGpu {
public:
    CapturingGpu(Gpu& inner, int32_t frame, const char* path) : ForwardingGpu(inner), m_i32Frame(frame), m_Path(path) {}
    // Writes the requested frames instead of a chosen one.
    CapturingGpu(Gpu& inner, const char* prefix) : ForwardingGpu(inner), m_i32Frame(0), m_Path(prefix), m_bOnRequest(true) {}

    void Present() override;
    // Whether the picture has been written, and why not when it could not be.
    bool Written() const { return m_bWritten; }
    const std::string& Error() const { return m_Error; }

private:
    int32_t m_i32Frame;
    int32_t m_i32Presented = 0;
    std::string m_Path;
    bool m_bWritten = false;
    bool m_bOnRequest = false;
    uint32_t m_ui32Served = 0;
    std::string m_Error;
};

}  // namespace platform
