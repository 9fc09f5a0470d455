// The engine guard and the threads it counts: every thread the platform starts, an engine
// worker or an asynchronous file read, is a thread left running until it is joined, and
// the ways the engine ends them (a join, the poll that sees a read done, closing a file
// with a read under way) leave none behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime/CKThreads.h"
#include "platform/real/RealFiles.h"
#include "platform/real/RealThreads.h"
#include "support/core/EngineGuard.h"
#include "support/core/Eventually.h"
#include "support/platform/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using testdata::Eventually;
using testing::HasSubstr;
using testing::Not;
using testsupport::EngineState;

// Real threads whose entries wait at a gate before they run, so that a test can look at
// the engine while one of them is certainly running.
class GatedThreads : public platform::RealThreads {
public:
    // A test that stopped half-way still lets its threads through before the gate goes.
    ~GatedThreads() override {
        Open();
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Opened.wait(lock, [this] { return m_iAtGate == 0; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bOpen = true;
        m_Opened.notify_all();
    }

protected:
    platform::ThreadHandle* Launch(void (*a_pfnEntry)(void*), void* a_pArgument, int a_iPriority) override {
        Gated* pGated = new Gated{this, a_pfnEntry, a_pArgument};
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            ++m_iAtGate;
        }
        platform::ThreadHandle* pThread = RealThreads::Launch(&RunGated, pGated, a_iPriority);
        if (!pThread) {
            delete pGated;
            std::lock_guard<std::mutex> lock(m_Lock);
            --m_iAtGate;
        }
        return pThread;
    }

private:
    struct Gated {
        GatedThreads* m_pThreads;
        void (*m_pfnEntry)(void*);
        void* m_pArgument;
    };
    static void RunGated(void* a_pGated) {
        Gated gated = *static_cast<Gated*>(a_pGated);
        delete static_cast<Gated*>(a_pGated);
        {
            std::unique_lock<std::mutex> lock(gated.m_pThreads->m_Lock);
            gated.m_pThreads->m_Opened.wait(lock, [&] { return gated.m_pThreads->m_bOpen; });
            --gated.m_pThreads->m_iAtGate;
            gated.m_pThreads->m_Opened.notify_all();
        }
        gated.m_pfnEntry(gated.m_pArgument);
    }

    std::mutex m_Lock;
    std::condition_variable m_Opened;
    bool m_bOpen = false;
    int m_iAtGate = 0;
};

class ThreadGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::MakeTemporaryFolder("kguard-", &folder));
        m_Root = folder;
        m_Path = (m_Root / "read.bin").string();
        m_Bytes = testfiles::Pattern(1 << 16);
        testfiles::WriteFile(m_Path, m_Bytes);
        m_pSavedThreads = platform::Get().threads;
    }
    void TearDown() override {
        m_Gate.Open();
        platform::Get().threads = m_pSavedThreads;
        std::error_code error;
        fs::remove_all(m_Root, error);
    }

    fs::path m_Root;
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
    GatedThreads m_Gate;
    platform::Threads* m_pSavedThreads = nullptr;
};

// Each kind of thread, held at the gate, is reported by the guard; once the gate opens,
// the engine's own way of ending it leaves the guard nothing to report.
TEST_F(ThreadGuardTest, TheGuardReportsEveryKindOfThreadLeftRunningUntilItIsJoined) {
    std::unique_ptr<platform::RealFiles> pFiles;
    std::vector<uint8_t> buffer(m_Bytes.size());
    platform::FileHandle* pFile = nullptr;
    CKThreadParameter parameter{nullptr, nullptr, nullptr};
    CKThreadHandle worker;

    struct Case {
        const char* m_szName;
        std::function<bool(GatedThreads&)> m_Start;
        std::function<void()> m_End;
    } aCases[] = {
        {"engine worker",
         [&](GatedThreads& a_Gate) {
             platform::Get().threads = &a_Gate;
             return CreateWorkerThread(&worker, &parameter, "Streaming Thread", -1);
         },
         [&] { JoinWorkerThread(&worker); }},
        {"asynchronous read",
         [&](GatedThreads& a_Gate) {
             pFiles = std::make_unique<platform::RealFiles>(a_Gate);
             pFile = pFiles->Open(m_Path.c_str(), platform::FILE_READ);
             return pFile && pFiles->ReadAsync(pFile, buffer.data(), 0, static_cast<int64_t>(buffer.size()));
         },
         [&] {
             int64_t i64Done = 0;
             platform::EAsyncStatus eStatus = platform::ASYNC_PENDING;
             EXPECT_TRUE(Eventually(
                 [&] { return (eStatus = pFiles->PollAsync(pFile, &i64Done)) != platform::ASYNC_PENDING; }));
             EXPECT_EQ(eStatus, platform::ASYNC_DONE);
             EXPECT_EQ(i64Done, static_cast<int64_t>(m_Bytes.size()));
             EXPECT_EQ(buffer, m_Bytes);
             pFiles->Close(pFile);
         }},
    };
    for (Case& c : aCases) {
        SCOPED_TRACE(c.m_szName);
        ASSERT_EQ(GetRunningThreadCount(), 0);
        GatedThreads gate;
        const EngineState before = EngineState::Take();
        ASSERT_TRUE(c.m_Start(gate));
        EXPECT_EQ(GetRunningThreadCount(), 1);
        EXPECT_THAT(EngineState::Take().Compare(before), HasSubstr("threads left running: 1"));
        gate.Open();
        c.m_End();
        platform::Get().threads = m_pSavedThreads;
        // The poll that sees a read done joins its worker: no wait is needed to see it gone.
        EXPECT_EQ(GetRunningThreadCount(), 0);
        EXPECT_THAT(EngineState::Take().Compare(before), Not(HasSubstr("threads left running")));
    }
}

// Closing a file joins the read under way on it; a new read on the file joins the last.
TEST_F(ThreadGuardTest, AFileWithAReadUnderWayJoinsItWhenClosedOrReadAgain) {
    platform::RealFiles files(m_Gate);
    std::vector<uint8_t> buffer(m_Bytes.size());
    platform::FileHandle* pFile = files.Open(m_Path.c_str(), platform::FILE_READ);
    ASSERT_NE(pFile, nullptr);
    ASSERT_TRUE(files.ReadAsync(pFile, buffer.data(), 0, 16));
    EXPECT_FALSE(files.ReadAsync(pFile, buffer.data(), 16, 16)) << "one read at a time";
    EXPECT_EQ(GetRunningThreadCount(), 1);
    m_Gate.Open();
    ASSERT_TRUE(Eventually([&] { return GetRunningThreadCount() == 0; }));
    // Done but not yet polled: the next read joins the worker of the last.
    ASSERT_TRUE(files.ReadAsync(pFile, buffer.data() + 16, 16, static_cast<int64_t>(buffer.size()) - 16));
    files.Close(pFile);
    EXPECT_EQ(GetRunningThreadCount(), 0) << "closing joined the read";
    EXPECT_EQ(buffer, m_Bytes);
}

// The plain real files count their reads too: the default workers start through the
// same counted start.
TEST_F(ThreadGuardTest, TheRealFilesOfThePlatformCountTheirReads) {
    platform::RealFiles files;
    std::vector<uint8_t> buffer(m_Bytes.size());
    platform::FileHandle* pFile = files.Open(m_Path.c_str(), platform::FILE_READ);
    ASSERT_NE(pFile, nullptr);
    const uint64_t ui64Started = platform::StartedThreadCount();
    ASSERT_TRUE(files.ReadAsync(pFile, buffer.data(), 0, static_cast<int64_t>(buffer.size())));
    EXPECT_EQ(platform::StartedThreadCount(), ui64Started + 1);
    files.Close(pFile);
    EXPECT_EQ(GetRunningThreadCount(), 0);
    EXPECT_EQ(buffer, m_Bytes);
}

}  // namespace
