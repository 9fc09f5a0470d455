// The enemy's states: the order of a forced change, the way out of a hurt, the held
// enemy's escape and release, the landings' stun and the recovery that clears it, the
// fall, and the report of a beaten enemy.
#include <gtest/gtest.h>

#include "enemies/hook/EnemyStateFixture.h"

using enemytest::EnemyStateFixture;
using Enemy = CKHkY6Enemy;

namespace {

// Records, when a thrown enemy tells it that it was struck, what the enemy looked like then.
class StruckTarget : public CKObject {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        // Other messages are answered with 1 and leave the record untouched. The state and flags
        // are read during the call, because by the time the test can look the change is complete.
        if (a_ui16Message != 0x1300) return 1;
        auto* pEnemy = static_cast<Enemy*>(a_pParam);
        m_ui8StateSeen = pEnemy->GetState();
        m_bUntouchableSeen = (pEnemy->m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE) != 0;
        ++m_iStruck;
        return 0;
    }
    uint8_t m_ui8StateSeen = 0;
    // Starts as true so that the expected false can only come from a message that really arrived.
    bool m_bUntouchableSeen = true;
    int m_iStruck = 0;
};

}  // namespace

// The throw's exit is used as a probe: it sends the message to the target, which notes the enemy's
// state and flags at that moment. Seeing STATE_THROWN without ENEMY_UNTOUCHABLE places the exit
// before both the storing of STATE_GONE and its entry, which sets that flag.
TEST_F(EnemyStateFixture, ForcedChangeExitsTheOldStateBeforeStoringAndEnteringTheNew) {
    StruckTarget target;
    m_Enemy.m_pThrowTarget = &target;
    Enter(Enemy::STATE_THROWN);
    ASSERT_EQ(m_Enemy.GetState(), Enemy::STATE_THROWN);
    Enter(Enemy::STATE_GONE);
    EXPECT_EQ(target.m_iStruck, 1) << "the target hears of the throw once, from the exit";
    EXPECT_EQ(target.m_ui8StateSeen, Enemy::STATE_THROWN) << "the exit runs while the old state is current";
    EXPECT_FALSE(target.m_bUntouchableSeen) << "the new state is entered after the exit";
    EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_GONE);
    EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE);
    EXPECT_EQ(m_Enemy.m_SquadSlot.m_ui8Released, 1);
    EXPECT_EQ(m_Game.m_i32Kills, 0) << "gone from a throw is no kill";
}

// The fixture's threshold is 1. A stun of 0.5 is below it and is kept through to recovery, exactly
// 1 is already enough for dizziness, and 2.5 is cut down to 1.
TEST_F(EnemyStateFixture, HurtEndsInRecoveryOrInDizzinessWithTheStunClamped) {
    struct Case {
        float stun;
        uint8_t next;
        float stunAfter;
    };
    const Case cases[] = {{0.5f, Enemy::STATE_RECOVER, 0.5f}, {1.0f, Enemy::STATE_DIZZY, 1.0f},
                          {2.5f, Enemy::STATE_DIZZY, 1.0f}};
    for (const Case& c : cases) {
        m_Enemy.m_ui8HitSide = 6;  // no knock-back slide
        m_Enemy.m_fStun = c.stun;
        m_Enemy.m_fStunTimer = 3.0f;
        Enter(Enemy::STATE_HURT);
        // One step is needed before the animation can be read, since entering the state does not
        // run the animation update.
        Step();
        EXPECT_EQ(m_Enemy.GetCurrentAnimation(), 117u) << "a type 0 hit of kind 27 plays its fixed slot";
        EXPECT_EQ(StepUntilChange(), c.next) << c.stun;
        EXPECT_FLOAT_EQ(m_Enemy.m_fStun, c.stunAfter) << c.stun;
    }
}

// StateHeld is called directly and its answer is the next state, so no row depends on the machine
// or on the row before. With a frame of 0.1, a timer of 0.05 runs out and one of 2 does not. Time
// running out is the same escape with or without a holder; with time left, a missing holder means
// release, and the flags choose between thrown, tossed and dropped.
TEST_F(EnemyStateFixture, HeldEnemyEscapesWhenItsTimeRunsOutAndFollowsItsRelease) {
    CKHkY6Enemy holder;
    struct Case {
        bool held;
        uint32_t flags;
        float timer;
        uint8_t next;
        const char* what;
    };
    const Case cases[] = {
        {true, 0, 0.05f, Enemy::STATE_DROPPED, "time runs out while held: it escapes"},
        {false, 0, 0.05f, Enemy::STATE_DROPPED, "time runs out after release: it escapes"},
        {true, Enemy::ENEMY_STRUGGLING, 0.05f, Enemy::STATE_HELD, "struggling stops the clock"},
        {true, 0, 2.0f, Enemy::STATE_HELD, "held with time left"},
        {false, Enemy::ENEMY_THROWN, 2.0f, Enemy::STATE_THROWN, "thrown"},
        {false, Enemy::ENEMY_TOSSED, 2.0f, Enemy::STATE_TOSSED, "tossed"},
        {false, 0, 2.0f, Enemy::STATE_DROPPED, "let go"},
    };
    for (const Case& c : cases) {
        m_Enemy.m_pHolder = c.held ? &holder : nullptr;
        m_Enemy.m_pLastHolder = &holder;
        m_Enemy.m_ui32Flags = c.flags;
        m_Enemy.m_fStunTimer = c.timer;
        // Points above 0 keep the beaten outcome, tested on its own below, out of these rows.
        m_Enemy.m_ui32HitPoints = 3;
        Frame(0.1f);
        EXPECT_EQ(m_Enemy.StateHeld(&m_Timer, 0, Enemy::STATE_HELD), c.next) << c.what;
    }
}

TEST_F(EnemyStateFixture, HeldEnemyWithoutHitPointsIsBeaten) {
    CKHkY6Enemy holder;
    m_Enemy.m_pHolder = &holder;
    // Time is left and the holder is still there, so the empty hit points alone end the hold.
    m_Enemy.m_fStunTimer = 2.0f;
    m_Enemy.m_ui32HitPoints = 0;
    EXPECT_EQ(m_Enemy.StateHeld(&m_Timer, 0, Enemy::STATE_HELD), Enemy::STATE_BEATEN);
}

TEST_F(EnemyStateFixture, LandingsSetTheStunToTheThresholdAndRecoveryClearsIt) {
    for (uint8_t ui8Landing : {Enemy::STATE_TOSS_LANDING, Enemy::STATE_THROW_LANDING}) {
        // A start of 0.25 tells setting from adding: adding the threshold would give 1.25 instead
        // of 1.
        m_Enemy.m_fStun = 0.25f;
        Enter(ui8Landing);
        EXPECT_FLOAT_EQ(m_Enemy.m_fStun, 1.0f) << int(ui8Landing);
        EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_CELL_CHECK);
        EXPECT_EQ(StepUntilChange(), Enemy::STATE_RECOVER) << int(ui8Landing);
        EXPECT_EQ(StepUntilChange(), Enemy::STATE_WALK) << int(ui8Landing);
        EXPECT_FLOAT_EQ(m_Enemy.m_fStun, 0.0f) << "recovery ends with no stun left";
    }
}

TEST_F(EnemyStateFixture, FallWithoutAWayBackToThePostEndsGoneAndIgnoresTheGroundTracking) {
    m_Enemy.m_vPosition = {1.0f, 5.0f, 2.0f};
    // The previous position is higher and elsewhere, so a floor or height wrongly taken from it
    // would show up as 9 instead of 5.
    m_Enemy.m_vPrevPosition = {0.0f, 9.0f, 0.0f};
    Enter(Enemy::STATE_FALL);
    EXPECT_FLOAT_EQ(m_Enemy.m_fFallFloor, 5.0f) << "no ground below: the floor is where it stands";
    EXPECT_FALSE(m_Enemy.UpdateGround());
    EXPECT_FLOAT_EQ(m_Enemy.m_vPosition.y, 5.0f) << "the fall moves the enemy itself";
    // The enemy already stands at its fall floor, so a single step is enough to finish the fall.
    Step();
    EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_GONE) << "no path back to the post";
}

TEST_F(EnemyStateFixture, BeatenEnemyReportsOneKillAndDropsItsBonusOnce) {
    LoadBonus();
    m_Enemy.m_vPosition = {3.0f, 0.0f, 4.0f};
    m_Enemy.m_vHitDir = {1.0f, 0.0f, 0.0f};
    Enter(Enemy::STATE_HURT);
    Enter(Enemy::STATE_BEATEN);
    EXPECT_EQ(m_Game.m_i32Kills, 1);
    // A bonus may still be queued or already spawned, so both are added up to count each drop.
    EXPECT_EQ(m_Bonus.GetQueueCount() + m_Bonus.m_Spawns.size(), 3u) << "the three bonuses of its data";
    EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE);
    EXPECT_EQ(m_Enemy.m_SquadSlot.m_ui8Released, 1);
    EXPECT_GT(m_Enemy.m_vVelocity.y, 0.0f) << "knocked up and away";
    EXPECT_NEAR(Vector3Length(&m_Enemy.m_vVelocity), 32.0f, 1e-3f);
    // Off screen there is nothing to watch: the flight ends and the enemy is disabled.
    Step();
    EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_NONE);
    EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_DISABLED);
    // The kill is counted on entering STATE_BEATEN, and the later end of the flight must not count
    // it again.
    EXPECT_EQ(m_Game.m_i32Kills, 1) << "reported once";
}

// Here the move to STATE_GONE does count, with its drops, whereas the same move out of
// STATE_THROWN counts nothing. The difference lies in the state being left.
TEST_F(EnemyStateFixture, HeldEnemyLostThroughItsExitIsCountedAsAKill) {
    LoadBonus();
    CKHkY6Enemy holder;
    m_Enemy.m_pHolder = &holder;
    m_Enemy.m_fStunTimer = 2.0f;
    Enter(Enemy::STATE_HELD);
    Enter(Enemy::STATE_GONE);
    EXPECT_EQ(m_Game.m_i32Kills, 1);
    EXPECT_EQ(m_Bonus.GetQueueCount() + m_Bonus.m_Spawns.size(), 3u);
}
