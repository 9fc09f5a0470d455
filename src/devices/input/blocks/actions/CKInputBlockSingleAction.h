#pragma once
// One action whose state byte lies in a range (or, when accepted, has an analogue value).
#include "devices/input/blocks/actions/CKInputBlockAction.h"

class CKInputBlockSingleAction : public CKInputBlockAction {
    K_DECLARE_CLASS(CKInputBlockSingleAction, CKInputBlockAction)
public:
    CKInputBlockSingleAction();

    // The action record, then action, min state, max state.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void SetMinState(uint8_t a_ui8State) override { m_ui8MinState = a_ui8State; }
    void SetMaxState(uint8_t a_ui8State) override { m_ui8MaxState = a_ui8State; }
    // In range or any analogue value, whatever the analogue bit.
    bool IsPressed() override;
    // Without a prompt code: the glyph of the control bound to the action.
    uint16_t GetPromptGlyph() override;
    bool IsInputSatisfied() override;
    // Exclusive: any other of the player's actions.
    bool IsWrongInput() override;

    void SetAction(int32_t a_i32Action) { m_i32Action = a_i32Action; }
    int32_t GetAction() const { return m_i32Action; }

    int32_t m_i32Action;
    uint8_t m_ui8MinState;
    uint8_t m_ui8MaxState;
};
