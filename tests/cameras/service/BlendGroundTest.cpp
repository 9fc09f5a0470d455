// The vertical smoothing of a blend between two cameras that keep to the ground, over a
// small level of the collision service.
#include "BlendGroundFixture.h"

namespace blendtest {
namespace {

// Between two cameras that keep to the ground, the height the ground adds is eased in.
class BlendGround : public BlendGroundFixture {
protected:
    void SetUp() override {
        BlendGroundFixture::SetUp();
        m_Previous.m_ui32Flags = CKCameraBase::kFlagGroundCollision;
        m_Service.m_pPreviousCamera = &m_Previous;
        // Fast enough to arrive in one frame.
        m_Service.m_aBlendPresets[CKSrvCamera::kCurveLinear] = {50.0f, 100.0f, 1000.0f};
    }
    void Blend(const CVector3& a_From, const CVector3& a_To) {
        SetView(&m_Service.m_Output, a_From, {a_From.x, a_From.y, a_From.z + 10});
        SetView(&m_Service.m_Desired, a_To, {a_To.x, a_To.y, a_To.z + 10});
        m_Service.m_BlendStartPosition = a_From;
        m_Service.m_BlendStartOrientation = OrientationOf(m_Service.m_Output);
        m_Service.m_fBlendDuration = 1.0f;
        m_Service.m_fBlendElapsed = 0.0f;
        m_Service.m_ui8BlendCurve = CKSrvCamera::kCurveLinear;
        m_Service.m_ui32Flags |= CKSrvCamera::kBlending;
        m_Service.StartBlendSpeeds(false);
        m_Service.UpdateBlend(0.5f);
    }
    TestCamera m_Previous;
};

TEST_F(BlendGround, GroundRaisingTheViewOnItsWayDownStartsTheSmoothing) {
    Blend({2, 0.7f, 2}, {2, 0.2f, 2});
    EXPECT_NEAR(m_Service.m_Desired.m_Position.y, kLift + Clearance(), 1e-5f);
    EXPECT_TRUE(m_Service.m_ui32Flags & CKSrvCamera::kVerticalSmoothing);
}

TEST_F(BlendGround, GroundRaisingTheViewAboveWhereItWasIsRefused) {
    Blend({2, 0.5f, 2}, {2, 0.2f, 2});
    // The view the update found stays, and the blend is over.
    EXPECT_FLOAT_EQ(m_Service.m_Desired.m_Position.y, 0.2f);
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kVerticalSmoothing);
    EXPECT_FLOAT_EQ(m_Service.m_fBlendElapsed, m_Service.m_fBlendDuration);
}

TEST_F(BlendGround, SmoothingEasesTheHeightWithItsSpring) {
    SetView(&m_Service.m_Output, {2, 1, 2}, {2, 1, 12});
    m_Service.m_ui32Flags |= CKSrvCamera::kVerticalSmoothing;
    SetView(&m_Service.m_Desired, {2, 3, 2}, {2, 3, 12});
    m_Service.UpdateBlend(0.02f);
    // The gap of 2 closes by the spring's first step: speed -50 x 0.02, moved 0.02.
    EXPECT_NEAR(m_Service.m_Desired.m_Position.y, 1.02f, 1e-5f);
    EXPECT_NEAR(m_Service.m_Desired.m_Target.y, 3.0f, 1e-5f);
    EXPECT_TRUE(m_Service.m_ui32Flags & CKSrvCamera::kVerticalSmoothing);

    float fLast = m_Service.m_Desired.m_Position.y;
    int iFrames = 1;
    while ((m_Service.m_ui32Flags & CKSrvCamera::kVerticalSmoothing) && iFrames < 500) {
        m_Service.m_Output.m_Position = m_Service.m_Desired.m_Position;
        SetView(&m_Service.m_Desired, {2, 3, 2}, {2, 3, 12});
        m_Service.UpdateBlend(0.02f);
        EXPECT_GE(m_Service.m_Desired.m_Position.y, fLast);
        fLast = m_Service.m_Desired.m_Position.y;
        ++iFrames;
    }
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kVerticalSmoothing);
    EXPECT_NEAR(m_Service.m_Desired.m_Position.y, 3.0f, 0.01f);
    // Not at once: the spring takes a good part of a second.
    EXPECT_GT(iFrames, 10);
}

}  // namespace
}  // namespace blendtest
