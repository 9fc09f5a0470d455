// The gameplay classes and those below them, as the gameplay suite links them.
#include <gtest/gtest.h>

#include "gameplay/GameplayClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfGameplayAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable),
                                         ViewOf("gameplay", kGameplayClassTable)});
}
