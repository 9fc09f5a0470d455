// The sample level's pool with the game manager, frame by frame: the leading hero stepping
// into it splashes (the splash's nodes show and its components burst) and a puff of
// sparkles plays; while it wades a wave node follows it and leaves rings; when it steps
// out the wave ends and goes back to its pool.
#include <gtest/gtest.h>

#include "effects/ground/CKParticlesEffectNodeFx.h"
#include "effects/ground/CKWaterSplashNodeFx.h"
#include "effects/ground/CKWaterWaveNodeFx.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/particles/KitParticle.h"
#include "sample/runtime/CKWaterDemo.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/effects/SampleWater.h"

using namespace testdata;

namespace {

static_assert(kSamplePool[0] == CKWaterDemo::kPoolCentre[0] && kSamplePool[1] == CKWaterDemo::kPoolCentre[1] &&
                  kSamplePool[2] == CKWaterDemo::kPoolCentre[2],
              "the demonstration watches the pool the level draws");
static_assert(kSamplePoolHalf[0] == CKWaterDemo::kPoolHalf[0] && kSamplePoolHalf[1] == CKWaterDemo::kPoolHalf[1],
              "the demonstration watches the pool the level draws");

class SampleWater : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleEffects(a_Level);
            AddSampleHeroes(a_Level);
            AddSampleCameras(a_Level, m_ui32CrateNode);
            AddSampleWater(a_Level);
        }));
        // The components take their emitters' settings as defaults when the level starts.
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        Hold(CVector3{0.0f, 0.0f, 0.0f}, 0.2f);
    }
    CKWaterDemo& Water() { return Demos().GetWaterDemo(); }
    // Frames with the leader held at a_Where.
    void Hold(const CVector3& a_Where, float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            PlaceLeader(a_Where);
            FrameWithSectors(kDt);
        }
    }
    static const ParticleEmitter* Emitter(const CKParticlesCpnt* a_pCpnt) {
        return a_pCpnt && a_pCpnt->m_pNode ? a_pCpnt->m_pNode->m_pEmitter : nullptr;
    }
};

TEST_F(SampleWater, TheLeaderSplashesIntoThePoolWadesWithAWaveAndStepsOut) {
    ASSERT_TRUE(Water().IsBound());
    EXPECT_FALSE(Water().IsLeaderInWater());
    auto* pSplash = Level<CKWaterSplashNodeFx>();
    auto* pWave = Level<CKWaterWaveNodeFx>();
    auto* pPuff = Level<CKParticlesEffectNodeFx>();
    ASSERT_NE(pSplash, nullptr);
    ASSERT_NE(pWave, nullptr);
    ASSERT_NE(pPuff, nullptr);
    EXPECT_TRUE(pSplash->IsFree());
    EXPECT_TRUE(pWave->IsFree());
    CNode* pRing = pSplash->GetSplashNodeA();
    ASSERT_NE(pRing, nullptr);
    EXPECT_TRUE(pRing->IsFrozen());

    // In: a splash where the leader stands, at the water's surface, and a puff.
    const CVector3 in{-12.0f, 0.0f, -19.5f};
    Hold(in, kDt);
    EXPECT_TRUE(Water().IsLeaderInWater());
    EXPECT_EQ(Water().GetSplashCount(), 1u);
    EXPECT_EQ(Water().GetLastSplash(), static_cast<CKObject*>(pSplash));
    EXPECT_FALSE(pSplash->IsIdle());
    EXPECT_FALSE(pSplash->IsOwned()) << "given back at once: it finishes by itself";
    EXPECT_FALSE(pRing->IsFrozen());
    EXPECT_FLOAT_EQ(pRing->GetModellingMatrix()->m_Pos.x, in.x);
    EXPECT_FLOAT_EQ(pRing->GetModellingMatrix()->m_Pos.y, kSamplePool[1]);
    EXPECT_FLOAT_EQ(pRing->GetModellingMatrix()->m_Pos.z, in.z);
    EXPECT_FALSE(pPuff->IsIdle()) << "the puff plays";
    EXPECT_EQ(Water().GetWaveNode(), pWave);
    EXPECT_TRUE(pWave->IsOwnedBy(&Water()));
    EXPECT_FALSE(pWave->IsIdle());

    // Wading: the wave follows the leader and leaves rings; the splash ends after its time,
    // having thrown its drops.
    const CVector3 across{-14.0f, 0.0f, -20.5f};
    Hold(across, 1.2f);
    EXPECT_FLOAT_EQ(pWave->m_vPosition.x, across.x);
    EXPECT_FLOAT_EQ(pWave->m_vPosition.z, across.z);
    EXPECT_GE(pWave->GetRingCount(), 2u);
    const ParticleEmitter* pRings = Emitter(pWave->m_pEmitter);
    ASSERT_NE(pRings, nullptr);
    EXPECT_GT(pRings->m_ui32Emitted, 0u);
    EXPECT_TRUE(pSplash->IsFree());
    EXPECT_TRUE(pRing->IsFrozen());
    const ParticleEmitter* pDrops = Emitter(pSplash->m_pEmitterA);
    ASSERT_NE(pDrops, nullptr);
    EXPECT_GE(pDrops->m_ui32Emitted, 18u) << "one burst of 24 +- 6 drops";
    EXPECT_EQ(Water().GetSplashCount(), 1u) << "one splash a step in";

    // Out: the wave ends and goes back to its pool.
    Hold(CVector3{-9.0f, 0.0f, -20.0f}, 2 * kDt);
    EXPECT_FALSE(Water().IsLeaderInWater());
    EXPECT_EQ(Water().GetWaveNode(), nullptr);
    EXPECT_TRUE(pWave->IsFree());
    const uint32_t ui32Rings = pWave->GetRingCount();
    Hold(CVector3{-9.0f, 0.0f, -20.0f}, 1.0f);
    EXPECT_EQ(pWave->GetRingCount(), ui32Rings) << "no ring out of the water";

    // In again: a second splash.
    Hold(in, kDt);
    EXPECT_EQ(Water().GetSplashCount(), 2u);
    EXPECT_TRUE(pWave->IsOwnedBy(&Water()));
}

}  // namespace
