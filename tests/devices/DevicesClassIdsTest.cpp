// The input, sound and video classes and those below them, as the devices suite links
// them.
#include <gtest/gtest.h>

#include "devices/DevicesClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfDevicesAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable),
                                         ViewOf("devices", kDevicesClassTable)});
}
