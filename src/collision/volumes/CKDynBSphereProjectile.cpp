/*
 * Registers the pooled sphere class; its overrides sit in the header.
 */
#include "collision/volumes/CKDynBSphereProjectile.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDynBSphereProjectile);
