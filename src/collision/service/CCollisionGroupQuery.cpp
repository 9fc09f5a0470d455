/*
 * Resolves the stored slot, group and member numbers to volumes through global tables, giving null
 * while a table is not set; the numbers must lie within their tables.
 */
#include "collision/service/CCollisionGroupQuery.h"

#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/service/CollisionPassRecords.h"

CKBoundingVolume* CCollisionGroupQuery::GetVolume() const {
    return g_pCollisionSphereSlots ? g_pCollisionSphereSlots[m_ui8Slot].m_pVolume : nullptr;
}

CKBoundingVolume* CCollisionGroupQuery::GetOtherVolume() const {
    return g_pCollisionGroups ? g_pCollisionGroups[m_ui16Group].m_apMembers[m_ui8Member] : nullptr;
}
