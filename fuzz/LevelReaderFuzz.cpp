// Reads arbitrary bytes as a level file and a sector file of it: the reader must fail
// cleanly, never crash, hang or leave objects behind. The game loop runs with its managers
// (graphics with its renderer on the null GPU, input, sound, services), so that every
// record loads as it does in the game (texture dictionaries, geometries, scene nodes,
// materials, the managers' own records, the service list), and a level that loads is
// notified and drawn, begun and played for a few frames of the loop, and left. After every
// level, refused or left, the loop runs a few frames more: a service, registration or list
// that the level linked and did not take back is walked there, in memory it freed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CoreUtilities.h"
#include "fuzz/FuzzInput.h"
#include "graphics/CKGraphic.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/CTextureStore.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/TestClasses.h"

namespace {

using fuzzinput::HeapUse;
using fuzzinput::MeasureHeap;

// Frames of the loop a level that loads plays, and frames after every level.
constexpr int kPlayedFrames = 2;
constexpr int kFramesAfter = 2;
// The game loop's managers need more of the engine heap than the readers alone.
constexpr uint32_t kEngineHeapSize = 8u << 20;

// One game loop for the process: starting its managers (kit, display, cameras, render
// lists, devices, services) costs far more than reading a small level. Each run leaves
// them as it found them.
CKGameLoop* g_pLoop = nullptr;
CKLoadingManager* g_pLoading = nullptr;
CKGraphic* g_pGraphic = nullptr;
CApplicationRecord g_Record;
// What the graphics manager itself holds of the kit (its cameras' frames and rasters) and
// of the engine heap, once it has started.
KitLiveObjects g_KitBaseline;
HeapUse g_HeapBaseline;
// The renderer's record as it stands when no level has set it: no roots, no renderables.
testdata::ByteWriter g_NeutralRenderer;

int Import(const uint8_t* a_pData, size_t a_Size, int a_iSector) {
    // As the game reads its files: a reader's refusal is said with the failure it causes.
    QuietRefusals quiet;
    return fuzzinput::ReadFromMemory(a_pData, a_Size,
                                     [&](CKStream* a_pStream) { return g_pLoading->ImportKFile(a_pStream, a_iSector); });
}

// Nothing of the level may outlive it: no objects, identifiers or dictionaries, nothing
// the renderer or the texture store still points at, no kit object the graphics manager
// did not hold before, no block of the engine heap. Says what is left.
bool NothingOfTheLevelLeft() {
    CRenderer* pRenderer = g_pGraphic->GetRenderer();
    const auto* pStore = static_cast<const CTextureStore*>(g_pGraphic->GetTextureStore());
    const KitLiveObjects kit = KitGetLiveObjects();
    const struct {
        bool m_bLeft;
        const char* m_szWhat;
    } aChecks[] = {
        {testdata::TestLog::Get().live != 0, "test objects"},
        {CKYellowPages::GetCoreManager()->GetEntryCount() != 0, "identified objects"},
        {KitTexDictionaryNewest() != nullptr, "texture dictionaries"},
        {pRenderer->GetSceneRootA() || pRenderer->GetSceneRootB(), "the renderer's scene roots"},
        {!pRenderer->GetRendables().IsEmpty(), "the renderer's renderables"},
        {CKYellowPages::GetSectorRenderer() != nullptr, "the sector renderer"},
        {CKYellowPages::GetServiceManager()->GetFirstListed() != nullptr, "services listed to update"},
        {g_pLoop->IsAfterLevelLoadPending(), "an after-load step to run"},
        {pStore->GetEntryCount() != 0, "texture store entries"},
        {kit.m_i32Frames != g_KitBaseline.m_i32Frames, "kit frames"},
        {kit.m_i32Atomics != g_KitBaseline.m_i32Atomics, "kit atomics"},
        {kit.m_i32Geometries != g_KitBaseline.m_i32Geometries, "kit geometries"},
        {kit.m_i32Materials != g_KitBaseline.m_i32Materials, "kit materials"},
        {kit.m_i32Textures != g_KitBaseline.m_i32Textures, "kit textures"},
        {kit.m_i32Rasters != g_KitBaseline.m_i32Rasters, "kit rasters"},
        {!(MeasureHeap() == g_HeapBaseline), "engine heap blocks or pool items"},
    };
    bool bNothing = true;
    for (const auto& check : aChecks) {
        if (!check.m_bLeft) continue;
        std::fprintf(stderr, "the level left %s behind\n", check.m_szWhat);
        bNothing = false;
    }
    return bNothing;
}

// What a frame of the game walks of a loaded level.
void NotifyAndDraw() {
    g_pGraphic->Notify(0);
    g_pGraphic->UpdateSceneTransforms();
    g_pGraphic->Update(nullptr);
}

void RunFrames(int a_iCount) {
    for (int i = 0; i < a_iCount; ++i) g_pLoop->Frame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzinput::StartEngine(kEngineHeapSize);
    fuzzinput::OpenWindow(&g_Record);
    // Modal frames wait for an active window.
    SetWindowActive(true);
    // The loop makes the managers, the loading manager and the level. Level files list the
    // services to update and carry the records of the services the manager started, as the
    // game's do (the collision service's contact pass, with its pool of spheres).
    g_pLoop = static_cast<CKGameLoop*>(CreateObjectById(CKGameLoop::kClassId));
    CKYellowPages::SetGameLoop(g_pLoop);
    if (!g_pLoop || g_pLoop->Init(&g_Record) != 1) std::abort();
    g_pLoading = CKYellowPages::GetLoadingManager();
    g_pGraphic = CKGraphic::Get();
    g_NeutralRenderer.Ref(-1).Ref(-1).U32(0).F32(0.8f).U32(CRenderer::kFlagConstructed).U32(0);
    // The first frames make what every later frame reuses.
    RunFrames(kFramesAfter);
    g_pGraphic->Update(nullptr);
    g_KitBaseline = KitGetLiveObjects();
    g_HeapBaseline = MeasureHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 4 || a_Size > (1u << 20)) return 0;
    uint32_t ui32LevelSize;
    std::memcpy(&ui32LevelSize, a_pData, 4);
    size_t levelSize = ui32LevelSize <= a_Size - 4 ? ui32LevelSize : a_Size - 4;
    const uint8_t* pLevel = a_pData + 4;
    const uint8_t* pSector = pLevel + levelSize;
    size_t sectorSize = a_Size - 4 - levelSize;

    if (Import(pLevel, levelSize, CKLoadingManager::kWholeLevel) == 1) {
        NotifyAndDraw();
        // Begun as the game begins a level and played; its sector comes and goes; left.
        g_pLoop->Restart(0);
        g_pLoop->ResetToInitial();
        RunFrames(kPlayedFrames);
        if (sectorSize > 0) {
            g_pLoading->SetSectorState(1, CKLoadingManager::SECTOR_LOADING);
            if (Import(pSector, sectorSize, 1) == 1) {
                NotifyAndDraw();
                RunFrames(1);
            }
            g_pLoading->UnloadKSector(1);
            RunFrames(1);
        }
        g_pLoop->StopRunning();
    }
    g_pLoading->UnloadKLevel();
    // Refused or left, the level is gone: the frames after it walk nothing of it.
    RunFrames(kFramesAfter);
    if (!NothingOfTheLevelLeft()) std::abort();
    // The values of the renderer's record go back to where no level set them.
    fuzzinput::ReadFromMemory(g_NeutralRenderer.bytes.data(), g_NeutralRenderer.bytes.size(),
                              [](CKStream* a_pStream) { return g_pGraphic->GetRenderer()->Load(a_pStream, 0); });
    testdata::TestLog::Get().Clear();
    return 0;
}
