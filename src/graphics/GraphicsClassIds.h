#pragma once
// The class identities of the graphics subsystem.
#include "core/objects/CoreClassIds.h"

// clang-format off
// The off-screen buffers and the screen post-effects.
#define K_GRAPHICS_POSTFX_CLASS_IDS(X)                               \
    X(CKPBuffer,              13,   13, concrete)                    \
    X(CPostFx,                13,   43, abstract)                    \
    X(CDistortionScreenFx,    13,   49, concrete)                    \
    X(CDistortionScreenData,  13,   50, concrete)                    \
    X(CColorizedScreenFx,     13,   51, concrete)                    \
    X(CColorizedScreenData,   12,   68, concrete)                    \
    X(CBlurData,              13,   10, concrete)                    \
    X(CPostRenderingFx,       13,   14, concrete)                    \
    X(CHDRData,               13,   21, concrete)                    \
    X(CLensFlareFx,           13,  109, concrete)                    \
    X(CLensFlareData,         13,  150, concrete)

#define K_GRAPHICS_CLASS_IDS(X) \
    K_GRAPHICS_POSTFX_CLASS_IDS(X) \
    K_GRAPHICS_SHADER_CLASS_IDS(X) \
    K_GRAPHICS_TEXTURE_CLASS_IDS(X) \
    K_GRAPHICS_SCENE_CLASS_IDS(X) \
    K_GRAPHICS_RENDERER_CLASS_IDS(X) \
    K_GRAPHICS_SHADOW_CLASS_IDS(X) \
    K_GRAPHICS_LIGHT_CLASS_IDS(X) \
    K_GRAPHICS_BACKGROUND_CLASS_IDS(X) \
    K_GRAPHICS_ANIM_CLASS_IDS(X) \
    K_GRAPHICS_SPECIAL_NODE_CLASS_IDS(X) \
    K_GRAPHICS_SPAWN_CLASS_IDS(X) \
    K_GRAPHICS_CLONE_CLASS_IDS(X)

// The shader manager.
#define K_GRAPHICS_SHADER_CLASS_IDS(X)                               \
    X(CShaderManager,     13,   61, concrete)

// Texture dictionaries and the graphics module's error class.
#define K_GRAPHICS_TEXTURE_CLASS_IDS(X)                              \
    X(CTextureDictionary,  9,    2, concrete)                        \
    X(CKGLError,          14,    1, concrete)

// Scene-graph nodes, geometries, materials and the renderable base.
#define K_GRAPHICS_SCENE_CLASS_IDS(X)                                \
    X(CParticleGeometry,  10,    1, concrete)                        \
    X(CGeometry,          10,    2, concrete)                        \
    X(CSkinGeometry,      10,    3, concrete)                        \
    X(CSGRootNode,        11,    1, concrete)                        \
    X(CNode,              11,    3, concrete)                        \
    X(CSGMovable,         11,    5, concrete)                        \
    X(CSGLeaf,            11,    8, concrete)                        \
    X(CSGBranch,          11,    9, concrete)                        \
    X(CMaterial,          12,  175, concrete)                        \
    X(CRendable,          13,   42, abstract)                        \
    X(CKSurfaceParticlesRendable, 13, 56, concrete)

// The renderer and its managers, and the managers of higher subsystems it creates.
#define K_GRAPHICS_RENDERER_CLASS_IDS(X)                             \
    X(CRenderer,          13,    1, concrete)                        \
    X(CLightManager,      13,   36, concrete)                        \
    X(CManager2d,         13,   16, concrete_for_higher)             \
    X(CKFlashManager,     13,   28, concrete_for_higher)             \
    X(CVideoManager,      13,   39, concrete_for_higher)

// The shadow service and the shadow parameters of its casters.
#define K_GRAPHICS_SHADOW_CLASS_IDS(X)                               \
    X(CKSrvShadow,         1,   12, concrete)                        \
    X(CKShadowCpnt,        6,   18, concrete)

// Scene lights, their components and the light sets they feed.
#define K_GRAPHICS_LIGHT_CLASS_IDS(X)                                \
    X(CSGLight,           11,   32, concrete)                        \
    X(CLightComponent,    12,   41, concrete)                        \
    X(CLightSet,          13,   37, concrete)

// The per-sector backgrounds, and the simple shapes that zones and display boxes are.
#define K_GRAPHICS_BACKGROUND_CLASS_IDS(X)                           \
    X(CBackgroundManager, 13,   26, concrete)                        \
    X(CMultiGeometryBasic, 12, 197, concrete)                        \
    X(CKDisplayBox,       12,  385, concrete)

// Animation banks, dictionaries and controllers, the animated node they drive and the
// chains that bend its bones.
#define K_GRAPHICS_ANIM_CLASS_IDS(X)                                 \
    X(CAnimationDictionary,     9,    1, concrete)                  \
    X(CAnimatedNode,           11,   21, concrete)                  \
    X(CAnimationManager,       13,    8, concrete)                  \
    X(CKAnmController,         13,   38, abstract)                  \
    X(CKAnmKeyFrameController, 13,   45, concrete)                  \
    X(CKBlenderController,     13,   53, concrete)                  \
    X(CSectorAnimation,        13,   55, concrete)                  \
    X(CKChain,                 13,    4, abstract)                  \
    X(CKIKChain,               13,    5, concrete)                  \
    X(CKAnimatedChain,         13,    6, concrete)

// The special scene nodes (sector and background roots, anchors, zones) and hot spots.
#define K_GRAPHICS_SPECIAL_NODE_CLASS_IDS(X)                         \
    X(CSGSectorRoot,      11,    2, concrete)                        \
    X(CSGAnchor,          11,    4, concrete)                        \
    X(CSGBkgRootNode,     11,   10, concrete)                        \
    X(CZoneNode,          11,   34, concrete)                        \
    X(CSGHotSpot,         12,  173, concrete)

// Spawn pools, the spawn manager the renderer creates, and the nodes that show the pools'
// instances.
#define K_GRAPHICS_SPAWN_CLASS_IDS(X)                                \
    X(CKSpawnPoolParams,       13,   24, concrete)                  \
    X(CSpawnManager,           13,   46, concrete)                  \
    X(CKSpawnPool,             13,   47, concrete)                  \
    X(CSpawnPoolRenderParam,   13,   57, concrete)                  \
    X(CSpawnNode,              11,   35, concrete)                  \
    X(CSpawnAnimatedNode,      11,   36, concrete)

// Crowds: the clone nodes and the manager that draws their players through the team toolkit.
#define K_GRAPHICS_CLONE_CLASS_IDS(X)                                \
    X(CClone,             11,   12, concrete)                        \
    X(CAnimatedClone,     11,   22, concrete)                        \
    X(CCloneManager,      13,    3, concrete)

// Kept by the core, which creates the graphics manager by identifier.
#define K_GRAPHICS_CLASS_IDS_FROM_BELOW(X) \
    X(CKGraphic)
// clang-format on

K_DEFINE_CLASS_TABLE(kGraphicsClassTable, K_GRAPHICS_CLASS_IDS, K_GRAPHICS_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGraphicsClassTable, kCoreClassTable));
