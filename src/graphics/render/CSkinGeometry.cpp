#include "graphics/render/CSkinGeometry.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CSkinGeometry);
