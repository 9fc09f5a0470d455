// The sample level's explosive pot with the game manager, frame by frame: the leader
// stepping up to it sets off the blast through the level's script (the explosion node, its
// shock wave and its sparks play at the pot) and the pot sinks under the floor; the blast
// ends and every node goes back to its pool; stepping up again sets nothing off. The
// characters die in the same blast.
#include <gtest/gtest.h>

#include <cmath>

#include "core/loading/CKLoadingManager.h"
#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "core/objects/CKYellowPages.h"
#include "effects/blasts/CKExplosionFxData.h"
#include "effects/blasts/CKExplosionNodeFx.h"
#include "effects/blasts/CKShockWaveNodeFx.h"
#include "effects/sparks/CKSparkNodeFx.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "graphics/scene/CNode.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/effects/SampleBlasts.h"

using namespace testdata;

namespace {

class SampleBlasts : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        CKRandom15::Seed(3);
        CKVisualRandom::Seed(3);
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Whole()(a_Level);
            AddSampleBlasts(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
        ASSERT_TRUE(LeaderNamed());
    }
    void Hold(const CVector3& a_Where, float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            PlaceLeader(a_Where);
            FrameWithSectors(kDt);
        }
    }
    // The pot's hook comes after the sliding post's and the gate's.
    CNode* Pot() {
        auto* pHook = dynamic_cast<CKHkDynamicObject*>(CKYellowPages::GetLoadingManager()->GetObject(
            CKHkDynamicObject::kCategory, CKHkDynamicObject::kClassIndex, 2));
        return pHook ? dynamic_cast<CNode*>(pHook->m_pNode) : nullptr;
    }
};

TEST_F(SampleBlasts, TheLeaderSetsOffThePotOnceItsBlastPlaysThereAndThePotSinks) {
    auto* pBlast = Level<CKExplosionNodeFx>();
    auto* pWave = Level<CKShockWaveNodeFx>();
    auto* pSparks = Level<CKSparkNodeFx>();
    ASSERT_NE(pBlast, nullptr);
    ASSERT_NE(pWave, nullptr);
    ASSERT_NE(pSparks, nullptr);
    ASSERT_NE(Pot(), nullptr);
    const CVector3 away{0.0f, 0.0f, 0.0f};
    const CVector3 byThePot{kSamplePot[0] - 0.8f, 0.0f, kSamplePot[2]};
    Hold(away, 0.3f);
    EXPECT_TRUE(pBlast->IsIdle()) << "nothing yet";
    EXPECT_NEAR(Pot()->GetWorldMatrix()->m_Pos.y, kSamplePotHalf[1], 1e-4f);

    Hold(byThePot, 2 * kDt);
    EXPECT_FALSE(pBlast->IsIdle()) << "the blast goes off as the leader steps up";
    ASSERT_NE(pBlast->GetMatrix(), nullptr);
    const CVector3 at = pBlast->GetMatrix()->m_Pos;
    EXPECT_NEAR(at.x, kSamplePot[0], 1e-3f);
    EXPECT_NEAR(at.z, kSamplePot[2], 1e-3f);
    EXPECT_FALSE(pWave->IsIdle()) << "its shock wave";
    EXPECT_FALSE(pSparks->IsIdle()) << "its sparks";
    EXPECT_NE(pSparks->m_pLive, nullptr) << "sparks fly";

    Hold(byThePot, 1.0f);
    EXPECT_LT(Pot()->GetWorldMatrix()->m_Pos.y, kSamplePotHalf[1] - 0.8f) << "the pot sank under the floor";
    Hold(byThePot, 2.0f);
    EXPECT_TRUE(pBlast->IsIdle()) << "the blast ended";
    EXPECT_TRUE(pWave->IsIdle());
    EXPECT_TRUE(pSparks->IsIdle());

    // Away and back: the one shot is spent.
    Hold(away, 0.5f);
    Hold(byThePot, 0.5f);
    EXPECT_TRUE(pBlast->IsIdle());
}

TEST_F(SampleBlasts, EveryCharacterDiesInTheLevelsBlast) {
    CKExplosionFxData* pBlast = Level<CKExplosionFxData>();
    ASSERT_NE(pBlast, nullptr);
    for (uint32_t i = 0; i < kSampleCharacterCount; ++i) {
        auto* pCharacter = dynamic_cast<CKHkMovableCharacter*>(CKYellowPages::GetLoadingManager()->GetObject(
            CKHkMovableCharacter::kCategory, CKHkMovableCharacter::kClassIndex, i));
        ASSERT_NE(pCharacter, nullptr) << i;
        EXPECT_EQ(pCharacter->m_pExplosionData, pBlast) << i;
    }
}

}  // namespace
