#pragma once
// The class identities of the visual effects: the pooled effect nodes and their data, the
// effect service, the scene-graph effect nodes and the particle components.
#include "scripting/ScriptingClassIds.h"

// clang-format off
#define K_EFFECTS_CLASS_IDS(X)                             \
    X(CKSrvFx,                     1,   14, concrete)      \
    X(CKParticlesCpnt,             6,   25, concrete)      \
    X(CParticlesNodeFx,           11,   19, concrete)      \
    X(CNodeFx,                    11,   20, abstract)      \
    X(CFogBoxNodeFx,              11,   26, concrete)      \
    X(CKNodeFx3d,                 12,   82, abstract)      \
    X(CKNodeFx,                   12,   85, abstract)      \
    X(CKNodeFx2d,                 12,   86, abstract)      \
    X(CKSrvFxParticlesAccessor,   12,  176, concrete)      \
    X(CKFxData,                   12,  193, abstract)      \
    X(CKInputIconNodeFx,          12,  278, concrete)      \
    X(CKInputIconFxData,          12,  279, concrete)      \
    X(CKTargetCursorNodeFx,       12,  280, concrete)      \
    X(CKTargetCursorFxData,       12,  281, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kEffectsClassTable, K_EFFECTS_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kScriptingClassTable));
