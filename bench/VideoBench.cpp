// One 1280 x 720 frame of a video through the engine (decoded, converted into the 15 tile
// textures, uploaded to the null GPU and drawn) against the decoder alone on the same file,
// in the same run; the ratio says what the tiles and the upload cost beyond decoding.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKYellowPages.h"
#include "devices/video/CVideoManager.h"
#include "devices/video/WIN32_CKVideo.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/Video.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// The video manager opens names inside the data folder only, as the game file gives them.
const std::string kFolder = std::string(K_BENCH_VIDEO_DIR) + "/";
const char* const kName = "bench720.mkv";

struct Headless {
    int window = 0;
    KitRaster* rasters[2] = {};  // colour, depth
    KitCamera* camera = nullptr;
    KitFrame* frame = nullptr;
    std::unique_ptr<CKYellowPages> pages;
    std::unique_ptr<CKFileSystem> files;
    std::unique_ptr<CVideoManager> manager;
    std::unique_ptr<WIN32_CKVideo> video;
    std::unique_ptr<platform::VideoFile> file;
};
Headless g;

bool SetUp(std::string* a_pWhy) {
    platform::Platform::UseNull();
    platform::NullPlatform::Reset();
    if (!KitEngineInit(nullptr, 0, 0) || !KitEngineOpen(&g.window) || !KitEngineStart()) {
        *a_pWhy = "the kit did not start on the null GPU";
        return false;
    }
    g.rasters[0] = KitRasterCreateTyped(1280, 720, 32, KIT_RASTER_TYPE_CAMERA);
    g.rasters[1] = KitRasterCreateTyped(1280, 720, 0, KIT_RASTER_TYPE_ZBUFFER);
    g.camera = KitCameraCreate();
    g.frame = KitFrameCreate();
    KitCameraSetFrame(g.camera, g.frame);
    KitCameraSetRaster(g.camera, g.rasters[0]);
    KitCameraSetZRaster(g.camera, g.rasters[1]);
    KitCameraBeginUpdate(g.camera);

    g.pages = std::make_unique<CKYellowPages>();
    g.files = std::make_unique<CKFileSystem>();
    g.files->SetDataPath(kFolder.c_str());
    CKYellowPages::SetFileSystem(g.files.get());
    g.manager = std::make_unique<CVideoManager>();
    CKYellowPages::SetVideoManager(g.manager.get());
    g.video = std::make_unique<WIN32_CKVideo>();
    std::snprintf(g.video->m_szFileName, sizeof(g.video->m_szFileName), "%s", kName);
    g.video->m_ui32Flags = CKVideo::kNoSound | CKVideo::kLoop;
    g.file = platform::VideoOpen((kFolder + kName).c_str(), {});
    if (!g.file || !g.video->Play(1, nullptr)) {
        *a_pWhy = std::string("the video did not open: ") + platform::VideoGetError();
        return false;
    }
    if (g.video->m_ui32TileCount != 15) {
        *a_pWhy = "the picture is not cut into 15 tiles";
        return false;
    }
    return true;
}

void TearDown() {
    g.video.reset();
    g.file.reset();
    g.manager.reset();
    g.files.reset();
    g.pages.reset();
    if (g.camera) {
        KitCameraEndUpdate(g.camera);
        KitCameraDestroy(g.camera);
        KitFrameDestroyHierarchy(g.frame);
        for (KitRaster* pRaster : g.rasters) KitRasterDestroy(pRaster);
    }
    KitEngineStop();
    KitEngineClose();
    KitEngineTerm();
    platform::NullPlatform::Reset();
}

// A rendered frame one frame time later: the due frame decoded, copied into the tiles,
// and the tiles uploaded and drawn.
void DecodeCopyUpload(benchmark::State& a_State) {
    platform::NullGpu& gpu = platform::NullPlatform::Get().gpu;
    const int iDrawsBefore = gpu.m_iDraws;
    for (auto _ : a_State) {
        platform::NullPlatform::Get().clock.AdvanceSeconds(1.0 / 25.0);
        g.manager->PreUpdate(nullptr);
        g.manager->Update(nullptr, nullptr, nullptr, 0, 0.0f);
        g.manager->Draw(nullptr);
    }
    if (gpu.m_iDraws - iDrawsBefore < int(a_State.iterations()) * 15) a_State.SkipWithError("the tiles were not drawn");
}

// The decoder alone: the next frame of the same file.
void DecodeOnly(benchmark::State& a_State) {
    for (auto _ : a_State) {
        g.file->NextFrame();
        if (!g.file->DoFrame()) a_State.SkipWithError(platform::VideoGetError());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const bool bReady = SetUp(&why);
    if (!bReady) std::fprintf(stderr, "VideoBench: not run: %s\n", why.c_str());
    bool bRan = false;
    if (bReady) {
        benchmark::RegisterBenchmark("Video/decode", DecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        benchmark::RegisterBenchmark("Video/frame", DecodeCopyUpload)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        RatioReporter reporter;
        bRan = reporter.RunAll(&argc, argv);
        if (bRan)
            reporter.PrintRatio("1280x720 frame decoded, copied into 15 tiles, uploaded and drawn / decoded alone",
                                "Video/frame", "Video/decode");
        benchmark::Shutdown();
    }
    TearDown();
    return bRan ? 0 : 1;
}
