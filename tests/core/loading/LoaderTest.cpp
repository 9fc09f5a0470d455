// The loading manager on files made byte by byte: game file, level file, references,
// category order, unload, and files that lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"
#include "support/core/TestClasses.h"

using namespace testdata;

namespace {


Record TestRecord(uint32_t value, int32_t ref = kNoRef) {
    return [=](ByteWriter& out) { WriteTestRecord(out, value, ref); };
}
Record DictionaryRecord(uint32_t value) {
    return [=](ByteWriter& out) { out.U32(value); };
}
Record IdentifiedTestRecord(uint32_t value) {
    return [=](ByteWriter& out) { out.I16(0).U32(0).U32(value); };
}
Id MakeId(uint32_t a, uint32_t b = 0) { return Id{{a, b, 0x1234, 0x5678}}; }
CUniqueId ToUniqueId(const Id& id) {
    CUniqueId u;
    std::memcpy(u.m_aui32Words, id.w, 16);
    return u;
}

// A level of the engine's own class (so the level object has a record) plus the test
// classes the case adds.
LevelFileWriter BaseLevel() {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    return level;
}

class LoaderTest : public LoaderFixture {
protected:
    int ImportLevel(const LevelFileWriter& level, int number = 1) {
        m_Data.Write(LevelFileName(number), level.Build());
        return m_pLoading->ImportKLevel(number);
    }
    CTestRecord* Record(uint32_t instance) {
        return static_cast<CTestRecord*>(m_pLoading->GetObject(12, CTestRecord::kClassIndex, instance));
    }
};

TEST_F(LoaderTest, GameFileCreatesFindsLoadsAndReleases) {
    GameFileWriter game;
    game.Created(CTestIdentified::kClassId, {MakeId(1), MakeId(2)}, {IdentifiedTestRecord(11), IdentifiedTestRecord(22)});
    game.Created(CTestRecord::kClassId, {MakeId(3)}, {TestRecord(33, RefOf(12, CTestIdentified::kClassIndex, 1))});
    game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(4))});
    m_Data.Write("GAME.KWN", game.Build());

    ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
    ASSERT_EQ(m_pLoading->GetGameObjectCount(), 4u);
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    CKObject* pSecond = pCore->Find(ToUniqueId(MakeId(2)));
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(static_cast<CTestIdentified*>(pSecond)->m_ui32Value, 22u);
    // Game-file references count instances within the run of one class; a class without
    // identifier storage keeps none of the identifiers it is given.
    EXPECT_EQ(pCore->Find(ToUniqueId(MakeId(3))), nullptr);
    auto* pRecord = static_cast<CTestRecord*>(m_pLoading->GetGameObject(2));
    ASSERT_TRUE(pRecord->IsKindOf(CTestRecord::kClassId));
    EXPECT_EQ(pRecord->m_pRef, pSecond);
    EXPECT_NE(CKYellowPages::GetGameManager(), nullptr);
    EXPECT_EQ(CKYellowPages::GetGameManager()->GetClassIndex(), kTestGameManagerIndex);

    // Every object is loaded with kind 1 before any gets its after-load.
    const std::vector<LoaderEvent> events = TestLog::Get().Events();
    ASSERT_EQ(events.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(events[i].what, "load");
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(events[i].what, "afterload");
    for (const auto& e : events) EXPECT_EQ(e.kind, 1);

    EXPECT_EQ(TestLog::Get().live, 3);
    m_pLoading->ReleaseKGame();
    EXPECT_EQ(TestLog::Get().live, 0);
    EXPECT_EQ(pCore->Find(ToUniqueId(MakeId(1))), nullptr);
    EXPECT_EQ(pCore->GetEntryCount(), 0u);
    EXPECT_NE(CKYellowPages::GetGameManager(), nullptr) << "existing objects survive the release";
}

// An identified class whose objects say the level does not own them, as managers and
// services do.
class CUnownedIdentified : public CTestIdentified {
    K_DECLARE_CLASS_WITH(CUnownedIdentified, CTestIdentified, CKClassIdentity::Concrete(12, 2043, "CUnownedIdentified"))
public:
    bool IsOwnedByLevel() const override { return false; }
};
K_REGISTER_CLASS(CUnownedIdentified);

// Whatever its objects say of their owner, the objects the game file made are the game
// file's: nothing else holds them, so its release takes them and their identifiers.
TEST_F(LoaderTest, ReleasingTheGameFileTakesEveryObjectItMade) {
    GameFileWriter game;
    game.Created(CUnownedIdentified::kClassId, {MakeId(1), MakeId(2)},
                 {IdentifiedTestRecord(11), IdentifiedTestRecord(22)});
    game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(4))});
    m_Data.Write("GAME.KWN", game.Build());
    ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    ASSERT_EQ(TestLog::Get().live, 2);
    ASSERT_EQ(pCore->GetEntryCount(), 2u);
    m_pLoading->ReleaseKGame();
    EXPECT_EQ(TestLog::Get().live, 0);
    EXPECT_EQ(pCore->Find(ToUniqueId(MakeId(1))), nullptr) << "an identifier of a destroyed object";
    EXPECT_EQ(pCore->GetEntryCount(), 0u);
    EXPECT_NE(CKYellowPages::GetGameManager(), nullptr) << "existing objects survive the release";
}

// The message names the file by the path the system opens, and tells a missing file from
// one that is there but cannot be read.
TEST_F(LoaderTest, MissingFilesAnswerCannotOpen) {
    const std::string data = m_Data.Path().string() + "/";
    EXPECT_EQ(m_pLoading->ImportKGame(), CKLoadingManager::kCannotOpen);
    EXPECT_EQ(std::string(m_pLoading->GetLastError()), "the game file " + data + "GAME.KWN is missing (error 0x20000)");
    EXPECT_EQ(m_pLoading->ImportKLevel(7), CKLoadingManager::kCannotOpen);
    EXPECT_EQ(std::string(m_pLoading->GetLastError()),
              "the level file " + data + "LVL007/LVL07.KWN is missing (error 0x20000)");
    std::filesystem::create_directories(m_Data.Path() / LevelFileName(7));  // there, but no file
    EXPECT_EQ(m_pLoading->ImportKLevel(7), CKLoadingManager::kCannotOpen);
    EXPECT_EQ(std::string(m_pLoading->GetLastError()),
              "the level file " + data + "LVL007/LVL07.KWN cannot be read (error 0x20000)");
    EXPECT_EQ(m_pLoading->ImportKLoc(0, 3, -1), CKLoadingManager::kCannotOpen);
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
}

// A level refused after its level record was read leaves no level behind it: nothing names
// it as the level that is there. Tried again as it is, it says nothing new; damaged
// otherwise, it says the new failure.
TEST_F(LoaderTest, ARefusedLevelLeavesNoLevelIdentityAndIsSaidOncePerFailure) {
    LevelSpec spec;
    spec.levelId = MakeId(7);
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(spec)};
    // After the level's record: four bytes more than the object reads.
    auto& record = level.Class(12, CTestRecord::kClassIndex).Created(1, 1);
    record.records = {[](ByteWriter& out) { WriteTestRecord(out, 1, kNoRef), out.U32(0); }};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ImportLevel(level), CKLoadingManager::kBadData);
        EXPECT_TRUE(m_pLevel->GetLevelId().IsNull()) << "try " << i;
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("not where it was read to (error 0x20002)"),
                  std::string::npos)
            << m_pLoading->GetLastError();
    }
    // Its record now names an object the level does not have.
    record.records = {TestRecord(1, RefOf(12, CTestRecord::kClassIndex, 9))};
    ASSERT_EQ(ImportLevel(level), CKLoadingManager::kBadData);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    const size_t second = said.find('\n') + 1;
    EXPECT_NE(said.find("not where it was read to"), std::string::npos) << said;
    EXPECT_NE(said.find("names no object", second), std::string::npos) << said;
    // Once the level has loaded, its next failure is said again.
    record.records = {TestRecord(1)};
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    EXPECT_FALSE(m_pLevel->GetLevelId().IsNull());
    record.records = {TestRecord(1, RefOf(12, CTestRecord::kClassIndex, 9))};
    testing::internal::CaptureStderr();
    ASSERT_EQ(ImportLevel(level), CKLoadingManager::kBadData);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no object"), std::string::npos);
}

TEST_F(LoaderTest, IdentifiedClassRegistersItsObjectsAndLoadsFromFirstInstance) {
    LevelFileWriter level = BaseLevel();
    auto& spec = level.Class(12, CTestIdentified::kClassIndex).Created(2, 2);
    spec.identified = 1;
    spec.createdIds = {MakeId(10), MakeId(11)};
    spec.records = {IdentifiedTestRecord(100), IdentifiedTestRecord(101)};
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();

    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    for (uint32_t i = 0; i < 2; ++i) {
        CKObject* pObject = m_pLoading->GetObject(12, CTestIdentified::kClassIndex, i);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pCore->Find(ToUniqueId(MakeId(10 + i))), pObject);
        EXPECT_EQ(static_cast<CTestIdentified*>(pObject)->m_ui32Value, 100 + i);
        EXPECT_EQ(m_pLoading->GetObjectRef(pObject), kIdentifiedRef) << "identified classes are named by identifier";
    }
}

TEST_F(LoaderTest, ReferencesResolveToCreatedExistingIdentifiedAndNull) {
    // Game file: one identified object that level records name with -3.
    GameFileWriter game;
    game.Created(CTestIdentified::kClassId, {MakeId(7)}, {IdentifiedTestRecord(70)});
    game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
    m_Data.Write("GAME.KWN", game.Build());
    ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
    CKObject* pGameObject = CKYellowPages::GetCoreManager()->Find(ToUniqueId(MakeId(7)));
    ASSERT_NE(pGameObject, nullptr);

    LevelFileWriter level = BaseLevel();
    auto& records = level.Class(12, CTestRecord::kClassIndex).Created(5, 5);
    Id unknown = MakeId(999);
    records.records = {
        TestRecord(0, RefOf(12, CTestRecord::kClassIndex, 3)),  // a created object
        TestRecord(1, kNoRef),                    // null
        TestRecord(2, RefOf(12, 5, 0)),             // the existing level object
        [&](ByteWriter& out) { out.U32(3).RefById(MakeId(7)); },  // an identified game object
        [&](ByteWriter& out) { out.U32(4).RefById(unknown); },    // an identifier nobody registered
    };
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    EXPECT_EQ(Record(0)->m_pRef, Record(3));
    EXPECT_EQ(Record(1)->m_pRef, nullptr);
    EXPECT_EQ(Record(2)->m_pRef, m_pLevel);
    EXPECT_EQ(Record(3)->m_pRef, pGameObject);
    EXPECT_EQ(Record(4)->m_pRef, nullptr);
    EXPECT_EQ(m_pLoading->GetObjectRef(Record(3)), RefOf(12, CTestRecord::kClassIndex, 3));
    EXPECT_EQ(m_pLoading->GetObjectRef(m_pLevel), RefOf(12, 5, 0));
    EXPECT_EQ(m_pLoading->GetObjectRef(nullptr), kNoRef);
}

TEST_F(LoaderTest, GameFileReferencesCountInstancesWithinRunsOfOneClass) {
    const uint32_t ui32Identified = CTestIdentified::kClassIndex, ui32Dictionary = CTestDictionary::kClassIndex;
    GameFileWriter game;
    game.Created(CTestIdentified::kClassId, {MakeId(1), MakeId(2)}, {IdentifiedTestRecord(0), IdentifiedTestRecord(1)});
    game.Created(CTestIdentified::kClassId, {MakeId(3)}, {IdentifiedTestRecord(2)});  // the run goes on
    game.Created(CTestDictionary::kClassId, {MakeId(4)}, {DictionaryRecord(3)});
    game.Created(CTestIdentified::kClassId, {MakeId(5)}, {IdentifiedTestRecord(4)});  // a new run, from 0
    // Each reference and the game-file object it names (-1: none). The records' own
    // class follows the last run of its category at once; in the level it has an entry,
    // and the level's own first record is named instead.
    struct Case {
        int32_t m_i32Ref;
        int m_iObject;
    } cases[] = {
        {RefOf(12, ui32Identified, 0), 0}, {RefOf(12, ui32Identified, 1), 1}, {RefOf(12, ui32Identified, 2), 2},
        {RefOf(12, ui32Identified, 3), -1}, {RefOf(9, ui32Dictionary, 0), 3}, {RefOf(9, ui32Dictionary, 1), -1},
        {RefOf(12, CTestRecord::kClassIndex, 0), 5},
    };
    std::vector<Id> ids;
    std::vector<testdata::Record> records;
    for (const Case& c : cases) {
        ids.push_back(MakeId(100 + static_cast<uint32_t>(ids.size())));
        records.push_back(TestRecord(0, c.m_i32Ref));
    }
    game.Created(CTestRecord::kClassId, ids, records);
    game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
    m_Data.Write("GAME.KWN", game.Build());
    ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();

    // The same references from a level that has no entries of those classes.
    LevelFileWriter level = BaseLevel();
    level.Class(12, CTestRecord::kClassIndex).Created(7, 7).records = records;
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    for (size_t i = 0; i < std::size(cases); ++i) {
        CKObject* pExpected = cases[i].m_iObject < 0 ? nullptr : m_pLoading->GetGameObject(cases[i].m_iObject);
        auto* pFromGame = static_cast<CTestRecord*>(m_pLoading->GetGameObject(5 + static_cast<uint32_t>(i)));
        EXPECT_EQ(pExpected, pFromGame->m_pRef) << "game file, case " << i;
        if (cases[i].m_iObject == 5) pExpected = Record(0);
        EXPECT_EQ(pExpected, Record(static_cast<uint32_t>(i))->m_pRef) << "level file, case " << i;
    }
}

TEST_F(LoaderTest, CategoriesLoadInTheirOrderAndAfterLoadFollowsEveryLoad) {
    LevelFileWriter level = BaseLevel();
    level.Class(12, CTestRecord::kClassIndex).Created(1, 1).records = {TestRecord(1200)};
    level.Class(9, CTestDictionary::kClassIndex).Created(1, 1).records = {DictionaryRecord(900)};
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();

    std::vector<std::string> order;
    for (const auto& e : TestLog::Get().Events()) order.push_back(e.what + std::to_string(e.value));
    EXPECT_EQ(order, (std::vector<std::string>{"load900", "load1200", "afterload900", "afterload1200"}));
    for (const auto& e : TestLog::Get().Events()) EXPECT_EQ(e.kind, 0);
}

TEST_F(LoaderTest, UnloadReleasesExactlyWhatWasLoadedAndFreesTheLevel) {
    CKMemoryPool& heap = CKMemoryManager::GetInstance()->GetPool(0);
    uint32_t ui32BlocksBefore = heap.GetBlocksInUse();

    LevelFileWriter level = BaseLevel();
    level.areaSize = 8192;
    level.Class(12, CTestRecord::kClassIndex).Created(4, 3).records = {TestRecord(0), TestRecord(1), TestRecord(2)};
    level.Class(9, CTestDictionary::kClassIndex).Created(2, 2).records = {DictionaryRecord(90), DictionaryRecord(91)};
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    EXPECT_EQ(TestLog::Get().live, 6) << "every created object exists";
    EXPECT_TRUE(CKMemoryManager::GetInstance()->GetLevelAreaBlock() != nullptr);
    TestLog::Get().Clear();

    m_pLoading->UnloadKLevel();
    EXPECT_EQ(TestLog::Get().Count("release"), 5) << "the named objects are released, not the spare one";
    EXPECT_EQ(TestLog::Get().live, 0);
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    EXPECT_EQ(CKMemoryManager::GetInstance()->GetLevelAreaBlock(), nullptr);
    EXPECT_EQ(heap.GetBlocksInUse(), ui32BlocksBefore) << "the level leaves no block behind";
}

// Files that lie: each gives the bad-data code, a message naming the file and the
// offset, and leaves nothing of the level behind.
struct BadLevelCase {
    const char* name;
    void (*mutate)(LevelFileWriter&);
};

const BadLevelCase kBadLevels[] = {
    {"unregistered class", [](LevelFileWriter& l) { l.Class(12, 1999).Created(1, 1).records = {TestRecord(1)}; }},
    {"a registered class that is not an object (the saving manager)",
     [](LevelFileWriter& l) { l.Class(CKSavingManager::kCategory, CKSavingManager::kClassIndex).Created(1, 1).records = {TestRecord(1)}; }},
    {"the loading manager's own class",
     [](LevelFileWriter& l) { l.Class(CKLoadingManager::kCategory, CKLoadingManager::kClassIndex).Created(1, 1).records = {TestRecord(1)}; }},
    {"names more objects than it creates",
     [](LevelFileWriter& l) { l.Class(12, CTestRecord::kClassIndex).Created(1, 2).records = {TestRecord(1), TestRecord(2)}; }},
    {"more class entries than the file can hold", [](LevelFileWriter& l) { l.entryTotalOverride = 0x7FFFFFF0u; }},
    {"a category with more classes than the total", [](LevelFileWriter& l) { l.entryTotalOverride = 3u; }},
    {"a reference outside its array",
     [](LevelFileWriter& l) {
         l.Class(12, CTestRecord::kClassIndex).Created(2, 2).records = {TestRecord(1, RefOf(12, CTestRecord::kClassIndex, 5)), TestRecord(2)};
     }},
    {"a reference to category 15",
     [](LevelFileWriter& l) { l.Class(12, CTestRecord::kClassIndex).Created(1, 1).records = {TestRecord(1, RefOf(15, 0, 0))}; }},
    {"an existing object that does not exist",
     [](LevelFileWriter& l) { l.Class(12, CTestRecord::kClassIndex).Existing(1).records = {TestRecord(1)}; }},
    {"a first instance past the array",
     [](LevelFileWriter& l) {
         auto& c = l.Class(12, CTestRecord::kClassIndex).Created(2, 2);
         c.firstInstance = 1;
         c.records = {TestRecord(1), TestRecord(2)};
     }},
    {"a level area larger than the heap", [](LevelFileWriter& l) { l.areaSize = 0x7FFFFFF0u; }},
};

class BadLevelTest : public LoaderTest, public ::testing::WithParamInterface<BadLevelCase> {};

TEST_P(BadLevelTest, FailsCleanly) {
    LevelFileWriter level = BaseLevel();
    level.Class(12, CTestRecord::kClassIndex).Created(2, 2).records = {TestRecord(1), TestRecord(2)};
    GetParam().mutate(level);
    EXPECT_EQ(ImportLevel(level), CKLoadingManager::kBadData);
    std::string error = m_pLoading->GetLastError();
    EXPECT_EQ(error.rfind(m_Data.Path().string() + "/LVL001/LVL01.KWN: offset ", 0), 0u) << error;
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    EXPECT_EQ(TestLog::Get().live, 0);
    EXPECT_EQ(CKYellowPages::GetCoreManager()->GetEntryCount(), 0u);
    EXPECT_EQ(CKYellowPages::GetReferenceResolver(), m_pLoading) << "later files must still resolve references";
}

INSTANTIATE_TEST_SUITE_P(Lies, BadLevelTest, ::testing::ValuesIn(kBadLevels),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(LoaderTest, EveryTruncationOfAValidLevelFailsCleanly) {
    LevelFileWriter level = BaseLevel();
    auto& spec = level.Class(12, CTestIdentified::kClassIndex).Created(2, 2);
    spec.identified = 1;
    spec.createdIds = {MakeId(1), MakeId(2)};
    spec.records = {IdentifiedTestRecord(1), IdentifiedTestRecord(2)};
    level.Class(12, CTestRecord::kClassIndex).Created(3, 3).records = {TestRecord(1), TestRecord(2, RefOf(12, CTestRecord::kClassIndex, 0)),
                                                           TestRecord(3)};
    std::vector<uint8_t> bytes = level.Build();
    for (size_t length = 0; length < bytes.size(); ++length) {
        m_Data.Write(LevelFileName(1), std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        int iResult = m_pLoading->ImportKLevel(1);
        ASSERT_EQ(iResult, CKLoadingManager::kBadData) << "a file cut at " << length << " bytes";
        ASSERT_FALSE(m_pLoading->IsLevelLoaded());
        ASSERT_EQ(TestLog::Get().live, 0);
        ASSERT_EQ(CKYellowPages::GetCoreManager()->GetEntryCount(), 0u);
    }
    m_Data.Write(LevelFileName(1), bytes);
    EXPECT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
}

// Each object a class names in the level has a record in the body: a table that names
// more than the file can hold is refused before a single object is made or looked for.
TEST_F(LoaderTest, ObjectCountsBeyondWhatTheFileHoldsAreRefusedBeforeAnythingIsMade) {
    for (bool bCreated : {true, false}) {
        SCOPED_TRACE(bCreated ? "created objects" : "existing objects");
        LevelFileWriter level = BaseLevel();
        auto& spec = level.Class(12, CTestRecord::kClassIndex);
        if (bCreated)
            spec.Created(60000, 60000);
        else
            spec.Existing(60000);
        // The class's empty records are the file's last 240,000 bytes but for the two
        // empty categories after it: keep a few of them.
        std::vector<uint8_t> bytes = level.Build();
        bytes.resize(bytes.size() - 60000 * 4 + 64);
        m_Data.Write(LevelFileName(1), bytes);
        TestLog::Get().Clear();
        EXPECT_EQ(m_pLoading->ImportKLevel(1), CKLoadingManager::kBadData);
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("more than the file holds"), std::string::npos)
            << m_pLoading->GetLastError();
        EXPECT_EQ(TestLog::Get().made, 0);
        EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    }
}

// The word before each record says where it ends: an object that reads into the next
// record, or leaves part of its own unread, fails the level at that record.
TEST_F(LoaderTest, ARecordReadPastOrShortOfItsEndIsRefused) {
    LevelFileWriter level = BaseLevel();
    level.Class(12, CTestRecord::kClassIndex).Created(2, 2).records = {TestRecord(0x5EC0DE), TestRecord(8)};
    const std::vector<uint8_t> bytes = level.Build();
    const uint8_t aRecord[] = {0xDE, 0xC0, 0x5E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto it = std::search(bytes.begin(), bytes.end(), std::begin(aRecord), std::end(aRecord));
    ASSERT_NE(it, bytes.end());
    const size_t endWordAt = static_cast<size_t>(it - bytes.begin()) - 4;
    // The end word moved before the record's true end (the object reads past it) and
    // after it (the object stops short).
    for (int32_t i32Moved : {-4, 1}) {
        std::vector<uint8_t> lying = bytes;
        int32_t i32End;
        std::memcpy(&i32End, &lying[endWordAt], 4);
        i32End += i32Moved;
        std::memcpy(&lying[endWordAt], &i32End, 4);
        m_Data.Write(LevelFileName(1), lying);
        TestLog::Get().Clear();
        EXPECT_EQ(m_pLoading->ImportKLevel(1), CKLoadingManager::kBadData) << i32Moved;
        EXPECT_NE(std::string(m_pLoading->GetLastError())
                      .find("ends at offset " + std::to_string(i32End) + ", not where it was read to"),
                  std::string::npos)
            << i32Moved << ": " << m_pLoading->GetLastError();
        EXPECT_FALSE(m_pLoading->IsLevelLoaded()) << i32Moved;
        EXPECT_EQ(TestLog::Get().live, 0) << i32Moved;
    }
    m_Data.Write(LevelFileName(1), bytes);
    EXPECT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
}

// The managers' one instance is the program's: a level or game file that would make more
// is refused before any is constructed, and the directory keeps its own.
TEST_F(LoaderTest, FilesDoNotMakeTheManagers) {
    const CKClassIdentity aManagers[] = {class_ids::CKServiceManager, class_ids::CKGameLoop, class_ids::CKLevel,
                                         class_ids::CKLoadingManager, class_ids::CKCoreManager, class_ids::CLocManager};
    for (const CKClassIdentity& manager : aManagers) {
        EXPECT_FALSE(CKYellowPages::GetClassRegistry()->IsMadeByFiles(manager.m_ui16Category, manager.m_ui16ClassIndex))
            << manager.m_szName;
        LevelFileWriter level = BaseLevel();
        level.Class(manager.m_ui16Category, manager.m_ui16ClassIndex).Created(1, 1).records = {TestRecord(1)};
        EXPECT_EQ(ImportLevel(level), CKLoadingManager::kBadData) << manager.m_szName;
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("is a manager, which files do not make"),
                  std::string::npos)
            << manager.m_szName << ": " << m_pLoading->GetLastError();
        GameFileWriter game;
        game.Created(manager.Id(), {MakeId(1)}, {TestRecord(1)});
        m_Data.Write("GAME.KWN", game.Build());
        EXPECT_EQ(m_pLoading->ImportKGame(), CKLoadingManager::kBadData) << manager.m_szName;
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("is a manager, which files do not make"),
                  std::string::npos)
            << manager.m_szName << ": " << m_pLoading->GetLastError();
        EXPECT_EQ(CKYellowPages::GetLoadingManager(), m_pLoading) << manager.m_szName;
        EXPECT_EQ(CKYellowPages::GetLevel(), m_pLevel) << manager.m_szName;
        EXPECT_EQ(CKYellowPages::GetCoreManager()->GetEntryCount(), 0u) << manager.m_szName;
    }
    EXPECT_TRUE(CKYellowPages::GetClassRegistry()->IsMadeByFiles(12, CTestRecord::kClassIndex));
}

TEST_F(LoaderTest, AnAbortedLevelImportIsReportedAsAFailure) {
    LevelFileWriter level = BaseLevel();
    level.Class(12, CTestRecord::kClassIndex).Created(1, 1).records = {TestRecord(1)};
    m_Data.Write(LevelFileName(1), level.Build());
    m_pLoading->AbortStreaming();
    EXPECT_NE(m_pLoading->ImportKLevel(1), 1);
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    EXPECT_EQ(TestLog::Get().live, 0);
    // The abort flag belongs to the streaming protocol; clear it the way a completion does.
    m_pLoading->LoadKSector(126, true, nullptr, nullptr);
}

TEST_F(LoaderTest, BadGameFilesLeaveNoObjects) {
    GameFileWriter game;
    game.Created(CTestRecord::kClassId, {MakeId(1), MakeId(2)}, {TestRecord(1), TestRecord(2)});
    game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
    std::vector<uint8_t> bytes = game.Build();
    for (size_t length = 0; length < bytes.size(); ++length) {
        m_Data.Write("GAME.KWN", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        ASSERT_EQ(m_pLoading->ImportKGame(), CKLoadingManager::kBadData) << "cut at " << length;
        ASSERT_EQ(m_pLoading->GetGameObjectCount(), 0u);
        ASSERT_EQ(TestLog::Get().live, 0);
        ASSERT_EQ(CKYellowPages::GetCoreManager()->GetEntryCount(), 0u);
    }
    GameFileWriter unregistered;
    unregistered.gameManagerIndex = 1999;
    m_Data.Write("GAME.KWN", unregistered.Build());
    EXPECT_EQ(m_pLoading->ImportKGame(), CKLoadingManager::kBadData);
    EXPECT_NE(std::string(m_pLoading->GetLastError()).find("1999"), std::string::npos);

    GameFileWriter notAnObject;
    notAnObject.Created(CKSavingManager::kClassId, {MakeId(1)}, {TestRecord(1)});
    m_Data.Write("GAME.KWN", notAnObject.Build());
    EXPECT_EQ(m_pLoading->ImportKGame(), CKLoadingManager::kBadData);
    EXPECT_EQ(m_pLoading->GetGameObjectCount(), 0u);
}

}  // namespace
