/*
 * Registers the plain container group class with the class registry.
 */
#include "gameplay/level/CKCommonBaseGroup.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCommonBaseGroup);
