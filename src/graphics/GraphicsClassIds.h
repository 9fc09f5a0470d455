#pragma once
// The class identities of the graphics subsystem.
#include "core/objects/CoreClassIds.h"

// clang-format off
#define K_GRAPHICS_CLASS_IDS(X)                                      \
    /* the renderer and its managers */                              \
    X(CRenderer,           13,    1, concrete)                       \
    X(CLightManager,       13,   36, concrete)                       \
    /* managers of higher subsystems that the renderer creates */    \
    X(CManager2d,          13,   16, concrete_for_higher)            \
    X(CKFlashManager,      13,   28, concrete_for_higher)            \
    X(CVideoManager,       13,   39, concrete_for_higher)

// Kept by the core, which creates the graphics manager by identifier.
#define K_GRAPHICS_CLASS_IDS_FROM_BELOW(X) \
    X(CKGraphic)
// clang-format on

K_DEFINE_CLASS_TABLE(kGraphicsClassTable, K_GRAPHICS_CLASS_IDS, K_GRAPHICS_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGraphicsClassTable, kCoreClassTable));
