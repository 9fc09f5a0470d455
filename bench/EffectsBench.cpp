// The CPU time of the renderer's frame (CKGraphic::UpdateSceneTransforms and Update),
// headless on the real GPU, for one grid of boxes drawn three ways in the same run:
//   - plain: the boxes alone;
//   - effects: the same boxes lit by a light set fed from a scene light, a colour fade and
//     a distortion running, the p-buffer's frame copy every frame and one particle tank;
//   - tanks: the same boxes with 10,000 particles in 20 tanks.
// Each of the three grids has its own scene root; the effects' renderables join the
// renderer only while the effects run. Every frame ends with glFinish on both sides.
//
// Before the runs the set-up checks that the effects really work (the frame is copied once a
// frame, the fade and the distortion are still active) and that building the particle
// quads allocates nothing per particle: a frame of the tanks scene with 10,000 particles
// asks the engine heap and the C library's malloc for no more blocks than the same frame
// with 20 particles. malloc, calloc and realloc of this executable are counted through
// glibc's own entry points (operator new goes through malloc), except while the GL driver
// works inside a device call (a gate in front of the device), whose blocks follow the
// sizes of the buffers it is sent.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/memory/CKHeapObject.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "platform/ForwardingPlatform.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealGpuFunctions.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumns = 20, kRows = 20;
constexpr int kTanks = 20;
constexpr uint32_t kParticlesPerTank = 500;
constexpr float kFrameTime = 1.0f / 60.0f;

// Queues the p-buffer each frame from inside the renderer's frame, as the scene does (a
// p-buffer is not among the renderer's own renderables), and draws the distortion in the
// post pass after the p-buffer's copy: the list draws larger keys first and equal keys in
// the order queued.
class DistortionCarrier : public CRendable {
    K_DECLARE_CLASS_WITH(DistortionCarrier, CRendable, CKClassIdentity::Concrete(13, 2100, "DistortionCarrier"))
public:
    DistortionCarrier() {
        m_ui32Flags = CKPBuffer::kPostList | kListFixed;
        m_fSortKey = 0.0f;
    }
    void Update(CRenderList** a_ppLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iCull, float a_fMax) override {
        if (m_pPBuffer) m_pPBuffer->Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
        QueueIn(a_ppLists, CKPBuffer::kPostList);
    }
    void Draw(CKTimer* a_pFrame) override { m_Fx.Draw(a_pFrame); }
    void UpdateSortKey(int) override {}

    CDistortionScreenFx m_Fx;
    CKPBuffer* m_pPBuffer = nullptr;
};

using Grid = SceneGrid;

struct Bench {
    HeadlessGraphic m_Headless;
    platform::RealGpu* m_pReal = nullptr;
    counted::DriverGate* m_pGate = nullptr;
    CKGraphic* m_pGraphic = nullptr;
    StepTimer m_Timer{kFrameTime};
    Grid m_Plain, m_Effects, m_Tanks;
    std::vector<CParticleGeometry*> m_TankGeometries;  // the first one belongs to the effects' grid
    std::vector<CKObject*> m_Objects;                  // lights, in the order made
    CLightSet* m_pSet = nullptr;
    CSGLight* m_pLight = nullptr;
    CKPBuffer* m_pPBuffer = nullptr;
    CColorizedScreenFx* m_pFade = nullptr;
    CDistortionScreenData* m_pDistortion = nullptr;
    DistortionCarrier* m_pCarrier = nullptr;
};
Bench g_Bench;

template <class T>
T* Make() {
    return static_cast<T*>(CreateObjectById(T::kClassId));
}

CNode* AddNode(Grid& a_Grid, float a_fX, float a_fY, float a_fZ) {
    CNode* pNode = Make<CNode>();
    if (!pNode) return nullptr;
    a_Grid.m_Nodes.push_back(pNode);
    CMatrix matrix;
    matrix.SetIdentity();
    matrix.m_Pos = CVector3{a_fX, a_fY, a_fZ};
    matrix.m_ui32Flags = CMatrix::kTypeOrthonormal;
    pNode->SetMatrix(&matrix);
    a_Grid.m_pRoot->AddChild(pNode);
    return pNode;
}

// kColumns x kRows coloured boxes on the ground, each its own node and geometry record.
bool MakeGrid(Grid& a_Grid, std::string* a_pWhy) {
    if (!(a_Grid.m_pRoot = Make<CSGBranch>())) return *a_pWhy = "no scene root", false;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const uint8_t ui8 = uint8_t(60 + (i * 37) % 180);
        GeometrySpec spec;
        spec.flags = 5;  // the main opaque list
        spec.atomic = StandaloneAtomic(BoxGeometry(0.8f, 0.8f, 0.8f, 2.0f, "", {ui8, uint8_t(255 - ui8), 160, 255}));
        CGeometry* pGeometry = Make<CGeometry>();
        if (pGeometry) a_Grid.m_Geometries.push_back(pGeometry);
        if (!pGeometry || !LoadBytes(pGeometry, GeometryRecord(spec)) || !pGeometry->m_pAtomic)
            return *a_pWhy = "a box geometry did not load", false;
        CNode* pNode = AddNode(a_Grid, (float(i % kColumns) - (kColumns - 1) * 0.5f) * 3.0f, 0.0f,
                               (float(i / kColumns) - (kRows - 1) * 0.5f) * 3.0f);
        if (!pNode) return *a_pWhy = "no scene node", false;
        AttachGeometry(pNode, pGeometry);
    }
    return true;
}

// A tank of kParticlesPerTank blended particles spread over a square above the grid.
bool AddTank(Grid& a_Grid, float a_fX, float a_fZ, std::string* a_pWhy) {
    std::vector<float> positions;
    std::vector<uint8_t> colours;
    for (uint32_t p = 0; p < kParticlesPerTank; ++p) {
        positions.insert(positions.end(), {float(p % 25) * 0.3f - 3.6f, 3.0f + float(p % 7) * 0.2f,
                                           float(p / 25) * 0.3f - 3.0f});
        colours.insert(colours.end(), {uint8_t(p), 200, uint8_t(255 - p % 256), 128});
    }
    ParticleTankSpec spec;
    spec.geometry.flags = CRendable::kTranslucent | (1u << CRendable::kModeShift);
    spec.mask = KIT_PRT_POSITION | KIT_PRT_COLOUR | KIT_PRT_CONST_SIZE;
    spec.dataFlags = KIT_PRT_POSITION | KIT_PRT_COLOUR;
    spec.count = spec.maxCount = kParticlesPerTank;
    spec.sphere = {0, 4, 0, 6};
    spec.data = {FloatBytes(positions), colours, FloatBytes({0.3f, 0.3f})};
    CParticleGeometry* pTank = Make<CParticleGeometry>();
    if (pTank) g_Bench.m_TankGeometries.push_back(pTank);
    if (!pTank || !LoadBytes(pTank, ParticleTankRecord(spec)) || !pTank->GetParticleTank())
        return *a_pWhy = "a particle tank did not load", false;
    pTank->ChooseRenderList();
    CNode* pNode = AddNode(a_Grid, a_fX, 0.0f, a_fZ);
    if (!pNode) return *a_pWhy = "no tank node", false;
    AttachGeometry(pNode, pTank);
    return true;
}

// One global light set: an ambient and a directional component from one scene light; the
// effects grid's boxes take the set.
bool MakeLights(std::string* a_pWhy) {
    Bench& b = g_Bench;
    auto component = [&](CColor a_Colour, CVector3 a_Direction) {
        CLightComponent* p = Make<CLightComponent>();
        if (!p) return p;
        b.m_Objects.push_back(p);
        p->m_ui32Flags = CLightComponent::kFlagGivesColour;
        p->m_Colour = a_Colour;
        p->m_Direction = a_Direction;
        return p;
    };
    if (!(b.m_pSet = Make<CLightSet>()) || !(b.m_pLight = Make<CSGLight>())) return *a_pWhy = "no light set", false;
    for (CLightComponent*& p : b.m_pSet->m_apComponents)
        if (!(p = component(CColor::Black, {0, 0, 0}))) return *a_pWhy = "no light component", false;
    b.m_pLight->m_ppComponents = static_cast<CLightComponent**>(MemAlloc(2 * sizeof(CLightComponent*)));
    if (!b.m_pLight->m_ppComponents) return *a_pWhy = "no memory for the light", false;
    b.m_pLight->m_ppComponents[0] = component(CColor{60, 60, 60, 255}, {0, 0, 1});
    b.m_pLight->m_ppComponents[1] = component(CColor{200, 200, 190, 255}, {0.3f, -0.8f, 0.5f});
    if (!b.m_pLight->m_ppComponents[0] || !b.m_pLight->m_ppComponents[1]) return *a_pWhy = "no light component", false;
    b.m_pLight->m_ui32ComponentCount = 2;
    b.m_pLight->m_LightSets.Append(b.m_pSet);
    b.m_Effects.m_pRoot->AddChild(b.m_pLight);
    for (CGeometry* pGeometry : b.m_Effects.m_Geometries) pGeometry->SetLightSet(b.m_pSet);
    return true;
}

bool MakeScreenEffects(std::string* a_pWhy) {
    Bench& b = g_Bench;
    if (!(b.m_pPBuffer = Make<CKPBuffer>()) || !LoadBytes(b.m_pPBuffer, PBufferRecord({})))
        return *a_pWhy = "the p-buffer did not load", false;
    // A fade toward translucent red and back, two minutes of frames of 1/60 s: longer than
    // the runs of the effects.
    if (!(b.m_pFade = Make<CColorizedScreenFx>())) return *a_pWhy = "no colour fade", false;
    b.m_pFade->Start(CColor{0, 0, 0, 0}, 1, 0, 2, CColor{255, 0, 0, 128}, 60.0f, 60.0f);
    b.m_pFade->m_ui32Flags |= CColorizedScreenFx::kActive | CColorizedScreenFx::kHold;
    DistortionDataSpec spec;
    spec.duration = 1.0e9f;
    spec.keys = {{0.0f, 0.3f}, {1.0e9f, 0.3f}};
    if (!(b.m_pDistortion = Make<CDistortionScreenData>()) || !LoadBytes(b.m_pDistortion, DistortionDataRecord(spec)))
        return *a_pWhy = "the distortion data did not load", false;
    b.m_pCarrier = new DistortionCarrier;
    b.m_pCarrier->m_Fx.SetData(b.m_pDistortion);
    b.m_pCarrier->m_pPBuffer = b.m_pPBuffer;
    return true;
}

void RenderFrame() { g_Bench.m_Headless.RenderFrame(&g_Bench.m_Timer); }

void ShowEffects(bool a_bOn) {
    Bench& b = g_Bench;
    CRenderer* pRenderer = b.m_pGraphic->GetRenderer();
    CLightManager* pManager = pRenderer->GetLightManager();
    CRendable* apRendables[] = {pManager, b.m_pFade, b.m_pCarrier};
    if (a_bOn) {
        pManager->m_LightSets.Append(b.m_pSet);
        for (CRendable* p : apRendables) pRenderer->AddRendable(p);
    } else {
        for (CRendable* p : apRendables) pRenderer->RemoveRendable(p);
        pManager->m_LightSets.m_ui32Count = 0;
    }
}

void UseGrid(const Grid& a_Grid) { g_Bench.m_pGraphic->GetRenderer()->SetSceneRoots(a_Grid.m_pRoot, nullptr); }

// Blocks asked of the engine heap and of malloc during one frame of the tanks' grid with
// a_ui32PerTank particles in each tank (GL finished inside the count).
void CountFrame(uint32_t a_ui32PerTank, uint64_t* a_pui64Heap, uint64_t* a_pui64Mallocs) {
    for (size_t i = 1; i < g_Bench.m_TankGeometries.size(); ++i)
        g_Bench.m_TankGeometries[i]->GetParticleTank()->m_ui32Count = a_ui32PerTank;
    RenderFrame();  // the driver settles on the buffer sizes of this count
    g_Bench.m_pReal->GlFunctions()->Finish();
    const uint64_t ui64Heap = MemAllocationCount(), ui64Mallocs = counted::Mallocs();
    RenderFrame();
    g_Bench.m_pReal->GlFunctions()->Finish();
    *a_pui64Heap = MemAllocationCount() - ui64Heap;
    *a_pui64Mallocs = counted::Mallocs() - ui64Mallocs;
}

bool CheckNoAllocationPerParticle(std::string* a_pWhy) {
    if (!counted::CountersCount()) return *a_pWhy = "the allocation counters do not count", false;
    UseGrid(g_Bench.m_Tanks);
    uint64_t ui64FewHeap = 0, ui64FewMallocs = 0, ui64ManyHeap = 0, ui64ManyMallocs = 0;
    CountFrame(1, &ui64FewHeap, &ui64FewMallocs);
    CountFrame(kParticlesPerTank, &ui64ManyHeap, &ui64ManyMallocs);
    std::printf("allocations in a frame of %d tanks: %llu engine-heap and %llu malloc at %d particles, %llu and %llu "
                "at %u\n",
                kTanks, static_cast<unsigned long long>(ui64FewHeap), static_cast<unsigned long long>(ui64FewMallocs),
                kTanks, static_cast<unsigned long long>(ui64ManyHeap), static_cast<unsigned long long>(ui64ManyMallocs),
                kTanks * kParticlesPerTank);
    if (ui64ManyHeap > ui64FewHeap || ui64ManyMallocs > ui64FewMallocs)
        return *a_pWhy = "a frame of more particles asked for more memory", false;
    return true;
}

// The effects do their work: a copy of the frame every frame, light sets applied, the fade
// moving, the distortion drawn.
bool CheckEffects(std::string* a_pWhy) {
    Bench& b = g_Bench;
    UseGrid(b.m_Effects);
    ShowEffects(true);
    CLightManager* pManager = b.m_pGraphic->GetRenderer()->GetLightManager();
    const uint32_t ui32Copies = offscreen::GetCopyCount(), ui32Applied = pManager->GetApplyCount();
    const float fAlpha = b.m_pFade->m_afExact[3];
    for (int i = 0; i < 3; ++i) RenderFrame();
    const uint32_t ui32Made = offscreen::GetCopyCount() - ui32Copies;
    const bool bLit = pManager->GetApplyCount() != ui32Applied;
    ShowEffects(false);
    if (ui32Made != 3) return *a_pWhy = std::to_string(ui32Made) + " frame copies in 3 frames", false;
    if (!bLit) return *a_pWhy = "no light set was applied", false;
    if (!b.m_pFade->IsActive() || b.m_pFade->m_afExact[3] == fAlpha)
        return *a_pWhy = "the fade stopped or does not move", false;
    // The amplitude is worked out only when the grid is drawn.
    if (!b.m_pCarrier->m_Fx.IsActive() || b.m_pDistortion->m_fAmplitude <= 0.0f)
        return *a_pWhy = "the distortion stopped or drew nothing", false;
    return true;
}

bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    const bool bOpen = b.m_Headless.OpenThrough(&b.m_pGate, "EffectsBench", kWidth, kHeight, a_pWhy);
    b.m_pReal = b.m_Headless.m_pReal;
    if (!bOpen) return false;
    b.m_pGraphic = b.m_Headless.m_pGraphic;
    // The screen effects read the device's capabilities from the registered manager.
    CKYellowPages::SetGraphic(b.m_pGraphic);
    b.m_Headless.LookAt(CVector3{0.0f, 55.0f, -50.0f}, CVector3{0.0f, 0.0f, 3.0f}, 300.0f);

    if (!MakeGrid(b.m_Plain, a_pWhy) || !MakeGrid(b.m_Effects, a_pWhy) || !MakeGrid(b.m_Tanks, a_pWhy)) return false;
    if (!AddTank(b.m_Effects, 0.0f, 0.0f, a_pWhy)) return false;
    for (int i = 0; i < kTanks; ++i)
        if (!AddTank(b.m_Tanks, (float(i % 5) - 2.0f) * 11.0f, (float(i / 5) - 1.5f) * 13.0f, a_pWhy)) return false;
    if (!MakeLights(a_pWhy) || !MakeScreenEffects(a_pWhy)) return false;
    for (const Grid* pGrid : {&b.m_Plain, &b.m_Effects, &b.m_Tanks}) {
        UseGrid(*pGrid);
        RenderFrame();
        RenderFrame();
    }
    return CheckEffects(a_pWhy) && CheckNoAllocationPerParticle(a_pWhy);
}

void TearDown() {
    Bench& b = g_Bench;
    if (b.m_pGraphic && b.m_pGraphic->GetRenderer()) b.m_pGraphic->GetRenderer()->SetSceneRoots(nullptr, nullptr);
    for (CParticleGeometry* pTank : b.m_TankGeometries) DestroyObject(pTank);
    if (b.m_pLight && b.m_Effects.m_pRoot) b.m_Effects.m_pRoot->RemoveChild(b.m_pLight);
    b.m_Plain.Destroy();
    b.m_Effects.Destroy();
    b.m_Tanks.Destroy();
    if (b.m_pLight) DestroyObject(b.m_pLight);
    if (b.m_pSet) DestroyObject(b.m_pSet);
    for (CKObject* pObject : b.m_Objects) DestroyObject(pObject);
    delete b.m_pCarrier;
    if (b.m_pDistortion) DestroyObject(b.m_pDistortion);
    if (b.m_pFade) DestroyObject(b.m_pFade);
    if (b.m_pPBuffer) DestroyObject(b.m_pPBuffer);
    CKYellowPages::SetGraphic(nullptr);
    b.m_Headless.Close();
    delete b.m_pGate;
}

// ---------------------------------------------------------------- the benchmarks

void Frames(benchmark::State& a_State, const Grid* a_pGrid, bool a_bEffects) {
    UseGrid(*a_pGrid);
    if (a_bEffects) ShowEffects(true);
    const platform::RealGpu::Functions* gl = g_Bench.m_pReal->GlFunctions();
    for (auto _ : a_State) {
        RenderFrame();
        gl->Finish();
    }
    if (a_bEffects) ShowEffects(false);
}

}  // namespace

int main(int argc, char** argv) {
    if (!SetUpOrSay("EffectsBench", SetUp)) {
        TearDown();
        return 1;
    }
    Bench& b = g_Bench;
    std::printf("%d boxes, %dx%d; effects: lights, colour fade, distortion, frame copy, one tank of %u particles; "
                "tanks: %d of %u particles\n",
                kColumns * kRows, kWidth, kHeight, kParticlesPerTank, kTanks, kParticlesPerTank);
    struct Entry {
        const char* m_szName;
        const Grid* m_pGrid;
        bool m_bEffects;
    } const aEntries[] = {{"Frame/plain", &b.m_Plain, false},
                          {"Frame/effects", &b.m_Effects, true},
                          {"Frame/tanks", &b.m_Tanks, false}};
    for (const Entry& entry : aEntries)
        benchmark::RegisterBenchmark(entry.m_szName, Frames, entry.m_pGrid, entry.m_bEffects)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("effects on / off", "Frame/effects", "Frame/plain");
    reporter.PrintRatio("10,000 particles in 20 tanks / none", "Frame/tanks", "Frame/plain");
    benchmark::Shutdown();
    TearDown();
    return 0;
}
