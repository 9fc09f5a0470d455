#pragma once
// The push-stack heroes' world with hero balls in it: a ball's scene node and dynamic
// sphere, an input service whose action values the test sets, the ball's event lists
// recorded, a mechanism that answers the aim-point messages like a ball target, a contact
// of the collision pass between two volumes, and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../pushstacks/PushStackHeroFixture.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "writers/puzzles/BallRecords.h"

namespace balltest {

using namespace pushstacktest;

// The charge button of each controller as the test sets it.
class ChargeButtons : public CKInputGraphSource {
public:
    float GetActionValue(uint32_t a_ui32Action, int a_iPlayer) override {
        return a_ui32Action == CKHkHeroBall::kChargeAction && a_iPlayer >= 0 && a_iPlayer < 2 ? m_afCharge[a_iPlayer] : 0.0f;
    }
    float m_afCharge[2] = {0.0f, 0.0f};
};

// A mechanism a ball may aim at: one aim point, answered only to balls; it keeps the
// balls kicked at it.
class AimTarget : public CKHook {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2060; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        switch (a_ui16Message) {
            case CKHkHeroBall::MSG_AIM_POINT_COUNT:
                if (CKAimPointCountRecord* pCount = HeroBallAimCountRequest(a_pParam)) {
                    pCount->m_ui8Count = 1;
                    return 0;
                }
                return 2;
            case CKHkHeroBall::MSG_AIM_POINT:
                if (CKAimPointRecord* pRecord = HeroBallAimRequest(a_pParam)) {
                    pRecord->m_Point = m_Point;
                    return 0;
                }
                return 2;
            case CKHkHeroBall::MSG_KICKED_AT:
                if (CKHkHeroBall* pBall = HeroBallKickedAt(a_pParam)) {
                    m_Kicked.push_back(pBall);
                    return 0;
                }
                return 2;
            default: return CKHook::HandleMessage(a_ui16Message, a_pParam);
        }
    }
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
    std::vector<CKHkHeroBall*> m_Kicked;
};

// One contact of the collision pass: the two volumes, a depth contact along the normal from the first
// to the second.
class BallTouch final : public CCollisionQuery {
public:
    BallTouch(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, const CVector3& a_Normal)
        : m_pFirst(a_pFirst), m_pSecond(a_pSecond), m_Normal(a_Normal) {}
    CKBoundingVolume* GetVolume() const override { return m_pFirst; }
    CKBoundingVolume* GetOtherVolume() const override { return m_pSecond; }
    bool HasContact() const override { return true; }
    bool HasAllContactFlags(uint32_t a_ui32Mask) const override {
        return (a_ui32Mask & ~(CKCollisionContact::kDepth | CKCollisionContact::kNormal)) == 0;
    }
    bool HasContactFlags(uint32_t a_ui32Value) const override {
        return a_ui32Value == (CKCollisionContact::kDepth | CKCollisionContact::kNormal);
    }
    float GetTime() const override { return 0.0f; }
    float GetDepth() const override { return 0.1f; }
    const CVector3* GetNormal() const override { return &m_Normal; }
    const CVector3* GetPoint() const override { return &m_Normal; }
    bool IsGroupQuery() const override { return false; }
    CKBoundingVolume* m_pFirst;
    CKBoundingVolume* m_pSecond;
    CVector3 m_Normal;
};

class BallWorld : public PushStackHeroWorld {
protected:
    enum : int32_t { REF_BALL_NODE = 400, REF_BALL_VOLUME = 402, REF_BALL = 404 };
    static constexpr int kBalls = 2;
    static constexpr float kDt = 0.125f;

    void SetUp() override {
        PushStackHeroWorld::SetUp();
        m_Input.SetGraphSource(&m_Buttons);
        m_pSavedInput = CKYellowPages::GetSrvInput();
        CKYellowPages::SetSrvInput(&m_Input);
        for (int i = 0; i < kBalls; ++i) {
            m_Resolver.m_Objects[REF_BALL_NODE + i] = &m_aBallNodes[i];
            m_Resolver.m_Objects[REF_BALL_VOLUME + i] = &m_aVolumes[i];
            m_Resolver.m_Objects[REF_BALL + i] = &m_aBalls[i];
            m_aVolumes[i].m_ui16HitFlags = CKHkHeroBall::kVolumeSolid;
            m_aVolumes[i].m_pOwner = &m_aBalls[i];
        }
        StandAside();
    }
    void TearDown() override {
        for (CKHkHeroBall& ball : m_aBalls) {
            ball.StopInputBlock();
            ball.Release();
        }
        m_Target.Release();
        for (CKInputBlockSequential& block : m_aBlocks) block.Stop();
        CKYellowPages::SetSrvInput(m_pSavedInput);
        m_Input.SetGraphSource(nullptr);
        PushStackHeroWorld::TearDown();
    }

    // Ball i's record: its node and volume, events into the recorder, in play at start.
    testdata::BallSpec Spec(int a_i = 0) const {
        testdata::BallSpec spec;
        spec.hook.node = REF_BALL_NODE + a_i;
        spec.hook.flags = CKHkHeroBall::FLAG_IN_PLAY_AT_START;
        spec.volume = REF_BALL_VOLUME + a_i;
        return spec;
    }
    bool LoadBall(const testdata::BallSpec& a_Spec, int a_i = 0) {
        return scenetest::LoadRecord(&m_aBalls[a_i], testdata::RecordData(testdata::BallRecord(a_Spec)), &m_Resolver);
    }
    // The world (without blocks) and ball i loaded, placed and activated.
    void BuildBall(const testdata::BallSpec& a_Spec, int a_i = 0) {
        if (!m_bBuilt) Build({});
        m_bBuilt = true;
        ASSERT_TRUE(LoadBall(a_Spec, a_i)) << LastRecordError();
        CKHkHeroBall& ball = m_aBalls[a_i];
        ball.AfterLoad(0);
        for (CKEventList* pList : {&ball.m_OnDeadlyGround, &ball.m_OnFuseEndOrBreak, &ball.m_OnKick, &ball.m_OnHeroHandledBreak}) {
            pList->m_ppEntries = &m_pListener;
            pList->m_ui32Count = 1;
        }
        ball.ResetToInitial();
        ball.ActivateIf(0);
    }
    // The event lists the ball fired since the last call: 0 deadly ground, 1 fuse end or
    // break, 2 kick, 3 handled break.
    std::vector<int> Fired(const CKHkHeroBall& a_Ball) {
        std::vector<int> lists;
        const CKEventList* apLists[4] = {&a_Ball.m_OnDeadlyGround, &a_Ball.m_OnFuseEndOrBreak, &a_Ball.m_OnKick,
                                         &a_Ball.m_OnHeroHandledBreak};
        for (const auto& [pList, pSender] : m_Events.m_Signals)
            for (int i = 0; i < 4; ++i)
                if (pList == apLists[i] && pSender == &a_Ball) lists.push_back(i);
        m_Events.m_Signals.clear();
        return lists;
    }
    void Step(int a_iFrames = 1, float a_fDt = kDt, int a_i = 0) {
        for (int i = 0; i < a_iFrames; ++i) m_aBalls[a_i].Update(m_Frame.Step(a_fDt));
    }
    // Hero i stands at (x, z) facing the heading, drawn in this frame.
    void Face(int a_iHero, float a_fX, float a_fZ, const CVector3& a_Heading, float a_fSpeed = 0.0f) {
        Walk(a_iHero, a_fX, a_fZ, 1.0f, a_fSpeed);
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        hero.m_Facing = a_Heading;
        hero.m_WantedDirection = a_Heading;
        m_aHeroNodes[a_iHero].m_ui16FrameStamp = 1;  // the frame the renderer-less world draws
        m_aHeroNodes[a_iHero].UpdateWorldMatrix();
    }
    // The target mechanism at the point, registered and drawn.
    void PlaceTarget(const CVector3& a_Point) {
        m_Target.m_pNode = &m_TargetNode;
        m_Target.m_Point = a_Point;
        MatrixSetPos(m_TargetNode.GetModellingMatrix(), &a_Point);
        m_TargetNode.MarkChanged();
        m_TargetNode.UpdateWorldMatrix();
        m_TargetNode.m_ui16FrameStamp = 1;
        m_Meca.RegisterActive(&m_Target);
    }
    CKHkHeroBall& Ball(int a_i = 0) { return m_aBalls[a_i]; }
    static float Length(const CVector3& a_V) { return std::sqrt(a_V.x * a_V.x + a_V.y * a_V.y + a_V.z * a_V.z); }

    CKHkHeroBall m_aBalls[kBalls];
    CNode m_aBallNodes[kBalls];
    CKDynamicBoundingSphere m_aVolumes[kBalls];
    ChargeButtons m_Buttons;
    CKSrvInput m_Input;
    CKService* m_pSavedInput = nullptr;
    CKInputBlockSequential m_aBlocks[2];
    AimTarget m_Target;
    CNode m_TargetNode;
    bool m_bBuilt = false;
};

}  // namespace balltest
