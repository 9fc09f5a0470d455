#pragma once
// The clock's timer over the platform's high-resolution counter.
#include <cstdint>

#include "core/runtime/CKTimer.h"

class CKPerformanceTimer : public CKTimer {
public:
    CKPerformanceTimer();
    ~CKPerformanceTimer() override = default;

    double GetTime() override;
    // Pins the calling thread to the first processor, reads the frequency and a start
    // count; 0 when the counter has no frequency.
    int Init() override;
    void Release() override {}
    void Start() override;
    void Stop() override;

    double m_dFrequency;  // counts per second
    uint64_t m_ui64StartCount;
};
