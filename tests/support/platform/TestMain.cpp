// Test entry: every suite runs on the null platform unless a test picks real devices.
#include "support/platform/TestMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "platform/Threads.h"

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
    int result = RUN_ALL_TESTS();
    // CTest says whether the suite carries the label threads; ThreadSanitizer runs only
    // those, so one that starts threads without it would never be looked at.
    const char* szLabelled = std::getenv("K_SUITE_LABELLED_THREADS");
    if (szLabelled && std::strcmp(szLabelled, "0") == 0 && platform::StartedThreadCount() > 0) {
        std::fprintf(stderr,
                     "this suite started %llu threads through the platform but has no CTest label threads "
                     "(tests/CMakeLists.txt), so ThreadSanitizer never runs it\n",
                     static_cast<unsigned long long>(platform::StartedThreadCount()));
        return 1;
    }
    return result;
}
