#pragma once
#include "core/objects/CKService.h"

class CKBundleInterface;
class CKEntity;

// What the core manager asks of the life service, which drives hooks and groups.
class CKServiceLifeInterface : public CKService {
public:
    // Switches a bundle member on (wakes it) or off (puts it to sleep).
    virtual void SetMemberActive(CKEntity* a_pMember, bool a_bActive, CKBundleInterface* a_pBundle) = 0;
};
