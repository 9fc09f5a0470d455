/*
 * Registers CKTrcText with the class registry and defines nothing else.
 */
#include "core/CKTrcText.h"

#include "core/CKClassRegistry.h"

K_REGISTER_CLASS(CKTrcText);
