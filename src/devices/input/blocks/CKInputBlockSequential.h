#pragma once
// The container of the input-block graph: child blocks chained through their anchors
// (each child's success starting the next, the last one's reaching the child-success
// input, every failure reaching the child-failure input). It adds a start delay,
// forbidden actions that break the whole series, a progress that grows step by step and
// is put back on failure, a success hold, and the current step and pointer blocks.
#include <vector>

#include "devices/input/blocks/CKInputBlock.h"

class CKInputBlockAction;
class CKInputBlockPosition;
class CKOutputAnchor;

class CKInputBlockSequential : public CKInputBlock {
    K_DECLARE_CLASS(CKInputBlockSequential, CKInputBlock)
public:
    enum EState : int32_t { STATE_DELAY = 0, STATE_RUNNING, STATE_SUCCESS_HOLD, STATE_IDLE };
    static constexpr uint8_t kBlinking = 0x01, kEnlarged = 0x02, kSucceeded = 0x04, kFailed = 0x08;

    CKInputBlockSequential();

    void Release() override;
    // The block record, then prompt code, step index, step count, flags, forbidden actions,
    // children, rate factor, start delay, success hold and six anchors.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Stop() override;
    void Update(float a_fTimeStep) override;
    void CollectAnchors(CKInputAnchorList& a_Anchors) override;
    void UnlinkAnchors() override;
    void OnAnchorChanged(uint8_t a_ui8Value) override;

    void SetPlayerOne(bool a_bPlayerOne) override;
    int32_t GetPromptCode() override { return m_i32PromptCode; }
    void SetPromptCode(int32_t a_i32Code, bool a_bNotify) override;
    bool IsPromptBlinking() override { return (m_ui8Flags & kBlinking) != 0; }
    void SetPromptBlinking(bool a_b) override;
    bool IsPromptEnlarged() override { return (m_ui8Flags & kEnlarged) != 0; }
    void SetPromptEnlarged(bool a_b) override;
    uint16_t GetPromptGlyph() override;
    int32_t GetStepIndex() override { return m_i32StepIndex; }
    void SetStepIndex(int32_t a_i32Index, bool a_bNotify) override;
    void SetStartDelay(float a_f) override { m_fStartDelay = a_f; }
    void SetSuccessHold(float a_f) override { m_fSuccessHold = a_f; }
    void SetAnalogAccepted(bool a_b) override;
    void SetSucceedOnHold(bool a_b) override;
    void SetMinState(uint8_t a_ui8) override;
    void SetMaxState(uint8_t a_ui8) override;
    void SetWindow(float a_f) override;
    void SetHoldTime(float a_f) override;
    // A root sequence answers for its most recently started child sequence.
    bool HasSucceeded() override;
    bool HasFailed() override;

    // The enabled-children list.
    void AddChild(CKInputNode* a_pNode);
    void RemoveChild(CKInputNode* a_pNode);
    // a_pCount := max(a_pCount, 1 + every descendant block's step index).
    void ComputeStepCount(int32_t* a_pCount, int a_iFlag);
    float GetRateFactor();
    float GetProgress();
    // Commits a progress that a later failure keeps.
    void SetProgress(float a_fProgress);
    int32_t GetCurrentStepIndex();
    CKInputBlock* GetCurrentPromptBlock(uint16_t* a_pGlyph);
    CKInputBlock* FindBlockForStep(int32_t a_i32Step, uint16_t* a_pGlyph);
    // The running position block's position, else (0, 0).
    const float* GetCurrentPosition();
    void RecomputePromptCode();
    void RecomputeStepIndex();
    bool IsForbiddenInputDown();

    // Every ancestor sequence of a_pBlock records it as its current block.
    static void RecordPositionBlock(CKInputBlockPosition* a_pBlock);
    static void RecordActionBlock(CKInputBlockAction* a_pBlock);

    void AddChildNode(CKInputNode* a_pNode) { m_Children.push_back(a_pNode); }
    const std::vector<CKInputNode*>& GetChildren() const { return m_Children; }
    void SetForbiddenActions(std::vector<int32_t> a_Actions) { m_ForbiddenActions = std::move(a_Actions); }
    int32_t GetState() const { return m_i32State; }
    int32_t GetStepCount() const { return m_i32StepCount; }
    float GetDuration() const { return m_fDuration; }
    void SetRateFactor(float a_f) { m_fRateFactor = a_f; }
    CKInputBlockSequential* GetActiveChildSequence() const { return m_pActiveChildSequence; }
    CKInputBlockPosition* GetCurrentPositionBlock() const { return m_pCurrentPositionBlock; }
    CKInputBlockAction* GetCurrentActionBlock() const { return m_pCurrentActionBlock; }
    CKInputBlockSequential* GetCurrentStepSequence() const { return m_pCurrentStepSequence; }
    CKOutputAnchor* GetSuccessAnchor() const { return m_pSuccessAnchor; }
    CKOutputAnchor* GetFailureAnchor() const { return m_pFailureAnchor; }
    CKOutputAnchor* GetStartedAnchor() const { return m_pStartedAnchor; }
    CKOutputAnchor* GetStoppedAnchor() const { return m_pStoppedAnchor; }
    CKInputAnchor* GetChildSuccessAnchor() const { return m_pChildSuccessAnchor; }
    CKInputAnchor* GetChildFailureAnchor() const { return m_pChildFailureAnchor; }

    int32_t m_i32State;
    int32_t m_i32PromptCode;
    int32_t m_i32StepIndex;
    int32_t m_i32StepCount;
    float m_fTimer;
    std::vector<int32_t> m_ForbiddenActions;
    std::vector<CKInputNode*> m_Children;
    CKInputNode* m_pEnabledChildren;
    CKInputBlockPosition* m_pCurrentPositionBlock;
    CKInputBlockAction* m_pCurrentActionBlock;
    CKInputBlockSequential* m_pCurrentStepSequence;
    CKInputBlockSequential* m_pActiveChildSequence;
    float m_fRateFactor;
    float m_fStartDelay;
    float m_fSuccessHold;
    float m_fProgress;
    float m_fSavedProgress;
    float m_fDuration;
    CKOutputAnchor* m_pStartedAnchor;
    CKOutputAnchor* m_pStoppedAnchor;
    CKInputAnchor* m_pChildSuccessAnchor;
    CKInputAnchor* m_pChildFailureAnchor;
    CKOutputAnchor* m_pSuccessAnchor;
    CKOutputAnchor* m_pFailureAnchor;
    uint8_t m_ui8Flags;

private:
    void SetFlag(uint8_t a_ui8Bit, bool a_bOn) { m_ui8Flags = a_bOn ? (m_ui8Flags | a_ui8Bit) : (m_ui8Flags & ~a_ui8Bit); }
    void Fail();
    void ClearOwnAnchors();
    // Forgets the current blocks and the progress of a run.
    void ForgetRun();
    // The sequence whose results and progress a root answers with.
    CKInputBlockSequential* GetAnsweringSequence();
    // Calls a_Do on every child that is a block. Nested calls stop at kMaxDepth levels, as
    // bad data may make a sequence its own descendant.
    template <class F>
    void ForEachChildBlock(F a_Do);
};
