#pragma once
// The class identities of the puzzle mechanisms: push stacks and their group, pressure
// stones and their groups, push obstacles, push-kill hazards, the light puzzle's rays,
// mirrors, receptacles and component, the hero balls, their spawner and its component, the
// ball push stack, and the crumbly zones and theirs.
#include "effects/EffectsClassIds.h"

// clang-format off
#define K_PUZZLES_CLASS_IDS(X)                        \
    X(CKHkLightBase,            2,    2, abstract)    \
    X(CKHkLightRay,             2,    3, concrete)    \
    X(CKHkLightReceptacle,      2,    4, concrete)    \
    X(CKHkFixedMirror,          2,    5, concrete)    \
    X(CKHkOrientableMirror,     2,    8, concrete)    \
    X(CKHkPushStack,            2,   12, concrete)    \
    X(CKHkPressionStoneGroup,   2,   13, concrete)    \
    X(CKHkPressionStone,        2,   21, concrete)    \
    X(CKHkPushObstacle,         2,   33, concrete)    \
    X(CKHkPushStackType1,       2,   35, concrete)    \
    X(CKHkPushStackType2,       2,   36, concrete)    \
    X(CKHkPushKillObject,       2,   53, concrete)    \
    X(CKHkHeroBall,             2,   88, concrete)    \
    X(CKHkHeroBallSpawner,      2,   91, concrete)    \
    X(CKHkCrumblyZone,          2,  102, concrete)    \
    X(CKHkCrumblyZoneAnimated,  2,  230, concrete)    \
    X(CKGrpPushStack,           4,    9, concrete)    \
    X(CKCrumblyZoneCpnt,        6,    3, concrete)    \
    X(CKLightMecaCpnt,          6,    7, concrete)    \
    X(CKHeroBallSpawnerCpnt,    6,   30, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kPuzzlesClassTable, K_PUZZLES_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kPuzzlesClassTable, kEffectsClassTable));
