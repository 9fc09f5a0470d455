#pragma once
// An axis-aligned box with the movement the swept test uses (flag bit 5); the
// displacement comes from the level and the volume never changes it.
#include "collision/volumes/CKAABB.h"

class CKDynamicAABB : public CKAABB {
    K_DECLARE_CLASS(CKDynamicAABB, CKAABB)
public:
    CKDynamicAABB();
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int32_t GetShapeType() const override { return (m_ui8Flags & kFlagSwept) ? SHAPE_SWEPT_AABB : SHAPE_AABB; }

    CVector3 m_Displacement;
};
