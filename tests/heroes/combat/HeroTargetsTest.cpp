// The cone search the strikes and the followers share, and the leap toward an enemy.
#include <gtest/gtest.h>

#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFixture.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/heroes/FakeEnemies.h"

namespace herotest {
namespace {

class HeroTargetsTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        m_Game.m_pEnemyGroup = &m_Enemies;
        for (FakeEnemy& enemy : m_aEnemies) m_Enemies.m_Awake.push_back(&enemy);
        // The leader stands at the origin wanting to go +z.
        Leader().m_Position = {0.0f, 0.0f, 0.0f};
        Leader().m_WantedDirection = {0.0f, 0.0f, 1.0f};
        m_aEnemies[0].At(0.0f, 4.0f);   // straight ahead, far
        m_aEnemies[1].At(1.5f, 2.0f);   // nearer, 37 degrees off
        m_aEnemies[2].At(-6.0f, 1.0f);  // outside a 90 degree cone
    }
    CKObject* Find(bool a_bNearest, uint16_t a_ui16Narrow = 0, float a_fRange = 10.0f) {
        Leader().m_aui16Tuning[0] = a_ui16Narrow;  // tuning word 32: the narrow cone
        return Leader().FindEnemyInCone(a_fRange, 90, nullptr, false, false, a_bNearest);
    }

    testdata::RecordingEnemyGroup m_Enemies;
    FakeEnemy m_aEnemies[3];
};

TEST_F(HeroTargetsTest, NearestOrBestAlignedAndTheNarrowConeReplacement) {
    EXPECT_EQ(Find(true), &m_aEnemies[1]);
    EXPECT_EQ(Find(false), &m_aEnemies[0]);
    // The nearer one lies within a 90 degree narrow cone of the best's direction.
    EXPECT_EQ(Find(false, 90), &m_aEnemies[1]);
    EXPECT_EQ(Find(false, 60), &m_aEnemies[0]);
    // Out of range: only the near one is left.
    EXPECT_EQ(Find(false, 0, 3.0f), &m_aEnemies[1]);
}

TEST_F(HeroTargetsTest, EnemiesTheSearchLeavesOut) {
    m_aEnemies[1].m_bCanBeHit = false;
    EXPECT_EQ(Find(true), &m_aEnemies[0]);
    m_aEnemies[1].m_bCanBeHit = true;
    // Not drawn in the last rendered frame.
    m_aEnemies[1].m_Node.m_ui16FrameStamp = static_cast<uint16_t>(FakeEnemy::RendererFrame() + 1);
    EXPECT_EQ(Find(true), &m_aEnemies[0]);
    m_aEnemies[1].At(1.5f, 2.0f);

    m_aEnemies[1].m_ui8Type = 1;
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, nullptr, false, false, true, nullptr, true), &m_aEnemies[0]);
    m_aEnemies[1].m_ui8Type = 0;

    m_aEnemies[1].m_bCanBeGrabbed = false;
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, nullptr, false, true, true), &m_aEnemies[0]);
    m_aEnemies[1].m_bCanBeGrabbed = true;

    // Another hero's target is skipped when asked.
    Follower().m_pGivenTarget = &m_aEnemies[1];
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, nullptr, true, false, true), &m_aEnemies[0]);
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, nullptr, false, false, true), &m_aEnemies[1]);

    // From another origin and along another direction.
    const CVector3 origin{-6.0f, 0.0f, -3.0f};
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, &origin, false, false, true), &m_aEnemies[2]);
    const CVector3 left{-1.0f, 0.0f, 0.0f};
    EXPECT_EQ(Leader().FindEnemyInCone(10.0f, 90, nullptr, false, false, true, &left), &m_aEnemies[2]);
}

TEST_F(HeroTargetsTest, NoEnemyGroupNoTarget) {
    m_Game.m_pEnemyGroup = nullptr;
    EXPECT_EQ(Find(true), nullptr);
    m_Game.m_pEnemyGroup = &m_Enemies;
    m_Enemies.m_Awake.clear();
    CKEnemyInterface* apOut[CKHkY6Hero::kMaxFightEnemies];
    uint32_t ui32Count = 7;
    EXPECT_FALSE(Leader().GetEnemyList(apOut, &ui32Count));
    EXPECT_EQ(ui32Count, 0u);
}

TEST_F(HeroTargetsTest, LeapTowardAnEnemyOrAlongTheGivenDirections) {
    const CVector3 speeds{3.0f, 1.0f, 8.0f};
    Leader().StartLeap(&speeds, &m_aEnemies[1]);
    EXPECT_FLOAT_EQ(Leader().m_fSpeed, 3.0f);
    EXPECT_FLOAT_EQ(Leader().m_fVerticalSpeed, 1.0f);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_fAcceleration, 8.0f);
    EXPECT_EQ(Leader().m_StoredMove.m_ui8GroundProjection, 1);
    EXPECT_NEAR(Leader().m_StoredMove.m_FacingDirection.x, 0.6f, 1e-5f);
    EXPECT_NEAR(Leader().m_StoredMove.m_FacingDirection.z, 0.8f, 1e-5f);
    EXPECT_NEAR(Leader().m_StoredMove.m_WantedDirection.x, 0.6f, 1e-5f);

    const CVector3 start{1.0f, 0.0f, 0.0f}, end{0.0f, 0.0f, -1.0f};
    const uint16_t ui16Rate = 720;
    Leader().StartLeap(&speeds, nullptr, &start, &end, &ui16Rate);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_fTurnRate, 720.0f);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_FacingDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_WantedDirection.z, -1.0f);
    // Without directions both take the heading; without speeds the speeds stay.
    Leader().m_Facing = {0.0f, 0.0f, 1.0f};
    Leader().m_fSpeed = 0.5f;
    Leader().StartLeap(nullptr, nullptr);
    EXPECT_FLOAT_EQ(Leader().m_fSpeed, 0.5f);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_FacingDirection.z, 1.0f);
    EXPECT_FLOAT_EQ(Leader().m_StoredMove.m_WantedDirection.z, 1.0f);
}

}  // namespace
}  // namespace herotest
