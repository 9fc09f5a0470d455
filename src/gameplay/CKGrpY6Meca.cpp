/*
 * Registers CKGrpY6Meca with the class registry; CKGrpMecaBase supplies its behaviour.
 */
#include "gameplay/CKGrpY6Meca.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKGrpY6Meca);
