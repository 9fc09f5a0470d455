/*
 * Turns contact numbers into contact data. The getters go through ContactAt, the one place that
 * tests the table and the range, and answer zero or a zero vector when it finds no record.
 */
#include "collision/service/CCollisionQuery.h"

#include "collision/service/CollisionPassRecords.h"

CKCollisionContact* g_pCollisionContacts = nullptr;
CKCollisionSphereSlot* g_pCollisionSphereSlots = nullptr;
CKCollisionGroup* g_pCollisionGroups = nullptr;

namespace {
constexpr uint8_t kContactRecords = 200;
// Handed out by address, so it must outlive the calls; thanks to it the vector getters do not
// return null.
const CVector3 kNoVector{0.0f, 0.0f, 0.0f};
}  // namespace

// Numbers 0 to 199 name records; the 201 of a pair that has not touched fails the range test and
// gives null.
const CKCollisionContact* CCollisionQuery::ContactAt(uint8_t a_ui8Contact) {
    return g_pCollisionContacts && a_ui8Contact < kContactRecords ? &g_pCollisionContacts[a_ui8Contact] : nullptr;
}

uint32_t CCollisionQuery::FieldsAt(uint8_t a_ui8Contact) {
    const CKCollisionContact* pContact = ContactAt(a_ui8Contact);
    return pContact ? pContact->m_ui32Flags & CKCollisionContact::kFieldMask : 0;
}

float CCollisionQuery::TimeAt(uint8_t a_ui8Contact) {
    const CKCollisionContact* pContact = ContactAt(a_ui8Contact);
    return pContact ? pContact->m_fTime : 0.0f;
}

float CCollisionQuery::DepthAt(uint8_t a_ui8Contact) {
    const CKCollisionContact* pContact = ContactAt(a_ui8Contact);
    return pContact ? pContact->m_fDepth : 0.0f;
}

// The pointer leads into the shared table, so it shows what the record holds when it is read, not
// when it was asked for.
const CVector3* CCollisionQuery::NormalAt(uint8_t a_ui8Contact) {
    const CKCollisionContact* pContact = ContactAt(a_ui8Contact);
    return pContact ? &pContact->m_Normal : &kNoVector;
}

const CVector3* CCollisionQuery::PointAt(uint8_t a_ui8Contact) {
    const CKCollisionContact* pContact = ContactAt(a_ui8Contact);
    return pContact ? &pContact->m_Point : &kNoVector;
}
