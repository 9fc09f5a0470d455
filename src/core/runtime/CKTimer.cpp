/*
 * Turns readings of GetTime into one frame length per Update and books it on three channels.
 * Update measures from m_dLastReading, may sleep to hold a minimum frame, lets the state pick the
 * regulated length, then applies each channel's flags: channel 0 is scaled, channel 1 is not, and
 * channel 2 takes the raw measurement. The other methods mostly switch m_ui32State, which the next
 * Update acts on; Start and Restart also reset the flagged channels and the reading.
 */
#include "core/runtime/CKTimer.h"

#include "core/runtime/CKClock.h"
#include "core/runtime/CKThreads.h"

// Game time, unscaled game time, real time.
const uint32_t CKTimer::s_aui32ChannelFlags[CKTimer::kChannelCount] = {15, 14, 0};

namespace {
constexpr uint32_t kScaled = 1;
constexpr uint32_t kOnlyWhileRunning = 2;
constexpr uint32_t kResetOnStart = 4;
constexpr uint32_t kRegulated = 8;

// The shortest frame while running, and the frame that stands in for a zero or a
// negative measurement.
constexpr float kMinimumFrame = 0.010000001f;
constexpr float kLongestFrame = 0.1f;
constexpr float kSuspendedFrame = 0.016f;
constexpr float kNoReading = -1.0f;

// Milliseconds left until a frame of a_fTargetMs, truncated. A reading that went
// backwards waits no longer than the whole frame.
uint32_t SleepToReach(float a_fTargetMs, float a_fRaw) {
    if (a_fRaw < 0.0f) a_fRaw = 0.0f;
    float fMs = a_fTargetMs - a_fRaw * 1000.0f;
    return fMs > 0.0f ? static_cast<uint32_t>(fMs) : 0u;
}
}  // namespace

CKTimer::CKTimer()
    : m_fLastReading(kNoReading), m_dLastReading(kNoReading), m_ui32State(STOPPED), m_ui32SavedState(NO_STATE) {
    for (int i = 0; i < kChannelCount; ++i) {
        m_afAccumulated[i] = 0.0f;
        m_afPreviousAccumulated[i] = 0.0f;
        m_afDelta[i] = 0.0f;
    }
}

void CKTimer::Update() {
    CKClock* pClock = CKClock::GetInstance();
    const bool bFixed = pClock && (pClock->m_ui8Flags & 1);
    const float fFixedFrame = pClock ? pClock->m_fFixedFrameTime : 0.02f;
    const float fTimeScale = pClock ? pClock->m_fTimeScale : 1.0f;

    // After construction or Restart there is no reading to measure from, so this frame starts here
    // and the time before it is not counted.
    if (m_dLastReading < 0.0) m_dLastReading = GetTime();
    double dNow = GetTime();
    float fRaw = static_cast<float>(dNow - m_dLastReading);

    float fFrame = 0.0f;
    switch (m_ui32State) {
    case RUNNING:
        if (!bFixed) {
            // At 0.004 s this sleeps about 6 ms, then measures again, so the sleep belongs to this
            // frame and not to the next.
            if (fRaw < kMinimumFrame) {
                SleepMs(SleepToReach(10.0f, fRaw));
                dNow = GetTime();
                fRaw = static_cast<float>(dNow - m_dLastReading);
            }
            // A long stall is cut for the regulated channels only: at 0.25 s channels 0 and 1 get
            // 0.1, channel 2 the full 0.25.
            if (fRaw > kLongestFrame) {
                fFrame = kLongestFrame;
            } else {
                if (fRaw == 0.0f) fRaw = kMinimumFrame;
                fFrame = fRaw;
            }
        } else {
            // The sleep counts in the next frame's measurement: no second reading.
            if (fRaw < fFixedFrame) SleepMs(SleepToReach(fFixedFrame * 1000.0f, fRaw));
            fFrame = fFixedFrame;
        }
        break;
    case SUSPENDED:
        if (fRaw < kSuspendedFrame) {
            SleepMs(SleepToReach(16.0f, fRaw));
            fFrame = kSuspendedFrame;
        } else {
            fFrame = fRaw;
        }
        break;
    default:  // stopped or paused
        fFrame = 0.0f;
        break;
    }

    for (int i = 0; i < kChannelCount; ++i) {
        const uint32_t ui32Flags = s_aui32ChannelFlags[i];
        m_afPreviousAccumulated[i] = m_afAccumulated[i];
        m_afDelta[i] = (ui32Flags & kRegulated) ? fFrame : fRaw;
        // While paused nothing accumulates, not even channel 2, though its delta still shows the
        // raw time. The reading below moves on all the same, so Resume brings no jump.
        if (m_ui32State == PAUSED) continue;
        if (ui32Flags & kScaled) m_afDelta[i] *= fTimeScale;
        if (m_ui32State == RUNNING || !(ui32Flags & kOnlyWhileRunning)) m_afAccumulated[i] += m_afDelta[i];
    }

    m_dLastReading = dNow;
    m_fLastReading = static_cast<float>(dNow);

    // A negative time scale or a counter that stepped back must not run time backwards.
    for (int i = 0; i < kChannelCount; ++i) {
        if (m_afDelta[i] < 0.0f) {
            m_afDelta[i] = kMinimumFrame;
            m_afAccumulated[i] = m_afPreviousAccumulated[i] + kMinimumFrame;
        }
    }
}

void CKTimer::Stop() { m_ui32State = STOPPED; }

void CKTimer::Start() {
    m_ui32State = RUNNING;
    for (int i = 0; i < kChannelCount; ++i)
        if (s_aui32ChannelFlags[i] & kResetOnStart) m_afAccumulated[i] = 0.0f;
    m_dLastReading = GetTime();
    m_fLastReading = static_cast<float>(m_dLastReading);
}

// Unlike Start, which takes a reading at once, this drops it, so time spent before the next Update
// is not measured.
void CKTimer::Restart() {
    m_ui32State = RUNNING;
    for (int i = 0; i < kChannelCount; ++i) {
        if (s_aui32ChannelFlags[i] & kResetOnStart) {
            m_afAccumulated[i] = 0.0f;
            m_afDelta[i] = 0.0f;
        }
    }
    m_dLastReading = kNoReading;
    m_fLastReading = kNoReading;
}

void CKTimer::Suspend() { m_ui32State = SUSPENDED; }

void CKTimer::Unsuspend() { m_ui32State = RUNNING; }

void CKTimer::Pause() {
    // A second Pause would save PAUSED over the real state and Resume could never leave it. Pauses
    // do not nest: one Resume ends them.
    if (m_ui32State == PAUSED) return;
    m_ui32SavedState = m_ui32State;
    m_ui32State = PAUSED;
}

void CKTimer::Resume() {
    if (m_ui32State == PAUSED) m_ui32State = m_ui32SavedState;
}
