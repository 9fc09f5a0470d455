#pragma once
// The class identities of the heroes: the hero hook, the hero group, its twister and the
// level hooks that steer the heroes by zones.
#include "collision/CollisionClassIds.h"

// clang-format off
#define K_HEROES_CLASS_IDS(X)                       \
    X(CKHkY6HeroBase,          2,  217, abstract)   \
    X(CKHkY6Hero,              2,  117, concrete)   \
    X(CKGrpY6HeroBase,         4,   85, abstract)   \
    X(CKGrpY6Hero,             4,   32, concrete)   \
    X(CKHkTrackerManager,      2,   61, concrete)   \
    X(CKHkY6SeparationManager, 2,  145, concrete)   \
    X(CKHkY6PassManager,       2,  149, concrete)   \
    X(CKY6HeroTwisterCpnt,     6,   68, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kHeroesClassTable, K_HEROES_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kHeroesClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kHeroesClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kHeroesClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kHeroesClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kHeroesClassTable, kCollisionClassTable));
