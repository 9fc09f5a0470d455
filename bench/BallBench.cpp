// Fifty hero balls rolling in a walled square and running into each other, beside the bare
// wall query a ball's frame is built round, in the same run. The balls (radius 0.5, no fuse,
// no friction or drag, walls and bounces that keep their speed) start on a 10 x 5 grid 1.4
// apart, each rolling its own way at 2 to 4 units a second, and every half second get that
// speed back along the way they roll (see KickBalls); their spheres, which collect their own
// contact reports, make the 1225 pairs of the collision service's contact pass. No hero
// group is in the level: the balls' hero search ends at once.
//   - Balls/50: every ball's Update: its sub-step, ground probes, the contact it takes from
//     the pass's reports (another ball's push, its own given away), its wall sweep
//     (MoveCylinder) and its roll. The frame's transform pass (the balls' nodes and their
//     spheres) and the contact pass run first, with the timing paused (the pause itself
//     costs the timed part some 0.6 us a frame, under 2% of it);
//   - Balls/50_whole_frame: the same frame with the transform and contact passes timed too;
//   - MoveCylinder/50: one bare MoveCylinder a ball per frame on the same ground and walls:
//     fifty cylinders of the balls' radius and height (0.5 and 1) start where the balls do
//     with their speeds, move by a frame's motion, and turn back off the walls they meet.
// Before the runs the set-up checks that over 600 frames the balls touch each other and the
// walls and keep rolling on the ground, that the cylinders meet the walls too, and that the
// frames of each kind allocate nothing (the C library's blocks and the engine heap's both
// counted); each benchmark checks the same over its own iterations and reports its
// allocations per frame; Balls/50 also reports its ball contacts and wall touches per frame
// and fails when the balls no longer touch. The ratios printed are the balls' updates over
// the bare queries, and the whole frame over them.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "HeroBenchWorld.h"
#include "BenchGameManager.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "gameplay/CKGrpY6Meca.h"
#include "graphics/scene/CNode.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "writers/puzzles/BallRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kBallColumns = 10, kBallRows = 5;
constexpr uint32_t kBalls = kBallColumns * kBallRows;
constexpr int kSquareHalf = 7;
constexpr float kBallRadius = 0.5f;
constexpr float kBallSpacing = 1.4f;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kCheckFrames = 600;
// Frames between the kicks that give the balls their start speeds back.
constexpr uint32_t kKickPeriod = 30;

// A cylinder of the baseline: where its base stands and its velocity.
struct Ghost {
    CVector3 m_At;
    CVector3 m_Velocity;
};

struct BallWorld {
    CKYellowPages m_Directory;
    BenchGameManager m_Game;
    HeroBenchGround m_Ground;
    TableResolver m_Resolver;
    StepTimer m_Timer{kFrameTime};
    CKGrpY6Meca m_Meca;
    CNode m_Root;
    CNode m_aNodes[kBalls];
    CKDynamicBoundingSphere m_aSpheres[kBalls];
    CKHkHeroBall m_aBalls[kBalls];
    std::vector<Ghost> m_Ghosts;
    uint32_t m_ui32Frame = 0;
};
BallWorld* g_pBalls = nullptr;

CVector3 StartOf(uint32_t i) {
    const float x0 = -0.5f * kBallSpacing * float(kBallColumns - 1), z0 = -0.5f * kBallSpacing * float(kBallRows - 1);
    return {x0 + kBallSpacing * float(i % kBallColumns), 0.0f, z0 + kBallSpacing * float(i / kBallColumns)};
}

// Ball i's start velocity: turned by the golden angle from the last, 2 to 4 units a second.
CVector3 StartVelocity(uint32_t i) {
    const float fAngle = 2.3999632f * float(i), fSpeed = 2.0f + 0.5f * float(i % 5);
    return {fSpeed * std::cos(fAngle), 0.0f, fSpeed * std::sin(fAngle)};
}

int32_t AddBallObject(CKObject* a_pObject) {
    g_pBalls->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pBalls->m_Resolver.m_Objects.size() - 1);
}

// The contact pass: every two balls' spheres, waiting in the inactive list until the
// spheres come into the pass; the reports go to the spheres' own lists.
bool LoadContactPass(const std::vector<int32_t>& a_Spheres, std::string* a_pError) {
    BallWorld& w = *g_pBalls;
    CKObject* apPool[CKSrvCollision::kSphereCount] = {};
    w.m_Ground.m_pCollision->FindObject(11, 6, CKSrvCollision::kSphereCount, apPool);
    ContactPassSpec spec;
    for (uint32_t i = 0; i < CKSrvCollision::kSphereCount; ++i) spec.slots[i] = AddBallObject(apPool[i]);
    constexpr uint16_t kNone = 0xFFFF;
    for (uint32_t i = 0; i < kBalls; ++i)
        for (uint32_t j = i + 1; j < kBalls; ++j)
            spec.pairs.push_back(ContactPairSpec{0x04, 0, a_Spheres[i], a_Spheres[j], kNone, kNone, 0, kNone, kNone, kNone});
    for (size_t i = 0; i + 1 < spec.pairs.size(); ++i) spec.pairs[i].next = uint16_t(i + 1);
    spec.inactive = 0;
    if (!LoadBytes(w.m_Ground.m_pCollision, ContactPassRecord(spec), &w.m_Resolver))
        return *a_pError = "the contact pass record was refused", false;
    return true;
}

// Every ball rolls at its start speed: along its start direction at the start (a_bStart)
// or when it stands, else along the way it rolls. A ball hands another its own velocity
// along their normal, not the velocity between them, so a ball that runs into one rolling
// away from it adds to that one's speed: left alone, the speeds climb far past a game's.
void KickBalls(bool a_bStart) {
    BallWorld& w = *g_pBalls;
    for (uint32_t i = 0; i < kBalls; ++i) {
        CKHkHeroBall& ball = w.m_aBalls[i];
        CVector3 v = StartVelocity(i);
        const float fSpeed = std::hypot(v.x, v.z);
        CVector3 now;
        ball.GetVelocity(&now);
        if (!a_bStart && (now.x != 0.0f || now.z != 0.0f)) v = now;
        const float fFlat = std::hypot(v.x, v.z);
        ball.SetDirection(v.x / fFlat, 0.0f, v.z / fFlat);
        ball.SetSpeed(fSpeed);
    }
}

bool BuildBalls(std::string* a_pError) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pBalls = new BallWorld;
    BallWorld& w = *g_pBalls;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    CKYellowPages::SetGameManager(&w.m_Game);
    if (!w.m_Ground.Open(kSquareHalf, a_pError, {}, true)) return false;
    CKYellowPages::SetSrvCollision(w.m_Ground.m_pCollision);
    w.m_Meca.AfterLoad(0);
    w.m_Game.m_pMeca = &w.m_Meca;

    std::vector<int32_t> nodes, spheres;
    for (uint32_t i = 0; i < kBalls; ++i) {
        w.m_Root.AddChild(&w.m_aNodes[i]);
        CKDynamicBoundingSphere& sphere = w.m_aSpheres[i];
        sphere.m_ui8Flags = CKBoundingVolume::kFlagOwnReports;
        sphere.m_ui16HitFlags = CKHkHeroBall::kVolumeSolid;
        sphere.m_pOwner = &w.m_aBalls[i];
        nodes.push_back(AddBallObject(&w.m_aNodes[i]));
        spheres.push_back(AddBallObject(&sphere));
    }
    if (!LoadContactPass(spheres, a_pError)) return false;
    for (uint32_t i = 0; i < kBalls; ++i) {
        BallSpec spec;
        spec.hook.node = nodes[i];
        spec.hook.flags = CKHkHeroBall::FLAG_IN_PLAY_AT_START | CKHkHeroBall::FLAG_ROLLS;
        spec.volume = spheres[i];
        const CVector3 at = StartOf(i);
        spec.spawnPoint = {at.x, at.y, at.z};
        spec.spawnRadius = spec.fuseEndRadius = spec.fullRadius = kBallRadius;
        spec.fuseDuration = 0.0f;
        spec.groundFriction = spec.airDrag = 0.0f;
        spec.restitution = 1.0f;
        if (!LoadBytes(&w.m_aBalls[i], BallRecord(spec), &w.m_Resolver))
            return *a_pError = "a ball record was refused", false;
    }
    for (uint32_t i = 0; i < kBalls; ++i) {
        CKHkHeroBall& ball = w.m_aBalls[i];
        ball.AfterLoad(0);
        ball.ResetToInitial();
        ball.ActivateIf(0);
        w.m_Ghosts.push_back(Ghost{StartOf(i), StartVelocity(i)});
    }
    KickBalls(true);
    w.m_Root.UpdateTransform(false);
    return true;
}

// The passes a ball frame starts with: the world matrices of the nodes the balls moved,
// then the contact pass over them. Every kKickPeriod frames the balls are kicked first.
void BallPasses() {
    BallWorld& w = *g_pBalls;
    w.m_Timer.m_afAccumulated[0] += kFrameTime;
    if (++w.m_ui32Frame % kKickPeriod == 0) KickBalls(false);
    w.m_Root.UpdateTransform(false);
    w.m_Ground.m_pCollision->Update(&w.m_Timer);
}

void UpdateBalls() {
    BallWorld& w = *g_pBalls;
    for (CKHkHeroBall& ball : w.m_aBalls) ball.Update(&w.m_Timer);
}

void MoveGhosts() {
    BallWorld& w = *g_pBalls;
    CKSrvCollision& collision = *w.m_Ground.m_pCollision;
    for (Ghost& ghost : w.m_Ghosts) {
        CKRaySegment segment;
        segment.m_Origin = ghost.m_At;
        segment.m_Delta = {ghost.m_Velocity.x * kFrameTime, 0.0f, ghost.m_Velocity.z * kFrameTime};
        CKMoveResult result{};
        const int iResult = collision.MoveCylinder(&segment, kBallRadius, 2.0f * kBallRadius, &result, nullptr, nullptr, 1);
        if (iResult == 1) continue;
        Vector3AddInPlace(&ghost.m_At, &segment.m_Delta);
        if (iResult == 0) continue;
        Vector3AddInPlace(&ghost.m_At, &result.m_Correction);
        const float vn = Vector3Dot(&ghost.m_Velocity, &result.m_Normal);
        if (vn < 0.0f) Vector3AddScaledInPlace(&ghost.m_Velocity, &result.m_Normal, -2.0f * vn);
    }
}

// The reports the pass left between two balls: two a contact.
uint32_t BallReports() {
    uint32_t ui32Reports = 0;
    for (CKDynamicBoundingSphere& sphere : g_pBalls->m_aSpheres)
        for (auto* pReport = static_cast<CCollisionQuery*>(sphere.m_pReportList); pReport; pReport = pReport->GetNext()) {
            CKBoundingVolume* pOther = pReport->GetVolume() == &sphere ? pReport->GetOtherVolume() : pReport->GetVolume();
            ui32Reports += pOther && pOther->m_pOwner && pOther->m_pOwner->IsKindOf(CKHkHeroBall::kClassId);
        }
    return ui32Reports;
}

uint32_t WallTouches() {
    uint32_t ui32Touches = 0;
    for (const CKHkHeroBall& ball : g_pBalls->m_aBalls) ui32Touches += ball.HasFlag(CKHkHeroBall::FLAG_WALL_TOUCHED);
    return ui32Touches;
}

uint32_t GhostsNearWalls() {
    uint32_t ui32Near = 0;
    const float fInside = float(kSquareHalf) - kBallRadius - 0.01f;
    for (const Ghost& ghost : g_pBalls->m_Ghosts)
        ui32Near += std::fabs(ghost.m_At.x) > fInside || std::fabs(ghost.m_At.z) > fInside;
    return ui32Near;
}

bool CheckBalls(std::string* a_pError) {
    BallWorld& w = *g_pBalls;
    if (!counted::CountersCount()) return *a_pError = "the allocation counters count nothing", false;
    for (uint32_t i = 0; i < kBalls; ++i) {
        const CKHkHeroBall& ball = w.m_aBalls[i];
        if (!ball.IsInPlay() || !ball.HasFlag(CKHkHeroBall::FLAG_ON_GROUND))
            return *a_pError = "a ball is not in play on the ground", false;
        if (w.m_aSpheres[i].m_pParent != &w.m_aNodes[i] || !(w.m_aSpheres[i].m_ui8Flags & CKBoundingVolume::kFlagInWorld))
            return *a_pError = "a ball's sphere is not on its node in the contact pass", false;
    }
    if (w.m_Ground.m_pCollision->GetPairCount() != kBalls * (kBalls - 1) / 2)
        return *a_pError = "the contact pass does not hold every two balls", false;

    // The frames: who touched whom, the walls, and how far each ball went.
    bool abTouched[kBalls] = {};
    uint64_t ui64Reports = 0, ui64Walls = 0, ui64GhostWalls = 0;
    float afTravel[kBalls] = {};
    for (int f = 0; f < kCheckFrames; ++f) {
        BallPasses();
        ui64Reports += BallReports();
        for (uint32_t i = 0; i < kBalls; ++i)
            abTouched[i] = abTouched[i] || (w.m_aSpheres[i].m_pReportList != nullptr);
        CVector3 aBefore[kBalls];
        for (uint32_t i = 0; i < kBalls; ++i) w.m_aBalls[i].GetPosition(&aBefore[i]);
        UpdateBalls();
        ui64Walls += WallTouches();
        for (uint32_t i = 0; i < kBalls; ++i) {
            CVector3 after;
            w.m_aBalls[i].GetPosition(&after);
            afTravel[i] += std::hypot(after.x - aBefore[i].x, after.z - aBefore[i].z);
        }
        MoveGhosts();
        ui64GhostWalls += GhostsNearWalls();
    }
    uint32_t ui32Touched = 0;
    float fLeastTravel = 1e9f, fLeastSpeed = 1e9f, fMostSpeed = 0.0f, fHighest = 0.0f;
    for (uint32_t i = 0; i < kBalls; ++i) {
        const CKHkHeroBall& ball = w.m_aBalls[i];
        if (!ball.IsInPlay()) return *a_pError = "a ball broke", false;
        ui32Touched += abTouched[i];
        fLeastTravel = std::fmin(fLeastTravel, afTravel[i]);
        fLeastSpeed = std::fmin(fLeastSpeed, ball.GetSpeed());
        fMostSpeed = std::fmax(fMostSpeed, ball.GetSpeed());
        CVector3 at;
        ball.GetPosition(&at);
        fHighest = std::fmax(fHighest, at.y);
    }
    std::printf("%d frames of %u balls: %.2f ball contacts and %.2f wall touches a frame, %u balls touched another, "
                "each rolled %.1f at least, speeds now %.2f to %.2f, centres at most %.3f high; the cylinders stood "
                "at a wall %.2f times a frame\n",
                kCheckFrames, kBalls, double(ui64Reports) / 2.0 / kCheckFrames, double(ui64Walls) / kCheckFrames,
                ui32Touched, double(fLeastTravel), double(fLeastSpeed), double(fMostSpeed), double(fHighest),
                double(ui64GhostWalls) / kCheckFrames);
    if (ui64Reports < 2 * kCheckFrames || ui32Touched < kBalls * 4 / 5)
        return *a_pError = "the balls hardly touch each other", false;
    if (ui64Walls == 0) return *a_pError = "no ball met a wall", false;
    if (ui64GhostWalls == 0) return *a_pError = "no cylinder met a wall", false;
    // At least a unit a second on average, each of them.
    if (fLeastTravel < float(kCheckFrames) * kFrameTime) return *a_pError = "a ball stopped rolling", false;
    if (fHighest > kBallRadius + 0.01f) return *a_pError = "a ball left the ground", false;
    for (const CKHkHeroBall& ball : w.m_aBalls)
        if (!ball.HasFlag(CKHkHeroBall::FLAG_ON_GROUND)) return *a_pError = "a ball left the ground", false;

    uint64_t ui64Before = counted::BlocksSoFar();
    for (int f = 0; f < 60; ++f) {
        BallPasses();
        UpdateBalls();
    }
    const uint64_t ui64BallBlocks = counted::BlocksSoFar() - ui64Before;
    ui64Before = counted::BlocksSoFar();
    for (int f = 0; f < 60; ++f) MoveGhosts();
    const uint64_t ui64GhostBlocks = counted::BlocksSoFar() - ui64Before;
    std::printf("blocks asked for in 60 ball frames: %llu, in 60 frames of cylinders: %llu\n",
                (unsigned long long)ui64BallBlocks, (unsigned long long)ui64GhostBlocks);
    if (ui64BallBlocks || ui64GhostBlocks) return *a_pError = "the frames allocate", false;
    return true;
}

void BM_BallUpdates(benchmark::State& state) {
    uint64_t ui64Reports = 0, ui64Walls = 0;
    counted::MeasureFrames(state, [&] {
        state.PauseTiming();
        ui64Walls += WallTouches();
        BallPasses();
        ui64Reports += BallReports();
        state.ResumeTiming();
        UpdateBalls();
    });
    const double dFrames = double(state.iterations());
    state.counters["ball_contacts_per_frame"] = double(ui64Reports) / 2.0 / dFrames;
    state.counters["wall_touches_per_frame"] = double(ui64Walls) / dFrames;
    if (ui64Reports == 0) state.SkipWithError("the balls no longer touch each other");
}
void BM_BallFrame(benchmark::State& state) {
    counted::MeasureFrames(state, [] {
        BallPasses();
        UpdateBalls();
    });
}
void BM_MoveCylinders(benchmark::State& state) { counted::MeasureFrames(state, [] { MoveGhosts(); }); }
BENCHMARK(BM_BallUpdates)->Name("Balls/50");
BENCHMARK(BM_BallFrame)->Name("Balls/50_whole_frame");
BENCHMARK(BM_MoveCylinders)->Name("MoveCylinder/50");

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!BuildBalls(&error) || !CheckBalls(&error)) {
        std::fprintf(stderr, "BallBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("50 balls' updates / 50 bare MoveCylinder", "Balls/50", "MoveCylinder/50");
    reporter.PrintRatio("50 balls' whole frame (transform and contact passes, updates) / 50 bare MoveCylinder",
                        "Balls/50_whole_frame", "MoveCylinder/50");
    return 0;
}
