#pragma once
// Measures and regulates the frame; its timer is the engine's frame record.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKTimer;

class CKClock : public CKHeapObject {
public:
    CKClock();
    virtual ~CKClock();

    int Init();  // 1 when a high-resolution counter is available
    void Release();
    void Frame();
    void Start();
    void Restart();
    void Stop();
    void Suspend();
    void Unsuspend();
    void Pause();
    void Resume();

    CKTimer* GetTimer() const { return m_pTimer; }
    static CKClock* GetInstance();

    CKTimer* m_pTimer;
    uint16_t m_ui16FramesPerSecond;
    uint8_t m_ui8Flags;  // bit 0 fixed frame time, bit 1 randomised fixed frame time
    uint8_t m_ui8MinimumRate;
    uint8_t m_ui8RateRange;
    float m_fTimeScale;
    float m_fFixedFrameTime;
};
