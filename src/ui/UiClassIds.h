#pragma once
// The class identities of the two-dimensional interface framework.
#include "collision/CollisionClassIds.h"

// clang-format off
// The two bases of every page: menus, option pages, the message box's page and the
// in-game displays.
#define K_UI_CLASS_IDS(X)                       \
    X(CKMenuRoot,         12,  460, abstract)  \
    X(CKMenuBase,         12,   69, abstract)
// clang-format on

K_DEFINE_CLASS_TABLE(kUiClassTable, K_UI_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kCollisionClassTable));
