#include "core/runtime/CKClock.h"

#include "core/runtime/CKPerformanceTimer.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"

namespace {
CKClock* g_pClock = nullptr;

// The frame-rate average: frames counted and their real time.
constexpr uint32_t kAverageFrames = 100;
uint32_t g_ui32AverageFrames = 0;
float g_fAverageSeconds = 0.0f;
}  // namespace

CKClock* CKClock::GetInstance() { return g_pClock; }

CKClock::CKClock()
    : m_pTimer(nullptr),
      m_ui16FramesPerSecond(0),
      m_ui8Flags(0),
      m_ui8MinimumRate(50),
      m_ui8RateRange(0),
      m_fTimeScale(1.0f),
      m_fFixedFrameTime(0.02f) {
    g_pClock = this;
    // A new clock starts a new average.
    g_ui32AverageFrames = 0;
    g_fAverageSeconds = 0.0f;
}

CKClock::~CKClock() {
    // The owner normally releases the timer first; a clock destroyed without that
    // must not leak it.
    if (m_pTimer) Release();
    if (g_pClock == this) g_pClock = nullptr;
}

int CKClock::Init() {
    m_pTimer = new CKPerformanceTimer();
    if (!m_pTimer) return 0;
    if (m_pTimer->Init() == 1) return 1;
    Release();
    return 0;
}

void CKClock::Release() {
    if (!m_pTimer) return;
    m_pTimer->Release();
    delete m_pTimer;
    m_pTimer = nullptr;
}

void CKClock::Frame() {
    const float fKeptFixedFrame = m_fFixedFrameTime;
    if ((m_ui8Flags & 3) == 3) {
        // A frame rate drawn between the minimum + 1 and the minimum + range.
        uint32_t ui32Drawn = (static_cast<uint32_t>(RandInt() & 0xFFFF) * m_ui8RateRange) >> 15;
        m_fFixedFrameTime = 1.0f / static_cast<float>(m_ui8MinimumRate + 1u + ui32Drawn);
    }
    if (m_pTimer) m_pTimer->Update();

    if (g_ui32AverageFrames < kAverageFrames) {
        ++g_ui32AverageFrames;
        if (m_pTimer) g_fAverageSeconds += m_pTimer->m_afDelta[2];
    } else {
        // The frame that closes the average is not counted in the next one.
        if (g_fAverageSeconds > 0.0f) {
            float fRate = static_cast<float>(g_ui32AverageFrames) / g_fAverageSeconds;
            m_ui16FramesPerSecond = fRate >= 65535.0f ? 65535 : static_cast<uint16_t>(fRate);
        }
        g_ui32AverageFrames = 0;
        g_fAverageSeconds = 0.0f;
    }
    m_fFixedFrameTime = fKeptFixedFrame;
}

void CKClock::Start() {
    if (m_pTimer) m_pTimer->Start();
}
void CKClock::Restart() {
    if (m_pTimer) m_pTimer->Restart();
}
void CKClock::Stop() {
    if (m_pTimer) m_pTimer->Stop();
}
void CKClock::Suspend() {
    if (m_pTimer) m_pTimer->Suspend();
}
void CKClock::Unsuspend() {
    if (m_pTimer) m_pTimer->Unsuspend();
}
void CKClock::Pause() {
    if (m_pTimer) m_pTimer->Pause();
}
void CKClock::Resume() {
    if (m_pTimer) m_pTimer->Resume();
}
