// videoprobe: plays a video file through the engine's video classes, headless (null GPU,
// silent audio, a clock turned one frame time per step), decoding every frame, and prints
//
//   frames=N size=WxH rate=R duration=S audio-tracks=N
//
// A file that cannot be opened, or a frame that cannot be decoded, prints the video error
// and exits with code 1.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKYellowPages.h"
#include "devices/video/CVideoManager.h"
#include "devices/video/WIN32_CKVideo.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/Video.h"

namespace {

// Counts the frames decoded and keeps the first decoding failure.
class ProbeVideo : public WIN32_CKVideo {
public:
    void DecodeFrame() override {
        if (!m_pBink) return;
        ++m_uiDecodes;
        if (!m_pBink->DoFrame() && m_Error.empty()) m_Error = platform::VideoGetError();
    }
    unsigned m_uiDecodes = 0;
    std::string m_Error;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: videoprobe file\n");
        return 2;
    }
    platform::Platform::UseNull();
    platform::NullPlatform::Get().audio.OpenOutput(platform::AudioOutputConfig{});
    auto pPages = std::make_unique<CKYellowPages>();
    auto pManager = std::make_unique<CVideoManager>();
    CKYellowPages::SetVideoManager(pManager.get());
    pManager->Init();

    // The game names videos under the data path: the file's folder is the data folder.
    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    auto pFiles = std::make_unique<CKFileSystem>();
    pFiles->SetDataPath((file.parent_path().string() + "/").c_str());
    CKYellowPages::SetFileSystem(pFiles.get());

    auto pVideo = std::make_unique<ProbeVideo>();
    std::snprintf(pVideo->m_szFileName, sizeof(pVideo->m_szFileName), "%s", file.filename().string().c_str());
    pVideo->m_ui32Flags = CKVideo::kInTexture;  // every frame is copied; nothing is drawn
    if (!pVideo->Play(1, nullptr)) {
        std::fprintf(stderr, "videoprobe: %s: %s\n", argv[1], platform::VideoGetError());
        return 1;
    }
    const platform::VideoFile* pFile = pVideo->GetHandle();
    const int32_t i32Frames = pVideo->GetFrameCount();
    const unsigned uiWidth = pFile->Width(), uiHeight = pFile->Height(), uiTracks = pFile->AudioTrackCount();
    const double dRate = double(pFile->FrameRate()) / double(pFile->FrameRateDivisor());
    for (int32_t i = 0; i <= i32Frames + 1 && (pVideo->m_ui32Flags & CKVideo::kPlaying); ++i) {
        platform::NullPlatform::Get().clock.AdvanceSeconds(1.0 / dRate + 1e-6);
        pManager->PreUpdate(nullptr);
        pManager->Update(nullptr, nullptr, nullptr, 0, 0.0f);
        pManager->Draw(nullptr);
    }
    const bool bStopped = !(pVideo->m_ui32Flags & CKVideo::kPlaying);
    const std::string error = pVideo->m_Error;
    pVideo.reset();
    pManager.reset();
    if (!error.empty()) {
        std::fprintf(stderr, "videoprobe: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!bStopped) {
        std::fprintf(stderr, "videoprobe: %s: the video did not reach its end\n", argv[1]);
        return 1;
    }
    std::printf("frames=%d size=%ux%u rate=%g duration=%g audio-tracks=%u\n", i32Frames, uiWidth, uiHeight, dRate,
                double(i32Frames) / dRate, uiTracks);
    return 0;
}
