#pragma once
// A timed gesture: after a start delay the player has a window to begin the input, then
// holds it (or turns the stick) for a hold time; success keeps the success output up for
// a success hold, failure raises the failure output. Results last one update.
#include <vector>

#include "devices/input/blocks/CKInputBlock.h"

class CKOutputAnchor;

class CKInputBlockAction : public CKInputBlock {
    K_DECLARE_ABSTRACT_CLASS(CKInputBlockAction, CKInputBlock)
public:
    enum EState : int32_t { STATE_DELAY = 0, STATE_WINDOW, STATE_HOLD, STATE_RELEASE, STATE_SUCCESS_HOLD, STATE_IDLE };
    // Flag bits.
    static constexpr uint8_t kBlinking = 0x01, kEnlarged = 0x02, kExclusive = 0x04, kAnalog = 0x08,
                             kSucceedOnHold = 0x10, kSucceeded = 0x20, kFailed = 0x40;
    // Prompt codes are offset by this value from the controls after the pad's.
    static constexpr int32_t kPromptCodeBase = 3072;
    static constexpr int32_t kPadControlCount = 24;

    CKInputBlockAction();

    void Release() override;
    void Start() override;
    void Stop() override;
    void Update(float a_fTimeStep) override;
    void CollectAnchors(CKInputAnchorList& a_Anchors) override;
    void UnlinkAnchors() override;

    int32_t GetPromptCode() override { return m_i32PromptCode; }
    void SetPromptCode(int32_t a_i32Code, bool a_bNotify) override;
    bool IsPromptBlinking() override { return (m_ui8Flags & kBlinking) != 0; }
    void SetPromptBlinking(bool a_b) override { SetFlag(kBlinking, a_b); }
    bool IsPromptEnlarged() override { return (m_ui8Flags & kEnlarged) != 0; }
    void SetPromptEnlarged(bool a_b) override { SetFlag(kEnlarged, a_b); }
    uint16_t GetPromptGlyph() override;
    int32_t GetStepIndex() override { return m_i32StepIndex; }
    void SetStepIndex(int32_t a_i32Index, bool a_bNotify) override;
    void SetAnalogAccepted(bool a_b) override { SetFlag(kAnalog, a_b); }
    void SetSucceedOnHold(bool a_b) override { SetFlag(kSucceedOnHold, a_b); }
    void SetStartDelay(float a_f) override { m_fStartDelay = a_f; }
    void SetWindow(float a_f) override { m_fWindow = a_f; }
    void SetHoldTime(float a_f) override { m_fHoldTime = a_f; }
    void SetSuccessHold(float a_f) override { m_fSuccessHold = a_f; }
    bool HasSucceeded() override { return (m_ui8Flags & kSucceeded) != 0; }
    bool HasFailed() override { return (m_ui8Flags & kFailed) != 0; }

    // The gesture's input is present now.
    virtual bool IsInputSatisfied() = 0;
    // An input that breaks the gesture is present now: here, a forbidden action.
    virtual bool IsWrongInput();

    int32_t GetState() const { return m_i32State; }
    int32_t GetProgress() const { return m_i32Progress; }
    float GetTimer() const { return m_fTimer; }
    CKOutputAnchor* GetSuccessAnchor() const { return m_pSuccessAnchor; }
    CKOutputAnchor* GetFailureAnchor() const { return m_pFailureAnchor; }
    const std::vector<int32_t>& GetForbiddenActions() const { return m_ForbiddenActions; }
    void SetForbiddenActions(std::vector<int32_t> a_Actions) { m_ForbiddenActions = std::move(a_Actions); }
    void SetExclusive(bool a_b) { SetFlag(kExclusive, a_b); }
    uint8_t GetFlags() const { return m_ui8Flags; }

    int32_t m_i32State;
    int32_t m_i32PromptCode;
    int32_t m_i32StepIndex;
    float m_fTimer;
    std::vector<int32_t> m_ForbiddenActions;
    float m_fStartDelay;
    float m_fWindow;
    float m_fHoldTime;
    float m_fSuccessHold;
    int32_t m_i32Progress;
    CKOutputAnchor* m_pSuccessAnchor;
    CKOutputAnchor* m_pFailureAnchor;
    uint8_t m_ui8Flags;

protected:
    struct ActionRecord {
        BlockRecord m_Block;
        CKOutputAnchor* m_pSuccess = nullptr;
        CKOutputAnchor* m_pFailure = nullptr;
        float m_afTimes[4] = {};  // start delay, window, hold time, success hold
        std::vector<int32_t> m_Forbidden;
        int32_t m_i32PromptCode = -1;
        int32_t m_i32StepIndex = -1;
        uint8_t m_ui8Flags = 0;
    };
    static bool ReadActionRecord(CKStream* a_pStream, const char* a_szRecord, ActionRecord& a_Record);
    void ApplyActionRecord(ActionRecord& a_Record);

    void SetFlag(uint8_t a_ui8Bit, bool a_bOn) { m_ui8Flags = a_bOn ? (m_ui8Flags | a_ui8Bit) : (m_ui8Flags & ~a_ui8Bit); }
    void EnterState(int32_t a_i32State) {
        m_i32State = a_i32State;
        m_fTimer = 0.0f;
    }
    void Succeed();
    void Fail();
    // The end of the success hold: the block leaves with its failure output up.
    void EndSuccessHold();
    void StoreProgress();
    // The hold (or turn) state's work each update: here, holding for the hold time.
    virtual void UpdateHold();
    // Entering the hold state from the window.
    virtual void OnHoldBegins() {}
    // Whether any of the player's actions other than the excluded ones is pressed.
    bool IsForeignActionPressed(int32_t a_i32First, int32_t a_i32Second);
    // The single-action test on one action: a state byte in [min, max], or with the
    // analogue bit any analogue value.
    bool IsActionInRange(int32_t a_i32Action, uint8_t a_ui8Min, uint8_t a_ui8Max);
};
