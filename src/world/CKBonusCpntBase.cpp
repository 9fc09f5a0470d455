/*
 * Loads the values common to bonus components and passes notifications on; Load stores its fields
 * only after all its reads have succeeded.
 */
#include "world/CKBonusCpntBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSoundDictionaryID.h"

int CKBonusCpntBase::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    // Without a saving manager the registration is skipped and the rest still runs.
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (a_iCode == 0 && m_pSoundList) m_pSoundList->Notify(0);
    return 1;
}

int CKBonusCpntBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind < 0 || a_iKind > 3) return 1;
    const float fRadiusSq = a_pStream->ReadF32();
    // Starting from the current list lets kinds 1 to 3, which carry no reference, keep it.
    CKSoundDictionaryID* pSounds = m_pSoundList;
    if (a_iKind == 0) {
        StreamReadRef(a_pStream, &pSounds);
    }
    const float fLifetime = a_pStream->ReadF32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "bonus component", "short read, or a sound list of another kind");
    m_fPickupRadiusSq = fRadiusSq;
    m_pSoundList = pSounds;
    m_fLifetime = fLifetime;
    return 1;
}
