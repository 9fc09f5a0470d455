// The smoothing springs in the previous view's frame and the glide of the override point.
#include "BlendFixture.h"
#include "graphics/scene/CSGMovable.h"

namespace blendtest {
namespace {

class FiltersSmoothing : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        SetView(&Service().m_Previous, {0, 0, 0}, {0, 0, 10});
        SetView(&Service().m_Desired, {0, 0, 0}, {0, 0, 10});
        // Preset 4: stiff springs without damping on every axis.
        Service().m_aSmoothingStiffness[4] = {100, 100, 100};
        Service().m_aSmoothingDamping[4] = {0, 0, 0};
    }
};

// One axis of the springs over a unit error: sub-steps of 0.02, 0.02 and 0.01.
constexpr float kAfterFiveHundredths = 0.166416f;
constexpr float kSpeedAfterFiveHundredths = 4.8016f;

TEST_F(FiltersSmoothing, FrameOfFiveHundredthsIntegratesInThreeSteps) {
    // By hand: v 2, x 0.04; v 3.92, x 0.1184; v 4.8016, x 0.166416. One step of 0.05 would
    // give 0.25, two of 0.025 0.18359.
    Service().m_Desired.m_Position = {1, 0, 0};
    Service().SmoothPosition(4, 0.05f);
    EXPECT_NEAR(Service().m_Desired.m_Position.x, kAfterFiveHundredths, 1e-5f);
    EXPECT_NEAR(Service().m_PositionSmoothingSpeed.x, kSpeedAfterFiveHundredths, 1e-4f);
    EXPECT_EQ(Service().m_Desired.m_Position.y, 0.0f);
    EXPECT_EQ(Service().m_Desired.m_Position.z, 0.0f);
}

TEST_F(FiltersSmoothing, TargetSmoothingStartsFromThePreviousViewDistance) {
    Service().m_Desired.m_Target = {1, 0, 10};
    Service().SmoothTarget(4, 0.05f);
    EXPECT_TRUE(Near(Service().m_Desired.m_Target, {kAfterFiveHundredths, 0, 10}, 1e-5f));
    EXPECT_NEAR(Service().m_TargetSmoothingSpeed.x, kSpeedAfterFiveHundredths, 1e-4f);
    EXPECT_EQ(Service().m_TargetSmoothingSpeed.z, 0.0f);
}

TEST_F(FiltersSmoothing, SmallErrorsDoNotMoveTheirAxis) {
    Service().m_Desired.m_Position = {0.0009f, 0.5f, -0.0009f};
    Service().SmoothPosition(4, 0.05f);
    EXPECT_EQ(Service().m_Desired.m_Position.x, 0.0f);
    EXPECT_EQ(Service().m_Desired.m_Position.z, 0.0f);
    EXPECT_NEAR(Service().m_Desired.m_Position.y, 0.5f * kAfterFiveHundredths, 1e-5f);
}

TEST_F(FiltersSmoothing, SpringsWorkInThePreviousViewsFrame) {
    // The previous view looks along +x: its right is -z.
    SetView(&Service().m_Previous, {0, 0, 0}, {10, 0, 0});
    Service().m_aSmoothingStiffness[4] = {100, 0, 0};
    Service().m_Desired.m_Position = {1, 0, -1};
    Service().SmoothPosition(4, 0.05f);
    // Only the right axis has a spring: the move along the view's at is not followed.
    EXPECT_TRUE(Near(Service().m_Desired.m_Position, {0, 0, -kAfterFiveHundredths}, 1e-5f));
}

TEST_F(FiltersSmoothing, SpeedsCarryOverAndResetMotionStopsThem) {
    Service().m_Desired.m_Position = {1, 0, 0};
    Service().SmoothPosition(4, 0.05f);
    // The next frame starts from the previous view again but keeps the speed.
    Service().m_Desired.m_Position = {0.0005f, 0, 0};
    Service().SmoothPosition(4, 0.01f);
    EXPECT_NEAR(Service().m_Desired.m_Position.x, 0.01f * kSpeedAfterFiveHundredths, 1e-5f);
    Service().ResetMotion();
    EXPECT_EQ(Service().m_PositionSmoothingSpeed.x, 0.0f);
    EXPECT_EQ(Service().m_TargetSmoothingSpeed.x, 0.0f);
}

class FiltersOverride : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        m_Target.GetWorldMatrix()->m_Pos = {30, 0, 0};
        Service().m_FollowedPoint = {0, 0, 0};
    }
    CSGMovable m_Target;
};

TEST_F(FiltersOverride, ReachesATargetThirtyAwayInThreeSecondsAndReturnsAtTen) {
    CKSrvCamera& s = Service();
    s.SetOverrideTarget(&m_Target);
    EXPECT_FLOAT_EQ(s.m_fGlideTotal, 3.0f);
    EXPECT_TRUE(s.IsOverrideActive());
    const float aGlide[] = {10, 20, 30};
    for (float fX : aGlide) {
        s.StepOverride(1.0f);
        EXPECT_TRUE(Near(s.m_OverridePoint, {fX, 0, 0})) << fX;
    }
    EXPECT_EQ(s.m_ui8OverrideActive, 1);
    // Arrived: the point stays on the target as it moves.
    m_Target.GetWorldMatrix()->m_Pos = {31, 0, 0};
    s.StepOverride(0.5f);
    EXPECT_TRUE(Near(s.m_OverridePoint, {31, 0, 0}));

    s.SetOverrideTarget(nullptr);
    EXPECT_TRUE(s.IsOverrideActive());
    const float aReturn[] = {21, 11, 1};
    for (float fX : aReturn) {
        s.StepOverride(1.0f);
        EXPECT_TRUE(Near(s.m_OverridePoint, {fX, 0, 0})) << fX;
        EXPECT_TRUE(s.IsOverrideActive()) << fX;
    }
    s.StepOverride(1.0f);
    EXPECT_TRUE(Near(s.m_OverridePoint, {0, 0, 0}));
    EXPECT_FALSE(s.IsOverrideActive());
}

TEST_F(FiltersOverride, SetDuringABlendIsForgottenWhenTheBlendEnds) {
    CKSrvCamera& s = Service();
    s.m_ui32Flags |= CKSrvCamera::kBlending;
    s.SetOverrideTarget(&m_Target);
    s.StepOverride(0.1f);
    EXPECT_EQ(s.m_ui8OverrideSetInBlend, 1);
    s.m_ui32Flags &= ~CKSrvCamera::kBlending;
    s.StepOverride(0.1f);
    EXPECT_EQ(s.m_ui8OverrideSetInBlend, 0);
}

TEST_F(FiltersOverride, ObjectThatIsNoSceneNodeClearsTheOverride) {
    CKSrvCamera& s = Service();
    s.SetOverrideTarget(&m_Target);
    s.SetOverrideTarget(&m_Current);
    EXPECT_EQ(s.m_pOverrideTarget, nullptr);
    // It was set: the point goes back to the followed one.
    EXPECT_EQ(s.m_ui8OverrideActive, 1);
}

}  // namespace
}  // namespace blendtest
