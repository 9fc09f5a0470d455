/*
 * A group takes a member when it and each ancestor below the root accept it; a root asks itself
 * alone.
 */
#include "core/CKGroup.h"

bool CKGroup::AcceptsMember(CKObject* a_pMember) {
    if (IsRoot()) return CanAccept(a_pMember);
    for (CKGroup* pGroup = this; pGroup && !pGroup->IsRoot(); pGroup = pGroup->m_pParent) {
        if (!pGroup->CanAccept(a_pMember)) return false;
        if (!pGroup->m_pParent || pGroup->m_pParent->IsRoot()) return true;
    }
    return true;
}
