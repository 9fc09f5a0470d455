#pragma once
// A skinned atomic. Its skinning is the kit's: drawn through CGeometry::Draw, the atomic is
// posed from the bone hierarchy its owner gives it (by the device or the kit), and the
// screen-effect kinds skin its vertices into their own buffer. Without a hierarchy it has
// no pose: the kit draws it as stored, the effect kinds draw nothing. On the adapter whose
// drivers want skinned positions dynamic (vendor 0x1002) the geometry's device usage
// becomes that alone after loading.
#include "graphics/render/CGeometry.h"

class CSkinGeometry : public CGeometry {
    K_DECLARE_CLASS(CSkinGeometry, CGeometry)
public:
    int AfterLoad(int a_iKind) override;
};
