#pragma once
// A node of a cinematic scene's graph: a door (start, end, And, Or) or a bloc that acts on
// the game while it is active. When a node ends it starts and stops the successors of its
// slice of the scene's link array.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKCinematicScene;
class CKCinematicSceneData;
class CKTimer;

class CKCinematicNode : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKCinematicNode, CKObject)
public:
    static constexpr uint16_t kNoSuccessor = 0xFFFF;
    // Flag bits; the low byte comes from the level file.
    static constexpr uint32_t kFlagActive = 1u << 0;
    static constexpr uint32_t kFlagUpdated = 1u << 1;
    static constexpr uint32_t kFlagFinished = 1u << 2;
    static constexpr uint32_t kFlagSceneEnd = 1u << 3;
    static constexpr uint32_t kFlagPropagates = 1u << 4;
    static constexpr uint32_t kFlagOnce = 1u << 5;

    static constexpr uint16_t kMsgStart = 0x500;
    static constexpr uint16_t kMsgStop = 0x501;

    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int) override {}
    // 0x500 prepares and starts an idle node of a playing scene, 0x501 stops an active
    // one; both answer 0 whatever they did. Others answer 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    virtual void Prepare() {}
    virtual void Start() = 0;
    virtual void Finish() = 0;
    virtual void Update(CKTimer* a_pFrame) = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    virtual void Suspend() {}
    virtual void Unsuspend() {}

    bool IsActive() const { return (m_ui32Flags & kFlagActive) != 0; }
    // Whether first start successor a, first stop successor b and count n make one slice:
    // with both set, the starts run from a up to b and the stops take the rest of the n.
    static bool SlicesFit(uint16_t a, uint16_t b, uint16_t n) {
        return a == kNoSuccessor || b == kNoSuccessor || (b >= a && b - a <= n);
    }

    CKCinematicNode* m_pNextActive = nullptr;
    uint16_t m_ui16FirstStartSuccessor = kNoSuccessor;
    uint16_t m_ui16FirstStopSuccessor = kNoSuccessor;
    uint16_t m_ui16SuccessorCount = 0;
    CKCinematicSceneData* m_pActor = nullptr;
    uint32_t m_ui32Flags = 0;
    CKObject* m_pKept = nullptr;
    CKCinematicScene* m_pScene = nullptr;

protected:
    // Starts the start successors (CKSrvCinematic::StartSuccessor) and stops the stop
    // successors, in link-array order, when the propagates bit is set.
    void Propagate();
    // Starts a node on behalf of this one: reached by propagation (StartSuccessor) or, with
    // a_bPrepare, prepared first as the start door does. The scene bounds the chain such
    // starts make within one outermost start, so doors restarting each other end.
    void StartInChain(CKCinematicNode* a_pNode, bool a_bPrepare);
};
