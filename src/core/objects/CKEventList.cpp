/*
 * Loads, saves and fires lists of references held in the trigger service's pool, and keeps the
 * queue of operands to be lowered later. A list only points into the pool, while the queue owns
 * its array but not the operands in it. Reserve must give the queue room before PushFront can
 * accept anything.
 */
#include "core/objects/CKEventList.h"

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKStream.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKYellowPages.h"

int CKEventList::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_ppEntries = nullptr;
    m_ui32Count = 0;
    uint32_t ui32Count = a_pStream->ReadU32();
    if (ui32Count == 0 || !a_pStream->CheckCount(ui32Count, 4)) return 1;
    CKSrvTriggerInterface* pTriggers = CKYellowPages::GetSrvTrigger();
    CKObject** ppSlice = pTriggers ? pTriggers->ReservePoolSlice(ui32Count) : nullptr;
    // References are read even without a slice, so the stream ends up past them and the next
    // reader starts in the right place.
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CKObject* pEntry = nullptr;
        StreamReadObjectRef(a_pStream, &pEntry);
        if (ppSlice) ppSlice[i] = pEntry;
    }
    if (ppSlice) {
        m_ppEntries = ppSlice;
        m_ui32Count = ui32Count;
    }
    return 1;
}

int CKEventList::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = m_ppEntries ? m_ui32Count : 0;
    a_pStream->WriteU32(ui32Count);
    if (ui32Count) StreamWriteObjectRefs(a_pStream, m_ppEntries, ui32Count);
    return 1;
}

void CKEventList::Signal(CKObject* a_pSender) {
    if (!m_ppEntries || m_ui32Count == 0) return;
    if (CKSrvTriggerInterface* pTriggers = CKYellowPages::GetSrvTrigger()) pTriggers->SignalEventList(this, a_pSender);
}

bool CKConditionQueue::Reserve(uint32_t a_ui32Capacity) {
    Release();
    if (a_ui32Capacity == 0) return true;
    const size_t size = sizeof(CKEventOperandInterface*) * static_cast<size_t>(a_ui32Capacity);
    m_ppOperands = static_cast<CKEventOperandInterface**>(MemAlloc(size));
    if (!m_ppOperands) return false;
    m_ui32Capacity = a_ui32Capacity;
    return true;
}

void CKConditionQueue::Release() {
    if (m_ppOperands) MemFree(m_ppOperands);
    m_ppOperands = nullptr;
    m_ui32Count = m_ui32Capacity = m_ui32Refused = 0;
}

bool CKConditionQueue::Holds(const CKEventOperandInterface* a_pOperand) const {
    for (uint32_t i = 0; i < m_ui32Count; ++i)
        if (m_ppOperands[i] == a_pOperand) return true;
    return false;
}

// Keeps the first of each operand, in order.
void CKConditionQueue::DropRepeats() {
    uint32_t ui32Kept = 0;
    // Compacts in place: ui32Kept never exceeds i, so no unread entry is overwritten. A, B, A, C
    // becomes A, B, C with a count of 3.
    for (uint32_t i = 0; i < m_ui32Count; ++i) {
        CKEventOperandInterface* pOperand = m_ppOperands[i];
        bool bSeen = false;
        for (uint32_t j = 0; j < ui32Kept && !bSeen; ++j) bSeen = m_ppOperands[j] == pOperand;
        if (!bSeen) m_ppOperands[ui32Kept++] = pOperand;
    }
    m_ui32Count = ui32Kept;
}

bool CKConditionQueue::PushFront(CKEventOperandInterface* a_pOperand) {
    if (!a_pOperand) return false;
    // Repeats are looked for only when the queue is full, which keeps the usual push a plain
    // append. With capacity 0 this branch finds nothing and the operand is refused.
    if (m_ui32Count == m_ui32Capacity) {
        if (Holds(a_pOperand)) return true;
        DropRepeats();
    }
    if (m_ui32Count == m_ui32Capacity) {
        ++m_ui32Refused;
        return false;
    }
    m_ppOperands[m_ui32Count++] = a_pOperand;
    return true;
}

void CKConditionQueue::LowerAll() {
    // Repeated operands are lowered once per entry, oldest first.
    for (uint32_t i = 0; i < m_ui32Count; ++i) m_ppOperands[i]->Lower();
    m_ui32Count = 0;
}
