// The sample level's light puzzle with the game manager, frame by frame: the lamp's light
// reaches the fixed mirror, whose ray lights the turning mirror, whose own ray shines south
// past the receptacle; each lit ray claims a shaft of mist; turned west, the mirror's ray
// rests on the receptacle, which lights its lamps and, activated, has the level's script
// raise the gate beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "graphics/scene/CNode.h"
#include "puzzles/light/CKHkFixedMirror.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKHkLightReceptacle.h"
#include "puzzles/light/CKHkOrientableMirror.h"
#include "puzzles/light/CKLightMecaCpnt.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/puzzles/SampleLight.h"

using namespace testdata;

namespace {

class SampleLight : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Whole()(a_Level);
            AddSampleLight(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
        // The level's start, as the game's loop restarts it: the lamp shines.
        m_pServices->Restart(0);
        ASSERT_TRUE(LeaderNamed());
        for (uint32_t i = 0; i < 3; ++i) {
            m_apRays[i] = Instance<CKHkLightRay>(i);
            ASSERT_NE(m_apRays[i], nullptr) << i;
        }
        m_pFixed = Instance<CKHkFixedMirror>(0);
        m_pTurn = Instance<CKHkOrientableMirror>(0);
        m_pReceptacle = Instance<CKHkLightReceptacle>(0);
        ASSERT_NE(m_pFixed, nullptr);
        ASSERT_NE(m_pTurn, nullptr);
        ASSERT_NE(m_pReceptacle, nullptr);
    }
    template <class T>
    static T* Instance(uint32_t a_ui32Index) {
        return dynamic_cast<T*>(CKYellowPages::GetLoadingManager()->GetObject(T::kCategory, T::kClassIndex, a_ui32Index));
    }
    // Frames with the leader standing off by the start.
    void Hold(float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
            FrameWithSectors(kDt);
        }
    }
    // The gate's hook comes after the sliding post's, the gate's by the lever and the pot's.
    CNode* Gate() {
        for (uint32_t i = 0;; ++i) {
            auto* pHook = Instance<CKHkDynamicObject>(i);
            if (!pHook) return nullptr;
            auto* pNode = dynamic_cast<CNode*>(pHook->m_pNode);
            if (pNode && std::fabs(pNode->GetWorldMatrix()->m_Pos.x - kSampleLightGate[0]) < 1e-3f &&
                std::fabs(pNode->GetWorldMatrix()->m_Pos.z - kSampleLightGate[1]) < 1e-3f)
                return pNode;
        }
    }
    uint32_t ClaimedShafts() const {
        uint32_t n = 0;
        for (const CKLightMecaCpnt::SFogBoxSlot& slot : m_pFixed->m_pLightCpnt->m_FogBoxSlots) n += slot.m_pUser != nullptr;
        return n;
    }

    CKHkLightRay* m_apRays[3] = {};
    CKHkFixedMirror* m_pFixed = nullptr;
    CKHkOrientableMirror* m_pTurn = nullptr;
    CKHkLightReceptacle* m_pReceptacle = nullptr;
};

TEST_F(SampleLight, TheLightRunsDownTheChainAndTheTurnedMirrorOpensTheGate) {
    Hold(1.5f);
    EXPECT_EQ(m_apRays[0]->m_pLitTarget, m_pFixed) << "the lamp lights the fixed mirror";
    EXPECT_TRUE(m_pFixed->IsActivated());
    EXPECT_EQ(m_apRays[1]->m_pLitTarget, m_pTurn) << "the fixed mirror's ray lights the turning mirror";
    EXPECT_TRUE(m_pTurn->IsEmitting());
    EXPECT_EQ(m_apRays[2]->m_pLitTarget, nullptr) << "facing south, its ray lights nothing";
    EXPECT_LT(m_apRays[2]->m_vLightEnd.z, kSampleTurnMirror[1] - 5.0f);
    EXPECT_FALSE(m_pReceptacle->IsActivated());
    EXPECT_EQ(ClaimedShafts(), 3u) << "each shining ray shows a shaft";
    CNode* pGate = Gate();
    ASSERT_NE(pGate, nullptr);
    const float fGateY = pGate->GetWorldMatrix()->m_Pos.y;

    // Turned west, as a hero at the crank turns it, it lights the receptacle.
    m_pTurn->m_YawApproach.m_fTarget = m_pTurn->m_YawApproach.m_fValue = 90.0f;
    Hold(0.5f);
    EXPECT_EQ(m_apRays[2]->m_pCandidate, m_pReceptacle);
    EXPECT_FALSE(m_pReceptacle->IsActivated()) << "not before the light has rested its delay";
    Hold(kSampleReceptacleDelay);
    EXPECT_TRUE(m_pReceptacle->IsActivated());
    EXPECT_EQ(m_pReceptacle->StageLevel(1.0e6f), int32_t(kSampleReceptacleStages));
    Hold(kSampleLightGateRise + 0.5f);
    EXPECT_NEAR(pGate->GetWorldMatrix()->m_Pos.y, fGateY + kSampleLightGateRise, 0.05f) << "the gate rose";

    // Turned away again, the receptacle stays activated.
    m_pTurn->m_YawApproach.m_fTarget = m_pTurn->m_YawApproach.m_fValue = 0.0f;
    Hold(1.0f);
    EXPECT_EQ(m_apRays[2]->m_pLitTarget, nullptr);
    EXPECT_TRUE(m_pReceptacle->IsActivated());
}

}  // namespace
