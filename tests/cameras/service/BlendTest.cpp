// Camera transitions: the easing curves, timed blends on the game's clock while objects
// hold the camera, speed blends on the averaged frame time otherwise, the turn-only blend
// after a new followed object and the guard against a broken view.
#include "BlendFixture.h"
#include "core/math/CBrakingApproach.h"

namespace blendtest {
namespace {

struct CurveCase {
    uint8_t curve;
    float t;
    float eased;
};

TEST(BlendCurves, EaseTheBlendByItsCurve) {
    const CurveCase aCases[] = {
        {CKSrvCamera::kCurveLinear, 0.5f, 0.5f},
        {CKSrvCamera::kCurveCosine, 0.5f, 0.5f},
        {CKSrvCamera::kCurveQuadratic, 0.5f, 0.25f},
        {CKSrvCamera::kCurveSquareRoot, 0.5f, 0.7071068f},
        {7, 0.5f, 0.5f},
        {CKSrvCamera::kCurveCosine, 0.25f, 0.1464466f},
        {CKSrvCamera::kCurveQuadratic, 0.8f, 0.64f},
        {CKSrvCamera::kCurveSquareRoot, 0.25f, 0.5f},
        {CKSrvCamera::kCurveCosine, 0.0f, 0.0f},
        {CKSrvCamera::kCurveCosine, 1.0f, 1.0f},
    };
    for (const CurveCase& c : aCases)
        EXPECT_NEAR(CKSrvCamera::EaseBlend(c.curve, c.t), c.eased, 1e-6f) << "curve " << int(c.curve) << " at " << c.t;
}

class Blend : public BlendFixture {
protected:
    static constexpr CVector3 kOrigin{0.0f, 0.0f, 0.0f};
    void Hold() {
        Service().m_apHolders[0] = &m_Holder;
        Service().m_ui32HolderCount = 1;
    }
    // The speed blend's preset for linear blends.
    void SetLinearPreset(float a_fDeceleration, float a_fOffset, float a_fAcceleration) {
        Service().m_aBlendPresets[CKSrvCamera::kCurveLinear] = {a_fDeceleration, a_fOffset, a_fAcceleration};
    }
    TestCamera m_Holder;
};

TEST_F(Blend, HeldCameraBlendsOnTheGameClockWithTheCurve) {
    Hold();
    StartBlend(kOrigin, {0, 0, 10}, {8, 0, 0}, {8, 0, 10}, 2.0f, CKSrvCamera::kCurveQuadratic);
    // Slow motion: the game's clock runs at half the unscaled time; the averaged frame
    // time handed in is neither.
    m_Timer.Step(1.0f, 2.0f);
    Service().UpdateBlend(0.1f);
    EXPECT_FLOAT_EQ(Service().m_fBlendElapsed, 1.0f);
    // Half the time, eased quadratically: a quarter of the way.
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {2, 0, 0}));
    EXPECT_TRUE(Near(Service().m_Desired.m_Target, {2, 0, 10}));
    EXPECT_TRUE(Service().m_ui32Flags & CKSrvCamera::kBlending);

    SetView(&Service().m_Desired, {8, 0, 0}, {8, 0, 10});
    Service().m_ui8TargetChanged = 1;
    m_Timer.Step(1.5f, 3.0f);
    Service().UpdateBlend(0.1f);
    EXPECT_FLOAT_EQ(Service().m_fBlendElapsed, 2.0f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {8, 0, 0}));
    EXPECT_FALSE(Service().m_ui32Flags & CKSrvCamera::kBlending);
    EXPECT_EQ(Service().m_ui8TargetChanged, 0);
}

TEST_F(Blend, HeldCameraTurnsTheViewAlongTheBlend) {
    Hold();
    // From looking along +z to looking along +x, in place.
    StartBlend(kOrigin, {0, 0, 4}, kOrigin, {4, 0, 0}, 1.0f, CKSrvCamera::kCurveLinear);
    m_Timer.Step(0.5f, 0.5f);
    Service().UpdateBlend(0.02f);
    const float fHalf = std::sqrt(0.5f) * 4.0f;
    EXPECT_TRUE(Near(Service().m_Desired.m_Target, {fHalf, 0, fHalf}));
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 70.0f);
}

TEST_F(Blend, FieldOfViewFarDistanceAndRollFollowTheBlend) {
    Hold();
    StartBlend(kOrigin, {0, 0, 1}, kOrigin, {0, 0, 1}, 4.0f, CKSrvCamera::kCurveLinear);
    Service().m_fBlendStartFieldOfView = 60.0f;
    Service().m_fBlendStartFarDistance = 200.0f;
    Service().m_fBlendStartRoll = 10.0f;
    Service().m_Desired.m_fFieldOfView = 80.0f;
    Service().m_Desired.m_fFarDistance = 100.0f;
    Service().m_Desired.m_fRoll = 0.0f;
    m_Timer.Step(1.0f, 1.0f);
    Service().UpdateBlend(0.02f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 65.0f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFarDistance, 175.0f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fRoll, 7.5f);
}

TEST_F(Blend, FreeCameraBlendsBySpeedOnTheAveragedFrameTime) {
    SetLinearPreset(20.0f, 5.0f, 10.0f);
    StartBlend(kOrigin, {0, 0, 10}, {10, 0, 0}, {10, 0, 10}, 1.0f, CKSrvCamera::kCurveLinear);
    EXPECT_FLOAT_EQ(Service().m_fBlendRemaining, 10.0f);
    // The game's clock would end a timed blend at once.
    m_Timer.Step(5.0f, 5.0f);
    // Standing still: the approach starts at rest, with the preset's offset as top speed.
    CBrakingApproach planned{10.0f, 20.0f, 5.0f, 0.0f, 0.0f, 10.0f, 0.0f};
    planned.Update(0.1f);
    Service().UpdateBlend(0.1f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {planned.m_fValue, 0, 0}, 1e-5f));
    EXPECT_TRUE(Service().m_ui32Flags & CKSrvCamera::kBlending);
    EXPECT_EQ(Service().m_i32BlendDirectionMemory, 1);
    EXPECT_NEAR(Service().m_fBlendElapsed, planned.m_fValue / 10.0f, 1e-6f);

    // The next frame plans again over what is left, with the speed reached.
    Service().m_Output.m_Position = Service().m_Desired.m_Position;
    SetView(&Service().m_Desired, {10, 0, 0}, {10, 0, 10});
    const float fFirst = planned.m_fValue;
    planned.m_fTarget = 10.0f - fFirst;
    planned.m_fValue = 0.0f;
    planned.Update(0.1f);
    Service().UpdateBlend(0.1f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {fFirst + planned.m_fValue, 0, 0}, 1e-5f));
    EXPECT_GT(planned.m_fValue, fFirst);
}

TEST_F(Blend, SpeedBlendEndsWhenThePositionArrives) {
    SetLinearPreset(50.0f, 100.0f, 1000.0f);
    StartBlend(kOrigin, {0, 0, 10}, {1, 0, 0}, {1, 0, 10}, 1.0f, CKSrvCamera::kCurveLinear);
    Service().m_ui8TargetChanged = 1;
    Service().UpdateBlend(0.5f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {1, 0, 0}));
    EXPECT_FALSE(Service().m_ui32Flags & CKSrvCamera::kBlending);
    EXPECT_EQ(Service().m_ui8PositionBlending, 0);
    EXPECT_EQ(Service().m_ui8TargetChanged, 0);
    EXPECT_FLOAT_EQ(Service().m_fBlendElapsed, 1.0f);
}

TEST_F(Blend, SamePlaceLookingElsewhereEndsTheSpeedBlendAtOnce) {
    StartBlend({3, 1, 0}, {3, 1, 5}, {3, 1, 0}, {8, 1, 0}, 2.0f, CKSrvCamera::kCurveCosine);
    EXPECT_FLOAT_EQ(Service().m_fBlendRemaining, 0.0f);
    EXPECT_NEAR(Service().m_fBlendAngle, 1.5707964f, 1e-3f);
    Service().UpdateBlend(0.02f);
    // Progress 1: the view has turned in this frame and the blend is over.
    EXPECT_TRUE(Near(Service().m_Desired.m_Target, {8, 1, 0}));
    EXPECT_FLOAT_EQ(Service().m_fBlendElapsed, 2.0f);
    EXPECT_FALSE(Service().m_ui32Flags & CKSrvCamera::kBlending);
}

TEST_F(Blend, StartSpeedsTakeTheViewsMotionOnlyForAFreshBlend) {
    Service().m_PositionVelocity = {3, 0, 4};
    Service().m_AngularVelocity = {0, -2, 0};
    StartBlend(kOrigin, {0, 0, 1}, {10, 0, 0}, {10, 0, 1}, 1.0f, CKSrvCamera::kCurveLinear);
    EXPECT_FLOAT_EQ(Service().m_fBlendStartSpeed, 3.0f);
    // Turning away from the new view counts as no turn.
    EXPECT_FLOAT_EQ(Service().m_fBlendStartAngularSpeed, 0.0f);
    EXPECT_TRUE(Near(Service().m_BlendDirection, {1, 0, 0}));

    // A blend that takes over another keeps its speeds and its progress bytes.
    Service().m_ui8PositionBlending = 0;
    Service().m_PositionVelocity = {9, 0, 0};
    Service().StartBlendSpeeds(true);
    EXPECT_FLOAT_EQ(Service().m_fBlendStartSpeed, 3.0f);
    EXPECT_EQ(Service().m_ui8PositionBlending, 0);
}

TEST_F(Blend, CutEndsTheBlendBeforeAnyEasing) {
    StartBlend(kOrigin, {0, 0, 1}, {5, 0, 0}, {5, 0, 1}, 0.0f, CKSrvCamera::kCurveCut);
    Service().m_ui32Flags |= CKSrvCamera::kVerticalSmoothing | CKSrvCamera::kCutPending | CKSrvCamera::kCorrected;
    Service().m_VerticalSpring = {0.0f, 2.0f, 1.0f};
    Service().UpdateBlend(0.02f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {5, 0, 0}));
    EXPECT_EQ(Service().m_ui32Flags & (CKSrvCamera::kBlending | CKSrvCamera::kVerticalSmoothing |
                                       CKSrvCamera::kCutPending | CKSrvCamera::kCorrected),
              0u);
    EXPECT_EQ(Service().m_VerticalSpring.m_fValue, 0.0f);
}

TEST_F(Blend, HoldKeepsTheCorrectedFlagWhenTheBlendEnds) {
    StartBlend(kOrigin, {0, 0, 1}, {5, 0, 0}, {5, 0, 1}, 0.0f, CKSrvCamera::kCurveCut);
    Service().m_ui32Flags |= CKSrvCamera::kCorrected | CKSrvCamera::kHold;
    Service().UpdateBlend(0.02f);
    EXPECT_TRUE(Service().m_ui32Flags & CKSrvCamera::kCorrected);
}

TEST_F(Blend, NewFollowedObjectTurnsTheViewOverTheBlendTime) {
    CKSrvCamera& s = Service();
    SetView(&s.m_Output, kOrigin, {0, 0, 2});
    SetView(&s.m_Desired, kOrigin, {2, 0, 0});
    s.m_BlendStartOrientation = OrientationOf(s.m_Output);
    s.m_fBlendDuration = 1.0f;
    s.m_fBlendElapsed = 0.0f;
    s.m_ui8TargetChanged = 1;
    s.m_ui32Flags |= CKSrvCamera::kOrientationBlend;
    s.UpdateBlend(0.5f);
    const float fHalf = std::sqrt(0.5f) * 2.0f;
    EXPECT_TRUE(Near(s.m_Desired.m_Target, {fHalf, 0, fHalf}));
    EXPECT_TRUE(s.m_ui32Flags & CKSrvCamera::kOrientationBlend);

    SetView(&s.m_Desired, kOrigin, {2, 0, 0});
    s.UpdateBlend(0.6f);
    EXPECT_TRUE(Near(s.m_Desired.m_Target, {2, 0, 0}));
    EXPECT_FLOAT_EQ(s.m_fBlendElapsed, 1.0f);
    EXPECT_FALSE(s.m_ui32Flags & CKSrvCamera::kOrientationBlend);
    EXPECT_EQ(s.m_ui8TargetChanged, 0);
}

TEST_F(Blend, ViewThatJumpsTooFarIsRefusedAndTheBlendCancelled) {
    Hold();
    StartBlend(kOrigin, {0, 0, 1}, {4000000, 0, 0}, {4000000, 0, 1}, 1.0f, CKSrvCamera::kCurveLinear);
    Service().m_Desired.m_fFieldOfView = 50.0f;
    m_Timer.Step(0.5f, 0.5f);
    Service().UpdateBlend(0.02f);
    // Half way is two million away from the last output: the view the update found stays.
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {4000000, 0, 0}));
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 50.0f);
    EXPECT_FALSE(Service().m_ui32Flags & CKSrvCamera::kBlending);
}

}  // namespace
}  // namespace blendtest
