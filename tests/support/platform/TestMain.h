#pragma once
// The test entry runs every suite on the null platform. Libraries of checks that run
// around every test register their listener here from a static initialiser.
#include <gtest/gtest.h>

namespace testsupport {

using ListenerFactory = testing::TestEventListener* (*)();
// Answers true, so that a static initialiser can call it.
bool AddTestListener(ListenerFactory a_pfnFactory);

}  // namespace testsupport
