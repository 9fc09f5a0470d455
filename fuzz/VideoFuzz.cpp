// Opens arbitrary bytes as a video from memory and plays a few frames of it: decode, copy
// a rectangle out, seek back to a key frame, feed its sound to the silent audio. A file the
// reader refuses must say why; one it takes must keep its answers inside the picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/Video.h"

namespace {

// Inputs and the work done on one stay small: at most this many frames are decoded.
constexpr size_t kMaxInput = 1u << 18;
constexpr uint32_t kMaxFrames = 8;

void Check(bool a_bCondition) {
    if (!a_bCondition) std::abort();
}

bool Setup() {
    platform::Platform::UseNull();
    platform::NullPlatform::Get().audio.OpenOutput(platform::AudioOutputConfig{});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    static const bool s_bReady = Setup();
    (void)s_bReady;
    if (a_Size < 1 || a_Size > kMaxInput) return 0;
    platform::VideoOpenOptions options;
    options.tracks[0] = 0;
    options.tracks[1] = 1;
    options.trackCount = 2;
    auto pFile = platform::VideoOpenMemory(a_pData, a_Size, options);
    if (!pFile) {
        Check(platform::VideoGetError()[0] != 0);
        return 0;
    }
    const uint32_t w = pFile->Width(), h = pFile->Height(), n = pFile->FrameCount();
    Check(w > 0 && h > 0 && n > 0);
    Check(pFile->CurrentFrame() == 1);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    const uint32_t cw = w < 16 ? w : 16, ch = h < 16 ? h : 16;
    for (uint32_t i = 0; i < kMaxFrames && i < n; ++i) {
        platform::NullPlatform::Get().clock.AdvanceSeconds(0.04);
        if (pFile->DoFrame())
            Check(pFile->CopyToBufferRect(pixels.data(), 16 * 4, 16, 0, 0, w - cw, h - ch, cw, ch,
                                          platform::VideoPixels::RGBA));
        Check(!pFile->CopyToBufferRect(pixels.data(), 16 * 4, 16, 1, 0, 0, 0, 16, 1, platform::VideoPixels::BGRA));
        pFile->NextFrame();
        Check(pFile->CurrentFrame() >= 1 && pFile->CurrentFrame() <= n);
    }
    const uint32_t key = pFile->GetKeyFrame(n);
    Check(key >= 1 && key <= n);
    pFile->Goto(key);
    if (pFile->DoFrame())
        Check(pFile->CopyToBufferRect(pixels.data(), 16 * 4, 16, 0, 0, 0, 0, cw, ch, platform::VideoPixels::BGRA));
    pFile->Pause(true);
    Check(!pFile->IsFrameDue());
    return 0;
}
