/*
 * Registers the shield class; its behaviour comes from CKY6GamePickUpItem.
 */
#include "game/structure/CKY6GameShield.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6GameShield);
