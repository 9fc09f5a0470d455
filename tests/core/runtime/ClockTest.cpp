// The clock and its timer, driven by the null clock: time moves only when a test
// advances it, and the timer's sleeps are recorded (and advance time).
#include <gtest/gtest.h>

#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKPerformanceTimer.h"
#include "core/runtime/CKTimer.h"
#include "platform/null/NullPlatform.h"

namespace {

// One float step above 0.01f, so a test that compares with EXPECT_EQ needs this constant and would
// fail against 0.01f.
constexpr float kMinimumFrame = 0.010000001f;

class ClockTest : public ::testing::Test {
protected:
    // The platform's clock pointer is swapped for a freshly reset null clock before the CKClock
    // exists, and the old pointer is kept for TearDown. Each case therefore starts with its own
    // counter, frequency, pin count and sleep list.
    void SetUp() override {
        InitEngineCore();  // the engine heap holds the clock and its timer
        m_pSavedClock = platform::Get().clock;
        Time() = platform::NullClock();
        platform::Get().clock = &Time();
        m_pClock = new CKClock();
        ASSERT_NE(m_pClock, nullptr);
    }
    void TearDown() override {
        // One case deletes the clock itself and sets the pointer to null, which makes this delete
        // do nothing.
        delete m_pClock;
        // The next suite's clock starts from a fresh counter, not one a case stopped.
        Time() = platform::NullClock();
        platform::Get().clock = m_pSavedClock;
    }

    static platform::NullClock& Time() { return platform::NullPlatform::Get().clock; }
    // GetTimer answers null after Release and after a failed Init, so use this only while an Init
    // that returned 1 is in force.
    CKTimer& Timer() { return *m_pClock->GetTimer(); }

    void StartRunning() {
        ASSERT_EQ(m_pClock->Init(), 1);
        m_pClock->Start();
    }
    // One frame that took a_dSeconds.
    void Step(double a_dSeconds) {
        // The counter must move before Frame, because Frame measures the time since the last
        // reading. A step shorter than the shortest frame also makes the timer sleep, which moves
        // the counter further.
        Time().AdvanceSeconds(a_dSeconds);
        m_pClock->Frame();
    }

    platform::Clock* m_pSavedClock = nullptr;
    CKClock* m_pClock = nullptr;
};

// One clock object goes through Init, Release and a second Init. With a counter frequency of 0 the
// second Init answers 0 and leaves no timer behind, so callers must check the answer before they
// use GetTimer.
TEST_F(ClockTest, InitNeedsACounterFrequencyAndPinsTheThread) {
    EXPECT_EQ(m_pClock->Init(), 1);
    ASSERT_NE(m_pClock->GetTimer(), nullptr);
    EXPECT_EQ(Time().m_iPins, 1);
    EXPECT_EQ(Timer().GetState(), CKTimer::STOPPED);
    EXPECT_EQ(CKClock::GetInstance(), m_pClock);
    m_pClock->Release();
    EXPECT_EQ(m_pClock->GetTimer(), nullptr);

    Time().m_ui64Frequency = 0;
    EXPECT_EQ(m_pClock->Init(), 0);
    EXPECT_EQ(m_pClock->GetTimer(), nullptr);
}

TEST_F(ClockTest, GetInstanceFollowsTheLiveClock) {
    EXPECT_EQ(CKClock::GetInstance(), m_pClock);
    delete m_pClock;
    m_pClock = nullptr;
    EXPECT_EQ(CKClock::GetInstance(), nullptr);
}

TEST_F(ClockTest, PerformanceTimerCountsFromItsStart) {
    ASSERT_EQ(m_pClock->Init(), 1);
    Time().AdvanceSeconds(2.5);
    EXPECT_DOUBLE_EQ(Timer().GetTime(), 2.5);
    m_pClock->Start();  // a new start count
    EXPECT_DOUBLE_EQ(Timer().GetTime(), 0.0);
    Time().AdvanceSeconds(0.125);
    EXPECT_DOUBLE_EQ(Timer().GetTime(), 0.125);
    // A counter that steps back gives a negative time, not a huge one.
    Time().m_ui64Counter -= 250000;
    EXPECT_DOUBLE_EQ(Timer().GetTime(), -0.125);
}

// No time passes between Restart and Frame, so the timer sleeps 10 ms to fill the shortest frame.
// The null sleep advances the counter, and all channels then measure about 0.01 s. The comparison
// has a tolerance because this value is measured and not the substituted constant.
TEST_F(ClockTest, FirstUpdateAfterRestartSleepsToTheShortestFrame) {
    ASSERT_EQ(m_pClock->Init(), 1);
    m_pClock->Restart();
    EXPECT_LT(Timer().GetLastReading(), 0.0f);
    m_pClock->Frame();
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{10});
    for (int i = 0; i < CKTimer::kChannelCount; ++i) {
        EXPECT_NEAR(Timer().GetDelta(i), 0.01f, 1e-6f) << "channel " << i;
        EXPECT_NEAR(Timer().GetAccumulated(i), 0.01f, 1e-6f) << "channel " << i;
    }
}

// With a sleep that does not move the counter, the measurement after it is still 0. The timer then
// puts in kMinimumFrame itself, so the deltas match exactly and code that divides by a delta never
// meets 0 here.
TEST_F(ClockTest, AZeroMeasurementStandsInAsTheShortestFrame) {
    ASSERT_EQ(m_pClock->Init(), 1);
    Time().m_bSleepAdvances = false;  // a sleep that returns at once
    m_pClock->Restart();
    m_pClock->Frame();
    for (int i = 0; i < CKTimer::kChannelCount; ++i) EXPECT_EQ(Timer().GetDelta(i), kMinimumFrame) << i;
}

// Channels 0 and 1 are cut from 0.5 s to 0.1 s, while channel 2 keeps the real 0.5 s. Code that
// needs true elapsed time has to read channel 2.
TEST_F(ClockTest, ALongFrameIsClampedForGameTimeOnly) {
    StartRunning();
    Step(0.5);
    EXPECT_TRUE(Time().m_Sleeps.empty());
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), 0.1f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(1), 0.1f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.5f);
}

// The scale touches channel 0 alone: 0.05 * 0.01 = 0.0005 s, far below the shortest frame and
// still kept. The lower limit thus applies to the measured time, not to a small positive scaled
// result.
TEST_F(ClockTest, TimeScaleSlowsGameTimeOnly) {
    StartRunning();
    m_pClock->m_fTimeScale = 0.01f;
    Step(0.05);
    EXPECT_FLOAT_EQ(Timer().GetDelta(1), 0.05f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), Timer().GetDelta(1) * 0.01f);
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(0), 0.0005f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.05f);
}

// A scale of -1 would turn 0.05 s into -0.05 s on channel 0. The delta is replaced by
// kMinimumFrame and that same value is accumulated, so game time never runs backwards. Channel 1
// is not scaled and keeps 0.05 s.
TEST_F(ClockTest, NegativeDeltasBecomeTheShortestFrame) {
    StartRunning();
    Step(0.05);
    const float fChannel0 = Timer().GetAccumulated(0);
    m_pClock->m_fTimeScale = -1.0f;
    Step(0.05);
    EXPECT_EQ(Timer().GetDelta(0), kMinimumFrame);
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(0), fChannel0 + kMinimumFrame);
    EXPECT_FLOAT_EQ(Timer().GetDelta(1), 0.05f);
}

// The reading falls from 1.0 s to 0.5 s, and after the 10 ms sleep it is still below the last one.
// All channels then take kMinimumFrame, and real time also grows by just that much.
TEST_F(ClockTest, ACounterSteppingBackNeitherStallsNorRunsTimeBackwards) {
    StartRunning();
    Step(1.0);
    const float fRealTime = Timer().GetAccumulated(2);
    Time().m_Sleeps.clear();
    Time().m_ui64Counter -= 500000;  // half a second back
    m_pClock->Frame();
    // Waits one shortest frame, not the half second plus the frame.
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{10});
    for (int i = 0; i < CKTimer::kChannelCount; ++i) EXPECT_EQ(Timer().GetDelta(i), kMinimumFrame) << i;
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(2), fRealTime + kMinimumFrame);
}

// After 20 hours the reading is 72000 s, where neighbouring floats lie 1/128 s apart. A difference
// of two float readings could not give 0.0125 s to within 1e-6, so the timer must subtract at a
// higher precision.
TEST_F(ClockTest, FramesStayPreciseAfterManyHours) {
    StartRunning();
    Step(20.0 * 3600.0);
    Step(0.0125);
    EXPECT_TRUE(Time().m_Sleeps.empty());
    EXPECT_NEAR(Timer().GetDelta(0), 0.0125f, 1e-6f);
    EXPECT_NEAR(Timer().GetDelta(2), 0.0125f, 1e-6f);
}

// What each channel does over one frame of 0.05 s in a state other than running.
struct IdleStateCase {
    const char* m_szName;
    void (*m_pfnEnter)(CKClock*);
    // Expected values by channel index. The delta and the amount added are listed apart because a
    // state can report a delta without accumulating it.
    float m_afDelta[3];
    float m_afAdded[3];
};

class ClockIdleStateTest : public ClockTest, public ::testing::WithParamInterface<IdleStateCase> {};

TEST_P(ClockIdleStateTest, ChannelsAccumulateOnlyWhereAllowed) {
    const IdleStateCase& c = GetParam();
    StartRunning();
    // A running frame first fills the deltas and totals with nonzero values, so an expected delta
    // of 0 proves that the idle frame overwrote it.
    Step(0.05);
    c.m_pfnEnter(m_pClock);
    float afBefore[3];
    for (int i = 0; i < 3; ++i) afBefore[i] = Timer().GetAccumulated(i);
    Step(0.05);
    EXPECT_TRUE(Time().m_Sleeps.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(Timer().GetDelta(i), c.m_afDelta[i]) << "channel " << i;
        EXPECT_FLOAT_EQ(Timer().GetAccumulated(i), afBefore[i] + c.m_afAdded[i]) << "channel " << i;
    }
}

// Stopped still accumulates real time on channel 2, while Paused reports its delta but adds
// nothing. Suspended reports all three deltas and adds only to channel 2. Its frame of 0.05 s is
// longer than the 16 ms a suspended frame is stretched to, so no sleep is expected.
INSTANTIATE_TEST_SUITE_P(States, ClockIdleStateTest,
                         ::testing::Values(IdleStateCase{"Stopped", [](CKClock* p) { p->Stop(); },
                                                         {0, 0, 0.05f}, {0, 0, 0.05f}},
                                           IdleStateCase{"Paused", [](CKClock* p) { p->Pause(); },
                                                         {0, 0, 0.05f}, {0, 0, 0}},
                                           IdleStateCase{"SlowSuspended", [](CKClock* p) { p->Suspend(); },
                                                         {0.05f, 0.05f, 0.05f}, {0, 0, 0.05f}}),
                         [](const ::testing::TestParamInfo<IdleStateCase>& a_Info) { return a_Info.param.m_szName; });

// While suspended, a frame is stretched to 16 ms and not to the 10 ms of a running one. Channels 0
// and 1 report the stretched 0.016 s, yet channel 0 accumulates none of it.
TEST_F(ClockTest, SuspendedFastFrameIsStretched) {
    StartRunning();
    Step(0.05);
    m_pClock->Suspend();
    const float fGameTime = Timer().GetAccumulated(0);
    Step(0.0045);
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{11});  // 16 - 4.5, truncated
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), 0.016f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(1), 0.016f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.0045f);  // measured before the sleep
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(0), fGameTime);
}

// Channel 2 collects 0.05 s from each of the three steps and survives both calls, reaching 0.1 and
// then 0.15 s. Restart differs from Start in that it also clears the deltas of channels 0 and 1.
TEST_F(ClockTest, StartAndRestartResetGameTimeButNotRealTime) {
    StartRunning();
    Step(0.05);
    Step(0.05);
    m_pClock->Start();
    EXPECT_EQ(Timer().GetAccumulated(0), 0.0f);
    EXPECT_EQ(Timer().GetAccumulated(1), 0.0f);
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(2), 0.1f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), 0.05f);  // Start keeps the deltas

    Step(0.05);
    m_pClock->Restart();
    EXPECT_EQ(Timer().GetState(), CKTimer::RUNNING);
    EXPECT_EQ(Timer().GetAccumulated(0), 0.0f);
    EXPECT_EQ(Timer().GetDelta(0), 0.0f);
    EXPECT_EQ(Timer().GetDelta(1), 0.0f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.05f);
    EXPECT_FLOAT_EQ(Timer().GetAccumulated(2), 0.15f);
}

// Flag value 1 fixes the game delta at 0.02 s whatever was measured. The 14 ms sleep is not in the
// first frame's real delta of 0.0055 s; it appears in the next one as 0.014 + 0.03 = 0.044 s, so
// no real time is lost.
TEST_F(ClockTest, FixedFrameTimeSleepsWithoutMeasuringAgain) {
    StartRunning();
    m_pClock->m_ui8Flags = 1;
    Step(0.0055);
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{14});  // 20 - 5.5, truncated
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), 0.02f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.0055f);
    // The sleep is measured by the next frame.
    Time().m_Sleeps.clear();
    Step(0.03);
    EXPECT_TRUE(Time().m_Sleeps.empty());
    EXPECT_FLOAT_EQ(Timer().GetDelta(0), 0.02f);
    EXPECT_FLOAT_EQ(Timer().GetDelta(2), 0.044f);
}

// The fixed 0.02 s is 50 frames a second, and a range of 10 allows 51 to 60, so deltas lie between
// 1/60 and 1/51 s. The stored frame time must stay 0.02, or the random offsets would build up from
// frame to frame.
TEST_F(ClockTest, RandomisedFrameRateStaysInItsRangeForOneFrame) {
    StartRunning();
    m_pClock->m_ui8Flags = 3;
    m_pClock->m_ui8RateRange = 10;
    for (int i = 0; i < 50; ++i) {
        Step(0.2);
        EXPECT_GE(Timer().GetDelta(0), 1.0f / 60.0f - 1e-6f);
        EXPECT_LE(Timer().GetDelta(0), 1.0f / 51.0f + 1e-6f);
        EXPECT_EQ(m_pClock->m_fFixedFrameTime, 0.02f);
    }
}

// The rate is worked out from 100 frames and written on the 101st: 100 / (100/64 s) = 64. Until
// then the field keeps its former value, which is 0 at first.
TEST_F(ClockTest, FramesPerSecondChangesOnceEvery101Frames) {
    StartRunning();
    // Frame times that add up exactly in binary.
    for (int i = 1; i <= 100; ++i) {
        Step(1.0 / 64.0);
        ASSERT_EQ(m_pClock->m_ui16FramesPerSecond, 0) << "frame " << i;
    }
    Step(1.0 / 64.0);
    EXPECT_EQ(m_pClock->m_ui16FramesPerSecond, 64);
    // The closing frame is not counted: a frame of 1 s there would change nothing.
    for (int i = 1; i <= 100; ++i) {
        Step(1.0 / 32.0);
        ASSERT_EQ(m_pClock->m_ui16FramesPerSecond, 64) << "frame " << i;
    }
    // Had this second been counted, the rate would be 101 / 4.125 s, about 24, and not 100 / 3.125
    // s = 32.
    Step(1.0);
    EXPECT_EQ(m_pClock->m_ui16FramesPerSecond, 32);
}

// The second Pause must not store PAUSED as the state to return to, or Resume could never leave
// the pause. The three cases share one timer, each entering its state from the one the previous
// case resumed to.
TEST_F(ClockTest, PauseTwiceThenResumeOnceReturnsToTheFirstState) {
    ASSERT_EQ(m_pClock->Init(), 1);
    const struct {
        void (*m_pfnEnter)(CKClock*);
        uint32_t m_ui32State;
    } aCases[] = {{[](CKClock* p) { p->Start(); }, CKTimer::RUNNING},
                  {[](CKClock* p) { p->Suspend(); }, CKTimer::SUSPENDED},
                  {[](CKClock* p) { p->Stop(); }, CKTimer::STOPPED}};
    for (const auto& c : aCases) {
        c.m_pfnEnter(m_pClock);
        m_pClock->Pause();
        m_pClock->Pause();
        EXPECT_EQ(Timer().GetState(), CKTimer::PAUSED);
        m_pClock->Resume();
        EXPECT_EQ(Timer().GetState(), c.m_ui32State);
        m_pClock->Resume();  // not paused: nothing changes
        EXPECT_EQ(Timer().GetState(), c.m_ui32State);
    }
}

}  // namespace
