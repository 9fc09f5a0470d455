// The enemies' classes and those below them, as the enemies suite links them.
#include <gtest/gtest.h>

#include "enemies/EnemiesClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

// Checks that the class registry holds every class listed in the eleven class tables, from core up
// to the enemies: each table is paired with its module's name, and one shared helper receives the
// whole list and does the checking in a single call.
TEST(ClassTables, EveryClassOfTheEnemiesAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable),
                                         ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable),
                                         ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable)});
}
