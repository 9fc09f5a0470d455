/*
 * Opens a GPU device on a small window under headless devices, draws plain colours and reads the
 * pixels back to compare them byte for byte. The fixture registers a window class and creates the
 * window; each test opens the GPU itself, and a frame then goes through Clear, Present and
 * ReadPixels in that order. The other tests cover the edges of this path: a handle that is no
 * window, a window that goes away before the GPU, and a probe made while a context is in use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/RealGpu.h"
#include "platform/RealWindow.h"
#include "RealDeviceTestEnvironment.h"

namespace {

intptr_t QuietProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

class RealGpuTest : public testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    // Runs once, before the first fixture object exists, so the headless choice is made before any
    // RealWindow or RealGpu is constructed.
    static void SetUpTestSuite() { UseHeadlessDevices(); }

    void SetUp() override {
        // A fatal failure here skips the test body but not TearDown, which may then run with
        // m_pWindow still null.
        ASSERT_TRUE(m_Windows.RegisterClass("GpuTest", &QuietProc));
        m_pWindow = m_Windows.Create("GpuTest", "gpu", kWidth, kHeight, false);
        ASSERT_NE(m_pWindow, nullptr);
    }
    // Undoes the setup backwards: the GPU before its window, the window before its class. Some
    // tests have already closed or destroyed theirs, so these calls can be repeats and their
    // results are not checked.
    void TearDown() override {
        m_Gpu.Close();
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("GpuTest");
    }

    std::vector<uint8_t> ReadFrame() {
        // 64 x 48 pixels of four bytes make 12288 bytes. The filler 0xCD (205) occurs in none of
        // the colours used, so a pixel that was never written counts as wrong.
        std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    platform::RealWindow m_Windows;
    // Built from m_Windows, so it must be declared after it; members are destroyed in reverse,
    // which ends the GPU object first.
    platform::RealGpu m_Gpu{m_Windows};
    void* m_pWindow = nullptr;
};

TEST_F(RealGpuTest, PresentedClearColourReadsBackExactlyOnEveryPixel) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    const platform::Color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {12, 34, 56, 255},
                                       {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (const platform::Color& colour : colours) {
        m_Gpu.Clear(colour);
        m_Gpu.Present();
        std::vector<uint8_t> pixels = ReadFrame();
        // Counting the bad pixels gives one failure per colour instead of up to 3072.
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != colour.r || pixels[i + 1] != colour.g || pixels[i + 2] != colour.b ||
                pixels[i + 3] != colour.a)
                ++wrong;
        EXPECT_EQ(wrong, 0) << "colour " << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
    }
}

TEST_F(RealGpuTest, ReadsOnlyTheAskedRectangle) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    m_Gpu.Clear({10, 20, 30, 255});
    m_Gpu.Present();
    // Sixteen bytes for the 2 x 2 rectangle, then four guard bytes that must keep 0xEE; padded
    // rows or a larger copy would overwrite them.
    uint8_t pixels[2 * 2 * 4 + 4];
    std::fill(std::begin(pixels), std::end(pixels), 0xEE);
    ASSERT_TRUE(m_Gpu.ReadPixels(5, 7, 2, 2, pixels));
    for (int i = 0; i < 16; i += 4) {
        EXPECT_EQ(pixels[i], 10);
        EXPECT_EQ(pixels[i + 1], 20);
        EXPECT_EQ(pixels[i + 2], 30);
    }
    for (int i = 16; i < 20; ++i) EXPECT_EQ(pixels[i], 0xEE) << "wrote past the rectangle";
}

TEST_F(RealGpuTest, OpenCloseAndUnknownWindow) {
    EXPECT_FALSE(m_Gpu.IsOpen());
    // The address of a local is a non-null handle that m_Windows never gave out. The refused Open
    // must leave the GPU closed yet able to open a proper window next.
    int unknown = 0;
    EXPECT_FALSE(m_Gpu.Open(&unknown));
    EXPECT_FALSE(m_Gpu.IsOpen());
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    EXPECT_TRUE(m_Gpu.IsOpen());
    m_Gpu.Close();
    EXPECT_FALSE(m_Gpu.IsOpen());
    uint8_t pixel[4];
    EXPECT_FALSE(m_Gpu.ReadPixels(0, 0, 1, 1, pixel));
}

// The entry destroys the window before the graphics manager lets the GPU go.
TEST_F(RealGpuTest, WindowDestroyedBeforeCloseLeavesTheGpuHarmless) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    ASSERT_TRUE(m_Windows.Destroy(m_pWindow));
    // Neither call returns anything to check here: they only have to come back without a window.
    // The failed read below shows that no frame is left to fetch.
    m_Gpu.Clear({1, 2, 3, 255});
    m_Gpu.Present();
    uint8_t pixel[4];
    EXPECT_FALSE(m_Gpu.ReadPixels(0, 0, 1, 1, pixel));
    m_Gpu.Close();
    EXPECT_FALSE(m_Gpu.IsOpen());
}

TEST_F(RealGpuTest, ProbeFindsTheOffscreenDriverAndKeepsTheCurrentContext) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    EXPECT_TRUE(m_Gpu.Probe());
    // Drawing still reaches the window after the probe made and dropped its own context.
    m_Gpu.Clear({90, 80, 70, 255});
    m_Gpu.Present();
    uint8_t pixel[4];
    ASSERT_TRUE(m_Gpu.ReadPixels(1, 1, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 90);
    EXPECT_EQ(pixel[1], 80);
    EXPECT_EQ(pixel[2], 70);
}

}  // namespace
