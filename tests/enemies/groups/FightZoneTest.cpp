// The fight zone's component and the fight zone as the enemy group reads them: their
// records (and what they refuse), the component's count of beaten enemies and its
// counter, and the zone's claim of the enemy group while a hero stands in its box.
#include <cmath>
#include <limits>
#include <ostream>

#include "enemies/groups/CKGrpPoolSquad.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/EnemyGroupFixture.h"
#include "writers/enemies/EnemyGroupRecords.h"

namespace enemygrouptest {

using testdata::FightZoneCpntRecord;
using testdata::FightZoneCpntSpec;
using testdata::FightZoneRecord;
using testdata::FightZoneSpec;
using testdata::RecordData;

namespace {

enum : int32_t {
    REF_TARGET = 1,
    REF_TARGET_GROUP,
    REF_DISCARDED,
    REF_KEPT,
    REF_AFTER_LOAD,
    REF_COUNTER,
    REF_SQUAD,
    REF_FX,
    REF_OTHER_SQUAD,
    REF_ARENA,
    REF_CPNT,
    REF_POOL_SQUAD,
    REF_OPERAND_A,
};

FightZoneCpntSpec FullCpntSpec() {
    FightZoneCpntSpec spec;
    spec.mode = 3;
    spec.lingerTime = 1.5f;
    spec.flag = 1;
    spec.target = REF_TARGET;
    spec.targetGroup = REF_TARGET_GROUP;
    spec.discarded = REF_DISCARDED;
    spec.kept = REF_KEPT;
    spec.afterLoad = REF_AFTER_LOAD;
    spec.value = 11;
    spec.handOverDelay = 2.5f;
    spec.values[0] = 12;
    spec.values[1] = 13;
    spec.counter = REF_COUNTER;
    spec.designatedSquad = REF_SQUAD;
    spec.counterFx = REF_FX;
    spec.alarmRange = 6.0f;
    spec.alarmAngle = 45.0f;
    spec.idlePeriod = 3.0f;
    spec.goalDuration = 20.0f;
    spec.roleFlag = 1;
    spec.roleSharing = 1;
    uint8_t aui8Roles[5] = {10, 20, 30, 40, 0};
    std::memcpy(spec.rolePercent, aui8Roles, 5);
    spec.squads = {{REF_SQUAD, {50, 50, 0, 0, 0}}, {REF_OTHER_SQUAD, {0, 0, 0, 0, 100}}};
    spec.arena = REF_ARENA;
    spec.attackInterval = 0.75f;
    spec.maxAttackers = 3;
    spec.maxPerLevel[0] = 2;
    spec.maxPerLevel[1] = 1;
    spec.maxPerLevel[2] = 4;
    return spec;
}

}  // namespace

class FightZoneRecordTest : public EnemyGroupTest {
protected:
    void SetUp() override {
        EnemyGroupTest::SetUp();
        m_Resolver.m_Objects = {{REF_TARGET, &m_Target},
                                {REF_TARGET_GROUP, &m_TargetGroup},
                                {REF_DISCARDED, &m_Discarded},
                                {REF_KEPT, &m_Kept},
                                {REF_AFTER_LOAD, &m_AfterLoad},
                                {REF_COUNTER, &m_Counter},
                                {REF_SQUAD, &m_Squad},
                                {REF_FX, &m_Fx},
                                {REF_OTHER_SQUAD, &m_OtherSquad},
                                {REF_ARENA, &m_Arena},
                                {REF_CPNT, &m_Cpnt},
                                {REF_POOL_SQUAD, &m_PoolSquad},
                                {REF_OPERAND_A, &m_Operand}};
    }
    void ExpectFullCpnt(CKY6FightZoneCpnt& c) {
        EXPECT_EQ(c.m_ui32Mode, 3u);
        EXPECT_FLOAT_EQ(c.m_fLingerTime, 1.5f);
        EXPECT_EQ(c.m_ui8Flag, 1);
        EXPECT_EQ(c.m_pTarget, &m_Target);
        EXPECT_EQ(c.m_pTargetGroup, &m_TargetGroup);
        EXPECT_EQ(c.m_pKeptRef, &m_Kept);
        EXPECT_EQ(c.m_pAfterLoadObject, &m_AfterLoad);
        EXPECT_EQ(c.m_ui32Value, 11u);
        EXPECT_FLOAT_EQ(c.m_fHandOverDelay, 2.5f);
        EXPECT_EQ(c.m_aui32Values[1], 13u);
        EXPECT_EQ(c.m_pCounter, &m_Counter);
        EXPECT_EQ(c.m_pDesignatedSquad, &m_Squad);
        EXPECT_EQ(c.m_pCounterFx, static_cast<CKCounterFxDataInterface*>(&m_Fx));
        EXPECT_FLOAT_EQ(c.m_fAlarmRange, 6.0f);
        EXPECT_FLOAT_EQ(c.m_fAlarmAngle, 45.0f);
        EXPECT_FLOAT_EQ(c.m_fIdlePeriod, 3.0f);
        EXPECT_FLOAT_EQ(c.m_fGoalDuration, 20.0f);
        EXPECT_EQ(c.m_ui8RoleFlag, 1);
        EXPECT_EQ(c.m_ui8RoleSharing, 1);
        EXPECT_EQ(c.m_aui8RolePercent[3], 40);
        ASSERT_EQ(c.m_SquadEntries.Count(), 2u);
        EXPECT_EQ(c.m_SquadEntries.Capacity(), 2u);
        EXPECT_EQ(c.m_SquadEntries[1].m_pSquad, &m_OtherSquad);
        EXPECT_EQ(c.m_SquadEntries[1].m_aui8RolePercent[4], 100);
        EXPECT_EQ(c.m_pArena, static_cast<CKHkCertamicGameArenaInterface*>(&m_Arena));
        EXPECT_FLOAT_EQ(c.m_fAttackInterval, 0.75f);
        EXPECT_EQ(c.m_ui32MaxAttackers, 3u);
        EXPECT_EQ(c.m_aui32MaxPerLevel[2], 4u);
    }

    testdata::MapResolver m_Resolver;
    Noted m_Target, m_Discarded, m_Kept, m_AfterLoad;
    CKGrpSquad m_Squad, m_OtherSquad;
    CKGrpPoolSquad m_PoolSquad;
    TestGroup m_TargetGroup;
    RecordingCounterFx m_Fx;
    RecordingArena m_Arena;
};

TEST_F(FightZoneRecordTest, TheComponentReadsEveryFieldInOrder) {
    const std::vector<uint8_t> bytes = RecordData(FightZoneCpntRecord(FullCpntSpec()));
    ASSERT_EQ(bytes.size(), 108u + 2 * 9) << "the fixed fields and two squad entries of 9 bytes";
    CKY6FightZoneCpnt cpnt;
    ASSERT_TRUE(LoadFromBytes(&cpnt, bytes, &m_Resolver)) << LastRecordError();
    ExpectFullCpnt(cpnt);
    EXPECT_EQ(cpnt.AfterLoad(0), 1);
    EXPECT_EQ(m_AfterLoad.m_AfterLoads, (std::vector<int>{0}));
}

TEST_F(FightZoneRecordTest, AComponentWithoutSquadEntriesHasRoomForOne) {
    FightZoneCpntSpec spec;
    spec.afterLoad = REF_CPNT;  // itself: not called back
    CKY6FightZoneCpnt& cpnt = m_Cpnt;
    ASSERT_TRUE(LoadFromBytes(&cpnt, RecordData(FightZoneCpntRecord(spec)), &m_Resolver)) << LastRecordError();
    EXPECT_EQ(cpnt.m_SquadEntries.Count(), 0u);
    EXPECT_EQ(cpnt.m_SquadEntries.Capacity(), 1u);
    EXPECT_EQ(cpnt.m_pCounter, nullptr);
    EXPECT_EQ(cpnt.AfterLoad(0), 1);
}

struct BadCpntCase {
    const char* name;
    void (*damage)(FightZoneCpntSpec&);
    const char* reason;
};
inline void PrintTo(const BadCpntCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class BadCpntRecordTest : public FightZoneRecordTest, public ::testing::WithParamInterface<BadCpntCase> {};

TEST_P(BadCpntRecordTest, IsRefusedAndLeavesTheComponentAsItWas) {
    CKY6FightZoneCpnt cpnt;
    ASSERT_TRUE(LoadFromBytes(&cpnt, RecordData(FightZoneCpntRecord(FullCpntSpec())), &m_Resolver));
    FightZoneCpntSpec spec;
    spec.mode = 2;
    spec.squads = {{REF_OTHER_SQUAD, {1, 2, 3, 4, 5}}};
    GetParam().damage(spec);
    ClearLastRecordError();
    EXPECT_FALSE(LoadFromBytes(&cpnt, RecordData(FightZoneCpntRecord(spec)), &m_Resolver));
    EXPECT_TRUE(RefusedAs("fight zone component")) << LastRecordError();
    EXPECT_NE(std::string(LastRecordError()).find(GetParam().reason), std::string::npos) << LastRecordError();
    ExpectFullCpnt(cpnt);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, BadCpntRecordTest,
    ::testing::Values(
        BadCpntCase{"ModeBeyondTheRules", [](FightZoneCpntSpec& s) { s.mode = 7; }, "a mode other than 0 to 6"},
        BadCpntCase{"LingerTimeNotANumber",
                    [](FightZoneCpntSpec& s) { s.lingerTime = std::numeric_limits<float>::quiet_NaN(); },
                    "not a finite number"},
        BadCpntCase{"GoalDurationInfinite",
                    [](FightZoneCpntSpec& s) { s.goalDuration = std::numeric_limits<float>::infinity(); },
                    "not a finite number"},
        BadCpntCase{"SquadCountPastTheStream", [](FightZoneCpntSpec& s) { s.squadCount = 0x10000000; },
                    "more squad entries than the stream holds"},
        BadCpntCase{"SquadEntriesCutShort", [](FightZoneCpntSpec& s) { s.squadCount = 3; }, "short read"},
        BadCpntCase{"TargetGroupNoGroup", [](FightZoneCpntSpec& s) { s.targetGroup = REF_TARGET; }, "not a group"},
        BadCpntCase{"CounterNoCounter", [](FightZoneCpntSpec& s) { s.counter = REF_TARGET; }, "not an integer counter"},
        BadCpntCase{"EffectNoCounterEffect", [](FightZoneCpntSpec& s) { s.counterFx = REF_COUNTER; },
                    "counter effect that is not"},
        BadCpntCase{"ArenaNoArena", [](FightZoneCpntSpec& s) { s.arena = REF_FX; }, "not an arena contest game"}),
    [](const ::testing::TestParamInfo<BadCpntCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(FightZoneRecordTest, AComponentRecordCutAnywhereIsRefused) {
    const std::vector<uint8_t> bytes = RecordData(FightZoneCpntRecord(FullCpntSpec()));
    CKY6FightZoneCpnt cpnt;
    for (size_t length = 0; length < bytes.size(); ++length) {
        ClearLastRecordError();
        EXPECT_FALSE(LoadFromBytes(
            &cpnt, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)), &m_Resolver))
            << length;
        EXPECT_TRUE(RefusedAs("fight zone component")) << length << ": " << LastRecordError();
    }
    EXPECT_EQ(cpnt.m_ui32Mode, 0u);
    EXPECT_EQ(cpnt.m_SquadEntries.Count(), 0u);
}

TEST_F(EnemyGroupTest, SquadEntriesJoinWithTheLastRoleAndLeaveForTheLastEntry) {
    Noted a, b, c;
    CKY6FightZoneCpnt& cpnt = m_Cpnt;
    for (Noted* pSquad : {&a, &b, &c}) ASSERT_TRUE(cpnt.AddSquadEntry(pSquad));
    ASSERT_EQ(cpnt.m_SquadEntries.Count(), 3u);
    EXPECT_EQ(cpnt.FindSquadEntry(&b)->m_aui8RolePercent[4], 100);
    EXPECT_EQ(cpnt.FindSquadEntry(&b)->m_aui8RolePercent[0], 0);
    cpnt.RemoveSquadEntry(&a);
    ASSERT_EQ(cpnt.m_SquadEntries.Count(), 2u);
    EXPECT_EQ(cpnt.m_SquadEntries[0].m_pSquad, &c);
    EXPECT_EQ(cpnt.FindSquadEntry(&a), nullptr);
    cpnt.RemoveSquadEntry(&a);  // no longer there
    EXPECT_EQ(cpnt.m_SquadEntries.Count(), 2u);
}

TEST_F(EnemyGroupTest, TheCounterFollowsItsOwnDecrementRule) {
    EXPECT_FALSE(m_Cpnt.DecrementCounter(1)) << "no counter";
    m_Cpnt.m_pCounter = &m_Counter;
    m_Counter.m_i32Value = 2;
    EXPECT_FALSE(m_Cpnt.DecrementCounter(1));
    EXPECT_TRUE(m_Cpnt.DecrementCounter(1));
    EXPECT_TRUE(m_Cpnt.DecrementCounter(5)) << "below the minimum it stays there";
    EXPECT_EQ(m_Counter.m_i32Value, 0);
    // With a wrap left, the value wraps by the maximum instead.
    m_Counter.m_ui32Loops = 1;
    EXPECT_FALSE(m_Cpnt.DecrementCounter(1));
    EXPECT_EQ(m_Counter.m_i32Value, 9);
}

TEST_F(EnemyGroupTest, BeatenEnemiesCountByTheZonesMode) {
    RecordingCounterFx fx;
    RecordingArena arena;
    HeroObject hero;
    Noted designated, other;
    m_Cpnt.m_pCounter = &m_Counter;
    m_Cpnt.m_pCounterFx = &fx;
    m_Cpnt.m_pDesignatedSquad = &designated;
    m_Cpnt.m_pArena = &arena;
    FakeEnemy enemy(0, &other);
    enemy.m_pAttacker = &hero;
    enemy.m_ui8Type = 2;

    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_HIT_SUSTAINED;
    EXPECT_FALSE(m_Cpnt.CountBeaten(&enemy));
    EXPECT_EQ(m_Counter.m_i32Value, 3) << "hit-sustained fights count nobody";

    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_TIMED_GOAL;
    EXPECT_FALSE(m_Cpnt.CountBeaten(&enemy));
    EXPECT_EQ(m_Counter.m_i32Value, 2);
    EXPECT_TRUE(fx.m_Calls.empty());
    // One of the designated squad ends the goal unless the fight still runs.
    enemy.m_pSquad = &designated;
    EXPECT_TRUE(m_Cpnt.CountBeaten(&enemy));
    EXPECT_EQ(fx.m_Calls, (std::vector<std::string>{"Release"}));
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);  // the group's fight runs
    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_TIMED_GOAL;
    m_Counter.m_i32Value = 3;
    EXPECT_FALSE(m_Cpnt.CountBeaten(&enemy));
    m_Counter.m_i32Value = 1;
    EXPECT_TRUE(m_Cpnt.CountBeaten(&enemy));

    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_ARENA;
    EXPECT_FALSE(m_Cpnt.CountBeaten(&enemy));
    EXPECT_EQ(arena.m_Beaten, (std::vector<std::pair<CKObject*, uint8_t>>{{&hero, uint8_t{2}}}));
    enemy.m_pAttacker = nullptr;  // nobody to score for
    EXPECT_FALSE(m_Cpnt.CountBeaten(&enemy));
    EXPECT_EQ(arena.m_Beaten.size(), 1u);
}

// ---------------------------------------------------------------- the zone's record

class FightZoneLoadTest : public FightZoneRecordTest {
protected:
    static FightZoneSpec FullZoneSpec() {
        FightZoneSpec spec;
        spec.group.flags = 0x20;  // running in the file: not after loading
        spec.queryCentre[0] = 1.0f;
        spec.queryCentre[1] = 2.0f;
        spec.queryCentre[2] = 3.0f;
        spec.queryHalf[0] = 0.5f;
        spec.queryHalf[1] = 1.0f;
        spec.queryHalf[2] = 2.0f;
        spec.activationCentre[0] = 10.0f;
        spec.activationHalf[0] = 4.0f;
        spec.visualVariant = 2;
        spec.squads = {REF_SQUAD, REF_OTHER_SQUAD};
        spec.pools = {{REF_POOL_SQUAD, 1, 6}, {REF_POOL_SQUAD, 0, -1}};
        spec.waveCount = 4;
        spec.initialWave = 1;
        spec.spawnPoints = {{{1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0x09}};
        spec.transfers = {{{2.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 0.0f}, 1, 0, 3, 1, REF_SQUAD}};
        spec.maxTotalSpawns = 9;
        spec.moves = {{0, 1, 2, REF_SQUAD, REF_OTHER_SQUAD}};
        spec.points = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
        spec.autoStart = 1;
        spec.events[2] = {REF_OPERAND_A};
        spec.component = REF_CPNT;
        return spec;
    }
    void ExpectFullZone(CKGrpFightZone& a_Zone) {
        EXPECT_EQ(a_Zone.GetCpnt(), &m_Cpnt);
        EXPECT_FLOAT_EQ(a_Zone.GetQueryBox().m_Max.z, 5.0f);
        EXPECT_FLOAT_EQ(a_Zone.GetQueryBox().m_Min.y, 1.0f);
        EXPECT_FLOAT_EQ(a_Zone.GetQueryBox().m_Min.x, 0.5f);
        EXPECT_FLOAT_EQ(a_Zone.GetActivationBox().m_Max.x, 14.0f);
        EXPECT_FLOAT_EQ(a_Zone.GetActivationBox().m_Min.x, 6.0f);
        EXPECT_EQ(a_Zone.GetVisualVariant(), 2u);
        ASSERT_EQ(a_Zone.GetPoolCount(), 2u);
        EXPECT_EQ(a_Zone.m_Pools[0].m_pPoolSquad, &m_PoolSquad);
        EXPECT_EQ(a_Zone.m_Pools[0].m_ui8CpntIndex, 1);
        EXPECT_EQ(a_Zone.m_Pools[0].m_i16Maximum, 6);
        EXPECT_EQ(a_Zone.m_Pools[1].m_i16Maximum, -1);
        EXPECT_EQ(a_Zone.m_ui32WaveCount, 4u);
        EXPECT_EQ(a_Zone.m_ui32InitialWave, 1u);
        EXPECT_EQ(a_Zone.m_i32MaxTotalSpawns, 9);
        EXPECT_EQ(a_Zone.m_ui8AutoStart, 1);
        EXPECT_EQ(a_Zone.m_aEvents[2].m_ui32Count, 1u);
        ASSERT_EQ(a_Zone.GetSquadCount(), 2u);
        EXPECT_EQ(a_Zone.GetSquad(1), &m_OtherSquad);
        ASSERT_EQ(a_Zone.GetSpawnPointCount(), 1u);
        EXPECT_FLOAT_EQ(a_Zone.m_SpawnPoints[0].m_Position.z, 1.0f);
        EXPECT_EQ(a_Zone.m_SpawnPoints[0].m_ui8Flags, 0x09);
        ASSERT_EQ(a_Zone.m_Transfers.Count(), 1u);
        EXPECT_FLOAT_EQ(a_Zone.m_Transfers[0].m_Direction.x, 1.0f);
        EXPECT_EQ(a_Zone.m_Transfers[0].m_ui8SpawnKind, 1);
        EXPECT_EQ(a_Zone.m_Transfers[0].m_ui8Count, 3);
        EXPECT_EQ(a_Zone.m_Transfers[0].m_ui8Placed, 1);
        EXPECT_EQ(a_Zone.m_Transfers[0].m_pSquad, &m_Squad);
        ASSERT_EQ(a_Zone.m_Moves.Count(), 1u);
        EXPECT_EQ(a_Zone.m_Moves[0].m_ui8Pool, 1);
        EXPECT_EQ(a_Zone.m_Moves[0].m_ui8Count, 2);
        EXPECT_EQ(a_Zone.m_Moves[0].m_pDestination, &m_OtherSquad);
        ASSERT_EQ(a_Zone.GetPointCount(), 2u);
        EXPECT_FLOAT_EQ(a_Zone.GetPoint(1)->y, 5.0f);
        EXPECT_EQ(a_Zone.GetPoint(2), nullptr);
    }
};

TEST_F(FightZoneLoadTest, TheZoneReadsItsWholeRecordAndKeepsWhatTheFightUses) {
    CKGrpFightZone zone;
    ASSERT_TRUE(LoadFromBytes(&zone, RecordData(FightZoneRecord(FullZoneSpec())), &m_Resolver)) << LastRecordError();
    ExpectFullZone(zone);
    EXPECT_TRUE(zone.IsRunning());
    zone.AfterLoad(0);
    EXPECT_FALSE(zone.IsRunning());
}

struct BadZoneCase {
    const char* name;
    void (*damage)(FightZoneSpec&);
    const char* reason;
};
inline void PrintTo(const BadZoneCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class BadZoneRecordTest : public FightZoneLoadTest, public ::testing::WithParamInterface<BadZoneCase> {};

TEST_P(BadZoneRecordTest, IsRefusedAndLeavesTheZoneAsItWas) {
    CKGrpFightZone zone;
    ASSERT_TRUE(LoadFromBytes(&zone, RecordData(FightZoneRecord(FullZoneSpec())), &m_Resolver));
    FightZoneSpec spec;
    spec.group.flags = 0x40;
    spec.pools = {{REF_POOL_SQUAD, 0, 1}};
    GetParam().damage(spec);
    ClearLastRecordError();
    EXPECT_FALSE(LoadFromBytes(&zone, RecordData(FightZoneRecord(spec)), &m_Resolver));
    EXPECT_TRUE(RefusedAs("fight zone")) << LastRecordError();
    EXPECT_NE(std::string(LastRecordError()).find(GetParam().reason), std::string::npos) << LastRecordError();
    ExpectFullZone(zone);
    EXPECT_EQ(zone.m_ui32Flags, 0x20u);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, BadZoneRecordTest,
    ::testing::Values(BadZoneCase{"PoolCountPastTheStream", [](FightZoneSpec& s) { s.poolCount = 0x20000000; },
                                  "more pools than the stream holds"},
                      BadZoneCase{"SpawnPointCountPastTheStream", [](FightZoneSpec& s) { s.spawnPointCount = 1000; },
                                  "more spawn points than the stream holds"},
                      BadZoneCase{"ComponentOfAnotherKind", [](FightZoneSpec& s) { s.component = REF_TARGET; },
                                  "not a fight zone component"},
                      BadZoneCase{"SquadOfAnotherKind", [](FightZoneSpec& s) { s.squads = {REF_TARGET}; },
                                  "a squad that is not a squad"},
                      BadZoneCase{"SquadCountPastTheStream", [](FightZoneSpec& s) { s.squadCount = 40; },
                                  "more squads than the stream holds"},
                      BadZoneCase{"PoolOfAnotherKind", [](FightZoneSpec& s) { s.pools = {{REF_SQUAD, 0, 1}}; },
                                  "not a pool squad"},
                      BadZoneCase{"InitialWavePastTheWaves", [](FightZoneSpec& s) { s.initialWave = 1; },
                                  "an initial wave past the waves"},
                      BadZoneCase{"SpawnPointNotANumber",
                                  [](FightZoneSpec& s) {
                                      s.spawnPoints = {{{0.0f, std::numeric_limits<float>::infinity(), 0.0f}}};
                                  },
                                  "not a finite number"},
                      BadZoneCase{"TransferOfAPoolPastThePools",
                                  [](FightZoneSpec& s) { s.transfers = {{{0, 0, 0}, {0, 0, 1}, 0, 1, 1, 1}}; },
                                  "a transfer of a pool past the pools"},
                      BadZoneCase{"TransferCountPastTheStream", [](FightZoneSpec& s) { s.transferCount = 200; },
                                  "more transfers than the stream holds"},
                      BadZoneCase{"MoveOfAPoolPastThePools", [](FightZoneSpec& s) { s.moves = {{0, 1, 1}}; },
                                  "a move of a pool past the pools"},
                      BadZoneCase{"MoveOfAnUnknownKind", [](FightZoneSpec& s) { s.moves = {{2, 0, 1}}; },
                                  "a move of a kind other than 0 and 1"},
                      BadZoneCase{"MoveBetweenOtherGroups",
                                  [](FightZoneSpec& s) { s.moves = {{1, 0, 1, REF_TARGET_GROUP}}; },
                                  "not squads"},
                      BadZoneCase{"PointCountPastTheStream", [](FightZoneSpec& s) { s.pointCount = 1000; },
                                  "more points than the stream holds"}),
    [](const ::testing::TestParamInfo<BadZoneCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(FightZoneLoadTest, ASquadPreferringAmongAnotherNumberOfSpawnPointsPrefersNone) {
    CKGrpFightZone zone;
    ASSERT_TRUE(LoadFromBytes(&zone, RecordData(FightZoneRecord(FullZoneSpec())), &m_Resolver)) << LastRecordError();
    m_Squad.m_PreferredSpawns.Append(1);
    m_OtherSquad.m_PreferredSpawns.Append(1);
    m_OtherSquad.m_PreferredSpawns.Append(1);
    for (CKGrpSquad* pSquad : {&m_Squad, &m_OtherSquad})
        for (uint32_t i = 0; i < zone.GetPoolCount(); ++i) pSquad->m_PoolCounters.Append(CKSquadPoolCounter{0, 0, 0, 0});
    ClearLastRecordError();
    zone.AfterLoad(0);
    EXPECT_TRUE(m_Squad.PrefersSpawnPoint(0)) << "one byte for the one spawn point";
    EXPECT_FALSE(m_OtherSquad.PrefersSpawnPoint(0));
    EXPECT_EQ(m_OtherSquad.m_PreferredSpawns.Count(), 0u);
    EXPECT_NE(std::string(LastRecordError()).find("a squad prefers among 2 spawn points of the zone's 1"),
              std::string::npos)
        << LastRecordError();
}

TEST_F(FightZoneLoadTest, AZoneRecordCutAnywhereIsRefused) {
    const std::vector<uint8_t> bytes = RecordData(FightZoneRecord(FullZoneSpec()));
    CKGrpFightZone zone;
    for (size_t length = 0; length < bytes.size(); ++length) {
        ClearLastRecordError();
        EXPECT_FALSE(LoadFromBytes(
            &zone, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)), &m_Resolver))
            << length;
        EXPECT_TRUE(RefusedAs("fight zone")) << length << ": " << LastRecordError();
    }
    EXPECT_EQ(zone.GetCpnt(), nullptr);
    EXPECT_EQ(zone.GetPoolCount(), 0u);
}

// ---------------------------------------------------------------- the zone's claim

class ZoneClaimTest : public EnemyGroupTest {
protected:
    void SetUp() override {
        EnemyGroupTest::SetUp();
        m_Heroes.Add(&m_Hero);
        m_Heroes.Add(&m_Follower);
        CVector3 centre{10.0f, 0.0f, 0.0f}, half{2.0f, 2.0f, 2.0f};
        m_Zone.m_ActivationBox.SetFromCenter(&centre, &half);
        for (CKEventList& events : m_Zone.m_aEvents) {
            events.m_ppEntries = &m_pOperand;
            events.m_ui32Count = 1;
        }
        m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_COUNTED;
        // An unlimited pool: the zone never finishes by itself.
        m_Zone.m_Pools.Append(CKFightZonePool{nullptr, 0, -1, 0});
    }
    void Step(float a_fX) {
        m_Hero.m_Position = CVector3{a_fX, 0.0f, 0.0f};
        m_Zone.Update(&m_Timer);
    }
    int ZoneFired(uint32_t a_ui32List) const { return m_Triggers.Count(&m_Zone.m_aEvents[a_ui32List]); }

    testdata::FakeHero m_Hero, m_Follower;
};

TEST_F(ZoneClaimTest, AnArmedZoneHoldsTheGroupWhileTheFirstHeroIsInItsBox) {
    m_Follower.m_Position = CVector3{10.0f, 0.0f, 0.0f};  // only the first hero counts
    Step(0.0f);
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_HERO_ENTERED), 0);
    Step(12.0f);  // the bound is inside
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_HERO_ENTERED), 1);
    EXPECT_FALSE(m_Zone.IsRunning()) << "not armed";
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);

    uint8_t ui8On = 1;
    EXPECT_EQ(m_Zone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, &ui8On), 0);
    EXPECT_TRUE(m_Zone.IsRunning());
    EXPECT_EQ(m_Group.GetFightZone(), &m_Zone);
    EXPECT_EQ(m_Group.GetZoneCpnt(), &m_Cpnt);
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_STARTED), 1);
    Step(11.0f);
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_STARTED), 1);

    Step(20.0f);
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_HERO_LEFT), 1);
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_STOPPED), 1);
    EXPECT_FALSE(m_Zone.IsRunning());
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
    EXPECT_EQ(m_Group.GetZoneCpnt(), nullptr);
    EXPECT_TRUE(m_Zone.IsArmed());

    Step(10.0f);  // still armed: it starts again
    EXPECT_TRUE(m_Zone.IsRunning());
    EXPECT_EQ(m_Group.GetFightZone(), &m_Zone);
    EXPECT_EQ(m_Zone.HandleMessage(CKGrpFightZone::MSG_STOP, nullptr), 0);
    EXPECT_FALSE(m_Zone.IsRunning());
    EXPECT_FALSE(m_Zone.IsArmed());
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
    Step(10.0f);
    EXPECT_FALSE(m_Zone.IsRunning());
}

TEST_F(ZoneClaimTest, AnAutoStartZoneArmsItselfWhenTheHeroComes) {
    m_Zone.m_ui8AutoStart = 1;
    m_Zone.m_i32TotalSpawned = 4;
    Step(9.0f);
    EXPECT_TRUE(m_Zone.IsArmed());
    EXPECT_TRUE(m_Zone.IsRunning());
    EXPECT_EQ(m_Zone.m_i32TotalSpawned, 0);
    EXPECT_TRUE(m_Group.IsFightActive());
    m_Zone.Sleep();
    EXPECT_FALSE(m_Zone.IsRunning());
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
    m_Zone.ResetToInitial();
    EXPECT_FALSE(m_Zone.IsArmed());
    EXPECT_EQ(m_Zone.m_ui32Flags & CKGrpFightZone::kHeroInsideBit, 0u);
}

TEST_F(ZoneClaimTest, ArmingByMessage) {
    uint8_t ui8Two = 2, ui8Off = 0, ui8On = 1;
    EXPECT_EQ(m_Zone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, nullptr), 2);
    m_Zone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, &ui8Two);
    EXPECT_TRUE(m_Zone.IsArmed()) << "any value but 0 arms";
    EXPECT_FALSE(m_Zone.IsRunning()) << "only 1 starts it";
    m_Zone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, &ui8On);
    EXPECT_TRUE(m_Zone.IsRunning());
    m_Zone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, &ui8Off);
    EXPECT_FALSE(m_Zone.IsArmed());
    EXPECT_FALSE(m_Zone.IsRunning());
    EXPECT_EQ(ZoneFired(CKGrpFightZone::EVENT_STOPPED), 1);
    EXPECT_EQ(m_Zone.HandleMessage(0x0D10, nullptr), 1);
}

struct SpawnCase {
    const char* name;
    int16_t poolMaximum;
    int32_t totalMaximum;
    uint16_t spawnedBefore;
    int32_t totalBefore;
    int32_t count;
    int32_t expected;
    uint16_t spawnedAfter;
    int32_t totalAfter;
};
inline void PrintTo(const SpawnCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class AccountSpawnsTest : public EnemyGroupTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(AccountSpawnsTest, CountsWhatTheLimitsAllow) {
    const SpawnCase& c = GetParam();
    m_Zone.m_Pools.Append(CKFightZonePool{nullptr, 0, 0, 0});
    m_Zone.m_Pools.Append(CKFightZonePool{nullptr, 0, c.poolMaximum, c.spawnedBefore});
    m_Zone.m_i32MaxTotalSpawns = c.totalMaximum;
    m_Zone.m_i32TotalSpawned = c.totalBefore;
    EXPECT_EQ(m_Zone.AccountSpawns(1, c.count), c.expected);
    EXPECT_EQ(m_Zone.m_Pools[1].m_ui16Spawned, c.spawnedAfter);
    EXPECT_EQ(m_Zone.m_i32TotalSpawned, c.totalAfter);
    EXPECT_EQ(m_Zone.AccountSpawns(2, c.count), 0) << "beyond the pools";
}

INSTANTIATE_TEST_SUITE_P(Spawns, AccountSpawnsTest,
                         ::testing::Values(SpawnCase{"Unlimited", -1, -1, 5, 5, 3, 3, 8, 8},
                                           SpawnCase{"PoolLimit", 6, -1, 5, 5, 3, 1, 6, 8},
                                           SpawnCase{"TotalLimit", -1, 7, 5, 5, 3, 2, 8, 7},
                                           SpawnCase{"BothLimits", 10, 6, 0, 4, 5, 2, 5, 6},
                                           SpawnCase{"PoolSpent", 4, -1, 4, 4, 1, 0, 4, 5}),
                         [](const ::testing::TestParamInfo<SpawnCase>& a_Info) {
                             return std::string(a_Info.param.name);
                         });

}  // namespace enemygrouptest
