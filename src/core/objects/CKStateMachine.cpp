#include "core/objects/CKStateMachine.h"

void CKStateMachine::ChangeState(void* a_pOwner, CKTimer* a_pFrame, uint8_t a_ui8State) {
    const uint8_t ui8Previous = m_ui8Current;
    if (m_pHandlers && ui8Previous < m_ui8Count) m_pHandlers[ui8Previous](a_pOwner, a_pFrame, PHASE_EXIT, a_ui8State);
    m_ui8Current = a_ui8State < m_ui8Count ? a_ui8State : kNoState;
    if (m_pHandlers && m_ui8Current < m_ui8Count) m_pHandlers[m_ui8Current](a_pOwner, a_pFrame, PHASE_ENTER, ui8Previous);
}

void CKStateMachine::Update(void* a_pOwner, CKTimer* a_pFrame) {
    if (!m_pHandlers || m_ui8Current >= m_ui8Count) return;
    const uint8_t ui8Next = m_pHandlers[m_ui8Current](a_pOwner, a_pFrame, PHASE_UPDATE, m_ui8Current);
    if (ui8Next != m_ui8Current) ChangeState(a_pOwner, a_pFrame, ui8Next);
}

void CKStateMachine::Leave(void* a_pOwner, CKTimer* a_pFrame) {
    if (m_pHandlers && m_ui8Current < m_ui8Count) m_pHandlers[m_ui8Current](a_pOwner, a_pFrame, PHASE_EXIT, kNoState);
    m_ui8Current = kNoState;
}
