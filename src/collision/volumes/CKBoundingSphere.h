#pragma once
// A sphere of the bounding radius around the frame position.
#include "collision/volumes/CKBoundingVolume.h"

class CKBoundingSphere : public CKBoundingVolume {
    K_DECLARE_CLASS(CKBoundingSphere, CKBoundingVolume)
public:
    int32_t GetShapeType() const override { return SHAPE_SPHERE; }
};
