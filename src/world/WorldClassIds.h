#pragma once
// The class identities of the world devices and pick-ups.
#include "game/GameClassIds.h"

// clang-format off
// The bonus component and the game's bonus pool; the component's identities are kept by
// the gameplay framework, whose pools and bonuses test for them.
#define K_WORLD_CLASS_IDS(X)                       \
    X(CKGrpY6BonusPool,    4,   31, concrete)

#define K_WORLD_CLASS_IDS_FROM_BELOW(X) \
    X(CKBonusCpntBase)                  \
    X(CKBonusCpnt)
// clang-format on

K_DEFINE_CLASS_TABLE(kWorldClassTable, K_WORLD_CLASS_IDS, K_WORLD_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kEffectsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kPuzzlesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kEnemiesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kWorldClassTable, kGameClassTable));
