// The fire ball as a projectile plays it and the player sees it: it fades in, switches its
// light on and keeps it with it, follows its owner's node, turns its up axis along its way,
// scrolls its texture, fades out when told and ends; a light that is not the ball's is never
// switched on.
#include <gtest/gtest.h>

#include <cmath>

#include "ArcFixture.h"
#include "core/math/CMatrix.h"
#include "effects/arcs/CKFireBallFxData.h"
#include "effects/arcs/CKFireBallNodeFx.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "platform/kit/scene/KitMatFx.h"

namespace arctest {
namespace {

using Ball = CKFireBallNodeFx;

// Plays one ball by hand, with no effect service in between: SetUp wires up the data, a scene
// node, a light and a node to follow, Borrow reserves and starts the ball, and Frames steps it.
// The fixture's own address is the owner key, so a call made with another pointer stands for a
// stranger.
class FireBallTest : public ArcFixture {
protected:
    void SetUp() override {
        ArcFixture::SetUp();
        m_pData = Make<CKFireBallFxData>();
        m_pData->m_fWidth = 0.6f;
        m_pData->m_fHeight = 0.9f;
        m_pData->m_fFadeInSpeed = 510.0f;  // half a second
        // At 255 a second a full ball needs one second to fade out, twice its fade-in.
        m_pData->m_fFadeOutSpeed = 255.0f;
        m_pData->m_fUSpeed = 0.5f;
        m_pData->m_fVSpeed = 0.25f;
        m_pGeometry = MakeMesh(4);
        m_pNode = MakeNodeWith({m_pGeometry});
        m_pLight = Make<CSGLight>();
        // Frozen at first, so a test that leaves the light alone knows it was the ball that
        // switched it on.
        m_pLight->SetFrozen(true);
        m_pFollow = Make<CNode>();
        m_pBall = Make<Ball>();
        m_pBall->m_pNode = m_pNode;
        m_pBall->m_pLight = m_pLight;
        // Node and light must be in place before AfterLoad; the idle flag is set after it, which
        // leaves a ball ready to be borrowed.
        m_pBall->AfterLoad(0);
        m_pBall->m_ui8Flags = CKFxNodeInterface::kIdle;
    }
    // Assigns the flags whole, so nothing of an earlier run carries over into a second Borrow.
    // Data and owner go in before Start, and the owner is the key the tests later pass to FadeOut,
    // SetDirection, SetFollowNode and Stop.
    void Borrow(uint8_t a_ui8LevelFlags = 0) {
        m_pBall->m_ui8Flags = uint8_t(CKFxNodeInterface::kIdle | CKFxNodeInterface::kOwned | a_ui8LevelFlags);
        m_pBall->SetFxData(m_pData);
        m_pBall->SetOwner(this);
        m_pBall->Start();
    }
    void Frames(int a_iCount, float a_fStep) {
        for (int i = 0; i < a_iCount; ++i) m_pBall->Update(m_Frame.Step(a_fStep));
    }
    // Needs both halves, thawed and enabled. False may come from either one, so some tests also
    // look at the freeze or the flag alone.
    bool LightOn() const { return !m_pLight->IsFrozen() && (m_pLight->m_ui32Flags & Ball::kLightEnabled); }
    void MoveFollowed(const CVector3& a_Position) {
        MatrixSetPos(m_pFollow->GetModellingMatrix(), &a_Position);
        m_pFollow->MarkChanged();
    }

    CKFireBallFxData* m_pData = nullptr;
    CGeometry* m_pGeometry = nullptr;
    CNode* m_pNode = nullptr;
    CSGLight* m_pLight = nullptr;
    CNode* m_pFollow = nullptr;
    Ball* m_pBall = nullptr;
};

TEST_F(FireBallTest, ItFadesInThenSwitchesItsLightOnThenFadesOutAndEnds) {
    Borrow();
    EXPECT_FALSE(m_pBall->IsIdle());
    EXPECT_TRUE(m_pBall->Has(Ball::kFadingIn));
    EXPECT_FALSE(m_pNode->IsFrozen());
    EXPECT_EQ(m_pGeometry->m_Colour.a, 0) << "invisible at first";
    // 510 * 0.25 = 127.5 has to land in a whole number, hence the tolerance of 1.
    Frames(1, 0.25f);
    EXPECT_NEAR(m_pBall->m_ui8Alpha, 127, 1);
    EXPECT_EQ(m_pGeometry->m_Colour.a, m_pBall->m_ui8Alpha);
    EXPECT_FALSE(LightOn());
    // Three quarter seconds at 510 add up to 382, so the opacity has to stop at 255 instead of
    // wrapping in its 8 bits.
    Frames(2, 0.25f);
    EXPECT_EQ(m_pBall->m_ui8Alpha, 255);
    EXPECT_FALSE(m_pBall->Has(Ball::kFadingIn));
    EXPECT_TRUE(m_pBall->Has(Ball::kLightOn));
    EXPECT_TRUE(LightOn());
    EXPECT_EQ(m_pGeometry->m_ui32Flags & CRendable::kTranslucent, 0u) << "opaque at full opacity";
    // Never told to fade out, it stays.
    Frames(20, 0.25f);
    EXPECT_EQ(m_pBall->m_ui8Alpha, 255);
    int other = 0;
    m_pBall->FadeOut(&other);
    EXPECT_FALSE(m_pBall->Has(Ball::kFadingOut)) << "only its owner fades it out";
    m_pBall->FadeOut(this);
    // The owner gives the ball back while it still fades. The fade has to run on without an owner
    // and leave the ball free, not merely idle.
    m_pBall->CKNodeFx::Release(this);
    Frames(1, 0.5f);
    EXPECT_NEAR(m_pBall->m_ui8Alpha, 127, 1);
    EXPECT_FALSE(m_pBall->Has(Ball::kLightOn));
    // About 127 is left: the first of these frames brings it to nothing, the second goes below and
    // ends the ball.
    Frames(2, 0.5f);
    EXPECT_TRUE(m_pBall->IsFree()) << "below nothing it ends";
    EXPECT_TRUE(m_pNode->IsFrozen());
    EXPECT_FALSE(LightOn());
    EXPECT_TRUE(m_pLight->IsFrozen());
    EXPECT_FALSE(m_pBall->Has(Ball::kFadingOut));
}

// At 40 a second one frame adds only 0.67. Cut to a whole number each frame, the opacity would
// stay at 0; rounded up, it would reach 60. Only a sum that keeps the fractions comes to 40.
TEST_F(FireBallTest, SlowFadesMoveAtSixtyFramesASecond) {
    m_pData->m_fFadeInSpeed = 40.0f;
    Borrow();
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(float(m_pBall->m_ui8Alpha), 40.0f, 1.5f);
}

TEST_F(FireBallTest, AFadeOutDuringTheFadeInStartsFromTheOpacityReached) {
    Borrow();
    Frames(1, 0.3f);  // 153
    m_pBall->FadeOut(this);
    // 255 * 0.2 = 51 comes off the 153 reached; taken off full opacity it would leave 204.
    Frames(1, 0.2f);
    EXPECT_NEAR(m_pBall->m_ui8Alpha, 153 - 51, 1);
    EXPECT_FALSE(LightOn()) << "it never reached full opacity";
    // From 102 the frames go to 51, to 0 and then below, which ends the ball.
    Frames(3, 0.2f);
    EXPECT_TRUE(m_pBall->IsIdle());
}

TEST_F(FireBallTest, ItFollowsItsOwnersNodeAndTakesItsLightAlong) {
    Borrow();
    m_pBall->SetFollowNode(m_pFollow, this);
    const struct {
        CVector3 at;
    } places[] = {{{3.0f, 1.0f, -2.0f}}, {{4.0f, 1.5f, -1.0f}}, {{-6.0f, 2.0f, 8.0f}}};
    // Several places in a row, because a size multiplied onto the last frame's matrix would show
    // only from the second round on: 0.6 * 0.6 = 0.36 for the width.
    for (const auto& p : places) {
        MoveFollowed(p.at);
        Frames(1, 0.25f);
        const CMatrix* pMatrix = m_pNode->GetModellingMatrix();
        EXPECT_NEAR(pMatrix->m_Pos.x, p.at.x, 1e-5f);
        EXPECT_NEAR(pMatrix->m_Pos.y, p.at.y, 1e-5f);
        EXPECT_NEAR(pMatrix->m_Pos.z, p.at.z, 1e-5f);
        // Sized by the data whatever came before.
        EXPECT_NEAR(Length(pMatrix->m_Right), 0.6f, 1e-5f);
        EXPECT_NEAR(Length(pMatrix->m_Up), 0.9f, 1e-5f);
        EXPECT_NEAR(Length(pMatrix->m_At), 0.6f, 1e-5f);
    }
    // Three rounds of 0.25 s outlast the half second of fading in, so the light is on; one more
    // frame then moves it while it is lit.
    ASSERT_TRUE(LightOn());
    Frames(1, 0.25f);
    EXPECT_NEAR(m_pLight->GetModellingMatrix()->m_Pos.x, -6.0f, 1e-5f) << "the light goes with the ball";
    EXPECT_NEAR(m_pLight->GetModellingMatrix()->m_Pos.z, 8.0f, 1e-5f);
    // Restarted, it is back at the origin and follows nothing until told.
    m_pBall->Stop(this);
    EXPECT_EQ(m_pBall->m_pFollowNode, nullptr);
    Borrow();
    // m_pFollow still stands at (-6, 2, 8), so a ball that had kept it would show up there.
    Frames(1, 0.1f);
    EXPECT_NEAR(Length(m_pNode->GetModellingMatrix()->m_Pos), 0.0f, 1e-6f);
}

TEST_F(FireBallTest, ItsUpAxisPointsAgainstTheWayItFlies) {
    Borrow();
    const struct {
        const char* what;
        CVector3 velocity;
    } cases[] = {{"forward", {0.0f, 0.0f, 5.0f}},
                 {"along its right row", {3.0f, 0.0f, 0.0f}},
                 {"slanting", {1.0f, 2.0f, -2.0f}},
                 {"back along its right row", {-3.0f, 0.05f, 0.0f}}};
    // Flight along x, exactly or nearly, is among the cases because a cross product of the new up
    // axis with an x axis then vanishes or almost does. The other two axes must come out
    // perpendicular all the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pBall->SetDirection(&c.velocity, this);
        Frames(1, 0.1f);
        const CMatrix* pMatrix = m_pNode->GetModellingMatrix();
        CVector3 up = pMatrix->m_Up, away = c.velocity;
        Vector3Normalize(&up);
        Vector3Normalize(&away);
        EXPECT_NEAR(Dot(up, away), -1.0f, 1e-4f);
        EXPECT_NEAR(Dot(pMatrix->m_Right, pMatrix->m_Up), 0.0f, 1e-4f);
        EXPECT_NEAR(Dot(pMatrix->m_At, pMatrix->m_Up), 0.0f, 1e-4f);
        EXPECT_NEAR(Length(pMatrix->m_Up), 0.9f, 1e-4f);
    }
    int other = 0;
    const CVector3 ignored{0.0f, 9.0f, 0.0f};
    // The last case left (-3, 0.05, 0), stored negated and at its full length, so y reads -0.05. A
    // stranger's direction, if taken, would make it -9.
    m_pBall->SetDirection(&ignored, &other);
    EXPECT_FLOAT_EQ(m_pBall->m_vDirection.y, -0.05f);
}

TEST_F(FireBallTest, ALightThatIsNotTheBallsIsNeverSwitchedOnAndTheFadeOutSwitchesItOff) {
    m_pLight->SetFrozen(false);
    m_pLight->m_ui32Flags |= Ball::kLightEnabled;
    // The test has lit the light itself, the opposite of SetUp: a ball borrowed with
    // kLightExternal may switch it off but not on.
    Borrow(Ball::kLightExternal);
    Frames(4, 0.25f);
    EXPECT_EQ(m_pBall->m_ui8Alpha, 255);
    EXPECT_TRUE(m_pBall->Has(Ball::kLightOn));
    m_pLight->m_ui32Flags &= ~Ball::kLightEnabled;
    m_pLight->SetFrozen(true);
    // The ball's kLightOn is still set here, yet an update must not light the lamp again.
    Frames(1, 0.25f);
    EXPECT_FALSE(LightOn()) << "the ball leaves it as it is";
    m_pLight->SetFrozen(false);
    m_pLight->m_ui32Flags |= Ball::kLightEnabled;
    m_pBall->FadeOut(this);
    Frames(1, 0.25f);
    EXPECT_EQ(m_pLight->m_ui32Flags & Ball::kLightEnabled, 0u);
    // Each frame takes 63.75, so four use up the 255 and the fifth ends the ball.
    Frames(4, 0.25f);
    EXPECT_TRUE(m_pBall->IsIdle());
    EXPECT_FALSE(m_pLight->IsFrozen()) << "its end does not freeze a light that is not its own";
}

TEST_F(FireBallTest, TheTextureScrollsAndAnOffsetPastOneStartsAgainAtZero) {
    auto* pMaterial = Make<CMaterial>();
    pMaterial->m_pMaterial = KitMaterialCreate();
    KitMatFx* pEffects = KitMatFxCreate();
    KitMatFxSetType(pEffects, KIT_MATFX_UV_TRANSFORM);
    KitMaterialSetMatFx(pMaterial->m_pMaterial, pEffects);
    KitMatFxFindSlot(pEffects, KIT_MATFX_SLOT_UV_TRANSFORM)->m_Transform.m_pBase = new KitMatrix();
    m_pGeometry->m_pMaterial = pMaterial;
    CMatrix* pUV = pMaterial->GetUVTransform();
    ASSERT_NE(pUV, nullptr);
    pUV->SetIdentity();
    Borrow();
    // One frame moves u by 0.5 * 0.5 = 0.25 and v by 0.25 * 0.5 = 0.125.
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(pUV->m_Pos.x, 0.25f);
    EXPECT_FLOAT_EQ(pUV->m_Pos.y, 0.125f);
    Frames(3, 0.5f);
    EXPECT_FLOAT_EQ(pUV->m_Pos.x, 1.0f) << "1 itself is kept";
    // Each offset restarts by itself: v stands at 0.5 after four frames and simply goes on.
    Frames(1, 0.5f);
    EXPECT_EQ(pUV->m_Pos.x, 0.0f) << "1.25 starts again at 0, not at 0.25";
    EXPECT_FLOAT_EQ(pUV->m_Pos.y, 0.625f);
    m_pGeometry->m_pMaterial = nullptr;
}

TEST_F(FireBallTest, WithoutASceneNodeItNeitherStartsNorPlays) {
    auto* pBare = Make<Ball>();
    pBare->m_ui8Flags = CKFxNodeInterface::kIdle;
    pBare->SetFxData(m_pData);
    pBare->Start();
    EXPECT_TRUE(pBare->IsIdle());
    // With its flags cleared the ball passes for one that is playing; Update, finding no scene
    // node, has to turn it idle.
    pBare->m_ui8Flags = 0;
    pBare->Update(m_Frame.Step(0.1f));
    EXPECT_TRUE(pBare->IsIdle());
}

}  // namespace
}  // namespace arctest
