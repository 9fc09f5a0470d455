#pragma once
// Two actions held together, each within the shared state range.
#include "devices/input/blocks/actions/CKInputBlockAction.h"

class CKInputBlockDoubleAction : public CKInputBlockAction {
    K_DECLARE_CLASS(CKInputBlockDoubleAction, CKInputBlockAction)
public:
    CKInputBlockDoubleAction();

    // The action record, then two actions, min state, max state.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void SetMinState(uint8_t a_ui8State) override { m_ui8MinState = a_ui8State; }
    void SetMaxState(uint8_t a_ui8State) override { m_ui8MaxState = a_ui8State; }
    bool IsInputSatisfied() override;
    // Exclusive: any action other than the block's two.
    bool IsWrongInput() override;

    void SetActions(int32_t a_i32First, int32_t a_i32Second) {
        m_i32FirstAction = a_i32First;
        m_i32SecondAction = a_i32Second;
    }

    int32_t m_i32FirstAction;
    int32_t m_i32SecondAction;
    uint8_t m_ui8MinState;
    uint8_t m_ui8MaxState;
};
