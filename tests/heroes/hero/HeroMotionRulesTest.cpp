// The hero's motion rules on a story hero: the held hero that follows its holder's hot
// spot, the slide's delay on steep ground, the bounce pad's push that runs out, the dash's
// three phases, and the knock-back's stored move. The rules' moves go through the real
// locomotion, so a test lays the ground that move ends on in a small collision world;
// walls are off (configuration flag 6 is clear).
#include <cmath>

#include "collision/grounds/CGround.h"
#include "collision/service/WallWorld.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHeroRule.h"
#include "HeroFixture.h"

namespace herotest::motion {

class HeroMotionRulesTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        if (HasFatalFailure()) return;
        m_World.Open();
        if (HasFatalFailure()) return;
        for (testdata::HeroSpec& spec : m_aSpecs) {
            spec.config[9] = 1;          // steep-slope check
            spec.Tuning(13) = 0.5f;      // slide delay
            spec.Tuning(14) = 3.0f;      // slide speed
            spec.Tuning(4) = 20.0f;      // gravity: the rate at which pushes and falls change
            spec.bytes[95 - 88] = 45;    // steepest walkable slope, degrees
            spec.Tuning(6) = 100.0f;     // probe growth speed: the ground probe keeps its radius
        }
    }
    void TearDown() override {
        m_World.Close();
        HeroFixture::TearDown();
    }
    CKHkY6Hero& Hero() { return Leader(); }
    // The behaviour of the hero's current motion rule, null when none.
    CKStateMachine::Handler Current() {
        const CKHeroRuleSet& set = Hero().m_MotionRules;
        return set.GetCurrent() < set.GetCount() ? set.m_pHandlers[set.GetCurrent()] : nullptr;
    }
    void MotionFrame(float a_fSeconds) {
        m_Frame.At(a_fSeconds);
        Hero().UpdateMotionRules(&m_Frame);
    }
    // Ground at the angle from the horizontal, sloping down toward +x.
    void SetGroundSlope(float a_fDegrees) {
        const float fRadians = a_fDegrees * 0.01745329f;
        Hero().m_GroundNormal = {std::sin(fRadians), std::cos(fRadians), 0.0f};
    }
    CGround* Lay(const testdata::GroundSpec& a_Spec) {
        CGround* pGround = m_World.AddGround(a_Spec);
        EXPECT_NE(pGround, nullptr);
        return pGround;
    }
    // A ground over x in [x0, x1], z in [-5, 5] that falls toward +x at the angle from the
    // horizontal, at height 0 where x = 0.
    static testdata::GroundSpec Slope(float a_fX0, float a_fX1, float a_fDegrees) {
        const float fDrop = std::tan(a_fDegrees * 0.01745329f);
        testdata::GroundSpec spec = walltest::Rectangle(a_fX0, -5.0f, a_fX1, 5.0f, 0.0f);
        for (auto& vertex : spec.mesh.vertices) vertex[1] = -vertex[0] * fDrop;
        return spec;
    }
    // A wide floor at height 0 under the heroes' start.
    void LayFloor() { Lay(walltest::Rectangle(-20.0f, -20.0f, 20.0f, 20.0f, 0.0f)); }

    walltest::GroundLevel m_World;
};

TEST_F(HeroMotionRulesTest, AHeroPlacedByItsHolderMovesExactlyWithTheHotSpotAndRunsNoRule) {
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    CNode holder;
    CSGHotSpot hotSpot;
    hotSpot.m_pTarget = &holder;
    const uint8_t ui8Role0 = m_Group.GetHotSpotRole(hero.GetHeroIndex(), 0);
    ASSERT_LT(ui8Role0, m_Group.GetAttachNodeCount(hero.GetHeroIndex()));
    hero.m_ppHotSpots[ui8Role0] = &hotSpot;
    auto holdAt = [&](const CVector3& a_Position, const CVector3& a_Facing) {
        CMatrix& world = *holder.GetWorldMatrix();
        world.SetIdentity();
        world.m_At = a_Facing;
        world.m_Pos = a_Position;
        world.m_ui32Flags &= ~CMatrix::kFlagIdentity;
    };

    // A dash is asked for while the hero walks; the holder takes it over.
    hero.SetFlag(CKHkY6HeroBase::EXTRA, 24, true);
    hero.m_Dash.m_afPhaseDurations[0] = 5.0f;
    MotionFrame(1.0f);
    ASSERT_EQ(Current(), &hero_rules::MotionDash);

    hero.SetFlag(CKHkY6HeroBase::HOLD, 2, true);
    holdAt({3.0f, 1.0f, 4.0f}, {0.0f, 0.5f, 2.0f});
    MotionFrame(1.1f);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(hero.m_Dash.m_fStartTime, CKHkY6HeroBase::kUnsetTime) << "the dash was left with its exit";
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::EXTRA, 24));

    struct Step {
        float time;
        CVector3 position;
        float speed;
        float verticalSpeed;
    };
    const Step steps[] = {
        {1.2f, {3.0f, 1.0f, 5.0f}, 10.0f, 0.0f},   // one unit along z in 0.1 s
        {1.4f, {6.0f, 0.0f, 9.0f}, 25.0f, -5.0f},  // five units and one down in 0.2 s
        {1.5f, {6.0f, 0.0f, 9.0f}, 0.0f, 0.0f},    // still
        {1.6f, {6.0f, 0.0f, 9.0005f}, 0.0f, 0.0f}, // a shake below the hot spot's noise
    };
    for (const Step& step : steps) {
        holdAt(step.position, {1.0f, 0.0f, 0.0f});
        MotionFrame(step.time);
        EXPECT_FLOAT_EQ(hero.m_Position.x, step.position.x) << step.time;
        EXPECT_FLOAT_EQ(hero.m_Position.y, step.position.y) << step.time;
        EXPECT_FLOAT_EQ(hero.m_Position.z, step.position.z) << step.time;
        EXPECT_NEAR(hero.m_fSpeed, step.speed, 1e-3f) << step.time;
        EXPECT_NEAR(hero.m_fVerticalSpeed, step.verticalSpeed, 1e-3f) << step.time;
        EXPECT_FLOAT_EQ(hero.m_Facing.x, 1.0f) << step.time;
        EXPECT_EQ(Current(), nullptr) << step.time;
        EXPECT_EQ(hero.m_Dash.m_fStartTime, CKHkY6HeroBase::kUnsetTime) << step.time;
    }
    hero.m_ppHotSpots[ui8Role0] = nullptr;
}

TEST_F(HeroMotionRulesTest, SteepGroundSlidesOnlyAfterTheDelayCountedFromItsFirstFrame) {
    StartLevel();
    CKHkY6Hero& hero = Hero();
    struct Frame {
        float time;
        float slope;
        bool sliding;
    };
    // Steep from 1.0: the delay ends after 1.5. Flat for one frame at 2.0, then steep
    // again from 2.1: the delay starts over and ends after 2.6.
    const Frame frames[] = {
        {1.0f, 50.0f, false}, {1.3f, 50.0f, false}, {1.5f, 50.0f, false}, {1.6f, 50.0f, true},
        {2.0f, 10.0f, false}, {2.1f, 50.0f, false}, {2.5f, 50.0f, false}, {2.7f, 50.0f, true},
        {2.8f, 44.0f, false},
    };
    for (const Frame& frame : frames) {
        SetGroundSlope(frame.slope);
        MotionFrame(frame.time);
        EXPECT_EQ(Current() == &hero_rules::MotionSlide, frame.sliding) << frame.time;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::HOLD, 10), frame.sliding) << frame.time;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::MOTION, 23), frame.slope >= 45.0f) << frame.time;
    }
}

TEST_F(HeroMotionRulesTest, TheSlideRunsDownTheSlopeAndFacesWhereItGoes) {
    // A slope of 60 degrees falling toward +x through the heroes' start, down to a flat foot.
    const float fDrop = std::tan(60.0f * 0.01745329f);
    const float fFootX = 2.5f, fFootY = -fFootX * fDrop;
    Lay(Slope(-5.0f, fFootX, 60.0f));
    Lay(walltest::Rectangle(fFootX, -5.0f, fFootX + 20.0f, 5.0f, fFootY));
    StartLevel();
    CKHkY6Hero& hero = Hero();
    SetGroundSlope(60.0f);  // the ground it starts on
    MotionFrame(1.0f);
    const CVector3 start = hero.m_Position;
    for (float t = 1.6f; t < 3.0f; t += 0.1f) MotionFrame(t);
    ASSERT_EQ(Current(), &hero_rules::MotionSlide);
    // Down the slope is +x and down: the hero went that way, faster than a step, on it.
    EXPECT_GT(hero.m_Position.x - start.x, 0.5f);
    EXPECT_LT(hero.m_Position.y, start.y);
    EXPECT_NEAR(hero.m_Position.y, -hero.m_Position.x * fDrop, 0.01f);
    EXPECT_NEAR(hero.m_Position.z, start.z, 1e-4f);
    EXPECT_GT(hero.m_fSpeed, 0.0f);
    EXPECT_GT(hero.m_Facing.x, 0.0f);

    // Down at the foot: the frame after the hero reaches it starts on flat ground, the
    // slide ends, the hero stops and may walk.
    float fTime = 3.0f;
    while (hero.m_Position.x < fFootX && fTime < 6.0f) MotionFrame(fTime += 0.1f);
    ASSERT_GT(hero.m_Position.x, fFootX);
    EXPECT_EQ(Current(), &hero_rules::MotionSlide) << "the frame that reached the foot began on the slope";
    MotionFrame(fTime += 0.1f);
    EXPECT_EQ(Current(), &hero_rules::MotionWalking);
    EXPECT_EQ(hero.m_fSpeed, 0.0f);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 10));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::MOTION, 11));
    EXPECT_FALSE(hero.IsAirborne());
    EXPECT_NEAR(hero.m_Position.y, fFootY, 0.01f);
}

TEST_F(HeroMotionRulesTest, APushSlowsByGravityAndEndsExactlyAtZero) {
    struct Case {
        const char* name;
        CVector3 push;
        float pushLeft;  // after one frame of 1/30 s: sub-steps of 1/45 and 1/90 s
        float risen;
    };
    const float fStep1 = 1.0f / 45.0f, fStep2 = 1.0f / 30.0f - fStep1;
    const float fAfter1 = 3.0f - 20.0f * fStep1, fAfter2 = fAfter1 - 20.0f * fStep2;
    const Case cases[] = {
        {"shorter than a sub-step's loss", {0.0f, 0.3f, 0.0f}, 0.0f, 0.0f},
        {"exactly one sub-step's loss", {0.0f, 20.0f * fStep1, 0.0f}, 0.0f, 0.0f},
        {"longer", {0.0f, 3.0f, 0.0f}, fAfter2, fAfter1 * fStep1 + fAfter2 * fStep2},
    };
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    float fTime = 1.0f;
    for (const Case& c : cases) {
        hero.PlaceFromState();
        MotionFrame(fTime += 1.0f);
        const float fStartY = hero.m_Position.y;
        hero.m_PushVelocity = c.push;
        hero.SetFlag(CKHkY6HeroBase::HOLD, 28, true);
        MotionFrame(fTime += 1.0f / 30.0f);
        EXPECT_EQ(Current(), &hero_rules::MotionPushed) << c.name;
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 19)) << c.name;
        EXPECT_NEAR(hero.m_PushVelocity.y, c.pushLeft, 1e-4f) << c.name;
        EXPECT_NEAR(hero.m_Position.y - fStartY, c.risen, 1e-4f) << c.name;
        if (c.pushLeft != 0.0f) {
            EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 28)) << c.name;
            continue;
        }
        // Exactly zero, not a crumb: the push is over and its rule ends next frame.
        EXPECT_EQ(hero.m_PushVelocity.x, 0.0f) << c.name;
        EXPECT_EQ(hero.m_PushVelocity.y, 0.0f) << c.name;
        EXPECT_EQ(hero.m_PushVelocity.z, 0.0f) << c.name;
        EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 28)) << c.name;
        MotionFrame(fTime += 0.1f);
        EXPECT_EQ(Current(), &hero_rules::MotionWalking) << c.name;
        EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::MOTION, 11)) << c.name;
    }
}

TEST_F(HeroMotionRulesTest, ADashEndsOnceItsThreeDurationsHavePassedEvenWithSpeedLeft) {
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    hero.m_Dash.m_afPhaseDurations[0] = 0.2f;
    hero.m_Dash.m_afPhaseDurations[1] = 0.3f;
    hero.m_Dash.m_afPhaseDurations[2] = 0.1f;
    hero.m_Dash.m_fSpeed = 7.0f;
    hero.SetFlag(CKHkY6HeroBase::EXTRA, 24, true);
    MotionFrame(1.0f);
    ASSERT_EQ(Current(), &hero_rules::MotionDash);
    EXPECT_FLOAT_EQ(hero.m_Dash.m_fStartTime, 1.0f);
    EXPECT_FLOAT_EQ(hero.m_fSpeed, 7.0f);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 20));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 28));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::MOTION, 7));

    MotionFrame(1.55f);  // braking, in the last phase
    EXPECT_EQ(Current(), &hero_rules::MotionDash);
    MotionFrame(1.65f);
    EXPECT_EQ(Current(), &hero_rules::MotionWalking);
    EXPECT_GT(hero.m_fSpeed, 0.0f) << "walking only starts to brake it: the time alone ended the dash";
    EXPECT_EQ(hero.m_Dash.m_fStartTime, CKHkY6HeroBase::kUnsetTime);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::EXTRA, 24));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 20));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 28));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::MOTION, 7));
}

TEST_F(HeroMotionRulesTest, AKnockBackRunsTheStoredMoveUntilItEnds) {
    StartLevel();
    CKHkY6Hero& hero = Hero();
    MotionFrame(1.0f);
    hero.m_WantedDirection = {1.0f, 0.0f, 0.0f};  // as the pad asks
    hero.KnockBack({hero.m_Position.x, 0.0f, hero.m_Position.z - 1.0f}, {4.0f, 0.0f, 2.0f});
    MotionFrame(1.1f);
    EXPECT_EQ(Current(), &hero_rules::MotionStoredMove);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 20));
    hero.SetFlag(CKHkY6HeroBase::MOTION, 24, false);
    MotionFrame(1.2f);
    EXPECT_EQ(Current(), &hero_rules::MotionWalking);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 20));
    // Left facing where it faces: it wants no other way.
    EXPECT_FLOAT_EQ(hero.m_WantedDirection.x, hero.m_Facing.x);
    EXPECT_FLOAT_EQ(hero.m_WantedDirection.z, hero.m_Facing.z);
}

TEST_F(HeroMotionRulesTest, WithTheBehaviourOffTheCarryAndThePushOutsStillMoveTheHero) {
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    MotionFrame(1.0f);
    const CVector3 start = hero.m_Position;
    hero.SetFlag(CKHkY6HeroBase::OPTION, 12, true);
    hero.m_PushVelocity = {0.0f, 5.0f, 0.0f};
    hero.SetFlag(CKHkY6HeroBase::HOLD, 28, true);
    hero.m_aPushOuts[0] = {0.5f, 0.0f, 0.0f};
    hero.m_aPushOuts[1] = {0.0f, 0.0f, 0.25f};
    MotionFrame(1.1f);
    EXPECT_FLOAT_EQ(hero.m_Position.x, start.x + 0.5f);
    EXPECT_FLOAT_EQ(hero.m_Position.y, start.y) << "the push's behaviour did not run";
    EXPECT_FLOAT_EQ(hero.m_Position.z, start.z + 0.25f);
    EXPECT_FLOAT_EQ(hero.m_PushVelocity.y, 5.0f);
}

TEST_F(HeroMotionRulesTest, ASideStepLeavesTheNodeBehindToCatchUpUnlessTheHeroWasJustPlaced) {
    struct Case {
        const char* name;
        bool cameraBounded;  // configuration flag 15
        bool placed;         // hold bit 15
        bool catchesUp;
    };
    const Case cases[] = {
        {"side-stepped", true, false, true},
        {"without the flag", false, false, false},
        {"just placed", true, true, false},
    };
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    float fTime = 1.0f;
    for (const Case& c : cases) {
        hero.PlaceFromState();
        hero.m_aui8ConfigFlags[15] = c.cameraBounded;
        MotionFrame(fTime += 1.0f);
        const CVector3 drawn = hero.m_pNode->GetModellingMatrix()->m_Pos;
        hero.m_aPushOuts[1] = {1.0f, 0.5f, -2.0f};
        hero.SetFlag(CKHkY6HeroBase::HOLD, 15, c.placed);
        MotionFrame(fTime += 0.1f);
        EXPECT_FLOAT_EQ(hero.m_Position.x, drawn.x + 1.0f) << c.name;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::HOLD, 19), c.catchesUp) << c.name;
        if (!c.catchesUp) continue;
        EXPECT_FLOAT_EQ(hero.m_CatchUpOffset.x, -1.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_CatchUpOffset.y, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_CatchUpOffset.z, 2.0f) << c.name;
    }
}

TEST_F(HeroMotionRulesTest, ATrajectoryFollowsItsCurveTurnsToItsEndFacingAndPlacesTheHeroAtItsEnd) {
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    MotionFrame(1.0f);
    CKHeroTrajectory& trajectory = hero.m_Trajectory;
    const CVector3 points[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 3.0f}};
    for (int i = 0; i < 4; ++i) trajectory.m_aPoints[i] = points[i];
    trajectory.m_EndFacing = {1.0f, 0.0f, 0.0f};
    trajectory.m_fDuration = 0.5f;
    trajectory.m_fTurnStart = 0.5f;
    trajectory.m_ui8PlaceAtEnd = 1;
    hero.SetFlag(CKHkY6HeroBase::HOLD, 18, true);

    struct Step {
        float time;
        float y, z;      // on the curve at progress (time - 1) / 0.5
        float heading;   // radians
    };
    const float fHalfPi = 1.5707964f;
    // y = 3ut, z = 3u²t + 6ut² + 3t³ with u = 1 - t; the turn runs from t = 0.5.
    const Step steps[] = {
        {1.1f, 0.48f, 0.6f, fHalfPi},
        {1.25f, 0.75f, 1.5f, fHalfPi},
        {1.4f, 0.48f, 2.4f, fHalfPi * 0.4f},
        {1.5f, 0.0f, 3.0f, 0.0f},
    };
    for (const Step& step : steps) {
        MotionFrame(step.time);
        EXPECT_EQ(Current(), &hero_rules::MotionTrajectory) << step.time;
        EXPECT_NEAR(hero.m_Position.y, step.y, 1e-4f) << step.time;
        EXPECT_NEAR(hero.m_Position.z, step.z, 1e-4f) << step.time;
        EXPECT_NEAR(hero.m_Position.x, 0.0f, 1e-5f) << step.time;
        EXPECT_NEAR(hero.m_fHeading, step.heading, 1e-4f) << step.time;
    }
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 18)) << "the curve's end ends the order";
    MotionFrame(1.6f);
    EXPECT_EQ(Current(), &hero_rules::MotionWalking);
    EXPECT_NEAR(hero.m_Position.z, 3.0f, 1e-5f);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 15)) << "placed at the end";
    EXPECT_EQ(trajectory.m_ui8PlaceAtEnd, 0);
    EXPECT_NEAR(hero.m_WantedDirection.x, 1.0f, 1e-5f);
}

TEST_F(HeroMotionRulesTest, AWallRecoilHoldsTheHeroThenBouncesItOffUnlessThePlayerPushesAway) {
    struct Case {
        const char* name;
        bool climbFromWall;  // configuration flag 20 with the stick away from the wall
        bool bounces;
    };
    const Case cases[] = {{"bounce", false, true}, {"pushed away", true, false}};
    for (testdata::HeroSpec& spec : m_aSpecs) {
        spec.Tuning(64) = 0.3f;   // recoil time
        spec.Tuning(65) = 2.5f;   // recoil speed
        spec.Tuning(66) = 1.5f;   // recoil jump
        spec.Tuning(67) = 9.0f;   // recoil braking
    }
    LayFloor();
    StartLevel();
    CKHkY6Hero& hero = Hero();
    float fTime = 1.0f;
    for (const Case& c : cases) {
        hero.PlaceFromState();
        hero.m_aui8ConfigFlags[20] = c.climbFromWall;
        hero.m_StickDirection = {-1.0f, 0.0f, 0.0f};
        MotionFrame(fTime += 1.0f);
        // The ground probe met a wall whose normal is -x.
        hero.m_WallNormal = {-1.0f, 0.0f, 0.0f};
        hero.m_fSpeed = 4.0f;
        hero.SetFlag(CKHkY6HeroBase::STATUS, 1, true);
        MotionFrame(fTime += 0.1f);
        ASSERT_EQ(Current(), &hero_rules::MotionWallRecoil) << c.name;
        EXPECT_EQ(hero.m_fSpeed, 0.0f) << c.name;
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 2)) << c.name;
        hero.SetFlag(CKHkY6HeroBase::STATUS, 1, false);
        MotionFrame(fTime += 0.2f);
        EXPECT_EQ(Current(), &hero_rules::MotionWallRecoil) << c.name << ": within the recoil time";
        MotionFrame(fTime += 0.15f);
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 4)) << c.name;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::STATUS, 3), c.bounces) << c.name;
        // The recoil ends. The next rule's behaviour is held for this frame, so the speeds
        // are the ones the exit leaves.
        hero.SetFlag(CKHkY6HeroBase::OPTION, 12, true);
        MotionFrame(fTime += 0.05f);
        hero.SetFlag(CKHkY6HeroBase::OPTION, 12, false);
        EXPECT_EQ(Current(), c.bounces ? &hero_rules::MotionStoredMove : &hero_rules::MotionWalking) << c.name;
        EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 2)) << c.name;
        EXPECT_EQ(hero.m_fRecoilStart, CKHkY6HeroBase::kUnsetTime) << c.name;
        if (!c.bounces) {
            EXPECT_EQ(hero.m_fSpeed, 0.0f) << c.name;
            continue;
        }
        // Thrown back off the wall, still facing it.
        EXPECT_FLOAT_EQ(hero.m_fSpeed, 2.5f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 1.5f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_FacingDirection.x, 1.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_WantedDirection.x, -1.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_fAcceleration, 9.0f) << c.name;
        // The stored move then brakes at the recoil braking.
        MotionFrame(fTime += 0.05f);
        EXPECT_EQ(Current(), &hero_rules::MotionStoredMove) << c.name;
        EXPECT_NEAR(hero.m_fSpeed, 2.5f - 9.0f * 0.05f, 1e-4f) << c.name;
    }
}

TEST_F(HeroMotionRulesTest, DeepWaterFloatsTheHeroWithItsSwimmingSpeedClassesOn) {
    testdata::HeroSpec& spec = m_aSpecs[0];
    spec.config[14] = 1;
    spec.Tuning(31) = 0.5f;  // swim depth
    ASSERT_EQ(spec.speedClasses.size(), 6u);  // four to walk, two to swim
    spec.speedClasses[4].enabled = spec.speedClasses[5].enabled = 0;
    // A pool whose bottom is at 0 under the heroes' start and whose surface is at 2, and a
    // dry bank beside it.
    testdata::GroundSpec water = walltest::Rectangle(-5.0f, -5.0f, 5.0f, 5.0f, 0.0f);
    water.mesh.extra = 0x02;  // a surface above the ground
    water.furtherValue = 2.0f;
    Lay(water);
    CGround* pBank = Lay(walltest::Rectangle(5.0f, -5.0f, 15.0f, 5.0f, 1.5f));
    StartLevel();
    CKHkY6Hero& hero = Hero();
    ASSERT_EQ(hero.m_GroundContact1.m_pGround, m_World.m_Grounds[0]) << "it stands in the pool";
    for (float fTime : {1.0f, 1.1f}) {
        MotionFrame(fTime);
        ASSERT_EQ(Current(), &hero_rules::MotionSwimming) << fTime;
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 8)) << fTime;
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 9)) << "it was on the ground: it floats";
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 10)) << fTime;
        EXPECT_FLOAT_EQ(hero.m_Position.y, 1.5f) << "the swim depth under the surface";
        EXPECT_EQ(hero.m_pSpeedClasses[4].m_ui8EnabledCopy, 1) << fTime;
        EXPECT_EQ(hero.m_pSpeedClasses[5].m_ui8EnabledCopy, 1) << fTime;
        EXPECT_EQ(hero.m_pSpeedClasses[3].m_ui8EnabledCopy, 1) << fTime;
    }

    // Out on the dry bank: the classes go back off and the bits are cleared.
    const CVector3 bank{6.0f, 1.5f, 0.0f};
    hero.PlaceAt(&bank, nullptr);
    hero.ResetGroundContacts();
    ASSERT_EQ(hero.m_GroundContact1.m_pGround, pBank);
    MotionFrame(1.2f);
    EXPECT_EQ(Current(), &hero_rules::MotionWalking);
    for (uint32_t ui32Bit : {8u, 9u, 10u}) EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, ui32Bit)) << ui32Bit;
    EXPECT_EQ(hero.m_pSpeedClasses[4].m_ui8EnabledCopy, 0);
    EXPECT_EQ(hero.m_pSpeedClasses[5].m_ui8EnabledCopy, 0);
    EXPECT_EQ(hero.m_pSpeedClasses[3].m_ui8EnabledCopy, 1);
    EXPECT_FALSE(hero.IsAirborne());
    EXPECT_NEAR(hero.m_Position.y, 1.5f, 0.01f) << "on the bank";
}

}  // namespace herotest::motion
