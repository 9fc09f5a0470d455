// The game's classes and those below them, as the game suite links them.
#include <gtest/gtest.h>

#include "game/manager/CKY6GameManager.h"
#include "game/GameClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfTheGameAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable), ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable), ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable), ViewOf("ui", kUiClassTable), ViewOf("game", kGameClassTable)});
}

// The loader takes the game file's manager only when it answers the game manager
// base's kind (category 12, class index 47).
TEST(ClassTables, TheGameManagerAnswersTheKindTheLoaderTestsFor) {
    CKY6GameManager manager;
    for (uint32_t id : {21452u, 3020u, 1022u, 12u}) EXPECT_TRUE(manager.IsKindOf(id)) << id;
    for (uint32_t id : {0u, 64u, 830u, 76u}) EXPECT_FALSE(manager.IsKindOf(id)) << id;
}
