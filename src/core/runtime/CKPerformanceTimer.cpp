/*
 * Measures seconds as the distance of the platform counter from a start count, divided by the
 * frequency that Init stores; Start moves the start count.
 */
#include "core/runtime/CKPerformanceTimer.h"

#include "platform/Clock.h"
#include "platform/Platform.h"

CKPerformanceTimer::CKPerformanceTimer() : m_dFrequency(0.0), m_ui64StartCount(0) {}

// Returns 0.0 until Init has stored a frequency. At 1000 counts per second, a start of 5000 and a
// counter of 5250 give 0.25.
double CKPerformanceTimer::GetTime() {
    if (m_dFrequency <= 0.0) return 0.0;
    // Signed, so that a counter stepping back gives a negative time instead of a huge one.
    int64_t i64Elapsed = static_cast<int64_t>(platform::Get().clock->Counter() - m_ui64StartCount);
    return static_cast<double>(i64Elapsed) / m_dFrequency;
}

int CKPerformanceTimer::Init() {
    platform::Clock& clock = *platform::Get().clock;
    clock.PinToFirstProcessor();
    uint64_t ui64Frequency = clock.Frequency();
    if (ui64Frequency == 0) return 0;
    m_dFrequency = static_cast<double>(ui64Frequency);
    m_ui64StartCount = clock.Counter();
    return 1;
}

void CKPerformanceTimer::Start() {
    m_ui64StartCount = platform::Get().clock->Counter();
    CKTimer::Start();
}

void CKPerformanceTimer::Stop() { m_ui32State = STOPPED; }
