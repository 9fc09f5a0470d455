#pragma once
// The class identities of the gameplay framework: hooks, groups, components and services
// that the mechanisms, heroes and cameras build on.
#include "devices/DevicesClassIds.h"

// clang-format off
#define K_GAMEPLAY_CLASS_IDS(X)                    \
    X(CKSimpleHook,        2,   19, abstract)
// clang-format on

K_DEFINE_CLASS_TABLE(kGameplayClassTable, K_GAMEPLAY_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kDevicesClassTable));
