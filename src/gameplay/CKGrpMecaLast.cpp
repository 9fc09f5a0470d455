/*
 * Registers CKGrpMecaLast with the class registry; its methods are inline.
 */
#include "gameplay/CKGrpMecaLast.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKGrpMecaLast);
