#pragma once
// The class identities of the graphics subsystem.
#include "core/objects/CoreClassIds.h"

// clang-format off
#define K_GRAPHICS_CLASS_IDS(X)                                      \
    /* shaders */                                                    \
    X(CShaderManager,     13,   61, concrete)

// Kept by the core, which creates the graphics manager by identifier.
#define K_GRAPHICS_CLASS_IDS_FROM_BELOW(X) \
    X(CKGraphic)
// clang-format on

K_DEFINE_CLASS_TABLE(kGraphicsClassTable, K_GRAPHICS_CLASS_IDS, K_GRAPHICS_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGraphicsClassTable, kCoreClassTable));
