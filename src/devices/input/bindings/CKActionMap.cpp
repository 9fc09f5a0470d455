/*
 * Translates a user's command numbers into input state bytes through a small index table. Load or
 * Build must run first, since the lookups read the table and the counts they set. State queries go
 * from the table to the input manager's byte. Threshold, hold time and flag go through
 * GetCommandBinding to the binding itself, and need m_pInput to be set as well.
 */
#include "devices/input/bindings/CKActionMap.h"

#include "core/io/CKStream.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputFilter.h"

CKActionMap::~CKActionMap() { delete[] m_pCommandTable; }

int CKActionMap::Save(CKStream* a_pStream) {
    a_pStream->WriteU8(m_ui8BindingCommandCount);
    a_pStream->WriteU8(m_ui8SequenceCommandCount);
    return 1;
}

int CKActionMap::Load(CKStream* a_pStream, uint8_t a_ui8BindingCount, uint32_t& a_rNextBinding,
                      uint32_t& a_rNextSequence) {
    const uint8_t ui8Bindings = a_pStream->ReadU8();
    const uint8_t ui8Sequences = a_pStream->ReadU8();
    // Checked after both reads and before Build, so a short stream leaves the old table and the
    // caller's running counters untouched.
    if (a_pStream->HasReadError()) return 0;
    Build(ui8Bindings, ui8Sequences, a_ui8BindingCount, a_rNextBinding, a_rNextSequence);
    return 1;
}

// The counters are shared across successive maps, so the order of the calls decides which state
// bytes each map gets. With 3 binding and 2 sequence commands, 40 bindings in all and counters at
// 10 and 4, the table becomes 10, 11, 12, 44, 45 and the counters move on to 13 and 6.
void CKActionMap::Build(uint8_t a_ui8BindingCommands, uint8_t a_ui8SequenceCommands, uint8_t a_ui8BindingCount,
                        uint32_t& a_rNextBinding, uint32_t& a_rNextSequence) {
    const uint8_t ui8Bindings = a_ui8BindingCommands;
    const uint8_t ui8Sequences = a_ui8SequenceCommands;
    // Frees the earlier table, so a map can be built again; with no commands the pointer stays
    // null and the count checks keep the lookups off it.
    delete[] m_pCommandTable;
    m_pCommandTable = nullptr;
    m_ui8BindingCommandCount = ui8Bindings;
    m_ui8SequenceCommandCount = ui8Sequences;
    const uint32_t ui32Total = ui8Bindings + ui8Sequences;
    if (ui32Total) m_pCommandTable = new uint8_t[ui32Total];
    // Indices past one byte wrap as the byte-wide table does; the reader refuses data
    // whose counters run past the state bytes.
    for (uint32_t i = 0; i < ui8Bindings; ++i) m_pCommandTable[i] = static_cast<uint8_t>(a_rNextBinding++);
    for (uint32_t i = 0; i < ui8Sequences; ++i)
        m_pCommandTable[ui8Bindings + i] = static_cast<uint8_t>(a_ui8BindingCount + a_rNextSequence++);
}

uint8_t CKActionMap::GetStateIndex(uint32_t a_ui32Command) const {
    return a_ui32Command < GetCommandCount() ? m_pCommandTable[a_ui32Command] : 255;
}

uint8_t CKActionMap::GetCommandState(uint32_t a_ui32Command) const {
    if (a_ui32Command >= GetCommandCount() || !m_pInput) return 0;
    return m_pInput->GetStateByte(m_pCommandTable[a_ui32Command]);
}

CKInputBinding* CKActionMap::GetCommandBinding(uint32_t a_ui32Command) const {
    // Sequence commands are refused here because their table entries point past the binding state
    // bytes and name no binding.
    if (a_ui32Command >= m_ui8BindingCommandCount || !m_pInput) return nullptr;
    return m_pInput->GetBinding(m_pCommandTable[a_ui32Command]);
}

uint8_t CKActionMap::GetCommandThreshold(uint32_t a_ui32Command) const {
    CKInputBinding* pBinding = GetCommandBinding(a_ui32Command);
    // 0 stands for no binding and for a binding without a filter, as well as for a filter whose
    // threshold is 0.
    return pBinding && pBinding->GetFilter() ? pBinding->GetFilter()->GetThreshold() : 0;
}

float CKActionMap::GetCommandHoldTime(uint32_t a_ui32Command) const {
    CKInputBinding* pBinding = GetCommandBinding(a_ui32Command);
    return pBinding ? pBinding->GetHoldTime() : 0.0f;
}

CKInputBinding* CKActionMap::SetCommandFlag(uint32_t a_ui32Command, uint8_t a_ui8Value) {
    CKInputBinding* pBinding = GetCommandBinding(a_ui32Command);
    if (pBinding) pBinding->m_ui8Flag = a_ui8Value;
    return pBinding;
}
