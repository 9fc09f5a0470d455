/*
 * Registers the class; the group's own methods are inline in its header.
 */
#include "sample/CKInterimHeroGroup.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKInterimHeroGroup);
