#pragma once
// The root of the group tree: it takes no member itself and passes the engine's
// notifications down the tree.
#include "core/objects/CKGroup.h"

class CKGroupRoot : public CKGroup {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGroupRoot;
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;
    static constexpr uint32_t kClassId = kIdentity.Id();
    // The group family's root test, answered by every group.
    static constexpr uint32_t kGroupFamilyId = class_ids::GroupFamily.Id();

    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || a_ui32ClassId == kGroupFamilyId || CKGroup::IsKindOf(a_ui32ClassId);
    }
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }
    bool IsRoot() const override { return true; }
    bool CanAccept(CKObject*) override { return false; }
    void AddMember(CKObject*) override {}
    void RemoveMember(CKObject*) override {}

    // Registers with the saving manager, then passes the code down the tree.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
};
