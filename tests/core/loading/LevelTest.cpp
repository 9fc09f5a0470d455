// Levels and sector streaming on the real loading manager and a real worker thread: the
// worker belongs to the loading manager and is joined, and what it completes reaches the
// level only through the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSas.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/core/Eventually.h"
#include "writers/core/KwnWriters.h"
#include "support/core/TestClasses.h"
#include "support/platform/TestFiles.h"

using namespace testdata;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kGateClass = 2003;

// A record whose load waits until the test opens the gate, or until the load is aborted,
// so a load can be caught in the middle.
std::atomic<int> g_GateEntered{0};
std::atomic<bool> g_GateOpen{true};

class CTestGate : public CKObject {
    K_DECLARE_CLASS_WITH(CTestGate, CKObject, CKClassIdentity::Concrete(12, kGateClass, "CTestGate"))
public:
    int Load(CKStream* a_pStream, int) override {
        a_pStream->ReadU32();
        ++g_GateEntered;
        for (int i = 0; i < 2000 && !g_GateOpen && !CKLoadingManager::IsStreamingAborted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    }
};
K_REGISTER_CLASS(CTestGate);

// A record whose reader refuses the value 0xBAD under a module code of its own.
constexpr uint32_t kRefusingClass = 2006;
constexpr int kRefusingCode = 0x10042;
constexpr uint32_t kRefusedValue = 0xBAD;

class CTestRefusing : public CKObject {
    K_DECLARE_CLASS_WITH(CTestRefusing, CKObject, CKClassIdentity::Concrete(12, kRefusingClass, "CTestRefusing"))
public:
    int Load(CKStream* a_pStream, int) override {
        if (a_pStream->ReadU32() != kRefusedValue) return 1;
        RefuseData(kRefusingCode, "K_Err: refusing record: the value 0xBAD is refused");
        a_pStream->SetReadError();
        return kRefusingCode;
    }
};
K_REGISTER_CLASS(CTestRefusing);

BoxSpec SectorBox(int k) { return BoxSpec::Around(100.0f * static_cast<float>(k), 0.0f, 0.0f, 40.0f); }

// Sector 0 plus three streamed sectors around x = 100, 200, 300; sector k's file holds
// test record k and, for sector 3, gate objects.
class LevelTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        g_GateEntered = 0;
        g_GateOpen = true;
        m_pQueue = new CKTrcQueue();
        CKYellowPages::SetTrcQueue(m_pQueue);

        LevelSpec levelSpec;
        for (int k = 0; k <= 3; ++k) levelSpec.sectorRefs.push_back(RefOf(12, 4, k));
        levelSpec.firstSectorFile = 1;
        m_Level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(levelSpec)};
        std::vector<Record> zones;
        for (int k = 1; k <= 3; ++k) zones.push_back(SasRecord(k, k, SectorBox(k), SectorBox(k)));
        m_Level.Class(CKSas::kCategory, CKSas::kClassIndex).Created(3, 3).records = zones;
        std::vector<Record> sectors;
        for (int k = 0; k <= 3; ++k) {
            SectorSpec sector;
            sector.index = static_cast<int16_t>(k);
            for (int z = 0; z < 3; ++z) sector.zones.push_back(RefOf(12, 17, z));
            sector.box = SectorBox(k);
            sectors.push_back(SectorRecord(sector));
        }
        m_Level.Class(CKSector::kCategory, CKSector::kClassIndex).Created(4, 4).records = sectors;
        m_Level.Class(12, CTestRecord::kClassIndex).Created(4, 1).records = {[](ByteWriter& out) { WriteTestRecord(out, 0, -1); }};
        m_Level.Class(12, kGateClass).Created(8, 0);
        m_Level.Class(12, kRefusingClass).Created(4, 0);
        m_Data.Write(LevelFileName(1), m_Level.Build());
        for (int k = 1; k <= 3; ++k) {
            SectorFileWriter sector(m_Level);
            sector.Objects(12, CTestRecord::kClassIndex, static_cast<uint16_t>(k),
                           {[k](ByteWriter& out) { WriteTestRecord(out, static_cast<uint32_t>(k), -1); }});
            if (k == 3) {
                std::vector<Record> gates(8, [](ByteWriter& out) { out.U32(0); });
                sector.Objects(12, kGateClass, 0, gates);
            }
            m_Data.Write(SectorFileName(1, k), sector.Build());
        }
        ASSERT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
        m_pLevel->LoadStartSector(CKLevel::kNone);
        m_pLevel->ResetToInitial();
        m_pLevel->Update(nullptr);
        TestLog::Get().Clear();
    }
    void TearDown() override {
        g_GateOpen = true;
        // Stopping waits for a load in flight and joins its worker.
        m_pLevel->StopRunning();
        EXPECT_FALSE(m_pLoading->HasStreamingThread());
        LoaderFixture::TearDown();
        CKYellowPages::SetTrcQueue(nullptr);
        delete m_pQueue;
    }
    // The load in flight has completed and its worker has ended.
    void WaitForTheWorker(int a_iSectorFile) {
        ASSERT_TRUE(Eventually([&] {
            return m_pLoading->GetSectorState(a_iSectorFile) != CKLoadingManager::SECTOR_LOADING;
        })) << "the streaming thread never completed";
        m_pLoading->JoinStreamingThread();
        EXPECT_FALSE(m_pLoading->HasStreamingThread());
    }
    // The loading manager goes while the level stays; the level forgets the sectors that
    // went with the tables, and a fresh manager serves the rest of the test.
    void ReplaceLoadingManager() {
        m_pLevel->Release();
        // The level area is released by a level's unload, which the old manager never ran.
        CKMemoryManager::GetInstance()->ReleaseLevelArea();
        m_pLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
        CKYellowPages::SetLoadingManager(m_pLoading);
    }
    void MoveTo(int sector) {
        CVector3 position{100.0f * static_cast<float>(sector), 0.0f, 0.0f};
        m_pLevel->CheckSectorTransitions(&position);
    }

    LevelFileWriter m_Level;
    CKTrcQueue* m_pQueue = nullptr;
};

TEST_F(LevelTest, StartSectorZeroLoadsNothingAndActivatesTheCommonSector) {
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_TRUE(m_pLevel->GetSector(0)->IsActive());
    EXPECT_EQ(m_pLevel->GetNextActiveSector(nullptr), m_pLevel->GetSector(0));
    EXPECT_EQ(m_pLevel->GetNextActiveSector(m_pLevel->GetSector(0)), nullptr);
    for (int file = 0; file < CKLoadingManager::kSectorCount; ++file)
        EXPECT_EQ(m_pLoading->GetSectorState(file), CKLoadingManager::SECTOR_NOT_LOADED);
}

TEST_F(LevelTest, WalkingIntoAZoneStreamsTheSectorAndActivatesItAtTheNextUpdate) {
    MoveTo(2);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), 2);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 2);
    EXPECT_TRUE(m_pLoading->HasStreamingThread());

    // The completion has run on the worker, which has ended: the level is as it was
    // until the main thread's Update takes the record in.
    WaitForTheWorker(2);
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_LOADED);
    EXPECT_EQ(TestLog::Get().Count("load"), 1);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0) << "the worker wrote into the level";
    EXPECT_EQ(m_pLevel->GetLoadingSector(), 2);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 2);
    EXPECT_FALSE(m_pLevel->GetSector(2)->IsActive()) << "activation waits for the main thread";

    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 2);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), CKLevel::kNone);
    EXPECT_TRUE(m_pLevel->GetSector(2)->IsActive());
    EXPECT_EQ(m_pLevel->GetNextActiveSector(nullptr), m_pLevel->GetSector(2));
    EXPECT_EQ(m_pLevel->GetNextActiveSector(m_pLevel->GetSector(2)), m_pLevel->GetSector(0));
    EXPECT_EQ(m_pLevel->GetChangeBits(), 0) << "the change bits last one update";

    // Moving on unloads sector 2 (its one object) before sector 1 comes in.
    TestLog::Get().Clear();
    MoveTo(1);
    EXPECT_EQ(TestLog::Get().Count("release"), 1);
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_NOT_LOADED);
    WaitForTheWorker(1);
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 1);
}

TEST_F(LevelTest, LoadingManagerRefusesSectorsItCannotTake) {
    EXPECT_FALSE(m_pLoading->LoadKSector(127, true, nullptr, nullptr));
    EXPECT_FALSE(m_pLoading->LoadKSector(-1, true, nullptr, nullptr));
    EXPECT_FALSE(m_pLoading->LoadKSector(255, true, nullptr, nullptr));
    ASSERT_TRUE(m_pLoading->LoadKSector(1, true, nullptr, nullptr));
    EXPECT_EQ(m_pLoading->GetSectorState(1), CKLoadingManager::SECTOR_LOADED);
    EXPECT_FALSE(m_pLoading->LoadKSector(1, true, nullptr, nullptr)) << "a loaded sector is refused";
    EXPECT_TRUE(m_pLoading->UnloadKSector(1));
    EXPECT_EQ(m_pLoading->GetSectorState(1), CKLoadingManager::SECTOR_NOT_LOADED);
    EXPECT_EQ(TestLog::Get().Count("load"), TestLog::Get().Count("release"));
}

TEST_F(LevelTest, AMissingSectorFileFailsTheLoadAndKeepsTheRequest) {
    std::filesystem::remove(m_Data.Path() / SectorFileName(1, 2));
    MoveTo(2);
    WaitForTheWorker(2);
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 2) << "the request stays, to be asked again";
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_NOT_LOADED);
}

// A frame record in which a_fSeconds of real time passed.
class FrameOf : public CKTimer {
public:
    explicit FrameOf(float a_fSeconds) { m_afDelta[2] = a_fSeconds; }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

// A sector file that cannot be loaded is said once, by its path, however often the camera
// target asks for it; the request stays, and transitions ask again only after a wait that
// doubles with each failure, so the sector comes in by itself once its file reads.
TEST_F(LevelTest, AFailedSectorIsSaidOnceAndAskedForAgainAfterAGrowingWait) {
    const std::string data = m_Data.Path().string() + "/";
    struct Case {
        int sector;
        std::function<void(const fs::path&)> spoil;
        std::string said;  // the start of the message
    } cases[] = {
        {1, [](const fs::path& p) { fs::remove(p); }, "the sector file " + data + "LVL001/STR01_01.KWN is missing"},
        {2,
         [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); },
         data + "LVL001/STR01_02.KWN: offset "},
        {3,
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "the sector file " + data + "LVL001/STR01_03.KWN cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const fs::path file = m_Data.Path() / SectorFileName(1, c.sector);
        const std::vector<uint8_t> good = testfiles::ReadFile(file.string());
        c.spoil(file);
        testing::internal::CaptureStderr();
        int loads = 0;
        // Many frames with the camera target in the sector's zone; little time passes.
        for (float seconds : {0.0f, 0.1f, 0.1f, 0.1f, 0.8f, 0.5f, 0.5f, 0.5f, 0.6f}) {
            m_pLevel->Update(std::make_unique<FrameOf>(seconds).get());
            MoveTo(c.sector);
            if (m_pLevel->GetLoadingSector() == c.sector) {
                ++loads;
                WaitForTheWorker(c.sector);
                m_pLevel->Update(std::make_unique<FrameOf>(0.0f).get());
            }
            EXPECT_EQ(m_pLevel->GetRequestedSector(), c.sector) << "the request stays";
            EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
        }
        // Tried at once, after 1 s and after 2 s more.
        EXPECT_EQ(loads, 3);
        EXPECT_EQ(m_pLevel->GetRetryWait(), 4.0f);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("K_Err: " + c.said, 0), 0u) << said;
        EXPECT_EQ(said.find("K_Err", 1), std::string::npos) << "said more than once: " << said;
        EXPECT_EQ(std::string(m_pLoading->GetLastError()).rfind(c.said, 0), 0u) << m_pLoading->GetLastError();

        // Mended, the file is read at the next try.
        fs::remove_all(file);
        m_Data.Write(SectorFileName(1, c.sector), good);
        m_pLevel->Update(std::make_unique<FrameOf>(4.0f).get());
        MoveTo(c.sector);
        WaitForTheWorker(c.sector);
        m_pLevel->Update(std::make_unique<FrameOf>(0.0f).get());
        EXPECT_EQ(m_pLevel->GetCurrentSector(), c.sector);
        EXPECT_EQ(m_pLevel->GetHeldSector(), CKLevel::kNone);
        // Back to the common sector for the next case.
        m_pLevel->RequestSector(0, false);
        m_pLevel->Update(std::make_unique<FrameOf>(0.0f).get());
    }
}

// Tried again and again, a sector file that fails as it did before says nothing more; one
// that fails otherwise says the new failure, once. A reader's refusal on the streaming
// thread is not said by the reader each time: the failure carries its code and its text.
TEST_F(LevelTest, EachDifferentFailureOfASectorFileIsSaidOnce) {
    const std::string data = m_Data.Path().string() + "/";
    const fs::path file = m_Data.Path() / SectorFileName(1, 2);
    SectorFileWriter refusing(m_Level);
    refusing.Objects(12, kRefusingClass, 0, {[](ByteWriter& out) { out.U32(kRefusedValue); }});
    const std::vector<uint8_t> refused = refusing.Build();
    struct Case {
        std::function<void()> spoil;
        std::vector<std::string> said;  // the parts of the one line said, in order
    } cases[] = {
        {[&] { fs::remove(file); },
         {"K_Err: the sector file " + data + "LVL001/STR01_02.KWN is missing (error 0x20000)"}},
        {[&] { fs::create_directory(file); },
         {"K_Err: the sector file " + data + "LVL001/STR01_02.KWN cannot be read (error 0x20000)"}},
        {[&] {
             fs::remove_all(file);
             m_Data.Write(SectorFileName(1, 2), refused);
         },
         {"K_Err: " + data + "LVL001/STR01_02.KWN: offset ",
          ": the record of an object of class 2006 of category 12 is refused: "
          "refusing record: the value 0xBAD is refused (error 0x10042)"}},
        {[&] { fs::remove(file); },
         {"K_Err: the sector file " + data + "LVL001/STR01_02.KWN is missing (error 0x20000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said[0]);
        c.spoil();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) {
            // Long enough for any wait before the next try.
            m_pLevel->Update(std::make_unique<FrameOf>(64.0f).get());
            MoveTo(2);
            ASSERT_EQ(m_pLevel->GetLoadingSector(), 2) << "try " << i;
            WaitForTheWorker(2);
            m_pLevel->Update(std::make_unique<FrameOf>(0.0f).get());
            EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        size_t at = 0;
        for (const std::string& part : c.said) {
            at = said.find(part, at);
            ASSERT_NE(at, std::string::npos) << "\"" << part << "\" is not in: " << said;
            at += part.size();
        }
        EXPECT_EQ(said.substr(at), "\n");
    }
}

TEST_F(LevelTest, TurningAwayWhileASectorStreamsAbortsTheLoad) {
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";
    // Off to sector 1 instead: the load of sector 3 is aborted and message 203 waits for it.
    MoveTo(1);
    EXPECT_EQ(m_pLevel->GetUnloadingSector(), 3);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 1);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
    EXPECT_EQ(m_pQueue->GetHeadMessage(), 203);
    WaitForTheWorker(3);
    EXPECT_EQ(g_GateEntered.load(), 1) << "the reader stopped before the remaining records";
    EXPECT_EQ(m_pLoading->GetSectorState(3), CKLoadingManager::SECTOR_NOT_LOADED);
    EXPECT_EQ(TestLog::Get().Count("load"), TestLog::Get().Count("release")) << "what was read is released";
    EXPECT_EQ(m_pLevel->GetUnloadingSector(), 3) << "the level hears of the abort on the main thread";

    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetUnloadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 1);

    // Nothing loads now, so the pending request is asked again.
    MoveTo(1);
    WaitForTheWorker(1);
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 1);
}

// A game loop, the engine clock over the null clock and an active window: system
// messages run modal frames as in the game.
class ModalFrames {
public:
    explicit ModalFrames(CKTrcQueue* a_pQueue) : m_pQueue(a_pQueue) {
        InitThreads();  // this thread is the main thread
        m_pSavedClock = platform::Get().clock;
        platform::NullPlatform::Get().clock = platform::NullClock();
        platform::Get().clock = &platform::NullPlatform::Get().clock;
        m_bSavedActive = IsWindowActive();
        SetWindowActive(true);
        m_pClock = new CKClock();
        m_pClock->Init();
        m_pClock->Start();
        m_pGameLoop = static_cast<CKGameLoop*>(CreateObjectById(CKGameLoop::kClassId));
        CKYellowPages::SetGameLoop(m_pGameLoop);
        m_pQueue->m_bEnabled = 1;
        m_pQueue->m_bSystemMessagesAllowed = 1;
    }
    ~ModalFrames() {
        m_pQueue->m_bEnabled = 0;
        m_pQueue->m_bSystemMessagesAllowed = 0;
        CKYellowPages::SetGameLoop(nullptr);
        DestroyObject(m_pGameLoop);
        delete m_pClock;
        SetWindowActive(m_bSavedActive);
        platform::Get().clock = m_pSavedClock;
    }
    ModalFrames(const ModalFrames&) = delete;
    ModalFrames& operator=(const ModalFrames&) = delete;

private:
    CKTrcQueue* m_pQueue;
    platform::Clock* m_pSavedClock = nullptr;
    bool m_bSavedActive = false;
    CKClock* m_pClock = nullptr;
    CKGameLoop* m_pGameLoop = nullptr;
};

// In the game the unload shows 203 until the abort has taken effect; then the request
// goes on at once and loads the sector asked for.
TEST_F(LevelTest, TurningAwayShowsMessage203UntilTheAbortHasTakenEffect) {
    ModalFrames modal(m_pQueue);
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";
    MoveTo(1);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0) << "the message ended";
    EXPECT_EQ(g_GateEntered.load(), 1);
    EXPECT_EQ(m_pLoading->GetSectorState(3), CKLoadingManager::SECTOR_NOT_LOADED);
    EXPECT_EQ(m_pLevel->GetUnloadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), 1) << "the load asked for started after the message";
    WaitForTheWorker(1);
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 1);
    EXPECT_TRUE(m_pLevel->GetSector(1)->IsActive());
}

TEST_F(LevelTest, StoppingWhileASectorStreamsWaitsForTheLoadAndJoinsItsWorker) {
    const int32_t i32Before = GetRunningThreadCount();
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_GateOpen = true;
    });
    m_pLevel->StopRunning();
    opener.join();
    EXPECT_EQ(GetRunningThreadCount(), i32Before) << "the worker was left running";
    EXPECT_FALSE(m_pLoading->HasStreamingThread());
    EXPECT_EQ(g_GateEntered.load(), 8) << "the load ran to its end";
    EXPECT_EQ(m_pLoading->GetSectorState(3), CKLoadingManager::SECTOR_LOADED);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 3);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), CKLevel::kNone);
}

// What the worker uses goes away only after the worker: the loading manager, or the
// level's tables, stop the load in flight and join the worker first.
TEST_F(LevelTest, DestroyingTheLoadingManagerWhileASectorStreamsJoinsItsWorker) {
    const int32_t i32Before = GetRunningThreadCount();
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";
    EXPECT_EQ(GetRunningThreadCount(), i32Before + 1);

    DestroyObject(m_pLoading);
    CKYellowPages::SetLoadingManager(nullptr);
    EXPECT_EQ(GetRunningThreadCount(), i32Before) << "the worker was left running";
    EXPECT_EQ(g_GateEntered.load(), 1) << "the load was aborted";
    EXPECT_EQ(TestLog::Get().Count("load"), TestLog::Get().Count("release")) << "what was read is released";
    // The level has a failed load's record, which the main thread takes in.
    EXPECT_EQ(m_pLevel->GetLoadingSector(), 3);
    m_pLevel->ApplySectorCompletion();
    EXPECT_EQ(m_pLevel->GetLoadingSector(), CKLevel::kNone);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 3);
    ReplaceLoadingManager();
}

TEST_F(LevelTest, UnloadingTheLevelWhileASectorStreamsStopsTheLoadFirst) {
    const int32_t i32Before = GetRunningThreadCount();
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";

    EXPECT_TRUE(m_pLoading->UnloadKLevel());
    EXPECT_FALSE(m_pLoading->HasStreamingThread());
    EXPECT_EQ(GetRunningThreadCount(), i32Before);
    EXPECT_EQ(g_GateEntered.load(), 1) << "the load was aborted";
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    EXPECT_EQ(m_pLoading->GetSectorState(3), CKLoadingManager::SECTOR_NOT_LOADED);
    // Sector 3's record was read and released once; the level's own record was released too.
    std::vector<std::string> seen;
    for (const LoaderEvent& e : TestLog::Get().Events()) seen.push_back(e.what + std::to_string(e.value));
    EXPECT_EQ(seen, (std::vector<std::string>{"load3", "release3", "release0"}));
    m_pLevel->Release();  // its sectors went with the level
}

TEST_F(LevelTest, SectorMessagesRequestAndWait) {
    CKSector* pCommon = m_pLevel->GetSector(0);
    EXPECT_EQ(pCommon->HandleMessage(0x1201, nullptr), 0) << "waiting for the current sector does nothing";
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    EXPECT_EQ(pCommon->HandleMessage(0x1234, nullptr), 1);
    EXPECT_EQ(m_pLevel->GetSector(1)->HandleMessage(0x1200, nullptr), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 1);
}

}  // namespace
