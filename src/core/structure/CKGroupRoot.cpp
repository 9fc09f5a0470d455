/*
 * Enters the root with the saving manager, when there is one, before the members receive the same
 * code.
 */
#include "core/structure/CKGroupRoot.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKGroupRoot);

int CKGroupRoot::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return NotifyMembers(a_iCode);
}
