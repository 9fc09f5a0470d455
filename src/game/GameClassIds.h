/*
 * Lists the game's classes as rows of one macro, from which K_DEFINE_CLASS_TABLE builds
 * kGameClassTable. A row gives the class name, its two identity numbers and whether it is abstract
 * or concrete. CKGameManagerBase stands in a second list by name alone, without numbers. The table
 * is then checked against those of the other modules while compiling, so a forbidden clash of
 * identities stops the build instead of showing up when a file is loaded.
 */
#pragma once
// The class identities of the game manager, menus and in-game displays.
#include "ui/UiClassIds.h"

// clang-format off
#define K_GAME_CLASS_IDS(X)                        \
    X(CKCommonGameManager, 12, 236, abstract)     \
    X(CKY6GameManager,    12,  335, concrete)     \
    X(CKY6GameBirdCluster, 12, 114, concrete)     \
    X(CKY6GameBirdZone,   12,  115, concrete)     \
    X(CKY6GameStructure,  12,  337, concrete)     \
    X(CKY6GameSpawnPoint, 12,  338, concrete)     \
    X(CKY6GameModule,     12,  339, concrete)     \
    X(CKY6GameBirdlime,   12,  342, concrete)     \
    X(CKY6GameShield,     12,  343, concrete)     \
    X(CKY6GameTalc,       12,  344, concrete)     \
    X(CKY6GameLevel,      12,  354, concrete)     \
    X(CKY6Player,         12,  336, concrete)     \
    X(CKY6GameState,      12,  341, concrete)     \
    X(CKY6MenuLoadSave,   12,  428, concrete)     \
    X(CKY6MenuMain,       12,  374, concrete)     \
    X(CKY6MenuMain_PC,    12,  516, concrete)     \
    X(CKY6MenuPressStart, 12,  437, concrete)     \
    X(CKY6MenuLanguage,   12,  427, concrete)     \
    X(CKY6MenuNunchuk,    12,  479, concrete)     \
    X(CKY6MenuOptionOutGame, 12, 434, concrete)   \
    X(CKY6MenuOptionOutGamePC, 12, 501, concrete) \
    X(CKY6MenuPauseStory, 12,  436, concrete)     \
    X(CKY6MenuStory,      12,  446, concrete)     \
    X(CKY6InGameInterfaceHola, 12, 466, abstract)

// Kept by the core, whose loader tests the game file's manager for this kind.
#define K_GAME_CLASS_IDS_FROM_BELOW(X) \
    X(CKGameManagerBase)
// clang-format on

K_DEFINE_CLASS_TABLE(kGameClassTable, K_GAME_CLASS_IDS, K_GAME_CLASS_IDS_FROM_BELOW);
// Each assertion compares the game's table with one other table, so a table without a line here is
// not compared with it. A new module whose header is reachable from this one needs its own line.
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kCamerasClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kScriptingClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kEffectsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kPuzzlesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kEnemiesClassTable));
// The UI table comes from the header included at the top; the tables named above must also be
// visible through that single include.
static_assert(class_ids::SharesOnlyTakenIdentities(kGameClassTable, kUiClassTable));
