#pragma once
// A test seam over the GPU: after the chosen frame is presented, its pixels are written to
// a PNG file, so that a test can look at what the real program drew.
#include <cstdint>
#include <string>

#include "platform/ForwardingPlatform.h"

namespace platform {

class CapturingGpu : public ForwardingGpu {
public:
    CapturingGpu(Gpu& inner, int32_t frame, const char* path) : ForwardingGpu(inner), m_i32Frame(frame), m_Path(path) {}

    void Present() override;
    // Whether the picture has been written, and why not when it could not be.
    bool Written() const { return m_bWritten; }
    const std::string& Error() const { return m_Error; }

private:
    int32_t m_i32Frame;
    int32_t m_i32Presented = 0;
    std::string m_Path;
    bool m_bWritten = false;
    std::string m_Error;
};

}  // namespace platform
