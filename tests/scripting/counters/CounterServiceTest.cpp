// The counter service: time counters advance only while the clock runs, the reset
// phases, and the level records of the counters and the service.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/saving/CKSavingManager.h"
#include "gameplay/level/CKHkCounterWithDisplay.h"
#include "scripting/counters/CounterFixture.h"
#include "support/gameplay/RecordingFxData.h"

namespace counterservicetest {

using countertest::CounterFrame;
using countertest::CounterWorld;
using Events = std::vector<std::string>;

// Runs the counter service over counters read from records and checks what frames, reset phases,
// loading, saving and the counter display do to them. A test makes its counters first and usually
// hands them to the service through Hold, which loads a service record naming them; Frame then
// drives Update with a timer state and a frame time. The service works on the same objects the
// test holds, so tests write and read counter fields directly. The fixture owns the counters, and
// the list signals land in one shared log that Fired empties when it reads it.
class CounterServiceTest : public CounterWorld {
protected:
    void SetUp() override {
        CounterWorld::SetUp();
        // Read first, because constructing the service puts it in the directory in place of this
        // one.
        m_pSavedService = CKYellowPages::GetSrvCounter();
        m_pService = std::make_unique<CKSrvCounter>();
    }
    void TearDown() override {
        // Destroying the service empties the directory entry, so the saved one has to be put back
        // after it, not before.
        m_pService.reset();
        CKYellowPages::SetSrvCounter(m_pSavedService);
        CounterWorld::TearDown();
    }

    void Frame(uint32_t a_ui32State, float a_fFrameTime) {
        // The record dies when the call returns, so the service can use it only during Update. Its
        // delta entries all hold the same time.
        CounterFrame frame(a_ui32State, a_fFrameTime);
        m_pService->Update(&frame);
    }
    // The service loaded with these counters.
    void Hold(const std::vector<CKObject*>& a_Integers, const std::vector<CKObject*>& a_Times) {
        testdata::CounterServiceSpec spec;
        // Ref maps a counter the resolver does not know yet, so it has a word before the load
        // looks it up. With only the operand mapped, the first counter gets 100 + 1 = 101.
        for (CKObject* p : a_Integers) spec.integers.push_back(Ref(p));
        for (CKObject* p : a_Times) spec.times.push_back(Ref(p));
        ASSERT_TRUE(LoadInto(m_pService.get(), testdata::RecordData(testdata::CounterServiceRecord(spec))))
            << LastRecordError();
    }

    CKService* m_pSavedService = nullptr;
    std::unique_ptr<CKSrvCounter> m_pService;
};

TEST_F(CounterServiceTest, StandsInTheDirectoryWhileItLives) {
    EXPECT_EQ(CKSrvCounter::GetService(), m_pService.get());
    EXPECT_EQ(m_pService->m_i32Order, 135);
    EXPECT_TRUE(m_pService->IsKindOf(CKService::kClassId));
    m_pService.reset();
    EXPECT_EQ(CKSrvCounter::GetService(), nullptr);
}

TEST_F(CounterServiceTest, RunningTimeCountersAdvanceOnlyWhileTheClockRuns) {
    CKTimeCounter* pRunning = MakeTime(2.0f);
    CKTimeCounter* pStopped = MakeTime(2.0f);
    CKIntegerCounter* pInteger = MakeInteger(0, 10, 0, 3);
    Hold({pInteger}, {pRunning, pStopped});
    pRunning->SetRunning(true);

    // 0.75, 0.5 and 1.5 are exact in binary, so the sums below can be compared with EXPECT_EQ.
    Frame(CKTimer::RUNNING, 0.75f);
    EXPECT_EQ(pRunning->m_fTime, 0.75f);
    EXPECT_EQ(pStopped->m_fTime, 0.0f);
    for (uint32_t ui32State : {CKTimer::SUSPENDED, CKTimer::STOPPED, CKTimer::PAUSED, CKTimer::NO_STATE}) {
        Frame(ui32State, 0.75f);
        EXPECT_EQ(pRunning->m_fTime, 0.75f) << "timer state " << ui32State;
    }
    m_pService->Update(nullptr);
    EXPECT_EQ(pRunning->m_fTime, 0.75f) << "no frame record";

    // The add message moves a stopped counter; the service still leaves it.
    float fAmount = 0.5f;
    // A time counter's add takes the address of a float, where an integer counter's takes an
    // int32_t.
    EXPECT_EQ(pStopped->HandleMessage(CKCounter::kMsgAdd, &fAmount), 0);
    EXPECT_EQ(pStopped->m_fTime, 0.5f);
    Frame(CKTimer::RUNNING, 1.5f);
    // 0.75 + 1.5 = 2.25 passes the period of 2, and the excess of 0.25 is carried into the next
    // loop.
    EXPECT_EQ(pRunning->m_fTime, 0.25f);
    EXPECT_EQ(pRunning->m_ui32Loops, 1u);
    // A signal from another counter's list would appear as "other", so the exact match also shows
    // that no other counter fired.
    EXPECT_EQ(Fired(pRunning), (Events{"wrap"}));
    EXPECT_EQ(pStopped->m_fTime, 0.5f);
    EXPECT_EQ(pInteger->m_i32Value, 3) << "integer counters are not touched";
    EXPECT_TRUE(Fired(pInteger).empty());

    // Stopped by a message between two frames.
    EXPECT_EQ(pRunning->HandleMessage(CKCounter::kMsgStop, nullptr), 0);
    Frame(CKTimer::RUNNING, 0.5f);
    EXPECT_EQ(pRunning->m_fTime, 0.25f);
}

TEST_F(CounterServiceTest, FinishingStopsTheCounterForTheFramesAfter) {
    CKTimeCounter* pCounter = MakeTime(1.0f, 2);
    Hold({}, {pCounter});
    pCounter->HandleMessage(CKCounter::kMsgResetAndStart, nullptr);
    Events fired;
    // Six half-second frames make 3 s, one period more than the limit of two loops needs, so a
    // counter that went on would wrap a third time.
    for (int i = 0; i < 6; ++i) {
        Frame(CKTimer::RUNNING, 0.5f);
        for (const std::string& name : Fired(pCounter)) fired.push_back(name);
    }
    EXPECT_EQ(fired, (Events{"wrap", "wrap", "finish"}));
    EXPECT_EQ(pCounter->m_ui32Loops, 2u);
    // The loop that meets the limit holds the time at the full period instead of carrying it past
    // the end.
    EXPECT_EQ(pCounter->m_fTime, 1.0f);
    EXPECT_FALSE(pCounter->IsRunning());
}

TEST_F(CounterServiceTest, ResetPhasesPutTheCountersBack) {
    CKIntegerCounter* pInteger = MakeInteger(0, 10, 0, 3);
    CKTimeCounter* pTime = MakeTime(2.0f);
    Hold({pInteger}, {pTime});
    // Gives both counters values that differ from their reset state, and is run again before each
    // phase so that one phase cannot hide behind another.
    auto dirty = [&] {
        pInteger->m_i32Value = 8;
        pInteger->m_ui32Loops = 2;
        pTime->m_fTime = 1.0f;
        pTime->m_ui32Loops = 5;
        pTime->SetRunning(true);
    };
    dirty();
    // Time counters go back to 0, lose their loops and stop, while integer counters are left
    // alone; ResetToInitial below covers both kinds.
    m_pService->PlaceFromState();
    EXPECT_EQ(pInteger->m_i32Value, 8) << "integer counters keep their state";
    EXPECT_EQ(pInteger->m_ui32Loops, 2u);
    EXPECT_EQ(pTime->m_fTime, 0.0f);
    EXPECT_EQ(pTime->m_ui32Loops, 0u);
    EXPECT_FALSE(pTime->IsRunning());

    dirty();
    m_pService->ResetToInitial();
    EXPECT_EQ(pInteger->m_i32Value, 3);
    EXPECT_EQ(pInteger->m_ui32Loops, 0u);
    EXPECT_EQ(pTime->m_fTime, 0.0f);
    EXPECT_EQ(pTime->m_ui32Loops, 0u);
    EXPECT_FALSE(pTime->IsRunning());

    dirty();
    m_pService->StopRunning();
    EXPECT_EQ(pInteger->m_i32Value, 8) << "stopping leaves the counters";
    EXPECT_TRUE(pTime->IsRunning());
    // The service's lists are emptied; the fixture keeps the counters themselves alive.
    m_pService->Release();
    EXPECT_TRUE(m_pService->m_IntegerCounters.empty());
    EXPECT_TRUE(m_pService->m_TimeCounters.empty());
}

TEST_F(CounterServiceTest, EachRecordSavesWhatItLoads) {
    testdata::IntegerCounterSpec integer{-4, -7, 12, 3};
    integer.wrapEvents = {kOperandRef};
    // The same operand twice gives a list of two: duplicates are kept.
    integer.finishEvents = {kOperandRef, kOperandRef};
    testdata::TimeCounterSpec time{2.5f, 9};
    time.wrapEvents = {kOperandRef};
    CKIntegerCounter* pInteger = Load<CKIntegerCounter>(testdata::IntegerCounterRecord(integer));
    CKTimeCounter* pTime = Load<CKTimeCounter>(testdata::TimeCounterRecord(time));
    // The writer turns pointers back into words through the resolver that loaded them, so the
    // saved bytes can be compared with the source record.
    EXPECT_EQ(Saved(pInteger), testdata::RecordData(testdata::IntegerCounterRecord(integer)));
    EXPECT_EQ(Saved(pTime), testdata::RecordData(testdata::TimeCounterRecord(time)));
    EXPECT_EQ(pInteger->m_i32Initial, -4);
    EXPECT_EQ(pInteger->m_i32Minimum, -7);
    EXPECT_EQ(pInteger->m_i32Maximum, 12);
    EXPECT_EQ(pInteger->m_ui32LoopLimit, 3u);
    EXPECT_EQ(pInteger->m_FinishEvents.m_ui32Count, 2u);
    EXPECT_EQ(pInteger->m_UnderflowEvents.m_ui32Count, 0u);
    EXPECT_EQ(pTime->m_fPeriod, 2.5f);
    EXPECT_EQ(pTime->m_ui32LoopLimit, 9u);
    EXPECT_EQ(pTime->m_WrapEvents.m_ui32Count, 1u);

    const std::vector<uint8_t> service = testdata::RecordData(
        testdata::CounterServiceRecord({{Ref(pInteger), Ref(pInteger)}, {Ref(pTime)}}));
    ASSERT_TRUE(LoadInto(m_pService.get(), service)) << LastRecordError();
    EXPECT_EQ(Saved(m_pService.get()), service);
    // Loaded over a filled service: an empty record has to replace the lists, not add to them.
    const std::vector<uint8_t> empty = testdata::RecordData(testdata::CounterServiceRecord({}));
    ASSERT_TRUE(LoadInto(m_pService.get(), empty)) << LastRecordError();
    EXPECT_EQ(Saved(m_pService.get()), empty);

    // The other kinds read and write nothing.
    for (CKObject* pObject : std::initializer_list<CKObject*>{pInteger, pTime, m_pService.get()}) {
        int32_t i32Position = -1;
        // Kind 4 succeeds on four bytes that are no valid record and leaves the position at 0,
        // because nothing is read.
        EXPECT_TRUE(scenetest::LoadRecord(pObject, {1, 2, 3, 4}, &m_Resolver, 4, &i32Position));
        EXPECT_EQ(i32Position, 0);
    }
}

TEST_F(CounterServiceTest, RecordsTheDataCannotHoldAreRefused) {
    CKIntegerCounter* pInteger = MakeInteger(0, 10, 0);
    CKTimeCounter* pTime = MakeTime(1.0f);
    auto timeRecord = [](float a_fPeriod) {
        return testdata::RecordData(testdata::TimeCounterRecord({a_fPeriod, 0}));
    };
    testdata::IntegerCounterSpec longFinish;
    longFinish.finishEvents = {kOperandRef};
    longFinish.finishCount = 1000;
    testdata::TimeCounterSpec longWrap;
    // The largest 32-bit count: at 4 bytes an entry, its size in 32-bit arithmetic would wrap to
    // 0xFFFFFFFC.
    longWrap.wrapCount = 0xFFFFFFFFll;
    std::vector<uint8_t> shortInteger = testdata::RecordData(testdata::IntegerCounterRecord({}));
    // The four 32-bit values take 16 bytes, so 14 ends inside them, before any list.
    shortInteger.resize(14);
    std::vector<uint8_t> shortService =
        testdata::RecordData(testdata::CounterServiceRecord({{Ref(pInteger)}, {Ref(pTime)}}));
    // The count of one time counter is still whole, but its reference is a byte short.
    shortService.pop_back();

    struct Case {
        const char* name;
        // Run when the case is reached: counter cases get a fresh object, service cases share the
        // fixture's service.
        std::function<CKObject*()> make;
        std::vector<uint8_t> bytes;
        const char* record;  // the name the refusal gives
        const char* detail;
    };
    auto integer = [this] { return Own(std::make_unique<CKIntegerCounter>()); };
    auto time = [this] { return Own(std::make_unique<CKTimeCounter>()); };
    auto service = [this] { return static_cast<CKObject*>(m_pService.get()); };
    // NaN compares false with everything, so a test for "shorter than 0.001" alone would let it
    // pass; it needs the finite check.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinite = std::numeric_limits<float>::infinity();
    // 0x40000000 references of 4 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic, so the
    // size check has to hold without that wrap. Entry numbers in the messages start at 0: the time
    // counter listed second is "1 of 2".
    const std::vector<Case> cases = {
        {"a short integer counter", integer, shortInteger, "integer counter", "ends in its limits"},
        {"a finish list past the end", integer, testdata::RecordData(testdata::IntegerCounterRecord(longFinish)),
         "integer counter", "its finish list does not fit"},
        {"a period of 0", time, timeRecord(0.0f), "time counter", "its period of 0 s is shorter than 0.001 s"},
        {"a negative period", time, timeRecord(-1.0f), "time counter", "its period of -1 s"},
        {"a period below the floor", time, timeRecord(1e-4f), "time counter", "is shorter than 0.001 s"},
        {"a period that is no number", time, timeRecord(fNaN), "time counter", "not a finite number"},
        {"an endless period", time, timeRecord(fInfinite), "time counter", "not a finite number"},
        {"a short time counter", time, {0, 0, 0x80, 0x3F, 1}, "time counter", "ends in its period"},
        {"a wrap list past the end", time, testdata::RecordData(testdata::TimeCounterRecord(longWrap)),
         "time counter", "its wrap list does not fit"},
        {"integer counters past the end", service,
         testdata::RecordData(testdata::CounterServiceRecord({{Ref(pInteger)}, {}, 3})), "counter service",
         "3 integer counters do not fit"},
        {"time counters past the end", service,
         testdata::RecordData(testdata::CounterServiceRecord({{}, {Ref(pTime)}, -1, 0x40000000})), "counter service",
         "1073741824 time counters do not fit"},
        {"a time counter among the integer counters", service,
         testdata::RecordData(testdata::CounterServiceRecord({{Ref(pInteger), Ref(pTime)}, {}})), "counter service",
         "integer counter 1 of 2 names an object of category 12, class 135"},
        {"an integer counter among the time counters", service,
         testdata::RecordData(testdata::CounterServiceRecord({{}, {Ref(pInteger)}})), "counter service",
         "time counter 0 of 1 names an object of category 12, class 136"},
        {"a missing counter", service,
         testdata::RecordData(testdata::CounterServiceRecord({{}, {Ref(pTime), testdata::kNoRef}})),
         "counter service", "time counter 1 of 2 names no object"},
        {"an unmapped counter", service, testdata::RecordData(testdata::CounterServiceRecord({{4242}, {}})),
         "counter service", "integer counter 0 of 1 names no object"},
        {"a short service", service, shortService, "counter service", "1 time counters do not fit"},
    };
    for (const Case& c : cases) {
        // Otherwise a load that failed without a message could match the text of the case before.
        ClearLastRecordError();
        CKObject* pObject = c.make();
        EXPECT_FALSE(LoadInto(pObject, c.bytes)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find(std::string(c.record) + " record"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(CounterServiceTest, ARefusedRecordLeavesWhatWasLoaded) {
    CKIntegerCounter* pInteger = MakeInteger(1, 9, 4, 2);
    CKTimeCounter* pTime = MakeTime(3.0f, 2);
    Hold({pInteger}, {pTime});

    testdata::IntegerCounterSpec longUnderflow{5, 0, 50, 1};
    longUnderflow.underflowEvents = {kOperandRef};
    std::vector<uint8_t> bytes = testdata::RecordData(testdata::IntegerCounterRecord(longUnderflow));
    // The cut falls in the lists at the end, so the new maximum of 50 and loop limit of 1 can be
    // read before the refusal; neither may reach the counter, which keeps 9 and 4.
    bytes.resize(bytes.size() - 5);
    EXPECT_FALSE(LoadInto(pInteger, bytes));
    EXPECT_EQ(pInteger->m_i32Maximum, 9);
    EXPECT_EQ(pInteger->m_ui32LoopLimit, 4u);
    EXPECT_EQ(pInteger->m_WrapEvents.m_ui32Count, 1u);

    EXPECT_FALSE(LoadInto(pTime, testdata::RecordData(testdata::TimeCounterRecord({0.0f, 7}))));
    EXPECT_EQ(pTime->m_fPeriod, 3.0f);
    EXPECT_EQ(pTime->m_ui32LoopLimit, 2u);

    // The integer list is valid and only the time list holds the wrong class, so neither list may
    // be replaced before both are checked.
    EXPECT_FALSE(LoadInto(m_pService.get(),
                          testdata::RecordData(testdata::CounterServiceRecord({{Ref(pInteger)}, {Ref(pInteger)}}))));
    ASSERT_EQ(m_pService->m_IntegerCounters.size(), 1u);
    EXPECT_EQ(m_pService->m_IntegerCounters[0], pInteger);
    ASSERT_EQ(m_pService->m_TimeCounters.size(), 1u);
    EXPECT_EQ(m_pService->m_TimeCounters[0], pTime);
}

TEST_F(CounterServiceTest, CountersRegisterForSavingOnCodeZero) {
    CKIntegerCounter* pInteger = MakeInteger(0, 10, 0);
    CKTimeCounter* pTime = MakeTime(1.0f);
    CKSavingManager* pPrevious = CKYellowPages::GetSavingManager();
    auto pSaving = std::make_unique<CKSavingManager>();
    CKYellowPages::SetSavingManager(pSaving.get());
    pSaving->BeginPass(4);
    // Codes 4 and 1 also answer 1, as code 0 does, so only the registered count tells whether
    // anything happened.
    EXPECT_EQ(pInteger->Notify(4), 1);
    EXPECT_EQ(pTime->Notify(1), 1);
    EXPECT_EQ(pSaving->GetRegisteredCount(), 0u);
    EXPECT_EQ(pInteger->Notify(0), 1);
    EXPECT_EQ(pTime->Notify(0), 1);
    ASSERT_EQ(pSaving->GetRegisteredCount(), 2u);
    EXPECT_EQ(pSaving->GetRegistered(0), pInteger);
    EXPECT_EQ(pSaving->GetRegistered(1), pTime);
    pSaving->EndPass();
    // Put back before pSaving goes out of scope, or the directory would keep a pointer to a
    // destroyed manager.
    CKYellowPages::SetSavingManager(pPrevious);
}

TEST_F(CounterServiceTest, TheCounterDisplayReadsRealCounters) {
    CKTimeCounter* pTime = MakeTime(30.0f);
    CKIntegerCounter* pInteger = MakeInteger(0, 10, 0, 2);
    Hold({pInteger}, {pTime});
    CounterFrame frame(CKTimer::RUNNING, 0.5f);

    testdata::RecordingCounterFx timeDisplay;
    CKHkCounterWithDisplay timeHook;
    timeHook.m_pCounter = pTime;
    timeHook.m_pDisplay = &timeDisplay;
    timeHook.m_i32Type = CKHkCounterWithDisplay::TIME_COUNTER;
    pTime->m_fTime = 4.0f;
    pTime->m_ui32Loops = 2;
    // Passes the counter's period to the display as its maximum and resets the counter, so the 4.0
    // and the 2 loops above must be gone.
    timeHook.ResetToInitial();
    EXPECT_EQ(timeDisplay.Maximum(), 30.0f) << "the period";
    EXPECT_EQ(pTime->m_fTime, 0.0f) << "reset through the interface";
    EXPECT_EQ(pTime->m_ui32Loops, 0u);
    EXPECT_EQ(timeHook.HandleMessage(CKHkCounterWithDisplay::kShowMessage, nullptr), 1);
    EXPECT_TRUE(pTime->IsRunning()) << "shown, it runs";
    // The service moves the counter first and the hook shows it after; in the other order the
    // display would get 0.
    m_pService->Update(&frame);
    timeHook.Update(&frame);
    EXPECT_EQ(timeDisplay.Value(), 0.5f);
    timeHook.HandleMessage(CKHkCounterWithDisplay::kHideMessage, nullptr);
    EXPECT_FALSE(pTime->IsRunning());

    testdata::RecordingCounterFx integerDisplay;
    CKHkCounterWithDisplay integerHook;
    integerHook.m_pCounter = pInteger;
    integerHook.m_pDisplay = &integerDisplay;
    integerHook.m_i32Type = CKHkCounterWithDisplay::INTEGER_COUNTER;
    pInteger->m_i32Value = 7;
    pInteger->m_ui32Loops = 1;
    integerHook.ResetToInitial();
    EXPECT_EQ(integerDisplay.Maximum(), 10.0f);
    EXPECT_EQ(pInteger->m_i32Value, 2);
    EXPECT_EQ(pInteger->m_ui32Loops, 0u);
    int32_t i32One = 1;
    pInteger->HandleMessage(CKCounter::kMsgAdd, &i32One);
    integerHook.Update(&frame);
    EXPECT_EQ(integerDisplay.Value(), 3.0f);
    EXPECT_EQ(integerDisplay.m_Calls, std::vector<std::string>{"Bump"});
}

}  // namespace counterservicetest
