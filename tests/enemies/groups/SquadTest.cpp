// Squads: which slot an enemy takes, how schedules and timed requests become pending
// enemies, how enemies come from their pools and go back when beaten, how the frame
// follows its target, and the squad's record.
#include <cmath>
#include <limits>
#include <ostream>

#include "enemies/groups/SquadFixture.h"
#include "enemies/hook/CKEnemyAnimChannel.h"
#include "writers/enemies/EnemyGroupRecords.h"

namespace squadtest {

namespace {

// Serves both as a delay and as a coordinate. Comparisons with it are false, so as a delay it
// shows which way the schedule's range test falls, and as a coordinate it must be refused by the
// record reader.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Keys for the resolver, 300 to 303. FillPool numbers its nodes from 200 upward in the same map,
// so the two ranges would meet at the 101st enemy of a test.
enum : int32_t { REF_ZONE = 300, REF_CHOREOGRAPHY, REF_OTHER, REF_OTHER_GROUP };

}  // namespace

// ---------------------------------------------------------------- slots

struct SlotCase {
    const char* name;
    std::vector<Slot> slots;
    // May lie past the key on purpose: one case holds slot 7 of a key with a single slot.
    int32_t held;      // the enemy's slot before, -1 none
    int32_t other;     // a slot another enemy holds, -1 none
    uint8_t released;  // its no-slot byte
    int32_t expected;  // its slot after
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure. It
// has to stay in the namespace of SlotCase, or the parameter is printed some other way.
inline void PrintTo(const SlotCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

// The fixture is built anew for each case, so the taken marks that one case leaves in the key
// can't reach the next.
class AssignSlotTest : public SquadFixture, public ::testing::WithParamInterface<SlotCase> {};

// The enemy comes from pool 1, so it wants slots of kind 1, and kind 0 in the table stands for
// somebody else's slot. The test then sets by hand what the enemy held before and what others
// hold, calls AssignSlot once, and checks the enemy's slot, the marks in the key and the post
// position together.
TEST_P(AssignSlotTest, TheEnemyTakesTheBestFreeSlotOfItsKind) {
    const SlotCase& c = GetParam();
    Slots(0, c.slots);
    FillPool(1, 1);
    CKHkY6Enemy* pEnemy = m_aSquads[0].SpawnFromPool(1);
    ASSERT_NE(pEnemy, nullptr);
    // Marks the slots as an earlier assignment would have left them. The bounds check matters for
    // the case that holds slot 7 of a one-slot key: there is no entry to mark, and without the
    // check the write would run past the vector.
    for (int32_t i32Taken : {c.held, c.other})
        if (i32Taken >= 0 && uint32_t(i32Taken) < c.slots.size()) m_aKeys[0].m_Entries[uint32_t(i32Taken)].m_ui8Taken = 1;
    pEnemy->m_SquadSlot.m_i32SlotIndex = c.held;
    pEnemy->m_SquadSlot.m_ui8Released = c.released;
    // A value that the style's low two bits must show after the assignment. It is checked in the
    // cases without a slot too, so the copy can't depend on finding one.
    m_aKeys[0].m_ui16Value = 2;
    m_aSquads[0].AssignSlot(pEnemy);
    EXPECT_EQ(pEnemy->m_SquadSlot.m_i32SlotIndex, c.expected);
    // The marks must match exactly: 1 on the slot the enemy ends with and on the other enemy's
    // slot, 0 elsewhere. When the enemy moves from slot 0 to slot 1, this also proves that slot 0
    // was given back.
    for (uint32_t i = 0; i < c.slots.size(); ++i)
        EXPECT_EQ(m_aKeys[0].m_Entries[i].m_ui8Taken, int32_t(i) == c.expected || int32_t(i) == c.other) << "slot " << i;
    EXPECT_EQ(pEnemy->m_SquadSlot.m_ui32Style & 3u, 2u) << "the key's flags";
    // The squad stands at x = 0; its slots are placed through its frame.
    const CVector3 expected = c.expected < 0 ? CVector3{0.0f, 0.0f, 0.0f} : c.slots[uint32_t(c.expected)].place;
    // Squad 0 has its frame at 10 * 0 = 0 with no turn, so a slot's place in the frame is also its
    // place in the world. Without a slot the post is the squad's own position, here the origin.
    EXPECT_FLOAT_EQ(pEnemy->m_SquadSlot.m_vPostPosition.x, expected.x);
    EXPECT_FLOAT_EQ(pEnemy->m_SquadSlot.m_vPostPosition.z, expected.z);
}

// In the first case slot 1 has the lowest priority, 1, but is of kind 0; among the kind 1 slots, 3
// beats 5, so slot 2 is expected. Held slots compete by the same number: 4 beats 5 and moves the
// enemy, while 5 against 5 leaves it. A held index past the key counts as no slot, so that enemy
// gets slot 0. GoogleTest accepts only letters, digits and underscores in the generated names, and
// they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Slots, AssignSlotTest,
    ::testing::Values(
        SlotCase{"LowestPriorityOfItsKind", {{{1, 0, 0}, 1, 5}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 1, 3}}, -1, -1, 0, 2},
        SlotCase{"StrictlyLowerPriorityWins", {{{1, 0, 0}, 1, 5}, {{2, 0, 0}, 1, 4}}, 0, -1, 0, 1},
        SlotCase{"ATieKeepsTheSlot", {{{1, 0, 0}, 1, 5}, {{2, 0, 0}, 1, 5}}, 0, -1, 0, 0},
        SlotCase{"TakenSlotsAreNotChosen", {{{1, 0, 0}, 1, 1}, {{2, 0, 0}, 1, 9}}, -1, 0, 0, 1},
        SlotCase{"NoSlotOfItsKind", {{{1, 0, 0}, 0, 1}}, -1, -1, 0, -1},
        SlotCase{"ASlotPastTheKeyIsNone", {{{1, 0, 0}, 1, 1}}, 7, -1, 0, 0},
        SlotCase{"TheNoSlotByteGivesItsSlotUp", {{{1, 0, 0}, 1, 5}, {{2, 0, 0}, 1, 1}}, 0, -1, 1, -1}),
    [](const ::testing::TestParamInfo<SlotCase>& a_Info) { return std::string(a_Info.param.name); });

// No mark is set by hand here: the second enemy can fail to get the slot only because AssignSlot
// marked it for the first.
TEST_F(SquadFixture, TheTakenSlotIsMarkedAndAFaceHeroFormationFacesTheFirstHero) {
    Slots(0, {{{0, 0, 4}, 1, 1}});
    m_aSquads[0].m_Formations[0].m_ui8FaceHero = 1;
    // Seen from the slot at (0, 0, 4) the hero is at (3, 5, 0). Dropping the height leaves (3, 0,
    // 0), which becomes (1, 0, 0) at unit length.
    m_Hero.m_Position = CVector3{3.0f, 5.0f, 4.0f};
    FillPool(1, 2);
    CKHkY6Enemy* pFirst = m_aSquads[0].SpawnFromPool(1);
    CKHkY6Enemy* pSecond = m_aSquads[0].SpawnFromPool(1);
    m_aSquads[0].AssignSlot(pFirst);
    m_aSquads[0].AssignSlot(pSecond);
    EXPECT_EQ(pFirst->m_SquadSlot.m_i32SlotIndex, 0);
    EXPECT_EQ(pSecond->m_SquadSlot.m_i32SlotIndex, -1) << "the one slot is taken";
    EXPECT_FLOAT_EQ(pFirst->m_SquadSlot.m_vPostDirection.x, 1.0f) << "toward the hero, flat";
    EXPECT_FLOAT_EQ(pFirst->m_SquadSlot.m_vPostDirection.y, 0.0f);
    // The flat difference is now zero and has no length to divide by, so a fixed direction has to
    // stand in.
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 4.0f};  // on the slot: no direction, so +z
    m_aSquads[0].AssignSlot(pFirst);
    EXPECT_FLOAT_EQ(pFirst->m_SquadSlot.m_vPostDirection.z, 1.0f);
}

// ---------------------------------------------------------------- schedules and requests

struct ScheduleCase {
    const char* name;
    uint8_t kind;
    // Matters to kind 1, the fill: it is skipped when the pool's total is already above this. Kind
    // 2 ignores it, as the case with limit 0 shows.
    uint8_t limit;
    std::vector<float> delays;
    // Index into delays. A wave with no delay of its own asks for nothing.
    uint32_t wave;
    int8_t schedule;
    // Written straight into the counter with no enemy behind it. These places count as used, so 1
    // placed of 3 slots leaves 2 to ask for.
    uint8_t placedBefore;
    uint8_t pendingAfter;  // of the key's 3 slots of pool 0
    bool queued;
};
inline void PrintTo(const ScheduleCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class ScheduleTest : public SquadFixture, public ::testing::WithParamInterface<ScheduleCase> {};

// ScheduleRequests picks the delay of the zone's current wave and has three ways to go: ask for
// nothing, raise the pending count at once, or queue a timed request. The two expectations tell
// these apart, since a queued request leaves the pending count alone until its time is over.
TEST_P(ScheduleTest, TheWavesDelayBecomesARequest) {
    const ScheduleCase& c = GetParam();
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 0, 1}});
    CKGrpSquad& squad = m_aSquads[0];
    // One schedule with one entry. An entry's index in the schedule is the index of the pool it
    // asks from, so this one is for pool 0.
    squad.m_Schedules = {{CKSquadScheduleEntry{c.kind, c.limit, c.delays}}};
    squad.m_Formations[0].m_i8Schedule = c.schedule;
    m_FightZone.m_ui32CurrentWave = c.wave;
    Counter(0, 0).m_ui8Placed = c.placedBefore;
    squad.ScheduleRequests();
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, c.pendingAfter);
    EXPECT_EQ(squad.HasTimedRequests(), c.queued);
}

// A delay above 0 and below 3600 is queued. Exactly 3600 means never, yet 3600.5 runs at once, as
// do zero, negative values and NaN, so the order of the comparisons in ScheduleRequests matters.
// Kind 2 fills all free places when it runs at once: with 1 of 3 placed, 2 become pending. The
// fill with limit 1 is skipped because 2 are already placed.
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleTest,
    ::testing::Values(ScheduleCase{"NeverAt3600", 1, 9, {3600.0f}, 0, 0, 0, 0, false},
                      ScheduleCase{"AtOncePast3600", 1, 9, {3600.5f}, 0, 0, 0, 3, false},
                      ScheduleCase{"AtOnceWhenNotANumber", 1, 9, {kNaN}, 0, 0, 1, 2, false},
                      ScheduleCase{"AtOnceAtZero", 1, 9, {0.0f}, 0, 0, 0, 3, false},
                      ScheduleCase{"OneMoreFillsAtOnceToo", 2, 0, {-1.0f}, 0, 0, 1, 2, false},
                      ScheduleCase{"QueuedWithinTheHour", 1, 9, {2.0f}, 0, 0, 0, 0, true},
                      ScheduleCase{"TheCurrentWavesDelay", 1, 9, {2.0f, 0.0f}, 1, 0, 0, 3, false},
                      ScheduleCase{"AWavePastTheDelaysHasNone", 1, 9, {0.0f}, 1, 0, 0, 0, false},
                      ScheduleCase{"NoScheduleNeverRequests", 1, 9, {0.0f}, 0, -1, 0, 0, false},
                      ScheduleCase{"FillSkippedWhenTheLimitIsBelowTheTotal", 1, 1, {0.0f}, 0, 0, 2, 0, false},
                      ScheduleCase{"OneMoreSkippedWithoutAFreePlace", 2, 9, {0.0f}, 0, 0, 3, 0, false},
                      ScheduleCase{"OtherKindsAskNothing", 3, 9, {0.0f}, 0, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<ScheduleCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(SquadFixture, OnePoolHasOneQueuedRequestWhateverItsKindAndItRunsWhenItsDelayIsOver) {
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 1, 1}});
    CKGrpSquad& squad = m_aSquads[0];
    // Pool 0 gets a one-more request after 1 second, pool 1 a fill after 3 seconds.
    squad.m_Schedules = {{CKSquadScheduleEntry{2, 0, {1.0f}}, CKSquadScheduleEntry{1, 9, {3.0f}}}};
    squad.m_Formations[0].m_i8Schedule = 0;
    squad.ScheduleRequests();
    // The request already queued for pool 0 must win over this one. Pool 0 has two slots, so a
    // fill would later show 2 pending where the queued one-more request gives 1.
    squad.m_Schedules[0][0].m_ui8Kind = 1;  // another kind for the same pool
    squad.ScheduleRequests();
    EXPECT_EQ(squad.m_Requests.Count(), 2u) << "one per pool";

    // Takes pool 0's delay from 1 to exactly 0, which counts as over, and pool 1's from 3 to 2.
    // The next step of 2.5 carries pool 1 past zero.
    Frame(1.0f);
    squad.UpdateRequests(&m_Timer);
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 1) << "the one-more request of pool 0 ran";
    EXPECT_EQ(Counter(0, 1).m_ui8Pending, 0);
    EXPECT_EQ(squad.m_Requests.Count(), 1u);
    Frame(2.5f);
    squad.UpdateRequests(&m_Timer);
    EXPECT_EQ(Counter(0, 1).m_ui8Pending, 1) << "the fill of pool 1 ran";
    EXPECT_FALSE(squad.HasTimedRequests());

    // Pool 0 still has one of its two slots open, so there is something to queue again. The
    // assertion below keeps the last check from passing on a list that was empty all along.
    squad.ScheduleRequests();
    ASSERT_TRUE(squad.HasTimedRequests());
    squad.SelectFormation(0);
    EXPECT_FALSE(squad.HasTimedRequests()) << "a formation starts with no timed request";
}

// ---------------------------------------------------------------- spawning

TEST_F(SquadFixture, PendingEnemiesComeFromTheirPoolAwakeAtASpawnPointOrAtTheirSlot) {
    // Three slots against two enemies, so that the request can't be met in full and the remainder
    // shows in the pending count.
    Slots(0, {{{0, 0, 2}, 0, 1}, {{0, 0, 4}, 0, 1}, {{0, 0, 6}, 0, 1}});
    FillPool(0, 2);
    CKGrpSquad& squad = m_aSquads[0];
    m_FightZone.m_i32TotalSpawned = 0;
    squad.RequestFill(0);
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 3);
    // Each enemy that leaves the pool moves one from pending to placed: 3 pending and 0 placed
    // become 1 and 2. The total stays 3, so a later request sees no free slot and doesn't ask
    // twice.
    squad.SpawnPending();
    EXPECT_EQ(Counter(0, 0).m_ui8Placed, 2);
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 1) << "the pool had two: one stays pending";
    EXPECT_EQ(PoolMembers(0), 0u);
    EXPECT_EQ(Members(squad), 2u);
    EXPECT_EQ(m_FightZone.m_Pools[0].m_ui16Spawned, 2);
    // Walks the squad's own member list, so it checks what the spawn did to each enemy: woken,
    // tied to this squad, given the pool's parameter component and put in its appearing state.
    for (CKEntity* p = squad.m_pMembers; p; p = p->m_pNextInGroup) {
        auto* pEnemy = dynamic_cast<CKHkY6Enemy*>(p);
        ASSERT_NE(pEnemy, nullptr);
        EXPECT_TRUE(IsAwake(pEnemy));
        EXPECT_FALSE(pEnemy->m_ui32Flags & CKEntity::kAsleepBit);
        EXPECT_EQ(pEnemy->m_pSquad, &squad);
        EXPECT_EQ(pEnemy->m_pCpnt, &m_Cpnt);
        EXPECT_EQ(pEnemy->m_SquadSlot.m_ui8WantedKind, 0);
        EXPECT_NE(pEnemy->m_SquadSlot.m_i32SlotIndex, -1) << "no spawn point: placed at its slot";
        EXPECT_EQ(pEnemy->GetState(), CKHkY6Enemy::STATE_APPEAR);
    }
    EXPECT_EQ(m_Group.GetAwakeCount(), 2u) << "each woken once";

    // A spawn point: the next one appears there.
    FillPool(0, 1);
    // The zone isn't updated in this test, so its candidates are built by hand after the point is
    // added. AddSpawnPoint also gives both squads a preference byte for the new point, which keeps
    // those lists as long as the zone's.
    AddSpawnPoint(CVector3{5.0f, 0.0f, 5.0f}, 0);
    m_FightZone.BuildSpawnCandidates();
    squad.SpawnPending();
    // A new member goes to the head of the squad's list, so the first one is the enemy spawned
    // last.
    CKHkY6Enemy* pNew = First(squad);
    ASSERT_NE(pNew, nullptr);
    EXPECT_NEAR(pNew->GetPosition().x, 5.0f, 0.11f);
    EXPECT_EQ(pNew->m_SquadSlot.m_i32SlotIndex, -1) << "its slot comes with the next assignment";
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 0);
}

// Two ways for a pool to give nothing, with different results. A pool whose maximum is reached
// will not give again, so what is pending is dropped. A pool that is merely empty may get enemies
// back, so its request has to survive until one arrives.
TEST_F(SquadFixture, AnExhaustedPoolDropsItsRequestsAnEmptyPoolKeepsThem) {
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 1, 1}, {{4, 0, 0}, 1, 1}});
    FillPool(1, 1);
    m_FightZone.m_Pools[0].m_i16Maximum = 0;  // spent
    CKGrpSquad& squad = m_aSquads[0];
    squad.SpawnAllNow();
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 0) << "nothing more comes from a spent pool";
    EXPECT_EQ(Counter(0, 1).m_ui8Placed, 1);
    EXPECT_EQ(Counter(0, 1).m_ui8Pending, 1) << "the empty pool owes one";
    squad.SpawnPending();
    EXPECT_EQ(Counter(0, 1).m_ui8Pending, 1) << "and still does, frame after frame";
    FillPool(1, 1);
    squad.SpawnPending();
    EXPECT_EQ(Counter(0, 1).m_ui8Pending, 0);
    EXPECT_EQ(Counter(0, 1).m_ui8Placed, 2);

    // Set by hand because SpawnAllNow already left pool 0 at zero. This checks that SpawnPending
    // does the dropping on its own as well.
    Counter(0, 0).m_ui8Pending = 2;
    squad.SpawnPending();
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 0) << "pending requests of a spent pool are dropped";
}

// ---------------------------------------------------------------- beaten enemies

TEST_F(SquadFixture, ABeatenEnemyIsCountedOnceThenGoesBackToItsPool) {
    // A beaten enemy takes two updates to leave. The first fires the events, hides it and frees
    // its place; the second takes it out of the squad and puts it to sleep in its pool. The
    // handled flag set in between marks it as already counted.
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}});
    FillPool(0, 2);
    m_Group.SetFightZone(&m_FightZone);
    CKGrpSquad& squad = m_aSquads[0];
    squad.SpawnAllNow();
    ASSERT_EQ(Counter(0, 0).m_ui8Placed, 2);
    CKHkY6Enemy* pBeaten = First(squad);
    // With both flags set the enemy counts as lost in the fight. The beaten flag alone takes the
    // other path, where the pool gets its enemy back and the squad's event doesn't fire.
    pBeaten->m_ui32Flags |= CKGrpSquad::kEnemyBeaten | CKGrpSquad::kEnemyCounted;
    Frame(0.1f);

    squad.Update(&m_Timer);
    EXPECT_EQ(Fired(squad.m_aEvents[CKGrpSquad::EVENT_ENEMY_LOST]), 1);
    EXPECT_EQ(Fired(m_FightZone.m_aEvents[CKGrpFightZone::EVENT_ENEMY_LOST]), 1);
    EXPECT_TRUE(pBeaten->m_ui32Flags & CKGrpSquad::kEnemyHandled);
    // The squad's first member is the enemy spawned last, and that is the one FillPool made first,
    // so its node is m_Nodes[0]. This line depends on the order in which a pool hands out its
    // members.
    EXPECT_TRUE(m_Nodes[0]->m_ui32Flags & 0x4) << "hidden";
    EXPECT_EQ(Counter(0, 0).m_ui8Placed, 1);
    EXPECT_EQ(pBeaten->m_pSquad, &squad) << "it stays a frame";

    // The placed count went from 2 to 1 in the first update and must still be 1 after this one:
    // returning the enemy may not free its place a second time.
    squad.Update(&m_Timer);
    EXPECT_EQ(Fired(squad.m_aEvents[CKGrpSquad::EVENT_ENEMY_LOST]), 1) << "counted once";
    EXPECT_EQ(pBeaten->m_pSquad, nullptr);
    EXPECT_EQ(pBeaten->m_pCpnt, nullptr);
    EXPECT_EQ(First(m_aPools[0]), pBeaten);
    EXPECT_TRUE(pBeaten->m_ui32Flags & CKEntity::kAsleepBit);
    EXPECT_FALSE(IsAwake(pBeaten));
    EXPECT_EQ(Counter(0, 0).m_ui8Placed, 1);
    EXPECT_EQ(Members(squad), 1u);
}

TEST_F(SquadFixture, AnEnemyGoneWithoutAFightIsOwedByItsPool) {
    Slots(0, {{{1, 0, 0}, 0, 1}});
    FillPool(0, 1);
    CKGrpSquad& squad = m_aSquads[0];
    squad.SpawnAllNow();
    ASSERT_EQ(m_FightZone.m_Pools[0].m_ui16Spawned, 1);
    // The counted flag is left clear, so the enemy went without being beaten in a fight.
    // ProcessBeaten then takes it off the zone's spawn count, from 1 to 0, so that it doesn't use
    // up the pool's maximum.
    First(squad)->m_ui32Flags |= CKGrpSquad::kEnemyBeaten;
    squad.ProcessBeaten();
    EXPECT_EQ(m_FightZone.m_Pools[0].m_ui16Spawned, 0) << "the pool gives it again";
    EXPECT_EQ(Fired(squad.m_aEvents[CKGrpSquad::EVENT_ENEMY_LOST]), 0);
    // The test never set this flag, so it can only come from ProcessBeaten.
    EXPECT_TRUE(First(squad)->m_ui32Flags & CKGrpSquad::kEnemyCounted);
}

TEST_F(SquadFixture, ReleasingAllSendsEveryEnemyBackAndSleepingEmptiesTheSquad) {
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 1, 1}});
    FillPool(0, 1);
    FillPool(1, 1);
    CKGrpSquad& squad = m_aSquads[0];
    squad.SpawnAllNow();
    squad.RequestOne(0);  // nothing: full
    // More than pool 1's single slot allows, so the totals before sleeping are 1 for pool 0 and 1
    // + 3 = 4 for pool 1. Sleep has to clear placed and pending counts alike to reach zero.
    Counter(0, 1).m_ui8Pending = 3;
    squad.ScheduleRequests();
    // Put in by hand, since this squad has no schedules that could queue one. Sleep must drop it,
    // or it would come due after the squad wakes.
    squad.m_Requests.PushFront(CKSquadRequest{1, 0, 5.0f});
    squad.Sleep();
    EXPECT_EQ(Members(squad), 0u);
    EXPECT_EQ(PoolMembers(0) + PoolMembers(1), 2u);
    EXPECT_EQ(m_Group.GetAwakeCount(), 0u);
    EXPECT_EQ(squad.GetTotal(0) + squad.GetTotal(1), 0u);
    EXPECT_FALSE(squad.HasTimedRequests());
}

// ---------------------------------------------------------------- the frame

TEST_F(SquadFixture, AFollowingSquadTurnsWithItsTargetAndMovesOnlyWhenItIsFarEnough) {
    // The threshold is compared with the squared distance. The hero at (1, 0, 1) gives 1 + 1 = 2,
    // below 4, so the squad stays; at (3, 0, 0) it gives 9 and the squad moves there. Type 5 takes
    // its turn from the target's frame, which the fixture's hero group points along +x.
    CKSquadFormation& formation = m_aSquads[0].m_Formations[0];
    formation.m_ui8Follow = 1;
    formation.m_ui32Orientation = 5;
    formation.m_ui8Proximity = 1;
    formation.m_fProximityThreshold = 4.0f;  // two metres
    m_Hero.m_Position = CVector3{1.0f, 0.0f, 1.0f};
    CKGrpSquad& squad = m_aSquads[0];
    squad.UpdateFrame(&m_Timer);
    EXPECT_FLOAT_EQ(squad.GetFrame().m_Pos.x, 0.0f) << "the hero is near: it stays";
    EXPECT_FLOAT_EQ(squad.GetFrame().m_At.x, 1.0f) << "and turns with it";
    m_Hero.m_Position = CVector3{3.0f, 0.0f, 0.0f};
    squad.UpdateFrame(&m_Timer);
    EXPECT_FLOAT_EQ(squad.GetFrame().m_Pos.x, 3.0f);

    // Other types move to the target's position and keep their own turn.
    formation.m_ui32Orientation = 2;
    formation.m_Point = CVector3{3.0f, 0.0f, -5.0f};
    // From the squad at x = 3 the squared distance is 1, so it stays. The point at (3, 0, -5) is
    // then straight along -z.
    m_Hero.m_Position = CVector3{4.0f, 0.0f, 0.0f};
    squad.UpdateFrame(&m_Timer);
    EXPECT_FLOAT_EQ(squad.GetFrame().m_Pos.x, 3.0f) << "within the threshold";
    EXPECT_FLOAT_EQ(squad.GetFrame().m_At.z, -1.0f) << "facing the point";
    // Now 3 away, squared 9, so the squad moves although its direction comes from the point and
    // not from the hero.
    m_Hero.m_Position = CVector3{6.0f, 0.0f, 0.0f};
    squad.UpdateFrame(&m_Timer);
    EXPECT_FLOAT_EQ(squad.GetFrame().m_Pos.x, 6.0f);
}

struct FaceCase {
    const char* name;
    uint32_t orientation;
    float atX, atZ;  // the frame's forward axis after the update
};
inline void PrintTo(const FaceCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class FaceTest : public SquadFixture, public ::testing::WithParamInterface<FaceCase> {};

// Squad 1 is used because it stands at x = 10, away from the origin: a direction taken from the
// world's origin instead of the squad's place would show. Following is off, so its position must
// not change whatever it faces.
TEST_P(FaceTest, AFixedSquadFacesByItsType) {
    CKSquadFormation& formation = m_aSquads[1].m_Formations[0];  // at x = 10
    formation.m_ui32Orientation = GetParam().orientation;
    formation.m_Point = CVector3{20.0f, 0.0f, 0.0f};
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 0.0f};
    // Along z the camera is 5 behind the squad and it is 3 higher up. The expected (0, -1) has
    // full length without the height, so the direction is flat.
    m_Camera.m_Position = CVector3{10.0f, 3.0f, -5.0f};
    m_aSquads[1].UpdateFrame(&m_Timer);
    EXPECT_FLOAT_EQ(m_aSquads[1].GetFrame().m_At.x, GetParam().atX);
    EXPECT_FLOAT_EQ(m_aSquads[1].GetFrame().m_At.z, GetParam().atZ);
    EXPECT_FLOAT_EQ(m_aSquads[1].GetFrame().m_Pos.x, 10.0f);
}

// From x = 10 the hero at 0 lies toward -x and the point at 20 toward +x. The fixture has one
// hero, so the first and the nearest are the same. Type 0 keeps the formation's unturned frame,
// whose forward axis is +z.
INSTANTIATE_TEST_SUITE_P(Faces, FaceTest,
                         ::testing::Values(FaceCase{"FirstHero", 1, -1.0f, 0.0f}, FaceCase{"Point", 2, 1.0f, 0.0f},
                                           FaceCase{"Camera", 4, 0.0f, -1.0f}, FaceCase{"NearestHero", 6, -1.0f, 0.0f},
                                           FaceCase{"NoneKeepsTheFormations", 0, 0.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<FaceCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(SquadFixture, EveryChoreographyBeatIsToldToTheEnemiesAndTheSquadsLists) {
    Slots(0, {{{1, 0, 0}, 0, 1}});
    // Two updates of 0.5 fill the key exactly: the first ends at 0.5 with no beat, the second
    // reaches 1.0 and brings it.
    m_aKeys[0].m_fDuration = 1.0f;
    FillPool(0, 1);
    CKGrpSquad& squad = m_aSquads[0];
    squad.SpawnAllNow();
    Frame(0.5f);
    squad.Update(&m_Timer);
    EXPECT_EQ(First(squad)->m_SquadSlot.m_ui8GoalMode, 0);
    squad.Update(&m_Timer);
    EXPECT_EQ(First(squad)->m_SquadSlot.m_ui8GoalMode, 1);
    EXPECT_EQ(Fired(squad.m_aEvents[CKGrpSquad::EVENT_BEAT]), 1);
    EXPECT_EQ(Fired(squad.m_aEvents[CKGrpSquad::EVENT_LOOPED]), 1) << "a lone key is back at the first";
}

// ---------------------------------------------------------------- messages and queries

TEST_F(SquadFixture, MessagesAndQueries) {
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 1, 1}});
    CKGrpSquad& squad = m_aSquads[0];
    uint32_t ui32Pool = 0;
    EXPECT_EQ(squad.HandleMessage(CKGrpSquad::MSG_REQUEST_FILL, &ui32Pool), 0);
    EXPECT_EQ(Counter(0, 0).m_ui8Pending, 2);
    // The zone has pools 0 and 1, so 2 is the first index out of range. The replies differ: 0 for
    // a message carried out, 2 for a bad or absent parameter, 1 for a message the squad doesn't
    // know.
    ui32Pool = kPools;
    EXPECT_EQ(squad.HandleMessage(CKGrpSquad::MSG_REQUEST_FILL, &ui32Pool), 2) << "a pool past the zone's";
    EXPECT_EQ(squad.HandleMessage(CKGrpSquad::MSG_REQUEST_FILL, nullptr), 2);
    EXPECT_EQ(squad.HandleMessage(0x0D05, nullptr), 1);

    CKQueryBinding binding;
    // Starts from an empty binding each time, so that a getter left from the query before can't
    // answer for this one.
    auto bind = [&](uint32_t a_ui32Query) {
        binding = CKQueryBinding{};
        binding.m_ui32QueryId = a_ui32Query;
        return squad.BindQuery(&binding, 0) == 0;
    };
    ASSERT_TRUE(bind(CKGrpSquad::QUERY_FORMATION_CURRENT));
    EXPECT_TRUE(binding.Evaluate(&squad, 0));
    EXPECT_FALSE(binding.Evaluate(&squad, 1));
    ASSERT_TRUE(bind(CKGrpSquad::QUERY_POOL_TOTAL));
    // The two enemies are still pending, none is placed, and the total counts them. An index past
    // the pools answers 0.
    EXPECT_EQ(binding.GetInt(&squad, 0), 2);
    EXPECT_EQ(binding.GetInt(&squad, 9), 0);
    ASSERT_TRUE(bind(CKGrpSquad::QUERY_SLOT_COUNT));
    EXPECT_EQ(binding.GetInt(&squad, 1), 1);
    EXPECT_EQ(binding.GetInt(&squad, 9), 0);
    // Measured flat: 3 and 4 give 5, while the height of 7 would make it about 8.6.
    m_Hero.m_Position = CVector3{3.0f, 7.0f, 4.0f};
    ASSERT_TRUE(bind(CKGrpSquad::QUERY_HERO_DISTANCE));
    EXPECT_FLOAT_EQ(binding.GetFloat(&squad, 0), 5.0f);
    m_FightZone.m_Points.Append(CVector3{0.0f, 0.0f, 2.0f});
    ASSERT_TRUE(bind(CKGrpSquad::QUERY_POINT_DISTANCE));
    EXPECT_FLOAT_EQ(binding.GetFloat(&squad, 0), 2.0f);
    EXPECT_FLOAT_EQ(binding.GetFloat(&squad, 1), 0.0f);
    EXPECT_FALSE(bind(5));
}

// ---------------------------------------------------------------- the record

class SquadRecordTest : public SquadFixture {
protected:
    // One object of the right class and others of a wrong class are registered, so that a
    // reference can resolve and still be refused for what it points to.
    void SetUp() override {
        SquadFixture::SetUp();
        m_Resolver.m_Objects[REF_ZONE] = &m_FightZone;
        m_Resolver.m_Objects[REF_CHOREOGRAPHY] = &m_aChoreographies[0];
        m_Resolver.m_Objects[REF_OTHER] = &m_Hero;
        m_Resolver.m_Objects[REF_OTHER_GROUP] = &m_aPools[0];
    }
    // The first formation has values that stand out, so a skipped or swapped field shows in
    // ExpectFull. The second stays at the spec's defaults, which shows that formations are read
    // separately. Schedule 0 is the only valid index here, as there is one schedule, and its
    // second entry has an empty list of delays.
    static testdata::SquadSpec FullSpec() {
        testdata::SquadSpec spec;
        spec.group.parent = REF_ZONE;
        testdata::SquadFormationSpec formation;
        formation.frame.position = {1.0f, 2.0f, 3.0f};
        formation.follow = 1;
        formation.targetKind = 2;
        formation.faceHero = 1;
        formation.schedule = 0;
        formation.orientation = 6;
        formation.point = {4.0f, 5.0f, 6.0f};
        formation.firstAnimation = 1;
        formation.choreography = REF_CHOREOGRAPHY;
        formation.proximity = 1;
        formation.proximityThreshold = 2.5f;
        spec.formations = {formation, testdata::SquadFormationSpec{}};
        spec.schedules = {{{1, 4, {0.0f, 3600.0f}}, {2, 0, {}}}};
        spec.preferredSpawns = {0, 1, 0};
        spec.poolCount = 2;
        return spec;
    }
    bool LoadSpec(CKGrpSquad* a_pSquad, const testdata::SquadSpec& a_Spec) {
        return scenetest::LoadRecord(a_pSquad, testdata::RecordData(testdata::SquadRecord(a_Spec)), &m_Resolver);
    }
    // Returns void because GoogleTest's ASSERT macros return from the function they stand in. A
    // failed one ends this helper but not the test that called it.
    static void ExpectFull(const CKGrpSquad& a_Squad) {
        ASSERT_EQ(a_Squad.m_Formations.size(), 2u);
        const CKSquadFormation& f = a_Squad.m_Formations[0];
        EXPECT_FLOAT_EQ(f.m_Frame.m_Pos.z, 3.0f);
        EXPECT_EQ(f.m_ui8Follow, 1);
        EXPECT_EQ(f.m_ui8TargetKind, 2);
        EXPECT_EQ(f.m_ui8FaceHero, 1);
        EXPECT_EQ(f.m_i8Schedule, 0);
        EXPECT_EQ(a_Squad.m_Formations[1].m_i8Schedule, -1);
        EXPECT_EQ(f.m_ui32Orientation, 6u);
        EXPECT_FLOAT_EQ(f.m_Point.y, 5.0f);
        EXPECT_EQ(f.m_ui8FirstAnimation, 1);
        EXPECT_NE(f.m_pChoreography, nullptr);
        EXPECT_EQ(f.m_ui8Proximity, 1);
        EXPECT_FLOAT_EQ(f.m_fProximityThreshold, 2.5f);
        ASSERT_EQ(a_Squad.m_Schedules.size(), 1u);
        ASSERT_EQ(a_Squad.m_Schedules[0].size(), 2u);
        EXPECT_EQ(a_Squad.m_Schedules[0][0].m_ui8Limit, 4);
        EXPECT_EQ(a_Squad.m_Schedules[0][0].m_Delays, (std::vector<float>{0.0f, 3600.0f}));
        EXPECT_EQ(a_Squad.m_Schedules[0][1].m_ui8Kind, 2);
        ASSERT_EQ(a_Squad.m_PreferredSpawns.Count(), 3u);
        EXPECT_TRUE(a_Squad.PrefersSpawnPoint(1));
        // Index 3 is past the three bytes read and must answer false instead of reading beyond the
        // list.
        EXPECT_FALSE(a_Squad.PrefersSpawnPoint(3));
        EXPECT_EQ(a_Squad.m_PoolCounters.Count(), 2u);
        EXPECT_FLOAT_EQ(a_Squad.GetFrame().m_Pos.x, 1.0f) << "the first formation's frame";
    }
};

TEST_F(SquadRecordTest, TheSquadReadsItsFormationsSchedulesAndCounters) {
    CKGrpSquad squad;
    ASSERT_TRUE(LoadSpec(&squad, FullSpec())) << LastRecordError();
    ExpectFull(squad);
    EXPECT_EQ(squad.GetFightZone(), &m_FightZone);
    squad.AfterLoad(0);
    EXPECT_TRUE(squad.m_ui32Flags & CKEntity::kAsleepBit) << "switched off until its zone starts";
    // The command only stores formation 1 as the initial one. It becomes current when the life
    // service wakes the squad, so the order of command first and waking second matters.
    CKGrpSquad::Command command{CKGrpSquad::kInitialFormationCommand, 1};
    EXPECT_EQ(squad.OnCommand(&command), 1);
    EXPECT_EQ(squad.m_ui8InitialFormation, 1);
    m_Life.SetMemberActive(&squad, true, nullptr);
    EXPECT_EQ(squad.m_ui8CurrentFormation, 1) << "woken in its initial formation";
}

struct BadSquadCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture. Constants such as kNaN
    // and REF_OTHER can be used in them without it.
    void (*damage)(testdata::SquadSpec&);
    const char* reason;
};
inline void PrintTo(const BadSquadCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class BadSquadRecordTest : public SquadRecordTest, public ::testing::WithParamInterface<BadSquadCase> {};

// Loads a good record first and the damaged one over it. ExpectFull afterwards proves that a
// refused load changes nothing, even when the fault comes after parts that read well.
TEST_P(BadSquadRecordTest, IsRefusedAndLeavesTheSquadAsItWas) {
    CKGrpSquad squad;
    ASSERT_TRUE(LoadSpec(&squad, FullSpec()));
    testdata::SquadSpec spec = FullSpec();
    GetParam().damage(spec);
    // Without this, a message from an earlier load could be taken for the reason of this refusal.
    ClearLastRecordError();
    EXPECT_FALSE(LoadSpec(&squad, spec));
    EXPECT_NE(std::string(LastRecordError()).find(GetParam().reason), std::string::npos) << LastRecordError();
    ExpectFull(squad);
}

// The count fields are set apart from the lists, so these records claim more elements than they
// carry. The reader must compare each count with the bytes left or with the zone before it trusts
// it. Schedule index 1 is refused because the single schedule has index 0.
INSTANTIATE_TEST_SUITE_P(
    Bad, BadSquadRecordTest,
    ::testing::Values(
        BadSquadCase{"FormationsPastTheStream", [](testdata::SquadSpec& s) { s.formationCount = 9999; },
                     "more formations than the stream holds"},
        BadSquadCase{"ChoreographyOfAnotherClass",
                     [](testdata::SquadSpec& s) { s.formations[0].choreography = REF_OTHER; },
                     "choreography is not a choreography"},
        BadSquadCase{"FrameNotANumber", [](testdata::SquadSpec& s) { s.formations[1].frame.at[1] = kNaN; },
                     "not a finite number"},
        BadSquadCase{"ThresholdInfinite",
                     [](testdata::SquadSpec& s) {
                         s.formations[0].proximityThreshold = std::numeric_limits<float>::infinity();
                     },
                     "not a finite number"},
        BadSquadCase{"ScheduleIndexPastTheSchedules", [](testdata::SquadSpec& s) { s.formations[1].schedule = 1; },
                     "past the schedules"},
        BadSquadCase{"DelaysPastTheStream", [](testdata::SquadSpec& s) { s.schedules[0][1].delayCount = 100000; },
                     "more delays than the stream holds"},
        BadSquadCase{"SchedulesPastTheStream", [](testdata::SquadSpec& s) { s.scheduleCount = 0x7FFFFFFF; },
                     "more schedules than the stream holds"},
        BadSquadCase{"PreferredPastTheStream", [](testdata::SquadSpec& s) { s.preferredCount = 5000; },
                     "more preferred spawn points"},
        BadSquadCase{"TooManyPools", [](testdata::SquadSpec& s) { s.poolCount = 100000; }, "more pools"},
        BadSquadCase{"ParentNotAZone", [](testdata::SquadSpec& s) { s.group.parent = REF_OTHER_GROUP; },
                     "not a fight zone"}),
    [](const ::testing::TestParamInfo<BadSquadCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(SquadRecordTest, ARecordCutAnywhereIsRefused) {
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::SquadRecord(FullSpec()));
    CKGrpSquad squad;
    // Tries each length from 0 up to one byte short of the whole, so the end of the data falls
    // inside each field in turn. The squad is never loaded in full, which is why its formations
    // must still be empty at the end.
    for (size_t length = 0; length < bytes.size(); ++length) {
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&squad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)),
                                           &m_Resolver))
            << length;
        EXPECT_NE(std::string(LastRecordError()).find("squad record"), std::string::npos) << length;
    }
    EXPECT_TRUE(squad.m_Formations.empty());
}

TEST_F(SquadRecordTest, APoolSquadKeepsItsParameterComponentsOnly) {
    enum : int32_t { REF_ENEMY_CPNT = 400 };
    m_Resolver.m_Objects[REF_ENEMY_CPNT] = &m_Cpnt;
    testdata::PoolSquadSpec spec;
    // The empty reference in the middle has to keep its place: if it were left out, index 2 would
    // no longer find the last component.
    spec.cpnts = {REF_ENEMY_CPNT, kNoRef, REF_ENEMY_CPNT};
    CKGrpPoolSquad pool;
    ASSERT_TRUE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::PoolSquadRecord(spec)), &m_Resolver))
        << LastRecordError();
    EXPECT_EQ(pool.GetCpnt(2), &m_Cpnt);
    EXPECT_EQ(pool.GetCpnt(1), nullptr);
    EXPECT_EQ(pool.GetCpnt(3), nullptr);
    // The hero resolves but is of another class. The pool's three earlier entries must survive the
    // refusal, which index 2 shows.
    spec.cpnts = {REF_OTHER};
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::PoolSquadRecord(spec)), &m_Resolver));
    EXPECT_NE(std::string(LastRecordError()).find("not an enemy's parameter component"), std::string::npos);
    EXPECT_EQ(pool.GetCpnt(2), &m_Cpnt) << "kept as it was";
    spec.cpntCount = 1000;
    EXPECT_FALSE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::PoolSquadRecord(spec)), &m_Resolver));
}

// A squad's enemy walks in with the idle its formation names and idles for its zone's
// period.
TEST_F(SquadFixture, EnemiesStandWithTheirFormationsIdleForTheirZonesPeriod) {
    Slots(0, {{{0, 0, 2}, 0, 1}});
    FillPool(0, 1);
    CKGrpSquad& squad = m_aSquads[0];
    squad.RequestFill(0);
    squad.SpawnPending();
    CKHkY6Enemy* pEnemy = First(squad);
    ASSERT_NE(pEnemy, nullptr);
    m_Zone.m_fIdlePeriod = 3.5f;
    // Value 1 picks the ground animation slot itself, while 0 and 2 both pick the one after it.
    for (uint8_t ui8First : {0, 1, 2}) {
        squad.m_Formations[0].m_ui8FirstAnimation = ui8First;
        // Cleared on each pass, so the 3.5 checked below must have been set by this entry into the
        // walking state.
        pEnemy->m_fCenturionIdleTimer = 0.0f;
        pEnemy->ChangeState(nullptr, CKHkY6Enemy::STATE_WALK);
        const CKEnemyAnimChannel* pChannel = pEnemy->GetChannel(0, 0);
        ASSERT_NE(pChannel, nullptr);
        EXPECT_EQ(pChannel->m_ui8WantedSlot, pEnemy->m_ui8AnimGround + (ui8First == 1 ? 0 : 1)) << int(ui8First);
        EXPECT_FLOAT_EQ(pEnemy->m_fCenturionIdleTimer, 3.5f);
        // Leaves the walking state, so that the next pass enters it again from another one.
        pEnemy->ChangeState(nullptr, CKHkY6Enemy::STATE_APPEAR);
    }
}

}  // namespace squadtest
