#pragma once
// The push-stack world with what the heroes round a block need: a rig per hero with its
// block, hero and helper spots, the two prompts' data and an effect service whose pool
// holds two real prompt nodes, a trigger service that records the event lists a block
// fires, voice sequences that record what they are asked to launch, and an enemy group.
#include <algorithm>
#include <set>

#include "PushStackFixture.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/gameplay/RecordingFxService.h"

namespace pushstacktest {

// Voice sequences: what is launched, and which are playing.
class VoiceLines : public CKSekensLauncherCpnt {
public:
    bool Launch(int32_t a_i32Index) override {
        m_Launched.push_back(a_i32Index);
        return true;
    }
    bool IsPlaying(int32_t a_i32Index) override { return m_Playing.count(a_i32Index) != 0; }
    std::vector<int32_t> m_Launched;
    std::set<int32_t> m_Playing;
};

// An enemy group that has an enemy near every point while told so; it keeps the last cone
// it was asked about.
class PushStackHeroWorld : public PushStackWorld {
protected:
    enum : int32_t {
        REF_RIG = 200,         // 200, 201, 202
        REF_BLOCK_SPOT = 210,  // 210...
        REF_HERO_SPOT = 220,
        REF_SPOT_A = 230,
        REF_SPOT_B = 240,
        REF_SPOT_C = 250,
        REF_GRAB_DATA = 260,
        REF_LIFT_DATA = 261,
    };
    // Where the spots hang on a rig, in the rig's frame (right, up, at); a rig turned to
    // push along +X has its right axis along -Z.
    static constexpr CVector3 kBlockSpot{0.0f, 0.0f, 0.0f};
    static constexpr CVector3 kHeroSpot{0.0f, 0.5f, -1.0f};
    static constexpr CVector3 kSpotA{1.0f, 0.0f, 1.0f};
    static constexpr CVector3 kSpotB{-1.0f, 0.0f, 1.0f};
    static constexpr CVector3 kSpotC{0.0f, 0.0f, 2.0f};

    void SetUp() override {
        PushStackWorld::SetUp();
        m_pSavedFx = CKYellowPages::GetSrvFx();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvFx(&m_Prompts);
        CKYellowPages::SetSrvTrigger(&m_Events);
        for (CKInputIconNodeFx& node : m_aPromptNodes) {
            node.m_ui8Flags = CKFxNodeInterface::kIdle;
            m_Prompts.Pool(&node);
        }
        m_GrabData.m_vOffset = CVector3{0.0f, 2.0f, 0.0f};
        m_LiftData.m_vOffset = CVector3{0.0f, 3.0f, 0.0f};
        m_Resolver.m_Objects[REF_GRAB_DATA] = &m_GrabData;
        m_Resolver.m_Objects[REF_LIFT_DATA] = &m_LiftData;
        const CVector3 aSpots[5] = {kBlockSpot, kHeroSpot, kSpotA, kSpotB, kSpotC};
        for (int i = 0; i < kHeroes; ++i) {
            m_Resolver.m_Objects[REF_RIG + i] = &m_aRigs[i];
            for (int k = 0; k < 5; ++k) {
                CSGHotSpot& spot = m_aSpots[i][k];
                spot.m_pTarget = &m_aRigs[i];
                spot.m_ui8BoneIndex = CSGHotSpot::kNoBone;
                spot.m_Position = aSpots[k];
                m_Resolver.m_Objects[REF_BLOCK_SPOT + 10 * k + i] = &spot;
            }
        }
        m_Game.m_pEnemies = &m_Enemies;
    }
    void TearDown() override {
        for (CKInputIconNodeFx& node : m_aPromptNodes) node.m_pFxData = nullptr;
        PushStackWorld::TearDown();
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvFx(m_pSavedFx);
    }
    void ShapeGroup(testdata::PushStackGroupSpec* a_pSpec) override {
        for (int i = 0; i < kHeroes; ++i) a_pSpec->rigs[i] = REF_RIG + i;
        a_pSpec->blockSpots = {REF_BLOCK_SPOT, REF_BLOCK_SPOT + 1, REF_BLOCK_SPOT + 2};
        a_pSpec->heroSpots = {REF_HERO_SPOT, REF_HERO_SPOT + 1, REF_HERO_SPOT + 2};
        a_pSpec->spotsA = {REF_SPOT_A, REF_SPOT_A + 1, REF_SPOT_A + 2};
        a_pSpec->spotsB = {REF_SPOT_B, REF_SPOT_B + 1, REF_SPOT_B + 2};
        a_pSpec->spotsC = {REF_SPOT_C, REF_SPOT_C + 1, REF_SPOT_C + 2};
        a_pSpec->grabIconData = REF_GRAB_DATA;
        a_pSpec->liftIconData = REF_LIFT_DATA;
    }

    // Cells of value 1 are open to every mover (heroes move as kind 1, the blocks ask for
    // kind 2); the grid's box reaches two levels up.
    void ShapeGrid(testdata::NavNodeSpec* a_pNode) override {
        for (std::string& row : a_pNode->grid.rows) std::fill(row.begin(), row.end(), '1');
        a_pNode->grid.max = {5.0f, 3.0f, 5.0f};
    }

    // Hero i stands at the point walking along x at the speed given (0: standing); the
    // group then picks the blocks the heroes walk towards.
    void Walk(int a_iHero, float a_fX, float a_fZ, float a_fSign, float a_fSpeed) {
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        hero.m_Position = CVector3{a_fX, 0.0f, a_fZ};
        hero.m_WantedDirection = CVector3{a_fSign, 0.0f, 0.0f};
        hero.m_fSpeed = a_fSpeed;
        MatrixSetPos(m_aHeroNodes[a_iHero].GetModellingMatrix(), &hero.m_Position);
        m_aHeroNodes[a_iHero].MarkChanged();
    }
    void PickHeadings() { m_Group.Update(m_Frame.Step(1.0f / 30.0f)); }
    // Every hero stands still in its corner.
    void StandAside() {
        for (int i = 0; i < kHeroes; ++i) Walk(i, -4.5f + 3.0f * i, -4.5f, 1.0f, 0.0f);
    }
    // The block's event lists fire into the recorder (one entry each).
    void ListenTo(CKHkPushStack& a_Block) {
        for (CKEventList& list : a_Block.m_aEvents) {
            list.m_ppEntries = &m_pListener;
            list.m_ui32Count = 1;
        }
    }
    // The block's event lists fired since the last call, in order.
    std::vector<uint32_t> Fired(CKHkPushStack& a_Block) {
        std::vector<uint32_t> events;
        for (const auto& [pList, pSender] : m_Events.m_Signals) {
            EXPECT_EQ(pSender, &a_Block);
            events.push_back(static_cast<uint32_t>(pList - a_Block.m_aEvents));
        }
        m_Events.m_Signals.clear();
        return events;
    }
    // The block held by hero i from the handle side given, its rig turned accordingly.
    void Hold(CKHkPushStack& a_Block, int a_iHero, int32_t a_i32Side) {
        a_Block.m_i32HandleSide = a_i32Side;
        a_Block.m_ui8HandleIndex = static_cast<uint8_t>(a_i32Side);
        a_Block.m_pHero = &m_aHeroes[a_iHero];
        ASSERT_TRUE(a_Block.TakeHero(&a_Block.m_pHero, true));
        a_Block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
        m_aRigs[a_iHero].UpdateWorldMatrix();
    }
    static CVector3 World(CSGLeaf& a_Node) {
        a_Node.UpdateWorldMatrix();
        return a_Node.GetWorldMatrix()->m_Pos;
    }

    testdata::RecordingFxService m_Prompts;
    testdata::RecordingTriggers m_Events{0};
    VoiceLines m_Voices;
    testdata::RecordingEnemyGroup m_Enemies;
    CKService* m_pSavedFx = nullptr;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKInputIconNodeFx m_aPromptNodes[2];
    CKInputIconFxData m_GrabData;
    CKInputIconFxData m_LiftData;
    CAnimatedNode m_aRigs[kHeroes];
    CSGHotSpot m_aSpots[kHeroes][5];
    CKObject* m_pListener = &m_CameraSet;
};

}  // namespace pushstacktest
