#pragma once
// The root of the group tree: it takes no member itself and passes the engine's
// notifications down the tree.
#include "core/objects/CKGroup.h"

class CKGroupRoot : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGroupRoot)
public:
    // The group family's root test, answered by every group.
    static constexpr uint32_t kGroupFamilyId = class_ids::GroupFamily.Id();

    bool IsRoot() const override { return true; }
    bool CanAccept(CKObject*) override { return false; }
    void AddMember(CKObject*) override {}
    void RemoveMember(CKObject*) override {}

    // Registers with the saving manager, then passes the code down the tree.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
};
