#pragma once
// One motor of one pad, as the input manager last drove it.
#include <cstdint>

struct CKPadMotorState {
    static constexpr int32_t kRunning = 0, kStopped = 1;
    int32_t m_i32Mode = kStopped;
    uint8_t m_ui8RequestedLevel = 0;
    uint8_t m_ui8PreviousRequestedLevel = 0;
};
