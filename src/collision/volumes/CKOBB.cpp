/*
 * Registers the oriented box class; its shape type comes from the header.
 */
#include "collision/volumes/CKOBB.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKOBB);
