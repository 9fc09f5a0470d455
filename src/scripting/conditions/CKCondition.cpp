/*
 * Handles what combiners and comparators share: registration for saving and the flags word, which
 * the derived Save and Load put ahead of their own data in the record.
 */
#include "scripting/conditions/CKCondition.h"

#include "core/io/CKStream.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

int CKCondition::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKCondition::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) a_pStream->WriteU32(m_ui32Flags);
    return 1;
}

int CKCondition::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) m_ui32Flags = a_pStream->ReadU32();
    return 1;
}
