/*
 * Registers the class with the class registry and does nothing more.
 */
#include "game/structure/CKY6GameBirdlime.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6GameBirdlime);
