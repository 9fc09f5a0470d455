#pragma once
// Enemies for the aiming and twister tests: an enemy hook on a scene node of its own,
// standing where the test puts it, that answers its aim point and records what a holder
// did to it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/CKHeroMessages.h"

namespace testdata {

class FakeEnemy : public CKHookRoot, public CKEnemyInterface {
public:
    explicit FakeEnemy(CVector3 a_Position = {0.0f, 0.0f, 0.0f}) : m_Position(a_Position) {
        m_pNode = &m_Node;
        // Drawn in the latest frame of a level without a renderer.
        m_Node.m_ui16FrameStamp = 1;
    }
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }

    // The aim point: a metre above the position.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message != 0x0400) return 1;
        CKHeroAimRecord* pAim = MessageRecord<CKHeroAimRecord>(a_pParam);
        if (!pAim) return 2;
        pAim->m_Point = CVector3{m_Position.x, m_Position.y + 1.0f, m_Position.z};
        return 0;
    }

    uint32_t GetEnemyFlags() const override { return 0; }
    const CVector3& GetPosition() const override { return m_Position; }
    uint8_t GetEnemyType() const override { return 0; }
    uint32_t GetPickBlocking() const override { return m_ui32PickBlocking; }
    bool CanBeHit() override { return m_bHittable; }
    bool CanBeGrabbed() override { return false; }
    void AttachHolder(CKObject* a_pHero) override {
        m_pHolder = a_pHero;
        m_Calls.push_back("attach");
    }
    void DetachHolder(CKObject*) override { m_Calls.push_back("detach"); }
    void ReactToHolder(CKObject*) override { m_Calls.push_back("react"); }
    void StruggleInPlace(bool) override {}
    void SetCarried(bool a_bOn) override {
        m_bCarried = a_bOn;
        m_Calls.push_back(a_bOn ? "carried" : "not carried");
    }
    void ThrowAt(CKObject*, CKObject*) override {}
    void ThrowAlong(CKObject*, float, float, float) override {}
    void TossTo(CKObject*, CKObject*) override {}
    void SetStrikeSphere(bool) override {}
    void BreakHold() override {
        m_pHolder = nullptr;
        m_bCarried = false;
        m_Calls.push_back("break");
    }
    void HolderSetAnimation(int32_t, float, int32_t, int32_t) override {}
    void HolderPlaySlot(int32_t a_i32Slot, int32_t, float, float, int32_t, int32_t) override {
        m_i32PlayedSlot = a_i32Slot;
    }
    void AddAnimTime(float a_fDelta, int32_t, int32_t) override { m_fAnimTime += a_fDelta; }
    float HolderGetAnimationTime(int32_t, int32_t) override { return m_fAnimTime; }
    int32_t GetAnimIndex(int32_t a_i32N) override { return 40 + a_i32N; }
    float GetBodyRadius() override { return 0.5f; }
    CKObject* GetHeadLink() override { return nullptr; }
    bool IsNotRecovering() override { return true; }
    CKGroundObject* GetCollisionState() override { return nullptr; }
    bool IsAlive() override { return true; }

    // Where the holder last put the enemy's node.
    const CVector3& NodePosition() const { return m_Node.GetModellingMatrix()->m_Pos; }

    CNode m_Node;
    CVector3 m_Position;
    bool m_bHittable = true;
    uint32_t m_ui32PickBlocking = 0;
    CKObject* m_pHolder = nullptr;
    bool m_bCarried = false;
    int32_t m_i32PlayedSlot = -1;
    float m_fAnimTime = 0.0f;
    std::vector<std::string> m_Calls;
};

}  // namespace testdata
