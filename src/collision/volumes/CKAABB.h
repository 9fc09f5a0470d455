#pragma once
// A box aligned with the world axes around its centre.
#include "collision/volumes/CKBoundingBox.h"

class CKAABB : public CKBoundingBox {
    K_DECLARE_CLASS(CKAABB, CKBoundingBox)
public:
    int32_t GetShapeType() const override { return SHAPE_AABB; }
};
