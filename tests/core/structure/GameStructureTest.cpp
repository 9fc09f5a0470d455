// The game structure on game and level files made byte by byte: definitions, entries
// that live with a level, starting states, the saved image of a game state, and files
// that lie; then the entries' own behaviour.
#include <gtest/gtest.h>

#include <cstring>

#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/interfaces/CKTriggerSynchroInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameSekens.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGameVideo.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "support/core/FakeManagers.h"
#include "writers/core/GameStructureRecords.h"
#include "support/core/TestGameStructure.h"
#include "writers/core/KwnWriters.h"

using namespace testdata;

namespace {

// The ids differ in their first word alone, and the fixed words keep each of them distinct from
// the all-zero Id{}, which the records use for "no object".
Id MakeId(uint32_t a) { return Id{{a, 0xC0DE, 0, 1}}; }
// The writers and the engine have separate identifier types, so the four 32-bit words (16 bytes)
// are copied across unchanged.
CUniqueId ToUniqueId(const Id& id) {
    CUniqueId u;
    std::memcpy(u.m_aui32Words, id.w, 16);
    return u;
}
// Packs category 12 into the low six bits and the class index above them, so Class(2001) is 12 +
// 64 * 2001 = 128076.
constexpr uint32_t Class(uint32_t index) { return 12 + 64 * index; }

const Id kStructure = MakeId(1), kLevel = MakeId(2), kSpawn = MakeId(3), kState = MakeId(4), kState2 = MakeId(5);
const Id kVideoObject = MakeId(6), kVideo = MakeId(7);
// Modules 0 to 2 are defined by the game file, while 3 and 4 are created by the level file. Tests
// use the index to tell the two lifetimes apart.
const Id kModule[6] = {MakeId(10), MakeId(11), MakeId(12), MakeId(13), MakeId(14), MakeId(15)};
// Written both into the game level's definition and as the level file's own levelId, so the two
// files agree on which level this is.
const Id kLevelFileId = MakeId(0x100);
constexpr int32_t kLevelNumber = 4;

// Records where the game manager's start fields and save requests go.
class RecordingGame : public FakeGameManager {
public:
    // Keeps the last level and sector plus a call count. The count is needed because a sector of 0
    // looks the same as a start point that was never set.
    void SetStartPoint(int32_t level, int32_t sector) override {
        m_iStartLevel = level;
        m_iStartSector = sector;
        ++m_iStartCalls;
    }
    void RequestSave(int a, int b) override { m_Saves.push_back({a, b}); }
    int m_iStartLevel = 0, m_iStartSector = 0, m_iStartCalls = 0;
    std::vector<std::pair<int, int>> m_Saves;
};

// The game level's definition, linked to the object given.
Record GameLevelSpecRecord(const Id& a_Linked) {
    return GameLevelDefinition(GameLevelSpec{1, kStructure, kLevelNumber, kLevelFileId,
                                             {kModule[0], kModule[1], kModule[2]}, {kSpawn}, {kVideo}, {}, a_Linked});
}

// The records of the game file, which a case may replace before building.
struct GameData {
    // The order of the two states matters: an application record with index 1 picks kState2 from
    // this list.
    Record structure = StructureGameRecord({}, kState, {kLevel}, {kState, kState2});
    Record level = GameLevelSpecRecord({});
    // The last argument is 1, 1 and 0, which is why CountScoredModules gives 2 although the level
    // has three modules.
    Record modules[3] = {ModuleDefinition(1, kLevel, 1), ModuleDefinition(1, kLevel, 1), ModuleDefinition(1, kLevel, 0)};
    Record spawn = SpawnPointDefinition(1, kLevel, 0);
    // The second of the four lists is the one the tests read back as List(2). It marks module 0
    // done and module 1 not done, and leaves module 2 out, so applying this state gives one
    // completed module.
    Record state = GameStateDefinition(1 | CKGameState::kSavesSpawnPointBit, kStructure, kSpawn,
                                       {StateEntries{}, StateEntries{{kModule[0], 1}, {kModule[1], 0}}, {}, {}});
    // Has no spawn point and marks module 2 instead, so a test can tell from Module(2) and the
    // current spawn point which of the two states was applied.
    Record state2 = GameStateDefinition(1, kStructure, {}, {StateEntries{}, StateEntries{{kModule[2], 1}}, {}, {}});
    Record video = VideoDefinition(1, kVideoObject, kLevel, 7);

    // Each Created call pairs its identifiers with its records by position, so both lists must
    // keep the same order and length. The game manager is not made by the file: it goes in as an
    // existing object with one record.
    std::vector<uint8_t> Build() const {
        GameFileWriter game;
        game.Created(Class(2001), {kVideoObject}, {[](ByteWriter& out) { out.I16(0).U32(0).U32(0); }});
        game.Created(Class(kTestStructureIndex), {kStructure}, {structure});
        game.Created(Class(kGameLevelIndex), {kLevel}, {level});
        game.Created(Class(kModuleIndex), {kModule[0], kModule[1], kModule[2]}, {modules[0], modules[1], modules[2]});
        game.Created(Class(kSpawnPointIndex), {kSpawn}, {spawn});
        game.Created(Class(kGameStateIndex), {kState, kState2}, {state, state2});
        game.Created(Class(kVideoIndex), {kVideo}, {video});
        game.Existing(Class(kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
        return game.Build();
    }
};

// A level file for the game level: two modules of its own and the per-level records of
// the game level, its spawn point and the first game state.
struct LevelData {
    // These two modules are added behind the three from the game file, so they end up at places 3
    // and 4 of the level's module list.
    Record levelEntries = GameLevelEntries({kModule[3], kModule[4]}, {}, {}, {});
    // A module in a level file carries its definition followed at once by its marker list, here
    // empty. The leading 0 in the flags, against 1 in the game file, leaves the module belonging
    // to the level.
    Record moduleRecords[2] = {Chain({ModuleDefinition(0, kLevel, 1), ModuleMarkers({})}),
                               Chain({ModuleDefinition(0, kLevel, 1), ModuleMarkers({})})};
    Record spawnEntries = SpawnPointEntries({1, 2, 3, 4}, {}, {});
    // Module 0 is already in the game file's state with byte 1. Repeating it here with 0 makes the
    // two files disagree, so a load that let the level win would show up as a changed byte.
    Record stateEntries = GameStateEntries({StateEntries{}, StateEntries{{kModule[0], 0}, {kModule[3], 1}}, {}, {}});

    std::vector<uint8_t> Build() const {
        LevelFileWriter level;
        LevelSpec spec;
        spec.levelId = kLevelFileId;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(spec)};
        // Writes a per-level record for one object that the game file has already created. The
        // object is named by its identifier, and the record adds to it instead of making a new
        // one.
        auto identifiedList = [&](uint32_t index, Id id, Record record) {
            auto& c = level.Class(12, index);
            c.create = 1;
            c.identified = 1;
            c.L = 1;
            c.idListIds = {id};
            c.idRecords = {record};
        };
        identifiedList(kSpawnPointIndex, kSpawn, spawnEntries);
        identifiedList(kGameStateIndex, kState, stateEntries);
        identifiedList(kGameLevelIndex, kLevel, levelEntries);
        // Unlike the three objects above, these modules are new with the level, so their
        // identifiers go in createdIds, in the same order as their records.
        auto& modules = level.Class(12, kModuleIndex).Created(2, 2);
        modules.identified = 1;
        modules.createdIds = {kModule[3], kModule[4]};
        modules.records = {moduleRecords[0], moduleRecords[1]};
        return level.Build();
    }
};

class GameStructureTest : public LoaderFixture {
protected:
    // The base fixture is set up first, then the saving manager and application record are swapped
    // for this test's own. The old ones are kept so that TearDown can put them back.
    void SetUp() override {
        LoaderFixture::SetUp();
        m_pOldSaving = CKYellowPages::GetSavingManager();
        m_pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
        CKYellowPages::SetSavingManager(m_pSaving);
        m_pOldRecord = CKYellowPages::GetApplicationRecord();
        m_Record.m_GameStateId.Clear();
        // A cleared identifier together with index -1 makes no choice, so the game file's own
        // starting state is used unless a test changes the record.
        m_Record.m_i32GameStateIndex = -1;
        CKYellowPages::SetApplicationRecord(&m_Record);
    }
    // The base teardown runs while this test's managers are still in the directory. The old ones
    // are put back before m_pSaving is destroyed, so the directory is not left pointing at a dead
    // object, nor at m_Record, which dies with the fixture.
    void TearDown() override {
        LoaderFixture::TearDown();
        CKYellowPages::SetApplicationRecord(m_pOldRecord);
        CKYellowPages::SetSavingManager(m_pOldSaving);
        DestroyObject(m_pSaving);
    }

    // Writes the file afresh and returns the loader's result: 1 for success, kBadData for a
    // refused file.
    int ImportGame(const GameData& data) {
        m_Data.Write("GAME.KWN", data.Build());
        return m_pLoading->ImportKGame();
    }
    // The game file must be imported first, because the level's records add to the game level,
    // spawn point and state which that file creates. The file name comes from the level number, 4.
    int ImportLevel(const LevelData& data) {
        m_Data.Write(LevelFileName(kLevelNumber), data.Build());
        return m_pLoading->ImportKLevel(kLevelNumber);
    }
    // Looks the object up by identifier and checks its kind before the cast, so the result is null
    // both for an unknown identifier and for an object of another class.
    template <class T>
    T* Find(const Id& id) {
        CKObject* p = CKYellowPages::GetCoreManager()->Find(ToUniqueId(id));
        return p && p->IsKindOf(T::kClassId) ? static_cast<T*>(p) : nullptr;
    }
    CKGameModule* Module(int i) { return Find<CKGameModule>(kModule[i]); }
    // The cast relies on m_GameClass, which makes the engine create a RecordingGame where it would
    // create its game manager.
    RecordingGame* Game() { return static_cast<RecordingGame*>(CKYellowPages::GetGameManager()); }

    // As a member initialiser this takes effect before SetUp runs, so it is in place before a game
    // file is imported.
    ScopedClassOverride m_GameClass = OverrideClass<RecordingGame>();
    CKSavingManager* m_pSaving = nullptr;
    CKSavingManager* m_pOldSaving = nullptr;
    CApplicationRecord m_Record{};
    CApplicationRecord* m_pOldRecord = nullptr;
};

std::vector<uint8_t> SaveBytes(CKObject* a_pObject, int a_iKind) {
    CKMemoryBuffer buffer;
    // EXPECT is used here because the ASSERT macros return without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_TRUE(buffer.Create(64, 64));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    EXPECT_TRUE(stream.Open(&buffer, 0, 0));
    a_pObject->Save(&stream, a_iKind);
    stream.Close();
    // Copies the bytes out, since the buffer ends with this function.
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Loads through a stream with the directory's reference resolver; false when the
// stream was marked as bad.
bool LoadBytes(CKObject* a_pObject, int a_iKind, std::vector<uint8_t> a_Bytes) {
    CKMemoryBuffer buffer;
    // An empty vector may give a null data pointer. Reserving one byte gives the buffer a real
    // address while its size stays 0.
    if (a_Bytes.empty()) a_Bytes.reserve(1);
    // a_Bytes is taken by value and declared outside the stream's lifetime, so the attached memory
    // stays valid for the whole load.
    buffer.Attach(a_Bytes.data(), static_cast<uint32_t>(a_Bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    a_pObject->Load(&stream, a_iKind);
    bool bGood = !stream.HasReadError();
    stream.Close();
    return bGood;
}

TEST_F(GameStructureTest, GameFileBuildsTheStructureAndAppliesItsStartingState) {
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    auto* pStructure = Find<CKGameStructure>(kStructure);
    auto* pLevel = Find<CKGameLevel>(kLevel);
    auto* pSpawn = Find<CKGameSpawnPoint>(kSpawn);
    ASSERT_TRUE(pStructure && pLevel && pSpawn);

    EXPECT_EQ(pLevel->m_pGameStructure, pStructure);
    EXPECT_EQ(pLevel->m_i32LevelNumber, kLevelNumber);
    EXPECT_TRUE(pLevel->m_LevelId.IsEqual(ToUniqueId(kLevelFileId)));
    ASSERT_EQ(pLevel->m_Modules.Count(), 3u);
    EXPECT_EQ(pLevel->m_Modules[2], Module(2));
    EXPECT_EQ(pLevel->m_ui32GameModuleCount, 3u);
    EXPECT_EQ(pStructure->GetGameStates().Count(), 2u);

    // The starting state's bytes became the modules' done bits and its spawn point the
    // current one; the game manager starts from that spawn point's level and sector.
    EXPECT_EQ(pStructure->GetStartingGameState(), Find<CKGameState>(kState));
    // State kState holds 1 for module 0 and 0 for module 1. Module 2 is not in its list and so
    // stays not done.
    EXPECT_TRUE(Module(0)->IsDone());
    EXPECT_FALSE(Module(1)->IsDone());
    EXPECT_FALSE(Module(2)->IsDone());
    EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), pSpawn);
    // Exactly one call shows that importing moves the start once. Level 4 comes from the spawn
    // point's game level and sector 0 from the spawn point's own definition.
    EXPECT_EQ(Game()->m_iStartCalls, 1);
    EXPECT_EQ(Game()->m_iStartLevel, kLevelNumber);
    EXPECT_EQ(Game()->m_iStartSector, 0);

    // The argument is an optional filter passed by address: 1 counts entries the game file
    // defines, 0 counts the others, and null counts both. The single level here is defined by the
    // game file, which gives 1, 0 and 1.
    uint8_t ui8Game = 1, ui8Level = 0;
    EXPECT_EQ(pStructure->CountGameLevels(&ui8Game), 1u);
    EXPECT_EQ(pStructure->CountGameLevels(&ui8Level), 0u);
    EXPECT_EQ(pStructure->CountGameLevels(nullptr), 1u);
    EXPECT_EQ(pStructure->CountScoredModules(), 2u);
    // Of the scored modules 0 and 1, the starting state marked just module 0 as done.
    EXPECT_EQ(pStructure->CountCompletedModules(), 1u);
    EXPECT_EQ(pStructure->GetCurrentGameLevel(), nullptr) << "no level file is loaded";

    CKObject* pVideoObject = CKYellowPages::GetCoreManager()->Find(ToUniqueId(kVideoObject));
    ASSERT_NE(pVideoObject, nullptr);
    EXPECT_EQ(Find<CKGameVideo>(kVideo)->m_i32Value, 7);
    // These queries take the video object itself, not the CKGameVideo entry that wraps it. A
    // listed video is unavailable until it has been marked as seen.
    EXPECT_TRUE(pStructure->ListsVideo(pVideoObject));
    EXPECT_FALSE(pStructure->IsVideoAvailable(pVideoObject));
    pStructure->MarkVideoSeen(pVideoObject);
    EXPECT_TRUE(pStructure->IsVideoAvailable(pVideoObject));
    EXPECT_TRUE(pStructure->IsVideoAvailable(pStructure)) << "a video no level lists is available";
}

// The object a game level's definition links it to is the video shown while the level's
// file is imported; a level file does not change it, and the level's clearing forgets it.
TEST_F(GameStructureTest, AGameLevelsDefinitionNamesItsLoadingVideo) {
    GameData data;
    data.level = GameLevelSpecRecord(kVideoObject);
    ASSERT_EQ(ImportGame(data), 1) << m_pLoading->GetLastError();
    auto* pLevel = Find<CKGameLevel>(kLevel);
    ASSERT_NE(pLevel, nullptr);
    CKObject* pVideoObject = CKYellowPages::GetCoreManager()->Find(ToUniqueId(kVideoObject));
    ASSERT_NE(pVideoObject, nullptr);
    EXPECT_EQ(pLevel->GetLoadingVideo(), pVideoObject);
    ASSERT_EQ(ImportLevel(LevelData{}), 1) << m_pLoading->GetLastError();
    EXPECT_EQ(pLevel->GetLoadingVideo(), pVideoObject) << "the level file's record has no loading video";
    pLevel->Clear();
    EXPECT_EQ(pLevel->GetLoadingVideo(), nullptr);
}

// The counterpart of the test above: the default definition is linked to Id{}, which must load as
// a null pointer and not as an error.
TEST_F(GameStructureTest, AGameLevelWithoutALinkedObjectHasNoLoadingVideo) {
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    auto* pLevel = Find<CKGameLevel>(kLevel);
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->GetLoadingVideo(), nullptr);
}

TEST_F(GameStructureTest, ApplicationRecordChoosesTheStartingState) {
    struct Case {
        const char* name;
        Id id;
        int32_t index;
        // A reference, because the loop compares addresses to see which state was expected. It has
        // to be bound to kState or kState2 themselves, as a copy with the same words would not
        // match.
        const Id& chosen;
    } cases[] = {
        {"index -1 keeps the game file's state", Id{}, -1, kState},
        {"index 1", Id{}, 1, kState2},
        {"index past the states keeps it", Id{}, 2, kState},
        {"identifier", kState2, -1, kState2},
        {"identifier wins over the index", kState2, 0, kState2},
    };
    // The record is filled in before each import because the choice is made during the import.
    // With index 1 the list {kState, kState2} gives kState2; with index 2 there is no such state,
    // so the game file's choice stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Record.m_GameStateId = ToUniqueId(c.id);
        m_Record.m_i32GameStateIndex = c.index;
        ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
        auto* pStructure = Find<CKGameStructure>(kStructure);
        EXPECT_EQ(pStructure->GetStartingGameState(), Find<CKGameState>(c.chosen));
        // The second state has no spawn point: none is current and the start is not moved.
        bool bSecond = &c.chosen == &kState2;
        EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), bSecond ? nullptr : Find<CKGameSpawnPoint>(kSpawn));
        // Module 2 is listed in the second state alone, so its done bit shows that the chosen
        // state was applied and not merely stored.
        EXPECT_EQ(Module(2)->IsDone(), bSecond);
        // Releases everything the game file created, so the next case starts without progress left
        // over from this one.
        ReleaseGame();
    }
}

TEST_F(GameStructureTest, LevelEntriesComeAndGoWithTheLevel) {
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    ASSERT_EQ(ImportLevel(LevelData{}), 1) << m_pLoading->GetLastError();
    auto* pStructure = Find<CKGameStructure>(kStructure);
    auto* pLevel = Find<CKGameLevel>(kLevel);
    auto* pState = Find<CKGameState>(kState);
    auto* pSpawn = Find<CKGameSpawnPoint>(kSpawn);

    // Three modules from the game file plus two from the level. The level's own come last, so the
    // places of the first three do not move.
    ASSERT_EQ(pLevel->m_Modules.Count(), 5u);
    EXPECT_EQ(pLevel->m_ui32LevelModuleCount, 2u);
    EXPECT_EQ(pLevel->m_Modules[3], Module(3));
    // The state's entry for module 3 holds 1, yet the module is not done: loading a level stores
    // the byte in the state's list without applying it to the module.
    EXPECT_FALSE(Module(3)->IsDone()) << "a module of the level starts not done";
    uint8_t ui8Game = 1;
    EXPECT_EQ(pLevel->CountModules(&ui8Game), 3u);
    EXPECT_EQ(pStructure->CountScoredModules(), 2u) << "only modules the game file defines are scored";
    EXPECT_EQ(pStructure->GetCurrentGameLevel(), pLevel);
    EXPECT_TRUE(pState->IsCurrent());
    EXPECT_TRUE(pSpawn->HasBeacon());

    // The level repeats the game file's first module: skipped by its end offset, the
    // definition's byte stays; its own module is added with its byte.
    const auto& list = pState->List(2);
    ASSERT_EQ(list.m_Objects.Count(), 3u);
    EXPECT_EQ(list.m_Bytes[0], 1);
    EXPECT_EQ(list.m_Objects[2], Module(3));
    EXPECT_EQ(list.m_Bytes[2], 1);

    // Module 0 is cleared and module 2 set, both against the starting state. The checks after
    // unloading would fail if unloading applied the state's bytes again.
    Module(0)->SetDoneBit(false);
    uint8_t ui8Done = 1;
    // The message carries the address of a byte holding the new done value. A result of 0 means
    // that the module handled it.
    EXPECT_EQ(Module(2)->HandleMessage(CKGameModule::kSetDoneMessage, &ui8Done), 0);
    m_pLoading->UnloadKLevel();

    ASSERT_EQ(pLevel->m_Modules.Count(), 3u);
    EXPECT_EQ(pLevel->m_ui32LevelModuleCount, 0u);
    EXPECT_FALSE(Module(0)->IsDone());
    EXPECT_FALSE(Module(1)->IsDone());
    EXPECT_TRUE(Module(2)->IsDone()) << "progress of the game file's modules stays";
    // The list belongs to a state the game file created, so the reference is still valid after the
    // unload. Module 3's entry has gone and modules 0 and 1 remain.
    EXPECT_EQ(list.m_Objects.Count(), 2u);
}

TEST_F(GameStructureTest, ALevelCannotMakeItsOwnEntriesOutliveIt) {
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    LevelData level;
    // Module 4 claims through its flags to be defined by the game file. If the import kept that
    // claim, the level's clean-up would leave the module in the list after the level file's
    // objects are gone.
    level.moduleRecords[1] = Chain({ModuleDefinition(1, kLevel, 1), ModuleMarkers({})});
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    EXPECT_FALSE(Module(4)->IsDefinedByGame());
    m_pLoading->UnloadKLevel();
    auto* pLevel = Find<CKGameLevel>(kLevel);
    ASSERT_EQ(pLevel->m_Modules.Count(), 3u) << "the level's module is destroyed with it";
    // A matching count alone could hide an entry that was nulled instead of removed, so each
    // remaining pointer is checked too.
    for (CKGameModule* pModule : pLevel->m_Modules) EXPECT_NE(pModule, nullptr);
}

TEST_F(GameStructureTest, GameStateSavesAndLoadsItsImage) {
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    ASSERT_EQ(ImportLevel(LevelData{}), 1) << m_pLoading->GetLastError();
    m_pLoading->UnloadKLevel();
    LevelData level;
    // With no state entries from the level, list 2 holds just modules 0 and 1 from the game file.
    // That is what limits the saved image to two module bytes.
    level.stateEntries = GameStateEntries({});
    ASSERT_EQ(ImportLevel(level), 1) << m_pLoading->GetLastError();
    auto* pState = Find<CKGameState>(kState);
    auto* pSpawn = Find<CKGameSpawnPoint>(kSpawn);

    // The first data block's pass reaches the state through the structure; the state
    // registers its spawn point, the structure itself takes no part.
    m_pSaving->BeginPass(5);
    Find<CKGameStructure>(kStructure)->Notify(5);
    // kState carries kSavesSpawnPointBit and is the current state, so its spawn point is the one
    // object registered in this pass.
    ASSERT_EQ(m_pSaving->GetRegisteredCount(), 1u);
    EXPECT_EQ(m_pSaving->GetRegistered(0), pSpawn);
    uint8_t ui8Done = 1;
    Module(1)->HandleMessage(CKGameModule::kSetDoneMessage, &ui8Done);
    // Capture takes the modules' done bits into the state's bytes. Module 1's byte was 0 in the
    // game file and becomes 1 here because of the message just before; without this call the image
    // would hold the old value.
    pState->Capture();
    std::vector<uint8_t> image = SaveBytes(pState, 5);
    m_pSaving->EndPass();

    // The spawn point by identifier, then one byte for each of the two modules of list 2.
    ByteWriter expected;
    expected.RefById(kSpawn).U8(1).U8(1);
    EXPECT_EQ(image, expected.bytes);

    // The state and the modules are both cleared, so the values seen after loading can come from
    // the image alone.
    pState->ResetProgress();
    Module(0)->SetDoneBit(false);
    Module(1)->SetDoneBit(false);
    EXPECT_EQ(pState->m_pSpawnPoint, nullptr);
    ASSERT_TRUE(LoadBytes(pState, 5, image));
    EXPECT_EQ(pState->m_pSpawnPoint, pSpawn);
    // Loading fills the state's own spawn point and bytes; Apply then carries the bytes over to
    // the modules, the reverse of Capture.
    pState->Apply();
    EXPECT_TRUE(Module(0)->IsDone());
    EXPECT_TRUE(Module(1)->IsDone());

    // A short image changes nothing.
    pState->ResetProgress();
    // Drops module 1's byte. The spawn point and module 0's byte are still complete in the image,
    // yet neither may be taken: the load has to read everything before it changes the state.
    image.pop_back();
    EXPECT_FALSE(LoadBytes(pState, 5, image));
    EXPECT_EQ(pState->m_pSpawnPoint, nullptr);
    EXPECT_EQ(pState->List(2).m_Bytes[0], 0);
}

TEST_F(GameStructureTest, GameFilesThatLieAreRefused) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing. Each one spoils a
        // fresh GameData, so a case has one fault and does not inherit another's.
        void (*mutate)(GameData&);
    } cases[] = {
        {"module count beyond the file",
         [](GameData& d) {
             // The record is well formed up to the module count and then ends, so the count
             // promises entries that are not there.
             d.level = [](ByteWriter& out) {
                 out.I16(0).U32(1).I32(kNoRef).I32(1).IdWords(kLevelFileId).U32(0x40000000);
             };
         }},
        {"a spawn point in the module list",
         [](GameData& d) {
             // kSpawn is a real object defined in the same file, so its identifier resolves. The
             // refusal must come from checking the object's kind.
             d.state = GameStateDefinition(1, kStructure, kSpawn, {StateEntries{}, StateEntries{{kSpawn, 1}}, {}, {}});
         }},
        {"a null game level", [](GameData& d) { d.structure = StructureGameRecord({}, {}, {Id{}}, {}); }},
        {"a game state where a level belongs",
         [](GameData& d) { d.structure = StructureGameRecord({}, {}, {kState}, {}); }},
        {"state entry count beyond the file",
         [](GameData& d) {
             d.state = [](ByteWriter& out) { out.I16(0).U32(1).I32(kNoRef).I32(kNoRef).U32(0x10000000); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData data;
        c.mutate(data);
        EXPECT_EQ(ImportGame(data), CKLoadingManager::kBadData);
        // A refused import has to undo itself. The loop does not call ReleaseGame, so leftovers
        // would also carry over into the next case.
        EXPECT_EQ(m_pLoading->GetGameObjectCount(), 0u);
        EXPECT_EQ(CKYellowPages::GetCoreManager()->GetEntryCount(), 0u) << "nothing of the game file stays";
    }
}

TEST_F(GameStructureTest, LevelFilesThatLieAreRefusedAndLeaveTheGameFilesEntries) {
    struct Case {
        const char* name;
        void (*mutate)(LevelData&);
    } cases[] = {
        {"marker count beyond the file",
         [](LevelData& d) {
             // The first module's record is good and only the second is spoiled, so the failure
             // comes when part of the level has already been read.
             d.moduleRecords[1] = Chain({ModuleDefinition(0, kLevel, 1), [](ByteWriter& out) { out.U32(0x08000000); }});
         }},
        {"end offset past the file",
         [](LevelData& d) {
             // The entry repeats module 0, which the state already has, so the loader would use
             // the end offset to skip it. This offset would take the reader beyond the end of the
             // file.
             d.stateEntries = GameStateEntries({StateEntries{}, StateEntries{{kModule[0], 0}}, {}, {}}, 0x7FFFFFFF);
         }},
        {"end offset behind the entry",
         [](LevelData& d) {
             // Here the offset lies before the position already reached, so following it would
             // move the reader backwards.
             d.stateEntries = GameStateEntries({StateEntries{}, StateEntries{{kModule[0], 0}}, {}, {}}, 8);
         }},
        {"level list count beyond the file",
         [](LevelData& d) { d.levelEntries = [](ByteWriter& out) { out.U32(0).U32(0xFFFFFFFF); }; }},
        {"event count beyond the file",
         [](LevelData& d) {
             d.spawnEntries = [](ByteWriter& out) { out.U16(1).U16(2).U16(3).U16(4).I32(kNoRef).U32(0x20000000); };
         }},
    };
    // The game file is imported once for all cases, so damage that one bad level did to the game's
    // entries would show in the cases after it.
    ASSERT_EQ(ImportGame(GameData{}), 1) << m_pLoading->GetLastError();
    auto* pLevel = Find<CKGameLevel>(kLevel);
    auto* pState = Find<CKGameState>(kState);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelData data;
        c.mutate(data);
        EXPECT_EQ(ImportLevel(data), CKLoadingManager::kBadData);
        // Unloading after a failed import clears what was read before the fault. The game file's
        // three modules, two state entries and byte 1 must then be unchanged.
        m_pLoading->UnloadKLevel();
        EXPECT_EQ(pLevel->m_Modules.Count(), 3u);
        EXPECT_EQ(pState->List(2).m_Objects.Count(), 2u);
        EXPECT_EQ(pState->List(2).m_Bytes[0], 1);
    }
    // The same game file still takes a good level.
    EXPECT_EQ(ImportLevel(LevelData{}), 1) << m_pLoading->GetLastError();
    EXPECT_EQ(pLevel->m_Modules.Count(), 5u);
}

// ---------------------------------------------------------------- entries alone

// A module link: records which entries were switched.
class FakeLink : public CKObject, public CKTriggerSynchroInterface {
public:
    // Stands for one of the link's two switches and writes the value it receives into the owning
    // link's m_States.
    struct Entry : CKTriggerSynchroEntryInterface {
        void SetActive(uint8_t state) override { *m_pState = state; }
        int* m_pState = nullptr;
    };
    // The entries point into this object's own m_States, so a copied FakeLink would go on writing
    // to the original.
    FakeLink() {
        for (int i = 0; i < 2; ++i) m_aEntries[i].m_pState = &m_States[i];
    }
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2011; }
    CKTriggerSynchroEntryInterface* FindEntry(int32_t key) override {
        return key == 0 || key == 1 ? &m_aEntries[key] : nullptr;
    }
    CKObject* GetLinkedModule() override { return m_pModule; }
    // -1 means never switched, which keeps it distinct from being switched off with 0.
    int m_States[2] = {-1, -1};
    Entry m_aEntries[2];
    CKObject* m_pModule = nullptr;
};

// A marker target: records the commands it gets.
class CommandTarget : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2012; }
    // The argument must be a CKMarkerCommand. Its kind and value are copied at once, so the record
    // does not depend on how long the sender keeps the command.
    int OnCommand(void* a_pCommand) override {
        auto* p = static_cast<CKMarkerCommand*>(a_pCommand);
        m_Commands.push_back({p->m_ui32Kind, p->m_ui32Value});
        return 1;
    }
    std::vector<std::pair<uint32_t, uint32_t>> m_Commands;
};

class LinkedStructure : public CTestGameStructure {
public:
    // Puts a link straight into the structure's list, so the level pass can be tested without a
    // file.
    void AddLink(CKObject* a_pLink) { m_ModuleLinks.Append(a_pLink); }
};

TEST_F(GameStructureTest, ModuleSwitchesItsLinkAndSendsItsMarkers) {
    CKGameModule module;
    FakeLink link;
    link.m_pModule = &module;
    CommandTarget first, second;
    // The last two numbers are the values sent when the module is not done and when it is done: 10
    // or 11 for the first target, 20 or 21 for the second.
    module.m_Markers.Append({&first, 3, 10, 11});
    module.m_Markers.Append({&second, 4, 20, 21});

    module.RefreshMarkers();  // without a link: nothing
    LinkedStructure structure;
    uint8_t ui8Done = 1;
    // An unknown message returns 1 and is left to others, whereas the known one returns 0 even
    // while the module has no link to switch.
    EXPECT_EQ(module.HandleMessage(0x201, &ui8Done), 1);
    EXPECT_EQ(module.HandleMessage(CKGameModule::kSetDoneMessage, &ui8Done), 0);
    EXPECT_EQ(link.m_States[0], -1) << "no link yet";

    // The structure's level pass hands each link to the module it names.
    module.SetLink(nullptr);
    structure.AddLink(&link);
    structure.AfterLoad(0);
    EXPECT_EQ(module.m_pLink, &link);
    for (uint8_t ui8State : {uint8_t{1}, uint8_t{0}}) {
        EXPECT_EQ(module.HandleMessage(CKGameModule::kSetDoneMessage, &ui8State), 0);
        EXPECT_EQ(module.IsDone(), ui8State == 1);
        // Entry 0 is active while the module is not done and entry 1 while it is done, so each
        // change switches both and leaves one of them on.
        EXPECT_EQ(link.m_States[0], ui8State ? 0 : 1);
        EXPECT_EQ(link.m_States[1], ui8State ? 1 : 0);
    }

    // Leaving the level takes the links away from their modules.
    structure.Release();
    EXPECT_EQ(module.m_pLink, nullptr);
    EXPECT_TRUE(structure.GetModuleLinks().Count() == 0);

    // The loop ended with the module not done, so this sends 10 and 20, and the second call sends
    // 11 and 21. The exact lists also show that neither the done messages nor SetDoneBit sent
    // marker commands.
    module.ApplyProgress();
    module.SetDoneBit(true);
    module.ApplyProgress();
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(first.m_Commands, (Sent{{3, 10}, {3, 11}}));
    EXPECT_EQ(second.m_Commands, (Sent{{4, 20}, {4, 21}}));

    CKQueryBinding binding;
    binding.m_ui32QueryId = CKGameModule::kDoneQuery;
    // Binding the done query succeeds with 0 as second argument and is refused with 1; a result of
    // 0 means success.
    EXPECT_EQ(module.BindQuery(&binding, 1), 1);
    EXPECT_EQ(module.BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.GetInt(&module, 0), 1);
}

TEST_F(GameStructureTest, SpawnPointMessagesMoveTheCurrentSpawnPointAndTheStart) {
    RecordingGame game;
    CKYellowPages::SetGameManager(&game);
    CTestGameStructure structure;
    CKGameLevel level;
    level.m_pGameStructure = &structure;
    level.m_i32LevelNumber = 9;
    CKGameSpawnPoint spawn, other;
    // Both spawn points reach the structure through their game level. No sector is set on the
    // second one, so it keeps kNoSector.
    spawn.m_pGameLevel = other.m_pGameLevel = &level;
    spawn.m_i32Sector = 3;

    CKQueryBinding binding;
    binding.m_ui32QueryId = CKGameSpawnPoint::kIsCurrentQuery;
    ASSERT_EQ(spawn.BindQuery(&binding, 0), 0);
    EXPECT_FALSE(binding.Evaluate(&spawn, 0));

    EXPECT_EQ(spawn.HandleMessage(CKGameSpawnPoint::kMakeCurrentMessage, nullptr), 0);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &spawn);
    EXPECT_TRUE(binding.Evaluate(&spawn, 0));
    // Making a spawn point current does not move the game's start. The start message below does
    // both, and the save message makes the spawn point current and requests a save.
    EXPECT_EQ(game.m_iStartCalls, 0);
    EXPECT_EQ(other.HandleMessage(CKGameSpawnPoint::kMakeStartMessage, nullptr), 0);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &other);
    EXPECT_EQ(game.m_iStartLevel, 9);
    EXPECT_EQ(game.m_iStartSector, CKGameSpawnPoint::kNoSector);
    EXPECT_EQ(spawn.HandleMessage(CKGameSpawnPoint::kSaveHereMessage, nullptr), 0);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &spawn);
    EXPECT_EQ(game.m_Saves, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(spawn.HandleMessage(0x205, nullptr), 1);

    // A spawn point the level leaves is forgotten unless the game file defines it.
    structure.Release();
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), nullptr);
    // The bit is set by hand to stand for a definition in the game file, so the same Release now
    // keeps the spawn point it dropped before.
    spawn.m_ui32Flags |= CKIdentifiedObject::kDefinedBit;
    structure.SetCurrentSpawnPoint(&spawn);
    structure.Release();
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &spawn);

    EXPECT_FALSE(spawn.HasBeacon());
    EXPECT_FALSE(other.Activate()) << "sector -2 is in no level";
    EXPECT_FALSE(spawn.Activate()) << "the level has no sector 3";
    // The game manager is a local object, so the directory must let go of it before the test
    // returns.
    CKYellowPages::SetGameManager(nullptr);
}

TEST_F(GameStructureTest, GameLevelRemovesLevelEntriesAndGivesBackRoom) {
    CKGameLevel level;
    level.ResetGlobalPart();
    level.m_ui32Flags |= CKIdentifiedObject::kDefinedBit;
    // The vector gets its full size at once because the level keeps pointers to its elements;
    // growing it later would leave them dangling.
    std::vector<CKGameSekens> sequences(20);
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (i < 2) sequences[i].m_ui32Flags |= CKIdentifiedObject::kDefinedBit;
        level.m_Sequences.Append(&sequences[i]);
    }
    // The counts are set by hand to match the flags above: 2 sequences from the game file and 18
    // from the level.
    level.m_ui32GameSequenceCount = 2;
    level.m_ui32LevelSequenceCount = 18;
    // Room grows in steps of 8, so 20 entries need 24 places.
    EXPECT_EQ(level.m_Sequences.Capacity(), 24u);
    sequences[1].SetDoneBit(true);
    level.Release();
    ASSERT_EQ(level.m_Sequences.Count(), 2u);
    EXPECT_EQ(level.m_Sequences.Capacity(), 8u) << "spare room goes back 8 at a time, never below 8";
    EXPECT_EQ(level.m_ui32LevelSequenceCount, 0u);
    EXPECT_TRUE(level.m_Sequences[1]->IsDoneBitSet());

    // Marking everything done and the played sequence.
    CKObject* pPlayed = &sequences[5];
    // The played object serves merely as an identity to compare with m_pSequence; its own place
    // among the sequences has no bearing on the result.
    sequences[0].m_pSequence = pPlayed;
    EXPECT_TRUE(level.MarkSequencePlayed(pPlayed));
    EXPECT_TRUE(sequences[0].IsDoneBitSet());
    // No entry names the level as its sequence, so nothing is marked and the result is false.
    EXPECT_FALSE(level.MarkSequencePlayed(&level));
}

// Another service where the directory keeps the cinematic one.
class OtherService : public CKService {
public:
    // A class index of its own and no cinematic interface: the lookup must return null for this
    // service, not cast whatever is in the slot.
    uint32_t GetClassIndex() const override { return 2071; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
};

TEST_F(GameStructureTest, GameLevelStartsItsIntroCinematicOnceThroughTheCinematicService) {
    struct Case {
        const char* name;
        bool bCinematicService;
        bool bOtherService;
        bool bIntro;
        size_t started;
    };
    const Case cases[] = {
        {"the cinematic service", true, false, true, 1},
        {"another service in the slot", false, true, true, 0},
        {"an empty slot", false, false, true, 0},
        {"no intro cinematic", true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCinematics cinematics;
        OtherService other;
        EXPECT_EQ(GetSrvCinematicInterface(), nullptr);
        // Both branches are cast to CKService* because the conditional operator needs one common
        // pointer type.
        CKYellowPages::SetSrvCinematic(c.bCinematicService ? static_cast<CKService*>(&cinematics)
                                       : c.bOtherService   ? static_cast<CKService*>(&other)
                                                           : nullptr);
        EXPECT_EQ(GetSrvCinematicInterface(), c.bCinematicService ? &cinematics : nullptr);
        CKGameLevel level;
        level.ResetGlobalPart();
        CKGameSekens intro;
        level.m_pIntroCinematic = c.bIntro ? &intro : nullptr;
        level.StartIntroCinematic();
        // The second call must start nothing, because the first has already set the level's done
        // bit.
        level.StartIntroCinematic();
        EXPECT_EQ(cinematics.m_Started.size(), c.started) << "the done bit keeps it to once";
        if (c.started) EXPECT_EQ(cinematics.m_Started[0], &intro);
        // The done bit follows the intro and not the service: with another service or an empty
        // slot nothing is started, yet the bit is set and the one start is used up.
        EXPECT_EQ(level.IsDoneBitSet(), c.bIntro);
        // intro is declared after level and so is destroyed first; the pointer is cleared before
        // that. The service slot is emptied for the same reason, and the next round expects to
        // find it empty.
        level.m_pIntroCinematic = nullptr;
        CKYellowPages::SetSrvCinematic(nullptr);
    }
}

}  // namespace
