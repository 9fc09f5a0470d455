#pragma once
// The monotonic counter and sleeping.
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t Counter() = 0;    // monotonic ticks
    virtual uint64_t Frequency() = 0;  // ticks per second; 0 when unavailable
    virtual void SleepMs(uint32_t milliseconds) = 0;
    virtual void PinToFirstProcessor() = 0;
};

}  // namespace platform
