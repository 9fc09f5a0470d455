// The sample level's overlay effects with the game manager, frame by frame: the play
// message of the distortion and lens-flare data switches the level's screen effects on,
// and they go off when the effect ends or is stopped; the quad plays where its node
// stands; and the gauge over the lever shows the door counter, a third fuller each pull.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/overlays/CKCounterFxData.h"
#include "effects/overlays/CKCounterNodeFx.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "effects/overlays/CKLensFlareNodeFx.h"
#include "effects/overlays/CKQuadFxData.h"
#include "effects/overlays/CKQuadNodeFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/render/CGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "sample/DemonstrationFixture.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "sample/content/level/SampleDoor.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/effects/SampleOverlays.h"

using namespace testdata;

namespace {

// Sends messages to the level's effect data objects and follows the result down a chain: the data
// takes an effect node, and the node drives the level's one screen effect, a particle tank or a
// gauge mesh. SetUp loads the level afresh for a test and leaves the leader clear of the lever, so
// a test starts with no pull counted. Tests find their objects by class and instance, then advance
// the level by frames and look again. Which checks come before a frame and which after matters,
// since some results show within the call and others a frame later.
class SampleOverlays : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        // A failed Play returns from SetUp here, so nothing below runs on a half-loaded level. The
        // scripted content has to be in the level too: its script shows the gauge and counts the
        // pulls.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Scripted()(a_Level);
            AddSampleOverlays(a_Level);
        }));
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        // Placed before the first frame, so that the lever's script does not find the leader
        // beside it; the gauge test relies on the counter still being 0.
        PlaceLeader(kAway);
        FrameWithSectors(kStep);
    }
    // Clear of the lever.
    const CVector3 kAway{8.0f, 0.0f, -8.0f};

    template <class T>
    static T* Object(uint32_t a_ui32Instance) {
        // Gives null both for an instance the level lacks and for an object of another class, so
        // callers assert the pointer before using it. The static_cast is reached only once
        // IsKindOf has confirmed the class.
        CKObject* pObject = CKYellowPages::GetLoadingManager()->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance);
        return pObject && pObject->IsKindOf(T::kClassId) ? static_cast<T*>(pObject) : nullptr;
    }
    // Frames until the predicate holds, at most a_fSeconds; whether it held.
    template <class F>
    bool Until(float a_fSeconds, F a_Done) {
        // The predicate is asked after a frame, not before the first one: a condition that already
        // holds still costs one frame, and a time of zero returns false without asking.
        for (float t = 0.0f; t < a_fSeconds; t += kStep) {
            FrameWithSectors(kStep);
            if (a_Done()) return true;
        }
        return false;
    }
};

TEST_F(SampleOverlays, ThePlayMessageSwitchesTheLevelsDistortionOnUntilItRunsOutOrIsReset) {
    auto* pData = Object<CKDistortionFxData>(0);
    auto* pNode = Object<CKDistortionNodeFx>(0);
    auto* pScreen = Level<CDistortionScreenFx>();
    ASSERT_TRUE(pData && pNode && pScreen);
    EXPECT_EQ(pData->m_pScreenData, Level<CDistortionScreenData>()) << "the level's distortion parameters";

    // The message acts within the call: node and screen effect are checked before any frame has
    // run.
    EXPECT_EQ(pData->HandleMessage(0x1B00, nullptr), 0);
    EXPECT_FALSE(pNode->IsIdle());
    EXPECT_TRUE(pScreen->IsActive());
    EXPECT_EQ(pScreen->m_pData, pData->m_pScreenData);
    FrameWithSectors(kStep);
    EXPECT_TRUE(pScreen->IsActive()) << "drawn over the frames";
    // The level's distortion lasts 3.5 s: the screen lets it go and the node ends.
    EXPECT_TRUE(Until(3.6f, [&] { return !pScreen->IsActive(); })) << "it ran out";
    // The node gets one more frame after the screen effect has ended before it is expected to be
    // free.
    FrameWithSectors(kStep);
    EXPECT_TRUE(pNode->IsFree());

    // Played again and reset by the reset message.
    pData->HandleMessage(0x1B00, nullptr);
    FrameWithSectors(kStep);
    ASSERT_TRUE(pScreen->IsActive());
    // A reset turns the screen effect off within the call, while the node is again checked as free
    // only after the next frame.
    EXPECT_EQ(pData->HandleMessage(0x1B03, nullptr), 0);
    EXPECT_FALSE(pScreen->IsActive());
    FrameWithSectors(kStep);
    EXPECT_TRUE(pNode->IsFree());
}

TEST_F(SampleOverlays, ThePlayMessageShowsTheLevelsLensFlareUntilItIsStopped) {
    auto* pData = Object<CKLensFlareFxData>(0);
    auto* pFlare = Level<CLensFlareFx>();
    ASSERT_TRUE(pData && pFlare);
    EXPECT_EQ(pData->m_pLensFlareData, Level<CLensFlareData>());

    EXPECT_EQ(pData->HandleMessage(0x1B00, nullptr), 0);
    ASSERT_NE(pData->HeldNode(), nullptr);
    EXPECT_TRUE(pFlare->IsActive());
    EXPECT_EQ(pFlare->m_pData, pData->m_pLensFlareData);
    Run(1.0f);
    EXPECT_TRUE(pFlare->IsActive()) << "a flare has no end of its own";
    EXPECT_FALSE(Object<CKLensFlareNodeFx>(0)->IsIdle());
    // Unlike the distortion's reset, this stop is expected to free the node at once, with no frame
    // in between.
    EXPECT_EQ(pData->HandleMessage(0x1B01, nullptr), 0);
    EXPECT_FALSE(pFlare->IsActive());
    EXPECT_TRUE(Object<CKLensFlareNodeFx>(0)->IsFree());
}

TEST_F(SampleOverlays, TheQuadPlaysWhereItsNodeStands) {
    auto* pData = Object<CKQuadFxData>(0);
    auto* pNode = Object<CKQuadNodeFx>(0);
    ASSERT_TRUE(pData && pNode);
    EXPECT_EQ(pData->m_pPositionSource, nullptr) << "the sample points it nowhere";
    EXPECT_NE(pData->m_pTexture, nullptr);
    // Only the address of this local matters: it identifies the borrower, and Stop below must be
    // given the same one.
    int owner = 0;
    ASSERT_EQ(BorrowFxNode(pData, &owner, true), static_cast<CKFxNodeInterface*>(pNode));
    FrameWithSectors(kStep);
    KitParticleTank* pTank = pNode->GetTank();
    ASSERT_NE(pTank, nullptr);
    EXPECT_EQ(pTank->m_ui32Count, 1u);
    float afPosition[3];
    // The tank's first array begins with the position of its first particle, here the only one, as
    // three floats.
    std::memcpy(afPosition, pTank->m_apArrays[0], sizeof(afPosition));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(afPosition[i], kSampleQuadNode[i], 1e-4f) << i;
    pNode->Stop(&owner);
    EXPECT_EQ(pTank->m_ui32Count, 0u);
}

TEST_F(SampleOverlays, TheGaugeOverTheLeverShowsTheDoorCounter) {
    auto* pData = Object<CKCounterFxData>(0);
    auto* pCounter = Object<CKIntegerCounter>(kSampleDoorCounter);
    ASSERT_TRUE(pData && pCounter);
    ASSERT_TRUE(Until(1.0f, [&] { return pData->HasNode(); })) << "the level's script shows the gauge";
    CKCounterNodeFx* pNode = pData->HeldNode();
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pData->m_f32MaxValue, float(kSampleDoorPulls)) << "the counter's maximum";
    // Time for the gauge to fade in before its alpha is expected to be full.
    Run(1.0f);
    CNode* pGauge = pNode->m_pGaugeNode;
    ASSERT_NE(pGauge, nullptr);
    EXPECT_FALSE(pGauge->IsFrozen());
    EXPECT_EQ(pNode->GetAlpha(), 255) << "faded in";
    const CMatrix* pPlace = pGauge->GetModellingMatrix();
    EXPECT_NEAR(pPlace->m_Pos.x, kSampleLever[0], 1e-4f);
    EXPECT_NEAR(pPlace->m_Pos.y, kSampleLever[1] + kSampleGaugeHeight, 1e-4f);
    EXPECT_NEAR(pPlace->m_Pos.z, kSampleLever[2], 1e-4f);
    EXPECT_EQ(pData->m_f32Value, 0.0f);

    const CVector3 lever{kSampleLever[0], 0.0f, kSampleLever[2]};
    for (int32_t i32Pull = 1; i32Pull <= 2; ++i32Pull) {
        SCOPED_TRACE(i32Pull);
        PlaceLeader(lever);
        EXPECT_TRUE(Until(1.0f, [&] { return pCounter->GetValue() == i32Pull; }));
        // The counter may have changed during the last frame, so the gauge gets another one to
        // take over the value.
        FrameWithSectors(kStep);
        EXPECT_EQ(pData->m_f32Value, float(i32Pull)) << "the gauge shows the counter";
        // The pie's first rim vertex stands where the filled part begins.
        KitGeometry* pPie = pGauge->m_pFirstRenderable->GetRwGeometry();
        // Skips the three floats of vertex 0 to reach the first vertex on the rim.
        const float* pf = pPie->m_pMorphTargets[0].m_pPositions + 3;
        // The filled part ends at the full turn, so it begins at whatever share is still empty. At
        // a third per pull, the first pull gives two thirds of a turn, about 4.19 rad, and a
        // vertex near (-0.866, -0.5); the second gives about 2.09 rad and (0.866, -0.5). Sine is x
        // and cosine is y, so the angle starts at the top.
        const float fBegins = 6.2831853f * (1.0f - float(i32Pull) / float(kSampleDoorPulls));
        EXPECT_NEAR(pf[0], std::sin(fBegins), 1e-4f);
        EXPECT_NEAR(pf[1], std::cos(fBegins), 1e-4f);
        // The leader steps away for half a second so that the next placement at the lever is a new
        // visit and counts as another pull.
        PlaceLeader(kAway);
        Run(0.5f);
    }
}

}  // namespace
