// The CPU time of a frame of the sample level with a full-screen menu drawn over it (200
// texts and 50 pictures in one scene of the 2D manager), beside the same level alone, in
// the same run, headless on the real GPU. A frame is the scene's transforms and the
// renderer's frame (the 2D manager's update and draw among them) on a steady clock, then
// glFinish. The texts are laid out once when they are given; a frame only draws them: the
// set-up checks that a menu frame asks the heap for nothing, and the menu runs report the
// blocks asked for per frame (allocs/frame) to show it stays so.
#include <benchmark/benchmark.h>

#include "BenchLoader.h"
#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "platform/real/RealGpuFunctions.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/formats/SampleFont.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/2d/CBillboard2d.h"
#include "ui/2d/CManager2d.h"
#include "ui/2d/CScene2d.h"
#include "ui/2d/CText2d.h"

using namespace testdata;

namespace {

constexpr int kWidth = 640, kHeight = 480;
// BuildMenu's grid is fitted to these counts: 200 texts fill four columns of fifty, and fifty
// pictures stand 0.02 apart, so a change here needs new spacing there.
constexpr int kTexts = 200, kPictures = 50;

// What SetUp builds, the benchmark runs use and TearDown destroys. The pointers start null, so
// TearDown can tell how far a failed SetUp got. m_Objects holds the texts first, then the
// pictures; BuildMenu relies on that order when it casts back to CText2d.
struct Bench {
    HeadlessGraphic m_Headless;
    StepTimer m_Timer;
    std::filesystem::path m_Folder;
    CKLoadingManager* m_pLoading = nullptr;
    CKLevel* m_pLevel = nullptr;
    CKServiceManager* m_pServices = nullptr;
    counted::DriverGate* m_pGate = nullptr;  // the driver's own blocks are not the frame's
    CManager2d* m_p2d = nullptr;
    CScene2d* m_pMenu = nullptr;
    std::vector<CObject2dBase*> m_Objects;
};
Bench g_Bench;

BrushSpec White() { return BrushSpec(); }

// The base record: kind, visible, anchors left and centre, no scene or links, the place.
void Head(ByteWriter& out, uint8_t a_ui8Kind, float a_fX, float a_fY) {
    out.U8(a_ui8Kind).U8(2).U8(0).U8(1).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).F32(a_fX).F32(a_fY).F32(0.0f);
}

// The place is captured by value, because the record is written only later, when LoadBytes runs
// the returned function.
Record TextRecord(float a_fX, float a_fY) {
    return [=](ByteWriter& out) {
        Head(out, 1, a_fX, a_fY);
        out.Ref(kNoRef).F32(0.3f).F32(0.05f).U32(0).I32(-1).I32(0).Raw(BrushChunk(White()));
        out.I32(0).F32(0.02f).F32(0.015f).U32(0xFFFFFFFFu).U32(0xFF3CD2FFu).F32(0.185f).F32(0.2f);
        out.U8(0).U8(1).U8(0).F32(2.0f).Ref(kNoRef);  // alignments, no auto-size, scroll period
        out.Ref(kNoRef).Ref(kNoRef);                   // partner, redirect
    };
}

Record PictureRecord(float a_fX, float a_fY) {
    return [=](ByteWriter& out) {
        Head(out, 3, a_fX, a_fY);
        out.Raw(BrushChunk(White())).String16("flare").U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).F32(0.05f).F32(0.05f);
        out.U8(0).U8(0);
        for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) out.F32(f);
        out.U8(1).Ref(kNoRef);
    };
}

// Level number 1 has to agree with the folder name, the file names and the later ImportKLevel(1).
// The folder carries the process id, so two runs at once do not share files.
bool WriteLevelFiles(std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_Folder = std::filesystem::temp_directory_path() / ("brelune-bench-interface-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(b.m_Folder / "LVL001", error);
    LevelFileWriter level;
    BuildSampleLevel(level, false, 1, true);
    // The 2D manager as the level lists it, without scenes: the menu is given its scene B.
    level.Class(class_ids::CManager2d.m_ui16Category, class_ids::CManager2d.m_ui16ClassIndex).Existing(1).records = {
        [](ByteWriter& out) { out.Ref(kNoRef).Ref(kNoRef).U32(0).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef); }};
    bool bOk = !error && WriteFile((b.m_Folder / LevelFileName(1)).string(), level.Build());
    // Sectors count from 1. bOk in the condition stops at the first failed write, and a folder
    // error has already cleared it.
    for (int k = 1; bOk && k <= kSampleStreamedSectors; ++k)
        bOk = WriteFile((b.m_Folder / SectorFileName(1, k)).string(), SampleSectorFile(level, k));
    if (!bOk) *a_pWhy = "the level files could not be written to " + b.m_Folder.string();
    return bOk;
}

// 200 texts in four columns of fifty lines and a row of fifty pictures, in one scene.
bool BuildMenu(std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_p2d = CManager2d::Get();
    if (!b.m_p2d) return *a_pWhy = "no 2D manager", false;
    const Record fonts = [](ByteWriter& out) { out.U32(0).U32(1).U32(0).Raw(SampleFontChunk()).String16("Sample"); };
    // The font goes in before any text exists, and slot 0 is checked at once, so a bad font stops
    // the set-up here.
    if (!LoadBytes(b.m_p2d, fonts, nullptr, 2) ||
        !b.m_p2d->GetFont(0))
        return *a_pWhy = "the font did not load", false;
    b.m_pMenu = static_cast<CScene2d*>(CreateObjectById(CScene2d::kClassId));
    if (!b.m_pMenu) return *a_pWhy = "no scene", false;
    b.m_pMenu->m_bEnabled = 1;
    for (int i = 0; i < kTexts + kPictures; ++i) {
        const bool bText = i < kTexts;
        CObject2dBase* pObject = static_cast<CObject2dBase*>(
            CreateObjectById(bText ? CText2d::kClassId : CBillboard2d::kClassId));
        if (!pObject) return *a_pWhy = "no 2D object", false;
        // Listed before its record is loaded, so that TearDown also destroys an object whose
        // record or place in the scene was refused.
        b.m_Objects.push_back(pObject);
        const float fX = bText ? 0.02f + 0.25f * float(i / 50) : 0.01f + 0.02f * float(i - kTexts);
        const float fY = bText ? 0.96f - 0.018f * float(i % 50) : 0.04f;
        if (!LoadBytes(pObject, bText ? TextRecord(fX, fY) : PictureRecord(fX, fY)))
            return *a_pWhy = "a 2D object's record was refused", false;
        if (b.m_pMenu->Append(pObject) < 0) return *a_pWhy = "the scene refused an object", false;
    }
    b.m_p2d->m_pSceneB = b.m_pMenu;
    b.m_p2d->RefreshAll();
    // Each text gets its own string: text 3 reads "ITEM 3: SCORE 1111". The longest, for text 199,
    // has 20 characters, well inside the buffer.
    for (int i = 0; i < kTexts; ++i) {
        char szText[64];
        std::snprintf(szText, sizeof(szText), "ITEM %d: SCORE %d", i, 1000 + 37 * i);
        static_cast<CText2d*>(b.m_Objects[size_t(i)])->SetText(szText);
    }
    return true;
}

void Frame() {
    Bench& b = g_Bench;
    b.m_Headless.RenderFrame(&b.m_Timer);
}

// Only the scene's enabled flag changes; its objects stay loaded and linked, so both benchmarks
// run in the same process state.
void ShowMenu(bool a_bShown) { g_Bench.m_pMenu->m_bEnabled = a_bShown ? 1 : 0; }

// The order matters: the files exist before the loader is pointed at their folder, the graphic and
// services are registered before the import, and the menu is built once the level is in. A false
// return leaves a partial state for TearDown to undo.
bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    if (!WriteLevelFiles(a_pWhy)) return false;
    StartBenchLoader(b.m_Folder, &b.m_pLoading, &b.m_pLevel);
    if (!b.m_Headless.OpenThrough(&b.m_pGate, "InterfaceBench", kWidth, kHeight, a_pWhy)) return false;
    CKYellowPages::SetGraphic(b.m_Headless.m_pGraphic);
    b.m_pServices = static_cast<CKServiceManager*>(CreateObjectById(CKServiceManager::kClassId));
    CKYellowPages::SetServiceManager(b.m_pServices);
    if (!b.m_pServices || b.m_pServices->Init(&b.m_Headless.m_Record) != 1)
        return *a_pWhy = "the services did not start", false;
    if (b.m_pLoading->ImportKLevel(1) != 1) return *a_pWhy = b.m_pLoading->GetLastError(), false;
    b.m_Headless.LookAt(CVector3{0.0f, 6.0f, 17.0f}, CVector3{0.0f, 1.5f, 0.0f}, 200.0f);
    if (!BuildMenu(a_pWhy)) return false;
    // Three frames run first, so that blocks asked for only on first use are not counted by the
    // check that follows.
    for (int i = 0; i < 3; ++i) Frame();
    // The lambda returns nothing and works through g_Bench. On failure the reason already in
    // a_pWhy is joined to the longer message before the assignment replaces it.
    return counted::PassAllocatesNothing([] { Frame(); }, a_pWhy) ||
           (*a_pWhy = "a frame with the menu asked the heap for blocks: " + *a_pWhy, false);
}

// Also runs after a failed SetUp, hence the null tests. Things go roughly in reverse order of
// building: menu, level, managers, services, graphics, and last the object table and the block
// pools, which must outlast every DestroyObject above them.
void TearDown() {
    Bench& b = g_Bench;
    // The manager lets go of the menu first, so it never points at a destroyed scene while the
    // level is unloaded.
    if (b.m_p2d) b.m_p2d->m_pSceneB = nullptr;
    for (CObject2dBase* pObject : b.m_Objects) DestroyObject(pObject);
    if (b.m_pMenu) DestroyObject(b.m_pMenu);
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
    // The headless graphic was opened through this gate, so the gate is deleted only after Close.
    // It is still null if the opening was never reached, and deleting null does nothing.
    delete b.m_pGate;
    CKYellowPages::GetCoreManager()->FreeTable();
    FreeBlockPools();
    std::error_code ignored;
    if (!b.m_Folder.empty()) std::filesystem::remove_all(b.m_Folder, ignored);
}

// Each run sets the menu's state itself, because interleaving lets the two benchmarks follow each
// other in any order.
void Frames(benchmark::State& a_State, bool a_bMenu) {
    ShowMenu(a_bMenu);
    const platform::RealGpu::Functions* gl = g_Bench.m_Headless.m_pReal->GlFunctions();
    const uint64_t ui64Mallocs = counted::Mallocs();
    for (auto _ : a_State) {
        Frame();
        // Waits until the GPU has done this frame's work, so that no backlog is carried into a
        // later iteration's time.
        gl->Finish();
    }
    // The count covers the whole run and is divided by its iterations: 500 blocks over 250 frames
    // would show as 2. The maximum with 1 keeps the divisor from being zero.
    if (a_bMenu)
        a_State.counters["allocs/frame"] =
            double(counted::Mallocs() - ui64Mallocs) / double(std::max<int64_t>(1, int64_t(a_State.iterations())));
    ShowMenu(true);
}

int RunBenchmarks(int argc, char** argv) {
    std::printf("the sample level, %dx%d; the menu: %d texts and %d pictures in one 2D scene\n", kWidth, kHeight,
                kTexts, kPictures);
    benchmark::SetDefaultTimeUnit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/scene", Frames, false);
    benchmark::RegisterBenchmark("Frame/scene_with_menu", Frames, true);
    std::vector<char*> args(argv, argv + argc);
    char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    char szRepetitions[] = "--benchmark_repetitions=5";
    char szMinTime[] = "--benchmark_min_time=0.5";
    // The defaults go after the program name but before the user's own arguments, so a flag given
    // on the command line is parsed later and wins.
    args.insert(args.begin() + 1, {szInterleave, szRepetitions, szMinTime});
    int iArgs = int(args.size());
    // The count is taken before the closing null is added: argv ends in a null pointer that argc
    // does not count.
    args.push_back(nullptr);
    benchmark::Initialize(&iArgs, args.data());
    // Returns instead of exiting, so main still reaches TearDown.
    if (benchmark::ReportUnrecognizedArguments(iArgs, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("sample level with the menu / without", "Frame/scene_with_menu", "Frame/scene");
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const bool bReady = SetUp(&why);
    if (!bReady) std::fprintf(stderr, "InterfaceBench: %s\n", why.c_str());
    const int iResult = bReady ? RunBenchmarks(argc, argv) : 1;
    TearDown();
    return iResult;
}
