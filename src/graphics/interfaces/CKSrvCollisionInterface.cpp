/*
 * Lets the layers below collision query and steer the collision service without holding it, and
 * implements the contact record that ground queries fill. Each wrapper looks the service up per
 * call and gives a neutral answer or does nothing when there is none; those that take a volume or
 * path treat a null one the same way. A contact on a moving ground is stored in that ground's
 * space, and the getters convert it with the ground's matrix at the time of the call.
 */
#include "graphics/interfaces/CKSrvCollisionInterface.h"

#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"

CKSrvCollisionInterface* GetSrvCollisionInterface() {
    return dynamic_cast<CKSrvCollisionInterface*>(CKYellowPages::GetSrvCollision());
}

// The normal, point and distance keep their old values, so they mean nothing until HasGround is
// true again.
void CKGroundContact::Reset() {
    m_pGround = nullptr;
    m_i32Triangle = -1;
    m_i32State = STATE_NO_GROUND;
    m_ui8Sector = 0;
}

void CKGroundContact::GetWorldPoint(CVector3* a_pOut) const {
    // A null matrix covers both no ground and a fixed ground; either way the stored point is
    // copied unchanged.
    const CMatrix* pMatrix = m_pGround ? m_pGround->GetMovingMatrix() : nullptr;
    if (pMatrix)
        pMatrix->TransformPoints(a_pOut, &m_Point, 1);
    else
        *a_pOut = m_Point;
}

void CKGroundContact::GetWorldNormal(CVector3* a_pOut) const {
    const CMatrix* pMatrix = m_pGround ? m_pGround->GetMovingMatrix() : nullptr;
    // A normal is a direction, hence TransformVectors here where the point takes TransformPoints.
    if (pMatrix)
        pMatrix->TransformVectors(a_pOut, &m_Normal, 1);
    else
        *a_pOut = m_Normal;
}

const CCollisionTriangle* CKGroundContact::GetCachedTriangle() const {
    // Reset leaves the index at -1, which stops here; an index past the ground's triangles gets
    // its null from GetTriangleRecord.
    if (!m_pGround || m_i32Triangle < 0) return nullptr;
    return m_pGround->GetTriangleRecord(m_i32Triangle);
}

namespace srv_collision {

void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                int32_t a_i32Count) {
    if (CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface()) {
        pCollision->FindGround(a_pFilter, a_pContacts, a_pPoints, a_i32Count);
        return;
    }
    // Callers keep contacts between frames, so without this reset an earlier ground would pass for
    // a fresh result.
    for (int32_t i = 0; i < a_i32Count; ++i) a_pContacts[i].Reset();
}

bool RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    // Without a service a_pNormal stays unwritten, so read it only after true.
    return pCollision && pCollision->RayCastWalls(a_pFrom, a_pTo, a_pNormal);
}

void ActivateVolume(CKObject* a_pVolume) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    if (pCollision && a_pVolume) pCollision->ActivateVolume(a_pVolume);
}

void DeactivateVolume(CKObject* a_pVolume) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    if (pCollision && a_pVolume) pCollision->DeactivateVolume(a_pVolume);
}

void PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    if (pCollision && a_pVolume) pCollision->PlaceVolume(a_pVolume, a_pCentre, a_fRadius);
}

bool VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    return pCollision && a_pVolume && pCollision->VolumeContains(a_pVolume, a_pPoint);
}

void ResumeVolume(CKObject* a_pVolume) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    if (pCollision && a_pVolume) pCollision->ResumeVolume(a_pVolume);
}

void SuspendVolume(CKObject* a_pVolume) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    if (pCollision && a_pVolume) pCollision->SuspendVolume(a_pVolume);
}

uint32_t GetVolumeContacts(CKObject* a_pVolume, CKVolumeContact* a_pOut, uint32_t a_ui32Max) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    // The && binds tighter than the ?:, so a null on either side gives 0 and leaves a_pOut
    // untouched.
    return pCollision && a_pVolume ? pCollision->GetVolumeContacts(a_pVolume, a_pOut, a_ui32Max) : 0;
}

// The correction is written even without a service, so a_pTo + *a_pCorrection still holds: a move
// to x = 5 ends at x = 5.
int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                 CVector3* a_pCorrection) {
    if (CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface())
        return pCollision->MoveCylinder(a_pFrom, a_pTo, a_fRadius, a_fHeight, a_pCorrection);
    *a_pCorrection = CVector3{0.0f, 0.0f, 0.0f};
    return 0;
}

float GetPathLength(CKObject* a_pPath) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    return pCollision && a_pPath ? pCollision->GetPathLength(a_pPath) : 0.0f;
}

bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition, CVector3* a_pTangent) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    // When either pointer is null, the position and tangent stay unwritten.
    return pCollision && a_pPath && pCollision->MovePathTo(a_pPath, a_fDistance, a_bSignal, a_pPosition, a_pTangent);
}

void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) {
    CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface();
    // Only the volume is tested: a null node is a valid request and goes through to the service.
    if (pCollision && a_pVolume) pCollision->AttachVolume(a_pVolume, a_pNode);
}

}  // namespace srv_collision
