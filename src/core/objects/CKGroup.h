#pragma once
#include "core/objects/CKEntity.h"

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
    virtual void AddMember(CKObject* a_pMember) = 0;
    virtual void RemoveMember(CKObject* a_pMember) = 0;
    virtual void OnMemberAdded(CKObject*) {}
    virtual void OnMemberRemoved(CKObject*) {}

    // Walks the group and its parents up to the root: each accept test must agree.
    bool AcceptsMember(CKObject* a_pMember);
    // Notify on every sub-group, then on every member; answers 1.
    int NotifyMembers(int a_iCode);
    // The entity fields; then, for kind 0, the parent, three references, and the heads of
    // the sub-group and member lists.
    int LoadFields(CKStream* a_pStream, int a_iKind);
    CKEntity** GetMemberListHead() { return &m_pMembers; }
    // Adds the object only when it is a hook.
    bool AddHook(CKObject* a_pObject);

    CKGroup* m_pParent = nullptr;
    CKObject* m_apRefs[3] = {nullptr, nullptr, nullptr};
    CKEntity* m_pSubGroups = nullptr;
    CKEntity* m_pMembers = nullptr;
};
