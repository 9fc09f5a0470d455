/*
 * Registers CKDefaultPlayer with the class registry and defines nothing else.
 */
#include "core/CKDefaultPlayer.h"

#include "core/CKClassRegistry.h"

K_REGISTER_CLASS(CKDefaultPlayer);
