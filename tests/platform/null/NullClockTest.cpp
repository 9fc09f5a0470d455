// The null clock's sleeps wait for nothing, so a worker thread that paces itself with them
// (the "Loading" thread) spins: sleeps from two threads at once are all counted and the
// time they add up to is all there, while the record of them stays bounded.
#include <gtest/gtest.h>

#include <thread>

#include "platform/null/NullPlatform.h"

namespace {

TEST(NullClockTest, SleepsFromTwoThreadsAreCountedAndTheirRecordStaysBounded) {
    platform::NullClock clock;
    constexpr uint64_t kEach = 3 * platform::NullClock::kMaxRecordedSleeps;
    std::thread worker([&] {
        for (uint64_t i = 0; i < kEach; ++i) clock.SleepMs(2);
    });
    for (uint64_t i = 0; i < kEach; ++i) clock.SleepMs(1);
    worker.join();
    EXPECT_EQ(clock.m_ui64SleepCount, 2 * kEach);
    EXPECT_EQ(clock.m_Sleeps.size(), platform::NullClock::kMaxRecordedSleeps);
    EXPECT_EQ(clock.Counter(), kEach * 3 * clock.m_ui64Frequency / 1000) << "every sleep advanced the time";

    // A reset clock records again from the start.
    clock = platform::NullClock();
    clock.SleepMs(5);
    EXPECT_EQ(clock.m_Sleeps, std::vector<uint32_t>{5});
    EXPECT_EQ(clock.m_ui64SleepCount, 1u);
}

}  // namespace
