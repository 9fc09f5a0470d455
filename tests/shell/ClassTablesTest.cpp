// Every subsystem's classes in the binary that links them all, as the program does.
#include <gtest/gtest.h>

#include "support/core/ClassTables.h"
#include "sample/runtime/SampleClassIds.h"

using namespace testdata;

// The tables go in with one call, each under its subsystem's name. A subsystem that gets its own
// class table needs an entry here as well, otherwise this test says nothing about its classes,
// even if they are linked into the binary.
TEST(ClassTables, EveryClassOfTheProgramIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable), ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable), ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable), ViewOf("ui", kUiClassTable), ViewOf("game", kGameClassTable),
                                         ViewOf("world", kWorldClassTable), ViewOf("sample", kSampleClassTable)});
}
