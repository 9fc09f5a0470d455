/*
 * Counts time in nanoseconds, so the difference of two Counter values divided by Frequency gives
 * seconds.
 */
#pragma once
#include "platform/Clock.h"
#include "platform/Platform.h"

namespace platform {

// CLOCK_MONOTONIC in nanoseconds.
class RealClock : public Clock {
public:
    uint64_t Counter() override;
    uint64_t Frequency() override;
    void SleepMs(uint32_t milliseconds) override;
    void PinToFirstProcessor() override;
};

}  // namespace platform
