#include "core/objects/CKGroup.h"

#include "core/structure/GameStructureLists.h"

namespace {
// Parents come from level files; a chain this deep can only be a loop.
constexpr uint32_t kMaxGroupDepth = 1024;
}  // namespace

bool CKGroup::AcceptsMember(CKObject* a_pMember) {
    if (IsRoot()) return CanAccept(a_pMember);
    uint32_t ui32Depth = 0;
    for (CKGroup* pGroup = this; pGroup && !pGroup->IsRoot(); pGroup = pGroup->m_pParent) {
        if (++ui32Depth > kMaxGroupDepth) return false;
        if (!pGroup->CanAccept(a_pMember)) return false;
        if (!pGroup->m_pParent || pGroup->m_pParent->IsRoot()) return true;
    }
    return true;
}

int CKGroup::NotifyMembers(int a_iCode) {
    for (CKEntity* p = m_pSubGroups; p; p = p->m_pNextInGroup) p->Notify(a_iCode);
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup) p->Notify(a_iCode);
    return 1;
}

int CKGroup::LoadFields(CKStream* a_pStream, int a_iKind) {
    CKEntity::LoadFields(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    gamelists::ReadRef(a_pStream, &m_pParent);
    for (CKObject*& pRef : m_apRefs) gamelists::ReadRef(a_pStream, &pRef);
    gamelists::ReadRef(a_pStream, &m_pSubGroups);
    gamelists::ReadRef(a_pStream, &m_pMembers);
    return 1;
}

bool CKGroup::AddHook(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(kHookClassId) && Add(a_pObject);
}
