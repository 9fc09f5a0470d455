#pragma once
#include "core/objects/CKManagedObject.h"

class CKEntity;

// What groups and the core manager ask of a bundle: the life service's list of a
// group's members, which gives them their phases and updates.
class CKBundleInterface : public CKManagedObject {
public:
    static constexpr uint32_t kClassId = class_ids::CKBundle.Id();

    // Adds a member that is in neither list: asleep ones to the asleep list, the others
    // into the awake list by priority.
    virtual void AddMember(CKEntity* a_pMember) = 0;
    // Unlinks the member from the list its asleep bit names; null when it was not there.
    virtual CKEntity* RemoveMember(CKEntity* a_pMember) = 0;
};
