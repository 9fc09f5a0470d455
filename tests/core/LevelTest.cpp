// Levels and sector streaming on the real loading manager and a real worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTrcQueue.h"
#include "support/EngineFixture.h"
#include "support/EngineRecords.h"
#include "support/Eventually.h"
#include "support/KwnWriters.h"
#include "support/TestClasses.h"

using namespace testdata;

namespace {

// The level creates eight objects of this class, and sector 3's file brings their eight records,
// each a single zero word.
constexpr uint32_t kGateClass = 2003;

// A record whose load waits until the test opens the gate, so a load can be caught
// in the middle.
std::atomic<int> g_GateEntered{0};
// Atomic because the test thread sets it while the loader's worker thread polls it. It outlives a
// test, so SetUp and TearDown both open it again.
std::atomic<bool> g_GateOpen{true};

class CTestGate : public CKObject {
    K_DECLARE_CLASS_WITH(CTestGate, CKObject, CKClassIdentity::Concrete(12, kGateClass, "CTestGate"))
public:
    // Consumes the record's one word, then counts the entry before it waits, so a test that sees
    // the count above zero knows that a load is still in progress.
    int Load(CKStream* a_pStream, int) override {
        a_pStream->ReadU32();
        ++g_GateEntered;
        // The wait is bounded: 2000 rounds of 5 ms are about ten seconds, after which the record
        // loads even though the gate is closed.
        for (int i = 0; i < 2000 && !g_GateOpen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    }
};
K_REGISTER_CLASS(CTestGate);

// Centres lie 100 apart and the extent is 40, so neighbouring boxes leave a gap and a point at a
// centre falls into one box only.
BoxSpec SectorBox(int k) { return BoxSpec::Around(100.0f * static_cast<float>(k), 0.0f, 0.0f, 40.0f); }

// Sector 0 plus three streamed sectors around x = 100, 200, 300; sector k's file holds
// test record k and, for sector 3, gate objects.
class LevelTest : public LoaderFixture {
protected:
    // Writes the level file and its three sector files, imports the level and brings it to rest
    // with sector 0 active and nothing streaming.
    void SetUp() override {
        LoaderFixture::SetUp();
        g_GateEntered = 0;
        g_GateOpen = true;
        m_pQueue = new CKTrcQueue();
        // The queue is in place before the level runs, so delayed messages land where a test can
        // count them.
        CKYellowPages::SetTrcQueue(m_pQueue);

        LevelSpec levelSpec;
        for (int k = 0; k <= 3; ++k) levelSpec.sectorRefs.push_back(RefOf(12, 4, k));
        levelSpec.firstSectorFile = 1;
        m_Level.Class(12, 5).Existing(1).records = {LevelRecord(levelSpec)};
        std::vector<Record> zones;
        // Only the streamed sectors get a zone, so zone index z belongs to sector z + 1.
        for (int k = 1; k <= 3; ++k) zones.push_back(SasRecord(k, k, SectorBox(k), SectorBox(k)));
        m_Level.Class(12, 17).Created(3, 3).records = zones;
        std::vector<Record> sectors;
        for (int k = 0; k <= 3; ++k) {
            SectorSpec sector;
            sector.index = static_cast<int16_t>(k);
            // Each sector refers to all three zones, which lets a test go straight from 2 to 1 or
            // from 0 to 3.
            for (int z = 0; z < 3; ++z) sector.zones.push_back(RefOf(12, 17, z));
            sector.box = SectorBox(k);
            sectors.push_back(SectorRecord(sector));
        }
        m_Level.Class(12, 4).Created(4, 4).records = sectors;
        // Four test objects are created, but only object 0 has its record in the level file.
        // Objects 1 to 3 get theirs when their sector loads.
        m_Level.Class(12, CTestRecord::kClassIndex).Created(4, 1).records = {[](ByteWriter& out) { WriteTestRecord(out, 0, -1); }};
        m_Level.Class(12, kGateClass).Created(8, 0);
        m_Data.Write(LevelFileName(1), m_Level.Build());
        for (int k = 1; k <= 3; ++k) {
            SectorFileWriter sector(m_Level);
            sector.Objects(12, CTestRecord::kClassIndex, static_cast<uint16_t>(k),
                           {[k](ByteWriter& out) { WriteTestRecord(out, static_cast<uint32_t>(k), -1); }});
            if (k == 3) {
                // Eight records give an abort room to show: if the reader stops after the first,
                // seven are never entered.
                std::vector<Record> gates(8, [](ByteWriter& out) { out.U32(0); });
                sector.Objects(12, kGateClass, 0, gates);
            }
            m_Data.Write(SectorFileName(1, k), sector.Build());
        }
        // A failure here ends SetUp, and gtest then skips the test body, so no test runs on a
        // level that was not imported.
        ASSERT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
        m_pLevel->LoadStartSector(CKLevel::kNone);
        m_pLevel->ResetToInitial();
        m_pLevel->Update(nullptr);
        // Drops the loads logged by the import, so that the counts in the tests start from zero.
        TestLog::Get().Clear();
    }
    void TearDown() override {
        // The gate opens before the wait, since a worker held in CTestGate::Load could not finish
        // its sector.
        g_GateOpen = true;
        Eventually([&] { return m_pLoading->GetStreamingSector() == -1 || LoadFinished(); });
        m_pLevel->StopRunning();
        LoaderFixture::TearDown();
        // The queue is taken out of the directory before it is deleted, so no lookup can return a
        // dead pointer.
        CKYellowPages::SetTrcQueue(nullptr);
        delete m_pQueue;
    }
    // Tells that a load has ended, not that it worked: a failed or aborted load clears the loading
    // sector too, so tests check the sector state as well.
    bool LoadFinished() const { return m_pLevel->GetLoadingSector() == CKLevel::kNone; }
    // Puts the position at the centre of the sector's box, x = 300 for sector 3. A load it starts
    // goes on in the worker after the call returns.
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
    // Null starts the walk over the active sectors, and each answer is passed back in to get the
    // next, until null ends it.
    EXPECT_EQ(m_pLevel->GetNextActiveSector(nullptr), m_pLevel->GetSector(0));
    EXPECT_EQ(m_pLevel->GetNextActiveSector(m_pLevel->GetSector(0)), nullptr);
    for (int file = 0; file < CKLoadingManager::kSectorCount; ++file)
        EXPECT_EQ(m_pLoading->GetSectorState(file), CKLoadingManager::SECTOR_NOT_LOADED);
}

TEST_F(LevelTest, WalkingIntoAZoneStreamsTheSectorAndActivatesItAtTheNextUpdate) {
    MoveTo(2);
    EXPECT_EQ(m_pLevel->GetLoadingSector(), 2);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 2);
    ASSERT_TRUE(Eventually([&] { return LoadFinished(); })) << "the streaming thread never completed";
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_LOADED);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 2);
    EXPECT_FALSE(m_pLevel->GetSector(2)->IsActive()) << "activation waits for the main thread";
    // Sector 2's file holds one test record, hence one load.
    EXPECT_EQ(TestLog::Get().Count("load"), 1);

    m_pLevel->Update(nullptr);
    EXPECT_TRUE(m_pLevel->GetSector(2)->IsActive());
    EXPECT_EQ(m_pLevel->GetNextActiveSector(nullptr), m_pLevel->GetSector(2));
    EXPECT_EQ(m_pLevel->GetNextActiveSector(m_pLevel->GetSector(2)), m_pLevel->GetSector(0));
    EXPECT_EQ(m_pLevel->GetChangeBits(), 0) << "the change bits last one update";

    // Moving on unloads sector 2 (its one object) before sector 3 comes in.
    TestLog::Get().Clear();
    MoveTo(1);
    // Checked without a wait: the old sector has been released by the time MoveTo returns.
    EXPECT_EQ(TestLog::Get().Count("release"), 1);
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_NOT_LOADED);
    ASSERT_TRUE(Eventually([&] { return LoadFinished(); }));
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 1);
}

TEST_F(LevelTest, LoadingManagerRefusesSectorsItCannotTake) {
    EXPECT_FALSE(m_pLoading->LoadKSector(127, true, nullptr, nullptr));
    EXPECT_FALSE(m_pLoading->LoadKSector(-1, true, nullptr, nullptr));
    EXPECT_FALSE(m_pLoading->LoadKSector(255, true, nullptr, nullptr));
    // This load is complete when the call returns, so the state can be checked at once without
    // Eventually.
    ASSERT_TRUE(m_pLoading->LoadKSector(1, true, nullptr, nullptr));
    EXPECT_EQ(m_pLoading->GetSectorState(1), CKLoadingManager::SECTOR_LOADED);
    EXPECT_FALSE(m_pLoading->LoadKSector(1, true, nullptr, nullptr)) << "a loaded sector is refused";
    EXPECT_TRUE(m_pLoading->UnloadKSector(1));
    EXPECT_EQ(m_pLoading->GetSectorState(1), CKLoadingManager::SECTOR_NOT_LOADED);
    EXPECT_EQ(TestLog::Get().Count("load"), TestLog::Get().Count("release"));
}

TEST_F(LevelTest, AMissingSectorFileFailsTheLoadAndKeepsTheRequest) {
    // The file goes after the import, so the level still knows sector 2 and only its streaming
    // fails.
    std::filesystem::remove(m_Data.Path() / SectorFileName(1, 2));
    MoveTo(2);
    ASSERT_TRUE(Eventually([&] { return LoadFinished(); }));
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 2) << "the request stays, to be asked again";
    EXPECT_EQ(m_pLoading->GetSectorState(2), CKLoadingManager::SECTOR_NOT_LOADED);
}

TEST_F(LevelTest, TurningAwayWhileASectorStreamsAbortsTheLoad) {
    // Closed before the move, or the worker could read all eight gate records before the test
    // turns away.
    g_GateOpen = false;
    MoveTo(3);
    ASSERT_TRUE(Eventually([&] { return g_GateEntered.load() > 0; })) << "the sector load never started";
    // Off to sector 1 instead: the load of sector 3 is aborted and message 203 waits for it.
    MoveTo(1);
    // The worker is still held at the gate, so sector 3 cannot finish unloading while these values
    // are checked.
    EXPECT_EQ(m_pLevel->GetUnloadingSector(), 3);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 1);
    EXPECT_EQ(m_pQueue->GetPendingCount(), 1);
    EXPECT_EQ(m_pQueue->GetHeadMessage(), 203);
    g_GateOpen = true;
    // Both conditions are needed: the load has ended and the aborted sector has been cleared away.
    ASSERT_TRUE(Eventually([&] { return LoadFinished() && m_pLevel->GetUnloadingSector() == CKLevel::kNone; }));
    EXPECT_LT(g_GateEntered.load(), 8) << "the reader stopped before the remaining records";
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 0);
    EXPECT_EQ(m_pLoading->GetSectorState(3), CKLoadingManager::SECTOR_NOT_LOADED);
    EXPECT_EQ(TestLog::Get().Count("load"), TestLog::Get().Count("release")) << "what was read is released";

    // Nothing loads now, so the pending request is asked again.
    MoveTo(1);
    ASSERT_TRUE(Eventually([&] { return LoadFinished(); }));
    m_pLevel->Update(nullptr);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 1);
}

TEST_F(LevelTest, SectorMessagesRequestAndWait) {
    CKSector* pCommon = m_pLevel->GetSector(0);
    EXPECT_EQ(pCommon->HandleMessage(0x1201, nullptr), 0) << "waiting for the current sector does nothing";
    EXPECT_EQ(m_pQueue->GetPendingCount(), 0);
    EXPECT_EQ(pCommon->HandleMessage(0x1234, nullptr), 1);
    // A message can request a sector as well: sector 1 becomes the requested one without any
    // change of position.
    EXPECT_EQ(m_pLevel->GetSector(1)->HandleMessage(0x1200, nullptr), 0);
    EXPECT_EQ(m_pLevel->GetRequestedSector(), 1);
}

}  // namespace
