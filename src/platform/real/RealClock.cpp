#include "platform/real/RealClock.h"

#include <sched.h>
#include <time.h>

namespace platform {

uint64_t RealClock::Counter() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t RealClock::Frequency() { return 1000000000ull; }

void RealClock::SleepMs(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&duration, &duration) != 0) {
    }
}

// The monotonic clock is the same on every processor, so the thread is not pinned.
void RealClock::PinToFirstProcessor() {}

}  // namespace platform
