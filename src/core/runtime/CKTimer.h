#pragma once
// The clock's timer: the frame record handed to every Update, BeginFrame and EndFrame.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKTimer : public CKHeapObject {
public:
    enum EState : uint32_t { RUNNING = 0, SUSPENDED = 1, STOPPED = 2, PAUSED = 3, NO_STATE = 4 };
    static constexpr int kChannelCount = 3;
    // Channel flags: 1 scaled, 2 only while running, 4 reset on start, 8 regulated time.
    static const uint32_t s_aui32ChannelFlags[kChannelCount];

    CKTimer();
    virtual ~CKTimer() = default;
    virtual double GetTime() = 0;  // seconds since the timer's start
    virtual int Init() = 0;
    virtual void Release() = 0;
    virtual void Update();
    virtual void Stop();
    virtual void Start();
    virtual void Restart();
    virtual void Suspend();
    virtual void Unsuspend();
    virtual void Pause();
    virtual void Resume();

    uint32_t GetState() const { return m_ui32State; }
    float GetLastReading() const { return m_fLastReading; }
    float GetDelta(int a_iChannel = 0) const { return m_afDelta[a_iChannel]; }
    float GetAccumulated(int a_iChannel = 0) const { return m_afAccumulated[a_iChannel]; }

    float m_afAccumulated[kChannelCount];
    float m_afPreviousAccumulated[kChannelCount];
    float m_afDelta[kChannelCount];
    float m_fLastReading;
    // The same reading at full precision: a float of seconds since the start is only
    // good to a millisecond after a few hours, too coarse to measure a frame.
    double m_dLastReading;
    uint32_t m_ui32State;
    uint32_t m_ui32SavedState;
};
