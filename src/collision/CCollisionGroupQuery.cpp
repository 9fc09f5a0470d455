/*
 * Resolves one reported contact from small stored indices: the slot leads to the sphere, the group
 * and member numbers lead to the other volume, and the contact number feeds the inherited lookups.
 */
#include "collision/CCollisionGroupQuery.h"

#include "collision/CKDynBSphereProjectile.h"
#include "collision/CollisionPassRecords.h"

CKBoundingVolume* CCollisionGroupQuery::GetVolume() const {
    return g_pCollisionSphereSlots ? g_pCollisionSphereSlots[m_ui8Slot].m_pVolume : nullptr;
}

CKBoundingVolume* CCollisionGroupQuery::GetOtherVolume() const {
    return g_pCollisionGroups ? g_pCollisionGroups[m_ui16Group].m_apMembers[m_ui8Member] : nullptr;
}

bool CCollisionGroupQuery::HasContact() const { return HasContactAt(m_ui8Contact); }

// Extra bits are allowed here: fields 0x7 pass a mask of 0x5, while HasContactFlags accepts only
// exactly 0x5. A mask of 0 passes.
bool CCollisionGroupQuery::HasAllContactFlags(uint32_t a_ui32Mask) const {
    return (FieldsAt(m_ui8Contact) & a_ui32Mask) == a_ui32Mask;
}

bool CCollisionGroupQuery::HasContactFlags(uint32_t a_ui32Value) const { return FieldsAt(m_ui8Contact) == a_ui32Value; }

float CCollisionGroupQuery::GetTime() const { return TimeAt(m_ui8Contact); }

float CCollisionGroupQuery::GetDepth() const { return DepthAt(m_ui8Contact); }

const CVector3* CCollisionGroupQuery::GetNormal() const { return NormalAt(m_ui8Contact); }

const CVector3* CCollisionGroupQuery::GetPoint() const { return PointAt(m_ui8Contact); }
