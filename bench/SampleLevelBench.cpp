// The CPU time of a frame of the sample level, headless on the real GPU, with every screen
// effect of the level played through its effect node at once, beside the same level with
// them all stopped:
//   - Frame/sample: the arena with its lights, blob shadows, fountain, moss tufts and
//     sparks, and a 2D manager with its overlay scene alone (the interface's menu page
//     needs the game file's manager, which is not read here); every screen effect's data
//     stopped, so no node plays and nothing is copied;
//   - Frame/sample_all_effects: the same arena with the sample's tint, blur, glow,
//     distortion and lens-flare data each sent the play message: the tint's billboard over
//     the whole screen in the 2D overlay, the blur and the glow on the post-rendering chain
//     (the frame copied and reduced once a frame), the distortion at its peak and the flare
//     of the light above the far wall.
// A frame is the services' update (the effect service's nodes, the shadows), the scene's
// transforms and the renderer's frame on a steady clock, then glFinish. The level is
// imported from files written to a temporary folder, as the game reads it; no game manager
// runs, so nothing moves on its own. The blur and the distortion end after a few seconds in
// the sample: their curves are stretched once loaded, so that they last the whole run.
//
// By default the two take turns (random interleaving), five repetitions of at least half a
// second each, and the ratio is of their median CPU times; the command line may say otherwise.
//
// Before the runs the set-up checks that both really are what they say: with the effects
// played, one frame copy a frame, the tint's billboard tinted in the overlay, the distortion
// and the flare held by their nodes, the flare's light on the screen, the blur and the glow
// drawn; stopped, every node idle and no frame copy; shadows in both.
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
#include "core/interfaces/CKManager2dInterface.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "effects/overlays/CKLensFlareNodeFx.h"
#include "effects/screen/CKBlurFxData.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKFilterNode2dFx.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "game/manager/CKY6GameManager.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "platform/real/RealGpuFunctions.h"
#include "sample/runtime/CKLevelDemos.h"
#include "writers/core/KwnWriters.h"
#include "writers/game/InterfaceRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/effects/SampleOverlays.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "ui/2d/CBillboard2d.h"
#include "ui/UiClassIds.h"

using namespace testdata;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kCheckFrames = 30;  // long enough for the tint to show
// Stopping lets the glow fade back at this intensity rate: gone within a frame or two.
constexpr float kGlowStopRate = 1000.0f;
// Frames at most for every node to be idle once stopped.
constexpr int kStopFrames = 30;

// The sample's screen-effect data the scripts play, and what their nodes drive.
struct Effects {
    CKFilterFxData* m_pTint;
    CKBlurFxData* m_pBlur;
    CKHDRFxData* m_pGlow;
    CKDistortionFxData* m_pDistortion;
    CKLensFlareFxData* m_pFlare;
    CDistortionScreenFx* m_pDistortionScreen;
    CLensFlareFx* m_pFlareScreen;
    CPostRenderingFx* m_pPost;
    CKSrvFx* m_pService;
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

// The level's object of that class and instance.
template <class T>
T* Instance(uint32_t a_ui32Instance) {
    CKObject* pObject = g_Bench.m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance);
    return pObject && pObject->IsKindOf(T::kClassId) ? static_cast<T*>(pObject) : nullptr;
}

bool WriteLevelFiles(std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_Folder = std::filesystem::temp_directory_path() / ("brelune-bench-sample-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(b.m_Folder / "LVL001", error);
    // The arena with its screen effects and the renderer drawing the 2D manager, then the
    // sample's screen-effect data and nodes over them. The interface's menu page needs the
    // game file's manager, which the bench does not read: the 2D manager has the overlay
    // scene alone, where the tint's billboard shows.
    LevelFileWriter level;
    BuildSampleLevel(level, true, 1, true);
    const int32_t i32Overlay = Ref(class_ids::CScene2d, ClassOf(level, class_ids::CScene2d).B);
    AppendCreated(level, class_ids::CScene2d, {SceneRecord(kNoRef, kNoRef, 0)});
    ClassOf(level, class_ids::CManager2d).Existing(1).records = {[=](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        out.Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(i32Overlay).Ref(kNoRef);  // menus, B, C, A (the overlay), D
    }};
    AddSampleScreenFx(level);
    AddSampleOverlayScreenEffects(level);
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

// A message with its float parameter (the blend time, the fade rate), as the scripts send it.
int Send(CKObject* a_pData, uint16_t a_ui16Message, float a_fParam) {
    return a_pData->HandleMessage(a_ui16Message, &a_fParam);
}

// Whether every pooled and global effect node is idle.
bool AllNodesIdle() {
    const CKSrvFx& service = *g_Bench.m_Fx.m_pService;
    for (uint32_t i = 0; i < service.GetNodeCount(); ++i)
        if (!service.GetNodes()[i]->IsIdle()) return false;
    uint8_t ui8Globals = 0;
    CKFxNodeInterface* const* ppGlobals = g_Bench.m_Fx.m_pService->GetGlobalNodes(&ui8Globals);
    for (uint32_t g = 0; g < ui8Globals; ++g)
        if (!ppGlobals[g]->IsIdle()) return false;
    return true;
}

// Every screen effect's data sent the play message, as the level's scripts play them (the
// glow with no blend time: at its target at once); or each sent its stop message, then
// frames until every node is idle (the glow fades back first). False when they do not stop.
bool ShowEffects(bool a_bOn) {
    Effects& fx = g_Bench.m_Fx;
    if (a_bOn) {
        Send(fx.m_pTint, CKFxData::kMsgPlay, 0.0f);
        Send(fx.m_pBlur, CKFxData::kMsgPlay, 0.0f);
        Send(fx.m_pGlow, CKFxData::kMsgPlay, 0.0f);
        Send(fx.m_pDistortion, CKFxData::kMsgPlay, 0.0f);
        Send(fx.m_pFlare, CKFxData::kMsgPlay, 0.0f);
        return true;
    }
    Send(fx.m_pTint, CKFilterFxData::kMsgStop, 0.0f);
    Send(fx.m_pBlur, CKBlurFxData::kMsgStop, 0.0f);
    Send(fx.m_pGlow, CKHDRFxData::kMsgStopDefault, kGlowStopRate);
    Send(fx.m_pDistortion, CKDistortionFxData::kMsgReset, 0.0f);
    Send(fx.m_pFlare, CKLensFlareFxData::kMsgStop, 0.0f);
    for (int i = 0; i < kStopFrames && !AllNodesIdle(); ++i) Frame();
    return AllNodesIdle();
}

bool FindEffects(std::string* a_pWhy) {
    Effects& fx = g_Bench.m_Fx;
    fx = {Instance<CKFilterFxData>(kSampleTintData),
          Instance<CKBlurFxData>(kSampleBlurData),
          Instance<CKHDRFxData>(kSampleGlowData),
          Instance<CKDistortionFxData>(kSampleDistortionData),
          Instance<CKLensFlareFxData>(kSampleFlareData),
          Find<CDistortionScreenFx>(),
          Find<CLensFlareFx>(),
          Find<CPostRenderingFx>(),
          CKSrvFx::GetService()};
    if (!fx.m_pTint || !fx.m_pBlur || !fx.m_pGlow || !fx.m_pDistortion || !fx.m_pFlare)
        return *a_pWhy = "the level lacks one of its screen effects' data", false;
    if (!fx.m_pDistortionScreen || !fx.m_pFlareScreen || !fx.m_pPost || !fx.m_pService)
        return *a_pWhy = "the level lacks its screen effects or its effect service", false;
    if (!fx.m_pDistortion->m_pScreenData || !fx.m_pBlur->m_pBlurData || !fx.m_pGlow->m_pHDRData)
        return *a_pWhy = "a screen effect's data names no parameters", false;
    // The distortion's swell and the blur's curve end on a key far away: they stay near
    // their peak for the runs instead of easing off and ending after a few seconds.
    CDistortionScreenData& distortion = *fx.m_pDistortion->m_pScreenData;
    if (distortion.m_ui32KeyCount < 2) return *a_pWhy = "the distortion has no key curve", false;
    distortion.m_pKeys[distortion.m_ui32KeyCount - 1].m_fTime = 1.0e9f;
    distortion.m_fDuration = 1.0e9f;
    CKBlurFxData& blur = *fx.m_pBlur;
    if (!blur.IsAnimated() || blur.m_lBlurKeys.Count() < 2) return *a_pWhy = "the blur has no key curve", false;
    blur.m_lBlurKeys[blur.m_lBlurKeys.Count() - 1].m_f32Time = 1.0e9f;
    blur.m_f32Duration = 1.0e9f;
    return true;
}

// Whether the 2D manager's overlay scene holds the object.
bool InOverlay(const CKObject* a_pObject) {
    CKManager2dInterface* pManager = CKYellowPages::GetManager2d();
    CKScene2dInterface* pOverlay = pManager ? pManager->GetOverlayScene() : nullptr;
    for (uint32_t i = 0; pOverlay && pOverlay->GetAt(i); ++i)
        if (pOverlay->GetAt(i) == a_pObject) return true;
    return false;
}

// The tint's billboard, while its node shows it in the overlay; else null.
CBillboard2d* ShownTint() {
    auto* pNode = dynamic_cast<CKFilterNode2dFx*>(g_Bench.m_Fx.m_pTint->m_pNodeFx);
    auto* pBoard = pNode && !pNode->IsIdle() ? dynamic_cast<CBillboard2d*>(pNode->m_pNode) : nullptr;
    return pBoard && pBoard->IsVisible() && InOverlay(pBoard) ? pBoard : nullptr;
}

// A few frames each way: the effects do their work when played and cost nothing when
// stopped.
bool CheckEffects(std::string* a_pWhy) {
    Bench& b = g_Bench;
    Effects& fx = b.m_Fx;
    if (!ShowEffects(false)) return *a_pWhy = "an effect node plays with every effect stopped", false;
    uint32_t ui32Copies = offscreen::GetCopyCount();
    for (int i = 0; i < kCheckFrames; ++i) Frame();
    if (offscreen::GetCopyCount() != ui32Copies)
        return *a_pWhy = "the frame is copied with every effect stopped", false;
    if (!AllNodesIdle()) return *a_pWhy = "an effect node plays by itself", false;
    if (b.m_pShadows->GetDrawnCount() == 0) return *a_pWhy = "no shadow is drawn", false;

    ShowEffects(true);
    ui32Copies = offscreen::GetCopyCount();
    for (int i = 0; i < kCheckFrames; ++i) Frame();
    const uint32_t ui32Made = offscreen::GetCopyCount() - ui32Copies;
    if (ui32Made != kCheckFrames)
        return *a_pWhy = std::to_string(ui32Made) + " frame copies in " + std::to_string(kCheckFrames) + " frames",
               false;
    const CBillboard2d* pTint = ShownTint();
    if (!pTint || pTint->GetBrushColour().a == 0)
        return *a_pWhy = "the tint's billboard is not shown tinted in the 2D overlay", false;
    auto* pDistortionNode = Instance<CKDistortionNodeFx>(0);
    if (!pDistortionNode || pDistortionNode->IsIdle() || !pDistortionNode->HoldsScreen() ||
        !fx.m_pDistortionScreen->IsActive() || fx.m_pDistortion->m_pScreenData->m_fAmplitude <= 0.0f)
        return *a_pWhy = "the distortion's node stopped or draws nothing", false;
    auto* pFlareNode = dynamic_cast<CKLensFlareNodeFx*>(fx.m_pFlare->HeldNode());
    const float* pfScreen = fx.m_pFlareScreen->m_afScreen;
    if (!pFlareNode || !pFlareNode->HoldsScreen() || !fx.m_pFlareScreen->IsActive() || pfScreen[0] <= 0.0f ||
        pfScreen[0] >= float(kWidth) || pfScreen[1] <= 0.0f || pfScreen[1] >= float(kHeight))
        return *a_pWhy = "the lens flare's light is not on the screen", false;
    // The blur's strength is measured only when the chain draws it; the glow draws the HDR
    // node's default record, at the glow data's intensity.
    auto* pGlowNode = dynamic_cast<CKHDRNodeFx*>(
        fx.m_pService->FindGlobalNode(static_cast<int32_t>(CKHDRNodeFx::kClassId)));
    if (!fx.m_pBlur->m_pNodeFx || fx.m_pBlur->m_pNodeFx->IsIdle() ||
        (fx.m_pPost->m_ui32Flags & CPostRenderingFx::kBlurOn) == 0 ||
        fx.m_pPost->m_pBlurData != fx.m_pBlur->m_pBlurData || fx.m_pPost->GetBlurStrength() <= 0.0f)
        return *a_pWhy = "the blur node does not have the blur drawn", false;
    if (!pGlowNode || pGlowNode->IsIdle() || (fx.m_pPost->m_ui32Flags & CPostRenderingFx::kHDROn) == 0 ||
        fx.m_pPost->m_pHDRData != pGlowNode->m_pDefaultHDR || pGlowNode->m_pDefaultHDR->m_fAlpha <= 0.0f)
        return *a_pWhy = "the HDR node does not have the glow drawn", false;
    if (b.m_pShadows->GetDrawnCount() == 0) return *a_pWhy = "no shadow is drawn with the effects", false;
    if (!ShowEffects(false)) return *a_pWhy = "the effect nodes do not stop", false;
    if ((fx.m_pPost->m_ui32Flags & (CPostRenderingFx::kBlurOn | CPostRenderingFx::kHDROn)) != 0 ||
        fx.m_pDistortionScreen->IsActive() || fx.m_pFlareScreen->IsActive() || InOverlay(pTint))
        return *a_pWhy = "a screen effect stays on once its data is stopped", false;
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
    if (!(b.m_pShadows = CKSrvShadow::Get()) || !b.m_pShadows->IsLoaded())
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
    if (a_bEffects) ShowEffects(true);
    const platform::RealGpu::Functions* gl = g_Bench.m_Headless.m_pReal->GlFunctions();
    for (auto _ : a_State) {
        Frame();
        gl->Finish();
    }
    // The stretched curves keep the blur and the distortion on however long the run.
    const Effects& fx = g_Bench.m_Fx;
    const bool bBlurOn = (fx.m_pPost->m_ui32Flags & CPostRenderingFx::kBlurOn) != 0;
    if (a_bEffects && (!bBlurOn || !fx.m_pDistortionScreen->IsActive()))
        a_State.SkipWithError("an effect ended during the run");
    if (!ShowEffects(false)) a_State.SkipWithError("the effect nodes did not stop");
}

// The two benchmarks, taking turns repetition by repetition unless the command line says
// otherwise; then their ratio.
int RunBenchmarks(int argc, char** argv) {
    std::printf("the sample level with a 2D overlay, %dx%d, %u shadow casters; all effects played through "
                "their nodes: tint (a full-screen 2D billboard), blur and glow (the frame copied once a "
                "frame), distortion, lens flare\n",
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
