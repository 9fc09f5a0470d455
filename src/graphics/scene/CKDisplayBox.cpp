/*
 * Registers CKDisplayBox with the class registry and defines no behaviour here.
 */
#include "graphics/scene/CKDisplayBox.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDisplayBox);
