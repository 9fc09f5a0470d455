// The system-message queue with a game loop made by class identifier, the engine clock
// over the null clock, and real threads for the posters that block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "platform/null/NullPlatform.h"
#include "support/core/Eventually.h"

namespace {

using namespace std::chrono_literals;

using testdata::Eventually;

// What a callback saw, and what it answers.
struct Probe {
    // Atomic because a test may read the count, or set the answer, while a poster runs on another
    // thread. The plain fields belong to the thread that runs the callback.
    std::atomic<int> m_iCalls{0};
    std::atomic<bool> m_bAnswer{false};
    int32_t m_i32LastMessage = 0;
    uint32_t m_ui32LastValue = 0;
    // Answers false this many times before it answers m_bAnswer.
    int m_iRefusals = 0;
    // Optional. Probes that point to the same list record the order of their calls across
    // messages.
    std::vector<int32_t>* m_pOrder = nullptr;
};

// Records the call before choosing the answer, so refused calls count too. True means the message
// is finished. With m_iRefusals 2 and m_bAnswer true, the answers are false, false, true.
bool ProbeCallback(void* a_pUserData, int32_t a_i32Message, uint32_t a_ui32Value) {
    Probe* pProbe = static_cast<Probe*>(a_pUserData);
    ++pProbe->m_iCalls;
    pProbe->m_i32LastMessage = a_i32Message;
    pProbe->m_ui32LastValue = a_ui32Value;
    if (pProbe->m_pOrder) pProbe->m_pOrder->push_back(a_i32Message);
    if (pProbe->m_iRefusals > 0) {
        --pProbe->m_iRefusals;
        return false;
    }
    return pProbe->m_bAnswer;
}

// Builds a small engine around the queue: a started clock, a game loop and the queue, the last two
// reachable through the yellow pages. A new queue has its flags at 0, so a post from the test
// thread only queues until a test allows more.
class TrcQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineCore();
        InitThreads();  // this thread is the main thread
        m_pSavedClock = platform::Get().clock;
        Time() = platform::NullClock();
        // Installed before the engine clock is initialised, so that engine time moves only when a
        // test advances the null clock.
        platform::Get().clock = &Time();
        // Modal frames pump window messages until the window is active.
        m_bSavedActive = IsWindowActive();
        SetWindowActive(true);

        m_pClock = new CKClock();
        ASSERT_EQ(m_pClock->Init(), 1);
        m_pClock->Start();
        m_pGameLoop = static_cast<CKGameLoop*>(CreateObjectById(CKGameLoop::kClassId));
        ASSERT_NE(m_pGameLoop, nullptr);
        CKYellowPages::SetGameLoop(m_pGameLoop);
        m_pQueue = new CKTrcQueue();
        CKYellowPages::SetTrcQueue(m_pQueue);
    }
    void TearDown() override {
        // The queue is taken out of the yellow pages before it is deleted, so nothing can look up
        // a dead one. The worker tests may already have deleted it and left null, which delete
        // accepts.
        CKYellowPages::SetTrcQueue(nullptr);
        delete m_pQueue;
        CKYellowPages::SetGameLoop(nullptr);
        DestroyObject(m_pGameLoop);
        delete m_pClock;
        SetWindowActive(m_bSavedActive);
        platform::Get().clock = m_pSavedClock;
    }

    static platform::NullClock& Time() { return platform::NullPlatform::Get().clock; }
    // What the game loop's frame does while the clock is not stopped.
    void AllowAll() {
        // m_bEnabled is needed for any message to be shown. Of the other two flags, one covers the
        // system messages (the 200s here) and one the device messages (the 500s).
        m_pQueue->m_bEnabled = 1;
        m_pQueue->m_bSystemMessagesAllowed = 1;
        m_pQueue->m_bDeviceMessagesAllowed = 1;
    }
    // Walks the live list from its head without taking a lock, so it is meant for tests in which
    // no other thread is posting.
    std::vector<int32_t> PendingOrder() {
        std::vector<int32_t> order;
        for (CKTrcQueue::Entry* p = m_pQueue->m_pPendingHead; p; p = p->m_pNext) order.push_back(p->m_i32Message);
        return order;
    }

    platform::Clock* m_pSavedClock = nullptr;
    bool m_bSavedActive = false;
    CKClock* m_pClock = nullptr;
    CKGameLoop* m_pGameLoop = nullptr;
    CKTrcQueue* m_pQueue = nullptr;
};

TEST_F(TrcQueueTest, OneMessagePerIdentifierAndTheFirstPosterStands) {
    Probe first, second;
    m_pQueue->Post(203, 2, &first, &ProbeCallback, 1);
    // The later post has the higher priority, 5 against 2, and is still discarded whole: user
    // data, priority and value all stay those of the first.
    m_pQueue->Post(203, 5, &second, &ProbeCallback, 2);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
    CKTrcQueue::Entry* pHead = m_pQueue->m_pPendingHead;
    ASSERT_NE(pHead, nullptr);
    EXPECT_EQ(pHead->m_pUserData, &first);
    EXPECT_EQ(pHead->m_ui32Priority, 2u);
    EXPECT_EQ(pHead->m_ui32Value, 1u);
}

TEST_F(TrcQueueTest, HigherPrioritiesFirstAndTheNewestOfEqualOnes) {
    m_pQueue->Post(200, 1, nullptr, nullptr, 0);
    m_pQueue->Post(201, 3, nullptr, nullptr, 0);
    m_pQueue->Post(202, 2, nullptr, nullptr, 0);
    EXPECT_EQ(PendingOrder(), (std::vector<int32_t>{201, 202, 200}));
    m_pQueue->Post(203, 2, nullptr, nullptr, 0);
    // 203 has the same priority as 202, which is 2, and goes in front of it, but still behind 201
    // with priority 3.
    EXPECT_EQ(PendingOrder(), (std::vector<int32_t>{201, 203, 202, 200}));
}

TEST_F(TrcQueueTest, DroppedMessages) {
    // Negative identifiers are refused whatever the flags say.
    m_pQueue->Post(-1, 2, nullptr, nullptr, 0);
    m_pQueue->Post(500, 2, nullptr, nullptr, 0);  // device messages not allowed
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    m_pQueue->m_bDeviceMessagesAllowed = 1;
    m_pQueue->Post(500, 2, nullptr, nullptr, 0);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
    // Five entries: a sixth message is lost.
    for (int32_t id : {200, 201, 202, 203, 204}) m_pQueue->Post(id, 1, nullptr, nullptr, 0);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 5);
    // 500 leads with priority 2. The others share priority 1, so the newest comes first, and 204
    // is the one that found no free entry.
    EXPECT_EQ(PendingOrder(), (std::vector<int32_t>{500, 203, 202, 201, 200}));
}

TEST_F(TrcQueueTest, AMessageWithoutClassIsQueuedButNeverShown) {
    AllowAll();
    Probe probe;
    // 300 belongs to neither the system nor the device messages, so even with every flag set it
    // does not block and the post returns at once.
    m_pQueue->Post(300, 2, &probe, &ProbeCallback, 0);
    EXPECT_EQ(m_pQueue->GetHeadMessage(), 300);
    EXPECT_FALSE(m_pQueue->GetBlockingState());
    m_pQueue->Process();
    EXPECT_EQ(probe.m_iCalls, 0);
    EXPECT_FALSE(m_pGameLoop->IsInModalFrame());
    // Processing leaves the message at the head instead of discarding it.
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
}

TEST_F(TrcQueueTest, BeforeTheFlagsAreSetAMainThreadPostReturnsAtOnce) {
    Probe probe;
    m_pQueue->Post(203, 2, &probe, &ProbeCallback, 0);
    EXPECT_EQ(probe.m_iCalls, 0);
    EXPECT_EQ(m_pQueue->GetHeadMessage(), 203);
    EXPECT_FALSE(m_pQueue->GetBlockingState());
    // Shown once the frame allows it.
    AllowAll();
    probe.m_bAnswer = true;
    // The same pending message starts to block as soon as the flags change; it does not have to be
    // posted again.
    EXPECT_TRUE(m_pQueue->GetBlockingState());
    m_pQueue->Process();
    EXPECT_EQ(probe.m_iCalls, 1);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
}

TEST_F(TrcQueueTest, BlockingStateFollowsTheClassOfTheHead) {
    // Each row gives the message, then the enabled, system and device flags. 203 needs enabled and
    // system, 501 needs enabled and device, and 300 does not block even with all three.
    const struct {
        int32_t m_i32Message;
        uint8_t m_bEnabled, m_bSystem, m_bDevice;
        bool m_bBlocking;
    } aCases[] = {
        {203, 1, 1, 0, true}, {203, 0, 1, 1, false}, {203, 1, 0, 1, false},
        {501, 1, 0, 1, true}, {501, 1, 1, 0, false}, {300, 1, 1, 1, false},
    };
    for (const auto& c : aCases) {
        m_pQueue->m_bDeviceMessagesAllowed = 1;  // so that 501 is not dropped
        // The queue is new in each round and still disabled, so the post only queues. The row's
        // flags are set afterwards.
        m_pQueue->Post(c.m_i32Message, 2, nullptr, nullptr, 0);
        m_pQueue->m_bEnabled = c.m_bEnabled;
        m_pQueue->m_bSystemMessagesAllowed = c.m_bSystem;
        m_pQueue->m_bDeviceMessagesAllowed = c.m_bDevice;
        EXPECT_EQ(m_pQueue->GetBlockingState(), c.m_bBlocking) << c.m_i32Message;
        EXPECT_EQ(m_pQueue->IsBlocked(), c.m_bBlocking) << c.m_i32Message;
        // Clear the queue for the next case.
        m_pQueue->m_bEnabled = 0;
        delete m_pQueue;
        // A new queue replaces the old one, because one that kept its entry would show the
        // previous row's message at the head. TearDown deletes the last.
        m_pQueue = new CKTrcQueue();
        CKYellowPages::SetTrcQueue(m_pQueue);
    }
}

TEST_F(TrcQueueTest, IgnoredMessages) {
    // The flags are enabled, system and device, then quit and the expected result. 204 is ignored
    // when only device messages are allowed, yet 205 with both class flags at 0 is not. With
    // enabled at 0, 300 is ignored.
    const struct {
        int32_t m_i32Message;
        uint8_t m_bEnabled, m_bSystem, m_bDevice;
        bool m_bQuit;
        bool m_bIgnored;
    } aCases[] = {
        {200, 1, 1, 1, false, false}, {204, 1, 0, 1, false, true},  {205, 1, 0, 0, false, false},
        {500, 1, 1, 1, false, false}, {503, 1, 1, 0, false, true},  {300, 0, 1, 1, false, true},
        {300, 1, 0, 0, false, false}, {200, 1, 1, 1, true, true},   {300, 1, 1, 1, true, true},
    };
    for (const auto& c : aCases) {
        m_pQueue->m_bEnabled = c.m_bEnabled;
        m_pQueue->m_bSystemMessagesAllowed = c.m_bSystem;
        m_pQueue->m_bDeviceMessagesAllowed = c.m_bDevice;
        // A requested quit is not taken back, so the rows that use it must stay at the end of the
        // table.
        if (c.m_bQuit) m_pGameLoop->RequestQuit();
        EXPECT_EQ(IsTrcMessageIgnored(c.m_i32Message), c.m_bIgnored) << c.m_i32Message;
    }
    CKYellowPages::SetTrcQueue(nullptr);
    EXPECT_TRUE(IsTrcMessageIgnored(200));  // no queue shows nothing
}

TEST_F(TrcQueueTest, LanguageSwitchSavesAndRestoresTheFlags) {
    // The mixture 1, 0, 1 shows that each flag gets its own value back; restoring all of them to 1
    // would fail on the middle one.
    m_pQueue->m_bEnabled = 1;
    m_pQueue->m_bSystemMessagesAllowed = 0;
    m_pQueue->m_bDeviceMessagesAllowed = 1;
    m_pQueue->SaveAndClearFlags();
    EXPECT_EQ(m_pQueue->m_bEnabled, 0);
    EXPECT_EQ(m_pQueue->m_bSystemMessagesAllowed, 0);
    EXPECT_EQ(m_pQueue->m_bDeviceMessagesAllowed, 0);
    m_pQueue->RestoreFlags();
    EXPECT_EQ(m_pQueue->m_bEnabled, 1);
    EXPECT_EQ(m_pQueue->m_bSystemMessagesAllowed, 0);
    EXPECT_EQ(m_pQueue->m_bDeviceMessagesAllowed, 1);
}

TEST_F(TrcQueueTest, ACallbackDoneAtOnceNeedsNoModalFrameAndStepsTheClockOnce) {
    AllowAll();
    Probe probe;
    probe.m_bAnswer = true;
    Time().AdvanceSeconds(0.05);
    // With the flags set, a post from the main thread handles the message before it returns, so
    // the results can be checked on the next line.
    m_pQueue->Post(203, 2, &probe, &ProbeCallback, 77);
    EXPECT_EQ(probe.m_iCalls, 1);
    EXPECT_EQ(probe.m_i32LastMessage, 203);
    EXPECT_EQ(probe.m_ui32LastValue, 77u);
    EXPECT_FALSE(m_pGameLoop->IsInModalFrame());
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    // Resumed before the step: the whole 0.05 s went to game time, in one frame.
    CKTimer* pTimer = m_pClock->GetTimer();
    EXPECT_EQ(pTimer->GetState(), CKTimer::RUNNING);
    EXPECT_FLOAT_EQ(pTimer->GetAccumulated(0), 0.05f);
    // The null clock would have recorded any sleep, so an empty list shows that nothing waited.
    EXPECT_TRUE(Time().m_Sleeps.empty());
}

TEST_F(TrcQueueTest, ModalFramesRunUntilTheCallbackIsDone) {
    AllowAll();
    Probe probe;
    probe.m_iRefusals = 2;
    probe.m_bAnswer = true;
    Time().AdvanceSeconds(0.05);
    m_pQueue->Post(200, 2, &probe, &ProbeCallback, 0);
    // Two refusals and the final true make three calls, all of them inside the one Post above.
    EXPECT_EQ(probe.m_iCalls, 3);
    // The loop still reports its modal frame here; a message that is done at the first call does
    // not set this.
    EXPECT_TRUE(m_pGameLoop->IsInModalFrame());
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    // The clock is stepped only after the round that finished the message (the game
    // loop here has no clock of its own, so its modal frames do not step it).
    CKTimer* pTimer = m_pClock->GetTimer();
    EXPECT_EQ(pTimer->GetState(), CKTimer::RUNNING);
    EXPECT_FLOAT_EQ(pTimer->GetAccumulated(0), 0.05f);
}

TEST_F(TrcQueueTest, AMessagePostedByACallbackWithHigherPriorityComesFirst) {
    AllowAll();
    std::vector<int32_t> order;
    Probe urgent;
    urgent.m_bAnswer = true;
    urgent.m_pOrder = &order;
    // Bundles what the callback below needs, because a lambda without captures is required to pass
    // as a plain function pointer.
    struct Poster {
        Probe m_Probe;
        Probe* m_pUrgent;
        CKTrcQueue* m_pQueue;
    } poster{{}, &urgent, m_pQueue};
    poster.m_Probe.m_pOrder = &order;
    poster.m_Probe.m_bAnswer = true;
    // On its first call it posts 201 at priority 5 and is not done yet.
    auto posting = [](void* a_pUserData, int32_t a_i32Message, uint32_t a_ui32Value) -> bool {
        Poster* p = static_cast<Poster*>(a_pUserData);
        // ProbeCallback raises the count only at the end, so 0 marks the first call. The one
        // refusal set here keeps 203 unfinished while 201 enters the queue.
        if (p->m_Probe.m_iCalls == 0) {
            p->m_Probe.m_iRefusals = 1;
            p->m_pQueue->Post(201, 5, p->m_pUrgent, &ProbeCallback, 0);  // processing: returns at once
        }
        return ProbeCallback(&p->m_Probe, a_i32Message, a_ui32Value);
    };
    m_pQueue->Post(203, 2, &poster, posting, 0);
    // 203 runs and refuses, 201 with priority 5 is now at the head and finishes, then 203 is
    // called again and finishes.
    EXPECT_EQ(order, (std::vector<int32_t>{203, 201, 203}));
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
}

TEST_F(TrcQueueTest, AQuitStopsProcessing) {
    AllowAll();
    // Disabled during the post so that the message is only queued. Otherwise Post would run the
    // callback before the quit could be requested.
    m_pQueue->m_bEnabled = 0;
    Probe probe;
    m_pQueue->Post(203, 2, &probe, &ProbeCallback, 0);
    m_pQueue->m_bEnabled = 1;
    m_pGameLoop->RequestQuit();
    // The quit is checked before the head is shown, so neither a callback nor a modal frame
    // happens.
    m_pQueue->Process();
    EXPECT_EQ(probe.m_iCalls, 0);
    EXPECT_FALSE(m_pGameLoop->IsInModalFrame());
}

TEST_F(TrcQueueTest, AModalFrameThatNoticesTheQuitFinishesTheMessage) {
    AllowAll();
    struct Quitter {
        CKGameLoop* m_pGameLoop;
        int m_iCalls;
    } quitter{m_pGameLoop, 0};
    // Always answers false, so only the quit it requests can end the processing.
    auto quitting = [](void* a_pUserData, int32_t, uint32_t) -> bool {
        Quitter* p = static_cast<Quitter*>(a_pUserData);
        ++p->m_iCalls;
        p->m_pGameLoop->RequestQuit();
        return false;
    };
    m_pQueue->Post(204, 2, &quitter, quitting, 0);
    EXPECT_EQ(quitter.m_iCalls, 1);
    // The message leaves the queue although its callback never reported it done, and the clock is
    // running again afterwards.
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    EXPECT_EQ(m_pClock->GetTimer()->GetState(), CKTimer::RUNNING);
}

// ---------------------------------------------------------------- posters on worker threads

class TrcQueueWorkerTest : public TrcQueueTest {
protected:
    // Posts at priority 2 from a new thread. m_bReturned becomes true only after Post has come
    // back, so it tells a blocked poster from a released one. The probe has to outlive that
    // thread.
    void StartPoster(int32_t a_i32Message, Probe* a_pProbe) {
        m_Worker = std::thread([this, a_i32Message, a_pProbe] {
            m_pQueue->Post(a_i32Message, 2, a_pProbe, &ProbeCallback, 0);
            m_bReturned = true;
        });
    }
    void TearDown() override {
        // A poster that is still blocked is a failure; the queue's destruction frees it.
        if (m_Worker.joinable()) {
            CKYellowPages::SetTrcQueue(nullptr);
            // Deleting comes before the join: the destructor is what releases a blocked poster, so
            // joining first would wait forever. The null pointer then keeps the base teardown from
            // deleting the queue twice.
            delete m_pQueue;
            m_pQueue = nullptr;
            m_Worker.join();
        }
        TrcQueueTest::TearDown();
    }

    std::thread m_Worker;
    std::atomic<bool> m_bReturned{false};
};

TEST_F(TrcQueueWorkerTest, APosterOffTheMainThreadBlocksUntilTheMessageIsFinished) {
    AllowAll();
    Probe probe;
    StartPoster(203, &probe);
    ASSERT_TRUE(Eventually([&] { return m_pQueue->GetPendingCount() == 1; }));
    // The entry becomes visible before the poster has necessarily blocked. The pause gives a
    // poster that wrongly fails to wait the time to return and be noticed.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(m_bReturned);
    EXPECT_EQ(probe.m_iCalls, 0);  // the worker never runs the callback itself

    // Set before processing, so the first call already finishes the message and no modal frame is
    // needed.
    probe.m_bAnswer = true;
    m_pQueue->Process();
    EXPECT_EQ(probe.m_iCalls, 1);
    ASSERT_TRUE(Eventually([&] { return m_bReturned.load(); }));
    m_Worker.join();
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
}

TEST_F(TrcQueueWorkerTest, AnIgnoredPostOffTheMainThreadDoesNotBlock) {
    Probe probe;  // flags still 0: nothing may be shown
    StartPoster(203, &probe);
    ASSERT_TRUE(Eventually([&] { return m_bReturned.load(); }));
    m_Worker.join();
    // The poster has gone but its message stays queued, as with a main-thread post made before the
    // flags are set.
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
}

TEST_F(TrcQueueWorkerTest, AQuitReleasesABlockedPosterAndItsEntry) {
    AllowAll();
    Probe probe;
    StartPoster(202, &probe);
    ASSERT_TRUE(Eventually([&] { return m_pQueue->GetPendingCount() == 1; }));
    // Process is not called in this test, so the poster has to notice the quit by itself and
    // remove its own entry.
    m_pGameLoop->RequestQuit();
    ASSERT_TRUE(Eventually([&] { return m_bReturned.load(); }));
    m_Worker.join();
    // Nobody is left to finish it, so it is not left pending.
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    EXPECT_EQ(probe.m_iCalls, 0);
}

TEST_F(TrcQueueWorkerTest, DestroyingTheQueueReleasesABlockedPoster) {
    AllowAll();
    Probe probe;
    StartPoster(201, &probe);
    ASSERT_TRUE(Eventually([&] { return m_pQueue->GetPendingCount() == 1; }));
    // Unregistered first, so that nothing can reach the queue through the yellow pages while it is
    // being destroyed.
    CKYellowPages::SetTrcQueue(nullptr);
    // The destructor wakes the poster and waits until it is out of the queue before
    // the locks go (under AddressSanitizer a poster touching them afterwards fails).
    delete m_pQueue;
    // Null tells both teardowns that the queue is already gone.
    m_pQueue = nullptr;
    ASSERT_TRUE(Eventually([&] { return m_bReturned.load(); }));
    m_Worker.join();
}

TEST_F(TrcQueueWorkerTest, ALeftOverReleaseDoesNotWakeAPosterEarly) {
    AllowAll();
    // A release that arrived after its poster had already gone stays counted.
    for (CKTrcQueue::Entry& entry : m_pQueue->m_aEntries) SemaphoreSignal(&entry.m_Semaphore);
    Probe probe;
    StartPoster(203, &probe);
    ASSERT_TRUE(Eventually([&] { return m_pQueue->GetPendingCount() == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(m_bReturned);
    probe.m_bAnswer = true;
    // Only finishing the message releases the poster, left-over count or not.
    m_pQueue->Process();
    ASSERT_TRUE(Eventually([&] { return m_bReturned.load(); }));
    m_Worker.join();
}

}  // namespace
