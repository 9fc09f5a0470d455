/*
 * Registers the page class; its behaviour is inherited from CKY6MenuMain.
 */
#include "game/menus/CKY6MenuMain_PC.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6MenuMain_PC);
