/*
 * Moves a player profile's fields between memory and its save record, and passes copies and
 * refreshes on to the linked game state, if there is one. Save and the kind 5 branch of Load must
 * keep the same field order.
 */
#include "core/structure/CKPlayerBase.h"

#include "core/io/CKStreamRefs.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameState.h"

int CKPlayerBase::Notify(int a_iCode) {
    CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
    if (!pSaving) return 1;
    if (a_iCode == 0 || a_iCode == 1 || a_iCode == 4) {
        pSaving->RegisterObject(this);
    } else if (a_iCode == 5) {
        pSaving->RegisterObject(this);
        if (m_pGameState) pSaving->RegisterObject(m_pGameState);
    }
    return 1;
}

int CKPlayerBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 5) return 1;
    a_pStream->WriteU32(m_ui32LevelImageMask);
    a_pStream->WriteU8(m_bSlotInUse);
    a_pStream->WriteF32(m_fPlayTime);
    return 1;
}

int CKPlayerBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        StreamReadRef(a_pStream, &m_pGameState);
    } else if (a_iKind == 5) {
        // Nothing changes unless the whole record is there.
        if (!a_pStream->CheckCount(9, 1)) return 1;
        // 4 bytes of mask, 1 of flag and 4 of time make the 9 checked above; a field added to Save
        // must raise that number.
        m_ui32LevelImageMask = a_pStream->ReadU32();
        m_bSlotInUse = a_pStream->ReadU8();
        m_fPlayTime = a_pStream->ReadF32();
    }
    return 1;
}

// The slot-in-use flag is left out, so the target keeps its own, and the target also keeps its own
// game state object.
void CKPlayerBase::CopyFrom(const CKPlayerBase* a_pOther) {
    if (!a_pOther) return;
    m_ui32LevelImageMask = a_pOther->m_ui32LevelImageMask;
    if (m_pGameState) m_pGameState->CopyFrom(a_pOther->m_pGameState);
    m_fPlayTime = a_pOther->m_fPlayTime;
}

void CKPlayerBase::Reset() {
    m_ui32LevelImageMask = 0;
    m_bSlotInUse = 0;
    m_fPlayTime = 0.0f;
}

void CKPlayerBase::Refresh() {
    if (m_pGameState) m_pGameState->Capture();
}
