/*
 * Registers CKGrpStorage with the class registry; its methods are inline.
 */
#include "gameplay/CKGrpStorage.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKGrpStorage);
