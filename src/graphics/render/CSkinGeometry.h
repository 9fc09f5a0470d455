#pragma once
// A skinned atomic. Its skinning is the kit's. On the adapter whose drivers want skinned
// positions dynamic (vendor 0x1002) the geometry's device usage becomes that alone after
// loading.
#include "graphics/render/CGeometry.h"

class CSkinGeometry : public CGeometry {
    K_DECLARE_CLASS(CSkinGeometry, CGeometry)
public:
    int AfterLoad(int a_iKind) override;
};
