#pragma once
// A node that runs: started and stopped by the game code or through its start and stop
// anchors, updated once per frame while enabled, and asked for its result and prompt.
// The operations below answer neutral values here; the concrete blocks give them meaning.
#include "devices/input/blocks/CKInputNode.h"

class CKInputAnchor;

class CKInputBlock : public CKInputNode {
    K_DECLARE_ABSTRACT_CLASS(CKInputBlock, CKInputNode)
public:
    static constexpr uint16_t kUnknownGlyph = 63;  // "?"

    CKInputBlock();

    void Start() override { Enable(); }
    void Stop() override { Disable(); }
    void CollectAnchors(CKInputAnchorList& a_Anchors) override;
    void UnlinkAnchors() override;
    // A 1 on the stop anchor stops the block (and wins over a start); a 1 on the start
    // anchor starts it unless it runs inside a sequence already.
    void OnAnchorChanged(uint8_t a_ui8Value) override;

    // Non-zero: player 0; zero: player 1.
    virtual void SetPlayerOne(bool a_bPlayerOne) { m_ui8Player = a_bPlayerOne ? 0 : 1; }
    virtual int32_t GetPromptCode() { return -1; }
    virtual void SetPromptCode(int32_t, bool) {}
    virtual bool IsPromptBlinking() { return false; }
    virtual void SetPromptBlinking(bool) {}
    virtual bool IsPressed() { return false; }
    virtual bool IsPromptEnlarged() { return false; }
    virtual void SetPromptEnlarged(bool) {}
    virtual uint16_t GetPromptGlyph() { return kUnknownGlyph; }
    virtual int32_t GetStepIndex() { return -1; }
    virtual void SetStepIndex(int32_t, bool) {}
    virtual void SetAnalogAccepted(bool) {}
    virtual void SetSucceedOnHold(bool) {}
    virtual void SetMinState(uint8_t) {}
    virtual void SetMaxState(uint8_t) {}
    virtual void SetStartDelay(float) {}
    virtual void SetWindow(float) {}
    virtual void SetHoldTime(float) {}
    virtual void SetSuccessHold(float) {}
    virtual bool HasSucceeded() { return false; }
    virtual bool HasFailed() { return false; }

    uint8_t GetPlayer() const { return m_ui8Player; }
    CKInputAnchor* GetStartAnchor() const { return m_pStartAnchor; }
    CKInputAnchor* GetStopAnchor() const { return m_pStopAnchor; }

    uint8_t m_ui8Player;
    CKInputAnchor* m_pStartAnchor;
    CKInputAnchor* m_pStopAnchor;

protected:
    struct BlockRecord {
        NodeRecord m_Node;
        uint8_t m_ui8Player = 0;
        CKInputAnchor* m_pStart = nullptr;
        CKInputAnchor* m_pStop = nullptr;
    };
    // Node record, player (0 or 1), start and stop anchors.
    static bool ReadBlockRecord(CKStream* a_pStream, const char* a_szRecord, BlockRecord& a_Record);
    void ApplyBlockRecord(const BlockRecord& a_Record);
};
