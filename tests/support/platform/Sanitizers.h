#pragma once
// Which sanitizer the test binary runs under.
//
// Mesa's GL driver leaves some of its locks counted as held by the calling thread each
// time a context goes. After a few dozen contexts in one process ThreadSanitizer's
// deadlock detector overflows and the process hangs. Real-device tests that start no
// thread of ours therefore skip under it; the threaded ones still run.
#include <gtest/gtest.h>

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

inline constexpr const char* kSingleThreadedGpuTest =
    "a single-threaded test on the real GPU: the driver's contexts overflow ThreadSanitizer";

}  // namespace testsupport

// Skips the current test under ThreadSanitizer.
#define K_SKIP_SINGLE_THREADED_GPU_TEST_UNDER_TSAN() \
    if (testsupport::kUnderThreadSanitizer) GTEST_SKIP() << testsupport::kSingleThreadedGpuTest
