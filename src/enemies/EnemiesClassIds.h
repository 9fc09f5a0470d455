/*
 * Lists the enemies' classes once, as rows of an X-macro, and builds from them a table that can be
 * read while compiling. A row holds a class name, two numbers and whether the class is concrete or
 * abstract; no pair of numbers occurs twice in the list. The table is then checked against ten
 * other class tables, so a failed check stops the build instead of showing up at run time.
 */
#pragma once
// The class identities of the enemies: the enemy group, its fight zones, the enemy hooks
// and the enemies' parameter components.
#include "puzzles/PuzzlesClassIds.h"

// clang-format off
#define K_ENEMIES_CLASS_IDS(X)                        \
    X(CKHkY6Enemy,            2,   25, concrete)      \
    X(CKHkY6EnemyBase,        2,   80, abstract)      \
    X(CKGrpY6EnemyBase,       4,   39, abstract)      \
    X(CKGrpY6Enemy,           4,   94, concrete)      \
    X(CKGrpFightZone,         4,   95, concrete)      \
    X(CKGrpSquad,             4,   24, concrete)      \
    X(CKGrpPoolSquad,         4,   44, concrete)      \
    X(CKFightZoneSectorGrpRoot, 4, 100, concrete)     \
    X(CKEnemyCpnt,            6,    6, concrete)      \
    X(CKEnemySectorCpnt,      6,   14, concrete)      \
    X(CKY6EnemyCpnt,          6,   36, concrete)      \
    X(CKFightZoneCpnt,        6,   55, abstract)      \
    X(CKY6FightZoneCpnt,      6,   56, concrete)      \
    X(CKHkMoveCpnt,          12,  192, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kEnemiesClassTable, K_ENEMIES_CLASS_IDS, K_NO_CLASSES);
// These checks cost nothing at run time. A class table added later is not compared with this one
// until it gets a line of its own here.
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kEffectsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEnemiesClassTable, kPuzzlesClassTable));
