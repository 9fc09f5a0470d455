/*
 * Registers the class; a notification first registers this root with the saving manager, when one
 * exists, then reaches the members.
 */
#include "core/CKGroupRoot.h"

#include "core/CKClassRegistry.h"
#include "core/CKSavingManager.h"
#include "core/CKYellowPages.h"

K_REGISTER_CLASS(CKGroupRoot);

int CKGroupRoot::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return NotifyMembers(a_iCode);
}
