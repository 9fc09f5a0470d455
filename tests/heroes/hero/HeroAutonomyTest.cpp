// Who drives a hero: the player's pad, the follow logic, a go-to or wait order, or the
// rejoin that brings a second self-led hero back to the group's leader; and what happens
// while a holder steers the hero.
#include "HeroFixture.h"
#include "HeroNavArea.h"
#include "HeroPadSource.h"

namespace herotest::autonomy {

using H = CKHkY6Hero;

// Every test drives hero 1 through the same cycle: Fresh empties it, flags or group fields state
// the situation, Step runs the rules once at a chosen time, and the autonomous mode and flag words
// show the outcome. Hero 0 is the other party, as the followed hero or the group's leader.
class HeroAutonomyTest : public HeroFixture {
protected:
    // Hero 0 leads the group by default, so a self-led hero 1 is allowed to rejoin unless a test
    // says otherwise.
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        m_Group.m_ui8LeaderIndex = 0;
        for (CKHkY6Hero& hero : m_aHeroes) hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(77)] = 1.0f;
    }
    // One step of the hero's autonomous rules at the time, with this frame's pad unread.
    void Step(CKHkY6Hero& a_Hero, float a_fTime) {
        // The time goes into the frame before the update reads it. Status bit 6 is cleared because
        // it would otherwise carry over from an earlier step, and a test could not tell whether
        // this step read the pad.
        m_Frame.At(a_fTime);
        a_Hero.SetFlag(H::STATUS, 6, false);
        a_Hero.UpdateAutonomousRules(&m_Frame);
    }
    // The behaviour of the hero's current autonomous state, null without one.
    static CKStateMachine::Handler Current(const CKHkY6Hero& a_Hero) {
        // Without a current state the index is not a row number, so it is checked against the
        // count before the row is read.
        const uint8_t ui8State = a_Hero.m_AutonomousRules.GetCurrent();
        return ui8State < a_Hero.m_AutonomousRules.GetCount() ? a_Hero.m_AutonomousRules.m_pRows[ui8State].m_pfnBehaviour
                                                               : nullptr;
    }
    // Hero 1 with no state, no flags and no follow state; self-led or following hero 0.
    CKHkY6Hero& Fresh(bool a_bSelfLed) {
        // The rule set is left before the flags are cleared, since leaving a state can itself
        // change flags, as leaving the wait does. Position, path follower, carry displacement and
        // group fields are not reset here; a test that depends on them sets them itself.
        CKHkY6Hero& hero = Follower();
        hero.LeaveRuleSet(hero.m_AutonomousRules, &m_Frame);
        for (uint32_t& ui32Word : hero.m_aui32Flags) ui32Word = 0;
        hero.m_ui32FollowState = 0;
        // A hero that follows its own index counts as self-led, so hero 1 gets 1 for itself or 0
        // for the leader.
        hero.m_ui8FollowedHero = a_bSelfLed ? 1 : 0;
        return hero;
    }
    CNode& NodeOf(const CKHkY6Hero& a_Hero) { return m_aNodes[a_Hero.GetHeroIndex()]; }
};

TEST_F(HeroAutonomyTest, TheRulesAreTriedFromTheHighestPriority) {
    struct Flag {
        H::EFlagWord word;
        uint32_t bit;
    };
    // Both the running behaviour and the published mode are expected, so a state that runs under
    // the wrong mode fails too.
    struct Case {
        const char* name;
        bool selfLed;
        std::vector<Flag> flags;
        uint32_t followState;
        CKStateMachine::Handler behaviour;
        uint8_t mode;
    };
    // Rows with two orders set both at once to show which wins: go-to beats both wait and rejoin.
    // Any one of option 5, status 30 or option 29 is enough for a go-to.
    const Case cases[] = {
        {"a self-led hero plays", true, {}, 0, H::BehPlayerControl, H::AUTO_PLAYER},
        {"a follower follows", false, {}, 0, H::BehFollow, H::AUTO_FOLLOW},
        {"a wait order outranks the follow", false, {{H::OPTION, 6}}, 0, H::BehWait, H::AUTO_WAIT},
        {"no wait while a path is followed", false, {{H::OPTION, 6}}, H::FOLLOW_ON_PATH, H::BehFollow, H::AUTO_FOLLOW},
        {"a go-to order outranks the wait", false, {{H::OPTION, 6}, {H::OPTION, 5}}, 0, H::BehGoTo, H::AUTO_GO_TO},
        {"a facing go-to order", true, {{H::STATUS, 30}}, 0, H::BehGoTo, H::AUTO_GO_TO},
        {"a go-to order facing the leader", true, {{H::OPTION, 29}}, 0, H::BehGoTo, H::AUTO_GO_TO},
        {"the rejoin outranks player control", true, {{H::EXTRA, 30}}, 0, H::BehRejoin, H::AUTO_REJOIN},
        {"a go-to order outranks the rejoin", true, {{H::EXTRA, 30}, {H::OPTION, 5}}, 0, H::BehGoTo, H::AUTO_GO_TO},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = Fresh(c.selfLed);
        for (const Flag& f : c.flags) hero.SetFlag(f.word, f.bit, true);
        hero.m_ui32FollowState = c.followState;
        // The hero has no state at this point, so a single step both picks the rule and enters it.
        Step(hero, 0.5f);
        EXPECT_EQ(Current(hero), c.behaviour) << c.name;
        EXPECT_EQ(hero.m_ui8AutonomousMode, c.mode) << c.name;
    }
}

TEST_F(HeroAutonomyTest, TheGroupsLeaderNeverRejoins) {
    struct Case {
        const char* name;
        uint8_t groupLeader;
        bool selfLed;
        bool pinned;  // control bit 2
        uint32_t groupFlags;
        bool rejoins;
    };
    // The first row is the one that rejoins, and each later row changes a single field of it, so a
    // different result can be put down to that field.
    const Case cases[] = {
        {"the second player's hero", 0, true, false, 0, true},
        {"the group's leader", 1, true, false, 0, false},
        {"a follower", 0, false, false, 0, false},
        {"pinned", 0, true, true, 0, false},
        {"no second target", 0, true, false, CKGrpY6Hero::FLAG_NO_SECOND_TARGET, false},
        {"heroes separated", 0, true, false, CKGrpY6Hero::FLAG_SEPARATED, false},
        {"towed", 0, true, false, CKGrpY6Hero::FLAG_TOWED, false},
        {"another group flag", 0, true, false, CKGrpY6Hero::FLAG_HELD_BACK, true},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = Fresh(c.selfLed);
        // Fresh leaves the group alone, so both group fields are written for every row; otherwise
        // the leader index 1 of the second row would leak into the third.
        m_Group.m_ui8LeaderIndex = c.groupLeader;
        m_Group.m_ui32GroupFlags = c.groupFlags;
        hero.SetFlag(H::EXTRA, 30, true);  // undrawn too long, or too far from the leader
        hero.SetFlag(H::CONTROL, 2, c.pinned);
        Step(hero, 0.5f);
        EXPECT_EQ(hero.m_ui8AutonomousMode == H::AUTO_REJOIN, c.rejoins) << c.name;
        // Extra bit 23 goes with the rejoin state, while bit 30 is only the request for it.
        EXPECT_EQ(hero.TestFlag(H::EXTRA, 23), c.rejoins) << c.name;
    }
}

TEST_F(HeroAutonomyTest, ARejoiningHeroWalksBackWithThePadSwallowedUntilSeenForTheSettleTime) {
    NavArea nav;
    nav.BuildOpen(20);
    PadSource pad;
    // Declared after the pad it points to, so it is destroyed first and never outlives it.
    PadScope padScope(&pad);
    CKHkY6Hero& hero = Fresh(true);
    hero.m_Position = {4.0f, 0.0f, 0.0f};
    Leader().m_Position = {-4.0f, 0.0f, 0.0f};
    // Jump stays pressed for the whole test, so hold bit 20 tells at each step whether the input
    // reached the hero.
    pad.Set(m_Group.GetActionIndex(H::INPUT_JUMP), 255, 1.0f);
    hero.SetFlag(H::EXTRA, 30, true);
    NodeOf(hero).m_ui16FrameStamp = 0;  // not drawn
    Step(hero, 1.0f);
    ASSERT_EQ(hero.m_ui8AutonomousMode, H::AUTO_REJOIN);
    EXPECT_FALSE(hero.TestFlag(H::HOLD, 20)) << "the jump input is swallowed";
    EXPECT_TRUE(hero.TestFlag(H::STATUS, 6)) << "read all the same";
    EXPECT_FLOAT_EQ(hero.m_PathFollower.m_Target.m_Point.x, -4.0f) << "the way back leads to the leader";

    // Off screen it stays in the rejoin; once drawn, for the settle time and no longer.
    hero.SetFlag(H::EXTRA, 30, false);
    // The request is gone and four seconds have passed, yet the rejoin goes on: once entered, it
    // ends by the hero being seen, not by the request being withdrawn.
    Step(hero, 5.0f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_REJOIN);
    NodeOf(hero).m_ui16FrameStamp = 1;  // drawn in the latest frame
    // Seen since 6.0, the hero has been on screen for 0.5 at 6.5, exactly 1.0 at 7.0 and 1.25 at
    // 7.25. Only the last ends the rejoin, so the limit must be exceeded, not just reached. These
    // times are exact in binary, so rounding cannot tip the middle case.
    hero.m_fOnScreenSince = 6.0f;
    Step(hero, 6.5f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_REJOIN);
    Step(hero, 7.0f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_REJOIN) << "not more than the settle time yet";
    Step(hero, 7.25f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_PLAYER);
    EXPECT_FALSE(hero.TestFlag(H::EXTRA, 23));
    EXPECT_TRUE(hero.TestFlag(H::HOLD, 20)) << "the player has the pad again";
}

TEST_F(HeroAutonomyTest, AGoToOrderBecomesAWaitOnArrivalOnlyWhenTheStepGaveAWaypoint) {
    struct Case {
        const char* name;
        bool navigation;  // with navigation data the path stage gives the target as its waypoint
        uint8_t modeAfter;
        bool ordered;  // option bit 5 still set
        bool waits;    // option bit 6
    };
    const Case cases[] = {
        {"on the navigation data", true, H::AUTO_WAIT, false, true},
        {"off it", false, H::AUTO_GO_TO, true, false},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that the first case's area is destroyed before the second case
        // runs without one.
        NavArea nav;
        if (c.navigation) nav.BuildOpen(20);
        CKHkY6Hero& hero = Fresh(false);
        hero.m_Position = {2.0f, 0.0f, 0.0f};
        hero.m_Facing = {0.0f, 0.0f, 1.0f};
        hero.m_fSpeed = 0.0f;
        // Target and direction equal the hero's own position and facing, and its speed is zero, so
        // it has arrived from the start and only the waypoint separates the two cases.
        hero.m_FollowTarget = hero.m_Position;
        hero.m_FollowDirection = hero.m_Facing;
        hero.m_PathFollower.StartAt(&hero.m_Position);
        hero.SetFlag(H::OPTION, 5, true);
        Step(hero, 1.0f);
        EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_GO_TO) << c.name;
        // The first step only enters the go-to, even at the target; the change to a wait can show
        // from the second step on.
        Step(hero, 1.1f);
        EXPECT_EQ(hero.m_ui8AutonomousMode, c.modeAfter) << c.name;
        // On arrival option 5 gives way to option 6, and motion bits 6 and 4 come on with the
        // wait. Without a waypoint the order simply stays pending.
        EXPECT_EQ(hero.TestFlag(H::OPTION, 5), c.ordered) << c.name;
        EXPECT_EQ(hero.TestFlag(H::OPTION, 6), c.waits) << c.name;
        EXPECT_EQ(hero.TestFlag(H::MOTION, 6), c.waits) << c.name;
        EXPECT_EQ(hero.TestFlag(H::MOTION, 4), c.waits) << c.name;
        // The state and the path are ended while the navigation area still exists, as it is
        // destroyed at the end of this pass.
        hero.LeaveRuleSet(hero.m_AutonomousRules, &m_Frame);
        hero.m_PathFollower.Stop();
    }
}

TEST_F(HeroAutonomyTest, AGoToOrderFarFromItsTargetWalksThereFacingAsOrdered) {
    NavArea nav;
    nav.BuildOpen(20);
    CKHkY6Hero& hero = Fresh(false);
    hero.m_Position = {2.0f, 0.0f, 0.0f};
    hero.m_Facing = {1.0f, 0.0f, 0.0f};
    hero.m_FollowTarget = {2.0f, 0.0f, 6.0f};
    hero.m_PathFollower.StartAt(&hero.m_Position);
    // From x = 2 the leader at x = -3 lies along -x, while the hero faces +x and its target lies
    // along +z. The two facing orders therefore give opposite signs, and neither can be mistaken
    // for the walking direction.
    Leader().m_Position = {-3.0f, 0.0f, 0.0f};
    hero.SetFlag(H::OPTION, 29, true);  // arrive facing the followed hero
    Step(hero, 1.0f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_GO_TO);
    EXPECT_FLOAT_EQ(hero.m_FollowDirection.x, -1.0f);
    EXPECT_NEAR(hero.m_WantedDirection.z, 1.0f, 1e-5f);
    EXPECT_GT(hero.m_fWantedSpeed, 0.0f);
    EXPECT_TRUE(hero.TestFlag(H::OPTION, 29));
    // Arrive facing the way it walks.
    hero.SetFlag(H::OPTION, 29, false);
    hero.SetFlag(H::STATUS, 30, true);
    // The hero is not reset between the two orders, so this step shows the arrival direction being
    // taken anew from the flag now set. The expected 1 matches the facing given at the start.
    Step(hero, 1.1f);
    EXPECT_FLOAT_EQ(hero.m_FollowDirection.x, 1.0f);
    hero.m_PathFollower.Stop();
}

TEST_F(HeroAutonomyTest, LeavingTheWaitForAnyRuleEndsTheWaitOrder) {
    CKHkY6Hero& hero = Fresh(false);
    // A displacement other than zero is what makes the wait report moving ground through motion
    // bit 31.
    hero.m_CarryDisplacement = {0.0f, 0.0f, 0.1f};
    hero.SetFlag(H::OPTION, 6, true);
    Step(hero, 1.0f);
    ASSERT_EQ(hero.m_ui8AutonomousMode, H::AUTO_WAIT);
    EXPECT_TRUE(hero.TestFlag(H::MOTION, 31)) << "carried by moving ground";
    EXPECT_TRUE(hero.TestFlag(H::MOTION, 6));
    // The wait order is still set when the go-to is added. The higher rule takes over, and leaving
    // the wait clears option 6 together with the motion bits.
    hero.SetFlag(H::OPTION, 5, true);
    Step(hero, 1.1f);
    EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_GO_TO);
    EXPECT_FALSE(hero.TestFlag(H::OPTION, 6));
    EXPECT_FALSE(hero.TestFlag(H::MOTION, 31));
    EXPECT_FALSE(hero.TestFlag(H::MOTION, 6));
    EXPECT_FALSE(hero.TestFlag(H::MOTION, 4));
}

TEST_F(HeroAutonomyTest, WhileAHolderSteersNoRuleRunsButASelfLedHerosPadIsRead) {
    PadSource pad;
    PadScope padScope(&pad);
    pad.Set(m_Group.GetActionIndex(H::INPUT_JUMP), 255, 1.0f);
    struct Case {
        const char* name;
        bool selfLed;
        bool padRead;
    };
    const Case cases[] = {{"self-led", true, true}, {"a follower", false, false}};
    for (const Case& c : cases) {
        CKHkY6Hero& hero = Fresh(c.selfLed);
        // A rule has to be running first, so that the next step shows the holder ending it.
        Step(hero, 1.0f);
        ASSERT_NE(hero.m_AutonomousRules.GetCurrent(), CKStateMachine::kNoState) << c.name;
        hero.SetFlag(H::HOLD, 3, true);
        // With jump held, the first step may already have set this bit, so it is cleared to make
        // the later check speak for the held step alone.
        hero.SetFlag(H::HOLD, 20, false);
        Step(hero, 1.1f);
        EXPECT_EQ(hero.m_AutonomousRules.GetCurrent(), CKStateMachine::kNoState) << c.name;
        EXPECT_EQ(hero.m_ui8AutonomousMode, H::AUTO_IDLE) << c.name;
        // No state is running here, so the pad is read outside the player control behaviour, and
        // only for the self-led hero.
        EXPECT_EQ(hero.TestFlag(H::STATUS, 6), c.padRead) << c.name;
        EXPECT_EQ(hero.TestFlag(H::HOLD, 20), c.padRead) << c.name;
        // Given back, the hero starts again from the rule that applies.
        hero.SetFlag(H::HOLD, 3, false);
        Step(hero, 1.2f);
        EXPECT_EQ(hero.m_ui8AutonomousMode, c.selfLed ? H::AUTO_PLAYER : H::AUTO_FOLLOW) << c.name;
    }
}

}  // namespace herotest::autonomy
