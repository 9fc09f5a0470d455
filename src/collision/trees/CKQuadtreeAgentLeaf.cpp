/*
 * Registers the leaf agent, whose bounds update just clears its dirty flag.
 */
#include "collision/trees/CKQuadtreeAgentLeaf.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadtreeAgentLeaf);
