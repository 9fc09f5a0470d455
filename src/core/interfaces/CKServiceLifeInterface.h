#pragma once
#include "core/objects/CKService.h"

class CKEntity;

// What the core manager asks of the life service, which drives hooks and groups.
class CKServiceLifeInterface : public CKService {
public:
    // Switches a bundle member on or off.
    virtual void SetMemberActive(CKEntity* a_pMember, bool a_bActive, CKObject* a_pBundle) = 0;
};
