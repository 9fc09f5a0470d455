#pragma once
// The class identities of the gameplay framework: hooks, groups, components and services
// that the mechanisms, heroes and cameras build on.
#include "devices/DevicesClassIds.h"

// clang-format off
// The hook bases.
#define K_GAMEPLAY_HOOK_CLASS_IDS(X)                                 \
    X(CKSimpleHook,             2,   19, abstract)

// Motion parameters: impulse values, sine curves and two-dimensional curves.
#define K_GAMEPLAY_MOTION_CLASS_IDS(X)                               \
    X(CKImpulsionCpnt,          6,   32, concrete)                  \
    X(CKSinCurve2DCpnt,         6,   34, concrete)                  \
    X(CKCurve2DCpnt,            6,  363, concrete)

// Shakes: the quake description and its running instance.
#define K_GAMEPLAY_QUAKE_CLASS_IDS(X)                                \
    X(CKQuakeCpntUpdater,       6,   38, concrete)                  \
    X(CKQuakeCpnt,             12,  217, concrete)

// Mechanisms and their registry, bundles and the life service.
#define K_GAMEPLAY_LIFE_CLASS_IDS(X)                                 \
    X(CKServiceLife,            1,    1, concrete)                  \
    X(CKHook,                   2,   54, abstract)                  \
    X(CKGrpStorage,             4,    8, concrete)                  \
    X(CKGrpMecaBase,            4,   11, abstract)                  \
    X(CKGrpY6Meca,              4,   33, concrete)                  \
    X(CKGrpMecaLast,            4,   98, concrete)                  \
    X(CKMecaCpntBase,           6,   40, abstract)                  \
    X(CKMecaCpnt,               6,   43, concrete)

// The levels' general-purpose moving object.
#define K_GAMEPLAY_DYNAMIC_OBJECT_CLASS_IDS(X)                       \
    X(CKHkDynamicObject,        2,  231, concrete)

// Bonuses: the basic bonus hook, the bonus group and its pools; the world devices'
// bonus component, which the pools and hooks read and test for by kind.
#define K_GAMEPLAY_BONUS_CLASS_IDS(X)                                \
    X(CKHkBonusBase,            2,  113, abstract)                  \
    X(CKHkBasicBonus,           2,  114, concrete)                  \
    X(CKGrpBonusPool,           4,   61, concrete)                  \
    X(CKGrpBonus,               4,   92, concrete)                  \
    X(CKBonusCpntBase,          6,   24, abstract_for_higher)       \
    X(CKBonusCpnt,              6,   22, concrete_for_higher)

// The bonus service, its distribution shapes and the bonus data that names a burst.
#define K_GAMEPLAY_BONUS_SERVICE_CLASS_IDS(X)                        \
    X(CKSrvBonus,               1,    7, concrete)                  \
    X(CKSrvBonusBase,           1,    8, abstract)                  \
    X(CKBonusData,              6,   26, concrete)                  \
    X(CKBonusConfigType,       12,  178, abstract)                  \
    X(CKBonusConfigTypeCone,   12,  180, concrete)                  \
    X(CKBonusConfigTypeStar,   12,  190, concrete)

// Level hooks: physics particles, counter displays, hero zones and potion spawners.
#define K_GAMEPLAY_LEVEL_HOOK_CLASS_IDS(X)                           \
    X(CKHkHeroActivator,        2,  104, concrete)                  \
    X(CKHkPxObject,             2,  107, concrete)                  \
    X(CKHkCounterWithDisplay,   2,  126, concrete)                  \
    X(CKHkY6PotionSpawner,      2,  127, concrete)

// The groups that organise a level: a plain container, the managers' root group and the
// level potion.
#define K_GAMEPLAY_LEVEL_CLASS_IDS(X)                                \
    X(CKGrpY6LevelPotion,       4,   35, concrete)                  \
    X(CKGrpLevelManager,        4,   89, concrete)                  \
    X(LevelManagerKind,         4,   93, kind)                      \
    X(CKCommonBaseGroup,        4,   99, concrete)

// Beacons, avoidance and the item groups placed on beacons.
#define K_GAMEPLAY_BEACON_CLASS_IDS(X)                               \
    X(CKSrvAvoidance,           1,    9, concrete)                  \
    X(CKSrvBeacon,              1,   11, concrete)                  \
    X(CKHkItemBase,             2,  267, abstract)                  \
    X(CKGrpItemBase,            4,  101, abstract)                  \
    X(CKMarkerBeacon,          12,  214, concrete)

// The level designers' generic character and the stops of its paths.
#define K_GAMEPLAY_CHARACTER_CLASS_IDS(X)                            \
    X(CKHkMovableCharacter,     2,  208, concrete)                  \
    X(CKPathStepCpnt,           6,   17, concrete)

#define K_GAMEPLAY_CLASS_IDS(X) \
    K_GAMEPLAY_CHARACTER_CLASS_IDS(X) \
    K_GAMEPLAY_HOOK_CLASS_IDS(X) \
    K_GAMEPLAY_BEACON_CLASS_IDS(X) \
    K_GAMEPLAY_BONUS_CLASS_IDS(X) \
    K_GAMEPLAY_BONUS_SERVICE_CLASS_IDS(X) \
    K_GAMEPLAY_LEVEL_HOOK_CLASS_IDS(X) \
    K_GAMEPLAY_LEVEL_CLASS_IDS(X) \
    K_GAMEPLAY_MOTION_CLASS_IDS(X) \
    K_GAMEPLAY_QUAKE_CLASS_IDS(X) \
    K_GAMEPLAY_LIFE_CLASS_IDS(X) \
    K_GAMEPLAY_DYNAMIC_OBJECT_CLASS_IDS(X)

#define K_GAMEPLAY_CLASS_IDS_FROM_BELOW(X) \
    X(CKBundle)
// clang-format on

K_DEFINE_CLASS_TABLE(kGameplayClassTable, K_GAMEPLAY_CLASS_IDS, K_GAMEPLAY_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameplayClassTable, kDevicesClassTable));
