#include "game/menus/CKY6MenuMain.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKY6MenuMain);
K_REGISTER_CLASS(CKY6MenuMain_PC);
