// What heroes answer to messages: use requests, leader requests, orders that apply to one
// role only, the position and hit records, and parameters of the wrong type; which holders
// may take a held or a free hero; and the power levels the player's counter raises.
#include <cmath>

#include "HeroFixture.h"
#include "HeroPadSource.h"
#include "heroes/hero/CKHeroMessages.h"

namespace herotest::messages {

using hero_holders::kBar;
using hero_holders::kHeroBall;
using hero_holders::kLinkedBeacon;
using hero_holders::kPressionStone;
using hero_holders::kPressionStoneGroup;
using hero_holders::kPushStack;

// Each test starts in a running level with one frame already done at time 0.1. RunFrame takes the
// clock's absolute time, not a step, as the power tests show by counting 3.0 to 8.0 as five
// seconds. Times in a test must therefore keep rising from above 0.1.
class HeroMessageTest : public HeroFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because StartLevel and RunFrame work on the heroes, group
        // and game that the fixture holds.
        HeroFixture::SetUp();
        StartLevel();
        RunFrame(0.1f);
    }
};

// Handling the message only stores the object and its mode and raises HOLD flag 14. The next frame
// sends USE_BEGIN to the stored object, then clears both the pointer and the flag, so a request
// never carries over into a later frame.
TEST_F(HeroMessageTest, AUseRequestIsKeptForOneFrameAndUsedThere) {
    KindObject lever, other;
    CKHeroUseRequest request(&lever, CKHeroInterface::HOLD_COMPASS);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::USE_REQUEST, &request), 0);
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 14));
    EXPECT_EQ(Leader().m_pUseRequest, &lever);
    // A second request while one is pending is consumed and changes nothing.
    CKHeroUseRequest second(&other, CKHeroInterface::HOLD_BRIDGE);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::USE_REQUEST, &second), 0);
    EXPECT_EQ(Leader().m_pUseRequest, &lever);
    // The mode is checked along with the object: if a second request replaced just one of them,
    // the first object would be used in the wrong way.
    EXPECT_EQ(Leader().m_ui32UseRequestMode, 0u);

    RunFrame(0.2f);
    ASSERT_EQ(lever.m_Received.size(), 1u);
    EXPECT_EQ(lever.m_Received[0].m_ui16Message, hero_msg::USE_BEGIN);
    EXPECT_EQ(lever.m_Received[0].m_pObject, &Leader());
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 30));
    // The dropped request must not surface later either, so its object has to stay without
    // messages after the frame has run.
    EXPECT_TRUE(other.m_Received.empty());
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 14));
    EXPECT_EQ(Leader().m_pUseRequest, nullptr);
}

// The return value is 0 whether the request is stored or turned down, so a sender cannot learn the
// outcome from it. The flag and the pointer tell the two cases apart.
TEST_F(HeroMessageTest, AUseRequestTheHeroCannotTakeIsClearedUnused) {
    KindObject lever;
    Leader().m_ui8ActionState = 5;  // mode 0 wants action state 0
    CKHeroUseRequest request(&lever, CKHeroInterface::HOLD_COMPASS);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::USE_REQUEST, &request), 0);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 14));
    EXPECT_EQ(Leader().m_pUseRequest, nullptr);
    // Stored without the hero's consent (mode 1 lets action state 5 through), it is still
    // gone after the frame whether or not it was used.
    CKHeroUseRequest accepted(&lever, CKHeroInterface::HOLD_SAVE_POINT);
    // The role is not weighed when the message arrives: a follower stores the request like a
    // leader. It is the frame that leaves it unused and still clears it.
    EXPECT_EQ(Follower().HandleMessage(hero_msg::USE_REQUEST, &accepted), 0);
    EXPECT_TRUE(Follower().TestFlag(CKHkY6HeroBase::HOLD, 14));
    RunFrame(0.2f);
    EXPECT_TRUE(lever.m_Received.empty());  // a follower uses nothing
    EXPECT_EQ(Follower().m_pUseRequest, nullptr);
    EXPECT_FALSE(Follower().TestFlag(CKHkY6HeroBase::HOLD, 14));
}

TEST_F(HeroMessageTest, TheGameManagersOfferIsUsedWithTheUseButtonButAHeroGroupIsNot) {
    KindObject seesaw;
    PadSource pad;
    // The scope is declared after the pad it points to, so it is destroyed first and does not
    // outlive the pad.
    PadScope padScope(&pad);
    m_Game.m_pUseTarget = &seesaw;
    RunFrame(0.2f);
    EXPECT_TRUE(seesaw.m_Received.empty());  // no button, no request
    // The pad slot is looked up through the group's own mapping, so the test does not depend on
    // which index the use action has.
    pad.Set(m_Group.GetActionIndex(CKHkY6Hero::INPUT_USE), 255);  // the use button, held
    RunFrame(0.3f);
    ASSERT_EQ(seesaw.m_Received.size(), 1u);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 21));
    // The button is still down from the frame before, so the offered object is the one thing that
    // changes. A hero group raises HOLD flag 21, which the seesaw left clear.
    m_Game.m_pUseTarget = &m_Group;
    RunFrame(0.4f);
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 21));
}

// Return code 2 means the message is known but its parameter does not fit. The handler has to
// settle the parameter's type before it reads or writes through the pointer, as callers may pass a
// bare integer, null or another kind of record.
TEST_F(HeroMessageTest, RecordParametersOfTheWrongTypeAreRefused) {
    struct Case {
        const char* name;
        uint16_t message;
    };
    const Case cases[] = {
        {"use request", hero_msg::USE_REQUEST}, {"position", hero_msg::GET_POSITION},
        {"hit record", hero_msg::HIT_INFO},     {"follow target", hero_msg::FOLLOW_TARGET},
    };
    KindObject thing;
    for (const Case& c : cases) {
        int64_t i64Plain = 0x12345678;  // a scripted action's value slot
        CKObjectParam object(&thing);
        CKHeroPositionParam position;
        EXPECT_EQ(Follower().HandleMessage(c.message, &i64Plain), 2) << c.name;
        // The slot must come back untouched. A position record holds a word and three floats,
        // which is more than these eight bytes, so writing one here would also run over the
        // caller's stack.
        EXPECT_EQ(i64Plain, 0x12345678) << c.name;
        EXPECT_EQ(Follower().HandleMessage(c.message, nullptr), 2) << c.name;
        // The position record is the right type for GET_POSITION, so that one pairing is left out.
        // For the other three messages it is as wrong as the rest.
        if (c.message != hero_msg::GET_POSITION) {
            EXPECT_EQ(Follower().HandleMessage(c.message, &position), 2) << c.name;
        }
        EXPECT_EQ(Follower().HandleMessage(c.message, &object), 2) << c.name;
    }
    // A refusal must leave no half-done work: no pending use request (HOLD 14) and no follow
    // target (OPTION 5).
    EXPECT_FALSE(Follower().TestFlag(CKHkY6HeroBase::HOLD, 14));
    EXPECT_FALSE(Follower().TestFlag(CKHkY6HeroBase::OPTION, 5));
}

// The word at the front of the record belongs to the caller and must survive the answer. The
// coordinates have exact binary values and are copied without arithmetic, so plain equality is
// enough.
TEST_F(HeroMessageTest, ThePositionGoesAfterTheCallersWord) {
    Follower().m_Position = {1.5f, -2.0f, 7.25f};
    CKHeroPositionParam position(0xC0FFEE);
    EXPECT_EQ(Follower().HandleMessage(hero_msg::GET_POSITION, &position), 0);
    EXPECT_EQ(position.m_ui32Word, 0xC0FFEEu);
    EXPECT_EQ(position.m_Position.x, 1.5f);
    EXPECT_EQ(position.m_Position.y, -2.0f);
    EXPECT_EQ(position.m_Position.z, 7.25f);
    uint64_t ui64IsHero = 0;
    EXPECT_EQ(Follower().HandleMessage(hero_msg::IS_HERO, &ui64IsHero), 0);
    EXPECT_EQ(ui64IsHero, 1u);
    // An unknown message gives 1, which keeps it distinct from 2, a known message with a bad
    // parameter.
    EXPECT_EQ(Follower().HandleMessage(0x0777, &ui64IsHero), 1);
}

// The sender supplies the victim, and the hero fills in the rest from its action state. That state
// picks an attack type and one of the hero's attack records, and a running power then scales the
// result. Expected values are read from the same records, so changed attack data does not break
// the test.
TEST_F(HeroMessageTest, TheHitRecordTakesTheActionStatesAttackAndThePowers) {
    KindObject victim;
    CKHitInfo info(&victim);
    Leader().m_ui8ActionState = 16;  // a spin: attack type 2, record 1
    EXPECT_EQ(Leader().HandleMessage(hero_msg::HIT_INFO, &info), 0);
    EXPECT_EQ(info.m_pAttacker, &Leader());
    EXPECT_EQ(info.m_i32AttackType, 2);
    EXPECT_FLOAT_EQ(info.m_fForce, Leader().m_aAttackRecords[1].m_fForce);
    EXPECT_EQ(info.m_ui16Points, Leader().m_aAttackRecords[1].m_ui16Points);
    EXPECT_EQ(info.m_ui32ValueA, Leader().m_aAttackRecords[1].m_ui32ValueA);
    EXPECT_EQ(info.m_ui8Powered, 0);
    EXPECT_EQ(Leader().m_pLastHitTarget, &victim);
    // Power level 2 scales force and points by its factors (tuning 18 and 17).
    Leader().m_ui32CombatFlags |= 1u << CKHkY6Hero::COMBAT_POWER2;
    Leader().m_afTuning[17] = 2.0f;  // force
    Leader().m_afTuning[16] = 3.0f;  // points
    // A fresh record makes sure the scaled values come from this request and are not left over
    // from the one before.
    CKHitInfo powered(&victim);
    Leader().HandleMessage(hero_msg::HIT_INFO, &powered);
    EXPECT_FLOAT_EQ(powered.m_fForce, 2.0f * Leader().m_aAttackRecords[1].m_fForce);
    EXPECT_EQ(powered.m_ui16Points, 3 * Leader().m_aAttackRecords[1].m_ui16Points);
    EXPECT_EQ(powered.m_ui8Powered, 1);
    // A state without an attack gives an empty record.
    Leader().m_ui8ActionState = 0;
    CKHitInfo none(&victim);
    Leader().HandleMessage(hero_msg::HIT_INFO, &none);
    EXPECT_EQ(none.m_i32AttackType, 0);
    EXPECT_EQ(none.m_fForce, 0.0f);
    EXPECT_EQ(none.m_ui16Points, 0);
}

TEST_F(HeroMessageTest, ALeaderRequestNeedsAHeroOfTheGroup) {
    // The group has heroes 0 to 2. The values take in the first index past the end, one far beyond
    // it, and -1, which would turn into a large index if it were made unsigned before the range
    // check.
    for (int32_t i32Bad : {-1, 3, 100}) {
        EXPECT_EQ(Follower().HandleMessage(hero_msg::LEAD_FROM, &i32Bad), 2) << i32Bad;
        EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << i32Bad;
    }
    EXPECT_EQ(Follower().HandleMessage(hero_msg::LEAD_FROM, nullptr), 2);
    int32_t i32From = 0;
    // The parameter names the hero giving up the lead, and the hero that receives the message is
    // the one to take it. Here that makes source 0 and target 1. The switch is only recorded as
    // pending, with a flag asking for a blend.
    EXPECT_EQ(Follower().HandleMessage(hero_msg::LEAD_FROM_BLEND, &i32From), 0);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_EQ(m_Group.m_ui8SourceIndex, 0);
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 1);
    EXPECT_TRUE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_SWITCH_BLENDS);
}

// LEAD_HERE_NOW changes the leader inside the call, with no frame needed and no pending switch to
// wait for. Controller 0 goes to the new leader, and HOLD flag 16 goes up on both the old and the
// new one.
TEST_F(HeroMessageTest, AnImmediateRequestHandsTheLeadOver) {
    // Before the group has a leader there is nothing to hand over.
    m_Group.m_ui8LeaderIndex = CKGrpY6HeroBase::kNone;
    EXPECT_EQ(m_aHeroes[2].HandleMessage(hero_msg::LEAD_HERE_NOW, nullptr), 0);
    EXPECT_FALSE(m_aHeroes[2].IsSelfLed());
    m_Group.m_ui8LeaderIndex = 0;
    EXPECT_EQ(m_aHeroes[2].HandleMessage(hero_msg::LEAD_HERE_NOW, nullptr), 0);
    EXPECT_TRUE(m_aHeroes[2].IsSelfLed());
    // Leader() keeps naming the hero that led at the start, not whoever leads now, so it stands
    // for the old leader from here on.
    EXPECT_FALSE(Leader().IsSelfLed());
    EXPECT_EQ(m_aHeroes[2].m_ui8Controller, 0);
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, 2);
    EXPECT_TRUE(m_aHeroes[2].TestFlag(CKHkY6HeroBase::HOLD, 16));
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 16));
    // The new leader passes it on to the next hero that may lead.
    EXPECT_EQ(m_aHeroes[2].HandleMessage(hero_msg::PASS_LEAD, nullptr), 0);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 0);
}

// An order meant for the other role returns 0, not an error, so a script can send it without
// knowing who leads. The positions and flags have to be checked to see that nothing happened.
TEST_F(HeroMessageTest, OrdersForTheOtherRoleAreConsumedAndDoNothing) {
    CNode mark;
    mark.GetWorldMatrix()->m_Pos = {5.0f, 1.0f, -3.0f};
    CKObjectParam place(&mark);
    const CVector3 leaderAt = Leader().m_Position, followerAt = Follower().m_Position;
    EXPECT_EQ(Follower().HandleMessage(hero_msg::TELEPORT_LEADER, &place), 0);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::TELEPORT_FOLLOWER, &place), 0);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::GO_TO, &place), 0);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::CATCH_UP, nullptr), 0);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::WAIT_ON, nullptr), 0);
    EXPECT_EQ(Follower().m_Position.x, followerAt.x);
    EXPECT_EQ(Leader().m_Position.x, leaderAt.x);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 5));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 17));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::EXTRA, 14));
    // The same orders to their own role act.
    EXPECT_EQ(Leader().HandleMessage(hero_msg::TELEPORT_LEADER, &place), 0);
    EXPECT_EQ(Leader().m_Position.x, 5.0f);
    EXPECT_EQ(Leader().m_Position.z, -3.0f);
    EXPECT_EQ(m_aNodes[0].GetModellingMatrix()->m_Pos.x, 0.0f);  // the node follows in the frame
    RunFrame(0.2f);
    EXPECT_EQ(m_aNodes[0].GetModellingMatrix()->m_Pos.x, 5.0f);
    EXPECT_EQ(Follower().HandleMessage(hero_msg::GO_TO, &place), 0);
    EXPECT_TRUE(Follower().TestFlag(CKHkY6HeroBase::OPTION, 5));
    EXPECT_EQ(Follower().m_FollowTarget.z, -3.0f);
    // Ending the wait swaps OPTION flag 5 for flag 6, so the follower does not simply fall back to
    // the state it had before GO_TO.
    EXPECT_EQ(Follower().HandleMessage(hero_msg::END_FOLLOW_TARGET_WAIT, nullptr), 0);
    EXPECT_FALSE(Follower().TestFlag(CKHkY6HeroBase::OPTION, 5));
    EXPECT_TRUE(Follower().TestFlag(CKHkY6HeroBase::OPTION, 6));
    // A teleport without a placement object is refused.
    int64_t i64Plain = 0;
    EXPECT_EQ(Leader().HandleMessage(hero_msg::TELEPORT, &i64Plain), 2);
}

// The second vector is a direction, not a second point. Its height is dropped and the rest is
// normalised: (3, 5, 4) becomes (3, 0, 4), of length 5, which gives (0.6, 0, 0.8). The target
// itself keeps its height of 2.
TEST_F(HeroMessageTest, AFollowTargetRecordGivesAFlatDirection) {
    CKHeroFollowTargetParam target({1.0f, 2.0f, 3.0f}, {3.0f, 5.0f, 4.0f});
    EXPECT_EQ(Follower().HandleMessage(hero_msg::FOLLOW_TARGET, &target), 0);
    EXPECT_EQ(Follower().m_FollowTarget.y, 2.0f);
    EXPECT_FLOAT_EQ(Follower().m_FollowDirection.x, 0.6f);
    EXPECT_EQ(Follower().m_FollowDirection.y, 0.0f);
    EXPECT_FLOAT_EQ(Follower().m_FollowDirection.z, 0.8f);
    EXPECT_TRUE(Follower().TestFlag(CKHkY6HeroBase::OPTION, 5));
    EXPECT_EQ(Leader().HandleMessage(hero_msg::FOLLOW_TARGET, &target), 0);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 5));
}

TEST_F(HeroMessageTest, TheSceneNodeStandsWhereTheHeroStandsFacingItsFacing) {
    const CMatrix* pMatrix = m_aNodes[1].GetModellingMatrix();
    EXPECT_EQ(pMatrix->m_Pos.x, 2.0f);
    EXPECT_EQ(pMatrix->m_At.z, 1.0f);
    const CVector3 east{1.0f, 0.5f, 0.0f};
    // A null position leaves the hero where it is and changes the facing alone. The slope of 0.5
    // in the direction must not reach the node, which stays upright.
    Follower().PlaceAt(nullptr, &east);
    Follower().m_Position = {3.0f, 1.0f, 4.0f};
    RunFrame(0.2f);
    EXPECT_EQ(pMatrix->m_Pos.z, 4.0f);
    EXPECT_EQ(pMatrix->m_At.x, 1.0f);
    EXPECT_EQ(pMatrix->m_At.y, 0.0f);
    EXPECT_EQ(pMatrix->m_Up.y, 1.0f);
    // Right x up = at.
    EXPECT_EQ(pMatrix->m_Right.z, -1.0f);
    // Facing along positive x gives a heading of 0, so the angle is counted from the x axis and
    // not from z, the facing at the start.
    EXPECT_FLOAT_EQ(Follower().m_fHeading, 0.0f);
}

// ---------------------------------------------------------------- holds

class HeroHoldTest : public HeroMessageTest {};

// A new holder may take the hero over if it does not rank below the present one. From a push stack
// a stone or a bar may take it but a hero ball may not, and the stone group is barred by an
// exception of its own.
TEST_F(HeroHoldTest, AHeldHeroGoesOnlyToAHolderRankedAsHigh) {
    KindObject pushStack({kPushStack}), stoneGroup({kPressionStoneGroup}), stone({kPressionStone}), ball({kHeroBall});
    KindObject bar({kBar});
    CKHkY6Hero& hero = Follower();
    hero.m_pHolder = &pushStack;
    EXPECT_FALSE(hero.CanBeHeldBy(&stoneGroup, 0));  // ranked above, but never from a push stack
    EXPECT_TRUE(hero.CanBeHeldBy(&stone, 0));
    EXPECT_TRUE(hero.CanBeHeldBy(&bar, 0));
    EXPECT_FALSE(hero.CanBeHeldBy(&ball, 0));
    // This switch makes the game object count as the game manager kind. As holder it then gives
    // the hero up to neither a bar nor a stone group, though it may still take the hero itself.
    m_Game.m_bIsGameManagerKind = true;
    hero.m_pHolder = &m_Game;
    EXPECT_FALSE(hero.CanBeHeldBy(&bar, 3));
    EXPECT_FALSE(hero.CanBeHeldBy(&stoneGroup, 3));
    EXPECT_TRUE(hero.CanBeHeldBy(&m_Game, 3));
    hero.m_pHolder = &stoneGroup;
    EXPECT_TRUE(hero.CanBeHeldBy(&stone, 0));
    EXPECT_FALSE(hero.CanBeHeldBy(&pushStack, 0));
    // The holders are locals that die when the test returns, while the hero lives on in the
    // fixture. Clearing the pointer keeps teardown from finding a dead holder.
    hero.m_pHolder = nullptr;
}

// Mode 0 accepts a hero in action state 0 only, mode 1 lets several more states through, and mode
// 2 ignores the state. The later checks add conditions one at a time, undoing each before the next
// so that a refusal has a single cause.
TEST_F(HeroHoldTest, AFreeHeroWeighsItsStateByTheHoldersMode) {
    KindObject holder;
    CKHkY6Hero& hero = Follower();
    struct Case {
        uint8_t state;
        bool mode0, mode1;
    };
    // States 1, 5, 15 and 29 separate the modes, being refused in mode 0 and accepted in mode 1.
    // States 6, 14, 22 and 27 are refused by both.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{5, false, true}, Case{6, false, false},
                          Case{14, false, false}, Case{15, false, true}, Case{22, false, false}, Case{27, false, false},
                          Case{29, false, true}}) {
        hero.m_ui8ActionState = c.state;
        EXPECT_EQ(hero.CanBeHeldBy(&holder, 0), c.mode0) << int(c.state);
        EXPECT_EQ(hero.CanBeHeldBy(&holder, 1), c.mode1) << int(c.state);
        EXPECT_TRUE(hero.CanBeHeldBy(&holder, 2)) << int(c.state);
    }
    hero.m_ui8ActionState = 0;
    hero.SetFlag(CKHkY6HeroBase::MOTION, 24, true);  // knocked back
    EXPECT_FALSE(hero.CanBeHeldBy(&holder, 0));
    EXPECT_TRUE(hero.CanBeHeldBy(&holder, 2));
    hero.SetFlag(CKHkY6HeroBase::MOTION, 24, false);
    // Having no lives left stops mode 2 but not mode 7. Being frozen, tested below with the lives
    // restored, stops mode 7 as well.
    m_Game.m_ui8Lives = 0;
    EXPECT_FALSE(hero.CanBeHeldBy(&holder, 2));
    EXPECT_TRUE(hero.CanBeHeldBy(&holder, 7));
    m_Game.m_ui8Lives = 3;
    hero.SetFlag(CKHkY6HeroBase::STATUS, 12, true);  // frozen
    EXPECT_FALSE(hero.CanBeHeldBy(&holder, 7));
}

// The limit depends on the hero's identity, not on its role: the other follower may go to the same
// bar in the same mode.
TEST_F(HeroHoldTest, TheHeroThatDoesNotFightGoesOnlyToALinkedBeacon) {
    KindObject beacon({kLinkedBeacon}), bar({kBar});
    CKHkY6Hero& hero = m_aHeroes[2];
    ASSERT_EQ(hero.m_i32Identity, CKHkY6Hero::kIdentityNoFight);
    EXPECT_TRUE(hero.CanBeHeldBy(&beacon, 0));
    EXPECT_FALSE(hero.CanBeHeldBy(&bar, 0));
    EXPECT_TRUE(Follower().CanBeHeldBy(&bar, 0));
}

// ---------------------------------------------------------------- power levels

class HeroPowerTest : public HeroMessageTest {
protected:
    void SetUp() override {
        HeroMessageTest::SetUp();
        // The two thresholds lie apart so that a count between them, such as 15, can start level 1
        // without level 2.
        Leader().m_aui8Tuning[0] = 10;  // tuning 41: level 1 from a count of 10
        Leader().m_aui8Tuning[1] = 20;  // tuning 42: level 2 from 20
        // All abilities are unlocked so that the counter and the clock alone decide the level. The
        // test for locked abilities turns this off again.
        m_Game.m_bAllAbilities = true;
    }
    bool Level(int a_iLevel) {
        return Leader().TestCombatFlag(a_iLevel == 1 ? CKHkY6Hero::COMBAT_POWER1 : CKHkY6Hero::COMBAT_POWER2);
    }
    void Counter(uint32_t a_ui32) { m_Game.m_aui32Counters[0] = a_ui32; }
};

// A level starts once the count reaches its threshold, and the timer keeps the time of that start.
// It ends only when more than its full duration has passed. The times at the exact limits, 3 to 8
// and 14.5 to 24.5, have exact binary values, so rounding cannot tip the comparison.
TEST_F(HeroPowerTest, TheCounterRaisesTheLevelsAndTheirTimeEndsThem) {
    Counter(9);
    RunFrame(1.0f);
    EXPECT_FALSE(Level(1));
    Counter(10);
    RunFrame(2.0f);
    EXPECT_TRUE(Level(1));
    EXPECT_EQ(Leader().m_fPowerTimer, 2.0f);
    // Level 2 starts while level 1 is on, as soon as its threshold is reached.
    Counter(20);
    RunFrame(3.0f);
    EXPECT_FALSE(Level(1));
    EXPECT_TRUE(Level(2));
    // This flag trails level 2: it is still clear on the frame that starts the level and set on a
    // later frame.
    EXPECT_FALSE(Leader().TestCombatFlag(CKHkY6Hero::COMBAT_POWERED_AT_START));
    RunFrame(8.0f);  // five seconds: not beyond
    EXPECT_TRUE(Level(2));
    EXPECT_TRUE(Leader().TestCombatFlag(CKHkY6Hero::COMBAT_POWERED_AT_START));
    // On the frame a level ends nothing else starts; on the next, level 2 again.
    RunFrame(8.5f);
    EXPECT_FALSE(Level(2));
    EXPECT_FALSE(Level(1));
    EXPECT_EQ(Leader().m_fPowerTimer, -1000.0f);
    RunFrame(8.6f);
    EXPECT_TRUE(Level(2));
    // Level 1 ends after its own ten seconds.
    Counter(15);
    RunFrame(14.0f);
    EXPECT_FALSE(Level(2));
    RunFrame(14.5f);
    EXPECT_TRUE(Level(1));
    RunFrame(24.5f);
    EXPECT_TRUE(Level(1));
    RunFrame(24.6f);
    EXPECT_FALSE(Level(1));
}

TEST_F(HeroPowerTest, TheSpecialModeEndsThePowersAtOnceAndKeepsThemOff) {
    Counter(20);
    RunFrame(1.0f);
    ASSERT_TRUE(Level(2));
    m_Game.m_bSpecialMode = true;
    // Only 0.1 seconds have passed since the level began, so its end comes from the special mode
    // and not from its duration. The count is still 20, which would otherwise start it again on
    // the next frame.
    RunFrame(1.1f);
    EXPECT_FALSE(Level(2));
    EXPECT_EQ(Leader().m_fPowerTimer, -1000.0f);
    RunFrame(1.2f);
    EXPECT_FALSE(Level(1));
    EXPECT_FALSE(Level(2));
}

TEST_F(HeroPowerTest, LockedAbilitiesKeepTheirLevelsOff) {
    m_Game.m_bAllAbilities = false;
    m_Game.m_ui16Abilities = 1u << 7;  // level 1 only
    // A count of 25 passes both thresholds. With level 2 locked, the hero gets level 1 instead of
    // nothing.
    Counter(25);
    RunFrame(1.0f);
    EXPECT_TRUE(Level(1));
    EXPECT_FALSE(Level(2));
    m_Game.m_ui16Abilities = 0;
    // The running level is wiped by hand so that the next frame tests whether a locked level can
    // start, not whether losing the ability ends one.
    Leader().m_ui32CombatFlags = 0;
    RunFrame(2.0f);
    EXPECT_FALSE(Level(1));
    EXPECT_FALSE(Level(2));
}

}  // namespace herotest::messages
