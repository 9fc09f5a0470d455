/*
 * Keeps a caller-owned linked list of contacts, one entry per object, in memory from a block pool.
 * AddTimedContact enters or renews a contact, and UpdateTimedContacts then runs the timers, drops
 * what has expired and clears the renewed mark. A contact that lasts must therefore be added again
 * between updates, or it lives on its linger time alone.
 */
#include "gameplay/TimedContacts.h"

#include "core/memory/CBlockPool.h"
#include "core/runtime/CKTimer.h"

namespace {
// Six 32-bit words in the original layout.
constexpr uint32_t kEntryNominalSize = 24;

CBlockPool& EntryPool() { return GetBlockPool(kEntryNominalSize); }

bool IsSet(float a_fTimer) { return a_fTimer != kTimedContactUnset; }

void RunTimer(float* a_pfTimer, float a_fDelta) {
    if (IsSet(*a_pfTimer)) *a_pfTimer -= a_fDelta;
}

// A renewed entry stays until its duration runs out, and an unset duration sets no limit. One not
// renewed stays only while a set linger time is above zero, so an unset linger drops it at once.
bool Keeps(const CKTimedContact& a_Entry) {
    if (a_Entry.m_ui32Renewed) return !IsSet(a_Entry.m_fDuration) || a_Entry.m_fDuration > 0.0f;
    return IsSet(a_Entry.m_fLinger) && a_Entry.m_fLinger > 0.0f;
}
}  // namespace

static_assert(sizeof(CKTimedContact) <= 2 * kEntryNominalSize, "an entry fits its pool's items");

// A null destination, as when the pool gives no item, is passed back as null. The copy is left
// unlinked for the caller to chain.
CKTimedContact* CopyTimedContact(CKTimedContact* a_pEntry, const CKTimedContact* a_pSource) {
    if (!a_pEntry) return nullptr;
    a_pEntry->m_pObject = a_pSource->m_pObject;
    a_pEntry->m_pPartner = a_pSource->m_pPartner;
    a_pEntry->m_fLinger = a_pSource->m_fLinger;
    a_pEntry->m_fDuration = a_pSource->m_fDuration;
    a_pEntry->m_ui32Renewed = a_pSource->m_ui32Renewed;
    a_pEntry->m_pNext = nullptr;
    return a_pEntry;
}

bool AddTimedContact(CKTimedContact** a_ppList, void* a_pObject, void* a_pPartner, float a_fLinger,
                     float a_fDuration) {
    bool bPartnerTaken = false;
    for (CKTimedContact* pEntry = *a_ppList; pEntry; pEntry = pEntry->m_pNext) {
        if (pEntry->m_pObject == a_pObject) {
            // Renewal sets the mark alone; neither timer is restarted from the new arguments.
            pEntry->m_ui32Renewed = 1;
            return false;
        }
        // The search goes on after a partner match, since a later entry may still hold the same
        // object.
        if (pEntry->m_pPartner == a_pPartner) bPartnerTaken = true;
    }
    const CKTimedContact source{a_pObject, a_pPartner, a_fLinger, a_fDuration, 1, nullptr};
    CKTimedContact* pEntry = CopyTimedContact(static_cast<CKTimedContact*>(EntryPool().Take()), &source);
    if (!pEntry) return false;
    pEntry->m_pNext = *a_ppList;
    *a_ppList = pEntry;
    // True means a new object whose partner had no entry yet. With a known partner the entry is
    // still added, but the answer is false, as it is for a renewal or a failed allocation.
    return !bPartnerTaken;
}

void UpdateTimedContacts(CKTimedContact** a_ppList, const CKTimer* a_pFrame) {
    // Points at the link that leads to the entry, so removing the head needs no special case.
    CKTimedContact** ppLink = a_ppList;
    while (CKTimedContact* pEntry = *ppLink) {
        if (a_pFrame) {
            const float fDelta = a_pFrame->GetDelta(0);
            RunTimer(&pEntry->m_fLinger, fDelta);
            RunTimer(&pEntry->m_fDuration, fDelta);
        } else {
            // Without a frame both timers become unset, so Keeps retains exactly the entries
            // renewed since the last update.
            pEntry->m_fLinger = kTimedContactUnset;
            pEntry->m_fDuration = kTimedContactUnset;
        }
        if (Keeps(*pEntry)) {
            pEntry->m_ui32Renewed = 0;
            ppLink = &pEntry->m_pNext;
        } else {
            *ppLink = pEntry->m_pNext;
            EntryPool().Free(pEntry);
        }
    }
}

void ClearTimedContacts(CKTimedContact** a_ppList) {
    while (CKTimedContact* pEntry = *a_ppList) {
        *a_ppList = pEntry->m_pNext;
        // The list head has already moved on, so the entry's link is not read after it is freed.
        EntryPool().Free(pEntry);
    }
}
