#pragma once
#include "core/objects/CKEntity.h"

class CKBundleInterface;

// Declares a concrete group: its identity, and a kind test that also answers the group
// family, as every concrete group does.
#define K_DECLARE_GROUP_CLASS(ClassName)                                                                   \
public:                                                                                                  \
    static constexpr CKClassIdentity kIdentity = class_ids::ClassName;                                  \
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;                                     \
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;                                 \
    static constexpr uint32_t kClassId = kIdentity.Id();                                                \
    bool IsKindOf(uint32_t a_ui32ClassId) const override {                                              \
        return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::GroupFamily.Id() ||             \
               CKGroup::IsKindOf(a_ui32ClassId);                                                        \
    }                                                                                                   \
    uint32_t GetCategory() const override { return kCategory; }                                         \
    uint32_t GetClassIndex() const override { return kClassIndex; }                                     \
                                                                                                        \
private:

// Base of groups.
class CKGroup : public CKEntity {
    K_DECLARE_ABSTRACT_CLASS(CKGroup, CKEntity)
public:
    static constexpr uint32_t kRefusesAdditionsBit = 0x8;
    static constexpr uint32_t kRefusesRemovalsBit = 0x10;
    static constexpr uint32_t kHookClassId = class_ids::CKHookRoot.Id();

    // Accept test of this group alone.
    virtual bool CanAccept(CKObject* a_pMember) { return a_pMember != nullptr; }
    virtual bool Add(CKObject* a_pObject) { return CanAccept(a_pObject); }
    virtual bool IsRoot() const { return false; }
    // Pushes an entity on the member list and adds it to the group's bundle.
    virtual void AddMember(CKObject* a_pMember);
    // Clears the first-child link and the member-list head.
    void Release() override;
    // Unlinks the member from the member list, clears its link and takes it out of the
    // group's bundle; a member not in the list changes nothing.
    virtual void RemoveMember(CKObject* a_pMember);
    virtual void OnMemberAdded(CKObject*) {}
    virtual void OnMemberRemoved(CKObject*) {}

    // Walks the group and its parents up to the root: each accept test must agree.
    bool AcceptsMember(CKObject* a_pMember);
    // True when the next-in-group links from a_pFirst come back on themselves.
    static bool ChainLoops(CKEntity* a_pFirst);
    // Notify on every sub-group, then on every member; answers 1.
    int NotifyMembers(int a_iCode);
    // The entity fields; then, for kind 0, the parent, two references, the bundle, and the
    // heads of the sub-group and member lists.
    int LoadFields(CKStream* a_pStream, int a_iKind);
    CKEntity** GetMemberListHead() { return &m_pMembers; }
    // Adds the object only when it is a hook.
    bool AddHook(CKObject* a_pObject);

    // The entity and group fields that LoadFields overwrites, kept while the rest of a
    // record is read so that a refused record leaves the group as it was.
    struct SavedFields {
        uint32_t m_ui32Flags = 0;
        int32_t m_i32ActivationId = 0;
        CKEntity* m_pNextMember = nullptr;
        CKGroup* m_pParent = nullptr;
        CKObject* m_apRefs[2] = {nullptr, nullptr};
        CKBundleInterface* m_pBundle = nullptr;
        CKEntity* m_pSubGroups = nullptr;
        CKEntity* m_pMembers = nullptr;
    };
    SavedFields SaveFields() const {
        return {m_ui32Flags, m_i32ActivationId, m_pNextMember, m_pParent, {m_apRefs[0], m_apRefs[1]},
                m_pBundle,   m_pSubGroups,      m_pMembers};
    }
    void RestoreFields(const SavedFields& a_Saved) {
        m_ui32Flags = a_Saved.m_ui32Flags;
        m_i32ActivationId = a_Saved.m_i32ActivationId;
        m_pNextMember = a_Saved.m_pNextMember;
        m_pParent = a_Saved.m_pParent;
        m_apRefs[0] = a_Saved.m_apRefs[0];
        m_apRefs[1] = a_Saved.m_apRefs[1];
        m_pBundle = a_Saved.m_pBundle;
        m_pSubGroups = a_Saved.m_pSubGroups;
        m_pMembers = a_Saved.m_pMembers;
    }

    CKGroup* m_pParent = nullptr;
    CKEntity* m_pSubGroups = nullptr;  // first child; sub-groups linked by m_pNextInGroup
    CKObject* m_apRefs[2] = {nullptr, nullptr};
    CKBundleInterface* m_pBundle = nullptr;
    CKEntity* m_pMembers = nullptr;
};
