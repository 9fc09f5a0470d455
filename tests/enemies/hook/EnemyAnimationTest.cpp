// The enemy's animation slots: the bases of each type and behaviour kind, a slot asked for
// twice, a restart, and the phase carried over to the next slot.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/hook/EnemyStateFixture.h"

using enemytest::EnemyStateFixture;
using Enemy = CKHkY6Enemy;

// Checks how an enemy picks, switches and times its animation slots. A slot is requested with
// SetAnimation, or chosen from the move state, and becomes the current one when UpdateAnimation
// runs with the frame's timer. A plain switch puts the time at the requested start without
// advancing it, and later updates add the frame's step. Slot numbers are a base plus an offset, so
// the tests set the type and behaviour kind before they call InitAnimationBases.
TEST_F(EnemyStateFixture, AnimationBasesFollowTypeAndBehaviourKind) {
    struct Case {
        uint8_t type;
        uint32_t kind;
        uint8_t ground, special, carried;
    };
    // Types 0 and 4 share the bases 86 and 91, types 1 and 3 share 56 and 61. The ground base also
    // depends on the kind: type 0 gives 12 for kind 0 but 68 for kind 2.
    const Case cases[] = {{0, 0, 12, 86, 91}, {4, 1, 42, 86, 91}, {0, 2, 68, 86, 91}, {1, 0, 8, 56, 61},
                          {3, 1, 38, 56, 61}, {2, 0, 12, 30, 39}};
    for (const Case& c : cases) {
        m_Enemy.m_ui8Type = c.type;
        m_Cpnt.m_ui32BehaviourKind = c.kind;
        m_Enemy.InitAnimationBases();
        EXPECT_EQ(m_Enemy.m_ui8AnimGround, c.ground) << int(c.type) << "/" << c.kind;
        EXPECT_EQ(m_Enemy.m_ui8AnimSpecial, c.special) << int(c.type) << "/" << c.kind;
        EXPECT_EQ(m_Enemy.m_ui8AnimCarried, c.carried) << int(c.type) << "/" << c.kind;
        EXPECT_EQ(m_Enemy.GetAnimIndex(2), c.carried + 2);
    }
    // A kind the type does not know keeps the ground base it had; a type past 4 sets nothing.
    m_Enemy.m_ui8Type = 2;
    m_Cpnt.m_ui32BehaviourKind = 1;
    // 77 is no base in the table, so finding it again shows that the call left the field alone.
    m_Enemy.m_ui8AnimGround = 77;
    m_Enemy.InitAnimationBases();
    EXPECT_EQ(m_Enemy.m_ui8AnimGround, 77);
    m_Enemy.m_ui8Type = 5;
    m_Enemy.InitAnimationBases();
    // 30 is what type 2 set in the call just before, so this check relies on the order of the two
    // calls.
    EXPECT_EQ(m_Enemy.m_ui8AnimSpecial, 30);
}

TEST_F(EnemyStateFixture, TheSameSlotAskedAgainPlaysOnUnlessRestarted) {
    m_Enemy.SetAnimation(20, 0.0f, 0.25f, false);
    Frame(0.1f);
    m_Enemy.UpdateAnimation(&m_Timer);
    ASSERT_EQ(m_Enemy.GetCurrentAnimation(), 20u);
    EXPECT_FLOAT_EQ(m_Enemy.GetAnimationTime(), 0.25f) << "a switch starts at the start time";
    // The start time of 0 has no effect because slot 20 is already playing: the time goes from
    // 0.25 to 0.35.
    m_Enemy.SetAnimation(20, 0.0f, 0.0f, false);
    m_Enemy.UpdateAnimation(&m_Timer);
    EXPECT_FLOAT_EQ(m_Enemy.GetAnimationTime(), 0.35f) << "asked again: it only advances";
    m_Enemy.SetAnimation(20, 0.0f, 0.0f, true);
    m_Enemy.UpdateAnimation(&m_Timer);
    EXPECT_FLOAT_EQ(m_Enemy.GetAnimationTime(), 0.0f) << "a restart plays it again from its start";
    EXPECT_FALSE(m_Enemy.GetAnimationRestart()) << "the restart is used up";
    // The lengths used in these tests fit 1.0 s plus 0.01 s per slot, so slot 20 gives 1.2 and
    // slot 10 gives 1.1.
    EXPECT_FLOAT_EQ(m_Enemy.GetAnimationDuration(20), 1.2f);
    EXPECT_FLOAT_EQ(m_Enemy.GetAnimationDuration(500), 1.0f) << "a slot past the set has no animation";
}

TEST_F(EnemyStateFixture, KeepingThePhaseStartsTheNextSlotWhereTheOldOneWas) {
    m_Enemy.SetAnimation(10, 0.0f, 0.55f, false);  // 1.1 s long: half way
    Frame(0.1f);
    m_Enemy.UpdateAnimation(&m_Timer);
    ASSERT_FLOAT_EQ(m_Enemy.GetAnimationTime(), 0.55f);
    m_Enemy.SetAnimation(30, 0.0f, 0.0f, false);  // 1.3 s long
    // The phase is time over length: 0.55 / 1.1 = 0.5, which becomes 0.5 * 1.3 = 0.65 in the new
    // slot. Unlike a plain switch, this one also adds the frame's 0.1 s at once.
    m_Enemy.SetAnimationKeepPhase(true);
    m_Enemy.UpdateAnimation(&m_Timer);
    EXPECT_EQ(m_Enemy.GetCurrentAnimation(), 30u);
    EXPECT_NEAR(m_Enemy.GetAnimationTime(), 0.65f + 0.1f, 1e-5f) << "half of 1.3 s, plus the frame";
    EXPECT_FALSE(m_Enemy.GetAnimationKeepPhase());
}

TEST_F(EnemyStateFixture, TheEndOfAnAnimationIsSeenAFrameAhead) {
    m_Enemy.SetAnimation(0, 0.0f, 0.0f, false);  // 1.0 s long
    Frame(0.1f);
    // This update only makes the switch and leaves the time at 0, so it is not counted in iFrames.
    m_Enemy.UpdateAnimation(&m_Timer);
    int iFrames = 0;
    while (!m_Enemy.HasAnimationEnded(0.1f) && iFrames < 100) {
        m_Enemy.UpdateAnimation(&m_Timer);
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 9) << "at 0.9 s the next frame reaches the end";
    EXPECT_TRUE(m_Enemy.IsAnimationAboutToEnd(0, 0.1f));
    EXPECT_FALSE(m_Enemy.IsAnimationAboutToEnd(1, 0.1f)) << "another slot is not the one ending";
}

TEST_F(EnemyStateFixture, WalkAnimationFollowsTheMoveState) {
    struct Case {
        uint32_t moveState;
        uint32_t slot;
        bool keepPhase;
        bool moveAnim;
    };
    m_Enemy.m_ui8Type = 1;  // ground 8, special 56
    m_Cpnt.m_ui32BehaviourKind = 0;
    m_Enemy.InitAnimationBases();
    // Move state 4 gives 8 + 8 = 16 and state 9 gives 56 + 1 = 57. State 3, which keeps no phase,
    // comes right after state 2, which does, so a request left over from the case before would
    // fail the check.
    const Case cases[] = {{0, 9, false, true},   {1, 11, false, true},  {2, 12, true, true},  {3, 15, false, true},
                          {4, 16, false, true},  {5, 10, false, true},  {6, 13, true, true},  {7, 14, false, true},
                          {8, 56, false, false}, {9, 57, false, false}, {11, 59, false, false}};
    for (const Case& c : cases) {
        m_Cpnt.m_MoveCpnt.m_ui32MoveState = c.moveState;
        // Cleared so that a move flag set by the previous case cannot satisfy this one.
        m_Enemy.m_ui32Flags = 0;
        m_Enemy.ChooseMoveAnimation();
        EXPECT_EQ(Channel()->m_ui8WantedSlot, c.slot) << c.moveState;
        EXPECT_EQ(m_Enemy.GetAnimationKeepPhase(), c.keepPhase) << c.moveState;
        EXPECT_EQ((m_Enemy.m_ui32Flags & Enemy::ENEMY_MOVE_ANIM) != 0, c.moveAnim) << c.moveState;
    }
}

// The steering's animation factor paces the animations while walking only; the leap's
// take-off, flight and recovery then last 1 / factor seconds whatever their length; a
// reversed channel plays backwards.
TEST_F(EnemyStateFixture, TheSpeedFactorPacesTheAnimationsOnlyWhileWalking) {
    m_Cpnt.m_MoveCpnt.m_fAnimFactor = 2.0f;
    m_Enemy.m_ui8Type = 1;  // special slots from 56
    m_Enemy.InitAnimationBases();
    struct Case {
        const char* name;
        uint8_t state;
        uint32_t slot;
        bool reverse;
        float step;  // the time one 0.1 s frame adds
    };
    // Slot 57 is 1.57 s long and advances by its own length times the factor, 0.314 s per frame,
    // so it lasts 1.57 / 3.14 = 0.5 s, which is 1 / factor.
    const Case cases[] = {
        {"walking", Enemy::STATE_WALK, 20, false, 0.2f},
        {"hurt", Enemy::STATE_HURT, 20, false, 0.1f},
        {"striking", Enemy::STATE_STRIKE, 20, false, 0.1f},
        {"leap flight while walking", Enemy::STATE_WALK, 57, false, 0.1f * 1.57f * 2.0f},
        {"leap landing while walking", Enemy::STATE_WALK, 58, false, 0.2f},
        {"walking backwards", Enemy::STATE_WALK, 20, true, -0.2f},
    };
    for (const Case& c : cases) {
        m_Enemy.m_StateMachine.m_ui8Current = c.state;
        // Several cases ask for slot 20 again, so the restart is needed to bring the time back to
        // 0.5.
        m_Enemy.SetAnimation(c.slot, 0.0f, 0.5f, true);
        Frame(0.1f);
        m_Enemy.UpdateAnimation(&m_Timer);
        ASSERT_EQ(m_Enemy.GetCurrentAnimation(), c.slot) << c.name;
        ASSERT_FLOAT_EQ(m_Enemy.GetAnimationTime(), 0.5f) << c.name;
        Channel()->m_ui8Reverse = c.reverse ? 1 : 0;
        // Advancing the channel directly measures one step from 0.5, after the switch is done and
        // the direction is set.
        m_Enemy.AdvanceChannel(&m_Timer, 0, 0);
        EXPECT_NEAR(m_Enemy.GetAnimationTime(), 0.5f + c.step, 1e-5f) << c.name;
    }
    m_Enemy.m_StateMachine.m_ui8Current = Enemy::STATE_NONE;
}
