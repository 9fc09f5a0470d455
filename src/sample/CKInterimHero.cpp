/*
 * Registers the class; the hero's own methods are inline in its header.
 */
#include "sample/CKInterimHero.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKInterimHero);
