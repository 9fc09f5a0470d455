#pragma once
// A skinned atomic. Its skinning is the kit's. On the adapter whose drivers want skinned
// positions dynamic (vendor 0x1002) the geometry's device usage would change after
// loading; this kit instances every geometry the same way and keeps no usage flags, so
// the class adds nothing to CGeometry but its identity.
#include "graphics/render/CGeometry.h"

class CSkinGeometry : public CGeometry {
    K_DECLARE_CLASS(CSkinGeometry, CGeometry)
};
