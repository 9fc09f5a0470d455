#include "core/objects/CKStateMachine.h"

void CKStateMachine::ChangeState(void* a_pOwner, CKTimer* a_pFrame, uint8_t a_ui8State) {
    // A state the table does not cover is taken for none rather than read past its end.
    const uint8_t ui8New = HasHandler(a_ui8State) ? a_ui8State : kNoState;
    const uint8_t ui8Old = HasHandler(m_ui8Current) ? m_ui8Current : kNoState;
    if (ui8Old != kNoState) m_pHandlers[ui8Old](a_pOwner, a_pFrame, PHASE_EXIT, ui8New);
    m_ui8Current = ui8New;
    // Nothing is written after the enter: a change it asks for is the machine's last word.
    if (ui8New != kNoState) m_pHandlers[ui8New](a_pOwner, a_pFrame, PHASE_ENTER, ui8Old);
}

void CKStateMachine::Update(void* a_pOwner, CKTimer* a_pFrame) {
    const uint8_t ui8State = m_ui8Current;
    if (!HasHandler(ui8State)) return;
    const uint8_t ui8Next = m_pHandlers[ui8State](a_pOwner, a_pFrame, PHASE_UPDATE, ui8State);
    if (ui8Next != ui8State) ChangeState(a_pOwner, a_pFrame, ui8Next);
}

void CKStateMachine::Leave(void* a_pOwner, CKTimer* a_pFrame) { ChangeState(a_pOwner, a_pFrame, kNoState); }

void CKStateMachine::ForceState(void* a_pOwner, uint8_t a_ui8State) {
    Leave(a_pOwner, nullptr);
    ChangeState(a_pOwner, nullptr, a_ui8State);
}
