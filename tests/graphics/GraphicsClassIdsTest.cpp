// The graphics classes and those below them, as the graphics suite links them.
#include <gtest/gtest.h>

#include "graphics/GraphicsClassIds.h"
#include "support/core/ClassTables.h"

using namespace testdata;

TEST(ClassTables, EveryClassOfGraphicsAndBelowIsCreatedByIdentifier) {
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable), ViewOf("graphics", kGraphicsClassTable)});
}
