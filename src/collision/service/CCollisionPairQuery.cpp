/*
 * Forwards to the pair record it points at; without a pair both volumes are null and the contact
 * is the no-contact number.
 */
#include "collision/service/CCollisionPairQuery.h"

#include "collision/service/CollisionPassRecords.h"

uint8_t CCollisionPairQuery::Contact() const { return m_pPair ? m_pPair->m_ui8Contact : CKCollisionPair::kNoContact; }

CKBoundingVolume* CCollisionPairQuery::GetVolume() const { return m_pPair ? m_pPair->m_pFirst : nullptr; }

CKBoundingVolume* CCollisionPairQuery::GetOtherVolume() const { return m_pPair ? m_pPair->m_pSecond : nullptr; }
