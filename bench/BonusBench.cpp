// A frame of the gameplay services that the sample level's bonuses run on, with a level of
// 5,000 beacons and 500 live bonuses, beside an empty frame in the same run:
//   - BonusFrame/5000_beacons_500_bonuses: the beacon service's update, then the bonus
//     group's (its one pool: 500 launched bonuses settling and resting, spinning with the
//     component's shared matrix (the sample level's component), then 20 bonuses placed on the nearest uncollected beacons
//     of its kind in view, out of 5,000 beacons in 50 containers over a 200 x 200 field;
//     there is no game manager, so no hero to test them against), then the avoidance
//     service's over 50 agents standing in small crowds of five;
//   - BonusFrame/empty: the same three updates with nothing to do (a beacon service without
//     kinds, a bonus group without pools, an avoidance service without agents).
// Before the runs the set-up checks that the frame does its work (500 live bonuses, 20
// placed, the agents pushed apart) and that ten frames allocate nothing (the C library's
// blocks and the engine heap's both counted); each benchmark checks the same over its own
// iterations. The ratio printed is the full frame's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/loading/CKBeaconKluster.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/beacons/CKSrvAvoidance.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "writers/gameplay/BeaconRecords.h"
#include "writers/gameplay/BonusRecords.h"
#include "writers/core/EngineRecords.h"
#include "sample/content/level/SampleBonuses.h"

using namespace testdata;

namespace {

constexpr uint32_t kContainers = 50;
constexpr uint32_t kBeaconsPerContainer = 100;
constexpr uint32_t kBeacons = kContainers * kBeaconsPerContainer;
constexpr float kField = 200.0f;
constexpr uint32_t kLive = 500;
constexpr uint32_t kPlaced = 20;
constexpr uint32_t kAgents = CKSrvAvoidance::kMaxAgents;
constexpr uint8_t kBeaconKind = kSampleBonusBeaconKind;
constexpr int32_t kBonusKind = kSampleBonusKind;

struct Bench {
    TableResolver m_Resolver;
    CKLevel* m_pLevel = nullptr;
    CKSector m_Sector;
    CKSrvBeacon* m_pBeacons = nullptr;
    std::vector<CKBeaconKluster*> m_Containers;
    CKGrpBonus* m_pGroup = nullptr;
    CKGrpBonusPool* m_pPool = nullptr;
    CKObject* m_pCpnt = nullptr;
    std::vector<CKHkBasicBonus*> m_Bonuses;
    std::vector<CNode*> m_Nodes;
    CKSrvAvoidance* m_pAvoidance = nullptr;
    CKAvoidanceAgent m_aAgents[kAgents];
    CKGrpBonus* m_pEmptyGroup = nullptr;
    CKSrvAvoidance* m_pEmptyAvoidance = nullptr;
    CKSrvBeacon* m_pEmptyBeacons = nullptr;
    StepTimer m_Timer;
};
Bench g_Bench;

int32_t Add(CKObject* a_pObject) {
    g_Bench.m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_Bench.m_Resolver.m_Objects.size() - 1);
}

uint32_t g_ui32Seed = 2024;
float Random01() {
    g_ui32Seed = g_ui32Seed * 1664525u + 1013904223u;
    return float(g_ui32Seed >> 8) / float(1u << 24);
}

// The level of one active sector, and the beacon service with its containers, their
// beacons scattered over the field.
bool SetUpBeacons(std::string* a_pError) {
    Bench& b = g_Bench;
    b.m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    if (!b.m_pLevel) return *a_pError = "no level", false;
    CKYellowPages::SetLevel(b.m_pLevel);
    b.m_Sector.m_i16Index = 0;
    LevelSpec level;
    level.sectorRefs = {Add(&b.m_Sector)};
    if (!LoadBytes(b.m_pLevel, LevelRecord(level), &b.m_Resolver)) return *a_pError = "the level was refused", false;
    b.m_Sector.SetActive(true);

    // The empty frame's beacon service comes first: the directory keeps the last one made.
    b.m_pEmptyBeacons = new CKSrvBeacon();
    if (!LoadBytes(b.m_pEmptyBeacons, BeaconServiceRecord(BeaconServiceSpec{}), &b.m_Resolver))
        return *a_pError = "the empty beacon service was refused", false;
    b.m_pBeacons = new CKSrvBeacon();
    const int32_t service = Add(b.m_pBeacons);
    std::vector<BeaconKlusterSpec> specs;
    std::vector<int32_t> refs;
    for (uint32_t c = 0; c < kContainers; ++c) {
        const float cx = 20.0f * float(c % 10) + 10.0f - 0.5f * kField, cz = 40.0f * float(c / 10) + 20.0f - 0.5f * kField;
        std::vector<BeaconSpec> beacons;
        for (uint32_t i = 0; i < kBeaconsPerContainer; ++i)
            beacons.push_back(BeaconAt(cx + (Random01() - 0.5f) * 19.0f, 0.0f, cz + (Random01() - 0.5f) * 39.0f));
        specs.push_back(BeaconKluster({cx, 0.0f, cz}, 22.0f, {testdata::BeaconSet(kBeaconKind, beacons, service)}, 0,
                                      static_cast<uint16_t>(c)));
        b.m_Containers.push_back(new CKBeaconKluster());
        refs.push_back(Add(b.m_Containers.back()));
    }
    BeaconServiceSpec spec;
    spec.kinds = {{kBeaconKind, 0, false, kNoRef}};
    spec.sectors = {BeaconSectorFor(specs, refs, kBeacons)};
    if (!LoadBytes(b.m_pBeacons, BeaconServiceRecord(spec), &b.m_Resolver))
        return *a_pError = "the beacon service was refused", false;
    for (uint32_t c = 0; c < kContainers; ++c)
        if (!LoadBytes(b.m_Containers[c], BeaconKlusterRecord(specs[c]), &b.m_Resolver))
            return *a_pError = "a beacon container was refused", false;
    return true;
}

// The bonus group and its pool: the live bonuses launched over the field, and as many
// more free for the beacons; one component for all.
bool SetUpBonuses(std::string* a_pError) {
    Bench& b = g_Bench;
    b.m_pGroup = static_cast<CKGrpBonus*>(CreateObjectById(CKGrpBonus::kClassId));
    b.m_pEmptyGroup = static_cast<CKGrpBonus*>(CreateObjectById(CKGrpBonus::kClassId));
    b.m_pPool = static_cast<CKGrpBonusPool*>(CreateObjectById(CKGrpBonusPool::kClassId));
    b.m_pCpnt = dynamic_cast<CKObject*>(CreateObjectById(class_ids::CKBonusCpnt.Id()));
    if (!b.m_pGroup || !b.m_pEmptyGroup || !b.m_pPool || !b.m_pCpnt) return *a_pError = "no bonus classes", false;
    const int32_t group = Add(b.m_pGroup), pool = Add(b.m_pPool), cpnt = Add(b.m_pCpnt);
    // The sample level's component, its bonuses living for good: the frames keep all 500.
    BonusCpntSpec cpntSpec = SampleBonusCpnt();
    cpntSpec.lifetime = 0.0f;
    if (!LoadBytes(b.m_pCpnt, BonusCpntRecord(cpntSpec), &b.m_Resolver))
        return *a_pError = "the bonus component was refused", false;
    const uint32_t ui32Count = kLive + kPlaced;
    const int32_t first = int32_t(b.m_Resolver.m_Objects.size());
    for (uint32_t i = 0; i < ui32Count; ++i) {
        b.m_Bonuses.push_back(static_cast<CKHkBasicBonus*>(CreateObjectById(CKHkBasicBonus::kClassId)));
        Add(b.m_Bonuses.back());
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        b.m_Nodes.push_back(static_cast<CNode*>(CreateObjectById(CNode::kClassId)));
        BasicBonusSpec spec;
        spec.hook.node = Add(b.m_Nodes.back());
        spec.hook.nextInGroup = spec.poolLink = i + 1 < ui32Count ? first + int32_t(i + 1) : kNoRef;
        spec.pool = pool;
        spec.component = cpnt;
        if (!b.m_Bonuses[i] || !b.m_Nodes.back() || !LoadBytes(b.m_Bonuses[i], BasicBonusRecord(spec), &b.m_Resolver))
            return *a_pError = "a bonus was refused", false;
    }
    BonusPoolSpec poolSpec;
    poolSpec.group.parent = group;
    poolSpec.group.members = first;
    poolSpec.beaconKind = kBeaconKind;
    poolSpec.placementLimit = kPlaced;
    poolSpec.free = first;
    poolSpec.component = cpnt;
    GroupSpec groupSpec;
    groupSpec.subGroups = pool;
    if (!LoadBytes(b.m_pPool, BonusPoolRecord(poolSpec), &b.m_Resolver) ||
        !LoadBytes(b.m_pGroup, BonusGroupRecord(groupSpec), &b.m_Resolver) ||
        !LoadBytes(b.m_pEmptyGroup, BonusGroupRecord(GroupSpec{}), &b.m_Resolver))
        return *a_pError = "the bonus group or its pool was refused", false;
    b.m_pPool->AfterLoad(0);
    for (uint32_t i = 0; i < kLive; ++i) {
        const CVector3 at{(Random01() - 0.5f) * kField, 0.0f, (Random01() - 0.5f) * kField};
        if (!b.m_pGroup->TakeBonus(kBonusKind, &at, false)) return *a_pError = "no free bonus", false;
    }
    return true;
}

// The agents: small crowds of five, close enough to push each other apart.
bool SetUpAvoidance(std::string* a_pError) {
    Bench& b = g_Bench;
    b.m_pEmptyAvoidance = static_cast<CKSrvAvoidance*>(CreateObjectById(CKSrvAvoidance::kClassId));
    b.m_pAvoidance = static_cast<CKSrvAvoidance*>(CreateObjectById(CKSrvAvoidance::kClassId));
    if (!b.m_pAvoidance || !b.m_pEmptyAvoidance || b.m_pEmptyAvoidance->Init() != 1 || b.m_pAvoidance->Init() != 1)
        return *a_pError = "the avoidance services did not start", false;
    for (uint32_t i = 0; i < kAgents; ++i) {
        auto* pNode = static_cast<CNode*>(CreateObjectById(CNode::kClassId));
        if (!pNode) return *a_pError = "no agent node", false;
        b.m_Nodes.push_back(pNode);
        pNode->GetModellingMatrix()->m_Pos = CVector3{8.0f * float(i / 5) + 0.6f * float(i % 5), 0.0f, 0.3f * float(i % 2)};
        pNode->MarkChanged();
        pNode->UpdateWorldMatrix();
        b.m_aAgents[i].m_fRadius = 0.5f;
        b.m_aAgents[i].m_fYield = 0.5f;
        b.m_aAgents[i].m_pNode = pNode;
        if (!b.m_pAvoidance->Register(&b.m_aAgents[i])) return *a_pError = "an agent was refused", false;
    }
    return true;
}

void BonusFrame() {
    Bench& b = g_Bench;
    b.m_pBeacons->Update(&b.m_Timer);
    b.m_pGroup->Update(&b.m_Timer);
    b.m_pAvoidance->Update(&b.m_Timer);
}

void EmptyFrame() {
    Bench& b = g_Bench;
    b.m_pEmptyBeacons->Update(&b.m_Timer);
    b.m_pEmptyGroup->Update(&b.m_Timer);
    b.m_pEmptyAvoidance->Update(&b.m_Timer);
}

bool Check(std::string* a_pError) {
    Bench& b = g_Bench;
    for (int i = 0; i < 120; ++i) BonusFrame();  // the launched bonuses settle
    const uint32_t ui32Live = CKGrpBonusPool::CountList(b.m_pPool->m_pActive);
    const uint32_t ui32Placed = CKGrpBonusPool::CountList(b.m_pPool->m_pPlaced);
    uint32_t ui32Settled = 0, ui32Pushed = 0;
    for (CKHkBonusBase* p = b.m_pPool->m_pActive; p; p = p->m_pPoolLink) {
        const auto* pBonus = static_cast<CKHkBasicBonus*>(p);
        if (pBonus->m_fHeight <= kSampleBonusRest + 1e-4f && !pBonus->IsHidden()) ++ui32Settled;
    }
    for (const CKAvoidanceAgent& agent : b.m_aAgents) ui32Pushed += agent.m_i32PushCount > 0 ? 1 : 0;
    std::printf("%u beacons in %u containers; %u live bonuses (%u settled), %u placed on beacons; %u agents, %u "
                "pushed\n",
                kBeacons, kContainers, ui32Live, ui32Settled, ui32Placed, kAgents, ui32Pushed);
    if (ui32Live != kLive || ui32Settled != kLive || ui32Placed != kPlaced || ui32Pushed == 0)
        return *a_pError = "the frame does not do what it should", false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 10; ++i) {
                    BonusFrame();
                    EmptyFrame();
                }
            },
            a_pError))
        return false;
    std::printf("allocations during 10 frames: 0\n");
    return true;
}

void BM_BonusFrame(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { BonusFrame(); });
}
BENCHMARK(BM_BonusFrame)->Name("BonusFrame/5000_beacons_500_bonuses");

void BM_EmptyFrame(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { EmptyFrame(); });
}
BENCHMARK(BM_EmptyFrame)->Name("BonusFrame/empty");

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!SetUpBeacons(&error) || !SetUpBonuses(&error) || !SetUpAvoidance(&error) || !Check(&error)) {
        std::fprintf(stderr, "BonusBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("bonus frame of 5000 beacons and 500 bonuses / empty frame",
                        "BonusFrame/5000_beacons_500_bonuses", "BonusFrame/empty");
    return 0;
}
