/*
 * Puts the default player class into the engine's class registry.
 */
#include "core/structure/CKDefaultPlayer.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKDefaultPlayer);
