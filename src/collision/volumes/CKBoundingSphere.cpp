/*
 * Registers the sphere, which adds no data to the base volume.
 */
#include "collision/volumes/CKBoundingSphere.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBoundingSphere);
