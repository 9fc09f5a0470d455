// The enemy group's fight seen from outside: the roles it gives new attackers, its attack
// tokens, the zone's modes frame by frame, its messages and queries, the claims of two
// zones, the hand-over of the zone target, hits and beaten enemies, and where its awake
// enemies stand.
#include <cmath>
#include <ostream>

#include "core/loading/CKBeaconSet.h"
#include "core/objects/CKQueryBinding.h"
#include "collision/grounds/CGround.h"
#include "enemies/groups/EnemyGroupFixture.h"
#include "enemies/hook/CKHkY6Enemy.h"

namespace enemygrouptest {

namespace {

// Converts the cone cases' half angles from degrees to radians, the unit HasMemberInCone is given.
constexpr float kPi = 3.14159265f;

}  // namespace

// ---------------------------------------------------------------- roles

struct RoleCase {
    const char* name;
    // 0 measures shares over the awake enemies of the zone, 1 over the asker's squad alone, and 2
    // counts nobody, so every share is 0.
    uint8_t sharing;
    uint8_t zonePercent[5];
    // Each other awake enemy: its role and whether it stands in the asker's squad.
    std::vector<std::pair<uint8_t, bool>> others;
    bool squadEntry;  // the asker's squad has an entry in the component
    // Copied into the component only when squadEntry is set; the other cases leave it empty.
    uint8_t squadPercent[5];
    // Roles run from 0 to 4, so 5, one past the last, is the answer for no role.
    uint8_t expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name on a
// failure instead of the raw bytes of the struct.
inline void PrintTo(const RoleCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class ChooseRoleTest : public EnemyGroupTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(ChooseRoleTest, AnswersTheRoleFurthestBelowItsShare) {
    const RoleCase& c = GetParam();
    // The squads serve as identities: what matters is which of the two addresses an enemy answers
    // from GetSquad.
    Noted ownSquad, otherSquad;
    m_Cpnt.m_ui8RoleSharing = c.sharing;
    std::memcpy(m_Cpnt.m_aui8RolePercent, c.zonePercent, 5);
    if (c.squadEntry) {
        // The other squad goes in first, so a lookup that simply took the first entry would miss
        // the asker's mix.
        ASSERT_TRUE(m_Cpnt.AddSquadEntry(&otherSquad));
        ASSERT_TRUE(m_Cpnt.AddSquadEntry(&ownSquad));
        // Index 1 is the asker's squad because it was added second; swapping the two calls above
        // would give the mix to the other squad.
        std::memcpy(m_Cpnt.m_SquadEntries[1].m_aui8RolePercent, c.squadPercent, 5);
    }
    Claim(CKY6FightZoneCpnt::MODE_ROLE_MIX);
    // The asker has a role of its own, which is not counted.
    FakeEnemy asker(0, &ownSquad);
    std::vector<FakeEnemy> others;
    others.reserve(c.others.size());
    for (const auto& [ui8Role, bOwnSquad] : c.others) others.emplace_back(ui8Role, bOwnSquad ? &ownSquad : &otherSquad);
    m_Group.AddAwakeMember(&asker);
    // The group is handed the addresses of the vector's elements, so this must wait until the
    // vector is complete. An element added later could move the others and leave the group with
    // stale pointers.
    for (FakeEnemy& enemy : others) m_Group.AddAwakeMember(&enemy);
    EXPECT_EQ(m_Group.ChooseRole(&asker), c.expected);
}

// In PerSquad the one squad mate puts role 0 at 100 % against 50 wanted, while role 2 stands at 0
// against 50, so the answer is 2. Were the other squad counted too, role 0 would hold 33 % and
// role 2 67 %, and role 0 would win. The lambda at the end turns the case names into test names,
// so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Roles, ChooseRoleTest,
    ::testing::Values(
        // Shares of the 4 others: role 0 75 %, role 1 25 %: role 1 is furthest below 50 %.
        RoleCase{"BelowItsShare", 0, {50, 50, 0, 0, 0}, {{0, true}, {0, true}, {0, false}, {1, false}}, false, {}, 1},
        // Role 2 is wanted and nobody holds it: it wins over role 1, further below (-35
        // against -10).
        RoleCase{"EmptyWantedWins", 0, {40, 60, 10, 0, 0}, {{0, true}, {0, true}, {0, true}, {1, true}}, false, {}, 2},
        // Two empty wanted roles: the one wanted most; the first of equals.
        RoleCase{"MostWantedEmpty", 0, {20, 40, 40, 0, 0}, {{3, true}, {4, true}}, false, {}, 1},
        // Alone, every share is 0: the role wanted most.
        RoleCase{"OneEnemy", 0, {10, 30, 30, 20, 10}, {}, false, {}, 1},
        // Nothing wanted: no role.
        RoleCase{"NothingWanted", 0, {0, 0, 0, 0, 0}, {{0, true}}, false, {}, 5},
        // Per squad: only the asker's squad counts (role 0 there, role 2 elsewhere), and
        // its entry's mix applies: role 2 is empty in the squad.
        RoleCase{"PerSquad", 1, {100, 0, 0, 0, 0}, {{0, true}, {2, false}, {2, false}}, true, {50, 0, 50, 0, 0}, 2},
        // Per squad without an entry for the asker's squad: nothing is wanted.
        RoleCase{"PerSquadWithoutEntry", 1, {100, 0, 0, 0, 0}, {{1, true}}, false, {}, 5},
        // Any other sharing counts nobody: the zone's mix on empty shares.
        RoleCase{"SharingNone", 2, {0, 0, 25, 50, 25}, {{3, true}, {3, true}}, false, {}, 3}),
    [](const ::testing::TestParamInfo<RoleCase>& a_Info) { return std::string(a_Info.param.name); });

// No zone has claimed the group here, so there is no component to read a mix from. The asker being
// awake must not matter.
TEST_F(EnemyGroupTest, ChooseRoleWithoutAZoneIsNoRole) {
    FakeEnemy asker;
    m_Group.AddAwakeMember(&asker);
    EXPECT_EQ(m_Group.ChooseRole(&asker), CKEnemyGroupMember::kNoRole);
    EXPECT_FALSE(m_Group.IsFightActive());
}

// ---------------------------------------------------------------- attack tokens

TEST_F(EnemyGroupTest, AttackTokensKeepToTheBudget) {
    // The budget for this walk: two attackers in total, one at level 0, two at level 1, none at
    // level 2, and half a second between tokens.
    m_Cpnt.m_fAttackInterval = 0.5f;
    m_Cpnt.m_ui32MaxAttackers = 2;
    m_Cpnt.m_aui32MaxPerLevel[0] = 1;
    m_Cpnt.m_aui32MaxPerLevel[1] = 2;
    m_Cpnt.m_aui32MaxPerLevel[2] = 0;
    EXPECT_FALSE(m_Group.CanTakeAttackToken(0)) << "no zone, no tokens";
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);

    EXPECT_TRUE(m_Group.CanTakeAttackToken(0));
    EXPECT_FALSE(m_Group.CanTakeAttackToken(2)) << "level 2 allows none";
    // Level 3 is given no limit in this test and is refused as well.
    EXPECT_FALSE(m_Group.CanTakeAttackToken(3));
    // Taking a token does two things: it counts the attacker in the total and at its level, and it
    // adds the interval to the timer, here 0 + 0.5.
    m_Group.TakeAttackToken(0);
    EXPECT_FLOAT_EQ(m_Group.m_fAttackTimer, 0.5f);
    EXPECT_FALSE(m_Group.CanTakeAttackToken(1)) << "the interval has not passed";
    // Exactly one interval passes, 0.5 - 0.5 = 0. A timer at 0 already counts as open, so the
    // refusal for level 0 below comes from its limit and not from the time.
    Frame(0.5f);
    EXPECT_FALSE(m_Group.CanTakeAttackToken(0)) << "level 0 is full";
    EXPECT_TRUE(m_Group.CanTakeAttackToken(1));
    m_Group.TakeAttackToken(1);
    Frame(0.5f);
    // Level 1 holds one of its two tokens and the timer is back at 0, so it is the total of two
    // that refuses this one.
    EXPECT_FALSE(m_Group.CanTakeAttackToken(1)) << "two attack at once";
    // The caller names the level it took the token at; the total goes from 2 to 1 and level 0 from
    // 1 to 0.
    m_Group.ReleaseAttackToken(0);
    EXPECT_EQ(m_Group.m_ui32AttackerCount, 1u);
    EXPECT_EQ(m_Group.m_aui32LevelAttackers[0], 0u);
    EXPECT_TRUE(m_Group.CanTakeAttackToken(0));

    // Releases past 0 (tokens taken before a new claim) stay at 0.
    m_Group.ReleaseAttackToken(0);
    // The release before this one took the total from 1 to 0 while level 0 was already empty. This
    // one finds both at 0. The counts are unsigned, so a plain decrement would wrap to 4294967295
    // and block further tokens.
    m_Group.ReleaseAttackToken(0);
    EXPECT_EQ(m_Group.m_ui32AttackerCount, 0u);
    EXPECT_EQ(m_Group.m_aui32LevelAttackers[0], 0u);
}

TEST_F(EnemyGroupTest, AnIntervalAddedToANegativeTimerMayLeaveItOpen) {
    m_Cpnt.m_fAttackInterval = 0.5f;
    // A budget of five at both limits leaves the timer as the only thing that could refuse a token
    // here.
    m_Cpnt.m_ui32MaxAttackers = 5;
    m_Cpnt.m_aui32MaxPerLevel[1] = 5;
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    m_Group.TakeAttackToken(1);
    Frame(2.0f);  // a long frame: 0.5 - 2
    EXPECT_FLOAT_EQ(m_Group.m_fAttackTimer, -1.5f);
    m_Group.TakeAttackToken(1);
    EXPECT_FLOAT_EQ(m_Group.m_fAttackTimer, -1.0f);
    EXPECT_TRUE(m_Group.CanTakeAttackToken(1));
    Frame(0.1f);  // a timer at or below 0 is left alone
    EXPECT_FLOAT_EQ(m_Group.m_fAttackTimer, -1.0f);
}

// ---------------------------------------------------------------- modes, frame by frame

TEST_F(EnemyGroupTest, AHitSustainedFightEndsWhenTheLingerTimeRunsOut) {
    m_Cpnt.m_fLingerTime = 1.0f;
    Claim(CKY6FightZoneCpnt::MODE_HIT_SUSTAINED);
    EXPECT_FALSE(m_Group.IsFightActive()) << "it starts with the first hit";
    // This enemy is not added to the awake ones; OnMemberHit works from the pointer it is given.
    FakeEnemy enemy(1, nullptr);
    m_Group.OnMemberHit(&enemy);
    EXPECT_TRUE(m_Group.IsFightActive());
    // The hit lists lie one after another by role, so the enemy's role 1 selects EVENT_ROLE_HIT +
    // 1.
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_ROLE_HIT + 1), 1);
    // The hit set the timer to the linger time. It runs 1.0, 0.4, -0.2 over these two frames, and
    // the fight outlives the frame that crosses 0.
    Frame(0.6f);
    Frame(0.6f);
    EXPECT_TRUE(m_Group.IsFightActive()) << "the timer went below 0 this frame";
    // The length of this frame does not matter: the end comes from finding the timer already below
    // 0 when the frame begins.
    Frame(0.01f);
    EXPECT_FALSE(m_Group.IsFightActive());

    // The same timer does not end a counted fight.
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    Frame(5.0f);
    EXPECT_TRUE(m_Group.IsFightActive());
}

TEST_F(EnemyGroupTest, ACountedFightShowsItsCounterEveryFrame) {
    m_Cpnt.m_pCounter = &m_Counter;
    // A value other than the initial 3, so that the reset by the claim can be seen.
    m_Counter.m_i32Value = 9;
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    EXPECT_EQ(m_Counter.m_i32Value, 3) << "the claim sets the counter to its initial value";
    EXPECT_TRUE(m_Group.IsFightActive());
    Frame(0.1f);
    m_Counter.m_i32Value = 2;
    Frame(0.1f);
    // Two frames give two entries, each with the counter's value at that time. The claim itself
    // reports nothing to the game manager.
    EXPECT_EQ(m_Game.m_EnemyCounts, (std::vector<int32_t>{3, 2}));
}

TEST_F(EnemyGroupTest, ATimedGoalProgressesOnceArmedAndStopsWhilePaused) {
    RecordingCounterFx fx;
    Noted node;
    m_Cpnt.m_pCounterFx = &fx;
    m_Cpnt.m_pCounter = &m_Counter;
    // Progress is kept in seconds up to this duration, while the effect is shown the fraction: 0.5
    // s of 2.0 s is 0.25.
    m_Cpnt.m_fGoalDuration = 2.0f;
    Claim(CKY6FightZoneCpnt::MODE_TIMED_GOAL);
    EXPECT_FALSE(m_Group.IsFightActive());
    // A full second passes before arming and must not count; the progress starts from 0 when it is
    // armed.
    Frame(1.0f);
    EXPECT_TRUE(fx.m_Values.empty()) << "nothing before the progress is armed";
    EXPECT_FALSE(m_Group.IsProgressArmed());

    FakeEnemy enemy;
    // The effect is placed on the node the arming enemy answers from GetEffectNode, so the node
    // has to be set before ArmProgress.
    enemy.m_pNode = &node;
    m_Group.ArmProgress(&enemy);
    EXPECT_TRUE(m_Group.IsProgressArmed());
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_PROGRESS_ARMED), 1);
    // The order matters to this check: the effect is placed before it is spawned, and then shown
    // 0.
    EXPECT_EQ(fx.m_Calls, (std::vector<std::string>{"Place", "Spawn"}));
    EXPECT_EQ(fx.m_pPlacedOn, &node);
    EXPECT_EQ(fx.m_Values, (std::vector<float>{0.0f}));

    Frame(0.5f);
    EXPECT_FLOAT_EQ(fx.m_Values.back(), 0.25f);
    // The message's data is a pointer to one byte, hence the two variables.
    uint8_t ui8On = 1, ui8Off = 0;
    EXPECT_EQ(m_Group.HandleMessage(CKGrpY6Enemy::MSG_PAUSE, &ui8On), 0);
    // Paused, this half second adds nothing, and the progress stays at the 0.5 s gathered before.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(m_Group.m_fProgress, 0.5f);
    m_Group.HandleMessage(CKGrpY6Enemy::MSG_PAUSE, &ui8Off);
    Frame(1.0f);
    // The progress goes 0.5 + 1.0 + 0.5 = 2.0, the full duration. As with the linger timer,
    // reaching the limit takes effect in the next frame, so the fight is still inactive here and
    // no enemy count has been shown.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(m_Group.m_fProgress, 2.0f);
    EXPECT_FALSE(m_Group.IsFightActive());
    EXPECT_TRUE(m_Game.m_EnemyCounts.empty());

    Frame(0.1f);  // the goal is reached
    EXPECT_TRUE(m_Group.IsFightActive());
    EXPECT_EQ(fx.m_Calls.back(), "Release");
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_GOAL_REACHED), 1);
    EXPECT_EQ(m_Game.m_EnemyCounts, (std::vector<int32_t>{3})) << "then the counter is shown";
    // The goal event fires once. From here on the zone behaves like a counted fight and shows its
    // counter again in this frame.
    Frame(0.1f);
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_GOAL_REACHED), 1);
    EXPECT_EQ(m_Game.m_EnemyCounts.size(), 2u);
}

// The recording device stands on step 3 with note 2 and answers -1 for another step, so a 2 in the
// notes shows that the group looked up the current step. With no device linked, or with two, the
// enemies are told 4 instead.
TEST_F(EnemyGroupTest, ARhythmZoneTellsEveryAwakeEnemyTheNote) {
    FakeEnemy a, b;
    Wake({&a, &b});
    RecordingDevice first, second;
    Claim(CKY6FightZoneCpnt::MODE_RHYTHM);
    Frame(0.1f);  // no device: note 4
    // The link is written straight into the group after the claim, in place of a device
    // registering itself.
    m_Group.m_apRhythmLinks[0] = &first;
    Frame(0.1f);  // the first device's current step
    m_Group.m_apRhythmLinks[1] = &second;
    Frame(0.1f);  // a second device: note 4
    EXPECT_EQ(a.m_Notes, (std::vector<int32_t>{4, 2, 4}));
    EXPECT_EQ(b.m_Notes, a.m_Notes);

    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    Frame(0.1f);
    EXPECT_EQ(a.m_Notes.size(), 3u) << "other modes tell no note";
}

TEST_F(EnemyGroupTest, RhythmDevicesHearHitsOnEnemiesOfRolesOtherThan4) {
    RecordingDevice first, second;
    HeroObject hero;
    Claim(CKY6FightZoneCpnt::MODE_RHYTHM);
    m_Group.m_apRhythmLinks[0] = &first;
    m_Group.m_apRhythmLinks[1] = &second;
    FakeEnemy heavy(2, nullptr), light(3, nullptr), drummer(4, nullptr);
    // Type 3 reaches the devices as a heavy hit, type 2 as a light one.
    heavy.m_ui8Type = 3;
    heavy.m_Position = CVector3{5.0f, 0.0f, 0.0f};
    heavy.m_pAttacker = &hero;
    light.m_ui8Type = 2;
    m_Group.OnMemberHit(&heavy);
    m_Group.OnMemberHit(&light);
    m_Group.OnMemberHit(&drummer);
    using Hit = std::tuple<uint8_t, bool, float, CKObject*>;
    // Each entry is the role, the heavy flag, the x of the enemy's position and its attacker. The
    // light enemy keeps the defaults, x 0 and no attacker; the enemy of role 4 leaves no entry.
    const std::vector<Hit> expected{Hit{2, true, 5.0f, &hero}, Hit{3, false, 0.0f, nullptr}};
    EXPECT_EQ(first.m_Hits, expected);
    EXPECT_EQ(second.m_Hits, expected);
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_ROLE_HIT + 2), 1);
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_ROLE_HIT + 3), 1);
    EXPECT_EQ(m_Triggers.m_Signals.size(), 2u) << "role 4 fires no list";
}

// ---------------------------------------------------------------- messages and queries

struct MessageCase {
    uint16_t message;
    uint8_t value;
    // The fight bits set before the message is sent. Cases start with bits already on, to show
    // which ones a message leaves alone.
    uint32_t flagsBefore;
    uint32_t flagsAfter;
    // The timer starts at 2.0, so 2.0 here means the message left it alone.
    float lingerAfter;
    // The pause starts at 7, a value none of the messages write, so 7 here means it was not
    // touched.
    uint8_t pauseAfter;
};
// The unary plus turns the byte into an int; without it the stream would print a character. The
// base goes back to decimal before the value.
inline void PrintTo(const MessageCase& a_Case, std::ostream* a_pOut) {
    *a_pOut << std::hex << "message 0x" << a_Case.message << " byte " << std::dec << +a_Case.value;
}

class EnemyGroupMessageTest : public EnemyGroupTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(EnemyGroupMessageTest, SetsTheFightBitsAndThePause) {
    const MessageCase& c = GetParam();
    m_Group.m_ui32FightFlags = c.flagsBefore;
    m_Group.m_fLingerTimer = 2.0f;
    m_Group.m_ui8Pause = 7;
    uint8_t ui8Value = c.value;
    EXPECT_EQ(m_Group.HandleMessage(c.message, &ui8Value), 0);
    EXPECT_EQ(m_Group.m_ui32FightFlags, c.flagsAfter);
    EXPECT_FLOAT_EQ(m_Group.m_fLingerTimer, c.lingerAfter);
    EXPECT_EQ(m_Group.m_ui8Pause, c.pauseAfter);
}

// 0x1305 with 1 sets both low bits, 0x8 | 0x3 = 0xB; with 0 it clears them, 0xB to 0x8, and also
// sets the linger timer to 0. 0x1306 switches bit 0x2 alone, 0x1 to 0x3 and back, and leaves the
// timer. 0x1307 writes the pause and no bits. The first three messages copy their byte to the
// pause, while 0x0940 is answered with 0 and changes none of the three fields.
INSTANTIATE_TEST_SUITE_P(
    Messages, EnemyGroupMessageTest,
    ::testing::Values(MessageCase{0x1305, 1, 0x8, 0xB, 2.0f, 1}, MessageCase{0x1305, 0, 0xB, 0x8, 0.0f, 0},
                      MessageCase{0x1306, 1, 0x1, 0x3, 2.0f, 1}, MessageCase{0x1306, 0, 0x3, 0x1, 2.0f, 0},
                      MessageCase{0x1307, 1, 0x3, 0x3, 2.0f, 1}, MessageCase{0x1307, 0, 0x0, 0x0, 2.0f, 0},
                      MessageCase{0x0940, 1, 0x3, 0x3, 2.0f, 7}));

// The answers differ: 2 for a known message that lacks its byte, 1 for a message the group does
// not know. Neither touches the fight bits.
TEST_F(EnemyGroupTest, MessagesWithoutTheirByteOrUnknownAreNotConsumed) {
    EXPECT_EQ(m_Group.HandleMessage(CKGrpY6Enemy::MSG_FIGHT, nullptr), 2);
    EXPECT_EQ(m_Group.HandleMessage(0x1308, nullptr), 1);
    EXPECT_EQ(m_Group.m_ui32FightFlags, 0u);
}

class BeaconStateTest : public EnemyGroupTest {
protected:
    // The base set-up runs first because it installs the game manager and triggers. The records
    // are then filled with 1 to 30, which puts the states at 1 to 8, 11 to 18 and 21 to 28.
    void SetUp() override {
        EnemyGroupTest::SetUp();
        // Records of 10 bytes, of which the first 8 are the state.
        for (uint8_t i = 0; i < sizeof(m_aui8Records); ++i) m_aui8Records[i] = static_cast<uint8_t>(i + 1);
        // The set works directly on the fixture's array, so a test can clear the records or look
        // at them without going through the set.
        m_Set.m_pData = m_aui8Records;
        // Three records of 10 bytes match the 30 bytes of the array; change these together.
        m_Set.m_ui32Count = 3;
        m_Set.m_ui8RecordSize = 10;
        ASSERT_TRUE(m_Buffer.Create(64, 64));
    }
    // Sends one beacon message with a fresh request. The iterator is set to the start of the set
    // before the group sees it, so each call begins at the first record. The answer is the
    // message's result; the count the group left in the request comes back through the last
    // parameter.
    int Transfer(uint16_t a_ui16Message, uint32_t a_ui32Count, CKStream* a_pStream, uint32_t* a_pui32CountAfter) {
        CKBeaconTransfer transfer{a_pStream, &m_Set, a_ui32Count, {}, 0};
        CKBeaconSet::InitIterator(&m_Set, &transfer.m_Iterator);
        const int iResult = m_Group.HandleMessage(a_ui16Message, &transfer);
        *a_pui32CountAfter = transfer.m_ui32Count;
        return iResult;
    }
    uint8_t m_aui8Records[30] = {};
    CKBeaconSet m_Set;
    CKMemoryBuffer m_Buffer;
};

TEST_F(BeaconStateTest, WritingNoBeaconWritesNothingAndUsesTheCountUp) {
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&m_Buffer, 0, 0));
    uint32_t ui32After = 0;
    EXPECT_EQ(Transfer(CKGrpY6EnemyBase::MSG_BEACONS_WRITE, 0, &writer, &ui32After), 0);
    writer.Close();
    EXPECT_EQ(m_Buffer.GetSize(), 0u);
    // The group counts down in the request itself and goes one step past 0, where an unsigned 0 -
    // 1 wraps to UINT32_MAX. A request must therefore be given its count anew before it is sent
    // again.
    EXPECT_EQ(ui32After, UINT32_MAX);
}

TEST_F(BeaconStateTest, BeaconStatesGoOutAndComeBackEightBytesEach) {
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&m_Buffer, 0, 0));
    uint32_t ui32After = 0;
    EXPECT_EQ(Transfer(CKGrpY6EnemyBase::MSG_BEACONS_WRITE, 2, &writer, &ui32After), 0);
    writer.Close();
    const std::vector<uint8_t> written(m_Buffer.GetData(), m_Buffer.GetData() + m_Buffer.GetSize());
    // Bytes 9 and 10 of the first record are skipped, and the second record goes on at 11. The
    // third record is not asked for.
    EXPECT_EQ(written, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(ui32After, UINT32_MAX);

    // Cleared so that what stands in the records afterwards can only have come from the stream.
    std::memset(m_aui8Records, 0, sizeof(m_aui8Records));
    CKMemoryStream reader;
    reader.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(reader.Open(&m_Buffer, 0, 0));
    EXPECT_EQ(Transfer(CKGrpY6EnemyBase::MSG_BEACONS_READ, 2, &reader, &ui32After), 0);
    EXPECT_FALSE(reader.HasReadError());
    reader.Close();
    // Index 7 is the last state byte of the first record and index 17 that of the second, which
    // starts at 10.
    EXPECT_EQ(m_aui8Records[7], 8);
    EXPECT_EQ(m_aui8Records[8], 0) << "bytes past the state are not touched";
    EXPECT_EQ(m_aui8Records[17], 18);
}

TEST_F(BeaconStateTest, ReadingMoreBeaconsThanTheSetHoldsIsRefused) {
    CKMemoryStream reader;
    reader.SetAccess(CKStream::ACCESS_READ);
    // Four states need 4 * 8 = 32 bytes, so 40 are enough. The stream does not run dry, and the
    // refusal comes from the set holding three records.
    m_Buffer.SetSize(40);
    ASSERT_TRUE(reader.Open(&m_Buffer, 0, 0));
    uint32_t ui32After = 0;
    // The message still answers 0; the refusal shows in the stream's read error and in the record
    // error text.
    EXPECT_EQ(Transfer(CKGrpY6EnemyBase::MSG_BEACONS_READ, 4, &reader, &ui32After), 0);
    EXPECT_TRUE(reader.HasReadError());
    EXPECT_TRUE(RefusedAs("enemy group beacons")) << LastRecordError();
    reader.Close();
}

TEST_F(EnemyGroupTest, QueriesAnswerTheFightAndTheZoneFlag) {
    CKQueryBinding fight, flag, other;
    fight.m_ui32QueryId = CKGrpY6Enemy::QUERY_FIGHT_ACTIVE;
    flag.m_ui32QueryId = CKGrpY6Enemy::QUERY_ZONE_FLAG;
    // An id the group does not answer: BindQuery returns 1 and leaves the binding unbound.
    other.m_ui32QueryId = 102;
    EXPECT_EQ(m_Group.BindQuery(&fight, 0), 0);
    EXPECT_EQ(m_Group.BindQuery(&flag, 0), 0);
    EXPECT_EQ(m_Group.BindQuery(&other, 0), 1);
    EXPECT_FALSE(other.IsBound());
    // Binding works before there is a zone. Evaluating looks at the group's state at that moment,
    // so the same bindings answer differently after the claim and after the release below.
    EXPECT_FALSE(fight.Evaluate(&m_Group, 0));
    EXPECT_FALSE(flag.Evaluate(&m_Group, 0));
    m_Cpnt.m_ui8Flag = 1;
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    EXPECT_TRUE(fight.Evaluate(&m_Group, 0));
    EXPECT_TRUE(flag.Evaluate(&m_Group, 0));
    m_Group.ClearFightZone(&m_Zone);
    EXPECT_FALSE(fight.Evaluate(&m_Group, 0));
    // The component's flag is still 1, but without a zone the group no longer reads it.
    EXPECT_FALSE(flag.Evaluate(&m_Group, 0));
}

// ---------------------------------------------------------------- claims

TEST_F(EnemyGroupTest, ASecondZoneReplacesTheRulesButNotTheClaim) {
    // The modes are set by hand because Claim works on the first zone only.
    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_COUNTED;
    m_OtherCpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_HIT_SUSTAINED;
    m_Group.SetFightZone(&m_Zone);
    EXPECT_TRUE(m_Group.IsFightActive());
    m_Group.SetFightZone(&m_OtherZone);
    // The claim stays with the zone that came first, while the component is replaced, so the two
    // can belong to different zones.
    EXPECT_EQ(m_Group.GetFightZone(), &m_Zone);
    EXPECT_EQ(m_Group.GetZoneCpnt(), &m_OtherCpnt);
    EXPECT_FALSE(m_Group.IsFightActive()) << "the hit-sustained rules wait for a hit";

    // The first zone lets go: the claim goes, the second zone's rules stay.
    m_Group.ClearFightZone(&m_Zone);
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
    EXPECT_EQ(m_Group.GetZoneCpnt(), &m_OtherCpnt);
    // This zone never held the claim, but its component is the one in use, so letting go removes
    // the component and clears the fight bits.
    m_Group.ClearFightZone(&m_OtherZone);
    EXPECT_EQ(m_Group.GetZoneCpnt(), nullptr);
    EXPECT_EQ(m_Group.m_ui32FightFlags, 0u);
}

// The two calls go different distances: PlaceFromState drops the component, the rhythm links and
// the running fight but keeps the claiming zone, and ResetToInitial drops the claim too.
TEST_F(EnemyGroupTest, ResetAndPlacementForgetTheFight) {
    RecordingDevice device;
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    m_Group.m_apRhythmLinks[0] = &device;
    m_Group.PlaceFromState();
    EXPECT_EQ(m_Group.GetZoneCpnt(), nullptr);
    EXPECT_EQ(m_Group.m_apRhythmLinks[0], nullptr);
    EXPECT_FALSE(m_Group.IsFightActive());
    EXPECT_EQ(m_Group.GetFightZone(), &m_Zone) << "placement keeps the claim";
    m_Group.ResetToInitial();
    EXPECT_EQ(m_Group.GetFightZone(), nullptr);
}

TEST_F(EnemyGroupTest, ZoneAnswersNeedAComponent) {
    EXPECT_FALSE(m_Group.IsZoneMode2());
    EXPECT_FLOAT_EQ(m_Group.GetHandOverDelay(), 0.0f);
    EXPECT_EQ(m_Group.GetZoneTarget(), nullptr);
    EXPECT_EQ(m_Group.GetZoneByte(), 0);
    // Without a component the request to run is ignored, so a caller cannot start a fight before a
    // zone has claimed the group.
    m_Group.SetFightRunning(true);
    EXPECT_FALSE(m_Group.IsFightActive());
    Noted target;
    m_Cpnt.m_pTarget = &target;
    m_Cpnt.m_fHandOverDelay = 1.5f;
    m_Cpnt.m_ui8RoleFlag = 1;
    Claim(CKY6FightZoneCpnt::MODE_ROLE_MIX);
    EXPECT_TRUE(m_Group.IsZoneMode4());
    EXPECT_FALSE(m_Group.IsZoneMode1());
    EXPECT_FLOAT_EQ(m_Group.GetHandOverDelay(), 1.5f);
    EXPECT_EQ(m_Group.GetZoneTarget(), &target);
    EXPECT_EQ(m_Group.GetZoneByte(), 1);
    m_Group.SetFightRunning(false);
    EXPECT_FALSE(m_Group.IsFightActive());
    m_Group.SetFightRunning(true);
    EXPECT_TRUE(m_Group.IsFightActive());
    m_Group.FireTargetEvent(1);
    m_Group.FireTargetEvent(2);  // beyond the two target lists
    EXPECT_EQ(Fired(CKGrpY6Enemy::EVENT_TARGET_1), 1);
    // One signal in total: index 2 fired nothing, and neither did the switching of the fight
    // above.
    EXPECT_EQ(m_Triggers.m_Signals.size(), 1u);
}

// ---------------------------------------------------------------- the zone target

class HandOverTest : public EnemyGroupTest {
protected:
    // The link order decides who is asked first: m_First comes before m_Second in the target
    // group. The group and the delay are in place before the claim.
    void SetUp() override {
        EnemyGroupTest::SetUp();
        m_Targets.Link({&m_First, &m_Second});
        m_Cpnt.m_pTargetGroup = &m_Targets;
        m_Cpnt.m_fHandOverDelay = 1.0f;
        Claim(CKY6FightZoneCpnt::MODE_ZONE_TARGET);
    }
    TestGroup m_Targets;
    FakeEnemy m_First, m_Second;
};

// The delay runs 1.0, 0.6, 0.2, -0.2 over three steps of 0.4 and blocks the hand-over meanwhile.
// The step after that opens it and loads the full second again.
TEST_F(HandOverTest, TheDelayBlocksTheHandOverThenTheHolderKeepsTheTarget) {
    m_Group.SetTargetHolder(&m_First);
    m_Group.UpdateTargetHandOver(&m_Timer);  // no delay yet: the holder is the first free one
    EXPECT_FALSE(m_Group.IsHandOverBlocked());
    EXPECT_FLOAT_EQ(m_Group.m_fHandOverDelay, 1.0f);
    // UpdateTargetHandOver is called directly here, so the frame time is set by hand; Frame does
    // both.
    m_Timer.m_afDelta[0] = 0.4f;
    m_Group.UpdateTargetHandOver(&m_Timer);
    EXPECT_TRUE(m_Group.IsHandOverBlocked());
    Frame(0.4f);
    Frame(0.4f);
    EXPECT_TRUE(m_Group.IsHandOverBlocked()) << "the delay went below 0 this frame";
    Frame(0.4f);
    EXPECT_FALSE(m_Group.IsHandOverBlocked());
    EXPECT_FLOAT_EQ(m_Group.m_fHandOverDelay, 1.0f);
    // The holder is itself the first free enemy of the group, so there is nobody to pass the
    // target to and no request is made.
    EXPECT_TRUE(m_First.m_Requests.empty());
}

TEST_F(HandOverTest, TheFirstFreeEnemyAsksABusyHolder) {
    // Blocked with no delay left, which makes the next frame decide the hand-over.
    m_Group.m_ui8HandOverBlocked = 1;
    m_First.m_bFree = false;  // recovering: the second is the first free one
    m_Group.SetTargetHolder(&m_First);
    Frame(0.1f);
    EXPECT_FALSE(m_Group.IsHandOverBlocked()) << "a recovering holder is not asked";
    EXPECT_TRUE(m_Second.m_Requests.empty());

    m_First.m_bFree = true;
    // Now the holder is second in the list and the first free enemy is someone else, the situation
    // in which a request is made.
    m_Group.SetTargetHolder(&m_Second);
    m_Group.m_ui8HandOverBlocked = 1;
    // The frame above loaded the delay again; at 0 the next frame decides at once instead of
    // counting down.
    m_Group.m_fHandOverDelay = 0.0f;
    m_First.m_bTakesTarget = false;
    Frame(0.1f);
    // The request reaches m_First with the holder m_Second as its argument. A single entry also
    // shows that m_First was not asked while it was recovering.
    EXPECT_EQ(m_First.m_Requests, (std::vector<CKEnemyGroupMember*>{&m_Second}));
    EXPECT_TRUE(m_Group.IsHandOverBlocked()) << "the holder kept it";
    m_First.m_bTakesTarget = true;
    // The request is repeated in the next frame while the hand-over stays blocked; this time the
    // answer is true and the block ends.
    Frame(0.1f);
    EXPECT_FALSE(m_Group.IsHandOverBlocked());
}

TEST_F(HandOverTest, GivingTheTargetUpOpensABlockedHandOver) {
    m_Group.m_ui8HandOverBlocked = 1;
    // Some delay is left on purpose: dropping the holder does not wait for it but opens the
    // hand-over and loads the component's full delay.
    m_Group.m_fHandOverDelay = 0.2f;
    m_Group.SetTargetHolder(nullptr);
    EXPECT_FALSE(m_Group.IsHandOverBlocked());
    EXPECT_FLOAT_EQ(m_Group.m_fHandOverDelay, 1.0f);
    EXPECT_EQ(m_Group.GetTargetHolder(), nullptr);
}

TEST_F(HandOverTest, ACandidateIsAnotherFreeEnemyThatTakesTheTarget) {
    // The search passes over the enemy it is called for, so m_First gets no request although it is
    // free and comes first.
    EXPECT_EQ(m_Group.FindTargetCandidate(&m_First), &m_Second);
    EXPECT_TRUE(m_First.m_Requests.empty());
    m_Second.m_bTakesTarget = false;
    // A refusal leaves no candidate; the search does not fall back to the enemy it is called for.
    EXPECT_EQ(m_Group.FindTargetCandidate(&m_First), nullptr);
    EXPECT_EQ(m_Group.FindTargetCandidate(&m_Second), &m_First);
    // Without a target group there is no list to search, so the answer is null even though m_First
    // would take the target.
    m_Cpnt.m_pTargetGroup = nullptr;
    EXPECT_EQ(m_Group.FindTargetCandidate(&m_Second), nullptr);
}

// ---------------------------------------------------------------- hits and beaten enemies

TEST_F(EnemyGroupTest, AnArenaScoresHitsForTheHeroBehindThem) {
    RecordingArena arena;
    HeroObject hero;
    hero.m_bDouble = true;
    FakeEnemy held, struck, thrownByNobody;
    held.m_pHolder = &hero;
    struck.m_pAttacker = &held;  // swung by the hero holding it
    struck.m_ui8HitKind = 12;
    m_Cpnt.m_pArena = &arena;
    Claim(CKY6FightZoneCpnt::MODE_ARENA);
    m_Group.OnMemberHit(&struck);
    // The attacker is neither a hero nor held by one, so there is nobody to credit and the arena
    // hears nothing.
    thrownByNobody.m_pAttacker = &struck;  // an enemy nobody holds
    m_Group.OnMemberHit(&thrownByNobody);
    ASSERT_EQ(arena.m_Hits.size(), 1u);
    // The hero is credited, not the enemy used as a weapon. The kind 12 comes from the enemy that
    // was hit, the double flag from the hero.
    EXPECT_EQ(arena.m_Hits[0], std::make_tuple(static_cast<CKObject*>(&hero), uint8_t{12}, true));

    m_Group.OnMemberStruckTarget(&struck, &hero);
    EXPECT_EQ(arena.m_Raised, (std::vector<CKObject*>{&hero}));
    // The mode is changed on the component without a new claim, so the group must look it up at
    // the time of the call.
    m_Cpnt.m_ui32Mode = CKY6FightZoneCpnt::MODE_COUNTED;
    m_Group.OnMemberStruckTarget(&struck, &hero);
    EXPECT_EQ(arena.m_Raised.size(), 1u);
}

TEST_F(EnemyGroupTest, BeatingTheLastCountedEnemyEndsTheFight) {
    m_Cpnt.m_pCounter = &m_Counter;
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    FakeEnemy enemy;
    // A null enemy is ignored: of these three calls two count, 3 - 2 = 1. The same enemy passed
    // twice counts twice, so callers must report a beaten enemy once.
    m_Group.OnMemberBeaten(nullptr);
    m_Group.OnMemberBeaten(&enemy);
    m_Group.OnMemberBeaten(&enemy);
    EXPECT_EQ(m_Counter.m_i32Value, 1);
    EXPECT_TRUE(m_Group.IsFightActive());
    EXPECT_TRUE(m_Game.m_EnemyCounts.empty());
    m_Group.OnMemberBeaten(&enemy);
    // No frame has run, so this 0 was sent by the last call itself. The display does not have to
    // wait for the next update.
    EXPECT_EQ(m_Game.m_EnemyCounts, (std::vector<int32_t>{0}));
    EXPECT_FALSE(m_Group.IsFightActive());
}

TEST_F(EnemyGroupTest, KnockedOutEnemiesAreSpentFromThePoolsAndTheCounter) {
    // A pool that can give two enemies.
    m_Zone.m_Pools.Append(CKFightZonePool{nullptr, 0, 2, 0});
    m_Cpnt.m_pCounter = &m_Counter;
    EXPECT_FALSE(m_Group.CountKnockedOut(2)) << "no zone holds the group";
    Claim(CKY6FightZoneCpnt::MODE_COUNTED);
    // Set after the claim, because the claim puts the counter back to its initial 3.
    m_Counter.m_i32Value = 5;
    // The kills are reported as asked, 3, while the counter loses only what the pool gives, 5 - 2
    // = 3.
    EXPECT_FALSE(m_Group.CountKnockedOut(3));
    EXPECT_EQ(m_Game.m_Kills, (std::vector<int32_t>{3}));
    EXPECT_EQ(m_Counter.m_i32Value, 3) << "the pool could give only 2";
    EXPECT_FALSE(m_Group.CountKnockedOut(1)) << "the pool is spent";
    // A spent pool stops the kill report as well. The call made before the claim left no entry
    // either.
    EXPECT_EQ(m_Game.m_Kills.size(), 1u);

    // With -1 the pool has no limit: all 3 are taken, 3 - 3 = 0, and the empty counter ends the
    // fight.
    m_Zone.m_Pools[0].m_i16Maximum = -1;
    EXPECT_TRUE(m_Group.CountKnockedOut(3));
    EXPECT_EQ(m_Counter.m_i32Value, 0);
    EXPECT_FALSE(m_Group.IsFightActive());
}

// ---------------------------------------------------------------- where the enemies stand

struct ConeCase {
    const char* name;
    CVector3 member;
    // Measured from the axis to one side, so 30 describes a cone 60 degrees wide.
    float halfAngleDegrees;
    float range;
    bool expected;
};
inline void PrintTo(const ConeCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class ConeTest : public EnemyGroupTest, public ::testing::WithParamInterface<ConeCase> {};

TEST_P(ConeTest, CountsEnemiesInsideTheRangeAndTheAngle) {
    const ConeCase& c = GetParam();
    FakeEnemy far, member;
    // This enemy is out of range in all cases and is woken first, so the search has to go on past
    // a member that does not fit.
    far.m_Position = CVector3{0.0f, 0.0f, -50.0f};
    member.m_Position = c.member;
    Wake({&far, &member});
    // The cone starts at (1, 0, 1) and looks along +z; the angle goes in as radians.
    EXPECT_EQ(m_Group.HasMemberInCone(1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, c.halfAngleDegrees * kPi / 180.0f, c.range),
              c.expected);
}

// A member on the point itself has no direction and counts as lying at 90 degrees: 90 and 120 take
// it, 80 does not. Ahead, the distance is 3 - 1 = 2, inside 2.5 but not inside 2.0, so the range
// itself is excluded. Off the axis the offset is (2, 0, 2), which is 45 degrees at a distance of
// about 2.83: outside 30, inside 50.
INSTANTIATE_TEST_SUITE_P(
    Cone, ConeTest,
    ::testing::Values(ConeCase{"AtThePointWithARightAngle", {1.0f, 0.0f, 1.0f}, 90.0f, 0.5f, true},
                      ConeCase{"AtThePointWithAWiderAngle", {1.0f, 0.0f, 1.0f}, 120.0f, 0.5f, true},
                      ConeCase{"AtThePointWithANarrowerAngle", {1.0f, 0.0f, 1.0f}, 80.0f, 0.5f, false},
                      ConeCase{"AheadInRange", {1.0f, 0.0f, 3.0f}, 30.0f, 2.5f, true},
                      ConeCase{"AheadAtTheRange", {1.0f, 0.0f, 3.0f}, 30.0f, 2.0f, false},
                      ConeCase{"OffTheAxis", {3.0f, 0.0f, 3.0f}, 30.0f, 5.0f, false},
                      ConeCase{"OffTheAxisInAWideCone", {3.0f, 0.0f, 3.0f}, 50.0f, 5.0f, true},
                      ConeCase{"Behind", {1.0f, 0.0f, -1.0f}, 90.0f, 5.0f, false}),
    [](const ::testing::TestParamInfo<ConeCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(EnemyGroupTest, NearnessIgnoresHeight) {
    FakeEnemy high;
    // On the ground plane this is a distance of 1; with the height it would be about 100 and both
    // ranges below would miss it.
    high.m_Position = CVector3{1.0f, 100.0f, 0.0f};
    EXPECT_FALSE(m_Group.HasMemberNear(0.0f, 0.0f, 0.0f, 5.0f)) << "nobody is awake";
    Wake({&high});
    EXPECT_TRUE(m_Group.HasMemberNear(0.0f, 0.0f, 0.0f, 1.5f));
    // The range itself is excluded: 1 is not nearer than 1.
    EXPECT_FALSE(m_Group.HasMemberNear(0.0f, 0.0f, 0.0f, 1.0f));
    m_Group.RemoveAwakeMember(&high);
    EXPECT_FALSE(m_Group.HasMemberNear(0.0f, 0.0f, 0.0f, 1.5f));
}

TEST_F(EnemyGroupTest, TheTargetFrameIsTheHeroGroups) {
    CMatrix frame{};
    EXPECT_TRUE(m_Group.GetTargetFrame(2, &frame));
    // The fake hero group writes the kind it was asked for into x, so 2 shows that the kind was
    // passed through.
    EXPECT_FLOAT_EQ(frame.m_Pos.x, 2.0f);
    EXPECT_FALSE(m_Group.GetTargetFrame(4, &frame));
    // Kind 4 is turned down before the heroes are asked, so it leaves no entry.
    EXPECT_EQ(m_Heroes.m_Kinds, (std::vector<uint8_t>{2}));
    m_Game.m_pHeroes = nullptr;
    EXPECT_FALSE(m_Group.GetTargetFrame(0, &frame));
}

// What a pressure stone reads: the awake enemies through the heroes' side, each one's
// ground and whether it still lives; a member that is no enemy hook is none.
TEST_F(EnemyGroupTest, TheAwakeEnemiesAreListedWithTheirGroundAndLife) {
    // A real enemy hook, since the group has to hand it out as a CKEnemyInterface; the fake beside
    // it cannot be handed out that way.
    CKHkY6Enemy enemy;
    FakeEnemy stranger;
    CGround ground;
    enemy.m_GroundContact.m_pGround = &ground;
    EXPECT_EQ(m_Group.GetAwakeEnemyCount(), 0u);
    m_Group.AddAwakeMember(&stranger);
    m_Group.AddAwakeMember(&enemy);
    CKEnemyGroupInterface& group = m_Group;
    ASSERT_EQ(group.GetAwakeEnemyCount(), 2u);
    // The stranger counts as awake but its place answers null. Whoever walks the list up to the
    // count must check each entry.
    EXPECT_EQ(group.GetAwakeEnemy(0), nullptr);
    CKEnemyInterface* pEnemy = group.GetAwakeEnemy(1);
    ASSERT_EQ(pEnemy, static_cast<CKEnemyInterface*>(&enemy));
    // An index equal to the count answers null too.
    EXPECT_EQ(group.GetAwakeEnemy(2), nullptr);
    EXPECT_EQ(pEnemy->GetCollisionState(), static_cast<CKGroundObject*>(&ground));
    struct {
        uint8_t state;
        bool alive;
    } const states[] = {{CKHkY6Enemy::STATE_WALK, true},
                        {CKHkY6Enemy::STATE_HURT, true},
                        {CKHkY6Enemy::STATE_BEATEN, false},
                        {CKHkY6Enemy::STATE_GONE, false}};
    for (const auto& c : states) {
        // The state is written directly, without running a transition; IsAlive has to follow from
        // the current state alone.
        enemy.m_StateMachine.m_ui8Current = c.state;
        EXPECT_EQ(pEnemy->IsAlive(), c.alive) << int(c.state);
    }
    m_Group.RemoveAwakeMember(&enemy);
    m_Group.RemoveAwakeMember(&stranger);
    EXPECT_EQ(group.GetAwakeEnemyCount(), 0u);
}

}  // namespace enemygrouptest
