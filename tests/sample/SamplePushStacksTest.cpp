// The sample level's push stacks with the game manager, frame by frame: the three blocks
// settle on their cells, the third on the first, both linked; the cells under the two on
// the floor are blocked for the followers' routes; a crate bobs while the leader is near
// and gives under the leader on its top; the group finds the block the leader walks
// towards, whose sides stop the leader.
#include <gtest/gtest.h>

#include <cmath>

#include "collision/grounds/CCollisionObject.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/objects/CKYellowPages.h"
#include "core/loading/CKLoadingManager.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "sample/DemonstrationFixture.h"
#include "support/sample/SampleCameras.h"
#include "support/sample/SampleEffects.h"
#include "support/sample/SampleHeroes.h"
#include "support/sample/SampleNavigation.h"
#include "support/sample/puzzles/SamplePushStacks.h"

using namespace testdata;

namespace {

class SamplePushStacks : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            AddSampleEffects(a_Level);
            AddSampleHeroes(a_Level);
            AddSampleCameras(a_Level, m_ui32CrateNode);
            AddSamplePushStacks(a_Level);
        }));
        ASSERT_TRUE(LeaderNamed());
        for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
            CKObject* pObject = m_pLoading->GetObject(CKHkPushStack::kCategory, CKHkPushStack::kClassIndex, i);
            ASSERT_NE(pObject, nullptr);
            m_apBlocks[i] = static_cast<CKHkPushStack*>(pObject);
        }
        Hold(CVector3{-13.5f, 0.0f, -8.0f}, 0.5f);
    }
    // Frames with the leader held at a_Where.
    void Hold(const CVector3& a_Where, float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            PlaceLeader(a_Where);
            FrameWithSectors(kDt);
        }
    }
    // The crate animation the block plays now (0 rest, 1 bob, 2 give), -1 for another.
    static int Playing(const CKHkPushStack& a_Block) {
        const CKAnmKeyFrameController* pChannel = CAnimationPlayer::AsKeyFrame(a_Block.m_oAnimPlayer.GetCurrentSource());
        for (uint32_t i = 0; pChannel && a_Block.m_pAnimSet && i < 3; ++i)
            if (pChannel->m_pAnimation && pChannel->m_pAnimation == a_Block.m_pAnimSet->GetAnimation(i)) return int(i);
        return -1;
    }
    // Whether a character that keeps off blocked cells may step on the point.
    static bool Walkable(float a_fX, float a_fZ) {
        auto* pPaths = static_cast<CKSrvPathFinding*>(CKYellowPages::GetSrvPathFinding());
        CKPFPosition at;
        const CVector3 point{a_fX, 0.0f, a_fZ};
        at.Set(&point, -1);
        CKPFMover mover;
        mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
        return pPaths && pPaths->Locate(&at) && pPaths->IsWalkable(&at, &mover);
    }

    CKHkPushStack* m_apBlocks[kSamplePushStackCount] = {};
};

TEST_F(SamplePushStacks, TheBlocksSettleOnTheirCellsOneStackedAndBlockTheCellsTheyStandIn) {
    const CVector3 expected[kSamplePushStackCount] = {
        {kSamplePushStackCells[0][0], 0.0f, kSamplePushStackCells[0][1]},
        {kSamplePushStackCells[1][0], 0.0f, kSamplePushStackCells[1][1]},
        {kSamplePushStackCells[0][0], kSamplePushStackHeight, kSamplePushStackCells[0][1]}};
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
        const CVector3 at = m_apBlocks[i]->GetWorldPosition();
        EXPECT_NEAR(at.x, expected[i].x, 1e-3f) << "block " << i;
        EXPECT_NEAR(at.y, expected[i].y, 0.02f) << "block " << i;
        EXPECT_NEAR(at.z, expected[i].z, 1e-3f) << "block " << i;
        EXPECT_EQ(m_apBlocks[i]->GetState(), CKHkPushStack::STATE_IDLE) << "block " << i;
        EXPECT_FALSE(m_apBlocks[i]->IsHidden()) << "block " << i;
    }
    EXPECT_EQ(m_apBlocks[2]->m_pBelow, m_apBlocks[0]);
    EXPECT_EQ(m_apBlocks[0]->m_pAbove, m_apBlocks[2]);
    EXPECT_EQ(m_apBlocks[1]->m_pBelow, nullptr);
    EXPECT_EQ(m_apBlocks[1]->m_pAbove, nullptr);
    EXPECT_EQ(static_cast<CKObject*>(m_apBlocks[2]->GetNode()->m_pParent), static_cast<CKObject*>(m_apBlocks[0]->GetNode())) << "the stacked block rides the one below";

    // The followers' routes keep off the two cells, and only those.
    EXPECT_FALSE(Walkable(kSamplePushStackCells[0][0], kSamplePushStackCells[0][1]));
    EXPECT_FALSE(Walkable(kSamplePushStackCells[1][0], kSamplePushStackCells[1][1]));
    EXPECT_TRUE(Walkable(kSamplePushStackCells[0][0] + 1.0f, kSamplePushStackCells[0][1]));
    EXPECT_TRUE(Walkable(kSamplePushStackCells[0][0], kSamplePushStackCells[0][1] - 1.0f));
}

// Steers the leader as a contest game does.
class Steering : public CKObject {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
};

TEST_F(SamplePushStacks, ACrateRestsBobsWhileTheLeaderIsNearAndGivesUnderItsFeet) {
    CKHkPushStack& lone = *m_apBlocks[1];
    ASSERT_NE(lone.m_pAnimSet, nullptr);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_IDLE) << "the leader is far";
    // Beside it (within 2 of its foot): it bobs.
    Hold(CVector3{kSamplePushStackCells[1][0], 0.0f, kSamplePushStackCells[1][1] - 1.5f}, 0.3f);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_HERO_NEAR);
    EXPECT_EQ(Playing(*m_apBlocks[0]), CKHkPushStack::ANIM_IDLE) << "a block with another on it stays at rest";
    // On its top: the hero stands on the block's own ground, and the crate gives under it.
    PlaceLeader(CVector3{kSamplePushStackCells[1][0], kSamplePushStackHeight + 0.05f, kSamplePushStackCells[1][1]});
    for (int i = 0; i < 4; ++i) FrameWithSectors(kDt);
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    EXPECT_EQ(pLeader->GetGroundInfoIfStanding(), dynamic_cast<CKGroundObject*>(lone.GetTopGround()));
    EXPECT_NEAR(pLeader->GetPosition()->y, kSamplePushStackHeight, 0.05f);
    EXPECT_TRUE(lone.m_ui32StateFlags & CKHkPushStack::FLAG_RIDER) << "the block sees the hero on its top";
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_RIDER);
    // Far again: back to rest.
    Hold(CVector3{kSamplePushStackCells[1][0], 0.0f, -12.0f}, 1.0f);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_IDLE);
}

TEST_F(SamplePushStacks, TheGroupFindsTheBlockTheLeaderWalksTowardsAndItsSidesStopTheLeader) {
    CKHkPushStack& lone = *m_apBlocks[1];
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);

    // Walking at the lone block from its -z side: the group takes it as the leader's, and
    // the leader stops against it.
    const float fStart = kSamplePushStackCells[1][1] - 3.0f;
    Hold(CVector3{kSamplePushStackCells[1][0], 0.0f, fStart}, 0.5f);
    CKGrpPushStack* pGroup = lone.GetGroup();
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->GetHeadingStack(pLeader->GetHeroIndex()), nullptr) << "standing still";
    Steering holder;
    ASSERT_TRUE(pLeader->BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    pLeader->SetSteeredByHolder(true);
    bool bHeaded = false;
    for (int i = 0; i < 60; ++i) {
        pLeader->SetFacingDirection(CVector3{0.0f, 0.0f, 1.0f});
        pLeader->SetMoveSpeed(3.0f);
        FrameWithSectors(kDt);
        bHeaded = bHeaded || pGroup->GetHeadingStack(pLeader->GetHeroIndex()) == &lone;
    }
    EXPECT_TRUE(bHeaded);
    EXPECT_LT(pLeader->GetPosition()->z, kSamplePushStackCells[1][1] - 0.5f) << "the block's sides stop the hero";
    pLeader->EndHold();
}

}  // namespace
