#pragma once
// A plain collision mesh in world space: it answers ray casts only. Its ray test shrinks
// every triangle and the segment a little, so a ray that grazes an edge, or starts or
// ends on the surface, does not hit it.
#include "collision/grounds/CCollisionObject.h"

class CCollisionMesh : public CCollisionObject {
    K_DECLARE_CLASS(CCollisionMesh, CCollisionObject)
public:

    // Writes the geometry block size.
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override;
};
