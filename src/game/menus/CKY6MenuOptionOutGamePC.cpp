/*
 * Registers the page class; its behaviour is inherited from CKY6MenuOptionOutGame.
 */
#include "game/menus/CKY6MenuOptionOutGamePC.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6MenuOptionOutGamePC);
