// A storm frame beside an empty frame in the same run:
//   - StormFrame/100_clouds_50_glows_20_arcs_weather: one cloud layer of 100 clouds of 10
//     particles (positions, sizes, texture corners and colours written into its tank), 50
//     glow nodes of 4 sprites each facing the camera sprite by sprite and flickering, 20
//     electric arcs of 12 segments and a branch each (re-shaped every frame, borrowed again
//     as each ends), and the weather centre's blend (pushed again with a new blend whenever
//     one ends, so that every frame blends the sky's colours and eases the clouds' values);
//   - StormFrame/empty: the same loop (the frame record's step, the renderer's frame number,
//     the render lists emptied) without the effects.
// Before the runs the set-up checks that the storm does its work (1,000 particles in the
// tank, 200 sprites, 20 arcs playing, a blend running) and that ten frames allocate nothing (the C library's
// blocks and the engine heap's both counted); each benchmark checks the same over its own
// iterations and reports its allocations per frame. The ratio printed is the storm's frame
// over the empty one.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "effects/arcs/CKElectricArcFxData.h"
#include "effects/arcs/CKElectricArcNodeFx.h"
#include "effects/sky/CCloudsNodeFx.h"
#include "effects/sky/CGlowNodeFx.h"
#include "effects/sky/CKHkWeatherCenter.h"
#include "effects/sky/CKWeatherPreset.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "graphics/render/CRenderList.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitCamera.h"
#include "writers/effects/SkyRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kStormClouds = 100;
constexpr uint32_t kStormGlows = 50;
constexpr uint32_t kStormGlowSprites = 4;
constexpr float kStormBlendTime = 0.5f;
constexpr uint32_t kStormArcs = 20;
constexpr uint8_t kStormArcSegments = 12;
constexpr uint8_t kStormArcBranch = 4;

// Counts what the nodes queue and forgets it.
class StormList : public CRenderList {
public:
    void Add(CRendable*) override { ++m_ui32Added; }
    void Discard() override { m_ui32Added = 0; }
    bool IsEmpty() const override { return m_ui32Added == 0; }
    void Reset() override { m_ui32Added = 0; }
    void SetStates() override {}
    void Draw(CKTimer*) override {}
    uint32_t m_ui32Added = 0;
};

struct StormBench {
    TableResolver m_Resolver;
    CRenderer* m_pRenderer = nullptr;
    KitCamera* m_pCamera = nullptr;
    CNode* m_pCameraNode = nullptr;
    CParticleGeometry* m_pCloudTank = nullptr;
    CCloudsNodeFx* m_pClouds = nullptr;
    std::vector<CGlowNodeFx*> m_Glows;
    std::vector<CParticleGeometry*> m_GlowTanks;
    CKWeatherPreset* m_apPresets[2] = {};
    CKWeatherPreset* m_pLive = nullptr;
    CKHkWeatherCenter* m_pCentre = nullptr;
    CKElectricArcFxData* m_pArcData = nullptr;
    std::vector<CKElectricArcNodeFx*> m_Arcs;
    char m_cRequester = 0;  // the key the storm's pushes are made under
    bool m_bStormPushed = false;
    StormList m_aLists[CRendable::kRenderListCount];
    CRenderList* m_apLists[CRendable::kRenderListCount] = {};
    StepTimer m_Timer;
    uint16_t m_ui16Frame = 1;
};
StormBench g_Storm;

template <class T>
T* StormMake() {
    return static_cast<T*>(CreateObjectById(T::kClassId));
}

CloudsParamsSpec StormClouds(uint32_t a_ui32Count, float a_fHeight) {
    CloudsParamsSpec clouds;
    clouds.cloudCount = a_ui32Count;
    clouds.particlesPerCloud = 10;
    clouds.particlesPerCloudVar = 0;
    clouds.height = a_fHeight;
    clouds.windSpeed = 6.0f;
    return clouds;
}

bool SetUpStorm(std::string* a_pError) {
    StormBench& b = g_Storm;
    b.m_pRenderer = StormMake<CRenderer>();
    if (!b.m_pRenderer) return *a_pError = "no renderer", false;
    b.m_pRenderer->SetFrameNumber(b.m_ui16Frame);
    for (uint32_t i = 0; i < CRendable::kRenderListCount; ++i) b.m_apLists[i] = &b.m_aLists[i];
    b.m_pCamera = KitCameraCreate();
    KitCameraSetFrame(b.m_pCamera, KitFrameCreate());
    KitCameraSetFarClipPlane(b.m_pCamera, 1000.0f);
    b.m_pCameraNode = StormMake<CNode>();
    g_pCameraNode = b.m_pCameraNode;

    // The cloud layer over its tank of a thousand particles.
    b.m_pCloudTank = StormMake<CParticleGeometry>();
    b.m_Resolver.m_Objects = {b.m_pCloudTank};
    if (!LoadBytes(b.m_pCloudTank, SkyTankRecord(kStormClouds * CCloud::kMaxParticles, kCloudTankArrays), &b.m_Resolver))
        return *a_pError = "the cloud tank was refused", false;
    CloudsNodeSpec clouds;
    clouds.node.firstRenderable = 0;
    clouds.geometry = 0;
    clouds.clouds = StormClouds(kStormClouds, 30.0f);
    b.m_pClouds = StormMake<CCloudsNodeFx>();
    if (!LoadBytes(b.m_pClouds, CloudsNodeRecord(clouds), &b.m_Resolver)) return *a_pError = "the clouds were refused", false;
    b.m_pClouds->AfterLoad(0);

    // The glows: four sprites each, ahead of the camera, facing it at different angles.
    for (uint32_t g = 0; g < kStormGlows; ++g) {
        CParticleGeometry* pTank = StormMake<CParticleGeometry>();
        if (!LoadBytes(pTank, SkyTankRecord(kStormGlowSprites, 0x1 | 0x2 | 0x4 | 0x20), &b.m_Resolver))
            return *a_pError = "a glow tank was refused", false;
        b.m_Resolver.m_Objects = {pTank};
        GlowNodeSpec glow;
        glow.node.firstRenderable = 0;
        glow.node.flags = CGlowNodeFx::kFacingGlow | CGlowNodeFx::kPerPointDirections | CGlowNodeFx::kFacingSize |
                          CGlowNodeFx::kFacingAlpha | CGlowNodeFx::kFacingRotation | CGlowNodeFx::kFlicker;
        glow.node.matrix = NodeMatrix::At(float(g % 10) - 4.5f, float(g / 10) - 2.0f, 20.0f);
        glow.points.clear();
        for (uint32_t s = 0; s < kStormGlowSprites; ++s) {
            glow.points.push_back({0.3f * float(s), 0.0f, 0.0f});
            glow.directions.push_back({0.0f, 0.2f * float(s), -1.0f});
        }
        glow.alphaKeep = 0.5f;
        glow.sizeKeep = 0.5f;
        glow.sizeJitter = 0.2f;
        glow.alphaJitter = 40;
        CGlowNodeFx* pGlow = StormMake<CGlowNodeFx>();
        if (!LoadBytes(pGlow, GlowNodeRecord(glow), &b.m_Resolver)) return *a_pError = "a glow was refused", false;
        pGlow->AfterLoad(0);
        if (!pGlow->GetTank()) return *a_pError = "a glow has no tank", false;
        b.m_Glows.push_back(pGlow);
        b.m_GlowTanks.push_back(pTank);
    }

    // The weather: clear and storm, both with clouds.
    WeatherPresetSpec clear, storm;
    clear.clouds = StormClouds(kStormClouds, 30.0f);
    storm.clouds = StormClouds(kStormClouds, 18.0f);
    storm.skyColour = {40, 40, 60, 255};
    for (auto*& p : b.m_apPresets) p = StormMake<CKWeatherPreset>();
    b.m_pLive = StormMake<CKWeatherPreset>();
    if (!LoadBytes(b.m_apPresets[0], WeatherPresetRecord(clear)) || !LoadBytes(b.m_apPresets[1], WeatherPresetRecord(storm)))
        return *a_pError = "a preset was refused", false;
    b.m_Resolver.m_Objects = {b.m_pClouds, b.m_apPresets[0], b.m_apPresets[1], b.m_pLive};
    WeatherCenterSpec centre;
    centre.clouds = 0;
    centre.presets = {1, 2};
    centre.live = 3;
    b.m_pCentre = StormMake<CKHkWeatherCenter>();
    if (!LoadBytes(b.m_pCentre, WeatherCenterRecord(centre), &b.m_Resolver))
        return *a_pError = "the weather centre was refused", false;
    b.m_pCentre->AfterLoad(0);

    // The arcs: a ribbon mesh and a mesh of two quads each, across the view.
    b.m_pArcData = StormMake<CKElectricArcFxData>();
    b.m_pArcData->m_fLife = 1.0f;
    b.m_pArcData->m_fLifeVariation = 0.5f;
    b.m_pArcData->m_fHalfWidth = 0.1f;
    b.m_pArcData->m_fJitter = 0.3f;
    b.m_pArcData->m_fReshapeInterval = 0.0f;
    b.m_pArcData->m_fBranchLength = 0.5f;
    b.m_pArcData->m_fBranchWidth = 0.5f;
    b.m_pArcData->m_fBranchJitter = 0.3f;
    b.m_pArcData->m_fFadeInSpeed = 2000.0f;
    b.m_pArcData->m_fFadeOutSpeed = 2000.0f;
    b.m_pArcData->m_ui8Frame = 1;
    auto mesh = [](int32_t a_i32Vertices) {
        CGeometry* pGeometry = StormMake<CGeometry>();
        pGeometry->m_pAtomic = KitAtomicCreate();
        KitGeometry* pMesh = KitGeometryCreate(a_i32Vertices, 0, 0x00010006u);
        KitAtomicSetGeometry(pGeometry->m_pAtomic, pMesh);
        KitGeometryDestroy(pMesh);  // the atomic holds it
        return pGeometry;
    };
    for (uint32_t a = 0; a < kStormArcs; ++a) {
        CNode* pNode = StormMake<CNode>();
        CGeometry* pRibbon = mesh(CKElectricArcNodeFx::RibbonVertices(kStormArcSegments, kStormArcBranch));
        pRibbon->m_pNextGeometry = mesh(CKElectricArcNodeFx::kQuadVertices);
        pNode->m_pFirstRenderable = pRibbon;
        auto* pArc = StormMake<CKElectricArcNodeFx>();
        pArc->m_pNode = pNode;
        pArc->m_ui8Segments = kStormArcSegments;
        pArc->m_ui8BranchSegments = kStormArcBranch;
        pArc->AfterLoad(0);
        pArc->m_ui8Flags = CKFxNodeInterface::kIdle;
        b.m_Arcs.push_back(pArc);
    }
    return true;
}

// The frame's own steps, with or without effects.
void StormNextFrame() {
    StormBench& b = g_Storm;
    b.m_ui16Frame = b.m_ui16Frame >= 0xFFFE ? 1 : uint16_t(b.m_ui16Frame + 1);
    b.m_pRenderer->SetFrameNumber(b.m_ui16Frame);
    for (StormList& list : b.m_aLists) list.Reset();
}

// The arcs, each borrowed again (as the sample's pylons do) once it has ended.
void StormArcs() {
    StormBench& b = g_Storm;
    for (uint32_t a = 0; a < kStormArcs; ++a) {
        CKElectricArcNodeFx* pArc = b.m_Arcs[a];
        if (pArc->IsIdle()) {
            pArc->SetFxData(b.m_pArcData);
            pArc->SetFxFlags(pArc->GetFxFlags() | CKFxNodeInterface::kOwned);
            pArc->SetOwner(&b);
            pArc->Start();
            const CVector3 start{float(a % 5) * 2.0f - 4.0f, float(a / 5) - 1.5f, 15.0f};
            const CVector3 end{start.x + 1.5f, start.y + 0.5f, 16.0f};
            pArc->SetEnds(&start, &end, &b);
        }
        pArc->Update(&b.m_Timer);
    }
}

void StormFrame() {
    StormBench& b = g_Storm;
    StormNextFrame();
    // A new blend whenever one ends: the storm pushed, then popped, and so on.
    if (!(b.m_pCentre->m_fBlendProgress < 1.0f)) {
        if (b.m_bStormPushed)
            b.m_pCentre->PopPreset(1, kStormBlendTime, &b.m_cRequester);
        else
            b.m_pCentre->PushPreset(1, kStormBlendTime, &b.m_cRequester);
        b.m_bStormPushed = !b.m_bStormPushed;
    }
    b.m_pCentre->Update(&b.m_Timer);
    b.m_pClouds->Update(b.m_apLists, &b.m_Timer, b.m_pCamera, 0, 0.0f);
    for (CGlowNodeFx* pGlow : b.m_Glows) pGlow->Update(b.m_apLists, &b.m_Timer, b.m_pCamera, 0, 0.0f);
    StormArcs();
    benchmark::ClobberMemory();
}

void EmptyFrame() {
    StormNextFrame();
    benchmark::ClobberMemory();
}

bool CheckStorm(std::string* a_pError) {
    StormBench& b = g_Storm;
    for (int i = 0; i < 3; ++i) StormFrame();
    const uint32_t ui32Particles = b.m_pClouds->GetTank() ? b.m_pClouds->GetTank()->m_ui32Count : 0;
    uint32_t ui32Sprites = 0, ui32Shown = 0;
    for (CGlowNodeFx* pGlow : b.m_Glows) {
        ui32Sprites += pGlow->GetTank()->m_ui32Count;
        ui32Shown += pGlow->m_ui16FrameStamp == b.m_ui16Frame ? 1 : 0;
    }
    const bool bBlending = b.m_pCentre->m_fBlendProgress < 1.0f && b.m_pClouds->m_fBlendProgress < 1.0f;
    uint32_t ui32Arcs = 0;
    for (CKElectricArcNodeFx* pArc : b.m_Arcs) ui32Arcs += pArc->IsIdle() ? 0 : 1;
    std::printf("cloud particles %u, glow sprites %u, glows on screen %u, arcs playing %u, blend running %s, stack %u\n",
                ui32Particles, ui32Sprites, ui32Shown, ui32Arcs, bBlending ? "yes" : "no", b.m_pCentre->GetStackDepth());
    if (ui32Particles != kStormClouds * CCloud::kMaxParticles || ui32Sprites != kStormGlows * kStormGlowSprites ||
        ui32Shown != kStormGlows || ui32Arcs != kStormArcs || !bBlending)
        return *a_pError = "the storm does not do what it should", false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 10; ++i) {
                    StormFrame();
                    EmptyFrame();
                }
            },
            a_pError))
        return false;
    std::printf("allocations during 10 frames: 0\n");
    return true;
}

template <class Frame>
void RunStormFrames(benchmark::State& state, Frame a_Frame) {
    const uint64_t ui64Mallocs = counted::Mallocs(), ui64Heap = MemAllocationCount();
    for (auto _ : state) a_Frame();
    const uint64_t ui64Blocks = (counted::Mallocs() - ui64Mallocs) + (MemAllocationCount() - ui64Heap);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(ui64Blocks), benchmark::Counter::kAvgIterations);
    if (ui64Blocks != 0) state.SkipWithError("a frame allocated");
}

void BM_StormFrame(benchmark::State& state) { RunStormFrames(state, StormFrame); }
BENCHMARK(BM_StormFrame)->Name("StormFrame/100_clouds_50_glows_20_arcs_weather");

void BM_EmptyFrame(benchmark::State& state) { RunStormFrames(state, EmptyFrame); }
BENCHMARK(BM_EmptyFrame)->Name("StormFrame/empty");

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!SetUpStorm(&error) || !CheckStorm(&error)) {
        std::fprintf(stderr, "StormBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("storm frame (100 clouds, 50 glows, 20 arcs, weather blend) / empty frame",
                        "StormFrame/100_clouds_50_glows_20_arcs_weather", "StormFrame/empty");
    return 0;
}
