#pragma once
// The class identities of the gameplay framework: hooks, groups, components and services
// that the mechanisms, heroes and cameras build on.
#include "devices/DevicesClassIds.h"

// clang-format off
// The hook bases.
#define K_GAMEPLAY_HOOK_CLASS_IDS(X)                                 \
    X(CKSimpleHook,             2,   19, abstract)

// Shakes: the quake description and its running instance.
#define K_GAMEPLAY_QUAKE_CLASS_IDS(X)                                \
    X(CKQuakeCpntUpdater,       6,   38, concrete)                  \
    X(CKQuakeCpnt,             12,  217, concrete)

#define K_GAMEPLAY_CLASS_IDS(X) \
    K_GAMEPLAY_HOOK_CLASS_IDS(X) \
    K_GAMEPLAY_QUAKE_CLASS_IDS(X)

#define K_GAMEPLAY_CLASS_IDS_FROM_BELOW(X)
// clang-format on

K_DEFINE_CLASS_TABLE(kGameplayClassTable, K_GAMEPLAY_CLASS_IDS, K_GAMEPLAY_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kDevicesClassTable));
