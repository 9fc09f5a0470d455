// Test entry: every suite runs on the null platform unless a test picks real devices.
#include "support/TestMain.h"

#include <vector>

#include "platform/Platform.h"

namespace testsupport {

namespace {
std::vector<ListenerFactory>& Factories() {
    static std::vector<ListenerFactory> s_Factories;
    return s_Factories;
}
}  // namespace

bool AddTestListener(ListenerFactory a_pfnFactory) {
    Factories().push_back(a_pfnFactory);
    return true;
}

}  // namespace testsupport

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    testing::InitGoogleTest(&argc, argv);
    // Appended after the printer, so their end-of-test checks run before it reports.
    for (testsupport::ListenerFactory factory : testsupport::Factories())
        testing::UnitTest::GetInstance()->listeners().Append(factory());
    return RUN_ALL_TESTS();
}
