#pragma once
// The class identities of the sample game's stand-ins: the mechanisms and markers
// that its level places until the game's own classes come.
#include "world/WorldClassIds.h"

// clang-format off
// They take class indices from 1000 up, past every index the engine's classes use.
#define K_SAMPLE_CLASS_IDS(X)                      \
    X(CKHkShuttle,         2, 1000, concrete)     \
    X(CKHkBeaconMarker,    2, 1002, concrete)     \
    X(CKGrpBeaconMarkers,  4, 1003, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kSampleClassTable, K_SAMPLE_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kEffectsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kPuzzlesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kUiClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kGameClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kSampleClassTable, kWorldClassTable));
