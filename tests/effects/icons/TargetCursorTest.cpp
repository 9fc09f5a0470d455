// The target cursor as its owner steers it and the player sees it: the appear phase or
// the pulse at once, the fade-out on dismissal, its size factor by camera distance and
// its place beside the target.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/icons/CKTargetCursorNodeFx.h"
#include "IconFixture.h"

namespace icontest {
namespace {

// Fixture with one cursor over one quad. Tests set up the record in m_pData, drive the cursor
// through Step and read back both its own fields and what reached the node, so a value that is
// computed but not drawn can be told apart.
class TargetCursorTest : public IconFixture {
protected:
    void SetUp() override {
        IconFixture::SetUp();
        m_pData = Make<CKTargetCursorFxData>();
        CKTargetCursorFxData& d = *m_pData;
        d.m_f32AppearTime = 0.5f;
        d.m_f32DismissTime = 0.25f;
        d.m_ui8AppearAlphaStart = 0, d.m_ui8AppearAlphaEnd = 255, d.m_ui8DismissAlphaEnd = 0;
        // The scales of the phases differ, so a value betrays its phase: appearing runs from 0.25
        // to 1.0, the pulse between 0.75 and 1.25, and a dismissal heads for 2.0.
        d.m_f32AppearScaleStart = 0.25f, d.m_f32AppearScaleEnd = 1.0f, d.m_f32DismissScaleEnd = 2.0f;
        d.m_f32PulseScaleMin = 0.75f, d.m_f32PulseScaleMax = 1.25f, d.m_f32PulseScaleSpeed = 1.0f;
        d.m_ui8PulseAlphaMin = 128, d.m_ui8PulseAlphaMax = 240, d.m_f32PulseAlphaSpeed = 200.0f;
        // Between the two distances the factor runs in a straight line: at 10, where the camera
        // starts, it is 1 + 2 * (10 - 5) / 20 = 1.5.
        d.m_f32NearDistance = 5.0f, d.m_f32NearFactor = 1.0f, d.m_f32FarDistance = 25.0f, d.m_f32FarFactor = 3.0f;
        m_pCursorNode = MakeQuad();
        m_pCursor = Make<CKTargetCursorNodeFx>();
        m_pCursor->m_pCursorNode = m_pCursorNode;
        m_pCursor->AfterLoad(0);
        // Idle without the owned bit, and with the node frozen, is the resting state; a dismissal
        // that has run out must lead back to it.
        m_pCursor->m_ui8Flags = CKFxNodeInterface::kIdle;
        m_pCursorNode->SetFrozen(true);
        // The target stays at the origin unless SetPosition moves it, so the camera's z alone sets
        // the distance.
        m_Camera.m_Position = CVector3{0.0f, 0.0f, -10.0f};
        m_Camera.m_Direction = CVector3{0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        m_pCursor->Release();
        IconFixture::TearDown();
    }
    // Borrowed without reservation: the cursor's start reserves it for the key.
    void Borrow() {
        m_pCursor->SetFxData(m_pData);
        // The fixture's own address serves as the key, and Dismiss, Appear and SetPosition have to
        // be called with the same one to steer the cursor.
        m_pCursor->SetOwner(this);
        m_pCursor->Start();
    }
    void Step(float a_fSeconds) { m_pCursor->Update(m_Timer.Step(a_fSeconds, a_fSeconds)); }
    bool Has(uint8_t a_ui8Flag) const { return (m_pCursor->m_ui8Flags & a_ui8Flag) != 0; }
    // Turning the quad does not change the length of its right axis, so this length is the current
    // scale times the distance factor.
    float DrawnSize() const { return Vector3Length(&m_pCursorNode->GetModellingMatrix()->m_Right); }
    uint8_t DrawnAlpha() const { return m_pCursorNode->m_pFirstRenderable->m_Colour.a; }

    CKTargetCursorFxData* m_pData = nullptr;
    CNode* m_pCursorNode = nullptr;
    CKTargetCursorNodeFx* m_pCursor = nullptr;
};

TEST_F(TargetCursorTest, WithoutAppearTimeItPulsesAtOnceFromTheMinimum) {
    // Must be set before Borrow, because Start picks the first phase; the checks up to the first
    // Step see what Start alone has set and drawn.
    m_pData->m_f32AppearTime = 0.0f;
    Borrow();
    EXPECT_TRUE(m_pCursor->IsOwned());
    EXPECT_FALSE(m_pCursor->IsIdle());
    EXPECT_FALSE(m_pCursorNode->IsFrozen());
    EXPECT_FALSE(Has(CKTargetCursorNodeFx::kAppearing));
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kAlphaRising));
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kScaleRising));
    EXPECT_EQ(m_pCursor->m_ui8Alpha, 128);
    EXPECT_FLOAT_EQ(m_pCursor->m_f32ScaleNow, 0.75f);
    EXPECT_EQ(DrawnAlpha(), 128);

    Step(0.1f);
    EXPECT_EQ(m_pCursor->m_ui8Alpha, 148) << "up by 0.1 s x 200";
    EXPECT_NEAR(m_pCursor->m_f32ScaleNow, 0.85f, 1e-5f);
    EXPECT_EQ(DrawnAlpha(), 148);
    // Both turn at their maximum and go down again.
    for (int i = 0; i < 5; ++i) Step(0.1f);
    // The alpha needs (240 - 128) / 200 = 0.56 s to its maximum and the scale 0.5 / 1.0 = 0.5 s,
    // so after 0.6 s in all both have turned.
    EXPECT_FALSE(Has(CKTargetCursorNodeFx::kAlphaRising));
    EXPECT_FALSE(Has(CKTargetCursorNodeFx::kScaleRising));
    EXPECT_LE(m_pCursor->m_ui8Alpha, 240);
    EXPECT_LE(m_pCursor->m_f32ScaleNow, 1.25f);
}

TEST_F(TargetCursorTest, TheAppearPhaseBlendsIntoThePulse) {
    Borrow();
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kAppearing));
    EXPECT_EQ(m_pCursor->m_ui8Alpha, 0);
    EXPECT_FLOAT_EQ(m_pCursor->m_f32ScaleNow, 0.25f);
    Step(0.25f);
    EXPECT_EQ(m_pCursor->m_ui8Alpha, 127) << "half-way: truncated mean of 0 and 255";
    // Half of the 0.5 s has passed, so the scale is 0.25 + 0.5 * (1.0 - 0.25) = 0.625.
    EXPECT_NEAR(m_pCursor->m_f32ScaleNow, 0.625f, 1e-5f);
    Step(0.25f);
    EXPECT_FALSE(Has(CKTargetCursorNodeFx::kAppearing));
    // The step that uses up the appear time lands exactly on the end values and not yet on a pulse
    // value: 255 lies above the pulse's maximum of 240.
    EXPECT_EQ(m_pCursor->m_ui8Alpha, 255);
    EXPECT_FLOAT_EQ(m_pCursor->m_f32ScaleNow, 1.0f);
    // It left the appear phase below both minimums, so both pulses rise.
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kAlphaRising));
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kScaleRising));
}

TEST_F(TargetCursorTest, AnImmediateOrInstantDismissalEndsAtOnce) {
    struct Case {
        const char* what;
        bool immediate;
        float dismissTime;
    } cases[] = {{"immediate", true, 0.25f}, {"no fade-out time", false, 0.0f}};
    for (const Case& c : cases) {
        m_pData->m_f32DismissTime = c.dismissTime;
        Borrow();
        // 0.1 s is still inside the appear phase of 0.5 s, so the dismissal also cuts off an
        // unfinished appearance. The second pass can borrow again because the first one left the
        // cursor free.
        Step(0.1f);
        m_pCursor->Dismiss(this, c.immediate);
        EXPECT_TRUE(m_pCursor->IsFree()) << c.what;
        EXPECT_TRUE(m_pCursorNode->IsFrozen()) << c.what;
    }
}

TEST_F(TargetCursorTest, ADismissalFadesOutAndEndsAfterTheOwnerLetGo) {
    Borrow();
    for (int i = 0; i < 6; ++i) Step(0.1f);  // appeared and pulsing
    // The fade starts from whatever is shown at the dismissal, so both values are kept here for
    // comparison.
    const uint8_t ui8From = m_pCursor->m_ui8Alpha;
    const float fScaleFrom = m_pCursor->m_f32ScaleNow;
    m_pCursor->Dismiss(this, false);
    EXPECT_FALSE(m_pCursor->IsOwned()) << "given back at once";
    EXPECT_FALSE(m_pCursor->IsIdle()) << "but still fading";
    EXPECT_EQ(m_pCursor->m_ui8DismissAlphaFrom, ui8From);
    EXPECT_FLOAT_EQ(m_pCursor->m_f32DismissScaleFrom, fScaleFrom);

    Step(0.1f);  // 0.15 of 0.25 left
    // 0.1 of 0.25 s is 0.4 of the way, which leaves 0.6 of the alpha on its way to 0; the
    // tolerance of 1 allows for the cut to a whole number.
    EXPECT_NEAR(m_pCursor->m_ui8Alpha, 0.6f * ui8From, 1.0f);
    EXPECT_NEAR(m_pCursor->m_f32ScaleNow, 0.4f * 2.0f + 0.6f * fScaleFrom, 1e-5f);
    EXPECT_FALSE(m_pCursorNode->IsFrozen());
    // The former owner steers it no more.
    m_pCursor->Appear(this);
    EXPECT_TRUE(Has(CKTargetCursorNodeFx::kDismissing));

    // Longer than the 0.15 s left, so the fade has to stop at its end and free the cursor within
    // this step.
    Step(0.2f);
    EXPECT_TRUE(m_pCursor->IsFree());
    EXPECT_TRUE(m_pCursorNode->IsFrozen());
    EXPECT_FALSE(Has(CKTargetCursorNodeFx::kDismissing));
}

TEST_F(TargetCursorTest, TheSizeFactorFollowsTheCameraDistanceUnlessBothFactorsAreEqual) {
    m_pData->m_f32AppearTime = 0.0f;
    m_pData->m_f32PulseScaleSpeed = 0.0f;  // the scale stays at 0.75
    Borrow();
    // At 15 the factor is 1 + 2 * (15 - 5) / 20 = 2. Distances 1 and 80 lie outside the range and
    // take the nearer end's factor, and two equal factors give that factor at any distance.
    struct Case {
        float nearFactor, farFactor, distance, factor;
    } cases[] = {
        {1.0f, 3.0f, 5.0f, 1.0f},  {1.0f, 3.0f, 25.0f, 3.0f}, {1.0f, 3.0f, 15.0f, 2.0f},
        {1.0f, 3.0f, 1.0f, 1.0f},  {1.0f, 3.0f, 80.0f, 3.0f}, {2.0f, 2.0f, 1.0f, 2.0f},
        {2.0f, 2.0f, 15.0f, 2.0f}, {2.0f, 2.0f, 80.0f, 2.0f},
    };
    for (const Case& c : cases) {
        m_pData->m_f32NearFactor = c.nearFactor;
        m_pData->m_f32FarFactor = c.farFactor;
        m_Camera.m_Position = CVector3{0.0f, 0.0f, -c.distance};
        // A step of no time redraws the cursor for the new camera position without moving the
        // pulse on.
        Step(0.0f);
        EXPECT_NEAR(DrawnSize(), c.factor * 0.75f, 1e-4f) << c.nearFactor << " " << c.farFactor << " at " << c.distance;
    }
}

TEST_F(TargetCursorTest, ItFacesTheCameraSpinsAndSitsAtItsOffset) {
    m_pData->m_f32AppearTime = 0.0f;
    m_pData->m_f32IdleSpin = 90.0f;
    m_pData->m_vOffset = CVector3{1.0f, 0.0f, 0.0f};
    Borrow();
    m_pCursor->SetPosition(this, 0.0f, 0.0f, 0.0f);
    m_pCursor->SetPosition(nullptr, 7.0f, 7.0f, 7.0f);  // not the owner's key
    Step(1.0f);
    EXPECT_FLOAT_EQ(m_pCursor->m_f32Angle, 90.0f);
    const CMatrix* pMatrix = m_pCursorNode->GetModellingMatrix();
    CVector3 at = pMatrix->m_At;
    // The axes carry the drawn size, so they are brought to length 1 before their direction is
    // compared.
    Vector3Normalize(&at);
    EXPECT_NEAR(at.z, 1.0f, 1e-5f) << "along the view";
    CVector3 right = pMatrix->m_Right;
    Vector3Normalize(&right);
    // The sign is dropped, so the check holds for a turn in either direction.
    EXPECT_NEAR(std::fabs(right.y), 1.0f, 1e-5f) << "a quarter turn about the view";
    // Looking from the camera down +z, the offset's x is the world's x.
    EXPECT_NEAR(pMatrix->m_Pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.z, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace icontest
