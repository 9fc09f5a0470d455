// The contest mode's twelve heroes with their full rule tables and two leaders, on a flat
// ground with its collision and one navigation area over it (HeroBenchWorld.h); the ten
// other heroes follow, five after each leader:
//   - Heroes/12: the group and every hero updated once per iteration, the leaders free and
//     nobody at the pad, once everyone has stopped;
//   - EmptyFrame/12: the same twelve heroes frozen, where every hero's update returns at once;
//   - MovingHeroes/12: the same frame with the two leaders steered by a holder round a
//     circle each, and the followers walking after them through their path-finding
//     components;
//   - MoveCylinder/12: the twelve heroes' positions, one bare wall sweep each (the sweep
//     the hero's own move makes: its wall radius, its height over the step, its masks) on
//     the same world.
// Before the runs the set-up checks that the steered leaders and their followers walk and
// stay on the ground, that the followers' path finders hand out waypoints, that once the
// leaders are let go everyone stops, and that 600 frames of either kind allocate nothing
// (the C library's blocks and the engine heap's both counted, the group's update apart
// from the heroes'); each benchmark checks the same over its own iterations. The ratios
// printed are the standing frame's time over the empty frame's, and the moving frame's
// over the bare sweeps'.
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
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"

using namespace testdata;

namespace {

constexpr uint8_t kHeroes = 12;
constexpr uint32_t kFrozenBit = 12;
// The ground and its navigation cells reach this far each way from the origin.
constexpr int kGroundHalf = 40;
// The leaders go round circles of this radius at this speed, aiming this far ahead round
// the circle, which also brings a leader off the circle back onto it.
constexpr float kCircleRadius = 8.0f;
constexpr float kLeaderSpeed = 3.0f;
constexpr float kAimAhead = 0.4f;  // radians
// The frames of the checks that the heroes move, or stand.
constexpr int kCheckFrames = 300;
// The frames that let the heroes stop once the leaders are let go.
constexpr int kSettleFrames = 600;

// The holder that steers the leaders, as a contest game does.
class Steering : public CKObject {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
};

struct World {
    CKYellowPages m_Directory;
    HeroBenchGround m_Ground;
    Steering m_Holder;
    bool m_bSteered = false;
    // The two leaders and the centres of their circles.
    uint8_t m_aui8Leaders[2] = {0, 0};
    CVector3 m_aCentres[2];
    // The baseline's sweeps: where each hero stood and a frame's move along its facing.
    CKRaySegment m_aSweeps[kHeroes];
    TableResolver m_Resolver;
    StepTimer m_Timer;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::unique_ptr<CKGrpY6Hero> m_pGroup;
    std::vector<std::unique_ptr<CKHkY6Hero>> m_Heroes;
};
World* g_pWorld = nullptr;

// A contest slot's hero: slots 0-3 built like the first story hero, 4-11 like the second,
// with the arrays the contest group's tables give each slot.
HeroSpec ContestHeroSpec(uint8_t a_ui8Slot, int32_t a_i32Group) {
    const uint8_t ui8Kind = a_ui8Slot < 4 ? 0 : a_ui8Slot < 8 ? 1 : 2;
    HeroSpec spec = StoryHeroSpec(ui8Kind == 0 ? 0 : 1, a_i32Group);
    spec.mode = 1;
    spec.hero = spec.followed = spec.startFollowed = a_ui8Slot;
    static constexpr uint8_t kHotSpots[3] = {20, 19, 19}, kListB[3] = {13, 13, 11}, kBodies[3] = {8, 7, 7};
    static constexpr uint8_t kChannels[3] = {2, 3, 3};
    const uint8_t aui8Counts[HeroSpec::LIST_COUNT] = {kHotSpots[ui8Kind], kListB[ui8Kind], kBodies[ui8Kind],
                                                      uint8_t(a_ui8Slot < 2 ? 2 : 0), 5};
    for (int i = 0; i < HeroSpec::LIST_COUNT; ++i) spec.lists[i].assign(aui8Counts[i], kNoRef);
    spec.dictionaries.assign(kChannels[ui8Kind], kNoRef);
    spec.radii.assign(kBodies[ui8Kind], 0.3f);
    spec.speedClasses.resize(6);
    spec.startPosition = {float(a_ui8Slot % 4) * 3.0f, 0.0f, float(a_ui8Slot / 4) * 3.0f};
    // A walker's acceleration (on the ground, in the air) and step height.
    spec.Tuning(CKHeroTuning::ACCELERATION) = 12.0f;
    spec.tuning[HeroTuningSlot(CKHeroTuning::ACCELERATION) + 1] = 6.0f;
    spec.Tuning(CKHeroTuning::STEP_HEIGHT) = 0.3f;
    return spec;
}

bool Build(std::string* a_pError) {
    // A directory of its own (made by the world), with the engine core's class registry to
    // make the world's objects.
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    if (!w.m_Ground.Open(kGroundHalf, a_pError)) return false;
    // Table: the heroes' nodes, the group, then the heroes.
    for (uint8_t i = 0; i < kHeroes; ++i) {
        w.m_Nodes.push_back(std::make_unique<CNode>());
        w.m_Resolver.m_Objects.push_back(w.m_Nodes.back().get());
    }
    const int32_t i32Group = kHeroes;
    w.m_pGroup = std::make_unique<CKGrpY6Hero>();
    w.m_Resolver.m_Objects.push_back(w.m_pGroup.get());
    for (uint8_t i = 0; i < kHeroes; ++i) {
        w.m_Heroes.push_back(std::make_unique<CKHkY6Hero>());
        w.m_Resolver.m_Objects.push_back(w.m_Heroes.back().get());
    }
    HeroGroupSpec group;
    group.mode = 1;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        group.heroes.push_back(i32Group + 1 + i);
        group.cameras.push_back(i);
        group.otherLeaders.push_back(i);
        group.leaderObjects.push_back(i);
    }
    if (!LoadBytes(w.m_pGroup.get(), HeroGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the group record was refused", false;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        HeroSpec spec = ContestHeroSpec(i, i32Group);
        spec.hook.node = i;
        if (!LoadBytes(w.m_Heroes[i].get(), HeroRecord(spec), &w.m_Resolver))
            return *a_pError = "a hero record was refused", false;
    }
    w.m_pGroup->AfterLoad(0);
    for (auto& pHero : w.m_Heroes) {
        pHero->AfterLoad(0);
        pHero->ActivateIf(0);
        pHero->ResetToInitial();
    }
    w.m_pGroup->ResetToInitial();
    // Two players, each leading a hero of their own; the others follow the first, and all
    // twelve run (the contest freezes those nobody plays).
    w.m_pGroup->AssignPlayers(0, 4, true);
    for (auto& pHero : w.m_Heroes) pHero->SetFlag(CKHkY6HeroBase::STATUS, kFrozenBit, false);
    // The contest has the heroes nobody plays wait; here they follow, as in the story, five
    // after each leader (a leader's formation has six spots).
    for (uint8_t i = 0; i < kHeroes; ++i) {
        CKHkY6Hero& hero = *w.m_Heroes[i];
        if (hero.IsSelfLed()) continue;
        hero.SetFlag(CKHkY6HeroBase::OPTION, CKGrpY6HeroBase::kOptionWaits, false);
        if (i % 2 == 1) hero.m_ui8FollowedHero = 4;
    }
    w.m_pGroup->RebuildHeroLists();
    // Each leader starts on its circle: the first goes round a centre on its -x side, the
    // second on its +x side.
    w.m_aui8Leaders[0] = 0;
    w.m_aui8Leaders[1] = 4;
    for (int i = 0; i < 2; ++i) {
        const CVector3& start = w.m_Heroes[w.m_aui8Leaders[i]]->m_Position;
        w.m_aCentres[i] = {start.x + (i == 0 ? -kCircleRadius : kCircleRadius), start.y, start.z};
    }
    // Standing on the ground the collision service finds under them.
    for (auto& pHero : w.m_Heroes) pHero->ResetGroundContacts();
    return true;
}

// Holds (or lets go of) the two leaders, steering them; false when they already were (or
// were not).
bool SetSteered(bool a_bSteered) {
    World& w = *g_pWorld;
    if (w.m_bSteered == a_bSteered) return false;
    for (uint8_t ui8Leader : w.m_aui8Leaders) {
        CKHkY6Hero& hero = *w.m_Heroes[ui8Leader];
        if (a_bSteered) {
            hero.BeginHold(&w.m_Holder, CKHeroInterface::HOLD_CONTEST);
            hero.SetSteeredByHolder(true);
        } else {
            hero.SetMoveSpeed(0.0f);
            hero.EndHold();
        }
    }
    w.m_bSteered = a_bSteered;
    return true;
}

// Each leader heads for the point a little ahead of it round its circle.
void SteerLeaders() {
    World& w = *g_pWorld;
    for (int i = 0; i < 2; ++i) {
        CKHkY6Hero& hero = *w.m_Heroes[w.m_aui8Leaders[i]];
        const CVector3& at = hero.m_Position;
        const CVector3& centre = w.m_aCentres[i];
        const float fAngle = std::atan2(at.z - centre.z, at.x - centre.x) + kAimAhead;
        const CVector3 aim{centre.x + kCircleRadius * std::cos(fAngle), at.y,
                           centre.z + kCircleRadius * std::sin(fAngle)};
        hero.SetFacingDirection(CVector3{aim.x - at.x, 0.0f, aim.z - at.z});
        hero.SetMoveSpeed(kLeaderSpeed);
    }
}

uint64_t BlocksSoFar() { return counted::Mallocs() + MemAllocationCount(); }

// With a_pui64Blocks, adds the blocks the group's update asked for to its first count and
// the heroes' to its second.
void Frame(bool a_bGroup, uint64_t* a_pui64Blocks = nullptr) {
    World& w = *g_pWorld;
    // The heroes time their screen timers by the clock's current time.
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    if (w.m_bSteered) SteerLeaders();
    const uint64_t ui64Start = a_pui64Blocks ? BlocksSoFar() : 0;
    if (a_bGroup) w.m_pGroup->Update(&w.m_Timer);
    const uint64_t ui64Between = a_pui64Blocks ? BlocksSoFar() : 0;
    for (auto& pHero : w.m_Heroes) pHero->Update(&w.m_Timer);
    if (a_pui64Blocks) {
        a_pui64Blocks[0] += ui64Between - ui64Start;
        a_pui64Blocks[1] += BlocksSoFar() - ui64Between;
    }
}

void SetFrozen(bool a_bFrozen) {
    for (auto& pHero : g_pWorld->m_Heroes) pHero->SetFlag(CKHkY6HeroBase::STATUS, kFrozenBit, a_bFrozen);
}

// The hero's own wall sweep from where it stands, one frame's move along its facing at
// the leaders' speed.
void TakeSweeps() {
    World& w = *g_pWorld;
    const float fStep = kLeaderSpeed * w.m_Timer.GetDelta(0);
    for (uint8_t i = 0; i < kHeroes; ++i) {
        const CKHkY6Hero& hero = *w.m_Heroes[i];
        CKRaySegment& sweep = w.m_aSweeps[i];
        sweep.m_Origin = hero.m_Position;
        sweep.m_Origin.y += hero.m_Tuning.Float(CKHeroTuning::STEP_HEIGHT) - hero.m_fWallSweepLift;
        sweep.m_Delta = {hero.m_Facing.x * fStep, 0.0f, hero.m_Facing.z * fStep};
    }
}

// One bare wall sweep per hero, with its radius, height and masks.
int BareSweeps() {
    World& w = *g_pWorld;
    int iCodes = 0;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        const CKHkY6Hero& hero = *w.m_Heroes[i];
        const float fStep = hero.m_Tuning.Float(CKHeroTuning::STEP_HEIGHT);
        const uint32_t aui32Masks[2] = {hero.m_ui32ProbeInclude, hero.m_ui32ProbeExclude};
        CKMoveResult result{}, nearest{};
        iCodes += w.m_Ground.m_pCollision->MoveCylinder(&w.m_aSweeps[i], hero.m_Tuning.Float(CKHeroTuning::WALL_RADIUS),
                                                        hero.m_fHeight - fStep + hero.m_fWallSweepLift, &result,
                                                        &nearest, aui32Masks, 1);
        benchmark::DoNotOptimize(result);
    }
    return iCodes;
}

void BM_Heroes(benchmark::State& state) {
    SetFrozen(false);
    if (SetSteered(false))
        for (int i = 0; i < kSettleFrames; ++i) Frame(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(true); });
}
void BM_EmptyFrame(benchmark::State& state) {
    SetFrozen(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(false); });
    SetFrozen(false);
}
void BM_MovingHeroes(benchmark::State& state) {
    SetFrozen(false);
    SetSteered(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(true); });
}
void BM_MoveCylinder(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { benchmark::DoNotOptimize(BareSweeps()); });
}
BENCHMARK(BM_Heroes)->Name("Heroes/12");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/12");
BENCHMARK(BM_MovingHeroes)->Name("MovingHeroes/12");
BENCHMARK(BM_MoveCylinder)->Name("MoveCylinder/12");

float FlatDistance(const CVector3& a_A, const CVector3& a_B) {
    return std::sqrt((a_A.x - a_B.x) * (a_A.x - a_B.x) + (a_A.z - a_B.z) * (a_A.z - a_B.z));
}

// The steered leaders go round, every follower walks after its leader with waypoints from
// its path finder, and all stay on the ground the collision service holds.
bool CheckMoving(std::string* a_pError) {
    World& w = *g_pWorld;
    SetSteered(true);
    std::vector<CVector3> starts;
    for (auto& pHero : w.m_Heroes) starts.push_back(pHero->m_Position);
    std::vector<float> walked(kHeroes, 0.0f);
    std::vector<int> waypointFrames(kHeroes, 0);
    for (int iFrame = 0; iFrame < kCheckFrames; ++iFrame) {
        std::vector<CVector3> before;
        for (auto& pHero : w.m_Heroes) before.push_back(pHero->m_Position);
        Frame(true);
        for (uint8_t i = 0; i < kHeroes; ++i) {
            const CKHkY6Hero& hero = *w.m_Heroes[i];
            walked[i] += FlatDistance(before[i], hero.m_Position);
            if (hero.m_ui32FollowState & (CKHkY6Hero::FOLLOW_WAYPOINT | CKHkY6Hero::FOLLOW_ON_PATH))
                ++waypointFrames[i];
        }
    }
    const float fSeconds = kCheckFrames * w.m_Timer.GetDelta(0);
    // Every hero's figures first, then the first fault.
    std::string failure;
    auto fail = [&failure](const std::string& a_Why) {
        if (failure.empty()) failure = a_Why;
    };
    for (uint8_t i = 0; i < kHeroes; ++i) {
        const CKHkY6Hero& hero = *w.m_Heroes[i];
        const bool bLeader = i == w.m_aui8Leaders[0] || i == w.m_aui8Leaders[1];
        std::printf("hero %2u (%s): walked %5.2f in %d frames, ends %5.2f from its start at (%6.2f, %5.2f, %6.2f), "
                    "%3d frames with a waypoint\n",
                    unsigned(i), bLeader ? "leader  " : "follower", double(walked[i]), kCheckFrames,
                    double(FlatDistance(starts[i], hero.m_Position)), double(hero.m_Position.x),
                    double(hero.m_Position.y), double(hero.m_Position.z), waypointFrames[i]);
        const std::string name = "hero " + std::to_string(i);
        if (hero.m_GroundContact1.m_pGround != w.m_Ground.m_pGround || std::fabs(hero.m_Position.y) > 0.05f)
            fail(name + " is off the ground");
        if (bLeader && walked[i] < 0.5f * kLeaderSpeed * fSeconds)
            fail(name + ", a steered leader, walked only " + std::to_string(walked[i]));
        if (!bLeader && walked[i] < 1.0f) fail(name + ", a follower, did not walk");
        if (!bLeader && waypointFrames[i] == 0) fail(name + "'s path finder never handed out a waypoint");
    }
    if (!failure.empty()) return *a_pError = failure, false;
    return true;
}

// Let go, the leaders stop and their followers settle: after the settling frames nobody
// moves.
bool CheckStanding(std::string* a_pError) {
    World& w = *g_pWorld;
    SetSteered(false);
    for (int i = 0; i < kSettleFrames; ++i) Frame(true);
    std::vector<CVector3> before;
    for (auto& pHero : w.m_Heroes) before.push_back(pHero->m_Position);
    for (int i = 0; i < kCheckFrames; ++i) Frame(true);
    for (uint8_t i = 0; i < kHeroes; ++i)
        if (FlatDistance(before[i], w.m_Heroes[i]->m_Position) > 0.0f || w.m_Heroes[i]->m_fSpeed != 0.0f)
            return *a_pError = "hero " + std::to_string(i) + " still moves once the leaders stand", false;
    std::printf("%d frames after the leaders are let go, none of the %u heroes moves\n", kSettleFrames,
                unsigned(kHeroes));
    return true;
}

// 600 frames ask for no block; otherwise which part of the frame asked, the group's update
// or the heroes'.
bool FramesAllocateNothing(const char* a_szKind, std::string* a_pError) {
    if (!counted::CountersCount()) return *a_pError = "the allocation counters count nothing", false;
    uint64_t aui64Blocks[2] = {0, 0};  // the group's, the heroes'
    for (int i = 0; i < 600; ++i) Frame(true, aui64Blocks);
    std::printf("blocks asked for during 600 frames of %u %s heroes: %llu by the group's update, %llu by the "
                "heroes'\n",
                unsigned(kHeroes), a_szKind, (unsigned long long)aui64Blocks[0], (unsigned long long)aui64Blocks[1]);
    if (aui64Blocks[0] + aui64Blocks[1] != 0)
        return *a_pError = std::string("the frames of ") + a_szKind + " heroes allocate", false;
    return true;
}

bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    if (g_pWorld->m_pGroup->GetLeaderCount() != 2) return *a_pError = "the contest group does not have two leaders", false;
    if (!CheckMoving(a_pError) || !CheckStanding(a_pError)) return false;
    for (bool bSteered : {true, false}) {
        SetSteered(bSteered);
        if (!FramesAllocateNothing(bSteered ? "moving" : "standing", a_pError)) return false;
    }
    TakeSweeps();
    if (!counted::PassAllocatesNothing([] { BareSweeps(); }, a_pError)) return *a_pError += " (bare sweeps)", false;
    std::printf("allocations during %u bare sweeps: 0\n", unsigned(kHeroes));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "HeroBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("12 heroes / empty frame", "Heroes/12", "EmptyFrame/12");
    reporter.PrintRatio("12 moving heroes / 12 bare MoveCylinder", "MovingHeroes/12", "MoveCylinder/12");
    return 0;
}
