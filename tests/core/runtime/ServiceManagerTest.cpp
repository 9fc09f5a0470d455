// The service manager: one instance of every registered service, updated in the order
// the level file lists them.
#include <gtest/gtest.h>

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKService.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/core/FakeManagers.h"
#include "writers/core/KwnWriters.h"

using namespace testdata;
using Calls = std::vector<std::string>;

namespace {

// Drives the service manager through level imports and reads the outcome from one shared call log.
// Fake services with class indices 1, 2 and 5 log a line such as "service5.Update" for each
// manager call they receive, so order and silence can both be compared as lists of strings. The
// fixture overrides the three classes, creates the manager, makes it reachable through the yellow
// pages and runs Init. Tests then import level 1, whose service list decides who is called. The
// log outlives a test, so it is cleared before the calls being measured.
template <uint32_t Index>
class FakeService : public CKService {
    K_DECLARE_CLASS_WITH(FakeService, CKService, CKClassIdentity::Concrete(1, Index, "FakeService"))
public:
    int Init() override {
        CallLog::Get().Add("service" + std::to_string(Index) + ".Init");
        return 1;
    }
    int Shutdown() override {
        CallLog::Get().Add("service" + std::to_string(Index) + ".Shutdown");
        return 1;
    }
    void Update(CKTimer*) override { CallLog::Get().Add("service" + std::to_string(Index) + ".Update"); }
    void ResetToInitial() override { CallLog::Get().Add("service" + std::to_string(Index) + ".ResetToInitial"); }
    int Notify(int code) override {
        CallLog::Get().Add("service" + std::to_string(Index) + ".Notify" + std::to_string(code));
        return 1;
    }
};

class ServiceManagerTest : public LoaderFixture {
protected:
    // The class overrides are members, so they are already in place when Init creates the
    // services. The log is emptied before Init, which leaves the Init calls there for the first
    // test to check.
    void SetUp() override {
        LoaderFixture::SetUp();
        CallLog::Get().calls.clear();
        m_pServices = static_cast<CKServiceManager*>(CreateObjectById(CKServiceManager::kClassId));
        CKYellowPages::SetServiceManager(m_pServices);
        ASSERT_EQ(m_pServices->Init(nullptr), 1);
    }
    void TearDown() override {
        // The level goes before the services it names, as at the game's shut-down.
        m_pLoading->UnloadKLevel();
        // Shutdown needs a live manager, so it runs before DestroyObject. The yellow pages entry
        // is cleared before the base teardown, which then finds no pointer to a destroyed manager.
        m_pServices->Shutdown();
        DestroyObject(m_pServices);
        CKYellowPages::SetServiceManager(nullptr);
        LoaderFixture::TearDown();
    }
    // Writes level file 1 with the references in the given order as the manager's record, then
    // imports it. The loader's result is returned unchanged: 1 for success, kBadData for a refused
    // list.
    int ImportLevelListing(std::vector<int32_t> refs) {
        LevelFileWriter level;
        level.Class(CKServiceManager::kCategory, CKServiceManager::kClassIndex).Existing(1).records = {ServiceListRecord(refs)};
        // All three services are in the level whatever refs holds, so one left out of the list is
        // unlisted rather than absent.
        for (uint32_t index : {1u, 2u, 5u}) level.Class(1, index).Existing(1);
        m_Data.Write(LevelFileName(1), level.Build());
        return m_pLoading->ImportKLevel(1);
    }

    ScopedClassOverride m_One = OverrideClass<FakeService<1>>();
    ScopedClassOverride m_Two = OverrideClass<FakeService<2>>();
    ScopedClassOverride m_Five = OverrideClass<FakeService<5>>();
    CKServiceManager* m_pServices = nullptr;
};

TEST_F(ServiceManagerTest, CreatesEveryRegisteredServiceButUpdatesNoneBeforeALevel) {
    // A lower bound, so a registered service with a higher index does not break the test.
    EXPECT_GE(m_pServices->GetHighestClassIndex(), 5u);
    EXPECT_EQ(CallLog::Get().Only({"service"}), (Calls{"service1.Init", "service2.Init", "service5.Init"}));
    ASSERT_NE(m_pServices->GetService(5), nullptr);
    EXPECT_EQ(m_pServices->GetService(5)->GetClassIndex(), 5u);
    // Index 3 lies inside the range but has no service: a gap gives null, not a neighbour.
    EXPECT_EQ(m_pServices->GetService(3), nullptr);
    CallLog::Get().calls.clear();
    m_pServices->Update(nullptr);
    EXPECT_TRUE(CallLog::Get().calls.empty());
}

TEST_F(ServiceManagerTest, UpdatesInTheOrderTheLevelListsAndSkipsTheRest) {
    // The list runs 5, 1, against the creation order 1, 2, 5, so the calls can only match if the
    // list sets the order. Service 2 is loaded but must stay silent.
    ASSERT_EQ(ImportLevelListing({RefOf(1, 5, 0), RefOf(1, 1, 0)}), 1) << m_pLoading->GetLastError();
    CallLog::Get().calls.clear();
    m_pServices->Update(nullptr);
    m_pServices->ResetToInitial();
    EXPECT_EQ(CallLog::Get().calls, (Calls{"service5.Update", "service1.Update", "service5.ResetToInitial",
                                           "service1.ResetToInitial"}));
    CallLog::Get().calls.clear();
    m_pServices->Notify(0);
    EXPECT_TRUE(CallLog::Get().calls.empty()) << "code 0 is not passed on";
    m_pServices->Notify(4);
    EXPECT_EQ(CallLog::Get().calls, (Calls{"service5.Notify4", "service1.Notify4"}));
}

// A level may make a service of its own and list it; when the level is refused after the
// list was read, the service goes with the level and the list must not name it any more.
TEST_F(ServiceManagerTest, ALevelRefusedAfterItsListWasReadLeavesNothingListed) {
    LevelFileWriter level;
    level.Class(CKServiceManager::kCategory, CKServiceManager::kClassIndex).Existing(1).records = {ServiceListRecord({RefOf(1, 2, 0), RefOf(1, 1, 0)})};
    level.Class(1, 1).Existing(1);
    // The level's own service: its record is four bytes longer than the service reads.
    level.Class(1, 2).Created(1, 1).records = {[](ByteWriter& out) { out.U32(7); }};
    m_Data.Write(LevelFileName(1), level.Build());
    ASSERT_EQ(m_pLoading->ImportKLevel(1), CKLoadingManager::kBadData);
    ASSERT_EQ(m_pServices->GetFirstListed(), nullptr);
    CallLog::Get().calls.clear();
    m_pServices->Update(nullptr);
    m_pServices->ResetToInitial();
    // Code 4 is one that listed services do receive, so silence here means the list is empty, not
    // that the code was filtered.
    m_pServices->Notify(4);
    EXPECT_TRUE(CallLog::Get().calls.empty()) << "a refused level's list is still walked";
    // The next level lists its own.
    ASSERT_EQ(ImportLevelListing({RefOf(1, 5, 0)}), 1) << m_pLoading->GetLastError();
    m_pServices->Update(nullptr);
    // The log was not cleared after the import, so only the services' own entries are compared.
    EXPECT_EQ(CallLog::Get().Only({"service"}), (Calls{"service5.Update"}));
}

TEST_F(ServiceManagerTest, AListThatNamesAServiceTwiceIsBadData) {
    // The repeated service 5 is not next to its first mention, so comparing neighbours alone would
    // not find it.
    EXPECT_EQ(ImportLevelListing({RefOf(1, 5, 0), RefOf(1, 1, 0), RefOf(1, 5, 0)}), CKLoadingManager::kBadData);
    CallLog::Get().calls.clear();
    m_pServices->Update(nullptr);
    EXPECT_TRUE(CallLog::Get().calls.empty()) << "the refused level's list stays";
}

}  // namespace
