// The CPU time of a frame of the sample level, headless on the real GPU, with every screen
// effect of the level running at once, beside the same level with them all at rest:
//   - Frame/sample: the arena with its lights, blob shadows, fountain, moss tufts and
//     sparks; the colour fade, the distortion, the lens flare and the post-rendering
//     chain's blur and glow are off (no frame copy);
//   - Frame/sample_all_effects: the same arena with the fade held on a tint, the distortion
//     at its peak, the flare of the light above the far wall, and the blur and the glow at
//     visible strengths (the frame copied and reduced once a frame).
// A frame is the services' update (the shadows), the scene's transforms and the renderer's
// frame on a steady clock, then glFinish. The level is imported from files written to a
// temporary folder, as the game reads it; no game manager runs, so nothing moves on its own.
//
// By default the two take turns (random interleaving), five repetitions of at least half a
// second each, and the ratio is of their median CPU times; the command line may say otherwise.
//
// Before the runs the set-up checks that both really are what they say: with the effects
// on, one frame copy a frame, the fade and the distortion active, the flare's light on the
// screen, the blur and the glow drawn; with them off, no frame copy; shadows in both.
#include <benchmark/benchmark.h>

#include "BenchLoader.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/math/CColor.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "game/manager/CKY6GameManager.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "platform/real/RealGpuFunctions.h"
#include "sample/CKLevelDemos.h"
#include "support/core/KwnWriters.h"
#include "support/graphics/SampleLevel.h"

using namespace testdata;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kCheckFrames = 30;  // long enough for the fade to reach its tint

// The level's effects and their records, each found by its class.
struct Effects {
    CColorizedScreenFx* m_pFade;
    CDistortionScreenFx* m_pDistortion;
    CDistortionScreenData* m_pDistortionData;
    CLensFlareFx* m_pFlare;
    CLensFlareData* m_pFlareData;
    CPostRenderingFx* m_pPost;
    CBlurData* m_pBlur;
    CHDRData* m_pGlow;
};

struct Bench {
    HeadlessGraphic m_Headless;
    StepTimer m_Timer;
    std::filesystem::path m_Folder;
    CKLoadingManager* m_pLoading = nullptr;
    CKLevel* m_pLevel = nullptr;
    CKServiceManager* m_pServices = nullptr;
    CKSrvShadow* m_pShadows = nullptr;
    Effects m_Fx{};
    CKY6GameManager* m_pGame = nullptr;  // holds the shadow casters
};
Bench g_Bench;

template <class T>
T* Find() {
    CKObject* pObject = CKYellowPages::GetCoreManager()->GetObjectById(T::kClassId);
    return pObject && pObject->IsKindOf(T::kClassId) ? static_cast<T*>(pObject) : nullptr;
}

bool WriteLevelFiles(std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_Folder = std::filesystem::temp_directory_path() / ("brelune-bench-sample-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(b.m_Folder / "LVL001", error);
    LevelFileWriter level;
    BuildSampleLevel(level, true);
    bool bOk = !error && WriteFile((b.m_Folder / LevelFileName(1)).string(), level.Build());
    for (int k = 1; bOk && k <= kSampleStreamedSectors; ++k)
        bOk = WriteFile((b.m_Folder / SectorFileName(1, k)).string(), SampleSectorFile(level, k));
    if (!bOk) *a_pWhy = "the level files could not be written to " + b.m_Folder.string();
    return bOk;
}

// The loader's directory: block pools, the identifier table, the data folder, a loading
// manager and a level.
void StartLoader() { StartBenchLoader(g_Bench.m_Folder, &g_Bench.m_pLoading, &g_Bench.m_pLevel); }

// The arena's small props cast blob shadows on its floor, as the game's manager has them.
bool AddCasters(std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_pGame = dynamic_cast<CKY6GameManager*>(CreateObjectById(CKY6GameManager::kClassId));
    if (!b.m_pGame) return *a_pWhy = "no game manager", false;
    CKLevelDemos* pDemos = CKLevelDemos::Of(b.m_pGame);
    if (!pDemos) return *a_pWhy = "the game manager has no demonstrations", false;
    pDemos->RegisterCasters();
    if (pDemos->GetCasterCount() == 0) return *a_pWhy = "no prop casts a shadow", false;
    return true;
}

void RemoveCasters() {
    Bench& b = g_Bench;
    if (b.m_pGame) DestroyObject(b.m_pGame);
    b.m_pGame = nullptr;
}

void Frame() {
    Bench& b = g_Bench;
    b.m_pServices->Update(&b.m_Timer);
    b.m_Headless.RenderFrame(&b.m_Timer);
}

// Every screen effect of the level on at once, as the game switches each on, or all off.
void ShowEffects(bool a_bOn) {
    Effects& fx = g_Bench.m_Fx;
    constexpr uint32_t kChain = CPostRenderingFx::kBlurOn | CPostRenderingFx::kHDROn;
    if (!a_bOn) {
        fx.m_pFade->m_ui32Flags &= ~(CColorizedScreenFx::kActive | CColorizedScreenFx::kHold);
        fx.m_pDistortion->Reset();
        fx.m_pFlare->SetActive(0);
        fx.m_pPost->m_ui32Flags &= ~kChain;
        return;
    }
    // Alpha blended toward a warm tint, which it then holds.
    const CColor tint{255, 150, 60, 120};
    CColor clear = tint;
    clear.a = 0;
    fx.m_pFade->Start(clear, 1, 0, 1, tint, 0.25f, 0.25f);
    fx.m_pFade->m_ui32Flags |= CColorizedScreenFx::kActive | CColorizedScreenFx::kHold;
    fx.m_pDistortion->SetData(fx.m_pDistortionData);
    fx.m_pFlare->m_pData = fx.m_pFlareData;
    fx.m_pFlare->SetActive(1);
    fx.m_pBlur->m_fOpacity = 0.85f;
    fx.m_pGlow->m_fAlpha = 0.8f;
    fx.m_pPost->m_pBlurData = fx.m_pBlur;
    fx.m_pPost->m_pHDRData = fx.m_pGlow;
    fx.m_pPost->m_ui32Flags |= kChain;
}

bool FindEffects(std::string* a_pWhy) {
    Effects& fx = g_Bench.m_Fx;
    fx = {Find<CColorizedScreenFx>(), Find<CDistortionScreenFx>(), Find<CDistortionScreenData>(),
          Find<CLensFlareFx>(),       Find<CLensFlareData>(),      Find<CPostRenderingFx>(),
          Find<CBlurData>(),          Find<CHDRData>()};
    if (!fx.m_pFade || !fx.m_pDistortion || !fx.m_pDistortionData || !fx.m_pFlare || !fx.m_pFlareData ||
        !fx.m_pPost || !fx.m_pBlur || !fx.m_pGlow)
        return *a_pWhy = "the level lacks one of its screen effects", false;
    // The distortion's swell ends on a key far away: it stays near its peak for the runs
    // instead of easing off and stopping after a few seconds.
    CDistortionScreenData& data = *fx.m_pDistortionData;
    if (data.m_ui32KeyCount < 2) return *a_pWhy = "the distortion has no key curve", false;
    data.m_pKeys[data.m_ui32KeyCount - 1].m_fTime = 1.0e9f;
    data.m_fDuration = 1.0e9f;
    return true;
}

// A few frames each way: the effects do their work when on and cost nothing when off.
bool CheckEffects(std::string* a_pWhy) {
    Bench& b = g_Bench;
    Effects& fx = b.m_Fx;
    ShowEffects(false);
    uint32_t ui32Copies = offscreen::GetCopyCount();
    for (int i = 0; i < kCheckFrames; ++i) Frame();
    if (offscreen::GetCopyCount() != ui32Copies)
        return *a_pWhy = "the frame is copied with every effect off", false;
    if (b.m_pShadows->GetDrawnCount() == 0) return *a_pWhy = "no shadow is drawn", false;

    ShowEffects(true);
    ui32Copies = offscreen::GetCopyCount();
    for (int i = 0; i < kCheckFrames; ++i) Frame();
    const uint32_t ui32Made = offscreen::GetCopyCount() - ui32Copies;
    if (ui32Made != kCheckFrames)
        return *a_pWhy = std::to_string(ui32Made) + " frame copies in " + std::to_string(kCheckFrames) + " frames",
               false;
    if (!fx.m_pFade->IsActive() || fx.m_pFade->m_CurrentColour.a == 0)
        return *a_pWhy = "the fade stopped or shows nothing", false;
    if (!fx.m_pDistortion->IsActive() || fx.m_pDistortionData->m_fAmplitude <= 0.0f)
        return *a_pWhy = "the distortion stopped or drew nothing", false;
    const float* pfScreen = fx.m_pFlare->m_afScreen;
    if (!fx.m_pFlare->IsActive() || pfScreen[0] <= 0.0f || pfScreen[0] >= float(kWidth) || pfScreen[1] <= 0.0f ||
        pfScreen[1] >= float(kHeight))
        return *a_pWhy = "the lens flare's light is not on the screen", false;
    // The blur's strength is measured only when the chain draws it.
    if ((fx.m_pPost->m_ui32Flags & CPostRenderingFx::kBlurOn) == 0 ||
        (fx.m_pPost->m_ui32Flags & CPostRenderingFx::kHDROn) == 0 || fx.m_pPost->GetBlurStrength() <= 0.0f)
        return *a_pWhy = "the blur and the glow are not drawn", false;
    if (b.m_pShadows->GetDrawnCount() == 0) return *a_pWhy = "no shadow is drawn with the effects", false;
    ShowEffects(false);
    return true;
}

bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    if (!b.m_Headless.UseRealPlatform(a_pWhy) || !WriteLevelFiles(a_pWhy)) return false;
    StartLoader();
    const uint8_t aui8Back[4] = {40, 48, 64, 255};
    if (!b.m_Headless.Open("SampleLevelBench", kWidth, kHeight, aui8Back, a_pWhy)) return false;
    // The screen effects read the device's capabilities from the registered manager.
    CKYellowPages::SetGraphic(b.m_Headless.m_pGraphic);
    b.m_pServices = static_cast<CKServiceManager*>(CreateObjectById(CKServiceManager::kClassId));
    CKYellowPages::SetServiceManager(b.m_pServices);
    if (!b.m_pServices || b.m_pServices->Init(&b.m_Headless.m_Record) != 1)
        return *a_pWhy = "the services did not start", false;
    if (b.m_pLoading->ImportKLevel(1) != 1) return *a_pWhy = b.m_pLoading->GetLastError(), false;
    if (!(b.m_pShadows = dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow())) || !b.m_pShadows->IsLoaded())
        return *a_pWhy = "the shadow service did not load", false;
    if (!FindEffects(a_pWhy)) return false;
    // Over the arena from its +z side, toward the lens flare's light above the far wall.
    b.m_Headless.LookAt(CVector3{0.0f, 6.0f, 17.0f}, CVector3{0.0f, 1.5f, 0.0f}, 200.0f);
    // The props' world spheres are known once a frame has been prepared.
    Frame();
    Frame();
    return AddCasters(a_pWhy) && CheckEffects(a_pWhy);
}

void TearDown() {
    Bench& b = g_Bench;
    RemoveCasters();
    if (b.m_pLoading) {
        b.m_pLoading->UnloadKLevel();
        b.m_pLoading->ReleaseKGame();
    }
    if (CLocManager* pLoc = CKYellowPages::GetLocManager()) {
        DestroyObject(pLoc);
        CKYellowPages::SetLocManager(nullptr);
    }
    if (b.m_pLevel) DestroyObject(b.m_pLevel);
    CKYellowPages::SetLevel(nullptr);
    if (b.m_pLoading) DestroyObject(b.m_pLoading);
    CKYellowPages::SetLoadingManager(nullptr);
    if (b.m_pServices) {
        b.m_pServices->Shutdown();
        DestroyObject(b.m_pServices);
    }
    CKYellowPages::SetServiceManager(nullptr);
    CKYellowPages::SetGraphic(nullptr);
    b.m_Headless.Close();
    CKYellowPages::GetCoreManager()->FreeTable();
    FreeBlockPools();
    std::error_code ignored;
    if (!b.m_Folder.empty()) std::filesystem::remove_all(b.m_Folder, ignored);
}

// ---------------------------------------------------------------- the benchmarks

void Frames(benchmark::State& a_State, bool a_bEffects) {
    ShowEffects(a_bEffects);
    const platform::RealGpu::Functions* gl = g_Bench.m_Headless.m_pReal->GlFunctions();
    for (auto _ : a_State) {
        Frame();
        gl->Finish();
    }
    ShowEffects(false);
}

// The two benchmarks, taking turns repetition by repetition unless the command line says
// otherwise; then their ratio.
int RunBenchmarks(int argc, char** argv) {
    std::printf("the sample level, %dx%d, %u shadow casters; all effects: colour fade, distortion, lens flare, "
                "blur and glow, the frame copied once a frame\n",
                kWidth, kHeight, CKLevelDemos::Of(g_Bench.m_pGame)->GetCasterCount());
    benchmark::SetDefaultTimeUnit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/sample", Frames, false);
    benchmark::RegisterBenchmark("Frame/sample_all_effects", Frames, true);
    std::vector<char*> args(argv, argv + argc);
    char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    char szRepetitions[] = "--benchmark_repetitions=5";
    char szMinTime[] = "--benchmark_min_time=0.5";
    args.insert(args.begin() + 1, {szInterleave, szRepetitions, szMinTime});
    int iArgs = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&iArgs, args.data());
    if (benchmark::ReportUnrecognizedArguments(iArgs, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("sample level, all effects on / off", "Frame/sample_all_effects", "Frame/sample");
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const bool bReady = SetUp(&why);
    if (!bReady) std::fprintf(stderr, "SampleLevelBench: %s\n", why.c_str());
    const int iResult = bReady ? RunBenchmarks(argc, argv) : 1;
    TearDown();
    return iResult;
}
