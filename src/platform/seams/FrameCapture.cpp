#include "platform/seams/FrameCapture.h"

#include <atomic>
#include <vector>

#include "platform/PngFile.h"

namespace platform {

namespace {
std::atomic<uint32_t> g_ui32Requested{0};
}  // namespace

void RequestFrameCapture() { ++g_ui32Requested; }

void CapturingGpu::Present() {
    // The finished frame is read from the back buffer before it is presented: not every
    // window system lets the front buffer be read back.
    std::string path;
    if (m_bOnRequest && m_ui32Served < g_ui32Requested.load())
        path = m_Path + std::to_string(++m_ui32Served) + ".png";
    else if (!m_bOnRequest && !m_bWritten && ++m_i32Presented == m_i32Frame)
        path = m_Path;
    if (path.empty()) {
        m_Inner.Present();
        return;
    }
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!m_Inner.WindowSize(&width, &height) || width <= 0 || height <= 0) {
        m_Error = "K_Err: the window has no size to capture";
    } else {
        pixels.resize(static_cast<size_t>(width) * height * 4);
        if (!m_Inner.ReadTargetPixels(0, 0, 0, width, height, pixels.data())) {
            m_Error = "K_Err: the presented frame could not be read back";
            pixels.clear();
        }
    }
    m_Inner.Present();
    if (pixels.empty()) return;
    // Read back bottom row first; the file wants the top row first.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::copy(pixels.begin() + (height - 1 - y) * row, pixels.begin() + (height - y) * row, flipped.begin() + y * row);
    m_bWritten = WritePng(path.c_str(), width, height, flipped.data(), &m_Error);
}

}  // namespace platform
