#pragma once
#include "core/objects/CKObject.h"

// Base of the effect service's particle accessor and the projectile accessor.
class CKAccessor : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKAccessor, CKObject)
public:
    virtual void Access(void* a_pTarget) = 0;
    virtual void Leave(void* a_pTarget) = 0;
};
