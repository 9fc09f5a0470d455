// A running fight zone with its squads: where new enemies appear, the waves, transfers
// and moves between squads, the end of the fight, and what the zone answers and refuses.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "enemies/groups/SquadFixture.h"

namespace squadtest {

// Gives the tests a zone whose boxes contain the hero, and turns the zone's lists into plain
// vectors that can be compared in one expectation.
class FightZoneSquads : public SquadFixture {
protected:
    void SetUp() override {
        SquadFixture::SetUp();
        // The hero stands in the activation box.
        CVector3 centre{0.0f, 0.0f, 0.0f}, half{50.0f, 50.0f, 50.0f};
        // Half extents of 50 around the origin make both boxes reach from -50 to 50 on each axis.
        // The query for the hero in the box reads the second one.
        m_FightZone.m_ActivationBox.SetFromCenter(&centre, &half);
        m_FightZone.m_QueryBox.SetFromCenter(&centre, &half);
    }
    // Armed with the hero inside, as the activation leaves it, without starting anything.
    void Run() {
        // Sets the state by hand, so no start event fires, no squad is woken and the wave stays as
        // it is. A test that needs those effects sends MSG_SET_ARMED instead.
        m_FightZone.SetArmed(true);
        m_FightZone.m_ui32Flags |= CKGrpFightZone::kRunningBit | CKGrpFightZone::kHeroInsideBit;
    }
    // Sorted because the tests care which points are candidates and not in what order the list
    // holds them.
    std::vector<uint32_t> Candidates() const {
        std::vector<uint32_t> indexes;
        for (auto it = m_FightZone.m_SpawnCandidates.Begin(); it.m_pCurrent; it.Advance())
            indexes.push_back(it.m_pCurrent->m_Value);
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }
    // {squad index, count} of each pending transfer (move) node, head first.
    std::vector<std::pair<int, int>> TransferNodes() const {
        // Left in list order, unlike the candidates, because the order shows which node was added
        // last.
        std::vector<std::pair<int, int>> nodes;
        for (auto it = m_FightZone.m_PendingTransfers.Begin(); it.m_pCurrent; it.Advance())
            nodes.emplace_back(SquadIndex(it.m_pCurrent->m_Value.m_pSquad), it.m_pCurrent->m_Value.m_ui8Count);
        return nodes;
    }
    // Packs the two squads into one number as source * 10 + destination, so a move from squad 0 to
    // squad 1 reads as 1. A missing squad counts as -1: from nowhere to squad 1 would be -9, which
    // cannot be mistaken for a real pair.
    std::vector<std::pair<int, int>> MoveNodes() const {
        std::vector<std::pair<int, int>> nodes;
        for (auto it = m_FightZone.m_MovesInProgress.Begin(); it.m_pCurrent; it.Advance())
            nodes.emplace_back(SquadIndex(it.m_pCurrent->m_Value.m_pSource) * 10 +
                                   SquadIndex(it.m_pCurrent->m_Value.m_pDestination),
                               it.m_pCurrent->m_Value.m_ui8Count);
        return nodes;
    }
    // Compares addresses, so a null pointer or a squad outside the fixture's array gives -1.
    int SquadIndex(const CKGrpSquad* a_pSquad) const {
        for (uint32_t s = 0; s < kSquads; ++s)
            if (&m_aSquads[s] == a_pSquad) return int(s);
        return -1;
    }
    // Passes the address of its own by-value parameter, which is valid only until the call
    // returns. That suits messages whose parameter is a 32-bit word.
    int Send(uint16_t a_ui16Message, uint32_t a_ui32Param) {
        return m_FightZone.HandleMessage(a_ui16Message, &a_ui32Param);
    }
    // Squad 0 has two slots of pool 0, squad 1 three.
    void TwoAndThreeSlots() {
        // Together the squads have room for five, which the transfers of 3 and 2 below use up
        // exactly.
        Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}});
        Slots(1, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}, {{3, 0, 0}, 0, 1}});
    }
};

// ---------------------------------------------------------------- spawn points

struct RuleCase {
    // One spawn point and whether it may be used. The direction matters to the rules that ask if
    // the point faces the camera.
    const char* name;
    uint8_t rule;
    CVector3 position;
    CVector3 direction;
    bool candidate;
};
inline void PrintTo(const RuleCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class SpawnRuleTest : public FightZoneSquads, public ::testing::WithParamInterface<RuleCase> {};

// The camera stands at the origin looking along +z with a 60 degree view: widened by
// half, points within 45 degrees of +z are in view.
TEST_P(SpawnRuleTest, ThePointsRuleAgainstTheCameraMakesItACandidate) {
    const RuleCase& c = GetParam();
    // Point 0 qualifies under its rule in every case. Without it a refused point would be the only
    // one, the zone would fall back to taking every point, and the refusal would look like an
    // acceptance.
    AddSpawnPoint(CVector3{100.0f, 0.0f, -100.0f}, CKGrpFightZone::SPAWN_ALWAYS);
    AddSpawnPoint(c.position, c.rule, c.direction);
    m_FightZone.BuildSpawnCandidates();
    // Index 1 is the point under test, so it appears exactly when its rule lets it through.
    EXPECT_EQ(Candidates(), c.candidate ? (std::vector<uint32_t>{0, 1}) : (std::vector<uint32_t>{0}));
}

// kAside lies about 84 degrees off +z, well outside the 45 degrees in view, while kAhead is at 0
// and kBehind at 180.
constexpr CVector3 kAhead{0.0f, 0.0f, 10.0f}, kBehind{0.0f, 0.0f, -10.0f}, kAside{10.0f, 0.0f, 1.0f};
constexpr CVector3 kTowardCamera{0.0f, 0.0f, -1.0f}, kAway{0.0f, 0.0f, 1.0f};

// Rule 2 needs three things at once: the point is in view, faces the camera and is not too near.
// Distance 10 passes and distance 2 fails. FacingBehind does face the camera from z = -10, yet it
// is refused because it is out of view. Rule 3 takes the same point, since being out of view is
// enough there. Rules 5 to 7 accept nothing, whichever position they are given.
INSTANTIATE_TEST_SUITE_P(
    Rules, SpawnRuleTest,
    ::testing::Values(RuleCase{"AlwaysBehind", 0, kBehind, kAway, true},
                      RuleCase{"OutOfViewBehind", 1, kBehind, kAway, true},
                      RuleCase{"OutOfViewAside", 1, kAside, kAway, true},
                      RuleCase{"OutOfViewAhead", 1, kAhead, kAway, false},
                      RuleCase{"FacingAhead", 2, kAhead, kTowardCamera, true},
                      RuleCase{"FacingAwayAhead", 2, kAhead, kAway, false},
                      RuleCase{"FacingButNear", 2, CVector3{0.0f, 0.0f, 2.0f}, kTowardCamera, false},
                      RuleCase{"FacingBehind", 2, kBehind, kAway, false},
                      RuleCase{"OutOfViewOrFacingBehind", 3, kBehind, kAway, true},
                      RuleCase{"OutOfViewOrFacingAhead", 3, kAhead, kTowardCamera, true},
                      RuleCase{"OutOfViewOrFacingAwayAhead", 3, kAhead, kAway, false},
                      RuleCase{"InViewAhead", 4, kAhead, kAway, true},
                      RuleCase{"InViewBehind", 4, kBehind, kAway, false},
                      RuleCase{"Rule5Never", 5, kAhead, kTowardCamera, false},
                      RuleCase{"Rule6Never", 6, kBehind, kAway, false},
                      RuleCase{"Rule7Never", 7, kAside, kAway, false}),
    [](const ::testing::TestParamInfo<RuleCase>& a_Info) { return std::string(a_Info.param.name); });

// An empty candidate list would leave arriving enemies without a place, so the zone falls back to
// all its points. With no points at all the list does stay empty.
TEST_F(FightZoneSquads, WhenNoPointQualifiesEveryPointIsACandidate) {
    m_FightZone.BuildSpawnCandidates();
    EXPECT_TRUE(Candidates().empty()) << "no spawn points";
    // None of the three can qualify: rules 5 and 7 accept nothing, and rule 4 wants a point in
    // view while this one is behind.
    AddSpawnPoint(kAhead, 5);
    AddSpawnPoint(kBehind, 4);
    AddSpawnPoint(kAside, 7);
    m_FightZone.BuildSpawnCandidates();
    EXPECT_EQ(Candidates(), (std::vector<uint32_t>{0, 1, 2}));
    // The rule 4 point shows which way the default view looks. If it were along -z, that point
    // would qualify alone and the result would be {1} instead of the fallback's three.
    m_CameraService.m_pCurrentCamera = nullptr;  // looking along +z from the origin all the same
    m_FightZone.BuildSpawnCandidates();
    EXPECT_EQ(Candidates(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(FightZoneSquads, APreferredSpawnPointWinsWhateverItsTimerThenTheLowestTimer) {
    Slots(0, {{{1, 0, 0}, 0, 1}});
    Slots(1, {{{1, 0, 0}, 0, 1}});
    FillPool(0, 2);
    // The points differ in x, so an enemy's x tells which of them was chosen. The checks allow
    // 0.11 because the placing is not exact.
    AddSpawnPoint(CVector3{1.0f, 0.0f, 0.0f}, 0);
    AddSpawnPoint(CVector3{2.0f, 0.0f, 0.0f}, uint8_t(13u << CKGrpFightZone::kSpawnKindShift));
    AddSpawnPoint(CVector3{3.0f, 0.0f, 0.0f}, 0);
    // Points 1 and 2 are the ones squad 0 prefers, with timers 2 and 5. Point 0 keeps its starting
    // timer and would win if timers alone decided.
    m_FightZone.m_SpawnPoints[1].m_fTimer = 2.0f;
    m_FightZone.m_SpawnPoints[2].m_fTimer = 5.0f;
    m_aSquads[0].m_PreferredSpawns[1] = m_aSquads[0].m_PreferredSpawns[2] = 1;
    // The enemy has to be spawned through the squad, because the choice of point looks at the
    // preferences of the squad it belongs to.
    CKHkY6Enemy* pEnemy = m_aSquads[0].SpawnFromPool(0);
    // Placing does not build the candidate list itself. Until BuildSpawnCandidates has run there
    // is nothing to choose from, and the call reports failure.
    EXPECT_FALSE(m_FightZone.PlaceAtSpawnPoint(pEnemy)) << "no candidates yet";
    m_FightZone.BuildSpawnCandidates();
    ASSERT_TRUE(m_FightZone.PlaceAtSpawnPoint(pEnemy));
    EXPECT_NEAR(pEnemy->GetPosition().x, 2.0f, 0.11f) << "the preferred point with the lower timer";
    // Using the point raised its timer from 2 to 5, which makes it less likely to be chosen again
    // soon.
    EXPECT_FLOAT_EQ(m_FightZone.m_SpawnPoints[1].m_fTimer, 5.0f);
    // The point carries kind 13, binary 1101. Three bits keep only 101, so the enemy ends up with
    // 5.
    EXPECT_EQ((pEnemy->m_ui32Flags & CKHkY6Enemy::kSpawnModeMask) >> CKHkY6Enemy::kSpawnModeShift, 5u)
        << "the kind in the group's three bits";

    // Points 1 and 2 now both stand at 5, and without a preference the lowest timer decides, which
    // is point 0's.
    CKHkY6Enemy* pOther = m_aSquads[1].SpawnFromPool(0);  // its squad prefers none
    ASSERT_TRUE(m_FightZone.PlaceAtSpawnPoint(pOther));
    EXPECT_NEAR(pOther->GetPosition().x, 1.0f, 0.11f);

    // The timers run down with the frames of a running zone, not below 0.
    Run();
    // Four seconds pass in one frame. Point 2 goes from 5 to 1, while point 0 has to stop at 0 and
    // not turn negative.
    Frame(4.0f);
    m_FightZone.Update(&m_Timer);
    EXPECT_FLOAT_EQ(m_FightZone.m_SpawnPoints[0].m_fTimer, 0.0f);
    EXPECT_FLOAT_EQ(m_FightZone.m_SpawnPoints[2].m_fTimer, 1.0f);
}

// ---------------------------------------------------------------- waves

struct WaveCase {
    // Waves are counted from 0, so with four of them the last is 3. The answer is 0 for a message
    // that was carried out and 2 for one that was refused.
    const char* name;
    uint16_t message;
    uint32_t param;
    uint32_t waves;
    uint32_t before;
    int answer;
    uint32_t after;
};
inline void PrintTo(const WaveCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class WaveTest : public FightZoneSquads, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveTest, TheWaveMovesWithinTheWaves) {
    const WaveCase& c = GetParam();
    m_FightZone.m_ui32WaveCount = c.waves;
    // The initial wave is 1 where possible, so that going to the initial wave and going to the
    // first give different results.
    m_FightZone.m_ui32InitialWave = c.waves > 1 ? 1 : 0;
    m_FightZone.m_ui32CurrentWave = c.before;
    EXPECT_EQ(Send(c.message, c.param), c.answer);
    EXPECT_EQ(m_FightZone.GetCurrentWave(), c.after);
}

// The clamps have to hold in unsigned arithmetic. From wave 2, adding 0xFFFFFFFF would wrap round
// to 1, but the answer must be 3, and 2 - 7 would be a huge number where 0 is wanted. With no
// waves "last" would be 0 - 1, so those messages are refused and the wave stays 0.
INSTANTIATE_TEST_SUITE_P(
    Waves, WaveTest,
    ::testing::Values(WaveCase{"Forward", CKGrpFightZone::MSG_WAVE_FORWARD, 1, 4, 1, 0, 2},
                      WaveCase{"ForwardClampsToTheLast", CKGrpFightZone::MSG_WAVE_FORWARD, 0xFFFFFFFFu, 4, 2, 0, 3},
                      WaveCase{"Back", CKGrpFightZone::MSG_WAVE_BACK, 1, 4, 2, 0, 1},
                      WaveCase{"BackByTheWaveIsTheFirst", CKGrpFightZone::MSG_WAVE_BACK, 2, 4, 2, 0, 0},
                      WaveCase{"BackPastTheFirst", CKGrpFightZone::MSG_WAVE_BACK, 7, 4, 2, 0, 0},
                      WaveCase{"Initial", CKGrpFightZone::MSG_WAVE_INITIAL, 0, 4, 3, 0, 1},
                      WaveCase{"First", CKGrpFightZone::MSG_WAVE_FIRST, 0, 4, 3, 0, 0},
                      WaveCase{"Last", CKGrpFightZone::MSG_WAVE_LAST, 0, 4, 1, 0, 3},
                      WaveCase{"NoWavesForward", CKGrpFightZone::MSG_WAVE_FORWARD, 1, 0, 0, 2, 0},
                      WaveCase{"NoWavesBack", CKGrpFightZone::MSG_WAVE_BACK, 1, 0, 0, 2, 0},
                      WaveCase{"NoWavesInitial", CKGrpFightZone::MSG_WAVE_INITIAL, 0, 0, 0, 2, 0},
                      WaveCase{"NoWavesFirst", CKGrpFightZone::MSG_WAVE_FIRST, 0, 0, 0, 2, 0},
                      WaveCase{"NoWavesLast", CKGrpFightZone::MSG_WAVE_LAST, 0, 0, 0, 2, 0}),
    [](const ::testing::TestParamInfo<WaveCase>& a_Info) { return std::string(a_Info.param.name); });

// ---------------------------------------------------------------- transfers

TEST_F(FightZoneSquads, TransfersToNoSquadSpreadOverTheSquadsWithRoomOneNodePerRun) {
    TwoAndThreeSlots();
    const CVector3 point{7.0f, 0.0f, 7.0f}, direction{1.0f, 0.0f, 0.0f};
    // The number before the squad is the count. A null squad leaves the choice to the zone, and
    // the closing 1 asks for the enemies to appear at the transfer's point.
    m_FightZone.m_Transfers.Append(CKFightZoneTransfer{point, direction, 0, 0, 3, nullptr, 1});
    m_FightZone.m_Transfers.Append(CKFightZoneTransfer{point, direction, 0, 0, 2, nullptr, 1});
    // Sent before Run(): the message is answered with 0 like a successful one, yet it plans
    // nothing.
    EXPECT_EQ(Send(CKGrpFightZone::MSG_TRANSFER, 0), 0);
    EXPECT_TRUE(TransferNodes().empty()) << "only while running";
    Run();
    EXPECT_EQ(Send(CKGrpFightZone::MSG_TRANSFER, 0), 0);
    EXPECT_EQ(Send(CKGrpFightZone::MSG_TRANSFER, 1), 0);
    // New nodes go to the head. The first transfer puts 2 into squad 0, which is then full, and
    // its third enemy into squad 1. The second transfer finds 2 places left in squad 1 and takes
    // both.
    EXPECT_EQ(TransferNodes(), (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}, {0, 2}}));
    EXPECT_EQ(Counter(0, 0).m_ui8Incoming, 2);
    EXPECT_EQ(Counter(1, 0).m_ui8Incoming, 3);
    // Enemies still on their way already occupy their places, otherwise a further transfer could
    // promise the same slots twice.
    EXPECT_EQ(m_aSquads[1].GetFreePlaces(0), 0u);

    // They arrive at the transfer's point as the pool gives them.
    FillPool(0, 4);
    // Five enemies are owed but the pool holds four, so one node must outlive this update.
    Frame(0.1f);
    m_FightZone.Update(&m_Timer);
    EXPECT_EQ(TransferNodes().size(), 1u) << "one enemy is still owed";
    // Summed over both squads, because the test does not fix which of them is left waiting for the
    // missing enemy.
    EXPECT_EQ(Counter(0, 0).m_ui8Placed + Counter(1, 0).m_ui8Placed, 4);
    EXPECT_EQ(Counter(0, 0).m_ui8Incoming + Counter(1, 0).m_ui8Incoming, 1);
    EXPECT_EQ(m_FightZone.m_Pools[0].m_ui16Spawned, 4);
    EXPECT_NEAR(First(m_aSquads[0])->GetPosition().x, 7.0f, 0.11f);
    FillPool(0, 1);
    // The node that was left picks up the new enemy without another message, and with its count
    // used up it is removed.
    m_FightZone.Update(&m_Timer);
    EXPECT_TRUE(TransferNodes().empty());
    EXPECT_EQ(Counter(0, 0).m_ui8Incoming + Counter(1, 0).m_ui8Incoming, 0);
}

TEST_F(FightZoneSquads, AnUnplacedTransferRequestsAndAnExhaustedPoolEndsAPlacedOne) {
    TwoAndThreeSlots();
    const CVector3 point{0.0f, 0.0f, 0.0f};
    // The closing 0 makes this a request: its two enemies are added to the squad's pending count,
    // and no transfer node is made.
    m_FightZone.m_Transfers.Append(CKFightZoneTransfer{point, point, 0, 0, 2, &m_aSquads[1], 0});
    m_FightZone.m_Transfers.Append(CKFightZoneTransfer{point, point, 0, 0, 3, &m_aSquads[1], 1});
    Run();
    Send(CKGrpFightZone::MSG_TRANSFER, 0);
    EXPECT_EQ(Counter(1, 0).m_ui8Pending, 2);
    EXPECT_TRUE(TransferNodes().empty());
    Send(CKGrpFightZone::MSG_TRANSFER, 1);
    EXPECT_EQ(TransferNodes(), (std::vector<std::pair<int, int>>{{1, 3}}));
    // A transfer that names its squad is not cut down to the free places: 2 pending and 3 incoming
    // are now promised to a squad with three slots.
    EXPECT_EQ(Counter(1, 0).m_ui8Incoming, 3);
    // A maximum of 0 means that the pool can never deliver. The update has to drop the node and
    // also take back the 3 incoming, or the squad would hold places for enemies that never come.
    m_FightZone.m_Pools[0].m_i16Maximum = 0;
    m_FightZone.Update(&m_Timer);
    EXPECT_TRUE(TransferNodes().empty());
    EXPECT_EQ(Counter(1, 0).m_ui8Incoming, 0);
}

// ---------------------------------------------------------------- moves

TEST_F(FightZoneSquads, AMoveBetweenTwoSquadsPassesWhatFitsAndTheEnemiesFollow) {
    TwoAndThreeSlots();
    // The enemies must really stand in squad 0 first, since a move passes on only what its source
    // has.
    FillPool(0, 2);
    m_aSquads[0].SpawnAllNow();
    m_FightZone.m_Moves.Append(CKFightZoneMove{0, 0, 5, &m_aSquads[0], &m_aSquads[1]});
    Run();
    EXPECT_EQ(Send(CKGrpFightZone::MSG_MOVE, 0), 0);
    // The move asks for 5, but squad 0 has 2 enemies and squad 1 has 3 free places, so the
    // smallest number, 2, is planned.
    EXPECT_EQ(MoveNodes(), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(m_aSquads[0].GetTotal(0), 0u) << "planned: counted as gone";
    EXPECT_EQ(m_aSquads[1].GetTotal(0), 2u);
    // The message only shifted the totals. The enemies themselves change squads during this
    // update.
    m_FightZone.Update(&m_Timer);
    EXPECT_TRUE(MoveNodes().empty());
    EXPECT_EQ(Members(m_aSquads[0]), 0u);
    EXPECT_EQ(Members(m_aSquads[1]), 2u);
    EXPECT_EQ(Counter(1, 0).m_ui8Placed, 2);
    // The balance covers the time between plan and arrival. It must be back at 0 once the enemies
    // are counted as placed, or they would be counted twice.
    EXPECT_EQ(Counter(1, 0).m_ui8Balance, 0);
    EXPECT_EQ(Counter(0, 0).m_ui8Placed, 0);
    EXPECT_EQ(Counter(0, 0).m_ui8Balance, 0);
    // Walks the squad's linked member list. Each enemy must point to its new squad as well, since
    // being linked into the list does not prove that.
    for (CKEntity* p = m_aSquads[1].m_pMembers; p; p = p->m_pNextInGroup) {
        auto* pEnemy = dynamic_cast<CKHkY6Enemy*>(p);
        EXPECT_EQ(pEnemy->m_pSquad, &m_aSquads[1]);
        EXPECT_EQ(pEnemy->m_SquadSlot.m_ui32Style & CKGrpSquad::kStyleGiven, CKGrpSquad::kStyleGiven);
    }
    // The old squad's two slots have to be given up too, otherwise nobody could take them again.
    EXPECT_EQ(m_aKeys[0].m_Entries[0].m_ui8Taken + m_aKeys[0].m_Entries[1].m_ui8Taken, 0) << "their slots are free";
}

TEST_F(FightZoneSquads, AMoveFromOneSquadFindsRoomAndAMoveWithNeitherSquadMovesNobody) {
    TwoAndThreeSlots();
    FillPool(0, 2);
    m_aSquads[0].SpawnAllNow();
    // The three moves lack different ends: this one has no destination, the next has neither squad
    // and the last has no source. Each is sent by its index.
    m_FightZone.m_Moves.Append(CKFightZoneMove{0, 0, 1, &m_aSquads[0], nullptr});
    m_FightZone.m_Moves.Append(CKFightZoneMove{0, 0, 3, nullptr, nullptr});
    m_FightZone.m_Moves.Append(CKFightZoneMove{1, 0, 0, nullptr, &m_aSquads[1]});
    Run();
    // A move with neither squad is accepted with 0 and still plans nothing, so the answer does not
    // tell whether anybody will move.
    EXPECT_EQ(Send(CKGrpFightZone::MSG_MOVE, 1), 0);
    EXPECT_TRUE(MoveNodes().empty());
    EXPECT_EQ(Send(CKGrpFightZone::MSG_MOVE, 0), 0);
    EXPECT_EQ(MoveNodes(), (std::vector<std::pair<int, int>>{{1, 1}})) << "the count limits it to one";
    // Every pool, into squad 1, from the squads that have enemies.
    EXPECT_EQ(Send(CKGrpFightZone::MSG_MOVE, 2), 0);
    // A count of 0 does not mean nobody here. One of squad 0's two enemies is already planned
    // away, so the second node may carry only the one that remains.
    EXPECT_EQ(MoveNodes(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}}));
    m_FightZone.Update(&m_Timer);
    EXPECT_EQ(Members(m_aSquads[1]), 2u);
}

// ---------------------------------------------------------------- the end of the fight

TEST_F(FightZoneSquads, AnUnlimitedPoolNeverFinishesTheZoneASpentOneDoes) {
    // Pool 1 keeps its unlimited setting, which by itself is enough to keep the zone running with
    // no enemy present.
    m_FightZone.m_Pools[0].m_i16Maximum = 1;
    Run();
    Frame(0.1f);
    m_FightZone.Update(&m_Timer);
    EXPECT_TRUE(m_FightZone.IsRunning()) << "pool 1 is unlimited";
    EXPECT_EQ(Fired(m_FightZone.m_aEvents[CKGrpFightZone::EVENT_STOPPED]), 0);

    // Now neither pool can give more: pool 1 has a maximum of 0, and pool 0 spends its single
    // enemy just below. What still holds the fight open is that enemy in squad 0.
    m_FightZone.m_Pools[1].m_i16Maximum = 0;
    Slots(0, {{{1, 0, 0}, 0, 1}});
    FillPool(0, 1);
    m_aSquads[0].SpawnAllNow();
    m_FightZone.Update(&m_Timer);
    EXPECT_TRUE(m_FightZone.IsRunning()) << "a squad still has an enemy";

    // Sets by hand the flags of an enemy that is beaten and has been counted, so that the squad
    // lets go of it. It gets two updates before the test insists that it is empty.
    First(m_aSquads[0])->m_ui32Flags |= CKGrpSquad::kEnemyBeaten | CKGrpSquad::kEnemyCounted;
    m_aSquads[0].Update(&m_Timer);
    m_aSquads[0].Update(&m_Timer);
    ASSERT_EQ(Members(m_aSquads[0]), 0u);
    m_FightZone.Update(&m_Timer);
    // It reports the end, then switched off, it sleeps and stops.
    EXPECT_GE(Fired(m_FightZone.m_aEvents[CKGrpFightZone::EVENT_STOPPED]), 1);
    // No stop message was sent: the zone ended the fight from its own update.
    EXPECT_FALSE(m_FightZone.IsRunning());
    EXPECT_TRUE(m_FightZone.m_ui32Flags & CKEntity::kAsleepBit);
    EXPECT_TRUE(m_aSquads[0].m_ui32Flags & CKEntity::kAsleepBit) << "its squads are off";
}

TEST_F(FightZoneSquads, StartingSwitchesTheSquadsOnAndSpawnsForScheduledFormations) {
    Slots(0, {{{1, 0, 0}, 0, 1}, {{2, 0, 0}, 0, 1}});
    Slots(1, {{{1, 0, 0}, 0, 1}});
    FillPool(0, 3);
    // The squads are put to sleep first, so that finding them awake later can only be the work of
    // the start.
    for (CKGrpSquad& squad : m_aSquads) m_Life.SetMemberActive(&squad, false, nullptr);
    m_aSquads[0].m_Schedules = {{}};
    // Only squad 0's formation is tied to the schedule. Squad 1 has a slot as well and the pool
    // holds three enemies, so squad 1 staying empty shows that the schedule matters.
    m_aSquads[0].m_Formations[0].m_i8Schedule = 0;
    m_FightZone.m_ui32InitialWave = 1;
    // This message reads a single byte, so it is sent directly and not through Send(), which
    // passes a 32-bit word.
    uint8_t ui8On = 1;
    // The fixture has already put the hero in the activation box, so arming starts the zone at
    // once, without an update in between.
    EXPECT_EQ(m_FightZone.HandleMessage(CKGrpFightZone::MSG_SET_ARMED, &ui8On), 0);
    EXPECT_EQ(m_FightZone.GetCurrentWave(), 1u);
    // The group knows the zone only while it runs. After MSG_STOP at the end of the test this has
    // to be null again.
    EXPECT_EQ(m_Group.GetFightZone(), &m_FightZone);
    EXPECT_FALSE(m_aSquads[1].m_ui32Flags & CKEntity::kAsleepBit);
    EXPECT_EQ(Members(m_aSquads[0]), 2u) << "its schedule brings its enemies at once";
    EXPECT_EQ(Members(m_aSquads[1]), 0u);
    EXPECT_EQ(Fired(m_FightZone.m_aEvents[CKGrpFightZone::EVENT_STARTED]), 1);
    m_FightZone.HandleMessage(CKGrpFightZone::MSG_STOP, nullptr);
    EXPECT_EQ(Members(m_aSquads[0]), 0u) << "sleeping squads send their enemies back";
    // Two enemies came back from squad 0 and one had never left, which makes the three that the
    // pool was filled with.
    EXPECT_EQ(PoolMembers(0), 3u);
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
}

// ---------------------------------------------------------------- queries and messages

TEST_F(FightZoneSquads, QueriesCountThePoolsAndTheSquads) {
    TwoAndThreeSlots();
    FillPool(0, 3);
    m_FightZone.m_Pools[0].m_i16Maximum = 6;
    m_FightZone.m_Pools[1].m_i16Maximum = 4;
    m_aSquads[0].SpawnAllNow();  // 2 placed
    m_aSquads[1].RequestOne(0);  // 1 pending
    m_aSquads[1].SpawnPending();  // placed
    // Set directly, so that the squads count one enemy that has not been spawned: the total
    // becomes 2 + 1 + 1 = 4, while the spawned count stays at 3.
    Counter(1, 0).m_ui8Pending = 1;
    // The height of 9 is there to be ignored. Across the ground the distance is 5, from 3 and 4,
    // while in three dimensions it would be about 10.3.
    m_FightZone.m_Points.Append(CVector3{3.0f, 9.0f, 4.0f});
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 0.0f};
    CKQueryBinding binding;
    // Starts from a fresh binding each time, so that nothing of the previous query remains, and
    // turns BindQuery's 0 for success into true. The binding is captured by reference because the
    // checks use it afterwards.
    auto bind = [&](uint32_t a_ui32Query) {
        binding = CKQueryBinding{};
        binding.m_ui32QueryId = a_ui32Query;
        return m_FightZone.BindQuery(&binding, 0) == 0;
    };
    // Selector 9 names no pool and must give 0. Pool 0 still answers 6 left after three spawns
    // whose enemies are alive, so spawning alone does not lower that number. The sums run over
    // both pools: 6 + 4 = 10.
    struct { uint32_t query, selector; int32_t answer; } ints[] = {
        {CKGrpFightZone::QUERY_POOL_TOTAL, 0, 4},  {CKGrpFightZone::QUERY_POOL_TOTAL, 9, 0},
        {CKGrpFightZone::QUERY_TOTAL, 0, 4},       {CKGrpFightZone::QUERY_POOL_SPAWNED, 0, 3},
        {CKGrpFightZone::QUERY_SPAWNED, 0, 3},     {CKGrpFightZone::QUERY_POOL_LEFT, 0, 6},
        {CKGrpFightZone::QUERY_POOL_LEFT, 1, 4},   {CKGrpFightZone::QUERY_LEFT, 0, 10},
        {CKGrpFightZone::QUERY_POOL_MAXIMUM, 1, 4}, {CKGrpFightZone::QUERY_MAXIMUM, 0, 10},
    };
    for (const auto& q : ints) {
        ASSERT_TRUE(bind(q.query)) << q.query;
        EXPECT_EQ(binding.GetInt(&m_FightZone, q.selector), q.answer) << q.query << " of " << q.selector;
    }
    // -1 marks a pool without a limit. Simply adding it up would give 6 - 1 = 5, so the sums have
    // to notice it and answer 0.
    m_FightZone.m_Pools[1].m_i16Maximum = -1;
    for (uint32_t query : {uint32_t(CKGrpFightZone::QUERY_LEFT), uint32_t(CKGrpFightZone::QUERY_MAXIMUM)}) {
        ASSERT_TRUE(bind(query));
        EXPECT_EQ(binding.GetInt(&m_FightZone, 0), 0) << "an unlimited pool makes " << query << " 0";
    }
    ASSERT_TRUE(bind(CKGrpFightZone::QUERY_HERO_DISTANCE));
    EXPECT_FLOAT_EQ(binding.GetFloat(&m_FightZone, 0), 5.0f);
    // There is only one point, and a selector past it answers 0, which cannot be told from a hero
    // standing exactly on the point.
    EXPECT_FLOAT_EQ(binding.GetFloat(&m_FightZone, 1), 0.0f);
    ASSERT_TRUE(bind(CKGrpFightZone::QUERY_HERO_IN_BOX));
    EXPECT_TRUE(binding.Evaluate(&m_FightZone, 0));

    ASSERT_TRUE(bind(CKGrpFightZone::QUERY_TIMED_REQUESTS));
    EXPECT_FALSE(binding.Evaluate(&m_FightZone, 0));
    m_aSquads[1].m_Requests.PushFront(CKSquadRequest{1, 0, 2.0f});
    // The same binding gives a new answer without being bound again, so it reads the squads at the
    // moment of the call.
    EXPECT_TRUE(binding.Evaluate(&m_FightZone, 0));
    ASSERT_TRUE(bind(CKGrpFightZone::QUERY_EMPTY));
    EXPECT_FALSE(binding.Evaluate(&m_FightZone, 0));
    m_aSquads[1].m_Requests.Clear();
    EXPECT_FALSE(binding.Evaluate(&m_FightZone, 0)) << "the squads still count enemies";
    // Clearing the requests was not enough. The zone counts as empty only when the placed enemies
    // and the pending one set by hand above are gone too.
    for (CKGrpSquad& squad : m_aSquads) squad.ReleaseAllMembers();
    Counter(1, 0).m_ui8Pending = 0;
    EXPECT_TRUE(binding.Evaluate(&m_FightZone, 0));
    // An id that is no query is refused when binding, before anything could be evaluated.
    EXPECT_FALSE(bind(12));
}

// When withParam is false the message gets a null pointer and the number in param is not used.
struct BadMessageCase {
    const char* name;
    uint16_t message;
    bool withParam;
    uint32_t param;
};
inline void PrintTo(const BadMessageCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class BadZoneMessageTest : public FightZoneSquads, public ::testing::WithParamInterface<BadMessageCase> {};

TEST_P(BadZoneMessageTest, AnswersTwoAndChangesNothing) {
    const BadMessageCase& c = GetParam();
    TwoAndThreeSlots();
    // One transfer and one move exist, so index 1 in the table is the first wrong one and not
    // merely an index into an empty list.
    m_FightZone.m_Transfers.Append(CKFightZoneTransfer{{0, 0, 0}, {0, 0, 1}, 0, 0, 2, nullptr, 1});
    m_FightZone.m_Moves.Append(CKFightZoneMove{1, 0, 0, &m_aSquads[0], &m_aSquads[1]});
    // The zone has to run here: while it is stopped a transfer plans nothing anyway, and a wrongly
    // accepted index could go unnoticed.
    Run();
    uint32_t ui32Param = c.param;
    EXPECT_EQ(m_FightZone.HandleMessage(c.message, c.withParam ? &ui32Param : nullptr), 2);
    EXPECT_TRUE(TransferNodes().empty());
    EXPECT_TRUE(MoveNodes().empty());
    // A fill request that slipped through would raise the squads' totals, which the two node lists
    // do not show.
    EXPECT_EQ(m_aSquads[0].GetTotal(0) + m_aSquads[1].GetTotal(0), 0u);
    EXPECT_TRUE(m_FightZone.IsRunning());
}

// kPools is the first index after the last pool. In the cases without a parameter the handler must
// refuse before reading it, and arming without its byte must not switch off the running zone.
INSTANTIATE_TEST_SUITE_P(
    Bad, BadZoneMessageTest,
    ::testing::Values(BadMessageCase{"TransferPastTheTransfers", CKGrpFightZone::MSG_TRANSFER, true, 1},
                      BadMessageCase{"TransferWithoutItsIndex", CKGrpFightZone::MSG_TRANSFER, false, 0},
                      BadMessageCase{"MovePastTheMoves", CKGrpFightZone::MSG_MOVE, true, 1},
                      BadMessageCase{"MoveWithoutItsIndex", CKGrpFightZone::MSG_MOVE, false, 0},
                      BadMessageCase{"FillOfAPoolPastThePools", CKGrpFightZone::MSG_REQUEST_FILL, true, kPools},
                      BadMessageCase{"FillWithoutItsPool", CKGrpFightZone::MSG_REQUEST_FILL, false, 0},
                      BadMessageCase{"ArmingWithoutItsByte", CKGrpFightZone::MSG_SET_ARMED, false, 0}),
    [](const ::testing::TestParamInfo<BadMessageCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(FightZoneSquads, RecountingStartsTheSpawnedCountsAgainFromTheSquads) {
    Slots(0, {{{1, 0, 0}, 1, 1}});
    FillPool(1, 1);
    m_aSquads[0].SpawnAllNow();
    // Both counters are given a wrong value, so the result can come only from counting again: the
    // pool gets the 1 enemy that squad 0 really has.
    m_FightZone.m_Pools[1].m_ui16Spawned = 7;
    m_FightZone.m_i32TotalSpawned = 7;
    m_Life.SetMemberActive(&m_aSquads[1], false, nullptr);
    EXPECT_EQ(m_FightZone.HandleMessage(CKGrpFightZone::MSG_RECOUNT, nullptr), 0);
    EXPECT_EQ(m_FightZone.m_Pools[1].m_ui16Spawned, 1);
    // The overall count starts again from 0 and does not take in the enemy found in the squad,
    // unlike the pool's own count.
    EXPECT_EQ(m_FightZone.m_i32TotalSpawned, 0);
    EXPECT_FALSE(m_aSquads[1].m_ui32Flags & CKEntity::kAsleepBit) << "asleep squads are switched on";
}

TEST_F(FightZoneSquads, SquadsJoinAndLeaveTheZoneAndItsComponent) {
    // The zone keeps a pointer to this local squad, and the fixture outlives the test body, so it
    // has to be removed again before the test ends.
    CKGrpSquad extra;
    m_FightZone.AddSquad(&extra);
    EXPECT_EQ(m_FightZone.GetSquadCount(), 3u);
    // The zone's component keeps its own entries, and joining or leaving has to update both
    // places.
    EXPECT_NE(m_Zone.FindSquadEntry(&extra), nullptr);
    m_FightZone.RemoveSquad(&m_aSquads[0]);
    // From squad 0, squad 1 and the extra one, removing the first leaves the extra one at index 0
    // and squad 1 at index 1. An index into the squads is therefore not stable across a removal.
    EXPECT_EQ(m_FightZone.GetSquad(0), &extra) << "the last takes its place";
    m_FightZone.RemoveSquad(&extra);
    EXPECT_EQ(m_FightZone.GetSquadCount(), 1u);
    EXPECT_EQ(m_Zone.FindSquadEntry(&extra), nullptr);
    EXPECT_EQ(m_FightZone.GetFirstSquad(&m_aSquads[1]), &m_aSquads[1]) << "the only one";
}

}  // namespace squadtest
