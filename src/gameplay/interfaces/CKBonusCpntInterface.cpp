/*
 * Narrows an object to its bonus face and looks up a component's sounds, with null for no match.
 */
#include "gameplay/interfaces/CKBonusCpntInterface.h"

#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/GameplayClassIds.h"

CKSound* CKBonusCpntInterface::GetSound(uint32_t a_ui32Index) const {
    if (!m_pSoundList || !m_pSoundList->m_ppSounds || a_ui32Index >= m_pSoundList->m_ui32Count) return nullptr;
    return m_pSoundList->m_ppSounds[a_ui32Index];
}

CKBonusCpntInterface* AsBonusCpnt(CKObject* a_pObject) {
    // CKBonusCpntInterface does not derive from CKObject, so only dynamic_cast can cross over.
    if (!a_pObject || !a_pObject->IsKindOf(class_ids::CKBonusCpntBase.Id())) return nullptr;
    return dynamic_cast<CKBonusCpntInterface*>(a_pObject);
}
