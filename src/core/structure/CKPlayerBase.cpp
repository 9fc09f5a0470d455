#include "core/structure/CKPlayerBase.h"

#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameState.h"
#include "core/structure/GameStructureLists.h"

int CKPlayerBase::Notify(int a_iCode) {
    CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
    if (!pSaving) return 1;
    if (a_iCode == 0 || a_iCode == 1 || a_iCode == 4) {
        pSaving->RegisterObject(this);
    } else if (a_iCode == 5) {
        pSaving->RegisterObject(this);
        if (m_pOwned) pSaving->RegisterObject(m_pOwned);
    }
    return 1;
}

int CKPlayerBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 5) return 1;
    a_pStream->WriteU32(m_ui32FirstValue);
    a_pStream->WriteU8(m_ui8Byte);
    a_pStream->WriteU32(m_ui32LastValue);
    return 1;
}

int CKPlayerBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        gamelists::ReadRef(a_pStream, &m_pOwned);
    } else if (a_iKind == 5) {
        // Nothing changes unless the whole record is there.
        if (!a_pStream->CheckCount(9, 1)) return 1;
        m_ui32FirstValue = a_pStream->ReadU32();
        m_ui8Byte = a_pStream->ReadU8();
        m_ui32LastValue = a_pStream->ReadU32();
    }
    return 1;
}

void CKPlayerBase::CopyFrom(const CKPlayerBase* a_pOther) {
    if (!a_pOther) return;
    m_ui32FirstValue = a_pOther->m_ui32FirstValue;
    if (m_pOwned) m_pOwned->CopyFrom(a_pOther->m_pOwned);
    m_ui32LastValue = a_pOther->m_ui32LastValue;
}

void CKPlayerBase::Reset() {
    m_ui32FirstValue = 0;
    m_ui8Byte = 0;
    m_ui32LastValue = 0;
}

void CKPlayerBase::Refresh() {
    if (m_pOwned) m_pOwned->Capture();
}
