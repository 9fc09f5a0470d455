/*
 * Registers CKY6GameTalc with the class registry and defines nothing else.
 */
#include "game/structure/CKY6GameTalc.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6GameTalc);
