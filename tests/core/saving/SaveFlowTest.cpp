// The save flow on a temporary documents folder: the file it creates, the questions it
// asks and the paths the answers take, images exported and imported again, damaged,
// mis-sized, unreadable and special files, failed writes, and a save killed at every step.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/interfaces/CMessageBox2d.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKStream.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CGameDescription.h"
#include "core/runtime/CKGameLoop.h"
#include "core/saving/CKSaveFlow.h"
#include "core/saving/CKSavingManager.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/core/FakeManagers.h"
#include "writers/core/KwnWriters.h"
#include "support/core/MapResolver.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/ScriptedFiles.h"
#include "support/platform/TestFiles.h"

using namespace testdata;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSavedClass = 2046;  // level tables hold class indexes below 2048

// A level object that saves its value and a reference to another object.
class CSavedValue : public CKObject {
    // Category 12 and kSavedClass are spelled out again in the level built by SetUp, in Object()
    // and in the MakeObjectRef checks, so a change here has to be made there too.
    K_DECLARE_CLASS_WITH(CSavedValue, CKObject, CKClassIdentity::Concrete(12, kSavedClass, "CSavedValue"))
public:
    // The records in the level file hold the value alone, while a saved record holds a reference
    // after it. The reference is therefore read only from kind 4 up, which takes in the save
    // passes 5 and 6; read for a level record it would run past the record's end.
    int Load(CKStream* a_pStream, int a_iKind) override {
        ++m_iLoads;
        m_ui32Value = a_pStream->ReadU32();
        if (a_iKind >= 4) StreamReadObjectRef(a_pStream, &m_pOther);
        return 1;
    }
    // Writes eight bytes whatever the kind: four for the value, four for the reference. The
    // offsets the tests expect in a block, such as 20 and 36, rest on this size.
    int Save(CKStream* a_pStream, int) override {
        a_pStream->WriteU32(m_ui32Value);
        StreamWriteObjectRef(a_pStream, m_pOther);
        return 1;
    }
    // Keeps the kind so that a test can tell which pass finished the object, or, with the -1 it
    // started from, that no pass did.
    int AfterLoad(int a_iKind) override {
        m_iLastAfterLoad = a_iKind;
        return 1;
    }
    uint32_t m_ui32Value = 0;
    CKObject* m_pOther = nullptr;
    int m_iLastAfterLoad = -1;
    // Counts each Load, the one from the level file and one that puts an object back included, so
    // tests set it to 0 before the flow they watch.
    int m_iLoads = 0;
};
K_REGISTER_CLASS(CSavedValue);

// Every text the flow can show, each "#<identifier>", so that the box can tell which
// one a question shows: questions reach it as strings.
class NumberedTexts {
public:
    // An identifier missing here has no "#<identifier>" text, and a question showing it could not
    // be told by its number. A new text in the flow needs its entry.
    static constexpr int32_t kIds[] = {300, 301, 303, 304, 305, 306, 316, 331, 332, 333, 345, 346, 347, 348, 349,
                                       350, 361, 362, 364, 365, 366, 367, 376, 377, 378, 401, 402, 404, 405};

    // Puts a localisation manager holding the texts in the directory (the loader's
    // fixture destroys it).
    void Install() {
        // Two records fill the manager, in this order: the game record ties each identifier to a
        // text object through the resolver, then the language record supplies the strings. Each
        // identifier also serves as the reference number of its object, so 304 resolves to the
        // object made for 304.
        auto* pLoc = static_cast<CLocManager*>(CreateObjectById(CLocManager::kClassId));
        CKYellowPages::SetLocManager(pLoc);
        MapResolver resolver;
        LocGameSpec game;
        LocLanguageSpec language;
        language.languageNumbers = {0};
        language.mediaLanguages = {-1};
        for (int32_t id : kIds) {
            m_Texts.push_back(static_cast<CKLocText*>(CreateObjectById(CKLocText::kClassId)));
            resolver.m_Objects[id] = m_Texts.back();
            game.identified.push_back({static_cast<uint32_t>(id), id});
            std::string number = "#" + std::to_string(id);
            language.identified.push_back({static_cast<uint32_t>(id), std::u16string(number.begin(), number.end())});
        }
        Load(pLoc, LocManagerGameRecord(game), &resolver, 1);
        Load(pLoc, LocManagerLanguageRecord(language), nullptr, 3);
        // A fatal failure here leaves Install alone, not SetUp, which goes on with the test
        // already marked as failed.
        ASSERT_TRUE(pLoc->IsLoaded());
    }
    // Before the localisation manager goes.
    void Release() {
        // The texts were created one by one in Install and this class keeps the pointers, so they
        // are destroyed here and the list emptied.
        for (CKLocText* pText : m_Texts) DestroyObject(pText);
        m_Texts.clear();
    }
    // The identifier of a "#<identifier>" text; -1 for any other.
    static int32_t IdOf(const char16_t* a_pText) {
        if (!a_pText || a_pText[0] != u'#') return -1;
        int32_t id = 0;
        for (const char16_t* p = a_pText + 1; *p; ++p) id = id * 10 + (*p - u'0');
        return id;
    }

private:
    // Feeds a record to an object as if it came from a file: the writer's bytes are copied into an
    // engine buffer and read through a memory stream. The resolver may be null for a record
    // without references, as for the language record.
    static void Load(CKObject* a_pObject, const Record& a_Record, CKReferenceResolver* a_pResolver, int a_iKind) {
        ByteWriter bytes;
        a_Record(bytes);
        CKMemoryBuffer buffer;
        buffer.Create(static_cast<uint32_t>(bytes.bytes.size()) + 16, 64);
        std::memcpy(buffer.GetData(), bytes.bytes.data(), bytes.bytes.size());
        // The buffer was created 16 bytes larger than the record, so the size is set to the
        // record's own length; otherwise the spare bytes would count as data.
        buffer.SetSize(static_cast<uint32_t>(bytes.bytes.size()));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_READ);
        stream.Open(&buffer, 0, 0);
        stream.SetReferenceResolver(a_pResolver);
        a_pObject->Load(&stream, a_iKind);
        // Catches a record and a reader that disagree on the layout here, before a test fails for
        // reasons that look unrelated.
        EXPECT_FALSE(stream.HasReadError());
        stream.Close();
    }

    std::vector<CKLocText*> m_Texts;
};

// What the player saw of the box, in order: "Q<id>" for a question, "B<id>" for a one-button
// box, "T<id>" for a notice, "hide" when the page went.
std::vector<std::string> Seen(const testdata::RecordingMessageBox& a_Box) {
    using Call = testdata::RecordingMessageBox::Call;
    // Modal boxes are told apart by their kind and identified by their string, while a notice
    // carries its identifier as a number. Calls of other sorts leave no entry, so kModalText is
    // checked separately in TearDown.
    std::vector<std::string> seen;
    for (const Call& call : a_Box.m_Calls) {
        const std::string id = std::to_string(NumberedTexts::IdOf(call.string.c_str()));
        if (call.what == Call::kModal) seen.push_back((call.kind == CMessageBox2d::KIND_OK ? "B" : "Q") + id);
        if (call.what == Call::kNotice) seen.push_back("T" + std::to_string(call.textId));
        if (call.what == Call::kHidePage) seen.push_back("hide");
    }
    return seen;
}
// Those of one kind.
std::vector<std::string> Only(const testdata::RecordingMessageBox& a_Box, char a_cKind) {
    // Compares the first letter only, so 'Q', 'B' and 'T' select questions, one-button boxes and
    // notices. The order within the kind is kept, the order between kinds is lost.
    std::vector<std::string> out;
    for (const std::string& s : Seen(a_Box))
        if (s[0] == a_cKind) out.push_back(s);
    return out;
}

class BoxManager2d : public FakeManager2d {
public:
    // Makes the manager hand out the recording box, so what the flow shows lands in m_Calls and
    // its questions draw on m_Answers.
    BoxManager2d() { m_pBox = &m_Box; }
    testdata::RecordingMessageBox m_Box;
};

// Registers the objects of each pass and keeps a profile image and slot entries.
class SavingGameManager : public FakeGameManager {
public:
    // The code is the pass being exported: 5 fills the first block and 6 the second. A code
    // without an entry gets an empty list from the map and registers nothing.
    int Notify(int code) override {
        for (CKObject* pObject : m_Passes[code]) CKYellowPages::GetSavingManager()->RegisterObject(pObject);
        return 1;
    }
    // The caller gets a bare pointer with no length, so the image must stay kSlotAreaSize bytes
    // long. Tests refill it with assign at its present size or replace it with a pattern of that
    // size.
    uint8_t* GetProfileImage() override { return m_Image.data(); }
    // Any slot outside 0 to 4, including the -1 that stands for no slot, counts as not in use.
    bool IsSlotInUse(int slot) override { return slot >= 0 && slot < 5 && m_abInUse[slot]; }

    std::map<int, std::vector<CKObject*>> m_Passes;
    std::vector<uint8_t> m_Image = std::vector<uint8_t>(CKSaveFlow::kSlotAreaSize, 0);
    bool m_abInUse[5] = {};
};

// The inputs of one flow, written in the tests with designated initialisers, which must follow the
// order of these fields. What is left out keeps its default, so {.first = true} is a save of the
// first block with questions and no slot.
struct FlowSpec {
    int32_t kind = CKSaveFlow::KIND_SAVE;
    bool first = false, second = false;
    int32_t slot = -1;
    bool alternate = false, silent = false, finalQuestion = false, optional = false, startup = false;
};

// Sets up a loaded level, a private documents folder and test doubles for the files, the game and
// the message box, then lets each test run flows through Run. The engine's directory and the
// platform are global, so SetUp remembers what it replaces and TearDown puts it back.
class SaveFlowTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        CApplicationRecord* pRecord = GetApplicationRecord();
        // The application record is shared by the whole process, so a full copy is kept for
        // TearDown.
        m_SavedRecord = *pRecord;
        // These three strings become the folders and the file name that SaveFile() spells out; the
        // two places must agree.
        std::strcpy(pRecord->m_szPublisher, "Movra");
        std::strcpy(pRecord->m_szTitle, "Brelune at the Certamic Games");
        std::strcpy(pRecord->m_szShortName, "BreluneQS");
        platform::NullPlatform::Get().system.m_DocumentsFolder = m_Documents.Path().string();
        m_pSavedFiles = platform::Get().files;
        // One gibibyte, far more than the 376 KB a new file needs, so that space plays no part
        // unless a test lowers it.
        m_Files.m_ui64FreeBytes = 1ull << 30;
        platform::Get().files = &m_Files;
        // Done after the names, the documents folder and the scripted files are in place, so that
        // the device cannot start out from the real ones.
        CKYellowPages::GetFileSystem()->InitSaveDevice();

        m_pSavedSaving = CKYellowPages::GetSavingManager();
        m_pSavedGameLoop = CKYellowPages::GetGameLoop();
        m_pSaved2d = CKYellowPages::GetManager2d();
        // Made by CreateObjectById and so given back through DestroyObject, unlike the game loop,
        // which comes from new and is deleted.
        m_pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
        CKYellowPages::SetSavingManager(m_pSaving);
        m_pGameLoop = new CKGameLoop();
        CKYellowPages::SetGameLoop(m_pGameLoop);
        // The game object is a member of the fixture, not owned by the loop; TearDown detaches it
        // before the loop is deleted.
        m_pGameLoop->SetGameManager(&m_Game);
        CKYellowPages::SetManager2d(&m_2d);
        m_Texts.Install();

        // A level with three saved objects; the first two refer to each other.
        LevelFileWriter level;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
        // A level record of four bytes, the value alone, which is why CSavedValue::Load skips the
        // reference for the lower kinds.
        auto value = [](uint32_t v) { return Record([=](ByteWriter& out) { out.U32(v); }); };
        level.Class(12, kSavedClass).Created(3, 3).records = {value(1), value(2), value(3)};
        m_Data.Write(LevelFileName(1), level.Build());
        // The tests reach the three objects through the loading manager, so a failed import must
        // stop here: a fatal failure in SetUp skips the test body, while TearDown still runs.
        ASSERT_EQ(1, m_pLoading->ImportKLevel(1)) << m_pLoading->GetLastError();
        // With a reference each way, the first record points at an object that comes later in the
        // block and the second at one that came earlier, so both directions are tried.
        Object(0)->m_pOther = Object(1);
        Object(1)->m_pOther = Object(0);
        // Two objects go to the first block and one to the second, which lets a test see from the
        // values which of the blocks was read.
        m_Game.m_Passes[5] = {Object(0), Object(1)};
        m_Game.m_Passes[6] = {Object(2)};
    }

    void TearDown() override {
        EXPECT_TRUE(m_2d.m_Box.CallsOf(testdata::RecordingMessageBox::Call::kModalText).empty())
            << "the save flow passes its texts as strings";
        // The hook is global to the platform's files, so it is cleared in case a test left it set;
        // a later save could otherwise be killed.
        platform::Files::SetReplaceStepHook(nullptr);
        // The directory gets its former entries back before the objects made in SetUp are
        // destroyed, so that it does not point at a deleted one.
        CKYellowPages::SetManager2d(m_pSaved2d);
        m_pGameLoop->SetGameManager(nullptr);
        CKYellowPages::SetGameLoop(m_pSavedGameLoop);
        delete m_pGameLoop;
        CKYellowPages::SetSavingManager(m_pSavedSaving);
        DestroyObject(m_pSaving);
        // m_Files goes away with the fixture, so the platform must stop pointing at it before
        // then.
        platform::Get().files = m_pSavedFiles;
        *GetApplicationRecord() = m_SavedRecord;
        m_Texts.Release();
        LoaderFixture::TearDown();
    }

    // Looks the object up afresh through the loading manager on each call; it can be used once
    // SetUp has imported the level.
    CSavedValue* Object(uint32_t i) { return static_cast<CSavedValue*>(m_pLoading->GetObject(12, kSavedClass, i)); }
    // Written out by hand rather than asked of the save device, so the tests also check where the
    // device puts the file.
    std::string SaveFile() const {
        return (m_Documents.Path() / "Movra" / "Brelune at the Certamic Games" / "BreluneQS.sav").string();
    }
    std::vector<uint8_t> FileBytes() const { return testfiles::ReadFile(SaveFile()); }

    // What a finished flow reports.
    struct Outcome {
        // A done flow is expected to leave the message at -1. The result alone does not tell
        // damage from missing data: both give RESULT_NO_DATA, and the message makes the
        // difference.
        int32_t m_i32Result;
        int32_t m_i32Message;
    };
    // Runs one flow from start to end on a fresh CKSaveFlow and returns what it reports. The box's
    // record is cleared first, so Seen and Only speak of the latest run alone.
    Outcome Run(const FlowSpec& spec, std::deque<int> answers = {}) {
        m_2d.m_Box.m_Calls.clear();
        // The answers are given in the order of the questions. Several tests pass none and still
        // expect a question to let the flow go on, as with Q304 on a first save, so the box's
        // answer to an empty queue must count as a yes.
        m_2d.m_Box.m_Answers = std::move(answers);
        CKSaveFlow flow;
        flow.m_i32Kind = spec.kind;
        flow.m_bFirstBlock = spec.first;
        flow.m_bSecondBlock = spec.second;
        flow.m_i32Slot = spec.slot;
        // A slot number from 0 up is what switches the slot area on; with -1 the flow deals with
        // the blocks only.
        flow.m_bSlotArea = spec.slot >= 0;
        flow.m_bAlternateTexts = spec.alternate;
        flow.m_bSilent = spec.silent;
        flow.m_bFinalQuestion = spec.finalQuestion;
        flow.m_bOptionalData = spec.optional;
        flow.m_bStartupCheck = spec.startup;
        flow.Run();
        return {flow.m_i32Result, flow.m_i32Message};
    }
    void SetValues(uint32_t a, uint32_t b, uint32_t c) {
        Object(0)->m_ui32Value = a;
        Object(1)->m_ui32Value = b;
        Object(2)->m_ui32Value = c;
    }
    std::vector<uint32_t> Values() { return {Object(0)->m_ui32Value, Object(1)->m_ui32Value, Object(2)->m_ui32Value}; }
    // A file holding both blocks and slot 1, saved with the values 10, 20, 30.
    std::vector<uint8_t> SaveEverything() {
        // Leaves the objects at 10, 20, 30 and the image at its pattern after the save, so a test
        // that loads must change them first or the load would prove nothing.
        SetValues(10, 20, 30);
        m_Game.m_Image.assign(m_Game.m_Image.size(), 0);
        // Puts a running number at every 97th byte, so byte 0 is 1, byte 97 is 2 and byte 194 is
        // 3, cut to eight bits. An image read from the wrong offset then differs from the one
        // saved.
        for (size_t i = 0; i < m_Game.m_Image.size(); i += 97) m_Game.m_Image[i] = static_cast<uint8_t>(i / 97 + 1);
        // Silent, so it needs no answers. The expectation below does not stop the caller, which
        // would go on with whatever bytes the file holds.
        Outcome flow = Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .second = true, .slot = 1, .silent = true});
        EXPECT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
        return FileBytes();
    }

    TempFolder m_Documents;
    ScriptedFiles m_Files;
    // This pointer and the other saved ones belong to whoever set them; they are kept only to be
    // put back.
    platform::Files* m_pSavedFiles = nullptr;
    CApplicationRecord m_SavedRecord;
    CKSavingManager* m_pSaving = nullptr;
    CKGameLoop* m_pGameLoop = nullptr;
    CKSavingManager* m_pSavedSaving = nullptr;
    CKGameLoop* m_pSavedGameLoop = nullptr;
    CKManager2dInterface* m_pSaved2d = nullptr;
    SavingGameManager m_Game;
    BoxManager2d m_2d;
    NumberedTexts m_Texts;
};

// The sizes stand twice, as constants of the flow and in the game description. If one of them
// changed alone, offsets computed from the two would no longer meet.
TEST_F(SaveFlowTest, TheLayoutIsTheGameDescriptions) {
    const CGameDescription& d = CGameDescription::Get();
    EXPECT_EQ(static_cast<uint32_t>(CKSaveFlow::kProfileRecords), d.m_ui32LevelCount);
    EXPECT_EQ(static_cast<uint32_t>(CKSaveFlow::kFirstBlockSize), d.m_ui32FirstBlockSize);
    EXPECT_EQ(static_cast<uint32_t>(CKSaveFlow::kSecondBlockSize), d.m_ui32SecondBlockSize);
    EXPECT_EQ(static_cast<uint32_t>(CKSaveFlow::kProfileRecordSize), d.m_ui32ProfileRecordSize);
    EXPECT_EQ(384018, CKSaveFlow::kFileSize);
    // The file size rounded up to whole kilobytes: 375 KB are 384000 bytes, 18 short of 384018, so
    // 376 are needed.
    EXPECT_EQ(376u, CKSaveFlow::kNeededKilobytes);
    EXPECT_EQ(380, CKSaveFlow::kShownKilobytes);
}

TEST_F(SaveFlowTest, AFirstSaveCreatesTheWholeFileAndWritesOnlyWhatWasAsked) {
    // A value other than zero, so that the slot written can be told from the slots filled with
    // zeros when the file is created.
    m_Game.m_Image.assign(m_Game.m_Image.size(), 0xC3);
    Outcome flow = Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .slot = 2});
    EXPECT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
    EXPECT_EQ(-1, flow.m_i32Message);
    // The questions are listed first and the boxes after them, so this checks what was shown of
    // each kind, not the order between the kinds.
    EXPECT_EQ((std::vector<std::string>{"Q304", "B332"}), [&] {
        auto seen = Only(m_2d.m_Box, 'Q');
        for (auto& b : Only(m_2d.m_Box, 'B')) seen.push_back(b);
        return seen;
    }());
    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(static_cast<size_t>(CKSaveFlow::kFileSize), bytes.size());
    EXPECT_EQ(1, bytes[CKSaveFlow::kFirstFlagOffset]);
    EXPECT_EQ(0, bytes[CKSaveFlow::kSecondFlagOffset]) << "the second block was not saved";
    // The file opens with a 16-byte identifier. It must not be null: a file whose sixteen first
    // bytes are zero is one of the damaged ones tried further down.
    CUniqueId id;
    std::memcpy(id.m_aui32Words, bytes.data(), 16);
    EXPECT_FALSE(id.IsNull());
    // All slots exist from the first save on, so a later save can fill one without changing the
    // size. Only the slot asked for holds the image; the rest are zeros.
    for (int32_t slot = 0; slot < CKSaveFlow::kSlotCount; ++slot) {
        auto begin = bytes.begin() + CKSaveFlow::SlotOffset(slot);
        std::vector<uint8_t> area(begin, begin + CKSaveFlow::kSlotAreaSize);
        EXPECT_EQ(slot == 2 ? m_Game.m_Image : std::vector<uint8_t>(CKSaveFlow::kSlotAreaSize, 0), area) << slot;
    }
    EXPECT_FALSE(fs::exists(SaveFile() + ".tmp"));

    // A second save of another slot keeps the first block and slot 2.
    std::vector<uint8_t> before = bytes;
    m_Game.m_Image.assign(m_Game.m_Image.size(), 0x3C);
    flow = Run({.kind = CKSaveFlow::KIND_SAVE, .slot = 4});
    EXPECT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
    bytes = FileBytes();
    ASSERT_EQ(before.size(), bytes.size());
    // Everything before slot 4 must be unchanged, the identifier at the start included: a save
    // into an existing file keeps that file's identifier.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + CKSaveFlow::SlotOffset(4), bytes.begin()));
    // Slot 4 is the last area, so from its offset to the end of the file there is exactly one
    // image.
    EXPECT_EQ(std::vector<uint8_t>(CKSaveFlow::kSlotAreaSize, 0x3C),
              std::vector<uint8_t>(bytes.begin() + CKSaveFlow::SlotOffset(4), bytes.end()));
}

// Each case names the question the flow should choose, the answer given and the end it leads to.
// The same blocks give different questions depending on the kind, the alternate texts and whether
// the slot is in use: a save of the first block with slot 3 asks Q347 when it is and Q345 when it
// is not.
TEST_F(SaveFlowTest, AnswersTakeThePathsOfTheFlow) {
    struct Case {
        const char* name;
        bool fileExists;
        FlowSpec spec;
        std::deque<int> answers;
        std::vector<std::string> questions;
        int32_t result;
        std::vector<std::string> boxes;
        bool slotInUse = false;
    };
    const int yes = CMessageBox2d::RESULT_YES, no = CMessageBox2d::RESULT_NO, aborted = CMessageBox2d::RESULT_CALLBACK;
    const Case cases[] = {
        {"load without a file", false, {.kind = 0, .first = true}, {}, {}, 2, {"B305"}},
        {"optional load without a file", false, {.kind = 0, .first = true, .optional = true}, {}, {}, 2, {}},
        {"declined creation", false, {.first = true}, {no}, {"Q304"}, 9, {}},
        {"aborted creation", false, {.first = true}, {aborted}, {"Q304"}, 9, {}},
        {"second block alone", true, {.second = true}, {yes}, {"Q349"}, 0, {"B332"}},
        {"second block alone declined", true, {.second = true}, {no}, {"Q349"}, 1, {}},
        {"profile in use", true, {.first = true, .slot = 3}, {yes}, {"Q347"}, 0, {"B332"}, true},
        {"profile not in use", true, {.first = true, .slot = 3}, {yes}, {"Q345"}, 0, {"B332"}},
        {"alternate texts", true, {.first = true, .alternate = true}, {yes}, {"Q350"}, 0, {"B333"}},
        {"load", true, {.kind = 0, .first = true}, {yes}, {"Q346"}, 0, {"B331"}},
        {"load declined", true, {.kind = 0, .first = true}, {no}, {"Q346"}, 1, {}},
        {"declined with the final question", true, {.kind = 0, .first = true, .finalQuestion = true}, {no, no},
         {"Q346", "Q377"}, 8, {}},
        {"silent", true, {.first = true, .silent = true}, {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // The cases share one folder, so the file of the case before is removed first. The error
        // code keeps a file that is not there from throwing.
        fs::remove(SaveFile(), ignored);
        // Comes before the slots are marked and the flow under test is run, since it runs a flow
        // of its own and clears the box's record.
        if (c.fileExists) SaveEverything();
        std::vector<uint8_t> before = FileBytes();
        // All five slots are marked alike, so the case does not depend on which one it names.
        for (bool& b : m_Game.m_abInUse) b = c.slotInUse;
        Outcome flow = Run(c.spec, c.answers);
        EXPECT_EQ(c.questions, Only(m_2d.m_Box, 'Q')) << c.name;
        EXPECT_EQ(c.result, flow.m_i32Result) << c.name;
        EXPECT_EQ(c.boxes, Only(m_2d.m_Box, 'B')) << c.name;
        // A result of 0 may have written the file, so it is left out of this comparison; any other
        // end must not have touched it.
        if (c.result != 0) {
            EXPECT_EQ(before, FileBytes()) << c.name << ": the file is as it was";
        }
    }
}

TEST_F(SaveFlowTest, TooLittleSpaceForANewFile) {
    // 375 KB are 384000 bytes, 18 fewer than the file takes. This is the largest whole number of
    // kilobytes that must still be refused.
    m_Files.m_ui64FreeBytes = 375 * 1024;
    Outcome flow = Run({.first = true});
    EXPECT_EQ(CKSaveFlow::RESULT_NO_SPACE, flow.m_i32Result);
    EXPECT_EQ((std::vector<std::string>{"B301"}), Only(m_2d.m_Box, 'B'));
    EXPECT_FALSE(fs::exists(SaveFile()));
}

// Checks the saved bytes by hand, loads them into objects that were changed in the meantime and
// saves again. The first part pins the layout, the second the reading, the third that a load
// followed by a save loses nothing.
TEST_F(SaveFlowTest, ImagesExportedAndImportedAgainGiveTheSameBytesAndStates) {
    std::vector<uint8_t> saved = SaveEverything();
    std::vector<uint8_t> image = m_Game.m_Image;

    // The first block is the object list: two objects, each reference, end offset, data.
    const uint8_t* p = saved.data() + CKSaveFlow::kFirstBlockOffset;
    // Puts four bytes together with the lowest first. The last byte is made unsigned before the
    // shift, since a value of 0x80 or more would otherwise move into the sign bit of an int.
    auto u32 = [](const uint8_t* q) { return q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24; };
    // The block starts with a count of four bytes, and each object then takes a reference, an end
    // offset and its data.
    EXPECT_EQ(2u, u32(p));
    EXPECT_EQ(static_cast<uint32_t>(MakeObjectRef(12, kSavedClass, 0)), u32(p + 4));
    // End offsets count from the start of the block: 4 for the count, 8 for the reference and the
    // end offset, 8 for the data make 20.
    EXPECT_EQ(20u, u32(p + 8)) << "the end offset of the first object";
    EXPECT_EQ(10u, u32(p + 12));
    // Still the first object's data: its value stands at 12 and here, at 16, its reference to the
    // second object. The second object's own entry begins at 20.
    EXPECT_EQ(static_cast<uint32_t>(MakeObjectRef(12, kSavedClass, 1)), u32(p + 16));
    // The second entry runs from 20: 8 bytes of reference and end offset, then data from 28 to 36.
    EXPECT_EQ(36u, u32(p + 24)) << "the last end offset is the image's size";
    EXPECT_TRUE(std::all_of(p + 36, p + CKSaveFlow::kFirstBlockSize, [](uint8_t b) { return b == 0; }));

    // Values, references and image are all changed before the load, so that a match afterwards can
    // come only from the file.
    SetValues(0, 0, 0);
    Object(0)->m_pOther = Object(2);
    Object(1)->m_pOther = nullptr;
    m_Game.m_Image.assign(m_Game.m_Image.size(), 0xEE);
    Outcome flow = Run({.kind = 0, .first = true, .second = true, .slot = 1, .silent = true});
    ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result) << m_pLoading->GetLastError();
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 30}), Values());
    EXPECT_EQ(Object(1), Object(0)->m_pOther);
    EXPECT_EQ(Object(0), Object(1)->m_pOther);
    // The after-load gets the number of the pass the object was saved in, 5 for the first block
    // and 6 for the second.
    EXPECT_EQ(5, Object(0)->m_iLastAfterLoad);
    EXPECT_EQ(6, Object(2)->m_iLastAfterLoad);
    EXPECT_EQ(image, m_Game.m_Image);

    // Saved again, the file is the same byte for byte.
    flow = Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .second = true, .slot = 1, .silent = true});
    EXPECT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
    // Identifier, flags, unused space and the other slots are part of this comparison, not only
    // the data that was loaded.
    EXPECT_EQ(saved, FileBytes());
}

TEST_F(SaveFlowTest, AnExportRegistersEachObjectOnceAndAnEmptyPassWritesACount) {
    // The first object is registered twice, yet the block must count two objects, not three: a
    // second entry would make a load read it twice.
    m_Game.m_Passes[5] = {Object(0), Object(1), Object(0)};
    m_Game.m_Passes[6] = {};
    Outcome flow = Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .second = true, .silent = true});
    ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
    std::vector<uint8_t> bytes = FileBytes();
    EXPECT_EQ(2, bytes[CKSaveFlow::kFirstBlockOffset]);
    // A pass without objects writes a count of 0, so the block is all zeros and looks the same as
    // one never saved. The flag checked next is what tells the two apart.
    EXPECT_EQ(std::vector<uint8_t>(CKSaveFlow::kSecondBlockSize, 0),
              std::vector<uint8_t>(bytes.begin() + CKSaveFlow::kSecondBlockOffset,
                                   bytes.begin() + CKSaveFlow::kSecondBlockOffset + CKSaveFlow::kSecondBlockSize));
    EXPECT_EQ(1, bytes[CKSaveFlow::kSecondFlagOffset]) << "an empty image is still an image";
    // Once both blocks are exported the manager must have left passes 5 and 6.
    EXPECT_EQ(7, m_pSaving->GetPassKind());
}

// Each case is the good file with one thing wrong, loaded with both blocks and slot 1 asked for.
// One bad part must make the whole load fail, leaving values, references and profile image as they
// were.
TEST_F(SaveFlowTest, DamagedFilesAreRefusedAndNothingIsRead) {
    const std::vector<uint8_t> good = SaveEverything();
    // Works on a copy, so the cases do not add up. The bytes are written over the old ones and the
    // size stays the same.
    auto patch = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(offset));
        return out;
    };
    // Offsets from here follow the block's layout: the count at 0, the first object's reference at
    // 4 and end offset at 8, the second object's end offset at 24.
    const size_t list = CKSaveFlow::kFirstBlockOffset;
    struct Case {
        const char* name;
        // Some end offsets by example: the first record's data starts at 12, so an end of 4 lies
        // before it. An end of 24 allows 12 bytes where 8 are read, and moves the next entry onto
        // the bytes of an end offset. An end of 30 leaves the second record, starting at 28, two
        // bytes of the eight it needs.
        std::vector<uint8_t> file;
        // A cleared flag means the block was never saved and is told as missing data; a flag other
        // than 0 or 1 is damage.
        int32_t message;
        // Found before any object reads; a record that reads past its end is found by
        // the read itself, after the objects before it were loaded, and they are loaded
        // back as they were.
        bool beforeAnyLoad = true;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), CKSaveFlow::TEXT_DAMAGED},
        {"long", [&] { auto f = good; f.push_back(0); return f; }(), CKSaveFlow::TEXT_DAMAGED},
        {"all zero", std::vector<uint8_t>(good.size(), 0), CKSaveFlow::TEXT_DAMAGED},
        {"first flag clear", patch(CKSaveFlow::kFirstFlagOffset, {0}), CKSaveFlow::TEXT_NO_DATA},
        {"first flag 2", patch(CKSaveFlow::kFirstFlagOffset, {2}), CKSaveFlow::TEXT_DAMAGED},
        {"second flag 7", patch(CKSaveFlow::kSecondFlagOffset, {7}), CKSaveFlow::TEXT_DAMAGED},
        {"count too large", patch(list, {0xFF, 0xFF, 0, 0}), CKSaveFlow::TEXT_DAMAGED},
        {"unknown reference", patch(list + 4, {0x0C, 0x0C, 0x0C, 0x0C}), CKSaveFlow::TEXT_DAMAGED},
        {"end offset past the block", patch(list + 8, {0xFF, 0x40, 0, 0}), CKSaveFlow::TEXT_DAMAGED},
        {"end offset before the record", patch(list + 8, {4, 0, 0, 0}), CKSaveFlow::TEXT_DAMAGED},
        {"record longer than it says", patch(list + 8, {24, 0, 0, 0}), CKSaveFlow::TEXT_DAMAGED},
        {"second object's record cut", patch(list + 24, {30, 0, 0, 0}), CKSaveFlow::TEXT_DAMAGED, false},
        // The first block reads whole; the second one's record is cut.
        {"second block's record cut", patch(CKSaveFlow::kSecondBlockOffset + 8, {16, 0, 0, 0}),
         CKSaveFlow::TEXT_DAMAGED, false},
        {"second block's record long", patch(CKSaveFlow::kSecondBlockOffset + 8, {24, 0, 0, 0}),
         CKSaveFlow::TEXT_DAMAGED, false},
        {"second block's count too large", patch(CKSaveFlow::kSecondBlockOffset, {0xFF, 0xFF, 0, 0}),
         CKSaveFlow::TEXT_DAMAGED, false},
    };
    // Every case starts from the same state, distinct from the saved one: values 1, 2, 3 instead
    // of 10, 20, 30, other references, and an image of 0xEE.
    for (const Case& c : cases) {
        testfiles::WriteFile(SaveFile(), c.file);
        SetValues(1, 2, 3);
        // References other than the saved ones.
        Object(0)->m_pOther = Object(2);
        Object(1)->m_pOther = nullptr;
        // The third object was saved with no reference. Giving it one here shows that a load that
        // got as far as the second block puts this back too.
        Object(2)->m_pOther = Object(1);
        for (uint32_t i = 0; i < 3; ++i) {
            Object(i)->m_iLastAfterLoad = -1;
            Object(i)->m_iLoads = 0;
        }
        m_Game.m_Image.assign(m_Game.m_Image.size(), 0xEE);
        Outcome flow = Run({.kind = 0, .first = true, .second = true, .slot = 1});
        EXPECT_EQ(CKSaveFlow::RESULT_NO_DATA, flow.m_i32Result) << c.name;
        EXPECT_EQ(c.message, flow.m_i32Message) << c.name;
        EXPECT_EQ((std::vector<std::string>{"B" + std::to_string(c.message)}), Only(m_2d.m_Box, 'B')) << c.name;
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Values()) << c.name << ": every object as before the load";
        EXPECT_EQ((std::vector<CKObject*>{Object(2), nullptr, Object(1)}),
                  (std::vector<CKObject*>{Object(0)->m_pOther, Object(1)->m_pOther, Object(2)->m_pOther}))
            << c.name << ": every reference as before the load";
        // In the other cases objects were read and then loaded back, so their counters may have
        // moved and only the outcome is checked.
        if (c.beforeAnyLoad) {
            for (uint32_t i = 0; i < 3; ++i)
                EXPECT_EQ(0, Object(i)->m_iLoads) << c.name << ": object " << i << " was never read, nor put back";
        }
        // The after-load must wait until all that was asked for has been read without error, since
        // there is no call to take it back.
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(-1, Object(i)->m_iLastAfterLoad) << c.name << ": no after-load of a damaged image";
        EXPECT_EQ(std::vector<uint8_t>(m_Game.m_Image.size(), 0xEE), m_Game.m_Image) << c.name << ": no profile read";
    }
}

// The start-up check goes on with the defaults when the file has no settings, and says so
// only when there is a file and it is damaged: the next save writes over it.
TEST_F(SaveFlowTest, AtStartUpOnlyADamagedFileIsTold) {
    // All four cases ask for the second block alone and end in RESULT_NO_DATA; what differs is
    // whether a box appears. A cleared flag stays quiet like a missing file, while a wrong size or
    // a flag of 7 is told with B306.
    const std::vector<uint8_t> good = SaveEverything();
    std::vector<uint8_t> noSettings = good, badFlag = good;
    noSettings[CKSaveFlow::kSecondFlagOffset] = 0;
    badFlag[CKSaveFlow::kSecondFlagOffset] = 7;
    struct Case {
        const char* name;
        bool exists;
        std::vector<uint8_t> file;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no file", false, {}, {}},
        {"no settings saved", true, noSettings, {}},
        {"short", true, std::vector<uint8_t>(good.begin(), good.begin() + 200000), {"B306"}},
        {"bad settings flag", true, badFlag, {"B306"}},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove(SaveFile(), ignored);
        if (c.exists) testfiles::WriteFile(SaveFile(), c.file);
        Outcome flow = Run({.kind = CKSaveFlow::KIND_LOAD, .second = true, .startup = true});
        EXPECT_EQ(CKSaveFlow::RESULT_NO_DATA, flow.m_i32Result) << c.name;
        EXPECT_EQ(c.boxes, Only(m_2d.m_Box, 'B')) << c.name;
        // Nothing may be asked at start-up, even when the file is damaged.
        EXPECT_TRUE(Only(m_2d.m_Box, 'Q').empty()) << c.name;
    }
}

// The message of a damaged block names the save file the block came from, and which block.
TEST_F(SaveFlowTest, ADamagedBlockIsNamedByItsSaveFile) {
    const std::vector<uint8_t> good = SaveEverything();
    struct Case {
        // Four bytes into a block, past the count, stands the reference of its first object.
        size_t m_Offset;
        const char* m_szBlock;
    } cases[] = {{CKSaveFlow::kFirstBlockOffset + 4, "first"}, {CKSaveFlow::kSecondBlockOffset + 4, "second"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        std::fill_n(file.begin() + static_cast<long>(c.m_Offset), 4, 0x0C);  // a reference to nothing
        testfiles::WriteFile(SaveFile(), file);
        EXPECT_EQ(CKSaveFlow::RESULT_NO_DATA, Run({.kind = 0, .first = true, .second = true}).m_i32Result);
        std::string error = m_pLoading->GetLastError();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the path, the block's name and the word offset. The number and
        // what follows are left open.
        EXPECT_EQ(0u, error.rfind(SaveFile() + ", " + c.m_szBlock + " block: offset ", 0)) << error;
    }
}

// A save over a bad file must not carry the fault along: the result has the exact size, loads
// again and, where the old file still had it, keeps slot 1.
TEST_F(SaveFlowTest, ASaveOverADamagedOrMisSizedFileLeavesAFileThatLoads) {
    const std::vector<uint8_t> good = SaveEverything();
    // Shortens or lengthens the good file; the fill byte matters only when it grows. At 100 bytes
    // slot 1 is gone, while a longer file still has it in its place.
    auto cut = [&](size_t size, uint8_t fill) {
        std::vector<uint8_t> out = good;
        out.resize(size, fill);
        return out;
    };
    std::vector<uint8_t> headerZeroed = good;
    // Clears the identifier alone, leaving flags, blocks and slots intact, so slot 1 is worth
    // keeping.
    std::fill(headerZeroed.begin(), headerZeroed.begin() + 16, 0);
    const std::vector<uint8_t> zeros(CKSaveFlow::kFileSize, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        FlowSpec save;
        bool keepsSlot1;  // the old file's slot 1 is still there
    } cases[] = {
        {"all zero", zeros, {.first = true, .second = true, .slot = 2}, false},
        {"all zero, second block alone", zeros, {.second = true}, false},
        {"all zero, slot alone", zeros, {.slot = 2}, false},
        {"header zeroed", headerZeroed, {.first = true, .slot = 2}, true},
        {"header zeroed, slot alone", headerZeroed, {.slot = 2}, true},
        {"sixteen zero bytes", std::vector<uint8_t>(16, 0), {.first = true, .slot = 0}, false},
        {"longer", cut(good.size() + 4096, 0x77), {.first = true, .second = true, .slot = 2}, true},
        {"one mebibyte", cut(1u << 20, 0), {.first = true, .slot = 2}, true},
        {"shorter", cut(100, 0), {.second = true, .slot = 2}, false},
    };
    for (const Case& c : cases) {
        testfiles::WriteFile(SaveFile(), c.file);
        // Saved twice, as a player saves again and again.
        for (uint32_t round = 0; round < 2; ++round) {
            // Gives each round its own values, 51 to 53 and then 61 to 63, and its own image, so
            // data left over from the first round cannot pass for the second's.
            const uint32_t base = 50 + 10 * round;
            SetValues(base + 1, base + 2, base + 3);
            const std::vector<uint8_t> profile = testfiles::Pattern(CKSaveFlow::kSlotAreaSize, base);
            m_Game.m_Image = profile;
            Outcome flow = Run(c.save);
            ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result) << c.name << ", round " << round;
            EXPECT_EQ(-1, flow.m_i32Message) << c.name;
            EXPECT_EQ((std::vector<std::string>{"B332"}), Only(m_2d.m_Box, 'B')) << c.name;
            const std::vector<uint8_t> bytes = FileBytes();
            ASSERT_EQ(static_cast<size_t>(CKSaveFlow::kFileSize), bytes.size()) << c.name << ": the exact size";
            if (c.keepsSlot1) {
                EXPECT_TRUE(std::equal(bytes.begin() + CKSaveFlow::SlotOffset(1), bytes.begin() + CKSaveFlow::SlotOffset(2),
                                       good.begin() + CKSaveFlow::SlotOffset(1)))
                    << c.name << ": the other slots stay";
            }

            // What was saved loads again.
            SetValues(0, 0, 0);
            m_Game.m_Image.assign(m_Game.m_Image.size(), 0xEE);
            // The load asks for exactly the parts that were saved. Asking for a block never saved
            // would end the load without data.
            FlowSpec load = c.save;
            load.kind = CKSaveFlow::KIND_LOAD;
            load.silent = true;
            flow = Run(load);
            ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result) << c.name << ", round " << round << ": "
                                                                 << m_pLoading->GetLastError();
            // A block that was not part of the save is not loaded either, so its values stay at
            // the 0 set above. With slot 2 alone all three are 0.
            EXPECT_EQ((std::vector<uint32_t>{c.save.first ? base + 1 : 0, c.save.first ? base + 2 : 0,
                                             c.save.second ? base + 3 : 0}),
                      Values())
                << c.name;
            if (c.save.slot >= 0) {
                EXPECT_EQ(profile, m_Game.m_Image) << c.name;
            }
        }
        // A block never saved into the file is no data, not damage.
        if (c.file == zeros && !c.save.first) {
            Outcome flow = Run({.kind = CKSaveFlow::KIND_LOAD, .first = true, .silent = true});
            EXPECT_EQ(CKSaveFlow::TEXT_NO_DATA, flow.m_i32Message) << c.name;
        }
    }
}

// An existing file that cannot be read must not be taken for a missing one, or the flow would
// offer to create it and write over the player's data. Two ways are tried: access denied by the
// scripted files, and a size beyond 2 GiB.
TEST_F(SaveFlowTest, AFileThatCannotBeReadIsReportedAndLeftInPlace) {
    const std::vector<uint8_t> good = SaveEverything();
    // That is 2147487744 bytes, past 2147483647, the largest value of a signed 32-bit number.
    const uint64_t kHuge = (2ull << 30) + 4096;  // more than a stream can hold
    struct Case {
        const char* name;
        bool huge;  // else denied, as without read permission
        FlowSpec spec;
        int32_t result;
        int32_t message;
        std::vector<std::string> boxes;
    } cases[] = {
        {"denied, load", false, {.kind = 0, .first = true, .second = true, .slot = 1}, 7, 361, {"B361"}},
        {"denied, save", false, {.first = true, .second = true, .slot = 1}, 7, 361, {"B361"}},
        {"denied, slot alone", false, {.slot = 3}, 7, 361, {"B361"}},
        {"denied, start-up check", false, {.kind = 0, .first = true, .startup = true}, 7, 361, {}},
        {"denied, optional load", false, {.kind = 0, .first = true, .optional = true}, 3, 300, {"B300"}},
        {"over 2 GiB, load", true, {.kind = 0, .first = true, .slot = 1}, 7, 361, {"B361"}},
        {"over 2 GiB, save", true, {.first = true, .slot = 1}, 7, 361, {"B361"}},
    };
    for (const Case& c : cases) {
        // Written anew for each case, which also brings the file back to its normal size after a
        // huge one.
        testfiles::WriteFile(SaveFile(), good);
        m_Files.m_Denied.clear();
        if (c.huge)
            fs::resize_file(SaveFile(), kHuge);  // sparse: no disk space taken
        else
            m_Files.m_Denied.insert(SaveFile());
        SetValues(1, 2, 3);
        m_Game.m_Image.assign(m_Game.m_Image.size(), 0xEE);
        Outcome flow = Run(c.spec);
        m_Files.m_Denied.clear();
        EXPECT_EQ(c.result, flow.m_i32Result) << c.name;
        EXPECT_EQ(c.message, flow.m_i32Message) << c.name;
        EXPECT_EQ(c.boxes, Only(m_2d.m_Box, 'B')) << c.name;
        // For a save this is the check that matters: Q304 here would mean the flow believed there
        // was no file.
        EXPECT_EQ(std::vector<std::string>{}, Only(m_2d.m_Box, 'Q')) << c.name << ": nothing to create or confirm";
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Values()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(m_Game.m_Image.size(), 0xEE), m_Game.m_Image) << c.name;
        if (c.huge) {
            // The size is compared first, and then only the beginning is read, as long as the good
            // file was; reading it whole would take more than 2 GiB of memory.
            ASSERT_EQ(kHuge, fs::file_size(SaveFile())) << c.name << ": left in place";
            std::ifstream in(SaveFile(), std::ios::binary);
            std::vector<uint8_t> start(good.size());
            in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
            EXPECT_EQ(good, start) << c.name;
        } else {
            EXPECT_EQ(good, FileBytes()) << c.name << ": left in place";
        }
        EXPECT_FALSE(fs::exists(SaveFile() + ".tmp")) << c.name;
    }
}

// Runs a_Run in a child process and answers what it wrote, or nothing when it did not
// end within a_iSeconds (it is killed then): a flow that waits for ever fails the test
// instead of holding the suite.
template <class Run>
std::optional<std::string> RunInChild(int a_iSeconds, Run a_Run) {
    // The child writes its answer into the pipe and the parent reads until the end of it. Failing
    // to make the pipe or the child gives nothing as well, the same as a child that did not end.
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    // Output still in the buffers would be copied into the child by the fork and could then be
    // printed twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(fds[0]);
        std::string out = a_Run();
        // Ends the child at once, without the destructors and exit handlers that would otherwise
        // act on the parent's temporary folder. A short write gives status 1, which the parent
        // turns into no answer.
        _exit(write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    // As long as the parent held the writing end open, read would never report the end of the pipe
    // and each run would last until the deadline.
    close(fds[1]);
    std::string out;
    bool bEnded = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(a_iSeconds);
    for (;;) {
        // The time left is worked out anew on each round, so data arriving in pieces or an
        // interrupted poll does not lengthen the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int iReady = poll(&p, 1, static_cast<int>(left.count()));
        // A signal is no reason to give up: the wait goes on with the time that is left. A poll
        // that returns 0 has run out of time.
        if (iReady < 0 && errno == EINTR) continue;
        if (iReady <= 0) break;
        char buffer[256];
        ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Reading 0 bytes means the child's end is closed and its answer complete; a negative
        // count is an error and counts as not ended.
        bEnded = n == 0;
        break;
    }
    // Must come before waitpid, which would otherwise wait without limit for a child that hangs.
    if (!bEnded) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    if (!bEnded || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Opening a pipe without a writer can block, and a device such as /dev/zero never ends, so a flow
// that simply opened and read the path might never return. Each run is therefore made in a child
// with a limit of 30 seconds.
TEST_F(SaveFlowTest, ASpecialFileAtTheSavePathFailsTheFlowWithoutWaiting) {
    // The special files have to be met by real file calls, so the scripted files are taken out for
    // this test.
    platform::RealFiles real;
    platform::Get().files = &real;
    // No save has run yet in this test, so the folders that are to hold the special file must be
    // made first.
    ASSERT_TRUE(CKYellowPages::GetFileSystem()->GetSaveDevice()->CreateSaveFolders());
    struct Kind {
        const char* name;
        bool (*make)(const std::string& path);
        bool (*still)(const std::string& path);
    } kinds[] = {
        {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; },
         [](const std::string& p) { return fs::is_fifo(p); }},
        {"device", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; },
         [](const std::string& p) { return fs::is_symlink(p) && fs::is_character_file(p); }},
        {"folder", [](const std::string& p) { return fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(p); }},
    };
    for (const Kind& k : kinds) {
        std::error_code ignored;
        // Removes what the kind before left at the path. For a symbolic link this takes away the
        // link, not the device it points to.
        fs::remove_all(SaveFile(), ignored);
        ASSERT_TRUE(k.make(SaveFile())) << k.name;
        for (int32_t kind : {CKSaveFlow::KIND_LOAD, CKSaveFlow::KIND_SAVE}) {
            // The child has its own copy of the fixture, so what its box records never reaches the
            // parent; the result, the message and the boxes are returned as one string instead.
            std::optional<std::string> seen = RunInChild(30, [&] {
                Outcome flow = Run({.kind = kind, .first = true, .second = true, .slot = 0});
                std::string out = std::to_string(flow.m_i32Result) + " " + std::to_string(flow.m_i32Message);
                for (const std::string& s : Seen(m_2d.m_Box))
                    if (s[0] != 'T') out += " " + s;
                return out;
            });
            ASSERT_TRUE(seen.has_value()) << k.name << ", kind " << kind << ": the flow did not end";
            EXPECT_EQ("7 361 B361", *seen) << k.name << ", kind " << kind;
            EXPECT_TRUE(k.still(SaveFile())) << k.name << ", kind " << kind << ": left in place";
            EXPECT_FALSE(fs::exists(SaveFile() + ".tmp")) << k.name;
        }
    }
    fs::remove_all(SaveFile());
    // The real files object ends with this function while TearDown is still to come, so the
    // platform must not keep pointing at it.
    platform::Get().files = &m_Files;
}

TEST_F(SaveFlowTest, AFailedWriteKeepsTheOldFileAndReportsFailure) {
    // The old file is the measure: after a write that fails half-way it must be the same byte for
    // byte, with no temporary left beside it.
    const std::vector<uint8_t> old = SaveEverything();
    struct Case {
        FlowSpec spec;
        std::vector<std::string> boxes;
        std::vector<std::string> questions;
        int32_t result;
    } cases[] = {
        {{.first = true, .slot = 0}, {"B362"}, {"Q345"}, CKSaveFlow::RESULT_FILE_ERROR},
        {{.first = true, .alternate = true}, {"B366"}, {"Q350"}, CKSaveFlow::RESULT_FILE_ERROR},
        {{.first = true, .finalQuestion = true}, {"B362"}, {"Q345", "Q376"}, CKSaveFlow::RESULT_SECOND_CHOICE},
    };
    for (const Case& c : cases) {
        SetValues(77, 78, 79);
        // The new file needs 384018 bytes, so the room ends after about a quarter of it, well
        // after writing has begun.
        m_Files.m_i64WriteRoom = 100000;  // the disk fills up while the new file is written
        // The yes confirms the save. The no is for the final question, which just the last case
        // asks; there it turns the plain file error into RESULT_SECOND_CHOICE.
        Outcome flow = Run(c.spec, {CMessageBox2d::RESULT_YES, CMessageBox2d::RESULT_NO});
        // Takes the limit away again before the checks and the next case.
        m_Files.m_i64WriteRoom = -1;
        EXPECT_EQ(c.result, flow.m_i32Result);
        EXPECT_EQ(c.boxes, Only(m_2d.m_Box, 'B'));
        EXPECT_EQ(c.questions, Only(m_2d.m_Box, 'Q'));
        EXPECT_EQ(old, FileBytes());
        EXPECT_FALSE(fs::exists(SaveFile() + ".tmp"));
    }
    // And the old file still loads.
    Outcome flow = Run({.kind = 0, .first = true, .second = true, .slot = 1, .silent = true});
    EXPECT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result);
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 30}), Values());
}

// ---------------------------------------------------------------- killed saves

// A link at the temporary name of the save file, planted to point at another file, and a
// temporary left by a crash: the save writes the save file itself, a regular file that
// loads again, and never the file the link points to.
TEST_F(SaveFlowTest, ASaveWritesNeitherThroughALinkAtItsTemporaryNameNorFailsOnAStaleTemporary) {
    // Guards the way a save replaces the file: through a temporary at a name that can be foretold,
    // where something may already stand.
    const std::vector<uint8_t> old = SaveEverything();
    const std::string temporary = SaveFile() + ".tmp";
    const std::string sentinel = (m_Documents.Path() / "sentinel.bin").string();
    const std::vector<uint8_t> sentinelBytes(64, 0x5A);
    const struct {
        const char* name;
        bool link;
    } cases[] = {{"a link to another file", true}, {"a temporary left by a crash", false}};
    for (const auto& c : cases) {
        // Restored for each case, so a sentinel written over in one cannot disturb the other.
        testfiles::WriteFile(sentinel, sentinelBytes);
        if (c.link)
            fs::create_symlink(sentinel, temporary);
        else
            testfiles::WriteFile(temporary, std::vector<uint8_t>(old.size() / 2, 0xEE));
        SetValues(41, 51, 61);
        Outcome flow = Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .second = true, .slot = 1, .silent = true});
        ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result) << c.name;
        EXPECT_EQ(sentinelBytes, testfiles::ReadFile(sentinel)) << c.name << ": the link's file was written";
        EXPECT_FALSE(fs::is_symlink(SaveFile())) << c.name << ": the save path became the link";
        EXPECT_TRUE(fs::is_regular_file(SaveFile())) << c.name;
        // Looks at the name itself without following a link. A plain exists would follow it, and
        // would report a link to a missing file as nothing there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.name;
        SetValues(0, 0, 0);
        ASSERT_EQ(CKSaveFlow::RESULT_DONE,
                  Run({.kind = 0, .first = true, .second = true, .slot = 1, .silent = true}).m_i32Result)
            << c.name;
        EXPECT_EQ((std::vector<uint32_t>{41, 51, 61}), Values()) << c.name;
    }
}

// The hook is a plain function pointer that takes only the step, so the step to die at is passed
// through this global.
platform::EReplaceStep g_eKillAt;
// SIGKILL cannot be caught, so no destructor or clean-up code runs after it, just as when the
// process is ended from outside.
void KillAtStep(platform::EReplaceStep step) {
    if (step == g_eKillAt) std::raise(SIGKILL);
}

// The rename is the dividing line: killed at any step before it, the save leaves the old bytes;
// killed just after it, the new file must already be complete. A mixture or a shortened file is
// wrong at every step.
TEST_F(SaveFlowTest, ASaveKilledAtAnyStepLeavesTheOldFileOrTheNewOne) {
    const std::vector<uint8_t> old = SaveEverything();
    const struct {
        platform::EReplaceStep step;
        bool newFile;
    } steps[] = {
        {platform::REPLACE_TEMP_OPENED, false},
        {platform::REPLACE_TEMP_PART_WRITTEN, false},
        {platform::REPLACE_TEMP_SYNCED, false},
        {platform::REPLACE_RENAMED, true},
    };
    for (const auto& s : steps) {
        // Resets the save file but not the temporary name, so whatever a killed save left there is
        // met by the save of the next step.
        testfiles::WriteFile(SaveFile(), old);
        // Set in the parent before the fork, so the child saves 40, 50, 60 while the old file
        // holds 10, 20, 30; the values loaded later tell which file was left.
        SetValues(40, 50, 60);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Both the step and the hook are set in the child alone, so saves in the parent are
            // never killed.
            g_eKillAt = s.step;
            platform::Files::SetReplaceStepHook(&KillAtStep);
            Run({.kind = CKSaveFlow::KIND_SAVE, .first = true, .second = true, .slot = 1, .silent = true});
            // Ending normally with 3 makes the check for SIGKILL below fail, so a step the save
            // never reaches is noticed instead of passing.
            _exit(3);  // the kill did not come
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << s.step << ", status " << status;

        std::vector<uint8_t> bytes = FileBytes();
        ASSERT_EQ(static_cast<size_t>(CKSaveFlow::kFileSize), bytes.size()) << "step " << s.step;
        // Before the rename the bytes must be exactly the old ones. After it they are not compared
        // here; the load below shows that the new file is whole.
        if (!s.newFile) {
            EXPECT_EQ(old, bytes) << "step " << s.step;
        }
        SetValues(0, 0, 0);
        Outcome flow = Run({.kind = 0, .first = true, .second = true, .slot = 1, .silent = true});
        ASSERT_EQ(CKSaveFlow::RESULT_DONE, flow.m_i32Result) << "step " << s.step;
        const std::vector<uint32_t> expected = s.newFile ? std::vector<uint32_t>{40, 50, 60}
                                                         : std::vector<uint32_t>{10, 20, 30};
        EXPECT_EQ(expected, Values()) << "step " << s.step;
    }
}

}  // namespace
