// A fight zone with four squads of twelve enemies, all taken from one pool of 48, on a
// flat ground with its collision and one open navigation area (HeroBenchWorld.h). Each
// squad's formation loops over two keys of twelve slots, so the enemies walk from slot to
// slot as the keys change; the zone claims the enemy group and its squads place, follow
// and re-slot their enemies every frame.
//   - FightZone/4x12: the zone's update and its squads', then every enemy's, the
//     path-finding service's and the world matrices of the nodes that moved;
//   - Enemies/48: the same frame without the zone's and the squads' updates.
// Before the runs the set-up checks that every enemy came from the pool into its squad,
// awake, and that 600 frames allocate nothing (the C library's blocks and the engine
// heap's both counted); each benchmark checks the same over its own iterations. The ratio
// printed is the zone's frame over the enemies' alone.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "HeroBenchWorld.h"
#include "BenchGameManager.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpPoolSquad.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "graphics/scene/CNode.h"
#include "scripting/choreography/CKChoreoKey.h"
#include "scripting/choreography/CKChoreography.h"
#include "writers/enemies/EnemyCpntRecords.h"
#include "writers/enemies/EnemyGroupRecords.h"
#include "writers/enemies/EnemyHookRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kSquadCount = 4;
constexpr uint32_t kPerSquad = 12;
constexpr uint32_t kEnemyCount = kSquadCount * kPerSquad;
constexpr uint32_t kKeys = 2;
constexpr int kGroundHalf = 40;
// Frames the enemies take to walk in and settle (their path clients' first searches take
// their blocks), then frames that must ask for none.
constexpr int kSettleFrames = 300;
constexpr int kCheckFrames = 600;

struct World {
    CKYellowPages m_Directory;
    BenchGameManager m_Game;
    HeroBenchGround m_Ground;
    TableResolver m_Resolver;
    StepTimer m_Timer;
    std::unique_ptr<CNode> m_pRoot;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::unique_ptr<CKY6EnemyCpnt> m_pCpnt;
    std::unique_ptr<CKGrpY6Enemy> m_pGroup;
    std::unique_ptr<CKY6FightZoneCpnt> m_pZoneCpnt;
    std::unique_ptr<CKGrpFightZone> m_pZone;
    std::unique_ptr<CKGrpPoolSquad> m_pPool;
    CKChoreoKey m_aKeys[kSquadCount][kKeys];
    CKChoreography m_aChoreographies[kSquadCount];
    CKGrpSquad m_aSquads[kSquadCount];
    std::vector<std::unique_ptr<CKHkY6Enemy>> m_Enemies;
};
World* g_pWorld = nullptr;

int32_t Add(CKObject* a_pObject) {
    g_pWorld->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pWorld->m_Resolver.m_Objects.size() - 1);
}

CNode* NewNode() {
    World& w = *g_pWorld;
    w.m_Nodes.push_back(std::make_unique<CNode>());
    w.m_pRoot->AddChild(w.m_Nodes.back().get());
    return w.m_Nodes.back().get();
}

// Squad s stands on its own side of the centre; its keys put its twelve on a ring that
// turns by half a place from one key to the next.
void BuildSquad(uint32_t a_ui32Squad) {
    World& w = *g_pWorld;
    CKGrpSquad& squad = w.m_aSquads[a_ui32Squad];
    for (uint32_t k = 0; k < kKeys; ++k) {
        CKChoreoKey& key = w.m_aKeys[a_ui32Squad][k];
        key.m_fDuration = 2.0f;
        for (uint32_t i = 0; i < kPerSquad; ++i) {
            const float fAngle = 6.2831853f * (float(i) + 0.5f * float(k)) / float(kPerSquad);
            CKChoreoEntry entry;
            entry.m_First = CVector3{3.0f * std::cos(fAngle), 0.0f, 3.0f * std::sin(fAngle)};
            entry.m_Second = CVector3{-std::cos(fAngle), 0.0f, -std::sin(fAngle)};
            entry.m_ui8Kind = 0;
            entry.m_ui8Member = uint8_t(i % 4);
            key.m_Entries.push_back(entry);
        }
        w.m_aChoreographies[a_ui32Squad].m_Keys.push_back(&key);
    }
    CKSquadFormation formation;
    formation.m_Frame.SetIdentity();
    const float fSide = 6.2831853f * float(a_ui32Squad) / float(kSquadCount);
    formation.m_Frame.m_Pos = CVector3{12.0f * std::cos(fSide), 0.0f, 12.0f * std::sin(fSide)};
    formation.m_ui32Orientation = 2;  // facing the centre
    formation.m_pChoreography = &w.m_aChoreographies[a_ui32Squad];
    squad.m_Formations = {formation};
    squad.m_Frame = formation.m_Frame;
    squad.m_pParent = w.m_pZone.get();
    squad.m_PoolCounters.Append(CKSquadPoolCounter{0, 0, 0, 0});
    w.m_pZone->m_Squads.Append(&squad);
}

bool Build(std::string* a_pError) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    CKYellowPages::SetGameManager(&w.m_Game);
    CKRandom15::Seed(7);
    if (!w.m_Ground.Open(kGroundHalf, a_pError)) return false;
    w.m_pRoot = std::make_unique<CNode>();

    w.m_pCpnt = std::make_unique<CKY6EnemyCpnt>();
    EnemyCpntSpec tuning;
    tuning.thinkPeriod = 0.25f;
    if (!LoadBytes(w.m_pCpnt.get(), EnemyCpntRecord(tuning), &w.m_Resolver))
        return *a_pError = "the enemy parameter record was refused", false;
    const int32_t i32Cpnt = Add(w.m_pCpnt.get());

    // The pool: 48 enemies asleep, as a level holds them until a squad takes them.
    w.m_pPool = std::make_unique<CKGrpPoolSquad>();
    w.m_pPool->m_Cpnts.Append(w.m_pCpnt.get());
    std::vector<int32_t> hooks;
    for (uint32_t i = 0; i < kEnemyCount; ++i) {
        EnemyHookSpec spec;
        spec.node = Add(NewNode());
        spec.cpnt = i32Cpnt;
        w.m_Enemies.push_back(std::make_unique<CKHkY6Enemy>());
        CKHkY6Enemy* pEnemy = w.m_Enemies.back().get();
        hooks.push_back(Add(pEnemy));
        if (!LoadBytes(pEnemy, EnemyHookRecord(spec), &w.m_Resolver))
            return *a_pError = "an enemy hook record was refused", false;
        pEnemy->AfterLoad(0);
        pEnemy->ActivateIf(0);
        pEnemy->ResetToInitial();
        pEnemy->m_ui32Flags |= CKEntity::kAsleepBit;
        w.m_pPool->AddMember(pEnemy);
    }

    w.m_pGroup = std::make_unique<CKGrpY6Enemy>();
    w.m_Game.m_pEnemies = w.m_pGroup.get();
    EnemyGroupSpec group;
    group.hooks = hooks;
    if (!LoadBytes(w.m_pGroup.get(), EnemyGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the enemy group record was refused", false;
    w.m_pZoneCpnt = std::make_unique<CKY6FightZoneCpnt>();
    FightZoneCpntSpec rules;
    rules.maxAttackers = 4;
    if (!LoadBytes(w.m_pZoneCpnt.get(), FightZoneCpntRecord(rules), &w.m_Resolver))
        return *a_pError = "the fight zone component record was refused", false;
    w.m_pZone = std::make_unique<CKGrpFightZone>();
    FightZoneSpec zone;
    zone.queryHalf[0] = zone.queryHalf[2] = float(kGroundHalf);
    zone.activationHalf[0] = zone.activationHalf[2] = float(kGroundHalf);
    zone.pools = {{Add(w.m_pPool.get()), 0, -1}};
    zone.component = Add(w.m_pZoneCpnt.get());
    if (!LoadBytes(w.m_pZone.get(), FightZoneRecord(zone), &w.m_Resolver))
        return *a_pError = "the fight zone record was refused", false;
    for (uint32_t s = 0; s < kSquadCount; ++s) BuildSquad(s);
    w.m_pGroup->AfterLoad(0);
    w.m_pGroup->ResetToInitial();

    // Armed, the zone starts; each squad fills its slots from the pool.
    const uint8_t ui8Arm = 1;
    w.m_pZone->HandleMessage(CKGrpFightZone::MSG_SET_ARMED, const_cast<uint8_t*>(&ui8Arm));
    for (CKGrpSquad& squad : w.m_aSquads) squad.SpawnAllNow();
    if (w.m_pGroup->GetFightZone() != w.m_pZone.get()) return *a_pError = "the zone did not claim the group", false;
    if (w.m_pGroup->GetAwakeCount() != kEnemyCount) return *a_pError = "not every enemy woke", false;
    for (CKGrpSquad& squad : w.m_aSquads)
        if (squad.CountMembers() != kPerSquad) return *a_pError = "a squad did not fill its slots", false;
    w.m_pRoot->UpdateTransform(false);
    return true;
}

void EnemiesFrame() {
    World& w = *g_pWorld;
    for (auto& pEnemy : w.m_Enemies) pEnemy->Update(&w.m_Timer);
    w.m_Ground.m_pPathFinding->Update(&w.m_Timer);
    w.m_pRoot->UpdateTransform(false);
}

// With a_pui64Blocks, the blocks asked for by the zone and its squads, and by the rest.
void ZoneFrame(uint64_t* a_pui64Blocks = nullptr) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    const uint64_t ui64Start = a_pui64Blocks ? counted::BlocksSoFar() : 0;
    w.m_pZone->Update(&w.m_Timer);
    for (CKGrpSquad& squad : w.m_aSquads) squad.Update(&w.m_Timer);
    const uint64_t ui64Zone = a_pui64Blocks ? counted::BlocksSoFar() : 0;
    EnemiesFrame();
    if (a_pui64Blocks) {
        a_pui64Blocks[0] += ui64Zone - ui64Start;
        a_pui64Blocks[1] += counted::BlocksSoFar() - ui64Zone;
    }
}

void BaselineFrame() {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    EnemiesFrame();
}

// The zone keeps running with every enemy in its squad, the enemies walk to their slots,
// and the frames ask for no block.
bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    World& w = *g_pWorld;
    if (!counted::CountersCount()) return *a_pError = "the allocation counters count nothing", false;
    std::vector<CVector3> starts;
    for (auto& pEnemy : w.m_Enemies) starts.push_back(pEnemy->GetPosition());
    uint64_t aui64Settling[2] = {0, 0}, aui64Blocks[2] = {0, 0};
    for (int i = 0; i < kSettleFrames; ++i) ZoneFrame(aui64Settling);
    for (int i = 0; i < kCheckFrames; ++i) ZoneFrame(aui64Blocks);
    float fLeast = 1e9f;
    uint32_t ui32Slotted = 0;
    for (uint32_t i = 0; i < kEnemyCount; ++i) {
        const CKHkY6Enemy& enemy = *w.m_Enemies[i];
        const float fX = enemy.GetPosition().x - starts[i].x, fZ = enemy.GetPosition().z - starts[i].z;
        fLeast = std::fmin(fLeast, std::sqrt(fX * fX + fZ * fZ));
        ui32Slotted += enemy.m_SquadSlot.m_i32SlotIndex >= 0;
    }
    std::printf("%d frames of a zone with %u squads of %u: %u enemies on a slot, each moved %.2f at least; blocks "
                "asked for by the zone and its squads %llu, by the enemies, the path-finding service and the "
                "transform pass %llu (%llu and %llu while they settled)\n",
                kSettleFrames + kCheckFrames, kSquadCount, kPerSquad, ui32Slotted, double(fLeast),
                (unsigned long long)aui64Blocks[0], (unsigned long long)aui64Blocks[1],
                (unsigned long long)aui64Settling[0], (unsigned long long)aui64Settling[1]);
    if (!w.m_pZone->IsRunning()) return *a_pError = "the zone stopped", false;
    if (ui32Slotted != kEnemyCount) return *a_pError = "an enemy has no slot", false;
    if (aui64Settling[0] + aui64Blocks[0] + aui64Blocks[1] != 0) return *a_pError = "the frames allocate", false;
    return true;
}

void BM_FightZone(benchmark::State& state) { counted::MeasureFrames(state, [] { ZoneFrame(); }); }
void BM_Enemies(benchmark::State& state) { counted::MeasureFrames(state, [] { BaselineFrame(); }); }
BENCHMARK(BM_FightZone)->Name("FightZone/4x12");
BENCHMARK(BM_Enemies)->Name("Enemies/48");

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "SquadBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("fight zone with 4 squads of 12 / the same 48 enemies alone", "FightZone/4x12", "Enemies/48");
    return 0;
}
