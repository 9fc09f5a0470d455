/*
 * Registers the class; its behaviour comes from its base.
 */
#include "core/loc/CKTrcText.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKTrcText);
