// The speed profiles of the dash and the landing rolls, and the releases a hero calls.
#include <gtest/gtest.h>

#include "enemies/hook/EnemyStateFixture.h"

using enemytest::EnemyStateFixture;
using Enemy = CKHkY6Enemy;

TEST(EnemySpeedProfile, RisesHoldsFallsThenEnds) {
    // 1 s up from 2 at 3/s, 0.5 s held, 2 s down at 1/s.
    const CKSpeedProfile profile{1.0f, 0.5f, 2.0f, 2.0f, 3.0f, 1.0f};
    struct Case {
        float t;
        bool ok;
        float speed;
    };
    const Case cases[] = {{0.0f, true, 2.0f}, {0.5f, true, 3.5f}, {1.0f, true, 5.0f}, {1.4f, true, 5.0f},
                          {2.5f, true, 4.0f}, {3.5f, true, 3.0f}, {3.6f, false, 0.0f}};
    for (const Case& c : cases) {
        float fSpeed = -1.0f;
        EXPECT_EQ(Enemy::EvalSpeedProfile(c.t, &profile, &fSpeed), c.ok) << c.t;
        if (c.ok) EXPECT_FLOAT_EQ(fSpeed, c.speed) << c.t;
    }
    float fSpeed = 0.0f;
    EXPECT_FALSE(Enemy::EvalSpeedProfile(0.0f, nullptr, &fSpeed));
}

TEST_F(EnemyStateFixture, ReleasesSetTheirFlagAndTargetAndForgetTheHolder) {
    CKHkY6Enemy hero, target;
    m_Enemy.AttachHolder(&hero);
    m_Enemy.ThrowAt(&hero, &target);
    EXPECT_EQ(m_Enemy.m_pHolder, nullptr) << "the hero lets go";
    EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_THROWN);
    EXPECT_EQ(m_Enemy.m_pThrowTarget, &target);
    EXPECT_EQ(m_Enemy.m_pThrower, nullptr) << "only a hero throws";

    m_Enemy.m_ui32Flags = 0;
    m_Enemy.AttachHolder(&hero);
    m_Enemy.ThrowAlong(&hero, 0.0f, 0.0f, 4.0f);
    EXPECT_EQ(m_Enemy.m_pThrowTarget, nullptr);
    EXPECT_FLOAT_EQ(m_Enemy.m_vHitDir.z, 1.0f) << "the direction becomes the unit hit direction";

    m_Enemy.m_ui32Flags = 0;
    m_Enemy.AttachHolder(&hero);
    m_Enemy.TossTo(&hero, &target);
    EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_TOSSED);
    EXPECT_EQ(m_Enemy.m_pThrowTarget, &target);
}

// A broken hold takes the enemy out through the gone state whether or not a hero still
// held it, so that its squad sees it beaten; only a lost hold counts as a kill.
TEST_F(EnemyStateFixture, BreakingAHoldTakesAHeldOrAFreeEnemyOutThroughTheGoneState) {
    struct Case {
        const char* name;
        uint8_t state;
        bool held;
        int32_t kills;
    };
    const Case cases[] = {{"walking", Enemy::STATE_WALK, false, 0},
                          {"dizzy", Enemy::STATE_DIZZY, false, 0},
                          {"held", Enemy::STATE_HELD, true, 1},
                          {"grabbed, not yet held", Enemy::STATE_DIZZY, true, 0}};
    for (const Case& c : cases) {
        CKHkY6Enemy hero;
        m_Enemy.m_ui32Flags = 0;
        m_Enemy.m_SquadSlot.m_ui8Released = 0;
        m_Game.m_i32Kills = 0;
        Enter(Enemy::STATE_WALK);
        if (c.held) m_Enemy.AttachHolder(&hero);
        Enter(c.state);
        m_Enemy.BreakHold();
        EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_GONE) << c.name;
        EXPECT_EQ(m_Enemy.m_pHolder, nullptr) << c.name;
        EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_DISABLED) << c.name << ": the squad's beaten flag";
        EXPECT_TRUE(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE) << c.name;
        EXPECT_EQ(m_Enemy.m_SquadSlot.m_ui8Released, 1) << c.name;
        EXPECT_EQ(m_Game.m_i32Kills, c.kills) << c.name;
        // Broken again, or out of play, it stays where it is.
        m_Enemy.BreakHold();
        EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_GONE) << c.name;
        Enter(Enemy::STATE_NONE);
    }
    m_Enemy.BreakHold();
    EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_NONE);
}
