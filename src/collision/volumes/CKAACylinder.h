/*
 * Declares a cylinder volume that stays upright: its world box uses the frame's position and
 * ignores its rotation.
 */
#pragma once
// A vertical cylinder centred on the frame position.
#include "collision/volumes/CKBoundingVolume.h"

class CKAACylinder : public CKBoundingVolume {
    K_DECLARE_CLASS(CKAACylinder, CKBoundingVolume)
public:
    CKAACylinder();
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int32_t GetShapeType() const override { return SHAPE_CYLINDER; }

    float m_fRadius;
    // Measured from the centre, so the full height is twice this.
    float m_fHalfHeight;
};
