/*
 * Saves only the size of the geometry block, and narrows the base class's triangle test by the
 * same margin at both limits.
 */
#include "collision/grounds/CCollisionMesh.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CCollisionMesh);

int CCollisionMesh::Save(CKStream* a_pStream, int) {
    a_pStream->WriteU32(m_ui32GeometrySize);
    return 1;
}

bool CCollisionMesh::RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    return RayCastTriangles(a_pRay, a_pHit, a_ui8Cull, kRayMargin, 1.0f - kRayMargin);
}
