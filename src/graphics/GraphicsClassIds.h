#pragma once
// The class identities of the graphics subsystem.
#include "core/objects/CoreClassIds.h"

// clang-format off
#define K_GRAPHICS_CLASS_IDS(X) \
    K_GRAPHICS_SHADER_CLASS_IDS(X) \
    K_GRAPHICS_TEXTURE_CLASS_IDS(X)

// The shader manager.
#define K_GRAPHICS_SHADER_CLASS_IDS(X)                               \
    X(CShaderManager,     13,   61, concrete)

// Texture dictionaries and the graphics module's error class.
#define K_GRAPHICS_TEXTURE_CLASS_IDS(X)                              \
    X(CTextureDictionary,  9,    2, concrete)                        \
    X(CKGLError,          14,    1, concrete)

// Kept by the core, which creates the graphics manager by identifier.
#define K_GRAPHICS_CLASS_IDS_FROM_BELOW(X) \
    X(CKGraphic)
// clang-format on

K_DEFINE_CLASS_TABLE(kGraphicsClassTable, K_GRAPHICS_CLASS_IDS, K_GRAPHICS_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGraphicsClassTable, kCoreClassTable));
