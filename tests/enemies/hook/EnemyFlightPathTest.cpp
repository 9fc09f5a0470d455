// The enemy's flights over a flat ground: the toss arc to a catcher, the landing rolls,
// the beaten enemy's flight, and a throw leaving the fight zone's activation box.
#include <algorithm>

#include "core/objects/CKClassRegistry.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/hook/EnemyFixture.h"
#include "enemies/hook/EnemyGroundService.h"
#include "enemies/hook/EnemyStateFixture.h"
#include "graphics/render/CRenderer.h"

using namespace enemytest;
using Enemy = CKHkY6Enemy;

namespace {

class EnemyStateFlight : public EnemyStateFixture {
protected:
    void SetUp() override {
        EnemyStateFixture::SetUp();
        CKYellowPages::SetSrvCollision(&m_Ground);
    }
    void TearDown() override {
        CKYellowPages::SetSrvCollision(nullptr);
        EnemyStateFixture::TearDown();
    }
    GroundService m_Ground;
};

class EnemyFlight : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        CKYellowPages::SetSrvCollision(&m_Ground);
    }
    void TearDown() override {
        m_Squad.m_pParent = nullptr;
        CKYellowPages::SetSrvCollision(nullptr);
        EnemyFixture::TearDown();
    }
    void Frame(float a_fDt) { m_Timer.Set(m_fTime += a_fDt, a_fDt); }
    GroundService m_Ground;
    scenetest::TestTimer m_Timer;
    float m_fTime = 0.0f;
};

}  // namespace

// Overshoot 0.5, peak 2, speed 8: a catcher nearer than 4 gets a higher arc, and no toss
// lasts less than a second.
TEST_F(EnemyStateFlight, ATossLastsASecondAtLeastAndRisesHigherBelowFourMetres) {
    m_Cpnt.m_fTossOvershoot = 0.5f;
    m_Cpnt.m_fTossPeakHeight = 2.0f;
    m_Cpnt.m_fTossSpeed = 8.0f;
    struct Case {
        float catcher;
        float duration;
        float peak;
    };
    const Case cases[] = {{2.0f, 1.0f, 2.0f * (1.5f * 0.25f + 1.0f)}, {6.0f, 1.0f, 2.0f}, {20.0f, 21.0f / 8.0f, 2.0f}};
    for (const Case& c : cases) {
        CNode catcher;
        CMatrix at = scenetest::Translation(c.catcher, 0.0f, 0.0f);
        catcher.SetMatrix(&at);
        catcher.UpdateTransform(true);
        m_Enemy.m_vPosition = m_Enemy.m_vTossStart = {0.0f, 0.0f, 0.0f};
        m_Enemy.m_fTossTime = m_Enemy.m_fTossRecompute = 0.0f;
        m_Enemy.m_fTossSpeedFactor = 1.0f;
        m_Enemy.m_pThrowTarget = &catcher;
        float fTime = 0.0f, fHighest = 0.0f;
        bool bEnded = false;
        while (!bEnded && fTime < 10.0f) {
            Frame(0.05f);
            fTime += 0.05f;
            m_Enemy.m_vPrevPosition = m_Enemy.m_vPosition;
            bEnded = m_Enemy.UpdateToss(&m_Timer);
            fHighest = std::max(fHighest, m_Enemy.m_vPosition.y);
        }
        ASSERT_TRUE(bEnded) << c.catcher;
        EXPECT_GE(fTime, c.duration - 1e-3f) << c.catcher;
        EXPECT_LE(fTime, c.duration + 0.1f) << c.catcher;
        EXPECT_NEAR(fHighest, c.peak, 0.01f) << c.catcher;
        EXPECT_NEAR(m_Enemy.m_vPosition.x, c.catcher + 0.5f, 0.4f) << c.catcher << ": lands past the catcher";
        EXPECT_EQ(m_Enemy.m_vPosition.y, 0.0f) << c.catcher << ": on the ground";
        EXPECT_EQ(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);
    }
    // Without ground under it the toss is given up where the enemy is.
    CNode catcher;
    m_Enemy.m_pThrowTarget = &catcher;
    m_Enemy.m_vPosition = m_Enemy.m_vTossStart = {0.0f, 0.0f, 0.0f};
    m_Enemy.m_vTossTarget = {3.0f, 0.0f, 0.0f};
    m_Enemy.m_fTossTime = 0.5f;
    m_Enemy.m_fTossRecompute = 1.0f;
    m_Ground.m_i32State = CKGroundContact::STATE_NO_GROUND;
    EXPECT_TRUE(m_Enemy.UpdateToss(&m_Timer));
    EXPECT_NE(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);
    EXPECT_FLOAT_EQ(m_Enemy.m_vHitDir.x, -1.0f) << "back along the toss";
    m_Enemy.m_pThrowTarget = nullptr;
}

// Up for 0.1 s at 1 m/s rising by 5 m/s/s, held 0.2 s, down at 5 m/s/s for 0.2 s.
TEST_F(EnemyStateFlight, LandingRollsRunTheirProfileForwardOrBackward) {
    m_Cpnt.m_ForwardRoll = m_Cpnt.m_BackwardRoll = CKSpeedProfile{0.1f, 0.2f, 0.2f, 1.0f, 5.0f, 5.0f};
    m_Enemy.m_fHeading = 0.0f;  // forward is +z
    float afTravel[2] = {};
    for (bool bForward : {true, false}) {
        m_Enemy.m_vPosition = {0.0f, 0.0f, 0.0f};
        m_Enemy.m_fRollTime = 0.0f;
        int iFrames = 0;
        while (!m_Enemy.UpdateLandingRoll(&m_Timer, bForward) && iFrames < 100) ++iFrames;
        EXPECT_GE(iFrames, 5) << bForward;
        EXPECT_LE(iFrames, 6) << bForward;
        afTravel[bForward ? 0 : 1] = m_Enemy.m_vPosition.z;
        EXPECT_EQ(m_Enemy.m_vPosition.x, 0.0f);
    }
    EXPECT_GT(afTravel[0], 0.5f);
    EXPECT_FLOAT_EQ(afTravel[1], -afTravel[0]) << "the same roll backwards";

    // A sinking ground above the enemy stops a forward roll and loses the enemy.
    m_Ground.m_Object.m_ui8Flags = 0x02;
    m_Ground.m_fHeight = 0.1f;
    m_Enemy.m_vPosition = {0.0f, 0.0f, 0.0f};
    m_Enemy.m_fRollTime = 0.0f;
    EXPECT_TRUE(m_Enemy.UpdateLandingRoll(&m_Timer, true));
    EXPECT_EQ(m_Enemy.m_vPosition.z, 0.0f);
    EXPECT_NE(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);
    m_Enemy.m_ui32Flags = 0;
    EXPECT_FALSE(m_Enemy.UpdateLandingRoll(&m_Timer, false)) << "backwards it rolls on";
    EXPECT_EQ(m_Enemy.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);
}

// A beaten enemy flies up and vanishes at the top of its arc, on reaching ground, or at
// once when it was not drawn in the last frame.
TEST_F(EnemyFlight, ABeatenFlightEndsOffScreenAtItsApexOrOnTheGround) {
    auto* pRenderer = static_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId));
    ASSERT_NE(pRenderer, nullptr);
    pRenderer->SetFrameNumber(7);
    struct Case {
        const char* name;
        uint16_t stamp;
        int32_t ground;
        int frames;  // the frame that ends it
    };
    const Case cases[] = {{"off screen", 6, CKGroundContact::STATE_ON_OR_ABOVE, 1},
                          {"at the apex", 7, CKGroundContact::STATE_ON_OR_ABOVE, 4},
                          {"into ground above it", 7, CKGroundContact::STATE_SNAP, 1}};
    for (const Case& c : cases) {
        CKHkY6Enemy& e = Awake();
        m_Ground.m_i32State = c.ground;
        e.m_vPosition = {0.0f, 1.0f, 0.0f};
        e.m_vVelocity = {1.0f, 3.05f, 0.0f};  // 0.1 s frames: 2.05, 1.05, 0.05, then down
        int iFrames = 0;
        bool bEnded = false;
        while (!bEnded && iFrames < 20) {
            m_Node.m_ui16FrameStamp = c.stamp;
            Frame(0.1f);
            bEnded = e.UpdateBeatenFlight(&m_Timer);
            ++iFrames;
        }
        EXPECT_EQ(iFrames, c.frames) << c.name;
        if (c.frames == 4) EXPECT_NEAR(e.m_vPosition.x, 0.3f, 1e-5f) << c.name << ": it rose three frames";
        if (c.stamp == 6) EXPECT_EQ(e.m_vPosition.y, 1.0f) << c.name << ": it did not move";
    }
    DestroyObject(pRenderer);
}

// A throw flies on inside the fight zone's activation box and ends on leaving it.
TEST_F(EnemyFlight, AThrowEndsOnLeavingTheZonesActivationBox) {
    CKGrpFightZone zone;
    zone.m_ActivationBox = CAxisAlignedBox{{5.0f, 5.0f, 5.0f}, {-5.0f, -5.0f, -5.0f}};
    m_Squad.m_pParent = &zone;
    CKHkY6Enemy& e = Awake();
    m_Cpnt.m_fThrownSpeed = 10.0f;
    e.m_vFlightPosition = e.m_vPosition = {4.0f, 1.0f, 0.0f};
    e.m_vFlightDir = {1.0f, 0.0f, 0.0f};
    e.m_fCurveTime = 2.0f;  // no catch curve
    Frame(0.05f);
    e.m_vPrevPosition = e.m_vPosition;
    EXPECT_FALSE(e.UpdateStraightFlight(&m_Timer));
    EXPECT_NEAR(e.m_vPosition.x, 4.5f, 1e-5f);
    Frame(0.1f);
    e.m_vPrevPosition = e.m_vPosition;
    EXPECT_TRUE(e.UpdateStraightFlight(&m_Timer));
    EXPECT_NEAR(e.m_vPosition.x, 5.5f, 1e-5f);
    DropEnemy();
}
