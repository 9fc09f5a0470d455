/*
 * Turns one collision query into a point on the ground, and joins that drop to the path-finding
 * service: the node gives the height to drop from, and the ground point found decides the new
 * node.
 */
#include "gameplay/GroundHelpers.h"

#include "gameplay/interfaces/CKSrvPathFindingInterface.h"

void GetContactPoint(const CKGroundContact* a_pContact, const CVector3* a_pFallback, CVector3* a_pOut) {
    if (a_pContact->m_pGround)
        a_pContact->GetWorldPoint(a_pOut);
    else
        *a_pOut = *a_pFallback;
}

bool DropToGround(CKGroundContact* a_pContact, CVector3* a_pPosition, const CKCollisionFilter* a_pFilter) {
    srv_collision::FindGround(a_pFilter ? a_pFilter : &kDropFilter, a_pContact, a_pPosition, 1);
    if (a_pContact->m_i32State == CKGroundContact::STATE_CLIMB ||
        a_pContact->m_i32State == CKGroundContact::STATE_NO_GROUND)
        return false;
    CVector3 point;
    GetContactPoint(a_pContact, a_pPosition, &point);
    point.y -= kDropSink;
    *a_pPosition = point;
    return true;
}

bool ProbeGroundInPathCell(CKGroundContact* a_pContact, CVector3* a_pPoint, int16_t* a_pi16Node, bool* a_pbSameNode) {
    float fTop = 0.0f;
    if (!srv_pathfinding::GetNodeMaxHeight(*a_pi16Node, &fTop)) return false;
    // Only x and z come from the caller; its own height has no influence on the drop.
    CVector3 point{a_pPoint->x, fTop, a_pPoint->z};
    if (!DropToGround(a_pContact, &point, nullptr)) return false;
    *a_pPoint = point;
    const int16_t i16Before = *a_pi16Node;
    srv_pathfinding::Locate(a_pPoint, a_pi16Node);
    // By now the point has already moved, so this failure leaves the caller with the ground point
    // and node -1, and *a_pbSameNode unwritten.
    if (*a_pi16Node == -1) return false;
    if (a_pbSameNode) *a_pbSameNode = *a_pi16Node == i16Before;
    return true;
}
