/*
 * Registers a shape class that adds no behaviour to its base.
 */
#include "graphics/scene/nodes/CKDisplayBox.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDisplayBox);
