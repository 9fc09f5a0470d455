/*
 * Registers CKCommonBaseGroup with the class registry, with no further code.
 */
#include "gameplay/CKCommonBaseGroup.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCommonBaseGroup);
