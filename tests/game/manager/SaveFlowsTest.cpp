// The game manager's save-device flows over a scripted save session: what each flow asks
// the device for, what it keeps of the answers, and that no answer keeps it asking for
// ever. Level images and the settings read at start-up use the real save flow.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKThreads.h"
#include "core/saving/CKSaveFlow.h"
#include "core/structure/CKDefaultPlayer.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "game/SaveFileFixture.h"

using namespace testdata;

namespace {

// Drives the game manager's save flows with queued answers and then inspects the calls they made.
// ScriptedManager replaces the save session and the slot selector, ScriptedBox replaces the
// message box, and both record what they were asked. A queue keeps its last answer, so a script
// ending in "try again" would go on for ever unless the flow counts its attempts against
// kSessionAttempts. The fixture installs the box and the manager before a flow starts and takes
// both out again afterwards. Settings and level images are checked as bytes, the former passed in
// through a memory stream during a scripted session.
struct Session {
    int32_t kind;
    bool erase, settings, profiles, slotImages, startup, quiet;
    int32_t slot;
    bool optionalData;
};

// Answers each save session from a script (the last answer repeats) and the selector from
// a list of choices; profiles are the engine's own.
class ScriptedManager : public CKY6GameManager {
public:
    // The level image test looks up its profiles by this same class id.
    uint32_t GetPlayerClassId() override { return CKDefaultPlayer::kClassId; }
    uint32_t GetGameStructureClassId() override { return 0; }
    void OpenSaveSelector(int) override { ++m_iOpened; }
    void CloseSaveSelector(int) override { ++m_iClosed; }
    // Returns false on the first poll with the choice already filled in, so no flow waits for a
    // player. With no choices queued, the caller's structure is left as it was.
    bool PollSaveSelector(int, SSaveChoice* a_pChoice) override {
        if (!m_Choices.empty()) {
            *a_pChoice = m_Choices.front();
            // The last choice stays queued, so a flow that opens the selector again after a retry
            // gets the same slot.
            if (m_Choices.size() > 1) m_Choices.pop_front();
        }
        return false;
    }
    // Stands in for a whole session in a fixed order: record the arguments, hand out the file id,
    // run the import hook, then return the next result. An empty script returns 0, which the flows
    // take as done.
    int RunSaveSession(int32_t a_i32Kind, bool a_bErase, bool a_bSettings, bool a_bProfiles, bool a_bSlotImages,
                       bool a_bStartup, bool a_bQuiet, bool, int32_t a_i32Slot, CUniqueId* a_pId,
                       bool a_bOptionalData) override {
        m_Sessions.push_back({a_i32Kind, a_bErase, a_bSettings, a_bProfiles, a_bSlotImages, a_bStartup, a_bQuiet, a_i32Slot,
                              a_bOptionalData});
        // The id is given out whatever the result is; a null pointer means the caller does not
        // want it.
        if (a_pId) a_pId->Copy(m_FileId);
        // Runs before the result is returned, so whatever the hook loads is in place when the flow
        // looks at the outcome.
        if (m_OnSession) m_OnSession();
        const int iResult = m_Results.empty() ? 0 : m_Results.front();
        if (m_Results.size() > 1) m_Results.pop_front();
        return iResult;
    }
    using CKGameManagerBase::BaseStartUp;

    std::deque<int> m_Results;
    std::deque<SSaveChoice> m_Choices;
    std::vector<Session> m_Sessions;
    std::function<void()> m_OnSession;
    CUniqueId m_FileId;
    int m_iOpened = 0, m_iClosed = 0;
};

// Answers from a script (the last answer repeats) and remembers what was asked.
class ScriptedBox : public CFlashMessageBox2d {
public:
    // Without a script the box answers with the default the flow passed in. Only the presence of
    // the callback is recorded; it is not called.
    int ShowModal(const char16_t*, int a_iKind, int a_iDefault, Callback a_pfnCallback, float, float a_fTimeOut,
                  bool) override {
        m_Asked.push_back({a_iKind, a_iDefault, a_pfnCallback != nullptr, a_fTimeOut});
        const int iAnswer = m_Answers.empty() ? a_iDefault : m_Answers.front();
        if (m_Answers.size() > 1) m_Answers.pop_front();
        return iAnswer;
    }
    struct Asked {
        int kind, def;
        bool callback;
        float timeOut;
    };
    std::deque<int> m_Answers;
    std::vector<Asked> m_Asked;
};

class SaveFlowsTest : public SaveFileFixture {
protected:
    // The manager is handed to the loop before Init. The file id is set afterwards and is not
    // null, because the tests use IsNull to tell whether an id was remembered or cleared.
    void SetUp() override {
        SaveFileFixture::SetUp();
        m_pOldBox = CFlashMessageBox2d::Install(&m_Box);
        m_pGame = new ScriptedManager();
        m_pLoop->SetGameManager(m_pGame);
        m_pGame->Init();
        m_pGame->m_FileId = CUniqueId{{1, 2, 3, 4}};
        // The flows' modal frames run as with the window in front.
        SetWindowActive(true);
    }
    // The loop must drop the manager before it is deleted, and the former box goes back because
    // m_Box ends with the fixture.
    void TearDown() override {
        SetWindowActive(false);
        m_pLoop->SetGameManager(nullptr);
        delete m_pGame;
        CFlashMessageBox2d::Install(m_pOldBox);
        SaveFileFixture::TearDown();
    }
    ScriptedBox m_Box;
    CFlashMessageBox2d* m_pOldBox = nullptr;
    ScriptedManager* m_pGame = nullptr;
};

TEST_F(SaveFlowsTest, WithoutASaveFileTheStartUpCheckEndsWithDefaults) {
    ScriptedManager* pGame = m_pGame;
    // The real save flow over an empty documents folder.
    struct Real : ScriptedManager {
        // Skips the scripted version and calls the base class, so the real session code meets the
        // empty folder.
        int RunSaveSession(int32_t k, bool e, bool s, bool p, bool i, bool st, bool q, bool r, int32_t sl,
                           CUniqueId* id, bool o) override {
            return CKGameManagerBase::RunSaveSession(k, e, s, p, i, st, q, r, sl, id, o);
        }
    } real;
    m_pLoop->SetGameManager(&real);
    real.Init();
    // Set away from the default, so the 0.5 checked below can only come from the defaults being
    // restored.
    real.m_AppliedSettings.m_fMusicVolume = 0.1f;
    real.LoadSettingsAtStart();
    EXPECT_EQ(real.m_i32SavedLanguage, -1);
    EXPECT_EQ(real.m_i32LastSessionResult, CKSaveFlow::RESULT_NO_DATA);
    EXPECT_EQ(real.m_AppliedSettings.m_fMusicVolume, 0.5f);
    EXPECT_EQ(real.GetFlags() & CKGameManagerBase::FLAG_SAVE_DEVICE_BUSY, 0u);
    EXPECT_FALSE(std::filesystem::exists(SaveFile())) << "the check never writes";
    // "real" lives on this function's stack, so the loop must get the fixture's manager back
    // before it goes out of scope. The checks above are EXPECT, which do not return early, so this
    // line is reached.
    m_pLoop->SetGameManager(pGame);
}

TEST_F(SaveFlowsTest, TheStartUpCheckAsksAgainOnlyABoundedNumberOfTimes) {
    struct Case {
        std::deque<int> results, answers;
        size_t sessions, boxes;
    } cases[] = {
        {{8}, {}, CKGameManagerBase::kSessionAttempts, 0},                                   // try again, always
        {{3}, {8}, CKGameManagerBase::kSessionAttempts, CKGameManagerBase::kSessionAttempts},  // box says again
        {{4}, {0}, 1, 1},
        {{8, 8, 0}, {}, 3, 0},
    };
    // Result 8 leads straight to another session without a box. Results 3 and 4 show one, and the
    // answer decides: 8 tries again, 0 stops after a single session. The script 8, 8, 0 ends on
    // its third session.
    for (const Case& c : cases) {
        m_pGame->m_Sessions.clear();
        m_Box.m_Asked.clear();
        m_pGame->m_Results = c.results;
        m_Box.m_Answers = c.answers;
        m_pGame->m_AppliedSettings.m_fMusicVolume = 0.1f;
        m_pGame->LoadSettingsAtStart();
        EXPECT_EQ(m_pGame->m_Sessions.size(), c.sessions);
        ASSERT_EQ(m_Box.m_Asked.size(), c.boxes);
        for (const ScriptedBox::Asked& asked : m_Box.m_Asked) {
            EXPECT_EQ(asked.kind, 1);
            EXPECT_TRUE(asked.callback);
            EXPECT_EQ(asked.timeOut, 30.0f);
        }
        for (const Session& s : m_pGame->m_Sessions) {
            EXPECT_EQ(s.kind, CKSaveFlow::KIND_LOAD);
            EXPECT_TRUE(s.settings && s.startup && !s.profiles && !s.slotImages);
        }
        // This holds for the successful last case too: no import hook is set there, so no settings
        // arrive.
        EXPECT_EQ(m_pGame->m_AppliedSettings.m_fMusicVolume, 0.5f) << "the game goes on with defaults";
        EXPECT_EQ(m_pGame->m_i32SavedLanguage, -1);
        // The busy flag must be off on each way out, including when the attempts run out.
        EXPECT_EQ(m_pGame->GetFlags() & CKGameManagerBase::FLAG_SAVE_DEVICE_BUSY, 0u);
    }
}

// Builds the settings part as the manager's Load expects it: four bytes of language, then the
// block. Fields not given as arguments keep their defaults, which are sane, so the arguments alone
// decide whether the part is accepted.
std::vector<uint8_t> SettingsPart(int32_t language, float music, int32_t speaker) {
    std::vector<uint8_t> bytes(4 + SSettingsBlock::kSize);
    std::memcpy(bytes.data(), &language, 4);
    SSettingsBlock block;
    block.m_fMusicVolume = music;
    block.m_i32SpeakerIndex = speaker;
    block.Write(bytes.data() + 4);
    return bytes;
}

TEST_F(SaveFlowsTest, ADamagedSettingsBlockIsRefusedAndNeverWrittenBack) {
    struct Case {
        std::vector<uint8_t> part;
        bool taken;
    } cases[] = {
        {SettingsPart(0, 0.25f, 1), true},
        {SettingsPart(0, 3.0f, 1), false},
        {SettingsPart(0, 0.25f, 9), false},
        {SettingsPart(-5, 0.25f, 1), false},
        {SettingsPart(0, 0.25f, 1), false},  // cut short below
    };
    // The same content as the accepted first case, cut to 60 bytes: the language and only the
    // first 56 bytes of the block. Only the length can cause the refusal.
    cases[4].part.resize(60);
    for (const Case& c : cases) {
        m_pGame->m_Sessions.clear();
        // The session itself reports success each time, so the refusal has to come from checking
        // the settings.
        m_pGame->m_Results = {0};
        // The session's import: the settings part reaches the manager's Load.
        m_pGame->m_OnSession = [&] {
            CKMemoryBuffer buffer;
            ASSERT_TRUE(buffer.Create(static_cast<uint32_t>(c.part.size()), 0));
            buffer.SetSize(static_cast<uint32_t>(c.part.size()));
            std::memcpy(buffer.GetData(), c.part.data(), c.part.size());
            CKMemoryStream stream;
            stream.SetAccess(CKStream::ACCESS_READ);
            ASSERT_TRUE(stream.Open(&buffer, 0, 0));
            m_pGame->Load(&stream, 6);
            stream.Close();
        };
        // 0.1 is neither the value in the part (0.25) nor the default (0.5), so the result shows
        // which of the two was put in force.
        m_pGame->m_AppliedSettings.m_fMusicVolume = 0.1f;
        m_pGame->LoadSettingsAtStart();
        // The hook refers to this loop's variables by reference, so it is removed before they go
        // away.
        m_pGame->m_OnSession = nullptr;
        EXPECT_EQ(m_pGame->m_AppliedSettings.m_fMusicVolume, c.taken ? 0.25f : 0.5f);
        EXPECT_EQ(m_pGame->m_i32SavedLanguage, c.taken ? 0 : -1);
        EXPECT_TRUE(m_pGame->m_AppliedSettings.IsSane());
        // Exactly one session means that a refused block does not lead to a save that would
        // replace the file.
        ASSERT_EQ(m_pGame->m_Sessions.size(), 1u);
        EXPECT_EQ(m_pGame->m_Sessions[0].kind, CKSaveFlow::KIND_LOAD) << "nothing is written over the file";
    }
}

CKGameManagerBase::SSaveChoice Choice(int32_t slot, int32_t action = 0) {
    CKGameManagerBase::SSaveChoice choice;
    choice.m_i32Slot = slot;
    choice.m_i32Action = action;
    return choice;
}

TEST_F(SaveFlowsTest, SavingIntoAChosenSlotTriesAgainWhenAskedAndRemembersTheSave) {
    m_pGame->m_Results = {0, 8, 0, 0};  // check, write (try again), check, write
    m_pGame->m_Choices = {Choice(2)};
    EXPECT_EQ(m_pGame->SaveFlow(true, true, false, true), CKSaveFlow::RESULT_DONE);
    ASSERT_EQ(m_pGame->m_Sessions.size(), 4u);
    const Session& check = m_pGame->m_Sessions[0];
    // The check reads the profiles quietly and leaves the level images out; the write further down
    // includes both, and the settings as well.
    EXPECT_TRUE(check.kind == CKSaveFlow::KIND_LOAD && check.profiles && check.quiet && !check.slotImages);
    EXPECT_TRUE(check.optionalData) << "a file with no saved game yet is no failure to tell before a save";
    const Session& write = m_pGame->m_Sessions[3];
    EXPECT_TRUE(write.kind == CKSaveFlow::KIND_SAVE && write.profiles && write.slotImages && write.settings);
    EXPECT_EQ(write.slot, 2);
    EXPECT_EQ(m_pGame->m_LastSave.m_i32Slot, 2);
    EXPECT_FALSE(m_pGame->m_LastSave.m_Id.IsNull());
    EXPECT_TRUE(m_pGame->m_LastSave.m_Id.IsEqual(m_pGame->m_FileId));
    // Every opened selector must be closed again, also when the flow goes round a second time.
    EXPECT_EQ(m_pGame->m_iOpened, m_pGame->m_iClosed);
    EXPECT_EQ(m_pGame->m_i32CurrentSlot, -1);

    // A device that always asks to try again is given up.
    m_pGame->m_Sessions.clear();
    // Only the first check succeeds; from then on each session gets 8. The total is held to two
    // sessions per attempt.
    m_pGame->m_Results = {0, 8};
    EXPECT_EQ(m_pGame->SaveFlow(true, true, false, true), CKSaveFlow::RESULT_SECOND_CHOICE);
    EXPECT_EQ(m_pGame->m_Sessions.size(), 2u * CKGameManagerBase::kSessionAttempts);
    m_pGame->m_Sessions.clear();
    m_pGame->m_Results = {8};
    // With 8 from the very first session and the second argument false, the limit is one session
    // per attempt.
    EXPECT_EQ(m_pGame->SaveFlow(true, false, false, true), CKSaveFlow::RESULT_SECOND_CHOICE);
    EXPECT_EQ(m_pGame->m_Sessions.size(), size_t(CKGameManagerBase::kSessionAttempts));
}

TEST_F(SaveFlowsTest, AKeptTargetSkipsTheSelectorUnlessTheFileChanged) {
    // The kept id equals the one the sessions report, so slot 3 still belongs to this file and can
    // be used without asking.
    m_pGame->m_PendingSave.m_Id.Copy(m_pGame->m_FileId);
    m_pGame->m_PendingSave.m_i32Slot = 3;
    m_pGame->m_Results = {0};
    EXPECT_EQ(m_pGame->SaveFlow(false, true, true, true), CKSaveFlow::RESULT_DONE);
    EXPECT_EQ(m_pGame->m_iOpened, 0);
    ASSERT_EQ(m_pGame->m_Sessions.size(), 2u);
    EXPECT_EQ(m_pGame->m_Sessions[1].slot, 3);
    // The kept target is used up by the save, so a later flow cannot reuse it by accident.
    EXPECT_TRUE(m_pGame->m_PendingSave.m_Id.IsNull());
    EXPECT_TRUE(m_Box.m_Asked.empty());

    // Another file than the one kept: told once, then the selector chooses.
    m_pGame->m_Sessions.clear();
    // The sessions still report {1, 2, 3, 4}, so slot 3 now belongs to some other file and must
    // not be written. The save goes to the selector's slot 1 instead.
    m_pGame->m_PendingSave.m_Id = CUniqueId{{9, 9, 9, 9}};
    m_pGame->m_PendingSave.m_i32Slot = 3;
    m_pGame->m_Choices = {Choice(1)};
    EXPECT_EQ(m_pGame->SaveFlow(false, true, true, true), CKSaveFlow::RESULT_DONE);
    EXPECT_EQ(m_Box.m_Asked.size(), 1u);
    EXPECT_EQ(m_pGame->m_iOpened, 1);
    EXPECT_EQ(m_pGame->m_Sessions.back().slot, 1);
}

TEST_F(SaveFlowsTest, RequestFlowsGiveUpAfterBoundedRetries) {
    // Save request: confirmed (5), every save fails (3), the player always retries (6).
    m_Box.m_Answers = {5, 6};
    m_pGame->m_Results = {3};
    EXPECT_FALSE(m_pGame->RunSaveRequest());
    EXPECT_EQ(m_pGame->m_Sessions.size(), size_t(CKGameManagerBase::kSessionAttempts));
    // Load request: every load fails (5, no space), the player always retries.
    m_pGame->m_Sessions.clear();
    m_Box.m_Answers = {6};
    m_pGame->m_Results = {5};
    m_pGame->RunLoadRequest();
    EXPECT_EQ(m_pGame->m_Sessions.size(), size_t(CKGameManagerBase::kSessionAttempts));
    // A load that failed must not be remembered as the file and slot last used.
    EXPECT_TRUE(m_pGame->m_LastSave.m_Id.IsNull());
}

TEST_F(SaveFlowsTest, LevelImagesRoundTripAndLaterLevelsHaveNone) {
    CKObject* apProfiles[CKGameManagerBase::kProfileCount] = {};
    const uint32_t ui32Player = CKDefaultPlayer::kClassId;
    ASSERT_TRUE(m_pGame->FindObject(12, ClassIdIndex(ui32Player), CKGameManagerBase::kProfileCount, apProfiles));
    auto* pProfile = static_cast<CKPlayerBase*>(apProfiles[0]);
    ASSERT_NE(pProfile, nullptr);
    m_pGame->m_pCurrentPlayer = reinterpret_cast<CKY6Player*>(static_cast<CKObject*>(pProfile));
    // The level images lie one after another from the start of the profile image, so level i
    // begins at i * kLevelImageSize.
    uint8_t* pImages = m_pGame->GetProfileImage();

    m_pGame->m_i32CurrentLevel = 12;
    EXPECT_FALSE(m_pGame->StoreLevelImage());
    EXPECT_EQ(pProfile->m_ui32LevelImageMask, 0u) << "no bit for a level past the images";
    // 40 is also beyond the 32 bits of the mask. Shifting 1u that far is undefined, so the range
    // has to be checked before the bit is formed.
    m_pGame->m_i32CurrentLevel = 40;
    EXPECT_FALSE(m_pGame->StoreLevelImage());
    EXPECT_FALSE(m_pGame->RestoreLevelImage());

    m_pGame->m_i32CurrentLevel = 3;
    EXPECT_FALSE(m_pGame->RestoreLevelImage()) << "no image yet";
    ASSERT_TRUE(m_pGame->StoreLevelImage());
    // Level 3 sets bit 3, value 8, and no other bit.
    EXPECT_EQ(pProfile->m_ui32LevelImageMask, 1u << 3);
    const int32_t size = CKGameManagerBase::kLevelImageSize;
    // The image is an object list: its count word first; the other images stay empty.
    uint32_t ui32Count = 0;
    std::memcpy(&ui32Count, pImages + 3 * size, 4);
    EXPECT_EQ(ui32Count, 1u) << "the current profile takes part";
    for (int32_t i = 0; i < CKGameManagerBase::kLevelCount; ++i) {
        if (i == 3) continue;
        // ASSERT stops at the first wrong byte instead of reporting each one of a whole image.
        for (int32_t b = 0; b < size; ++b)
            ASSERT_EQ(pImages[i * size + b], 0) << "image " << i << " byte " << b;
    }
    // The profiles here are not objects of a game file, so the image names nothing the
    // loader knows: it is refused whole, and no other image is read.
    EXPECT_FALSE(m_pGame->RestoreLevelImage());

    // Bytes and mask must be cleared together: a bit left set would offer an image that is now all
    // zeros.
    m_pGame->ResetProfiles();
    for (int32_t b = 0; b < size; ++b) ASSERT_EQ(pImages[3 * size + b], 0) << "byte " << b;
    EXPECT_EQ(pProfile->m_ui32LevelImageMask, 0u);
    EXPECT_FALSE(m_pGame->RestoreLevelImage());
    // Set by hand above, so it is cleared by hand before TearDown deletes the manager.
    m_pGame->m_pCurrentPlayer = nullptr;
}

}  // namespace
