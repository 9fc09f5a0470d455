// The visual effects' classes and those below them, as the effects suite links them.
#include <gtest/gtest.h>

#include "effects/EffectsClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

// Passes the class tables of nine layers, from core to effects, as one list to a shared registry
// check that makes all the expectations.
TEST(ClassTables, EveryClassOfTheEffectsAndBelowIsCreatedByIdentifier) {
    // Each view pairs a label with its table; another layer's table is passed only once its own
    // view joins this list.
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable), ViewOf("heroes", kHeroesClassTable),
                                         ViewOf("cameras", kCamerasClassTable), ViewOf("scripting", kScriptingClassTable),
                                         ViewOf("effects", kEffectsClassTable)});
}
