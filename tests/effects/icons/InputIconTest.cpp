// The button prompt as its owner and the player see it: which glyph it shows (from the
// player's control for a command, or a device's control), when it stays hidden, where it
// hangs and how big it is at a camera distance.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "IconFixture.h"

namespace icontest {
namespace {

class InputIconTest : public IconFixture {
protected:
    void SetUp() override {
        IconFixture::SetUp();
        m_pData = Make<CKInputIconFxData>();
        m_pData->m_i32FontIndex = 0;
        m_pData->m_i32CommandKey = kIconCommandKey;
        m_pData->m_vNearSize[0] = 1.0f, m_pData->m_vNearSize[1] = 0.5f;
        m_pData->m_vFarSize[0] = 3.0f, m_pData->m_vFarSize[1] = 1.5f;
        m_pData->m_vOffset = CVector3{0.0f, 2.0f, 0.0f};
        m_pQuad = MakeQuad();
        m_pIcon = Make<CKInputIconNodeFx>();
        m_pIcon->m_pNode = m_pQuad;
        m_pIcon->m_ui8Flags = CKFxNodeInterface::kIdle;
    }
    // Borrowed by the test, as a mechanism borrows it: data, reservation, start.
    void Borrow() {
        m_pIcon->SetFxData(m_pData);
        m_pIcon->m_ui8Flags |= CKFxNodeInterface::kOwned;
        m_pIcon->SetOwner(this);
        m_pIcon->Start();
    }
    void Step(float a_fRaw = 1.0f / 60.0f) { m_pIcon->Update(m_Timer.Step(0.0f, a_fRaw)); }
    // The quad's width and height as its matrix scales them.
    void QuadSize(float* a_pfWidth, float* a_pfHeight) const {
        const CMatrix* pMatrix = m_pQuad->GetModellingMatrix();
        *a_pfWidth = Vector3Length(&pMatrix->m_Right);
        *a_pfHeight = Vector3Length(&pMatrix->m_Up);
    }

    CKInputIconFxData* m_pData = nullptr;
    CNode* m_pQuad = nullptr;
    CKInputIconNodeFx* m_pIcon = nullptr;
};

TEST_F(InputIconTest, SizeFollowsTheCameraDistanceBetweenNearAndFar) {
    struct Case {
        float distance, width, height;
    } cases[] = {
        {10.0f, 1.0f, 0.5f},  // exactly the near distance
        {40.0f, 3.0f, 1.5f},  // exactly the far distance
        {25.0f, 2.0f, 1.0f},  // half-way: the mean of both
        {2.0f, 1.0f, 0.5f},   // nearer than near
        {90.0f, 3.0f, 1.5f},  // farther than far
    };
    Borrow();
    const CVector3 target{0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        m_pIcon->SetPosition(&target);  // hangs 2 above the target
        m_Camera.m_Position = CVector3{0.0f, 2.0f, -c.distance};
        Step();
        float fWidth, fHeight;
        QuadSize(&fWidth, &fHeight);
        EXPECT_NEAR(fWidth, c.width, 1e-4f) << "distance " << c.distance;
        EXPECT_NEAR(fHeight, c.height, 1e-4f) << "distance " << c.distance;
        EXPECT_FALSE(m_pQuad->IsFrozen());
    }
    // Equal sizes need no distance.
    m_pData->m_vFarSize[0] = 1.0f, m_pData->m_vFarSize[1] = 0.5f;
    m_Camera.m_Position = CVector3{0.0f, 2.0f, -25.0f};
    Step();
    float fWidth, fHeight;
    QuadSize(&fWidth, &fHeight);
    EXPECT_NEAR(fWidth, 1.0f, 1e-4f);
    EXPECT_NEAR(fHeight, 0.5f, 1e-4f);
}

TEST_F(InputIconTest, TheQuadFacesTheCameraAtTheOwnersPositionPlusTheOffset) {
    Borrow();
    m_Camera.m_Position = CVector3{0.0f, 3.0f, -10.0f};
    m_Camera.m_Direction = CVector3{0.0f, 0.0f, 1.0f};
    const CVector3 target{1.0f, 1.0f, 1.0f};
    m_pIcon->SetPosition(&target);
    Step();
    const CMatrix* pMatrix = m_pQuad->GetModellingMatrix();
    EXPECT_EQ(m_pQuad->m_pParent, m_pScene) << "a world-mode prompt hangs in the common sector scene";
    EXPECT_NEAR(pMatrix->m_Pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.y, 3.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.z, 1.0f, 1e-5f);
    CVector3 at = pMatrix->m_At;
    Vector3Normalize(&at);
    EXPECT_NEAR(at.z, -1.0f, 1e-5f) << "the quad looks back along the view";

    // A matrix's axes carry the offset: 2 along its up row.
    CMatrix place;
    place.SetIdentity();
    place.m_Up = CVector3{0.0f, 0.0f, 1.0f};
    place.m_Pos = CVector3{5.0f, 0.0f, 0.0f};
    m_pIcon->SetTransform(&place);
    EXPECT_NEAR(m_pIcon->m_vPosition.x, 5.0f, 1e-6f);
    EXPECT_NEAR(m_pIcon->m_vPosition.y, 0.0f, 1e-6f);
    EXPECT_NEAR(m_pIcon->m_vPosition.z, 2.0f, 1e-6f);

    // Pushed toward the camera along the line to it.
    m_pData->m_f32PushToCamera = 1.0f;
    const CVector3 level{0.0f, 1.0f, 0.0f};  // 3 up with the offset: level with the camera
    m_pIcon->SetPosition(&level);
    Step();
    EXPECT_NEAR(m_pQuad->GetModellingMatrix()->m_Pos.z, -1.0f, 1e-5f);
}

TEST_F(InputIconTest, ThePlayersControlForTheCommandPicksTheGlyph) {
    Borrow();
    EXPECT_TRUE(m_pQuad->IsFrozen()) << "a started prompt waits for its first update";
    Step();
    EXPECT_FALSE(m_pQuad->IsFrozen());
    EXPECT_EQ(m_pIcon->GetShownCode(), kIconPadButtonCode);
    EXPECT_EQ(MaterialOf(m_pQuad)->GetTexture(), m_pPage);
    ASSERT_FALSE(m_Game.m_Players.empty());
    EXPECT_EQ(m_Game.m_Players.back(), 0);

    // A narrow font looks the code's low byte up in its direct table.
    m_pData->m_i32FontIndex = 1;
    Step();
    EXPECT_EQ(m_pIcon->GetShownCode(), kIconPadButtonCode & 0xFF);

    // The second player's command sits in the next block, where the map binds nothing.
    m_pData->m_i32FontIndex = 0;
    m_pData->SetHeroIndex(1);
    Step();
    EXPECT_EQ(m_Game.m_Players.back(), 1);
    EXPECT_EQ(m_pIcon->GetShownCode(), '?');

    // The override wins over the data's player until the next start.
    m_pIcon->m_i32PlayerOverride = 0;
    Step();
    EXPECT_EQ(m_pIcon->GetShownCode(), kIconPadButtonCode);
    m_pIcon->Start();
    EXPECT_EQ(m_pIcon->m_i32PlayerOverride, -1);
}

TEST_F(InputIconTest, NoFontOrNoCommandKeepsThePromptHidden) {
    struct Case {
        const char* what;
        int32_t font;
        int32_t key;
    } cases[] = {
        {"a font index past the manager's fonts", 5, kIconCommandKey},
        {"the font index -1", -1, kIconCommandKey},
        {"a command key the input manager does not know", 0, 99},
    };
    for (const Case& c : cases) {
        m_pData->m_i32FontIndex = c.font;
        m_pData->m_i32CommandKey = c.key;
        m_Manager2d.m_FontsAsked.clear();
        Borrow();
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_TRUE(m_pQuad->IsFrozen()) << c.what;
        EXPECT_EQ(m_pIcon->GetShownCode(), -1) << c.what;
        for (int32_t i32Asked : m_Manager2d.m_FontsAsked) EXPECT_GE(i32Asked, 0) << c.what << ": a negative index reached the fonts";
        m_pIcon->End();
    }
}

TEST_F(InputIconTest, FrozenOnRequestStaysHiddenWhileTheGlyphKeepsUpdating) {
    FakeGlyphDevice device;
    Borrow();
    m_pIcon->SetDeviceCommand(&device, 3);
    device.m_Control.m_ui8Kind = CKGlyphControl::kButton;
    device.m_i32Code = 'A';
    m_pIcon->SetFrozen(true);
    Step();
    EXPECT_TRUE(m_pQuad->IsFrozen());
    EXPECT_EQ(m_pIcon->GetShownCode(), 'A');
    device.m_i32Code = 'B';
    Step();
    EXPECT_TRUE(m_pQuad->IsFrozen()) << "the update does not show a prompt hidden on request";
    EXPECT_EQ(m_pIcon->GetShownCode(), 'B');
    EXPECT_EQ(device.m_Asked.back(), 3);
    m_pIcon->SetFrozen(false);
    EXPECT_FALSE(m_pQuad->IsFrozen());
    Step();
    EXPECT_FALSE(m_pQuad->IsFrozen());
}

TEST_F(InputIconTest, AnAnalogControlBlinksWithTheRawFrameTime) {
    FakeGlyphDevice device;
    Borrow();
    m_pIcon->SetDeviceCommand(&device, -1);
    device.m_Control.m_ui8Kind = CKGlyphControl::kAnalog;
    device.m_i32Code = 'A';
    // Each step is 0.1 s of raw time and none of scaled time: the picture changes once
    // more than 0.25 s went by.
    const int32_t expected[] = {'A', 'A', 'B', 'B', 'B', 'A'};
    for (int32_t i32Code : expected) {
        m_pIcon->Update(m_Timer.Step(0.0f, 0.1f));
        EXPECT_EQ(m_pIcon->GetShownCode(), i32Code);
    }
    EXPECT_EQ(device.m_Asked.back(), -1) << "-1 asks for the device's default control";

    // The special kinds show their second picture; no control ('?') is shown as it is.
    device.m_Control.m_ui8Kind = CKGlyphControl::kSpecialSecond;
    Step();
    EXPECT_EQ(m_pIcon->GetShownCode(), 'B');
    device.m_Control.m_ui8Kind = CKGlyphControl::kSpecialFirst;
    device.m_i32Code = CKGlyphDeviceInterface::kNoGlyph;
    Step();
    EXPECT_EQ(m_pIcon->GetShownCode(), '?');

    // Without the device the data's command key is used again.
    m_pIcon->SetDeviceCommand(nullptr, -1);
    Step();
    EXPECT_EQ(m_pIcon->GetShownCode(), kIconPadButtonCode);
}

TEST_F(InputIconTest, TheControlCanAskForTheFarSizeAndThePromptScale) {
    FakeGlyphDevice device;
    Borrow();
    m_pIcon->SetDeviceCommand(&device, 0);
    m_Camera.m_Position = CVector3{0.0f, 2.0f, -10.0f};  // near: 1 x 0.5
    struct Case {
        uint8_t large, scaled;
        float width, height;
    } cases[] = {
        {0, 0, 1.0f, 0.5f},
        {1, 0, 3.0f, 1.5f},
        {0, 1, 1.0f * CKSrvInput::kPromptScale, 0.5f * CKSrvInput::kPromptScale},
        {1, 1, 3.0f * CKSrvInput::kPromptScale, 1.5f * CKSrvInput::kPromptScale},
    };
    for (const Case& c : cases) {
        device.m_Control.m_bLargeIcon = c.large;
        device.m_Control.m_bScaled = c.scaled;
        Step();
        float fWidth, fHeight;
        QuadSize(&fWidth, &fHeight);
        EXPECT_NEAR(fWidth, c.width, 1e-4f) << int(c.large) << int(c.scaled);
        EXPECT_NEAR(fHeight, c.height, 1e-4f) << int(c.large) << int(c.scaled);
    }
}

TEST_F(InputIconTest, StartAndEndSetThePromptUpAndTearItDown) {
    m_pIcon->m_i32CommandOverride = 4;
    m_pIcon->m_vPosition = CVector3{9.0f, 9.0f, 9.0f};
    Borrow();
    CGeometry* pGeometry = m_pQuad->m_pFirstRenderable;
    EXPECT_FALSE(m_pIcon->IsIdle());
    EXPECT_EQ(m_pIcon->m_i32CommandOverride, -1);
    EXPECT_EQ(m_pIcon->m_pDevice, nullptr);
    EXPECT_NEAR(m_pIcon->m_vPosition.y, 2.0f, 1e-6f) << "the origin plus the offset";
    EXPECT_EQ(pGeometry->m_Colour.a, 254);
    EXPECT_NE(pGeometry->m_ui32Flags & CRendable::kTranslucent, 0u);
    EXPECT_EQ(MaterialOf(m_pQuad)->m_ui32Flags & 3u, 3u);
    EXPECT_EQ(pGeometry->GetRenderList(), CKInputIconNodeFx::kWorldRenderBits);
    EXPECT_NE(pGeometry->m_ui32Flags & CRendable::kListFixed, 0u);
    EXPECT_EQ(pGeometry->m_ui32Flags & CRendable::kOverlayRow, 0u);
    EXPECT_EQ(m_pQuad->m_pParent, m_pScene);
    EXPECT_TRUE(m_pQuad->IsFrozen());

    Step();
    m_pIcon->End();
    EXPECT_TRUE(m_pIcon->IsIdle());
    EXPECT_TRUE(m_pQuad->IsFrozen());
    EXPECT_EQ(m_pIcon->GetFxData(), nullptr);
    // The owner's key still reserves it until it gives it back.
    EXPECT_TRUE(m_pIcon->IsOwned());
    m_pIcon->Release(this);
    EXPECT_TRUE(m_pIcon->IsFree());
}

}  // namespace
}  // namespace icontest
