#pragma once
// Lists of timed contacts: who touches whom, kept while the contact is renewed every frame
// and for a while after (the linger timer), at most as long as its duration. A list is
// the pointer to its first entry; entries come from one shared block pool.
#include <cstdint>

class CKTimer;

// A timer holding this value is not running.
inline constexpr float kTimedContactUnset = -1000.0f;

struct CKTimedContact {
    void* m_pObject;
    void* m_pPartner;
    float m_fLinger;    // seconds the entry outlives its last renewal
    float m_fDuration;  // seconds the entry may live while renewed
    uint32_t m_ui32Renewed;
    CKTimedContact* m_pNext;
};

// Renews the entry of the object (answering false) or pushes a new, renewed entry at the
// head; a new entry answers false too when another entry already has this partner, and
// when the pool has no room.
bool AddTimedContact(CKTimedContact** a_ppList, void* a_pObject, void* a_pPartner, float a_fLinger,
                     float a_fDuration);
// Once per frame: runs the timers on the frame's game time, or, without a frame, unsets
// them all; then keeps renewed entries until their duration runs out and the others while
// their linger timer runs.
void UpdateTimedContacts(CKTimedContact** a_ppList, const CKTimer* a_pFrame);
// Every field but the link, which is cleared; null entry answers null.
CKTimedContact* CopyTimedContact(CKTimedContact* a_pEntry, const CKTimedContact* a_pSource);
// Gives every entry back to the pool and empties the list.
void ClearTimedContacts(CKTimedContact** a_ppList);
