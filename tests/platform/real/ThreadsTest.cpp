// The real thread back end: counting semaphores with a maximum, re-entrant mutexes that
// belong to a thread, time-outs, and threads that are joined or detached; the inline
// threads of the null back end; and the count of running threads that every start keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ForwardingPlatform.h"
#include "platform/null/NullPlatform.h"
#include "platform/real/RealThreads.h"
#include "support/core/Eventually.h"

namespace {

using testdata::Eventually;

using namespace std::chrono_literals;
using platform::SyncObject;

class RealThreadsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (SyncObject* p : m_apObjects)
            if (p) m_Threads.Close(p);
    }
    SyncObject* Keep(SyncObject* a_p) {
        m_apObjects[m_iCount++] = a_p;
        return a_p;
    }
    // Whether another thread can take the object right now.
    bool TakenElsewhere(SyncObject* a_p) {
        std::atomic<bool> bTaken{false};
        std::thread other([&] {
            bTaken = m_Threads.Wait(a_p, 0);
            if (bTaken) m_Threads.Unlock(a_p);
        });
        other.join();
        return bTaken;
    }

    platform::RealThreads m_Threads;
    SyncObject* m_apObjects[8] = {};
    int m_iCount = 0;
};

TEST_F(RealThreadsTest, SemaphoreCountsUpToItsMaximum) {
    SyncObject* pSemaphore = Keep(m_Threads.CreateSemaphore(2, 3));
    ASSERT_NE(pSemaphore, nullptr);
    EXPECT_TRUE(m_Threads.Wait(pSemaphore, 0));
    EXPECT_TRUE(m_Threads.Wait(pSemaphore, 0));
    EXPECT_FALSE(m_Threads.Wait(pSemaphore, 0));
    EXPECT_FALSE(m_Threads.Wait(pSemaphore, 10));  // a real time-out
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m_Threads.Signal(pSemaphore)) << i;
    EXPECT_FALSE(m_Threads.Signal(pSemaphore));  // at the maximum
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m_Threads.Wait(pSemaphore, 0)) << i;
    EXPECT_FALSE(m_Threads.Wait(pSemaphore, 0));
}

TEST_F(RealThreadsTest, SemaphoreArgumentsAreChecked) {
    EXPECT_EQ(m_Threads.CreateSemaphore(0, 0), nullptr);
    EXPECT_EQ(m_Threads.CreateSemaphore(2, 1), nullptr);
    EXPECT_EQ(m_Threads.CreateSemaphore(-1, 1), nullptr);
    EXPECT_FALSE(m_Threads.Wait(nullptr, 0));
    EXPECT_FALSE(m_Threads.Signal(nullptr));
}

TEST_F(RealThreadsTest, ASignalWakesAThreadWaitingForEver) {
    SyncObject* pSemaphore = Keep(m_Threads.CreateSemaphore(0, 1));
    std::atomic<bool> bWoken{false};
    std::thread waiter([&] {
        bWoken = m_Threads.Wait(pSemaphore, -1);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(bWoken);
    EXPECT_TRUE(m_Threads.Signal(pSemaphore));
    waiter.join();
    EXPECT_TRUE(bWoken);
    EXPECT_FALSE(m_Threads.Wait(pSemaphore, 0));  // the one count was taken
}

TEST_F(RealThreadsTest, MutexIsReentrantAndBelongsToItsThread) {
    SyncObject* pMutex = Keep(m_Threads.CreateMutex());
    EXPECT_TRUE(TakenElsewhere(pMutex));  // not initially owned
    EXPECT_TRUE(m_Threads.Wait(pMutex, -1));
    EXPECT_TRUE(m_Threads.Wait(pMutex, 0));
    EXPECT_FALSE(TakenElsewhere(pMutex));

    // A release by a thread that does not own it is refused.
    std::thread stranger([&] { m_Threads.Unlock(pMutex); });
    stranger.join();
    m_Threads.Unlock(pMutex);
    EXPECT_FALSE(TakenElsewhere(pMutex));  // still held once
    m_Threads.Unlock(pMutex);
    EXPECT_TRUE(TakenElsewhere(pMutex));
    EXPECT_FALSE(m_Threads.Signal(pMutex));  // not a semaphore
}

TEST_F(RealThreadsTest, MutexWaitTimesOutWhileAnotherThreadHoldsIt) {
    SyncObject* pMutex = Keep(m_Threads.CreateMutex());
    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread holder([&] {
        m_Threads.Wait(pMutex, -1);
        bHeld = true;
        while (!bRelease) std::this_thread::sleep_for(1ms);
        m_Threads.Unlock(pMutex);
    });
    while (!bHeld) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(m_Threads.Wait(pMutex, 10));
    bRelease = true;
    EXPECT_TRUE(m_Threads.Wait(pMutex, 5000));  // handed over once released
    holder.join();
    m_Threads.Unlock(pMutex);
}

TEST_F(RealThreadsTest, StartThreadRunsTheEntryOnAnotherThread) {
    struct Run {
        platform::RealThreads* m_pThreads;
        std::atomic<uint64_t> m_ui64Id{0};
        SyncObject* m_pDone;
    } run{&m_Threads, {0}, Keep(m_Threads.CreateSemaphore(0, 1))};
    auto entry = [](void* a_pArgument) {
        Run* p = static_cast<Run*>(a_pArgument);
        p->m_ui64Id = p->m_pThreads->CurrentThreadId();
        p->m_pThreads->Signal(p->m_pDone);
    };
    platform::ThreadHandle* pThread = m_Threads.StartThread(entry, &run, -1);
    ASSERT_NE(pThread, nullptr);
    ASSERT_TRUE(m_Threads.Wait(run.m_pDone, 5000));
    EXPECT_NE(run.m_ui64Id, 0u);
    EXPECT_NE(run.m_ui64Id, m_Threads.CurrentThreadId());
    m_Threads.Join(pThread);
    EXPECT_EQ(m_Threads.StartThread(nullptr, nullptr, 0), nullptr);
}

// A joined thread has run to its end, however long it took, and what it wrote is seen.
TEST_F(RealThreadsTest, JoinWaitsForTheThreadToEnd) {
    struct Run {
        int m_iSteps = 0;
    } run;
    auto entry = [](void* a_pArgument) {
        std::this_thread::sleep_for(30ms);
        static_cast<Run*>(a_pArgument)->m_iSteps = 2;
    };
    platform::ThreadHandle* pThread = m_Threads.StartThread(entry, &run, 0);
    ASSERT_NE(pThread, nullptr);
    m_Threads.Join(pThread);
    EXPECT_EQ(run.m_iSteps, 2);
    m_Threads.Join(nullptr);
    m_Threads.Detach(nullptr);
}

// A detached thread runs on without its handle; a thread that joins itself runs on too
// instead of waiting for ever.
TEST_F(RealThreadsTest, DetachedAndSelfJoiningThreadsRunOn) {
    struct Run {
        platform::RealThreads* m_pThreads;
        SyncObject* m_pGo;
        SyncObject* m_pDone;
        platform::ThreadHandle* m_pSelf = nullptr;
    };
    Run detached{&m_Threads, Keep(m_Threads.CreateSemaphore(0, 1)), Keep(m_Threads.CreateSemaphore(0, 1))};
    auto waitThenSignal = [](void* a_pArgument) {
        Run* p = static_cast<Run*>(a_pArgument);
        p->m_pThreads->Wait(p->m_pGo, -1);
        p->m_pThreads->Signal(p->m_pDone);
    };
    platform::ThreadHandle* pThread = m_Threads.StartThread(waitThenSignal, &detached, 0);
    ASSERT_NE(pThread, nullptr);
    m_Threads.Detach(pThread);
    m_Threads.Signal(detached.m_pGo);
    EXPECT_TRUE(m_Threads.Wait(detached.m_pDone, 5000));

    Run self{&m_Threads, Keep(m_Threads.CreateSemaphore(0, 1)), Keep(m_Threads.CreateSemaphore(0, 1))};
    auto joinSelf = [](void* a_pArgument) {
        Run* p = static_cast<Run*>(a_pArgument);
        p->m_pThreads->Wait(p->m_pGo, -1);
        p->m_pThreads->Join(p->m_pSelf);
        p->m_pThreads->Signal(p->m_pDone);
    };
    self.m_pSelf = m_Threads.StartThread(joinSelf, &self, 0);
    ASSERT_NE(self.m_pSelf, nullptr);
    m_Threads.Signal(self.m_pGo);
    EXPECT_TRUE(m_Threads.Wait(self.m_pDone, 5000));
    // Both leave the running count once their entries return, handle or no handle.
    EXPECT_TRUE(Eventually([] { return platform::RunningThreadCount() == 0; }));
}

// The null back end runs the entry before StartThread returns; its handle joins at once.
TEST(InlineThreadsTest, RunsTheEntryOnTheCallersThread) {
    platform::InlineThreads threads;
    struct Run {
        platform::InlineThreads* m_pThreads;
        uint64_t m_ui64Id = 0;
    } run{&threads};
    auto entry = [](void* a_pArgument) {
        Run* p = static_cast<Run*>(a_pArgument);
        p->m_ui64Id = p->m_pThreads->CurrentThreadId();
    };
    platform::ThreadHandle* pThread = threads.StartThread(entry, &run, -1);
    ASSERT_NE(pThread, nullptr);
    EXPECT_EQ(run.m_ui64Id, threads.CurrentThreadId());
    threads.Join(pThread);
    EXPECT_EQ(threads.StartThread(nullptr, nullptr, 0), nullptr);
}

// ---------------------------------------------------------------- the running count

// An entry that waits until the test lets it end.
struct HeldEntry {
    std::atomic<bool> m_bRelease{false};
    std::atomic<bool> m_bRan{false};
    static void Run(void* a_pArgument) {
        HeldEntry* p = static_cast<HeldEntry*>(a_pArgument);
        p->m_bRan = true;
        while (!p->m_bRelease) std::this_thread::sleep_for(1ms);
    }
};

// Real threads that cannot start one.
class RefusingThreads : public platform::RealThreads {
protected:
    platform::ThreadHandle* Launch(void (*)(void*), void*, int) override { return nullptr; }
};

// Every way to start a thread counts it once, from the start until its entry returns:
// the real back end, one wrapped in another (as the record and replay back ends wrap it),
// and the inline one, whose entry has returned before StartThread does.
TEST(RunningThreadCountTest, EveryStartCountsItsThreadOnceUntilTheEntryReturns) {
    ASSERT_TRUE(Eventually([] { return platform::RunningThreadCount() == 0; })) << "an earlier test's thread";
    platform::RealThreads real;
    platform::ForwardingThreads wrapped(real);
    struct Case {
        const char* m_szName;
        platform::Threads* m_pThreads;
    } aCases[] = {{"real", &real}, {"wrapped", &wrapped}};
    for (const Case& c : aCases) {
        const uint64_t ui64Started = platform::StartedThreadCount();
        HeldEntry held;
        platform::ThreadHandle* pThread = c.m_pThreads->StartThread(&HeldEntry::Run, &held, 0);
        ASSERT_NE(pThread, nullptr) << c.m_szName;
        EXPECT_EQ(platform::RunningThreadCount(), 1) << c.m_szName << ": counted from the start";
        EXPECT_EQ(platform::StartedThreadCount(), ui64Started + 1) << c.m_szName;
        ASSERT_TRUE(Eventually([&] { return held.m_bRan.load(); })) << c.m_szName;
        EXPECT_EQ(platform::RunningThreadCount(), 1) << c.m_szName << ": still running";
        held.m_bRelease = true;
        c.m_pThreads->Join(pThread);
        EXPECT_EQ(platform::RunningThreadCount(), 0) << c.m_szName << ": a joined thread has left the count";
    }

    platform::InlineThreads inlined;
    HeldEntry done;
    done.m_bRelease = true;
    platform::ThreadHandle* pThread = inlined.StartThread(&HeldEntry::Run, &done, 0);
    ASSERT_NE(pThread, nullptr);
    EXPECT_TRUE(done.m_bRan);
    EXPECT_EQ(platform::RunningThreadCount(), 0) << "an inline entry has returned";
    inlined.Join(pThread);
}

TEST(RunningThreadCountTest, AThreadThatDoesNotStartIsNotCounted) {
    ASSERT_TRUE(Eventually([] { return platform::RunningThreadCount() == 0; })) << "an earlier test's thread";
    const uint64_t ui64Started = platform::StartedThreadCount();
    RefusingThreads refusing;
    HeldEntry held;
    EXPECT_EQ(refusing.StartThread(&HeldEntry::Run, &held, 0), nullptr);
    platform::RealThreads real;
    EXPECT_EQ(real.StartThread(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(platform::RunningThreadCount(), 0);
    EXPECT_EQ(platform::StartedThreadCount(), ui64Started);
    EXPECT_FALSE(held.m_bRan);
}

}  // namespace
