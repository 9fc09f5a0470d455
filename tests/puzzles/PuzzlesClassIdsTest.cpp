// The puzzle mechanisms' classes and those below them, as the puzzles suite links them.
#include <gtest/gtest.h>

#include "puzzles/PuzzlesClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

// Hands over ten tables in one list, from core up to puzzles, each paired with a short label.
// Classes enter this check only through their table, so the table of a further library has to be
// added here to be covered.
TEST(ClassTables, EveryClassOfThePuzzlesAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable),
                                         ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable),
                                         ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable)});
}
