#pragma once
// The push-stack heroes' world with one push obstacle in it: the obstacle's node stands in
// the cell centred on (0.5, y, 0.5) and its side 1 faces -Z, with one handle per cell of
// its front one cell behind it pushing along +Z; an optional settled model, and a platform of the
// obstacle's height that ends before the row ahead, so that a raised obstacle has a pit
// in front of it. The cell two rows ahead is closed on the grid unless a test opens it.
#include <gtest/gtest.h>

#include "../pushstacks/PushStackHeroFixture.h"
#include "core/objects/CKMessageRecord.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "writers/puzzles/ObstacleRecords.h"

namespace obstacletest {

using namespace pushstacktest;

class ObstacleWorld : public PushStackHeroWorld {
protected:
    enum : int32_t {
        REF_OBSTACLE_NODE = 300,
        REF_SETTLED_NODE = 301,
        REF_HANDLE = 310,  // 310, 311, 312
        REF_SLIDE_DUST = 320,
        REF_STRAIN_DUST = 321,
        REF_VOICES = 322,
        REF_BLOCKER = 323,
    };
    // The side whose handles push along +Z.
    static constexpr uint8_t kSide = 1;

    void TearDown() override {
        m_Obstacle.ReleasePushers(true);
        m_Obstacle.Release();
        PushStackHeroWorld::TearDown();
    }

    void ShapeGrid(testdata::NavNodeSpec* a_pNode) override {
        PushStackHeroWorld::ShapeGrid(a_pNode);
        if (m_bCloseTwoAhead) a_pNode->grid.rows[7][5] = '#';  // the cell centred on (0.5, 2.5)
    }

    // The obstacle's spec: a front of a_ui8Width cells with a handle behind each cell.
    testdata::ObstacleSpec Spec(uint8_t a_ui8Width, bool a_bSettled) {
        testdata::ObstacleSpec spec;
        spec.hook.node = REF_OBSTACLE_NODE;
        spec.sizeX = a_ui8Width;
        if (a_bSettled) spec.settledNode = REF_SETTLED_NODE;
        spec.sunkOffsetX = 0;
        spec.sunkOffsetZ = 1;
        spec.iconData = REF_GRAB_DATA;
        spec.handles[kSide] = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
        for (uint8_t i = 0; i < a_ui8Width && i < kHeroes; ++i) {
            spec.handles[kSide][i] = REF_HANDLE + i;
            m_aHandles[i].m_Position = CVector3{static_cast<float>(i) - 0.5f * (a_ui8Width - 1), 0.0f, -1.0f};
        }
        return spec;
    }

    // The world, then the obstacle standing at height a_fY; with a raised obstacle the
    // platform it stands on ends at z = 0.9.
    void BuildObstacle(const testdata::ObstacleSpec& a_Spec, float a_fY = 0.0f) {
        BuildWorld(a_fY);
        ASSERT_TRUE(LoadObstacle(a_Spec)) << LastRecordError();
        m_Obstacle.AfterLoad(0);
        m_Obstacle.ResetToInitial();
        m_Obstacle.ActivateIf(0);
        ListenTo();
        Fired();
    }
    void BuildWorld(float a_fY) {
        if (a_fY > 0.0f) {
            testdata::GroundSpec platform = Floor(-5.0f, -5.0f, 10.0f, a_fY);
            platform.mesh.vertices = {{-5.0f, a_fY, -5.0f}, {5.0f, a_fY, -5.0f}, {5.0f, a_fY, 0.9f}, {-5.0f, a_fY, 0.9f}};
            AddGround(platform);
        }
        BuildCollision();
        BuildNavigation();
        BuildHeroes();
        m_ObstacleNode.m_pParent = nullptr;
        const CVector3 at{0.5f, a_fY, 0.5f};
        MatrixSetPos(m_ObstacleNode.GetModellingMatrix(), &at);
        m_ObstacleNode.MarkChanged();
        m_ObstacleNode.UpdateWorldMatrix();
        m_Resolver.m_Objects[REF_OBSTACLE_NODE] = &m_ObstacleNode;
        m_Resolver.m_Objects[REF_SETTLED_NODE] = &m_SettledNode;
        m_Resolver.m_Objects[REF_SLIDE_DUST] = &m_SlideDust;
        m_Resolver.m_Objects[REF_STRAIN_DUST] = &m_StrainDust;
        for (int i = 0; i < kHeroes; ++i) {
            CSGHotSpot& handle = m_aHandles[i];
            handle.m_pTarget = &m_ObstacleNode;
            handle.m_ui8BoneIndex = CSGHotSpot::kNoBone;
            handle.m_Rotation.SetIdentity();
            m_Resolver.m_Objects[REF_HANDLE + i] = &handle;
        }
        m_fY = a_fY;
    }
    bool LoadObstacle(const testdata::ObstacleSpec& a_Spec) {
        return scenetest::LoadRecord(&m_Obstacle, testdata::RecordData(testdata::ObstacleRecord(a_Spec)), &m_Resolver);
    }

    // Hero i stands at the point on the obstacle's level, facing +Z.
    void Place(int a_iHero, float a_fX, float a_fZ) { Stand(a_iHero, {a_fX, m_fY, a_fZ}); }
    void Stand(int a_iHero, const CVector3& a_At) {
        Walk(a_iHero, a_At.x, a_At.z, 1.0f, 0.0f);
        m_aHeroes[a_iHero].m_Position.y = a_At.y;
        MatrixSetPos(m_aHeroNodes[a_iHero].GetModellingMatrix(), &a_At);
        m_aHeroNodes[a_iHero].MarkChanged();
    }
    // The hero leads itself (a second player's hero).
    void MakeLeader(int a_iHero) {
        m_aHeroes[a_iHero].m_ui8FollowedHero = static_cast<uint8_t>(a_iHero);
        m_HeroGroup.RebuildHeroLists();
    }
    // The pad of a leader: the use button and the stick along +Z at the magnitude.
    void Pad(int a_iHero, bool a_bButton, uint8_t a_ui8Stick) {
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        hero.SetFlag(CKHkY6HeroBase::STATUS, 6, true);
        hero.m_StickDirection = CVector3::ZAxis;
        hero.m_ui8StickMagnitude = a_ui8Stick;
        hero.m_afAnalogValues[1] = a_bButton ? 1.0f : 0.0f;
    }
    int Ask(int a_iHero) {
        CKObjectParam param(&m_aHeroes[a_iHero]);
        return m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_USE_BEGIN, &param);
    }
    void Frame(float a_fDelta = 1.0f / 30.0f) { m_Obstacle.Update(m_Frame.Step(a_fDelta)); }
    // Frames until every pusher has reached its handle and settled (false: never).
    bool Settle() {
        for (int i = 0; i < 120; ++i) {
            bool bArrived = m_Obstacle.m_pPushers != nullptr;
            for (CKPusher* p = m_Obstacle.m_pPushers; p; p = p->m_pNext) bArrived = bArrived && p->m_bArrived;
            if (bArrived && !m_Obstacle.HasFlag(CKHkPushObstacle::FLAG_SETTLING)) return true;
            Frame();
        }
        return false;
    }
    // Hero 0 (and the heroes given) ask with the button down and the stick centred, and
    // settle at their handles.
    void Man(std::initializer_list<int> a_Heroes) {
        for (int i : a_Heroes) {
            Pad(i, true, 0);
            ASSERT_EQ(Ask(i), 0);
        }
        ASSERT_TRUE(Settle());
    }
    void ListenTo() {
        for (CKEventList& list : m_Obstacle.m_aEvents) {
            list.m_ppEntries = &m_pListener;
            list.m_ui32Count = 1;
        }
    }
    std::vector<uint32_t> Fired() {
        std::vector<uint32_t> events;
        for (const auto& [pList, pSender] : m_Events.m_Signals)
            if (pSender == &m_Obstacle) events.push_back(static_cast<uint32_t>(pList - m_Obstacle.m_aEvents));
        m_Events.m_Signals.clear();
        return events;
    }
    CVector3 ObstaclePosition() {
        m_ObstacleNode.UpdateWorldMatrix();
        return m_ObstacleNode.GetWorldMatrix()->m_Pos;
    }

    CKHkPushObstacle m_Obstacle;
    CNode m_ObstacleNode;
    CNode m_SettledNode;
    CSGHotSpot m_aHandles[kHeroes];
    CParticlesNodeFx m_SlideDust, m_StrainDust;
    float m_fY = 0.0f;
    bool m_bCloseTwoAhead = true;
};

}  // namespace obstacletest
