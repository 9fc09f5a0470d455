// The collision classes and those below them, as the collision suite links them.
#include <gtest/gtest.h>

#include "collision/CollisionClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfCollisionAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable), ViewOf("gameplay", kGameplayClassTable),
                                         ViewOf("collision", kCollisionClassTable)});
}
