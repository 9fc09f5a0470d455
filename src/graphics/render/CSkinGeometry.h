#pragma once
// A skinned atomic. Its skinning is the kit's; this class only adjusts how the geometry
// is kept on some adapters.
#include "graphics/render/CGeometry.h"

class CSkinGeometry : public CGeometry {
    K_DECLARE_CLASS(CSkinGeometry, CGeometry)
public:
    // The adapter vendor whose drivers need the skinned positions kept dynamic.
    static constexpr uint32_t kDynamicPositionsVendor = 0x1002;

    int AfterLoad(int a_iKind) override;
};
