/*
 * Restarts a sphere's motion on load and, while kFlagTrackMotion is set, measures at each update
 * how far its centre has moved.
 */
#include "collision/volumes/CKDynamicBoundingSphere.h"

#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDynamicBoundingSphere);

CKDynamicBoundingSphere::CKDynamicBoundingSphere()
    : m_Displacement{0.0f, 0.0f, 0.0f}, m_PreviousCentre{0.0f, 0.0f, 0.0f}, m_CurrentCentre{0.0f, 0.0f, 0.0f} {}

int CKDynamicBoundingSphere::Load(CKStream* a_pStream, int a_iKind) {
    CKBoundingVolume::Load(a_pStream, a_iKind);
    m_Displacement = {0.0f, 0.0f, 0.0f};
    m_CurrentCentre = CurrentWorldPosition();
    // Equal centres keep the first tracked displacement from being measured from the origin.
    m_PreviousCentre = m_CurrentCentre;
    return 1;
}

void CKDynamicBoundingSphere::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera,
                                     int a_iDistanceCull, float a_fMaxDistanceSq) {
    CSGLeaf::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
    if (!(m_ui8Flags & kFlagTrackMotion)) return;
    const CVector3* pWorld = GetCentre();
    // The old centre must be kept before m_CurrentCentre is overwritten: x of 1, then 4, gives a
    // displacement of 3.
    m_PreviousCentre = m_CurrentCentre;
    Vector3Subtract(&m_Displacement, pWorld, &m_PreviousCentre);
    m_CurrentCentre = *pWorld;
}
