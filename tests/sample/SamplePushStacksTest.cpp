// The sample level's push course with the game manager, frame by frame: the blocks
// settle on their cells on the dais, the stacked one on its base, both linked; the cells
// under the blocks are blocked for the followers' routes; the dais, its low wall, the
// floor below and the killing strip are the grounds under the course; the group has a rig
// for each hero; a crate bobs while the leader is near and gives under the leader on its
// top; the group finds the block the leader walks towards, whose sides stop the leader;
// the sliding block of the group, on the floor north of the dais, moves away from a hero
// who comes near, cell after cell, until the low wall's side stops it, and rests. Each
// crate is drawn in its colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "collision/grounds/CCollisionObject.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/loading/CKLoadingManager.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/CKHkPushStackType1.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CGeometry.h"
#include "platform/kit/scene/KitScene.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/level/puzzles/SamplePushStacks.h"

using namespace testdata;

namespace {

class SamplePushStacks : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;
    static constexpr float kPushStackHalfCell = 0.5f;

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
        CKObject* pSliding = m_pLoading->GetObject(CKHkPushStackType1::kCategory, CKHkPushStackType1::kClassIndex, 0);
        ASSERT_NE(pSliding, nullptr);
        ASSERT_TRUE(pSliding->IsKindOf(CKHkPushStackType1::kClassId));
        m_pSliding = static_cast<CKHkPushStackType1*>(pSliding);
        Hold(CVector3{-3.5f, 0.0f, -8.0f}, 0.5f);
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
        auto* pPaths = CKSrvPathFinding::Get();
        CKPFPosition at;
        const CVector3 point{a_fX, 0.0f, a_fZ};
        at.Set(&point, -1);
        CKPFMover mover;
        mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
        return pPaths && pPaths->Locate(&at) && pPaths->IsWalkable(&at, &mover);
    }

    CKHkPushStack* m_apBlocks[kSamplePushStackCount] = {};
    CKHkPushStackType1* m_pSliding = nullptr;
};

TEST_F(SamplePushStacks, TheBlocksSettleOnTheirCellsOneStackedAndBlockTheCellsTheyStandIn) {
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i) {
        const float fY = SamplePushStackBase(i);
        const CVector3 at = m_apBlocks[i]->GetWorldPosition();
        EXPECT_NEAR(at.x, kSamplePushStackCells[i][0], 1e-3f) << "block " << i;
        EXPECT_NEAR(at.y, fY, 0.02f) << "block " << i;
        EXPECT_NEAR(at.z, kSamplePushStackCells[i][1], 1e-3f) << "block " << i;
        EXPECT_EQ(m_apBlocks[i]->GetState(), CKHkPushStack::STATE_IDLE) << "block " << i;
        EXPECT_FALSE(m_apBlocks[i]->IsHidden()) << "block " << i;
        if (i != kSampleStackBase && i != kSampleStackedBlock) {
            EXPECT_EQ(m_apBlocks[i]->m_pBelow, nullptr) << "block " << i;
            EXPECT_EQ(m_apBlocks[i]->m_pAbove, nullptr) << "block " << i;
        }
    }
    CKHkPushStack& base = *m_apBlocks[kSampleStackBase];
    CKHkPushStack& stacked = *m_apBlocks[kSampleStackedBlock];
    EXPECT_EQ(stacked.m_pBelow, &base);
    EXPECT_EQ(base.m_pAbove, &stacked);
    EXPECT_EQ(static_cast<CKObject*>(stacked.GetNode()->m_pParent), static_cast<CKObject*>(base.GetNode()))
        << "the stacked block rides the one below";
    EXPECT_EQ(m_apBlocks[kSampleTallBlock]->m_ui32Flags & (CKHkPushStack::kGroupBlock | CKHkPushStack::kTallBlock),
              CKHkPushStack::kGroupBlock | CKHkPushStack::kTallBlock);

    // The followers' routes keep off the blocks' cells, and not the cells beside them.
    for (uint32_t i = 0; i < kSamplePushStackCount; ++i)
        EXPECT_FALSE(Walkable(kSamplePushStackCells[i][0], kSamplePushStackCells[i][1])) << "block " << i;
    const float* lone = kSamplePushStackCells[kSampleLoneBlock];
    EXPECT_TRUE(Walkable(lone[0] + 1.0f, lone[1]));
    EXPECT_TRUE(Walkable(lone[0], lone[1] - 1.0f));
}

TEST_F(SamplePushStacks, TheCourseIsADaisWithALowWallAboveTheFloorAndAStripThatKills) {
    // Asked from high over each place, with the lone block's own ground query.
    CKHkPushStack& probe = *m_apBlocks[kSampleLoneBlock];
    const struct {
        float x, z, y;
        bool bKills;
        const char* szWhat;
    } kCases[] = {
        {-9.5f, -4.5f, kSampleDaisTop, false, "the dais"},
        {kSampleDais.minX + 0.5f, kSampleDais.minZ + 0.5f, kSampleDaisTop, false, "the dais's far corner"},
        {-12.5f, -1.5f, kSampleDaisWallTop, false, "the low wall, half a block over the dais"},
        {kSampleDais.minX - 0.5f, -4.5f, 0.0f, false, "the floor a block below the dais's west edge"},
        {0.5f * (kSampleDaisRamp.minX + kSampleDaisRamp.maxX), -4.0f, 0.5f * kSampleDaisTop, false, "half way up the ramp"},
        {-10.5f, kSampleKillStrip.minZ + 0.5f, 0.0f, true, "the strip south of the dais"},
    };
    for (const auto& c : kCases) {
        CVector3 point{c.x, 4.0f, c.z};
        ASSERT_NE(probe.FindGroundBelow(&point, 0.0f, 0.0f, false), CKGroundContact::STATE_NO_GROUND) << c.szWhat;
        EXPECT_NEAR(point.y, c.y, 0.03f) << c.szWhat;
        const CKGroundObject* pGround = probe.m_oGroundContact.m_pGround;
        ASSERT_NE(pGround, nullptr) << c.szWhat;
        EXPECT_EQ((pGround->GetGroundFlags() & kSampleKillGround) != 0, c.bKills) << c.szWhat;
    }
    // A rig for every hero, with the holder's spot behind the block it pushes.
    CKGrpPushStack* pGroup = probe.GetGroup();
    ASSERT_NE(pGroup, nullptr);
    for (uint32_t h = 0; h < 3; ++h) {
        EXPECT_NE(pGroup->GetRig(h), nullptr) << "hero " << h;
        EXPECT_NE(pGroup->GetHeroAnimSet(h), nullptr) << "hero " << h;
        ASSERT_NE(pGroup->GetRigHeroSpot(h), nullptr) << "hero " << h;
        EXPECT_LT(pGroup->GetRigHeroSpot(h)->m_Position.z, -kPushStackHalfCell) << "hero " << h;
    }
    ASSERT_NE(pGroup->GetRigAnimSet(), nullptr);
    EXPECT_GT(pGroup->GetRig(0)->GetAnimationDuration(), 0.0f);
}

namespace {

// The colour of the first material as the kit is asked to draw an atomic.
std::array<uint8_t, 4> g_DrawnColour;
KitAtomic* NoteDrawnColour(KitAtomic* a_pAtomic) {
    const KitMaterialList& materials = a_pAtomic->m_pGeometry->m_Materials;
    g_DrawnColour = {};
    if (materials.m_i32Count > 0) std::memcpy(g_DrawnColour.data(), materials.m_ppMaterials[0]->m_aui8Colour, 4);
    return a_pAtomic;
}

}  // namespace

TEST_F(SamplePushStacks, EachCrateIsDrawnInItsColour) {
    for (uint32_t i = 0; i < kSampleCrateCount; ++i) {
        const CKHkPushStack* pBlock = i == kSampleSlidingCrate ? m_pSliding : m_apBlocks[i];
        const std::array<uint8_t, 4> colour = i == kSampleTallBlock     ? kSampleTallBlockColour
                                              : i == kSampleSlidingCrate ? kSampleSlidingBlockColour
                                                                         : kSamplePushStackColour;
        CGeometry* pGeometry = pBlock->GetNode()->m_pFirstRenderable;
        ASSERT_NE(pGeometry, nullptr) << "crate " << i;
        KitAtomic* pAtomic = pGeometry->GetAtomic();
        ASSERT_TRUE(pAtomic && pAtomic->m_pGeometry) << "crate " << i;
        KitAtomic* (*pfnRender)(KitAtomic*) = pAtomic->m_pfnRender;
        KitAtomicSetRenderCallBack(pAtomic, &NoteDrawnColour);
        g_DrawnColour = {};
        pGeometry->Draw(nullptr);
        KitAtomicSetRenderCallBack(pAtomic, pfnRender);
        EXPECT_EQ(g_DrawnColour, colour) << "crate " << i;
    }
}

// Steers the leader as a contest game does.
class Steering : public CKObject {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
};

TEST_F(SamplePushStacks, ACrateRestsBobsWhileTheLeaderIsNearAndGivesUnderItsFeet) {
    CKHkPushStack& lone = *m_apBlocks[kSampleLoneBlock];
    const float* cell = kSamplePushStackCells[kSampleLoneBlock];
    ASSERT_NE(lone.m_pAnimSet, nullptr);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_IDLE) << "the leader is far";
    // Beside it (within 2 of its foot): it bobs.
    Hold(CVector3{cell[0], kSampleDaisTop, cell[1] - 1.5f}, 0.3f);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_HERO_NEAR);
    EXPECT_EQ(Playing(*m_apBlocks[kSampleStackBase]), CKHkPushStack::ANIM_IDLE) << "a block with another on it stays at rest";
    // On its top: the hero stands on the block's own ground, and the crate gives under it.
    PlaceLeader(CVector3{cell[0], kSampleDaisTop + kSamplePushStackHeight + 0.05f, cell[1]});
    for (int i = 0; i < 4; ++i) FrameWithSectors(kDt);
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    EXPECT_EQ(pLeader->GetGroundInfoIfStanding(), dynamic_cast<CKGroundObject*>(lone.GetTopGround()));
    EXPECT_NEAR(pLeader->GetPosition()->y, kSampleDaisTop + kSamplePushStackHeight, 0.05f);
    EXPECT_TRUE(lone.m_ui32StateFlags & CKHkPushStack::FLAG_RIDER) << "the block sees the hero on its top";
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_RIDER);
    // Far again: back to rest.
    Hold(CVector3{cell[0], 0.0f, -12.0f}, 1.0f);
    EXPECT_EQ(Playing(lone), CKHkPushStack::ANIM_IDLE);
}

TEST_F(SamplePushStacks, TheGroupFindsTheBlockTheLeaderWalksTowardsAndItsSidesStopTheLeader) {
    CKHkPushStack& lone = *m_apBlocks[kSampleLoneBlock];
    const float* cell = kSamplePushStackCells[kSampleLoneBlock];
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);

    // Walking at the lone block from its -z side on the dais: the group takes it as the
    // leader's, and the leader stops against it.
    const float fStart = cell[1] - 3.0f;
    Hold(CVector3{cell[0], kSampleDaisTop, fStart}, 0.5f);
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
    EXPECT_LT(pLeader->GetPosition()->z, cell[1] - 0.5f) << "the block's sides stop the hero";
    pLeader->EndHold();
}

TEST_F(SamplePushStacks, TheSlidingBlockMovesAwayFromAHeroCellByCellUntilTheLowWallStopsItThenRests) {
    CKHkPushStackType1& sliding = *m_pSliding;
    const float fX = kSampleSlidingCell[0], fZ = kSampleSlidingCell[1];
    // Loaded as the group's last member, mobile on its cell on the arena floor, which it blocks.
    EXPECT_EQ(m_apBlocks[kSampleTallBlock]->m_pNextInGroup, static_cast<CKEntity*>(&sliding));
    EXPECT_EQ(sliding.GetGroup(), m_apBlocks[0]->GetGroup());
    EXPECT_FLOAT_EQ(sliding.m_fFleeDistance, kSampleSlidingFlee);
    EXPECT_FLOAT_EQ(sliding.m_fSlideSpeedMax, kSampleSlidingSpeed);
    EXPECT_FLOAT_EQ(sliding.m_fSlideAcceleration, kSampleSlidingAcceleration);
    EXPECT_FLOAT_EQ(sliding.m_fRestDuration, kSampleSlidingRest);
    const CVector3 start = sliding.GetWorldPosition();
    EXPECT_NEAR(start.x, fX, 1e-3f);
    EXPECT_NEAR(start.y, 0.0f, 0.02f);
    EXPECT_NEAR(start.z, fZ, 1e-3f);
    EXPECT_EQ(sliding.GetState(), CKHkPushStack::STATE_IDLE);
    EXPECT_FALSE(sliding.IsResting());
    EXPECT_FALSE(Walkable(fX, fZ));

    // A hero just beyond its flee distance leaves it where it is.
    Hold(CVector3{fX, 0.0f, fZ + kSampleSlidingFlee + 0.3f}, 1.0f);
    EXPECT_NEAR(sliding.GetWorldPosition().z, fZ, 1e-3f);
    EXPECT_EQ(sliding.GetState(), CKHkPushStack::STATE_IDLE);

    // Within it, north of the block: it slides south, straight away from the hero, and on
    // over the free cells until the low wall's side, a cell out from the dais, stops it.
    const float fStop = kSampleDaisWall.maxZ + 0.5f;
    bool bSlid = false;
    float fLastZ = fZ;
    for (int i = 0; i < int(std::lround(2.5f / kDt)); ++i) {
        Hold(CVector3{fX, 0.0f, fZ + kSampleSlidingFlee - 0.5f}, kDt);
        const CVector3 at = sliding.GetWorldPosition();
        bSlid = bSlid || sliding.GetState() == CKHkPushStack::STATE_PUSH;
        EXPECT_NEAR(at.x, fX, 1e-3f) << "frame " << i;
        EXPECT_LE(at.z, fLastZ + 1e-4f) << "frame " << i << ": it only ever moves away";
        EXPECT_GE(at.z, fStop - 1e-3f) << "frame " << i << ": it goes into the wall";
        fLastZ = at.z;
    }
    EXPECT_TRUE(bSlid);
    const CVector3 stop = sliding.GetWorldPosition();
    EXPECT_NEAR(stop.z, fStop, 1e-3f);
    EXPECT_NEAR(stop.y, 0.0f, 0.02f);
    EXPECT_EQ(sliding.GetState(), CKHkPushStack::STATE_IDLE);
    EXPECT_TRUE(sliding.IsResting());
    EXPECT_FALSE(Walkable(fX, fStop)) << "the block blocks the cell it stopped in";
    EXPECT_TRUE(Walkable(fX, fZ)) << "and frees the cell it left";
    EXPECT_TRUE(Walkable(fX, fStop + 1.0f)) << "and those it passed";

    // Resting, it lets a hero come right up to it; after its rest it is mobile again.
    Hold(CVector3{fX, 0.0f, fStop + 1.5f}, 1.5f);
    EXPECT_NEAR(sliding.GetWorldPosition().z, fStop, 1e-3f);
    EXPECT_NEAR(sliding.GetWorldPosition().x, fX, 1e-3f);
    EXPECT_TRUE(sliding.IsResting());
    Hold(CVector3{-3.5f, 0.0f, -8.0f}, kSampleSlidingRest);
    EXPECT_FALSE(sliding.IsResting());
    EXPECT_NEAR(sliding.GetWorldPosition().z, fStop, 1e-3f);
}

}  // namespace
