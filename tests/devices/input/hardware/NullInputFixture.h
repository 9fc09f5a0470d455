#pragma once
// Device tests on the null input twin: each test starts with no pad, the mouse still and
// the window focused.
#include <gtest/gtest.h>

#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"

class NullInputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Platform::UseNull();
        Input().Reset();
    }
    void TearDown() override { Input().Reset(); }
    static platform::NullInput& Input() { return platform::NullPlatform::Get().input; }
};
