#include "core/objects/CKGroup.h"

#include "core/interfaces/CKBundleInterface.h"
#include "core/io/CKStreamRefs.h"

namespace {
// Parents come from level files; a chain this deep can only be a loop.
constexpr uint32_t kMaxGroupDepth = 256;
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

bool CKGroup::ChainLoops(CKEntity* a_pFirst) {
    CKEntity* pSlow = a_pFirst;
    for (CKEntity* pFast = a_pFirst; pFast && pFast->m_pNextInGroup;) {
        pFast = pFast->m_pNextInGroup->m_pNextInGroup;
        pSlow = pSlow->m_pNextInGroup;
        if (pFast == pSlow) return true;
    }
    return false;
}

int CKGroup::NotifyMembers(int a_iCode) {
    // The lists and the tree come from level files: a list that loops, or a tree deeper
    // than any real one (a group inside itself), is not walked.
    static thread_local uint32_t t_ui32Depth = 0;
    if (t_ui32Depth >= kMaxGroupDepth || ChainLoops(m_pSubGroups) || ChainLoops(m_pMembers)) return 1;
    ++t_ui32Depth;
    for (CKEntity* p = m_pSubGroups; p; p = p->m_pNextInGroup) p->Notify(a_iCode);
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup) p->Notify(a_iCode);
    --t_ui32Depth;
    return 1;
}

int CKGroup::LoadFields(CKStream* a_pStream, int a_iKind) {
    CKEntity::LoadFields(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    StreamReadRef(a_pStream, &m_pParent);
    for (CKObject*& pRef : m_apRefs) StreamReadRef(a_pStream, &pRef);
    StreamReadRef(a_pStream, &m_pBundle);
    StreamReadRef(a_pStream, &m_pSubGroups);
    StreamReadRef(a_pStream, &m_pMembers);
    return 1;
}

void CKGroup::AddMember(CKObject* a_pMember) {
    if (!a_pMember || !a_pMember->IsKindOf(CKEntity::kClassId)) return;
    auto* pEntity = static_cast<CKEntity*>(a_pMember);
    pEntity->m_pNextInGroup = m_pMembers;
    m_pMembers = pEntity;
    if (m_pBundle) m_pBundle->AddMember(pEntity);
}

bool CKGroup::AddHook(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(kHookClassId) && Add(a_pObject);
}

void CKGroup::Release() {
    m_pSubGroups = nullptr;
    m_pMembers = nullptr;
}

void CKGroup::RemoveMember(CKObject* a_pMember) {
    if (!a_pMember || !a_pMember->IsKindOf(CKEntity::kClassId)) return;
    auto* pEntity = static_cast<CKEntity*>(a_pMember);
    uint32_t ui32Steps = 0;
    for (CKEntity** ppLink = &m_pMembers; *ppLink; ppLink = &(*ppLink)->m_pNextInGroup) {
        // The list comes from a level file: one that loops is not walked for ever.
        if (++ui32Steps > 0x100000) return;
        if (*ppLink != pEntity) continue;
        *ppLink = pEntity->m_pNextInGroup;
        pEntity->m_pNextInGroup = nullptr;
        if (m_pBundle) m_pBundle->RemoveMember(pEntity);
        return;
    }
}
