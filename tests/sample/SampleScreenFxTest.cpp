// The sample level's screen effects as its scripts play them: each data sent the play
// message turns on the screen effect it drives (the tint and the flash in the interface's
// overlay, the glow and the blur on the post-rendering chain, the clock's time scale), and
// each is off again once its effect is over.
#include <gtest/gtest.h>

#include "effects/screen/CKBlurFxData.h"
#include "effects/screen/CKBlurNodeFx.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKFilterNode2dFx.h"
#include "effects/screen/CKFlashFxData.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "effects/screen/CKTimeScalingFxData.h"
#include "effects/screen/CKTimeScalingNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "ui/2d/CBillboard2d.h"

using namespace testdata;

namespace {

// Each test starts on a level holding the whole sample plus the screen effects' records, with the
// interface asked for. A test finds its data by instance number, sends it a message with one
// float, steps time with Run and reads the nodes, the overlay or the post-rendering chain in
// between. The checks build on one another: the time run so far decides what an effect should
// show, so a changed Run length shifts every later check on the same effect.
class SampleScreenFx : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        m_bInterface = true;
        // A fatal failure inside Play returns only from Play; the macro makes SetUp return too, so
        // the services are not reset on a level that failed to load.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            // The sample goes into the writer first and the screen effects are added after it, to
            // the same level.
            Whole()(a_Level);
            AddSampleScreenFx(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
    }
    // Null when the object is not a T as well as when there is none, so callers assert the result
    // before using it.
    template <class T>
    T* Object(uint32_t a_ui32Instance) const {
        return dynamic_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    // The message gets the address of this call's own copy of the parameter, which is gone once
    // Send returns.
    static int Send(CKObject* a_pData, uint16_t a_ui16Message, float a_fParam) {
        return a_pData->HandleMessage(a_ui16Message, &a_fParam);
    }
    // Whether the 2D manager's overlay scene holds the object.
    static bool InOverlay(const CKObject* a_pObject) {
        // With no manager or no scene the loop never starts and the answer is false, the same as
        // for an object that has left. The overlay test therefore asserts first that the scene
        // exists.
        CKManager2dInterface* pManager = CKYellowPages::GetManager2d();
        CKScene2dInterface* pScene = pManager ? pManager->GetOverlayScene() : nullptr;
        for (uint32_t i = 0; pScene && pScene->GetAt(i); ++i)
            if (pScene->GetAt(i) == a_pObject) return true;
        return false;
    }
    static CPostRenderingFx* Post() { return Level<CPostRenderingFx>(); }
};

TEST_F(SampleScreenFx, TheTintAndTheFlashShowInTheOverlayAndLeaveIt) {
    auto* pTint = Object<CKFilterFxData>(kSampleTintData);
    auto* pFlash = Object<CKFlashFxData>(kSampleFlashData);
    ASSERT_TRUE(pTint && pFlash);
    ASSERT_NE(CKYellowPages::GetManager2d()->GetOverlayScene(), nullptr);

    EXPECT_EQ(Send(pTint, CKFxData::kMsgPlay, 0.0f), 0);
    // Read after the play message, since the node that plays the tint is looked for on the data
    // only then.
    auto* pLayer = dynamic_cast<CKFilterNode2dFx*>(pTint->m_pNodeFx);
    ASSERT_NE(pLayer, nullptr) << "a node of the filter pool";
    auto* pTintBoard = dynamic_cast<CBillboard2d*>(pLayer->m_pNode);
    ASSERT_NE(pTintBoard, nullptr);
    EXPECT_TRUE(InOverlay(pTintBoard));
    Run(1.0f);
    const CColor tint = pTintBoard->GetBrushColour();
    EXPECT_EQ(tint.r, kSampleTint[0]);
    EXPECT_EQ(tint.g, kSampleTint[1]);
    EXPECT_EQ(tint.b, kSampleTint[2]);
    EXPECT_EQ(tint.a, kSampleTint[3]) << "the amber reached";
    EXPECT_FALSE(pLayer->IsIdle()) << "held until told";
    // The fade is given 0.5 s and looked at twice: at 0.3 s the alpha is already below the tint's
    // own, and at 0.6 s the node is free and its billboard out of the overlay.
    EXPECT_EQ(Send(pTint, CKFilterFxData::kMsgFadeAway, 0.5f), 0);
    Run(0.3f);
    EXPECT_LT(pTintBoard->GetBrushColour().a, kSampleTint[3]);
    Run(0.3f);
    EXPECT_TRUE(pLayer->IsFree());
    EXPECT_FALSE(InOverlay(pTintBoard));

    EXPECT_EQ(Send(pFlash, CKFxData::kMsgPlay, 0.0f), 0);
    CKSrvFx* pService = CKSrvFx::GetService();
    uint8_t ui8Count = 0;
    CKFxNodeInterface* const* ppFlashes =
        pService->FindFxNodes(static_cast<int32_t>(CKFlashNode2dFx::kClassId), &ui8Count, 0);
    // One flash only, which also makes the read of the first entry below valid.
    ASSERT_EQ(ui8Count, 1u);
    auto* pSprite = dynamic_cast<CKFlashNode2dFx*>(ppFlashes[0]);
    ASSERT_NE(pSprite, nullptr);
    EXPECT_FALSE(pSprite->IsIdle());
    auto* pStar = dynamic_cast<CBillboard2d*>(pSprite->m_pNode);
    ASSERT_NE(pStar, nullptr);
    EXPECT_TRUE(InOverlay(pStar));
    EXPECT_NE(pStar->GetBrushTexture(), nullptr) << "the level's flare";
    EXPECT_EQ(pStar->m_ui8BlendMode, 2);
    Run(0.4f);
    EXPECT_EQ(pStar->GetBrushColour().a, 255) << "held";
    EXPECT_GT(pStar->m_afSize[1], 0.16f) << "growing";
    // With the 0.4 s already run this comes to the flash's whole length plus two frames, a margin
    // for the frame on which it ends.
    Run(kSampleFlashSeconds - 0.4f + 2 * kStep);
    EXPECT_TRUE(pSprite->IsFree());
    EXPECT_FALSE(InOverlay(pStar));
}

TEST_F(SampleScreenFx, TheGlowAndTheBlurRunOnThePostRenderingChainAndTheSlowMotionOnTheClock) {
    FrameClock frameClock(&m_Timer);
    auto* pGlow = Object<CKHDRFxData>(kSampleGlowData);
    auto* pBlur = Object<CKBlurFxData>(kSampleBlurData);
    auto* pSlow = Object<CKTimeScalingFxData>(kSampleSlowData);
    ASSERT_TRUE(pGlow && pBlur && pSlow);
    CPostRenderingFx* pPost = Post();
    ASSERT_NE(pPost, nullptr);
    // Instance 0 of each record is the level's own; the checks below expect the chain to point at
    // these very objects and the effects to write into them.
    CHDRData* pLevelGlow = Object<CHDRData>(0);
    CBlurData* pLevelBlur = Object<CBlurData>(0);
    ASSERT_TRUE(pLevelGlow && pLevelBlur);

    EXPECT_EQ(Send(pGlow, CKFxData::kMsgPlay, kSampleGlowTime), 0);
    Run(kSampleGlowTime + 2 * kStep);
    EXPECT_TRUE(pPost->m_ui32Flags & CPostRenderingFx::kHDROn);
    EXPECT_EQ(pPost->m_pHDRData, pLevelGlow) << "the node's default record is the level's glow";
    EXPECT_FLOAT_EQ(pLevelGlow->m_fAlpha, kSampleGlowIntensity);
    // Taken as a speed, twice the intensity per second brings the alpha from the full intensity to
    // zero in half a second, whatever the intensity is. That is the time run next, plus two
    // frames.
    EXPECT_EQ(Send(pGlow, CKHDRFxData::kMsgStopDefault, 2.0f * kSampleGlowIntensity), 0);
    Run(0.5f + 2 * kStep);
    EXPECT_FALSE(pPost->m_ui32Flags & CPostRenderingFx::kHDROn);
    EXPECT_EQ(pLevelGlow->m_fAlpha, 0.0f);

    EXPECT_EQ(Send(pBlur, CKFxData::kMsgPlay, 0.0f), 0);
    ASSERT_NE(pBlur->m_pNodeFx, nullptr);
    EXPECT_TRUE(pPost->m_ui32Flags & CPostRenderingFx::kBlurOn);
    EXPECT_EQ(pPost->m_pBlurData, pLevelBlur);
    Run(1.5f);
    EXPECT_FLOAT_EQ(pLevelBlur->m_fOpacity, 0.7f) << "the swell's top";
    // Together with the 1.5 s above, the blur's whole length and one frame more.
    Run(kSampleBlurSeconds - 1.5f + kStep);
    EXPECT_FALSE(pPost->m_ui32Flags & CPostRenderingFx::kBlurOn);
    // The data still points at its node after the blur has ended; the node is idle, not gone.
    EXPECT_TRUE(pBlur->m_pNodeFx->IsIdle());

    EXPECT_EQ(Send(pSlow, CKFxData::kMsgPlay, 0.0f), 0);
    Run(1.0f);
    EXPECT_FLOAT_EQ(frameClock.clock.m_fTimeScale, kSampleSlowScale);
    Run(kSampleSlowSeconds - 1.0f + kStep);
    EXPECT_EQ(frameClock.clock.m_fTimeScale, 1.0f);
    auto* pService = CKSrvFx::GetService();
    ASSERT_NE(pService, nullptr);
    EXPECT_TRUE(pService->FindGlobalNode(static_cast<int32_t>(CKTimeScalingNodeFx::kClassId))->IsIdle());
}

}  // namespace
