/*
 * Lets a test drive code that holds, carries, throws or tosses an enemy, with no enemy behaviour
 * behind it. The test sets public fields, the code under test reads them through the interface's
 * getters, and its calls back land in fields and in m_Calls. No call checks what came before it,
 * so a wrong order shows only in m_Calls. The logical position and the scene node are separate:
 * moving one leaves the other where it was.
 */
#pragma once
// An enemy hook with a scene node of its own that answers what the test sets and keeps what
// a holder did to it: every call of the hold, throw and toss in order (by name), the slots
// it was made to play, the ground it was asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"

namespace testdata {

class RecordingEnemy : public CKHookRoot, public CKEnemyInterface {
public:
    explicit RecordingEnemy(CVector3 a_Position = {0.0f, 0.0f, 0.0f}) : m_Position(a_Position) { m_pNode = &m_Node; }
    // The body runs before m_Node is destroyed, so the base destructors find null and not a
    // pointer to a dead node.
    ~RecordingEnemy() override { m_pNode = nullptr; }
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2047; }

    // Stands at (x, 0, z), drawn in the renderer's current frame.
    RecordingEnemy& At(float a_fX, float a_fZ) {
        m_Position = {a_fX, 0.0f, a_fZ};
        // The stamp is taken once. When the renderer moves on to another frame it is out of date
        // until At is called again.
        m_Node.m_ui16FrameStamp = RendererFrame();
        return *this;
    }
    static uint16_t RendererFrame() {
        CRenderer* pRenderer = CRenderer::GetInstance();
        // Without a renderer the frame counts as 1.
        return pRenderer ? pRenderer->GetFrameNumber() : 1;
    }
    // Where the holder last put the enemy's node.
    const CVector3& NodePosition() const { return m_Node.GetModellingMatrix()->m_Pos; }

    uint32_t GetEnemyFlags() const override { return m_ui32Flags; }
    uint8_t GetEnemyType() const override { return m_ui8Type; }
    const CVector3& GetPosition() const override { return m_Position; }
    uint32_t GetPickBlocking() const override { return m_ui32PickBlocking; }
    bool CanBeHit() override { return m_bCanBeHit; }
    bool CanBeGrabbed() override { return m_bCanBeGrabbed; }
    void AttachHolder(CKObject* a_pHero) override { Log("AttachHolder"), m_pHolder = a_pHero; }
    // Leaves m_bCarried as it was, unlike BreakHold, which clears both.
    void DetachHolder(CKObject*) override { Log("DetachHolder"), m_pHolder = nullptr; }
    void ReactToHolder(CKObject*) override { Log("ReactToHolder"); }
    void StruggleInPlace(bool) override { Log("StruggleInPlace"); }
    // The argument is part of the logged text, so a test must compare with "SetCarried(1)" or
    // "SetCarried(0)".
    void SetCarried(bool a_bOn) override { Log(a_bOn ? "SetCarried(1)" : "SetCarried(0)"), m_bCarried = a_bOn; }
    void ThrowAt(CKObject*, CKObject* a_pTarget) override { Log("ThrowAt"), m_pThrownAt = a_pTarget; }
    void ThrowAlong(CKObject*, float a_fX, float a_fY, float a_fZ) override {
        Log("ThrowAlong"), m_ThrownAlong = {a_fX, a_fY, a_fZ};
    }
    void TossTo(CKObject*, CKObject* a_pCatcher) override { Log("TossTo"), m_pTossedTo = a_pCatcher; }
    void SetStrikeSphere(bool) override {}
    void BreakHold() override {
        Log("BreakHold");
        m_pHolder = nullptr;
        m_bCarried = false;
    }
    void HolderSetAnimation(int32_t, float, int32_t, int32_t) override {}
    // Adds one entry to each of the three lists, so the same index in all of them describes one
    // call. Nothing goes into m_Calls.
    void HolderPlaySlot(int32_t a_i32Slot, int32_t, float a_fFade, float a_fStart, int32_t, int32_t) override {
        m_PlayedSlots.push_back(a_i32Slot);
        m_PlayedFades.push_back(a_fFade);
        m_PlayedStarts.push_back(a_fStart);
    }
    // Deltas add up, and playing a slot does not reset them: two calls with 0.25 give 0.5.
    void AddAnimTime(float a_fDelta, int32_t, int32_t) override { m_fAnimTime += a_fDelta; }
    float HolderGetAnimationTime(int32_t, int32_t) override { return m_fAnimTime; }
    // With a base of 100, index 3 answers 103.
    int32_t GetAnimIndex(int32_t a_i32N) override { return m_i32AnimBase + a_i32N; }
    float GetBodyRadius() override { return 0.5f; }
    CKObject* GetHeadLink() override { return nullptr; }
    bool IsNotRecovering() override { return true; }
    CKGroundObject* GetCollisionState() override {
        // Counted even when m_pGround is null, so a test can tell that the question was asked.
        ++m_iGroundAsks;
        return m_pGround;
    }
    bool IsAlive() override { return m_bAlive; }
    bool IsSolid() override { return m_bSolid; }
    CKObject* GetThrower() const override { return m_pThrower; }
    bool RefusesRider() override { return m_bRefusesRider; }

    void Log(const char* a_szCall) { m_Calls.push_back(a_szCall); }

    CNode m_Node;
    CVector3 m_Position;
    uint32_t m_ui32Flags = 0;
    uint8_t m_ui8Type = 0;
    uint32_t m_ui32PickBlocking = 0;
    bool m_bCanBeHit = true;
    bool m_bCanBeGrabbed = true;
    bool m_bSolid = true;
    bool m_bAlive = true;
    bool m_bRefusesRider = false;
    CKGroundObject* m_pGround = nullptr;
    int m_iGroundAsks = 0;
    CKObject* m_pHolder = nullptr;
    bool m_bCarried = false;
    CKObject* m_pThrower = nullptr;
    // Null before any throw and also after a ThrowAt without a target; m_Calls tells the two
    // apart.
    CKObject* m_pThrownAt = nullptr;
    CKObject* m_pTossedTo = nullptr;
    CVector3 m_ThrownAlong{0.0f, 0.0f, 0.0f};
    int32_t m_i32AnimBase = 0;
    float m_fAnimTime = 0.0f;
    std::vector<int32_t> m_PlayedSlots;
    std::vector<float> m_PlayedFades;
    std::vector<float> m_PlayedStarts;
    std::vector<std::string> m_Calls;
};

}  // namespace testdata
