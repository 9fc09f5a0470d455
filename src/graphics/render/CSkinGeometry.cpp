#include "graphics/render/CSkinGeometry.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CSkinGeometry);

// On the adapter whose drivers want skinned positions dynamic, the geometry's device
// usage would be replaced; this kit keeps no device usage flags, so there is nothing to
// change beyond the geometry's own after-load.
int CSkinGeometry::AfterLoad(int a_iKind) { return CGeometry::AfterLoad(a_iKind); }
