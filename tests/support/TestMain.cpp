// Test entry: every suite runs on the null platform unless a test picks real devices.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/RealPlatform.h"

int main(int argc, char** argv) {
    // Tests that open the real GPU load the GL driver; keeping it mapped lets
    // LeakSanitizer read its allocations at exit.
    platform::KeepGraphicsDriverLoaded();
    platform::Platform::UseNull();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
