/*
 * Chains members into two singly linked lists through the entities' own m_pNextMember and relays
 * life phases and updates along them. Because the link sits in the entity, a member can be in one
 * list at a time, and dropping a list deletes nothing. The asleep bit, which this code reads but
 * does not write, chooses the list in AddMember, RemoveMember and SwitchMember, so it has to agree
 * with the list a member is really in when one of the latter two is called.
 */
#include "gameplay/CKBundle.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKEntity.h"
#include "core/objects/CKGroup.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKBundle);

namespace {

// True when following the next-member links from a_pHead comes back on itself.
bool Loops(CKEntity* a_pHead) {
    // The fast pointer gains one link per round, so inside a loop it must meet the slow one, while
    // a list with an end brings it to null. For A, B, back to A: after round one slow is B and
    // fast A, after round two both are A.
    CKEntity* pSlow = a_pHead;
    CKEntity* pFast = a_pHead;
    while (pFast && pFast->m_pNextMember) {
        pSlow = pSlow->m_pNextMember;
        pFast = pFast->m_pNextMember->m_pNextMember;
        if (pSlow == pFast) return true;
    }
    return false;
}

// Stable merge of two lists sorted by descending priority: on equal priorities the
// first list's member goes first.
CKEntity* Merge(CKEntity* a_pA, CKEntity* a_pB) {
    CKEntity* pHead = nullptr;
    // Points at the link to be filled next, at first pHead itself, so the first member needs no
    // case of its own.
    CKEntity** ppTail = &pHead;
    while (a_pA && a_pB) {
        // Only a strictly greater priority lets the second list go first: 5, 3 merged with 5, 4
        // gives the first list's 5, then 5, 4, 3.
        CKEntity** ppTaken = a_pB->m_ui32Priority > a_pA->m_ui32Priority ? &a_pB : &a_pA;
        *ppTail = *ppTaken;
        // Must be taken before the next statement advances *ppTaken, which afterwards names the
        // following member.
        ppTail = &(*ppTaken)->m_pNextMember;
        *ppTaken = (*ppTaken)->m_pNextMember;
    }
    *ppTail = a_pA ? a_pA : a_pB;
    return pHead;
}

// Stable sort by descending priority: members of equal priority keep their order. The
// same order as swapping neighbours until none is out of place, without its square cost
// on a long list from a file.
CKEntity* SortByPriority(CKEntity* a_pHead) {
    if (!a_pHead || !a_pHead->m_pNextMember) return a_pHead;
    CKEntity* pSlow = a_pHead;
    // The fast pointer starts one member ahead so that two members split into one and one.
    // Starting level would leave the second half empty and the recursion would not end.
    for (CKEntity* pFast = a_pHead->m_pNextMember; pFast && pFast->m_pNextMember;
         pFast = pFast->m_pNextMember->m_pNextMember)
        pSlow = pSlow->m_pNextMember;
    CKEntity* pSecond = pSlow->m_pNextMember;
    // Cuts the list in two; without it the first half would still run on into the second.
    pSlow->m_pNextMember = nullptr;
    return Merge(SortByPriority(a_pHead), SortByPriority(pSecond));
}

}  // namespace

CKBundle::CKBundle()
    : m_pNextBundle(nullptr),
      m_ui32Priority(CKEntity::kDefaultPriority),
      m_pOwner(nullptr),
      m_pAwake(nullptr),
      m_pAsleep(nullptr) {}

void CKBundle::Release() {
    // Forgets the list heads only: the members keep their links, and the owner, priority and next
    // bundle stay set.
    m_pAwake = nullptr;
    m_pAsleep = nullptr;
}

int CKBundle::Notify(int a_iCode) {
    // Codes 4 to 6 skip the registration with the saving manager but still reach the members of
    // both lists.
    if (a_iCode < 4 || a_iCode > 6)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (CKEntity* p = m_pAwake; p; p = p->m_pNextMember) p->Notify(a_iCode);
    for (CKEntity* p = m_pAsleep; p; p = p->m_pNextMember) p->Notify(a_iCode);
    return 1;
}

int CKBundle::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pNextBundle);
    a_pStream->WriteU32(m_ui32Priority);
    StreamWriteObjectRef(a_pStream, m_pOwner);
    StreamWriteObjectRef(a_pStream, m_pAwake);
    StreamWriteObjectRef(a_pStream, m_pAsleep);
    return 1;
}

int CKBundle::Load(CKStream* a_pStream, int) {
    CKBundle* pNext = nullptr;
    CKEntity *pOwner = nullptr, *pAwake = nullptr, *pAsleep = nullptr;
    StreamReadRef(a_pStream, &pNext);
    const uint32_t ui32Priority = a_pStream->ReadU32();
    StreamReadRef(a_pStream, &pOwner);
    StreamReadRef(a_pStream, &pAwake);
    StreamReadRef(a_pStream, &pAsleep);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "bundle", "short read, or a reference to something that is not an entity");
    // Has to come before the sort, whose walk to the middle would not end on a loop. The bundle's
    // fields are assigned only after this test, so a refused record leaves them as they were.
    if (Loops(pAwake) || Loops(pAsleep))
        return RefuseRecord(a_pStream, "bundle", "its %s list comes back on itself", Loops(pAwake) ? "awake" : "asleep");
    m_pNextBundle = pNext;
    m_ui32Priority = ui32Priority;
    m_pOwner = pOwner;
    m_pAwake = SortByPriority(pAwake);
    m_pAsleep = pAsleep;
    return 1;
}

int CKBundle::BindOwner(CKEntity* a_pOwner) {
    if (a_pOwner && a_pOwner->IsKindOf(CKGroup::kClassId)) static_cast<CKGroup*>(a_pOwner)->m_pBundle = this;
    m_pOwner = a_pOwner;
    // The priority is copied at binding time; binding null goes back to the default.
    m_ui32Priority = a_pOwner ? a_pOwner->m_ui32Priority : CKEntity::kDefaultPriority;
    return 1;
}

void CKBundle::InsertAwake(CKEntity* a_pMember) {
    // Stops at the first member whose priority is not greater, so a newcomer goes ahead of its
    // equals: a 5 added to 9, 5, 1 lands before the old 5. The member must be in no list yet, as
    // its link is overwritten.
    CKEntity** ppLink = &m_pAwake;
    while (*ppLink && (*ppLink)->m_ui32Priority > a_pMember->m_ui32Priority) ppLink = &(*ppLink)->m_pNextMember;
    a_pMember->m_pNextMember = *ppLink;
    *ppLink = a_pMember;
}

CKEntity* CKBundle::Unlink(CKEntity** a_ppHead, CKEntity* a_pMember) {
    // Walking by the address of each link lets the head be removed like any other member. Null is
    // answered when the member is not in this list, and its own link is then untouched.
    for (CKEntity** ppLink = a_ppHead; *ppLink; ppLink = &(*ppLink)->m_pNextMember) {
        if (*ppLink != a_pMember) continue;
        *ppLink = a_pMember->m_pNextMember;
        a_pMember->m_pNextMember = nullptr;
        return a_pMember;
    }
    return nullptr;
}

void CKBundle::AddMember(CKEntity* a_pMember) {
    if (!a_pMember) return;
    if (a_pMember->m_ui32Flags & CKEntity::kAsleepBit) {
        a_pMember->m_pNextMember = m_pAsleep;
        m_pAsleep = a_pMember;
    } else {
        InsertAwake(a_pMember);
    }
}

CKEntity* CKBundle::RemoveMember(CKEntity* a_pMember) {
    if (!a_pMember) return nullptr;
    return Unlink((a_pMember->m_ui32Flags & CKEntity::kAsleepBit) ? &m_pAsleep : &m_pAwake, a_pMember);
}

void CKBundle::SwitchMember(CKEntity* a_pMember, bool a_bOn) {
    if (!a_pMember || !a_pMember->IsKindOf(CKHookRoot::kClassId)) return;
    // The bit is read as it stood before the switch and is not changed here, so the caller updates
    // it after this call. With the bit already matching a_bOn, nothing moves.
    const bool bAsleep = (a_pMember->m_ui32Flags & CKEntity::kAsleepBit) != 0;
    if (a_bOn && bAsleep) {
        if (Unlink(&m_pAsleep, a_pMember)) InsertAwake(a_pMember);
    } else if (!a_bOn && !bAsleep) {
        if (Unlink(&m_pAwake, a_pMember)) {
            a_pMember->m_pNextMember = m_pAsleep;
            m_pAsleep = a_pMember;
        }
    }
}

void CKBundle::WakeMembers() {
    ForEachMember([](CKEntity* p) {
        // The test goes by the bit and not by the list, and it applies to the owner too.
        if (!(p->m_ui32Flags & CKEntity::kAsleepBit)) p->Wake();
    });
}

void CKBundle::SleepMembers() {
    ForEachMember([](CKEntity* p) {
        if (!(p->m_ui32Flags & CKEntity::kAsleepBit)) p->Sleep();
    });
}

void CKBundle::Restart(int a_iKind) {
    ForEachMember([=](CKEntity* p) { p->Restart(a_iKind); });
}
void CKBundle::ResetToInitial() {
    ForEachMember([](CKEntity* p) { p->ResetToInitial(); });
}
void CKBundle::PlaceFromState() {
    ForEachMember([](CKEntity* p) { p->PlaceFromState(); });
}
void CKBundle::OnPhase22() {
    ForEachMember([](CKEntity* p) { p->OnPhase22(); });
}
void CKBundle::StopRunning() {
    ForEachMember([](CKEntity* p) { p->StopRunning(); });
}
void CKBundle::Suspend() {
    ForEachMember([](CKEntity* p) { p->Suspend(); });
}
void CKBundle::Unsuspend() {
    ForEachMember([](CKEntity* p) { p->Unsuspend(); });
}
void CKBundle::ActivateIf(int a_iSector) {
    ForEachMember([=](CKEntity* p) { p->ActivateIf(a_iSector); });
}
void CKBundle::DeactivateIf(int a_iSector) {
    ForEachMember([=](CKEntity* p) { p->DeactivateIf(a_iSector); });
}

void CKBundle::Update(CKTimer* a_pFrame) {
    // Without an owner the members are not updated either, whereas an owner that is merely held
    // back does not stop them.
    if (!m_pOwner) return;
    if (!m_pOwner->IsHeldBack()) m_pOwner->Update(a_pFrame);
    for (CKEntity* p = m_pAwake; p;) {
        // Taken before the update, in which the member may move to the asleep list; its link would
        // then lead the walk into that list.
        CKEntity* pNext = p->m_pNextMember;
        if (!p->IsHeldBack()) p->Update(a_pFrame);
        p = pNext;
    }
}
