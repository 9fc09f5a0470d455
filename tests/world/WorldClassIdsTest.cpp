// The world devices' classes and those below them, as the world suite links them.
#include <gtest/gtest.h>

#include "support/core/ClassTables.h"
#include "world/WorldClassIds.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfTheWorldAndBelowIsCreatedByIdentifier) {
    // The tables of all fourteen modules go in together, since the check is on the registry as a
    // whole and not on the world's own classes. A module newly linked below the world needs its
    // table here for its classes to be checked.
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable), ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable), ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable), ViewOf("ui", kUiClassTable), ViewOf("game", kGameClassTable),
                                         ViewOf("world", kWorldClassTable)});
}
