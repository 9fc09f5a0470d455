// Worker threads, the end-of-frame yield and the lock routines, over the real platform
// threads, the null clock (which records sleeps) and the null event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/runtime/CKThreads.h"
#include "platform/null/NullPlatform.h"
#include "platform/real/RealThreads.h"
#include "support/core/Eventually.h"

namespace {

using namespace std::chrono_literals;

using testdata::Eventually;

// Real threads whose creation fails.
class FailingThreads : public platform::RealThreads {
protected:
    // A null handle is how a launch reports failure. Only this step is replaced, so the start
    // logic inherited from RealThreads still runs around it and has to cope with the null.
    platform::ThreadHandle* Launch(void (*)(void*), void*, int) override { return nullptr; }
};

// Swaps the platform clock for the null clock, so the sleeps a yield asks for are recorded in
// m_Sleeps and can be compared. Threads stay real unless a test replaces them.
class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the thread running the test the main thread, which the IsMainThread test depends
        // on.
        InitThreads();
        m_pSavedClock = platform::Get().clock;
        // Assigning a fresh clock empties m_Sleeps, which the null platform's single clock would
        // otherwise carry over from an earlier test.
        Time() = platform::NullClock();
        platform::Get().clock = &Time();
    }
    void TearDown() override {
        platform::Get().clock = m_pSavedClock;
        // Null means that the test did not replace the platform's threads, so there is nothing to
        // put back.
        if (m_pSavedThreads) platform::Get().threads = m_pSavedThreads;
    }
    static platform::NullClock& Time() { return platform::NullPlatform::Get().clock; }

    platform::Clock* m_pSavedClock = nullptr;
    platform::Threads* m_pSavedThreads = nullptr;
};

// A worker body that runs until the test opens its gate.
struct GatedJob {
    // Has to be created by the test before a worker runs FirstStep, and closed only once that
    // worker has ended.
    CKSyncHandle m_Gate;
    std::atomic<int> m_iStep{0};
    // A plain vector without a lock: the worker writes it, and the test reads it only after the
    // worker has been joined or has left the running count.
    std::vector<int> m_Steps;
    void* m_pSeenArgument = nullptr;
};

// Leaves its traces first and then blocks on the gate, which keeps the worker running for as long
// as the test needs to look at it.
void FirstStep(void* a_pArgument) {
    GatedJob* pJob = static_cast<GatedJob*>(a_pArgument);
    pJob->m_pSeenArgument = a_pArgument;
    pJob->m_Steps.push_back(1);
    SyncWait(&pJob->m_Gate);
}

// Does not touch the gate, so it can also be used with a job whose semaphore was never created.
void SecondStep(void* a_pArgument) {
    GatedJob* pJob = static_cast<GatedJob*>(a_pArgument);
    pJob->m_Steps.push_back(2);
    pJob->m_iStep = 2;
}

TEST_F(ThreadsTest, RunningCountCoversAWorkerFromStartToEnd) {
    // Counts are compared with this starting value, so threads already running do not matter.
    const int32_t i32Before = GetRunningThreadCount();
    GatedJob job;
    // Starting at 0 makes the first step block until the one signal further down.
    SemaphoreCreate(&job.m_Gate, 0, 1);
    CKThreadParameter parameter{&FirstStep, &SecondStep, &job};
    CKThreadHandle handle;
    ASSERT_TRUE(CreateWorkerThread(&handle, &parameter, "Streaming Thread", -1));
    EXPECT_NE(handle.m_pHandle, nullptr) << "the caller owns the worker";
    EXPECT_EQ(GetRunningThreadCount(), i32Before + 1);

    // A frame's yield lets the worker run.
    YieldToSystem(false);
    // With a worker counted as running the yield sleeps 1; after the join the same call sleeps 0,
    // which gives the list {1, 0}.
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{1});

    // Joining waits for both steps: the count is back and the steps' writes are seen.
    SemaphoreSignal(&job.m_Gate);
    JoinWorkerThread(&handle);
    EXPECT_EQ(handle.m_pHandle, nullptr);
    EXPECT_EQ(GetRunningThreadCount(), i32Before);
    JoinWorkerThread(&handle);  // an empty handle: nothing to wait for
    EXPECT_EQ(job.m_iStep, 2);
    EXPECT_EQ(job.m_Steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(job.m_pSeenArgument, &job);
    YieldToSystem(false);
    EXPECT_EQ(Time().m_Sleeps, (std::vector<uint32_t>{1, 0}));
    // Closed after the join, when no worker can be waiting on it any more.
    SyncClose(&job.m_Gate);
}

// Without an out handle the worker runs on detached, and still leaves the count.
TEST_F(ThreadsTest, EitherStepMayBeMissing) {
    const int32_t i32Before = GetRunningThreadCount();
    GatedJob job;
    CKThreadParameter parameter{nullptr, &SecondStep, &job};
    ASSERT_TRUE(CreateWorkerThread(nullptr, &parameter, "Picture Loader", -1));
    // With no handle to join, the running count is the only sign that the worker is done. The job
    // lives on this stack, so it has to be waited for before the test returns.
    ASSERT_TRUE(Eventually([&] { return GetRunningThreadCount() == i32Before; }));
    EXPECT_EQ(job.m_Steps, std::vector<int>{2});
}

TEST_F(ThreadsTest, AFailedCreationLeavesTheCountUnchanged) {
    const int32_t i32Before = GetRunningThreadCount();
    FailingThreads failing;
    // Storing the old pointer is what makes TearDown restore it, even if an assertion ends the
    // test early.
    m_pSavedThreads = platform::Get().threads;
    platform::Get().threads = &failing;
    GatedJob job;
    CKThreadParameter parameter{&SecondStep, nullptr, &job};
    CKThreadHandle handle;
    EXPECT_FALSE(CreateWorkerThread(&handle, &parameter, "Streaming Thread", -1));
    EXPECT_EQ(handle.m_pHandle, nullptr);
    EXPECT_EQ(GetRunningThreadCount(), i32Before);
    EXPECT_TRUE(job.m_Steps.empty());
    YieldToSystem(false);
    // A sleep of 0 confirms that the yield counts no worker after the failed start.
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{0});
}

TEST_F(ThreadsTest, OnlyTheThreadThatInitialisedIsTheMainThread) {
    EXPECT_TRUE(IsMainThread());
    // Starts at -1 so that a worker that never stored an answer is not mistaken for one that
    // answered "not the main thread".
    std::atomic<int> iOnWorker{-1};
    std::thread worker([&] { iOnWorker = IsMainThread() ? 1 : 0; });
    worker.join();
    EXPECT_EQ(iOnWorker, 0);
}

TEST_F(ThreadsTest, LockRoutines) {
    CKSyncHandle semaphore;
    SemaphoreCreate(&semaphore, 0, 1);
    EXPECT_FALSE(SyncWaitTimeout(&semaphore, 0));
    SemaphoreSignal(&semaphore);
    SemaphoreSignal(&semaphore);  // beyond the maximum: refused
    EXPECT_TRUE(SyncWaitTimeout(&semaphore, 0));
    // The first wait used up the single count. Had the second signal been added, this wait would
    // succeed.
    EXPECT_FALSE(SyncWaitTimeout(&semaphore, 5));
    SyncClose(&semaphore);
    EXPECT_EQ(semaphore.m_pHandle, nullptr);

    CKSyncHandle mutex;
    MutexCreate(&mutex, "Trc List");
    SyncWait(&mutex);
    EXPECT_TRUE(SyncWaitTimeout(&mutex, 0));  // re-entrant
    std::atomic<int> iTaken{-1};
    // The test thread owns the mutex and could simply re-enter it, so another thread has to try.
    // It unlocks what it took before it ends, because a mutex belongs to the thread that locked
    // it.
    auto tryFromWorker = [&] {
        std::thread worker([&] {
            bool bTaken = SyncWaitTimeout(&mutex, 0);
            if (bTaken) MutexUnlock(&mutex);
            iTaken = bTaken ? 1 : 0;
        });
        worker.join();
        return iTaken.load();
    };
    EXPECT_EQ(tryFromWorker(), 0);
    // The mutex was taken twice, so one unlock takes the depth from 2 to 1 and other threads are
    // still kept out.
    MutexUnlock(&mutex);
    EXPECT_EQ(tryFromWorker(), 0);  // still held once
    MutexUnlock(&mutex);
    EXPECT_EQ(tryFromWorker(), 1);
    SyncClose(&mutex);
}

// ---------------------------------------------------------------- pumping until active

class YieldPumpTest : public ThreadsTest {
protected:
    // The class is registered before the window that uses it is created. s_Seen is cleared last,
    // so messages the procedure received during creation are not counted.
    void SetUp() override {
        ThreadsTest::SetUp();
        platform::NullPlatform::Get().events.Reset();
        platform::NullWindow& window = platform::NullPlatform::Get().window;
        ASSERT_TRUE(window.RegisterClass("YieldPumpTest", &WindowProc));
        m_hWindow = window.Create("YieldPumpTest", "Yield", 64, 64, false);
        ASSERT_NE(m_hWindow, nullptr);
        m_bSavedActive = IsWindowActive();
        s_Seen.clear();
    }
    void TearDown() override {
        platform::NullWindow& window = platform::NullPlatform::Get().window;
        // The reverse of SetUp: the window goes before its class, and the active state is put back
        // for later tests.
        window.Destroy(m_hWindow);
        window.UnregisterClass("YieldPumpTest");
        platform::NullPlatform::Get().events.Reset();
        SetWindowActive(m_bSavedActive);
        ThreadsTest::TearDown();
    }

    // What the shell's window procedure does with activation; it records everything.
    static intptr_t WindowProc(platform::WindowHandle, uint32_t a_ui32Message, uintptr_t a_wParam, intptr_t) {
        s_Seen.push_back(a_ui32Message);
        if (a_ui32Message == platform::WM_ACTIVATEAPP) SetWindowActive(a_wParam != 0);
        return 0;
    }
    // Only queues the message; WindowProc sees it when a pumping yield dispatches it.
    void Post(uint32_t a_ui32Message, uintptr_t a_wParam = 0) {
        platform::WindowMessage message;
        message.window = m_hWindow;
        message.message = a_ui32Message;
        message.wParam = a_wParam;
        platform::NullPlatform::Get().events.PostMessage(message);
    }

    // Static because the window procedure is a plain function without a fixture object to reach.
    static std::vector<uint32_t> s_Seen;
    platform::WindowHandle m_hWindow = nullptr;
    bool m_bSavedActive = false;
};

std::vector<uint32_t> YieldPumpTest::s_Seen;

TEST_F(YieldPumpTest, AnInactiveWindowHoldsTheCallerUntilItIsActivated) {
    SetWindowActive(false);
    Post(platform::WM_KEYDOWN);
    // A zero wParam deactivates, so dispatching this message leaves the window inactive and the
    // yield still waiting.
    Post(platform::WM_ACTIVATEAPP, 0);
    std::atomic<bool> bActivationPosted{false};
    std::thread system([&] {
        // Other messages arriving meanwhile do not end the wait.
        std::this_thread::sleep_for(30ms);
        Post(platform::WM_KEYUP);
        std::this_thread::sleep_for(30ms);
        // Set before the activation is posted, so a yield that was released by the activation is
        // certain to find it true.
        bActivationPosted = true;
        Post(platform::WM_ACTIVATEAPP, 1);
    });
    YieldToSystem(true);
    // Read before the join: afterwards the flag would be true even if the yield had returned too
    // early.
    const bool bReturnedAfterActivation = bActivationPosted;
    system.join();
    EXPECT_TRUE(bReturnedAfterActivation);
    EXPECT_TRUE(IsWindowActive());
    EXPECT_EQ(s_Seen, (std::vector<uint32_t>{platform::WM_KEYDOWN, platform::WM_ACTIVATEAPP, platform::WM_KEYUP,
                                             platform::WM_ACTIVATEAPP}));
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{0});
}

TEST_F(YieldPumpTest, EverythingWaitingIsDispatchedEvenAfterTheActivation) {
    SetWindowActive(false);
    // The activation is first in line. A pump that stopped as soon as the window became active
    // would leave the key message pending.
    Post(platform::WM_ACTIVATEAPP, 1);
    Post(platform::WM_KEYUP);
    YieldToSystem(true);
    EXPECT_EQ(s_Seen, (std::vector<uint32_t>{platform::WM_ACTIVATEAPP, platform::WM_KEYUP}));
    EXPECT_EQ(platform::NullPlatform::Get().events.Pending(), 0u);
}

TEST_F(YieldPumpTest, WithoutPumpingNothingIsDispatched) {
    SetWindowActive(false);
    Post(platform::WM_KEYDOWN);
    // The window is inactive, yet without pumping the call returns at once instead of waiting for
    // an activation.
    YieldToSystem(false);
    EXPECT_TRUE(s_Seen.empty());
    EXPECT_EQ(platform::NullPlatform::Get().events.Pending(), 1u);
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{0});
}

TEST_F(YieldPumpTest, AQuitIsLeftForTheMainLoop) {
    SetWindowActive(false);
    Post(platform::WM_KEYDOWN);
    platform::NullPlatform::Get().events.PostQuitMessage(3);
    // No activation is ever posted, so the quit alone ends the wait. It stays in the queue with
    // its exit code 3 in wParam.
    YieldToSystem(true);
    EXPECT_EQ(s_Seen, std::vector<uint32_t>{platform::WM_KEYDOWN});
    platform::WindowMessage left;
    ASSERT_TRUE(platform::NullPlatform::Get().events.PeekMessage(&left));
    EXPECT_EQ(left.message, platform::WM_QUIT);
    EXPECT_EQ(left.wParam, 3u);
    EXPECT_EQ(Time().m_Sleeps, std::vector<uint32_t>{0});
}

}  // namespace
