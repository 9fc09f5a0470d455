// How a hero ball moves: sub-steps, dribbling, the charged, quick and aimed kicks, a pass
// that holds its receiver, and two balls handing each other their push.
#include <cmath>
#include <string>

#include "BallFixture.h"
#include "collision/service/CollisionPassRecords.h"

namespace balltest {
namespace {

constexpr float kPi = 3.14159265f;

class HeroBallMotionTest : public BallWorld {
protected:
    // Hero 0 at the ball's back, facing +Z and close enough to kick; the ball in play at
    // (0, r, 0).
    void KickReady(testdata::BallSpec a_Spec) {
        BuildBall(a_Spec);
        Face(0, 0.0f, -0.6f, CVector3::ZAxis);
        Step(1);
        ASSERT_TRUE(Ball().HasFlag(CKHkHeroBall::FLAG_KICK_READY)) << "hero 0 stands ready to kick";
        ASSERT_EQ(Ball().m_pKickReadyHero, &m_aHeroes[0]);
    }
    // Holds the charge button of hero 0's controller for the frames given, then lets go.
    void Charge(int a_iFrames) {
        const uint8_t ui8Pad = m_aHeroes[0].GetControllerIndex();
        m_Buttons.m_afCharge[ui8Pad] = 1.0f;
        Step(a_iFrames);
        m_Buttons.m_afCharge[ui8Pad] = 0.0f;
    }
    static CVector3 Expected(const CVector3& a_Heading, float a_fDegrees, float a_fSpeed) {
        const float a = a_fDegrees * kPi / 180.0f;
        return CVector3{std::cos(a) * a_Heading.x * a_fSpeed, std::sin(a) * a_fSpeed, std::cos(a) * a_Heading.z * a_fSpeed};
    }
    static void ExpectNear(const CVector3& a_Actual, const CVector3& a_Expected, float a_fTolerance = 1e-4f) {
        EXPECT_NEAR(a_Actual.x, a_Expected.x, a_fTolerance);
        EXPECT_NEAR(a_Actual.y, a_Expected.y, a_fTolerance);
        EXPECT_NEAR(a_Actual.z, a_Expected.z, a_fTolerance);
    }
};

struct SubStepCase {
    float dt;
    uint32_t steps;
    float drop;  // in units of the gravity
};

class HeroBallSubStepTest : public HeroBallMotionTest, public testing::WithParamInterface<SubStepCase> {};

TEST_P(HeroBallSubStepTest, AFrameIsCutIntoSubStepsOfAtMostTheLongestAndAShorterLast) {
    const SubStepCase& c = GetParam();
    testdata::BallSpec spec = Spec();
    spec.spawnPoint = {0.0f, 5.0f, 0.0f};
    spec.airDrag = 0.0f;
    spec.maxSubStep = 0.02f;
    BuildBall(spec);
    CVector3 before, after;
    Ball().GetPosition(&before);
    Step(1, c.dt);
    Ball().GetPosition(&after);
    EXPECT_EQ(Ball().m_ui32LastSubSteps, c.steps);
    // Each sub-step adds its share of the fall before it moves.
    EXPECT_NEAR(before.y - after.y, c.drop * spec.gravity, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Frames, HeroBallSubStepTest,
                         testing::Values(SubStepCase{0.05f, 3, 0.02f * 0.02f + 0.02f * 0.04f + 0.01f * 0.05f},
                                         SubStepCase{0.04f, 2, 0.02f * 0.02f + 0.02f * 0.04f},
                                         SubStepCase{0.015f, 1, 0.015f * 0.015f}, SubStepCase{0.0f, 0, 0.0f}));

TEST_F(HeroBallMotionTest, AFrameOfNoTimeRunsNoSubStepButStillStopsASlowBall) {
    BuildBall(Spec());
    Ball().SetDirection(0.6f, 0.0f, 0.8f);
    Ball().SetSpeed(0.05f);  // below the stop speed
    Step(1, 0.0f);
    EXPECT_EQ(Ball().m_ui32LastSubSteps, 0u);
    EXPECT_EQ(Ball().GetSpeed(), 0.0f);
}

TEST_F(HeroBallMotionTest, AHeroWalkingIntoTheBallDribblesItInFrontOfHim) {
    BuildBall(Spec());
    Face(0, 0.0f, -0.6f, CVector3::ZAxis, 2.0f);
    Step(1);
    ASSERT_TRUE(Ball().IsTouched());
    EXPECT_EQ(Ball().m_pContactHero, &m_aHeroes[0]);
    // The hero walks on; the ball keeps to its place ahead of him.
    for (int i = 1; i <= 12; ++i) {
        Face(0, 0.0f, -0.6f + 2.0f * kDt * float(i), CVector3::ZAxis, 2.0f);
        Step(1);
        ASSERT_TRUE(Ball().IsTouched()) << i;
    }
    CVector3 at;
    Ball().GetPosition(&at);
    const CVector3 hero = *m_aHeroes[0].GetPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_GT(at.z, hero.z);
    EXPECT_NEAR(at.z - hero.z, Ball().m_fHoldDistance, 0.15f);
    EXPECT_GT(Ball().GetSpeed(), 0.5f) << "the push carries the ball along";
    EXPECT_TRUE(Fired(Ball()).empty());
}

struct ChargeCase {
    const char* name;
    int frames;  // held before the release (0: held until the charge is full)
    float charge;
};

class HeroBallChargeTest : public HeroBallMotionTest, public testing::WithParamInterface<ChargeCase> {};

TEST_P(HeroBallChargeTest, AChargedKickGoesAsHighAndAsFastAsTheChargeWasLong) {
    const ChargeCase& c = GetParam();
    testdata::BallSpec spec = Spec();
    KickReady(spec);
    if (c.frames > 0) {
        Charge(c.frames);
        EXPECT_FALSE(Ball().IsKicked()) << "the button is still down";
        EXPECT_FLOAT_EQ(Ball().m_fChargeTime, c.charge);
        Step(1);  // released
    } else {
        // Held: the kick fires as the charge fills.
        const uint8_t ui8Pad = m_aHeroes[0].GetControllerIndex();
        m_Buttons.m_afCharge[ui8Pad] = 1.0f;
        Step(7);
        EXPECT_FALSE(Ball().IsKicked());
        Step(1);
    }
    ASSERT_TRUE(Ball().IsKicked());
    EXPECT_TRUE(m_aVolumes[0].m_ui16HitFlags & CKHkHeroBall::kVolumeKicked);
    EXPECT_EQ(Fired(Ball()), (std::vector<int>{2}));
    const float f = c.charge / spec.fullChargeTime;
    CVector3 v;
    Ball().GetVelocity(&v);
    ExpectNear(v, Expected(CVector3::ZAxis, spec.kickAngleMin + f * (spec.kickAngleMax - spec.kickAngleMin),
                           spec.kickSpeedMin + f * (spec.kickSpeedMax - spec.kickSpeedMin)),
               0.05f);
    EXPECT_EQ(Ball().m_fChargeTime, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Charges, HeroBallChargeTest,
                         testing::Values(ChargeCase{"released_half_way", 4, 0.5f}, ChargeCase{"held_full", 0, 1.0f}),
                         [](const testing::TestParamInfo<ChargeCase>& a_Info) { return a_Info.param.name; });

TEST_F(HeroBallMotionTest, AQuickKickExistsOnlyInTheGamePhaseThatAllowsIt) {
    testdata::BallSpec spec = Spec();
    KickReady(spec);
    // The pad's quick-kick block has succeeded.
    m_aBlocks[0].m_ui8Flags |= CKInputBlockSequential::kSucceeded;
    Ball().m_pInputBlock = &m_aBlocks[0];
    m_Game.m_ui8Phase = 3;
    Step(3);
    EXPECT_FALSE(Ball().IsKicked());
    m_Game.m_ui8Phase = CKHkHeroBall::kQuickKickPhase;
    Step(1);
    ASSERT_TRUE(Ball().IsKicked());
    CVector3 v;
    Ball().GetVelocity(&v);
    ExpectNear(v, Expected(CVector3::ZAxis, spec.quickKickAngle, spec.quickKickSpeed), 0.05f);
    EXPECT_EQ(Fired(Ball()), (std::vector<int>{2}));
}

TEST_F(HeroBallMotionTest, AnAimedKickFliesToTheTargetsAimPointInItsFlightTime) {
    testdata::BallSpec spec = Spec();
    spec.contactAngle = 80.0f;
    BuildBall(spec);
    const CVector3 aim{0.0f, 0.5f, 8.0f};
    PlaceTarget(aim);
    Face(0, 0.0f, -0.6f, CVector3::ZAxis);
    Step(1);
    ASSERT_TRUE(Ball().HasFlag(CKHkHeroBall::FLAG_TARGET));
    EXPECT_EQ(Ball().m_pTarget, &m_Target);
    ExpectNear(Ball().m_vAimPoint, aim);

    CVector3 from;
    Charge(2);
    Ball().GetPosition(&from);
    Step(1);
    ASSERT_TRUE(Ball().IsKicked());
    EXPECT_TRUE(Ball().HasFlag(CKHkHeroBall::FLAG_AT_TARGET));
    ASSERT_EQ(m_Target.m_Kicked.size(), 1u);
    EXPECT_EQ(m_Target.m_Kicked[0], &Ball());
    // Motion = the way over the flight time, plus the lift that gravity takes back.
    CVector3 D{aim.x - from.x, aim.y - from.y, aim.z - from.z};
    const float fDistance = Length(D);
    const float K = (fDistance - spec.targetMinDistance) / (spec.targetMaxDistance - spec.targetMinDistance);
    const float F = spec.flightTimeMin * (1.0f - K) + spec.flightTimeMaxObject * K;
    CVector3 v;
    Ball().GetVelocity(&v);
    ExpectNear(v, CVector3{D.x / F, D.y / F + F * spec.gravity * 0.5f, D.z / F}, 0.02f);
    EXPECT_FLOAT_EQ(Ball().m_fPickupLock, 0.3f);
}

TEST_F(HeroBallMotionTest, TheAimPointMessagesAreAnsweredOnlyToABall) {
    // A script's slot, and a record that names another kind of object, are not a ball asking.
    uint64_t ui64Slot = 0;
    EXPECT_EQ(m_Target.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &ui64Slot), 2);
    EXPECT_EQ(ui64Slot, 0u);
    CKAimPointRecord notABall(0, CVector3{1, 2, 3}, &m_aBlocks[0]);
    m_Target.m_Point = CVector3{9, 9, 9};
    EXPECT_EQ(m_Target.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &notABall), 2);
    EXPECT_EQ(notABall.m_Point.x, 1.0f);
    CKObjectParam block(&m_aBlocks[0]);
    EXPECT_EQ(m_Target.HandleMessage(CKHkHeroBall::MSG_KICKED_AT, &block), 2);
    EXPECT_EQ(HeroBallKickedAt(&ui64Slot), nullptr);
    CKAimPointRecord asked(0, CVector3{1, 2, 3}, &Ball());
    EXPECT_EQ(m_Target.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &asked), 0);
    EXPECT_EQ(asked.m_Point.x, 9.0f);
}

TEST_F(HeroBallMotionTest, APassThatLeadsShortHoldsTheReceiverFacingTheBallUntilItStops) {
    testdata::BallSpec spec = Spec();
    spec.passLeadFactor = -1.0f;
    spec.passLead = 1.0f;
    spec.contactAngle = 80.0f;
    BuildBall(spec);
    // Hero 1 stands ahead of hero 0, drawn, facing away.
    Face(1, 0.0f, 7.0f, CVector3::ZAxis);
    Face(0, 0.0f, -0.6f, CVector3::ZAxis);
    Step(1);
    ASSERT_TRUE(Ball().HasFlag(CKHkHeroBall::FLAG_TARGET)) << "hero 1 is a target";
    ASSERT_EQ(Ball().m_pTarget, &m_aHeroes[1]);
    CVector3 from;
    Charge(2);
    Ball().GetPosition(&from);
    Step(1);
    ASSERT_TRUE(Ball().IsKicked());
    EXPECT_TRUE(Ball().HasFlag(CKHkHeroBall::FLAG_PASS));
    CKHkY6Hero& receiver = m_aHeroes[1];
    EXPECT_EQ(Ball().m_pReceiver, &receiver);
    EXPECT_EQ(receiver.GetHolder(), &Ball());
    EXPECT_TRUE(receiver.IsSteeredByHolder());
    EXPECT_EQ(receiver.GetSpeed(), 0.0f);
    EXPECT_LT(receiver.GetFacingDirection()->z, -0.99f) << "turned toward the ball";
    // Aimed short of him by the lead, along the way back to the ball.
    CVector3 v;
    Ball().GetVelocity(&v);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    const CVector3 aim{0.0f, receiver.GetPosition()->y, 7.0f - spec.passLead};
    const float fDistance = std::sqrt((aim.z - from.z) * (aim.z - from.z) + (aim.y - from.y) * (aim.y - from.y));
    const float K = (fDistance - spec.targetMinDistance) / (spec.targetMaxDistance - spec.targetMinDistance);
    const float F = spec.flightTimeMin * (1.0f - K) + spec.flightTimeMaxHero * K;
    EXPECT_NEAR(v.z, (aim.z - from.z) / F, 0.02f);
    // Taken out of play, the ball lets him go.
    Ball().SetOutOfPlay(true);
    EXPECT_EQ(receiver.GetHolder(), nullptr);
    EXPECT_EQ(Ball().m_pReceiver, nullptr);
}

TEST_F(HeroBallMotionTest, TwoBallsMeetingHandEachOtherTheirApproach) {
    testdata::BallSpec first = Spec(0), second = Spec(1);
    first.spawnPoint = {0.0f, 0.0f, 0.0f};
    second.spawnPoint = {1.0f, 0.0f, 0.0f};
    BuildBall(first, 0);
    BuildBall(second, 1);
    CKHkHeroBall& a = Ball(0);
    CKHkHeroBall& b = Ball(1);
    a.SetDirection(1.0f, 0.0f, 0.0f);
    a.SetSpeed(4.0f);
    // The pass reported the pair to both volumes; the normal runs from a to b.
    BallTouch touch(&m_aVolumes[0], &m_aVolumes[1], CVector3::XAxis);
    m_aVolumes[0].m_pReportList = &touch;
    m_aVolumes[1].m_pReportList = &touch;
    ASSERT_TRUE(a.ResolveVolumeContacts());
    CVector3 v;
    a.GetVelocity(&v);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f) << "a gives up its approach";
    ExpectNear(b.m_vImpulse, CVector3{4.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(a.m_fPickupLock, 0.3f) << "no hero on a: a is the one kept off";
    // b takes it in its own pass.
    ASSERT_TRUE(b.ResolveVolumeContacts());
    b.GetVelocity(&v);
    ExpectNear(v, CVector3{4.0f, 0.0f, 0.0f});
    ExpectNear(b.m_vImpulse, CVector3{0.0f, 0.0f, 0.0f});
    ExpectNear(a.m_vImpulse, CVector3{0.0f, 0.0f, 0.0f});
    m_aVolumes[0].m_pReportList = nullptr;
    m_aVolumes[1].m_pReportList = nullptr;
}

}  // namespace
}  // namespace balltest
