// The light puzzle's frame beside bare wall casts in the same run:
//   - LightFrame/10_rays_30_mirrors: ten rays shining along ten rows, each row holding three
//     fixed mirrors (30 light targets in the component, each mirror with its two rays off),
//     over a flat ground with its collision service and ten fog-box nodes for the shafts: the
//     scene's transform pass, then every hook's update: each ray casts its beam against the
//     grounds and walls, walks the 30 targets, tests the line of sight to those on its beam
//     and keeps the nearest lit, moves its beams and its shaft; each mirror orients its rays
//     and fades its glow while the light arrives;
//   - LightFrame/10_wall_casts: the same ten beams cast against the walls alone.
// Before the runs the set-up checks that every ray lights the first mirror of its row and
// holds a shaft, and that ten frames allocate nothing (the C library's blocks and the
// engine heap's both counted); the light benchmark checks the same over its iterations and
// reports its allocations per frame. The ratio printed is the light frame over the casts.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "HeroBenchWorld.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/light/CKHkFixedMirror.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKLightMecaCpnt.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/puzzles/LightRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kRows = 10;
constexpr uint32_t kMirrorsPerRow = 3;
constexpr float kRowGap = 3.0f;
constexpr float kRange = 60.0f;
// The mirrors never take the light: it stays arriving, the glow fading in.
constexpr float kMirrorDelay = 1.0e6f;

struct World {
    CKYellowPages m_Directory;
    HeroBenchGround m_Ground;
    TableResolver m_Resolver;
    StepTimer m_Timer{1.0f / 60.0f};
    CKLightMecaCpnt m_Component;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::vector<std::unique_ptr<CSGHotSpot>> m_Spots;
    std::vector<std::unique_ptr<CFogBoxNodeFx>> m_FogBoxes;
    std::vector<std::unique_ptr<CKHkLightRay>> m_Rays;  // the rows' rays first
    std::vector<std::unique_ptr<CKHkFixedMirror>> m_Mirrors;
    std::vector<CKRaySegment> m_Beams;
};
World* g_pWorld = nullptr;

int32_t AddObject(CKObject* a_pObject) {
    g_pWorld->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pWorld->m_Resolver.m_Objects.size() - 1);
}

// A node at the point whose up axis is the direction; under the parent when given.
CNode* AddNode(const CVector3& a_At, CVector3 a_Up, CNode* a_pParent = nullptr) {
    World& w = *g_pWorld;
    w.m_Nodes.push_back(std::make_unique<CNode>());
    CNode* pNode = w.m_Nodes.back().get();
    if (a_pParent) a_pParent->AddChild(pNode);
    Vector3Normalize(&a_Up);
    CVector3 hint = std::fabs(a_Up.z) > 0.9f ? CVector3::XAxis : CVector3::ZAxis;
    CMatrix* pMatrix = pNode->GetModellingMatrix();
    Vector3Cross(&pMatrix->m_Right, &a_Up, &hint);
    Vector3Normalize(&pMatrix->m_Right);
    pMatrix->m_Up = a_Up;
    Vector3Cross(&pMatrix->m_At, &pMatrix->m_Right, &a_Up);
    pMatrix->m_Pos = a_At;
    pMatrix->UpdateTypeFlags();
    pNode->MarkChanged();
    return pNode;
}

int32_t AddSpot(CNode* a_pNode) {
    World& w = *g_pWorld;
    w.m_Spots.push_back(std::make_unique<CSGHotSpot>());
    w.m_Spots.back()->m_pTarget = a_pNode;
    return AddObject(w.m_Spots.back().get());
}

LightBaseSpec Base(CNode* a_pNode, uint8_t a_ui8Flags, int32_t a_i32Component) {
    LightBaseSpec base;
    base.hook.node = AddObject(a_pNode);
    base.lightFlags = a_ui8Flags;
    base.range = kRange;
    base.lightDelay = kMirrorDelay;
    base.component = a_i32Component;
    base.hotSpot = AddSpot(a_pNode);
    return base;
}

template <class T>
bool Start(T* a_pHook, const Record& a_Record) {
    if (!LoadBytes(a_pHook, a_Record, &g_pWorld->m_Resolver)) return false;
    a_pHook->AfterLoad(0);
    a_pHook->ResetToInitial();
    a_pHook->ActivateIf(0);
    return true;
}

bool Build(std::string* a_pError) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    if (!w.m_Ground.Open(40, a_pError)) return false;
    LightCpntSpec component;
    for (int32_t& i32Ref : component.fogBoxes) {
        FogBoxSpec fog;
        fog.node.flags = CFogBoxNodeFx::kClaimedBoxes;
        w.m_FogBoxes.push_back(std::make_unique<CFogBoxNodeFx>());
        if (!LoadBytes(w.m_FogBoxes.back().get(), FogBoxRecord(fog), &w.m_Resolver))
            return *a_pError = "a fog-box record was refused", false;
        w.m_FogBoxes.back()->AfterLoad(0);
        i32Ref = AddObject(w.m_FogBoxes.back().get());
    }
    if (!LoadBytes(&w.m_Component, LightCpntRecord(component), &w.m_Resolver))
        return *a_pError = "the component record was refused", false;
    w.m_Component.AfterLoad(0);
    const int32_t i32Component = AddObject(&w.m_Component);

    for (uint32_t r = 0; r < kRows; ++r) {
        const float z = kRowGap * float(r);
        LightRaySpec ray;
        ray.base = Base(AddNode({-20.0f, 1.0f, z}, CVector3::XAxis), 0, i32Component);
        w.m_Rays.push_back(std::make_unique<CKHkLightRay>());
        if (!Start(w.m_Rays.back().get(), LightRayRecord(ray))) return *a_pError = "a ray record was refused", false;
        w.m_Rays.back()->SetOn(true);
        w.m_Beams.push_back({{-20.0f, 1.0f, z}, {kRange, 0.0f, 0.0f}});
    }
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t m = 0; m < kMirrorsPerRow; ++m) {
            // Facing back along the rows, a little turned: the light comes in at 30 degrees.
            CNode* pNode = AddNode({-10.0f + 10.0f * float(m), 1.0f, kRowGap * float(r)}, CVector3::YAxis);
            pNode->GetModellingMatrix()->m_At = {-0.866f, 0.0f, 0.5f};
            pNode->GetModellingMatrix()->m_Right = {0.5f, 0.0f, 0.866f};
            pNode->MarkChanged();
            w.m_Mirrors.push_back(std::make_unique<CKHkFixedMirror>());
            const int32_t i32Mirror = AddObject(w.m_Mirrors.back().get());
            FixedMirrorSpec mirror;
            mirror.base = Base(pNode, CKHkLightBase::kTarget, i32Component);
            mirror.base.emitHotSpot = AddSpot(AddNode(CVector3::Zero, CVector3::ZAxis, pNode));
            mirror.glowCurve = {{0.0f, 0.0f}, {1.0f, 1.0f}};
            int32_t ai32Rays[2];
            for (int32_t& i32Ray : ai32Rays) {
                LightRaySpec ray;
                ray.base = Base(AddNode(CVector3::Zero, CVector3::YAxis, pNode), 0, i32Component);
                ray.base.source = i32Mirror;
                w.m_Rays.push_back(std::make_unique<CKHkLightRay>());
                if (!Start(w.m_Rays.back().get(), LightRayRecord(ray)))
                    return *a_pError = "a mirror's ray record was refused", false;
                i32Ray = AddObject(w.m_Rays.back().get());
            }
            mirror.primaryRay = ai32Rays[0];
            mirror.secondaryRay = ai32Rays[1];
            if (!Start(w.m_Mirrors.back().get(), FixedMirrorRecord(mirror)))
                return *a_pError = "a mirror record was refused", false;
        }
    return true;
}

// The mirrors stand still: their world matrices, which the hot spots read, are brought up
// to date once (the scene's own transform pass is not the light's cost). The rays read
// their moving frames through the kit's lazy world matrix.
void SyncScene() {
    for (auto& pNode : g_pWorld->m_Nodes)
        if (!pNode->m_pParent) KitFrameSyncHierarchy(pNode->GetFrame());
}

void LightFrame() {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.m_afDelta[0];
    for (auto& pRay : w.m_Rays) pRay->Update(&w.m_Timer);
    for (auto& pMirror : w.m_Mirrors) pMirror->Update(&w.m_Timer);
}

float g_fSink = 0.0f;

void WallCasts() {
    World& w = *g_pWorld;
    for (const CKRaySegment& beam : w.m_Beams) {
        CKWallHit hit{};
        hit.m_fT = CKWallHit::kNoContact;
        w.m_Ground.m_pCollision->RayCastWalls(&beam, 0.0f, &hit, 0, nullptr, 1);
        g_fSink += hit.m_fT;
    }
    benchmark::DoNotOptimize(g_fSink);
}

using counted::BlocksSoFar;

void BM_LightFrame(benchmark::State& state) { counted::MeasureFrames(state, LightFrame); }
void BM_WallCasts(benchmark::State& state) { counted::MeasureFrames(state, WallCasts); }
BENCHMARK(BM_LightFrame)->Name("LightFrame/10_rays_30_mirrors");
BENCHMARK(BM_WallCasts)->Name("LightFrame/10_wall_casts");

bool Check(std::string* a_pError) {
    World& w = *g_pWorld;
    SyncScene();
    for (int f = 0; f < 3; ++f) LightFrame();
    for (uint32_t r = 0; r < kRows; ++r) {
        if (w.m_Rays[r]->m_pLitTarget != w.m_Mirrors[r * kMirrorsPerRow].get())
            return *a_pError = "a ray did not light the first mirror of its row", false;
        if (w.m_Component.FindFogBoxSlot(w.m_Rays[r].get()) < 0) return *a_pError = "a ray holds no shaft", false;
    }
    const uint64_t ui64Before = BlocksSoFar();
    for (int f = 0; f < 10; ++f) LightFrame();
    if (BlocksSoFar() != ui64Before) return *a_pError = "ten frames allocated", false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!Build(&error) || !Check(&error)) {
        std::fprintf(stderr, "LightBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("light frame (10 rays, 30 mirrors) / 10 bare wall casts", "LightFrame/10_rays_30_mirrors",
                        "LightFrame/10_wall_casts");
    return 0;
}
