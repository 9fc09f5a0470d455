/*
 * Registers the axis-aligned box, whose data is read by its base.
 */
#include "collision/volumes/CKAABB.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKAABB);
