#pragma once
// The class identities of the two-dimensional interface framework.
#include "enemies/EnemiesClassIds.h"

// clang-format off
// Interface movies: the movie, its elements, hot spots and the events of its messages.
#define K_UI_FLASH_CLASS_IDS(X)                        \
    X(CKFlashUI,              13,   27, concrete)      \
    X(CKFlashElementBase,     13,   29, abstract)      \
    X(CKFlashAnimation,       13,   30, concrete)      \
    X(CKFlashText,            13,   31, concrete)      \
    X(CKFlashMessageBase,     13,   32, abstract)      \
    X(CKFlashMessageIn,       13,   33, concrete)      \
    X(CKFlashMessageOut,      13,   34, concrete)      \
    X(CKFlashEventBase,       13,   35, abstract)      \
    X(CFlashHotSpot,          13,   48, concrete)      \
    X(CKFlashPlaySoundEvent,  12,  185, concrete)      \
    X(CKFlashStartEventEvent, 12,  183, concrete)

// The retained two-dimensional objects and their scenes.
#define K_UI_2D_CLASS_IDS(X)                           \
    X(CObject2dBase,          13,    9, abstract)      \
    X(CButton2dBase,          13,   11, abstract)      \
    X(CColorTextButton2d,     13,   12, concrete)      \
    X(CBillboard2d,           13,   15, concrete)      \
    X(CMenuManager,           13,   17, concrete)      \
    X(CContainer2d,           13,   19, concrete)      \
    X(CScene2d,               13,   20, concrete)      \
    X(CBillboardList2d,       13,   22, concrete)      \
    X(CText2d,                13,   23, concrete)      \
    X(CBillboardButton2d,     13,   25, concrete)

// The two bases of every page (menus, option pages, the message box's page and the
// in-game displays) and the widgets pages select and press.
#define K_UI_PAGE_CLASS_IDS(X)                         \
    X(CKMenuRoot,             12,  460, abstract)      \
    X(CKMenuBase,             12,   69, abstract)      \
    X(CKInterfaceWidget,      12,  399, abstract)      \
    X(CKInterfaceButton,      12,  396, concrete)      \
    X(CKInterfaceButtonDouble, 12, 397, concrete)      \
    X(CKInterfaceScrollingMenu, 12, 398, concrete)     \
    X(CKMenuMessageBox,       12,  461, concrete)      \
    X(CFlashMessageBox2d,     13,   52, concrete)

#define K_UI_CLASS_IDS(X) K_UI_FLASH_CLASS_IDS(X) K_UI_2D_CLASS_IDS(X) K_UI_PAGE_CLASS_IDS(X)

// Kept by graphics, which creates them by identifier.
#define K_UI_CLASS_IDS_FROM_BELOW(X) \
    X(CManager2d)                    \
    X(CKFlashManager)
// clang-format on

K_DEFINE_CLASS_TABLE(kUiClassTable, K_UI_CLASS_IDS, K_UI_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kEffectsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kPuzzlesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kUiClassTable, kEnemiesClassTable));
