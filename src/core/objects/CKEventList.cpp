#include "core/objects/CKEventList.h"

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKStream.h"
#include "core/objects/CKYellowPages.h"

int CKEventList::Load(CKStream* a_pStream, int a_iFlag) {
    if (a_iFlag != 0) return 1;
    m_ppEntries = nullptr;
    m_ui32Count = 0;
    uint32_t ui32Count = a_pStream->ReadU32();
    if (ui32Count == 0 || !a_pStream->CheckCount(ui32Count, 4)) return 1;
    CKSrvTriggerInterface* pTriggers = CKYellowPages::GetSrvTrigger();
    CKObject** ppSlice = pTriggers ? pTriggers->ReservePoolSlice(ui32Count) : nullptr;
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

void CKEventList::Signal(CKObject* a_pSender) {
    if (!m_ppEntries || m_ui32Count == 0) return;
    if (CKSrvTriggerInterface* pTriggers = CKYellowPages::GetSrvTrigger()) pTriggers->SignalEventList(this, a_pSender);
}
