// The sample level's effects with the game manager, frame by frame: the lever's prompt, the
// aim cursor and the torch as the demonstrations play them through the effect service, and
// the window's fog boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/icons/CKTargetCursorNodeFx.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "sample/runtime/CKFxDemo.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleHeroes.h"

using namespace testdata;

namespace {

class SampleEffects : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        // The heroes and the cameras: the flame burns only while the view takes it in.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleEffects(a_Level);
            AddSampleHeroes(a_Level);
            AddSampleCameras(a_Level, m_ui32CrateNode);
        }));
        // This fixture's game loop holds no service manager: the level's start reaches the
        // services from here (the components take their emitters' settings as defaults), and
        // so does the camera service's choice of its first camera.
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
    }
    CKFxDemo& Effects() { return Demos().GetFxDemo(); }
    static float RowLength(const CVector3& a_Row) { return std::sqrt(a_Row.x * a_Row.x + a_Row.y * a_Row.y + a_Row.z * a_Row.z); }
    static const ParticleEmitter* Emitter(uint32_t a_ui32Node) {
        CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
        auto* pNode = dynamic_cast<CParticlesNodeFx*>(
            pLoading->GetObject(CParticlesNodeFx::kCategory, CParticlesNodeFx::kClassIndex, a_ui32Node));
        return pNode ? pNode->m_pEmitter : nullptr;
    }
};

TEST_F(SampleEffects, TheLeversPromptHangsOverItsKnobAndTheWindowsFogHasTwoBoxes) {
    Run(0.5f);
    ASSERT_TRUE(Effects().IsBound());
    auto* pPrompt = dynamic_cast<CKInputIconNodeFx*>(Effects().GetPromptNode());
    ASSERT_NE(pPrompt, nullptr) << "a node of the prompt pool";
    EXPECT_FALSE(pPrompt->IsIdle());
    EXPECT_TRUE(pPrompt->IsOwnedBy(&Effects()));
    CNode* pQuad = pPrompt->GetQuad();
    ASSERT_NE(pQuad, nullptr);
    EXPECT_FALSE(pQuad->IsFrozen()) << "shown";
    const CMatrix* pPlace = pQuad->GetModellingMatrix();
    EXPECT_NEAR(pPlace->m_Pos.x, kSampleLever[0], 1e-4f);
    EXPECT_NEAR(pPlace->m_Pos.y, kSampleLever[1] + 2.2f, 1e-4f) << "the data's offset above the lever's foot";
    EXPECT_NEAR(pPlace->m_Pos.z, kSampleLever[2], 1e-4f);
    // A square between its near and far sizes, as the camera's distance says.
    const float fWidth = RowLength(pPlace->m_Right), fHeight = RowLength(pPlace->m_Up);
    EXPECT_NEAR(fWidth, fHeight, 1e-4f);
    EXPECT_GE(fWidth, 0.7f - 1e-4f);
    EXPECT_LE(fWidth, 1.8f + 1e-4f);
    // The other prompt node waits in its pool.
    CKSrvFx* pService = CKSrvFx::GetService();
    ASSERT_NE(pService, nullptr);
    uint8_t ui8Count = 0;
    const int32_t i32Class = static_cast<int32_t>(CKInputIconNodeFx::kClassId);
    CKFxNodeInterface* const* ppPool = pService->FindFxNodes(i32Class, &ui8Count, 0);
    ASSERT_EQ(ui8Count, kSamplePromptNodes);
    EXPECT_EQ(ppPool[0], static_cast<CKFxNodeInterface*>(pPrompt));
    EXPECT_TRUE(ppPool[1]->IsFree());
    // The level placed again frees every node; the lever borrows its prompt back.
    pService->PlaceFromState();
    EXPECT_TRUE(pPrompt->IsFree());
    Run(0.2f);
    EXPECT_TRUE(pPrompt->IsOwnedBy(&Effects()));
    EXPECT_FALSE(pPrompt->IsIdle());

    auto* pFog = Level<CFogBoxNodeFx>();
    ASSERT_NE(pFog, nullptr);
    ASSERT_EQ(pFog->m_ui32ActiveBoxes, 2u);
    for (uint32_t b = 0; b < 2; ++b) {
        EXPECT_FLOAT_EQ(pFog->GetBox(b)->m_pMatrix->m_Pos.x, kSampleFogBoxes[b][0]);
        EXPECT_FLOAT_EQ(pFog->GetBox(b)->m_pMatrix->m_Pos.z, kSampleFogBoxes[b][2]);
    }
}

TEST_F(SampleEffects, TheAimCursorAppearsIsDismissedFadesOutAndComesBack) {
    Run(0.5f);
    CKTargetCursorNodeFx* pCursor = Effects().GetCursorNode();
    ASSERT_NE(pCursor, nullptr);
    ASSERT_NE(pCursor->m_pCursorNode, nullptr);
    EXPECT_EQ(Effects().GetCursorShows(), 1u);
    EXPECT_TRUE(pCursor->IsOwnedBy(&Effects()));
    EXPECT_FALSE(pCursor->m_pCursorNode->IsFrozen()) << "shown";
    EXPECT_NEAR(pCursor->m_pCursorNode->GetModellingMatrix()->m_Pos.y, CKFxDemo::kTarget[1], 1e-3f);
    // Dismissed after its time: released, it fades on its own and then ends.
    Run(CKFxDemo::kCursorShown);
    EXPECT_EQ(Effects().GetCursorNode(), nullptr);
    EXPECT_FALSE(pCursor->IsIdle()) << "fading out";
    EXPECT_FALSE(pCursor->IsOwned());
    Run(1.0f);
    EXPECT_TRUE(pCursor->IsFree());
    EXPECT_TRUE(pCursor->m_pCursorNode->IsFrozen()) << "hidden";
    // After its rest it is borrowed again.
    Run(CKFxDemo::kCursorRest);
    EXPECT_EQ(Effects().GetCursorShows(), 2u);
    EXPECT_EQ(Effects().GetCursorNode(), pCursor);
    EXPECT_FALSE(pCursor->IsIdle());
}

TEST_F(SampleEffects, TheTorchBurnsAndItsSparksBurstEveryFewSeconds) {
    const ParticleEmitter* pFlame = Emitter(kSampleFlameNode);
    const ParticleEmitter* pSparks = Emitter(kSampleSparksNode);
    ASSERT_NE(pFlame, nullptr);
    ASSERT_NE(pSparks, nullptr);
    Run(1.0f);
    EXPECT_GT(pFlame->m_ui32Emitted, 60u) << "about 120 flames a second in the starting view";
    EXPECT_EQ(pSparks->m_ui32Emitted, 0u) << "no burst yet";
    uint32_t ui32Before = 0;
    for (uint32_t b = 1; b <= 2; ++b) {
        SCOPED_TRACE(b);
        while (Effects().GetTorchBursts() < b) Frame(kStep);
        Run(0.1f);
        // One burst of 40 +- 8 sparks, all in one frame.
        const uint32_t ui32Burst = pSparks->m_ui32Emitted - ui32Before;
        EXPECT_GE(ui32Burst, 32u);
        EXPECT_LE(ui32Burst, 48u);
        ui32Before = pSparks->m_ui32Emitted;
        Run(0.5f);
        EXPECT_EQ(pSparks->m_ui32Emitted, ui32Before) << "nothing between bursts";
    }
}

TEST_F(SampleEffects, TheGoldenCloudBesideTheFountainKeepsComingAndNeverOverflows) {
    // Its node took the emitter, active and emitting, with its tank made.
    auto* pEmitter = const_cast<ParticleEmitter*>(Emitter(kSampleCloudNode));
    ASSERT_NE(pEmitter, nullptr);
    ASSERT_NE(pEmitter->m_pTank, nullptr);
    EXPECT_EQ(pEmitter->m_pTank->m_ui32MaxCount, 120u);
    EXPECT_EQ(pEmitter->m_ui32Flags & (kParticleEmitterActive | kParticleEmitterEmit),
              kParticleEmitterActive | kParticleEmitterEmit);
    // Five seconds of it: a cloud that old sparks leave as new ones come, never past its tank.
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(ParticleEmitterStep(pEmitter, 1.0f / 30.0f));
    EXPECT_GT(pEmitter->m_pTank->m_ui32Count, 40u);
    EXPECT_LE(pEmitter->m_pTank->m_ui32Count, 120u);
}

}  // namespace
