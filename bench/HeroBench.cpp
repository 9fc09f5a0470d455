// The contest mode's twelve heroes with their full rule tables and two leaders, the group
// and every hero updated once per iteration (Heroes/12), beside the empty frame of the same
// twelve heroes frozen (EmptyFrame/12), where every hero's update returns at once. Before
// the runs the set-up checks that a few hundred frames allocate nothing (the C library's
// blocks and the engine heap's both counted); each benchmark checks the same over its own
// iterations. The ratio printed is the frame's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "support/heroes/HeroGroupRecords.h"
#include "support/heroes/HeroRecords.h"

using namespace testdata;

namespace {

constexpr uint8_t kHeroes = 12;
constexpr uint32_t kFrozenBit = 12;

struct World {
    CKYellowPages m_Directory;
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
    return spec;
}

bool Build(std::string* a_pError) {
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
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
    return true;
}

void Frame(bool a_bGroup) {
    World& w = *g_pWorld;
    // The heroes time their screen timers by the clock's current time.
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    if (a_bGroup) w.m_pGroup->Update(&w.m_Timer);
    for (auto& pHero : w.m_Heroes) pHero->Update(&w.m_Timer);
}

void SetFrozen(bool a_bFrozen) {
    for (auto& pHero : g_pWorld->m_Heroes) pHero->SetFlag(CKHkY6HeroBase::STATUS, kFrozenBit, a_bFrozen);
}

void BM_Heroes(benchmark::State& state) {
    SetFrozen(false);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(true); });
}
void BM_EmptyFrame(benchmark::State& state) {
    SetFrozen(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(false); });
    SetFrozen(false);
}
BENCHMARK(BM_Heroes)->Name("Heroes/12");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/12");

bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    if (g_pWorld->m_pGroup->GetLeaderCount() != 2) return *a_pError = "the contest group does not have two leaders", false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 600; ++i) Frame(true);
            },
            a_pError))
        return false;
    std::printf("allocations during 600 frames of %u heroes: 0\n", unsigned(kHeroes));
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
    return 0;
}
