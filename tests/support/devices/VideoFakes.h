/*
 * Stands in for a video in tests of playback code, with its position wholly under the test's
 * control. No frame ever falls due, and DoFrame and NextFrame succeed or return without advancing,
 * so CurrentFrame changes only through Goto or a direct write to m_ui32Frame. There is no audio.
 */
#pragma once
// A video file that decodes nothing: 16 x 16, 25 frames a second, whose current frame the
// test sets (m_ui32Frame) and which remembers whether it was paused.
#include <cstdint>

#include "platform/Video.h"

namespace testdata {

class FrameVideoFile : public platform::VideoFile {
public:
    // The defaults give 100 frames, 4 seconds at 25 a second, starting at frame 1.
    explicit FrameVideoFile(uint32_t a_ui32Frames = 100, uint32_t a_ui32First = 1)
        : m_ui32Frames(a_ui32Frames), m_ui32Frame(a_ui32First) {}
    uint32_t FrameCount() const override { return m_ui32Frames; }
    uint32_t Width() const override { return 16; }
    uint32_t Height() const override { return 16; }
    uint32_t FrameRate() const override { return 25; }
    uint32_t FrameRateDivisor() const override { return 1; }
    uint32_t AudioTrackCount() const override { return 0; }
    uint32_t PlayingTrackCount() const override { return 0; }
    uint32_t CurrentFrame() const override { return m_ui32Frame; }
    bool IsFrameDue() override { return false; }
    bool ShouldSkip() override { return false; }
    bool DoFrame() override { return true; }
    void NextFrame() override {}
    // Each frame counts as its own key frame, so a seek to 37 by way of its key frame lands on 37.
    uint32_t GetKeyFrame(uint32_t a_ui32Frame) const override { return a_ui32Frame; }
    // Takes the number unchecked, even past m_ui32Frames.
    void Goto(uint32_t a_ui32Frame) override { m_ui32Frame = a_ui32Frame; }
    // Reports failure and leaves the buffer untouched.
    bool CopyToBufferRect(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          platform::VideoPixels) override {
        return false;
    }
    void Pause(bool a_bPaused) override { m_bPaused = a_bPaused; }
    bool IsPaused() const override { return m_bPaused; }
    void SetVolume(int32_t, float) override {}
    bool HasReadError() const override { return false; }
    uint32_t TrackSource(int32_t) const override { return 0; }

    uint32_t m_ui32Frames;
    uint32_t m_ui32Frame;
    bool m_bPaused = false;
};

}  // namespace testdata
