// The sample's classes and those below them, as the sample suite links them.
#include <gtest/gtest.h>

#include "sample/runtime/SampleClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

// Hands the registry check one named view for each class table, from the core's up to the sample's
// own. The list is written by hand, so a table's classes are looked up only if it has a view here:
// a new table needs its own entry, with its header reachable from the includes.
TEST(ClassTables, EveryClassOfTheSampleAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable), ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable), ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable), ViewOf("ui", kUiClassTable),
                                         ViewOf("game", kGameClassTable), ViewOf("world", kWorldClassTable),
                                         ViewOf("sample", kSampleClassTable)});
}
