// Test entry: every suite runs on the null platform unless a test picks real devices.
#include <gtest/gtest.h>

#include "platform/Platform.h"

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
