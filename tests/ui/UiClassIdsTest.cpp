// The interface's classes and those below them, as the ui suite links them.
#include <gtest/gtest.h>

#include "support/core/ClassTables.h"
#include "ui/UiClassIds.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfTheInterfaceAndBelowIsCreatedByIdentifier) {
    // The check sees just the tables named in this list, from core up to ui. A further module
    // linked into this suite needs its own view added here, or its classes go unnoticed by the
    // comparison with the registry.
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable), ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable), ViewOf("effects", kEffectsClassTable), ViewOf("puzzles", kPuzzlesClassTable), ViewOf("enemies", kEnemiesClassTable), ViewOf("ui", kUiClassTable)});
}
