/*
 * Presents through the wrapped GPU, then on the chosen frame reads the pixels back, turns the rows
 * over and hands them to the PNG writer.
 */
#include "platform/FrameCapture.h"

#include <vector>

#include "platform/PngFile.h"

namespace platform {

void CapturingGpu::Present() {
    m_Inner.Present();
    // Frames count from 1. The counter has moved past m_i32Frame after a failed capture, so it is
    // not tried again.
    if (m_bWritten || ++m_i32Presented != m_i32Frame) return;
    int32_t width = 0, height = 0;
    if (!m_Inner.WindowSize(&width, &height) || width <= 0 || height <= 0) {
        m_Error = "K_Err: the window has no size to capture";
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (!m_Inner.ReadPixels(0, 0, width, height, pixels.data())) {
        m_Error = "K_Err: the presented frame could not be read back";
        return;
    }
    // Read back bottom row first; the file wants the top row first.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // With a height of 3, output row 0 comes from source row 2.
    for (int32_t y = 0; y < height; ++y)
        std::copy(pixels.begin() + (height - 1 - y) * row, pixels.begin() + (height - y) * row, flipped.begin() + y * row);
    m_bWritten = WritePng(m_Path.c_str(), width, height, flipped.data(), &m_Error);
}

}  // namespace platform
