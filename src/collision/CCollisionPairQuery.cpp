/*
 * Reads both volumes straight from the pair record and the contact's values through the inherited
 * lookups, using the contact number stored in the pair.
 */
#include "collision/CCollisionPairQuery.h"

#include "collision/CollisionPassRecords.h"

// The contact getters below take their index from here, so a null pair becomes kNoContact in one
// place and is not dereferenced.
uint8_t CCollisionPairQuery::Contact() const { return m_pPair ? m_pPair->m_ui8Contact : CKCollisionPair::kNoContact; }

CKBoundingVolume* CCollisionPairQuery::GetVolume() const { return m_pPair ? m_pPair->m_pFirst : nullptr; }

CKBoundingVolume* CCollisionPairQuery::GetOtherVolume() const { return m_pPair ? m_pPair->m_pSecond : nullptr; }

bool CCollisionPairQuery::HasContact() const { return HasContactAt(Contact()); }

bool CCollisionPairQuery::HasAllContactFlags(uint32_t a_ui32Mask) const {
    return (FieldsAt(Contact()) & a_ui32Mask) == a_ui32Mask;
}

bool CCollisionPairQuery::HasContactFlags(uint32_t a_ui32Value) const { return FieldsAt(Contact()) == a_ui32Value; }

float CCollisionPairQuery::GetTime() const { return TimeAt(Contact()); }

float CCollisionPairQuery::GetDepth() const { return DepthAt(Contact()); }

const CVector3* CCollisionPairQuery::GetNormal() const { return NormalAt(Contact()); }

const CVector3* CCollisionPairQuery::GetPoint() const { return PointAt(Contact()); }
