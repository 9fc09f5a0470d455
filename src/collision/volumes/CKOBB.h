#pragma once
// A box turned with its frame's world matrix.
#include "collision/volumes/CKBoundingBox.h"

class CKOBB : public CKBoundingBox {
    K_DECLARE_CLASS(CKOBB, CKBoundingBox)
public:
    int32_t GetShapeType() const override { return SHAPE_OBB; }
};
