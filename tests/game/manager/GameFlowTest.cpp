// The game manager's flow frame by frame: the start-up chain on the front-end level, the
// pause and its page, a paused frame, the menu video's fade, the finale and the resets
// (with the players' root input blocks).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSaveFlow.h"
#include "core/structure/CKGameLevel.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/video/CKVideo.h"
#include "cameras/camera/CKCamera.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "support/core/RecordingVideos.h"
#include "support/game/LocLanguages.h"
#include "writers/platform/ByteWriter.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/TestGameStructure.h"
#include "writers/devices/InputBlockRecords.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "writers/game/ProfileRecords.h"
#include "support/graphics/TableResolver.h"
#include "ui/pages/CKMenuBase.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace game_flow_test {

// The save device is not asked: the session answers what the test says.
class FlowManager : public CKY6GameManager {
public:
    // All arguments are ignored. The counter shows whether a session ran and in which frame, and
    // the stored result decides how the flow goes on.
    int RunSaveSession(int32_t, bool, bool, bool, bool, bool, bool, bool, int32_t, CUniqueId*, bool) override {
        ++m_iSessions;
        return m_iSessionResult;
    }
    // No sector is loaded in these tests, so the number comes from the field. It starts at 1
    // because play cannot be paused in sector 0.
    int32_t GetCurrentSectorNumber() override { return m_i32Sector; }
    int m_iSessions = 0;
    int m_iSessionResult = CKSaveFlow::RESULT_NO_DATA;
    int32_t m_i32Sector = 1;
};

// Keeps only the modes it was called with, which is enough to tell opening a page from updating
// it. The fixture sets each page's answer to its own menu number so that it stays open.
class RecordingPage : public CKMenuBase {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2060; }
    uint8_t OnFrame(int a_iMode, uint8_t) override {
        m_Modes.push_back(a_iMode);
        return m_ui8Answer;
    }
    const char* GetPageName() override { return "Page"; }
    uint8_t GetResult() override { return m_ui8Answer; }
    std::vector<int> m_Modes;
    uint8_t m_ui8Answer = 0;
};

class TestVideo : public CKVideo {
    // The declaration makes this a kind of CKVideo, under an index of its own, so it can stand
    // wherever the manager expects a video.
    K_DECLARE_CLASS_WITH(TestVideo, CKVideo, CKClassIdentity::Concrete(12, 2062, "FlowTestVideo"))
public:
    // The tests look at flags and alpha only, so no texture is made.
    KitRaster* CreateTexture(uint32_t, uint32_t, uint32_t) override { return nullptr; }
};

// The finale's free camera, its roll left from an earlier use.
class Camera : public CKCamera {
public:
    Camera() { m_fLoadedRoll = 7.0f; }
};

// Switches the heroes between contest and story, which the pause page and the restart depend on.
class EventGroup : public FakeHeroGroup {
public:
    bool IsEventMode() override { return m_bEventMode; }
    bool m_bEventMode = false;
};

// A hero that notes what a holder asks of it, in order.
class HeldHero : public testdata::FakeHero {
public:
    bool BeginHold(CKObject* a_pHolder, EHoldMode a_eMode) override {
        m_Calls.push_back("hold " + std::to_string(a_eMode));
        // The holder is stored as well as noted, so the test can check who holds the hero.
        // Returning true accepts the hold.
        m_pHolder = a_pHolder;
        return true;
    }
    void SetPlacedByHolder(bool a_bOn, const CVector3*, const CVector3*) override { Note("placed", a_bOn); }
    void SetSteeredByHolder(bool a_bOn) override { Note("steered", a_bOn); }
    void SetHoldOptionBit2(bool a_bOn) override { Note("kept", a_bOn); }
    void SetCollisionOff(bool a_bOff) override { Note("collision off", a_bOff); }
    void SetStatusBit8(bool a_bOn) override { Note("status 8", a_bOn); }
    void SetStatusBit14(bool a_bOn) override { Note("status 14", a_bOn); }
    void SetStatusBit15(bool a_bOn) override { Note("status 15", a_bOn); }
    void SetHoldOptionBit21(bool a_bOn) override { Note("option 21", a_bOn); }
    void SetAnimationDrivenByHolder(bool a_bOn) override { Note("animation", a_bOn); }
    // Playing and advancing an animation are kept in fields and not in m_Calls, so the list
    // compared in the test holds just the hold and its switches.
    void HolderPlayAnimation(CKObject* a_pAnimation, float) override { m_pAnimation = a_pAnimation; }
    void HolderAdvanceAnimation(float a_fDelta) override { m_fAnimationTime += a_fDelta; }
    void Note(const std::string& a_What, bool a_bOn) { m_Calls.push_back(a_What + (a_bOn ? " on" : " off")); }
    std::vector<std::string> m_Calls;
    CKObject* m_pAnimation = nullptr;
    float m_fAnimationTime = 0.0f;
};

// A root input block that counts its starts.
class CountingRoot : public CKInputNode {
    K_DECLARE_CLASS_WITH(CountingRoot, CKInputNode, CKClassIdentity::Concrete(12, 2063, "FlowTestRoot"))
public:
    void Start() override {
        ++m_iStarts;
        // Enabling is part of a start, so that stopping has something to undo and the service's
        // list of enabled blocks can be checked at the end.
        Enable();
    }
    void Stop() override { Disable(); }
    void Update(float) override {}
    void CollectAnchors(CKInputAnchorList&) override {}
    void UnlinkAnchors() override {}
    void OnAnchorChanged(uint8_t) override {}
    int m_iStarts = 0;
};

class FrontEndStructure : public CTestGameStructure {
public:
    void AddLevel(CKGameLevel* a_pLevel) { m_GameLevels.Append(a_pLevel); }
    // Cuts the list back to its first entries. A test that has added local levels uses it, because
    // the structure is a fixture member and outlives them.
    void KeepLevels(uint32_t a_ui32Count) { m_GameLevels.SetCount(a_ui32Count); }
};

// Commands of the menu map ("Flash Manager") are keys 10 to 29, those of the manager's own
// map keys 40 to 84.
constexpr uint32_t kMenuCommands = 20, kOwnCommands = 45, kMenuKey = 10, kOwnKey = 40;

// Runs the real game manager on a small front-end level with a fake keyboard and recorded videos.
// The directory's level, videos, input and localisation manager are remembered first and put back
// in TearDown, since other tests share them.
class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pSavedLevel = CKYellowPages::GetLevel();
        m_pSavedVideos = CKYellowPages::GetVideoManager();
        m_pSavedInput = CKYellowPages::GetInput();
        m_pSavedLoc = CKYellowPages::GetLocManager();
        // With a clock in the directory the frames would not follow the timer that the tests set
        // by hand.
        ASSERT_EQ(CKYellowPages::GetClock(), nullptr) << "the frame's timer stands for the clock's";
        m_Manager.Init();
        m_Manager.AfterLoad(0);
        // Kept so that TearDown can give the manager its own structure back before shutting it
        // down.
        m_pOwnStructure = m_Manager.m_pGameStructure;

        // The loaded level is the one whose identifier starts with 7: the front end.
        ByteWriter record;
        record.U32(0).U32(0).I32(0).U8(0).U32(0).U32(7).U32(0).U32(0).U32(0);
        // Copied into a member, so the bytes last as long as the level that is loaded from them.
        m_LevelBytes = record.bytes;
        CKMemoryBuffer buffer;
        buffer.Attach(m_LevelBytes.data(), static_cast<uint32_t>(m_LevelBytes.size()));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_READ);
        ASSERT_TRUE(stream.Open(&buffer, 0, 0));
        m_Level.Load(&stream, 0);
        stream.Close();
        CKYellowPages::SetLevel(&m_Level);
        m_FrontEnd.m_LevelId.m_aui32Words[0] = 7;
        m_FrontEnd.m_i32LevelNumber = 0;
        m_Other.m_LevelId.m_aui32Words[0] = 8;
        m_Structure.AddLevel(&m_FrontEnd);
        m_Structure.AddLevel(&m_Other);
        m_Manager.m_pGameStructure = &m_Structure;
        m_Manager.m_pFrontEndLevel = &m_FrontEnd;
        // Only the main menu and menu 1 get a page here, and each answers its own number to stay
        // open.
        m_Manager.m_pMenus[CKY6GameManager::kMainMenu] = &m_MainMenu;
        m_Manager.m_pMenus[1] = &m_Page1;
        m_MainMenu.m_ui8Answer = CKY6GameManager::kMainMenu;
        m_Page1.m_ui8Answer = 1;
        CKYellowPages::SetVideoManager(&m_Videos);

        InputMappingSpec mapping;
        mapping.keyboards = 1;
        // The order of the two names has to match the order of the bindings and of the counts
        // below.
        mapping.mapHashes = {HashString(CKMenuBase::kActionMapName), HashString(CKCommonGameManager::kActionMapName)};
        for (uint32_t c = 0; c < kMenuCommands; ++c)
            mapping.bindings.push_back(InputBindingSpec().Alt(1, kInputKeyboard, uint8_t(kMenuKey + c)).Continuous());
        for (uint32_t c = 0; c < kOwnCommands; ++c)
            mapping.bindings.push_back(InputBindingSpec().Alt(1, kInputKeyboard, uint8_t(kOwnKey + c)).Continuous());
        // The bindings form one flat list that the counts divide: the first 20 belong to the menu
        // map and the next 45 to the manager's own. A wrong count would shift commands from one
        // map to the other.
        mapping.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{uint8_t(kMenuCommands), 0}, {uint8_t(kOwnCommands), 0}};
        // The factory has to be in place before Init, so that the input is built on the fake
        // devices.
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream input(InputMappingBytes(mapping));
        ASSERT_EQ(m_Input.Load(input.Get(), 1), 1);
        CKYellowPages::SetInput(&m_Input);
        const int32_t i32Own = m_Input.FindActionMap(CKCommonGameManager::kActionMapName);
        ASSERT_GE(i32Own, 0);
        // The manager's action map is set by hand from the mapping just loaded.
        m_Manager.m_pActionMap = m_Input.GetActionMap(uint32_t(i32Own), 0);
        m_Timer.m_ui32State = CKTimer::RUNNING;
    }
    void TearDown() override {
        // The structure in use is a member of this fixture, so the manager gets its own one back
        // before Shutdown.
        m_Manager.m_pGameStructure = m_pOwnStructure;
        // The hero group and the menu video are locals of a test and are already destroyed when
        // TearDown runs, so Shutdown must not find them.
        m_Manager.m_pHeroGroup = nullptr;
        m_Manager.m_pMenuVideo = nullptr;
        m_Manager.Shutdown();
        // The directory stops naming this input before it is shut down. The device factory is
        // removed last, after the devices made by it are done with.
        CKYellowPages::SetInput(m_pSavedInput);
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetVideoManager(m_pSavedVideos);
        CKYellowPages::SetLevel(m_pSavedLevel);
        CKYellowPages::SetLocManager(m_pSavedLoc);
        delete m_pLoc;
    }
    // A localisation manager that knows a_iLanguages languages.
    void Languages(int a_iLanguages) {
        // May be called several times in a test: the old manager leaves the directory before it is
        // deleted, and on the first call the delete meets a null pointer, which does nothing.
        CKYellowPages::SetLocManager(nullptr);
        delete m_pLoc;
        m_pLoc = new CLocManager();
        ASSERT_TRUE(testdata::LoadLanguages(m_pLoc, a_iLanguages));
        CKYellowPages::SetLocManager(m_pLoc);
    }
    void Frame() {
        // Each frame lasts a tenth of a second, and the time goes on across the whole test.
        // Durations in the tests are counted in these steps.
        m_fNow += 0.1f;
        m_Timer.At(m_fNow);
        // The input comes before the manager, so a key sent ahead of Frame is already seen in that
        // frame's update.
        m_Input.BeginFrame(&m_Timer);
        m_Manager.Update(&m_Timer);
    }
    // Command c of the manager's own map (a_bMenu: of the menu map) held or released.
    void Command(uint32_t a_ui32Command, bool a_bDown, bool a_bMenu = false) {
        // Commands are turned into keys by adding the map's first key: the manager's command 0 is
        // key 40, and command 12 of the menu map is key 22.
        m_Input.OnKeyMessage((a_bMenu ? kMenuKey : kOwnKey) + a_ui32Command, 0, a_bDown ? 1 : 0);
    }
    // The last entry of the list is the menu wanted next. 255 stands for an empty list.
    uint8_t NextMenu() const { return m_Manager.m_ui32NextMenuCount ? m_Manager.m_NextMenus[m_Manager.m_ui32NextMenuCount - 1] : 255; }

    FlowManager m_Manager;
    CKGameStructure* m_pOwnStructure = nullptr;
    std::vector<uint8_t> m_LevelBytes;
    CKLevel m_Level;
    CKGameLevel m_FrontEnd, m_Other;
    FrontEndStructure m_Structure;
    RecordingPage m_MainMenu, m_Page1;
    testdata::RecordingVideos m_Videos;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    inputtest::SetTimer m_Timer;
    float m_fNow = 0.0f;
    CLocManager* m_pLoc = nullptr;
    CKLevel* m_pSavedLevel = nullptr;
    CKVideoInterface* m_pSavedVideos = nullptr;
    CKInputInterface* m_pSavedInput = nullptr;
    CLocManager* m_pSavedLoc = nullptr;
};

// The language page comes only when there is a choice to make: two languages with none saved lead
// to it, while a single language or a saved one goes straight to the intro.
TEST_F(GameFlowTest, TheStartUpReadsTheSettingsOnItsSecondUpdateAndChoosesTheLanguagePageOrNot) {
    const struct {
        int languages;
        int result;
        int32_t savedLanguage;
        uint8_t next;
    } cases[] = {
        {2, CKSaveFlow::RESULT_NO_DATA, -1, CKCommonGameManager::MAIN_LANGUAGE},
        {1, CKSaveFlow::RESULT_NO_DATA, -1, CKCommonGameManager::MAIN_INTRO},
        {2, CKSaveFlow::RESULT_DONE, 1, CKCommonGameManager::MAIN_INTRO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.languages) + " languages, saved " + std::to_string(c.savedLanguage));
        Languages(c.languages);
        m_Manager.m_iSessions = 0;
        m_Manager.m_iSessionResult = c.result;
        m_Manager.m_i32SavedLanguage = c.savedLanguage;
        // The row before may have left this request standing, and the check at the end of the row
        // needs to see only its own.
        m_Manager.m_ui32Flags &= ~CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST;
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_STARTUP);
        Frame();
        EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_STARTUP);
        EXPECT_EQ(m_Manager.m_iSessions, 0) << "the first update reads nothing";
        // The settings are read and the next state is chosen in this one frame, so no frame passes
        // in between with settings that are read but not used.
        Frame();
        EXPECT_EQ(m_Manager.m_iSessions, 1);
        EXPECT_EQ(m_Manager.GetMainState(), c.next) << "chosen in the frame the settings were read";
        EXPECT_EQ((m_Manager.GetFlags() & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST) != 0,
                  c.result == CKSaveFlow::RESULT_NO_DATA)
            << "no save file: one is made with the settings";
    }
}

TEST_F(GameFlowTest, TheFrontEndGoesFromTheLanguagePageToTheIntroThePressStartPageAndTheMenus) {
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_LANGUAGE);
    // Entering the state names the page at once, but the page is opened only by the next frame.
    EXPECT_EQ(NextMenu(), CKY6GameManager::kLanguageMenu);
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_LANGUAGE) << "the page has not finished";
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kLanguageMenu);
    // Set here in place of the page, which would raise it when the player is done.
    m_Manager.m_ui32Flags2 |= CKY6GameManager::FLAG2_START_SCREEN_DONE;
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_INTRO);
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kRestMenu);
    // Without an intro video the intro is done at its first update.
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PRESS_START);
    // The language page and the press-start page share this flag. Left set from the first, it
    // would end the second before it is shown.
    EXPECT_EQ(m_Manager.m_ui32Flags2 & CKY6GameManager::FLAG2_START_SCREEN_DONE, 0u) << "cleared for its page";
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kPressStartMenu);
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PRESS_START);
    m_Manager.m_ui32Flags2 |= CKY6GameManager::FLAG2_START_SCREEN_DONE;
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FRONT_END);
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kMainMenu) << "a first start opens the main menu";
    EXPECT_FALSE(m_MainMenu.m_Modes.empty());
    // The main menu has not been asked for anything before, so its first recorded mode must be the
    // opening.
    EXPECT_EQ(m_MainMenu.m_Modes.front(), CKMenuBase::FRAME_OPEN);

    // On another level a finished state leaves the machine idle.
    m_Manager.m_pFrontEndLevel = &m_Other;
    // The loaded level has identifier 7 and m_Other has 8, so the manager now takes the loaded
    // level for an ordinary one.
    for (uint8_t ui8State : {CKCommonGameManager::MAIN_STARTUP, CKCommonGameManager::MAIN_INTRO}) {
        m_Manager.ChangeMainState(ui8State);
        Frame();
        Frame();
        EXPECT_EQ(m_Manager.GetMainState(), ui8State == CKCommonGameManager::MAIN_STARTUP ? ui8State : uint8_t(0))
            << "state " << int(ui8State) << ": the start-up waits for the front end, the intro ends idle";
    }
}

TEST_F(GameFlowTest, PlayPausesOnlyWhenNoFlowRequestOrVideoHoldsItAndNotInSectorZero) {
    const struct {
        const char* what;
        uint32_t flags;
        bool video;
        int32_t sector;
        bool pauses;
    } cases[] = {
        {"free", 0, false, 1, true},
        {"save request", CKGameManagerBase::FLAG_SAVE_REQUEST, false, 1, false},
        {"load request", CKGameManagerBase::FLAG_LOAD_REQUEST, false, 1, false},
        {"settings request", CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, false, 1, false},
        {"reserved request", CKGameManagerBase::FLAG_RESERVED_REQUEST, false, 1, false},
        {"exclusive video", 0, true, 1, false},
        {"sector 0", 0, false, 0, false},
    };
    for (const auto& c : cases) {
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
        m_Manager.m_i32Sector = c.sector;
        m_Videos.m_bFullScreen = c.video;
        // First the state without the request: a row that has flags must be able to pause here, so
        // that the refusal below can come only from its bit.
        EXPECT_EQ(m_Manager.CanPause(), c.flags != 0 || c.pauses) << c.what;
        // The request bits are the flows' own: the pause test reads them as they stand.
        m_Manager.m_ui32Flags |= c.flags;
        EXPECT_EQ(m_Manager.CanPause(), c.flags == 0 && c.pauses) << c.what;
        m_Manager.m_ui32Flags &= ~c.flags;
        // Rows with a request end here, having had their bit taken away again. The key is pressed
        // only for the free, the video and the sector 0 rows.
        if (c.flags) continue;
        Command(0, true);
        Frame();
        Command(0, false);
        EXPECT_EQ(m_Manager.GetMainState(), c.pauses ? CKCommonGameManager::MAIN_PAUSE : CKCommonGameManager::MAIN_PLAY)
            << c.what;
        // One more frame with the key up, so the next row does not start with the command still
        // held.
        Frame();
    }
    m_Videos.m_bFullScreen = false;
    // The second player's command pauses for him with two players only.
    m_Manager.m_i32Sector = 1;
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
    Command(CKY6GameManager::kSecondPlayerPauseCommand, true);
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PLAY) << "one player";
    // The key stays down from the frame before. Turning on the second player is the only
    // difference, and the same held command now pauses.
    m_Manager.m_bTwoPlayers = 1;
    Frame();
    Command(CKY6GameManager::kSecondPlayerPauseCommand, false);
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PAUSE);
    EXPECT_EQ(m_Manager.m_bSecondPlayerPaused, 1);
    EXPECT_TRUE(m_Manager.IsMenuPlayer(1));
    EXPECT_FALSE(m_Manager.IsMenuPlayer(0)) << "the pause menu answers the player who paused";
}

// The rows settle the order of the bits as 12, 23, 13, 14, 15. Bit 12 gives menu 20 over all
// others, 23 gives 12 even with 13, 13 gives 33 over 14, 14 gives 17 over 15, and 15 alone gives
// 4. Without a request the mode decides: 19 in a contest, 18 in the story.
TEST_F(GameFlowTest, ThePausePageFollowsThePriorityOfTheRequestsThenTheMode) {
    EventGroup group;
    const uint32_t b12 = 1u << 12, b13 = 1u << 13, b14 = 1u << 14, b15 = 1u << 15, b23 = 1u << 23;
    const struct {
        uint32_t bits;
        bool contest;
        uint8_t menu;
    } cases[] = {{b13 | b23, false, 12}, {b12 | b23, false, 20}, {b12 | b13 | b14 | b15 | b23, true, 20},
                 {b13 | b14, false, 33},  {b14 | b15, false, 17}, {b15, true, 4},
                 {0, true, 19},           {0, false, 18}};
    for (const auto& c : cases) {
        group.m_bEventMode = c.contest;
        m_Manager.m_pHeroGroup = &group;
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
        m_Manager.m_ui32Flags2 |= c.bits;
        Frame();
        EXPECT_EQ(m_Manager.GetMainState(), c.bits ? CKCommonGameManager::MAIN_PAUSE : CKCommonGameManager::MAIN_PLAY)
            << "a request bit pauses by itself: " << std::hex << c.bits;
        // With no request bit nothing pauses by itself, so the state is changed by hand to see the
        // page chosen by mode.
        if (!c.bits) m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PAUSE);
        EXPECT_EQ(NextMenu(), c.menu) << std::hex << c.bits << (c.contest ? " contest" : " story");
        // Leaving the pause clears the requests. A bit that stayed would pause play again in the
        // next frame.
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
        EXPECT_EQ(m_Manager.m_ui32Flags2 & (b12 | b13 | b14 | b15 | b23), 0u) << "the pause's end clears its requests";
        EXPECT_EQ(NextMenu(), CKY6GameManager::kRestMenu);
    }
    // A contest event left with a restart asked for restarts at the next running frame.
    group.m_bEventMode = true;
    // A restart needs three things together: contest mode, bit 12 and an event other than 9. The
    // frame enters the pause, and leaving it for play turns the request into a pending restart.
    m_Manager.m_ui8CurrentEvent = 3;
    m_Manager.m_ui32Flags2 |= b12;
    Frame();
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
    EXPECT_EQ(m_Manager.m_bRestartPending, 1);
    // Cleared by hand, so that the second round shows whether event 9 sets it again.
    m_Manager.m_bRestartPending = 0;
    m_Manager.m_ui8CurrentEvent = 9;
    m_Manager.m_ui32Flags2 |= b12;
    Frame();
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
    EXPECT_EQ(m_Manager.m_bRestartPending, 0) << "except in event 9";
}

TEST_F(GameFlowTest, APausedFrameStepsTheOpenMenuAndTheFadeButChangesNoState) {
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_FRONT_END);
    m_Manager.SetNextMenu(1);
    // A running frame is needed to open menu 1, since a paused one does not switch menus.
    Frame();
    ASSERT_EQ(m_Manager.GetOpenMenu(), 1);
    TestVideo video;
    // The fade advances only while the video plays.
    video.m_ui32Flags = CKVideo::kPlaying;
    m_Manager.m_pMenuVideo = &video;
    // The values are the target, the speed per second and the current value, so this fade starts
    // at 0 and goes to 255.
    m_Manager.m_MenuVideoFade = CLinearApproach{255.0f, 500.0f, 0.0f};

    m_Timer.m_ui32State = CKTimer::PAUSED;
    m_Page1.m_Modes.clear();
    // Both requests are made during the pause. A paused frame must keep them without acting on
    // them.
    m_Manager.RequestMainState(CKCommonGameManager::MAIN_PLAY);
    m_Manager.SetNextMenu(CKY6GameManager::kMainMenu);
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FRONT_END) << "the request waits";
    EXPECT_EQ(m_Manager.GetOpenMenu(), 1) << "no menu switch";
    EXPECT_EQ(m_Page1.m_Modes, std::vector<int>{CKMenuBase::FRAME_UPDATE}) << "the open menu still steps";
    // At a speed of 500 an advance of 10 is worth 0.02 seconds, although Frame moved the time by
    // 0.1. The fade goes by a fixed step for each call and so does not depend on the paused timer.
    EXPECT_FLOAT_EQ(m_Manager.m_MenuVideoFade.m_fValue, 10.0f) << "the fade still runs";
    EXPECT_EQ(video.m_ui32Alpha, 10u);

    m_Timer.m_ui32State = CKTimer::RUNNING;
    // The first running frame applies the waiting state request. Leaving the front end sends the
    // menus to rest, so the main menu asked for during the pause does not stay open.
    Frame();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PLAY);
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kRestMenu) << "leaving the front end closes its menus";
}

TEST_F(GameFlowTest, TheMenuVideoFadeEndsExactlyAt255AndClearsTheVideosFadeBits) {
    TestVideo video;
    m_Manager.m_pMenuVideo = &video;
    // Each step moves the value by a fiftieth of the speed and the alpha is the nearest whole
    // number. 254 plus 1 gives 255 and ends the fade, 100 at speed 20 becomes 100.4 and shows 100,
    // and 100 at speed 30 becomes 100.6 and shows 101.
    const struct {
        float from, speed;
        uint32_t alpha;
        bool ends;
    } cases[] = {{254.0f, 50.0f, 255, true}, {200.0f, 50.0f, 201, false}, {100.0f, 20.0f, 100, false},
                 {100.0f, 30.0f, 101, false}};
    for (const auto& c : cases) {
        // Both bits are set again for each row, so a row that does not end the fade can show that
        // they stay.
        video.m_ui32Flags = CKVideo::kPlaying | CKVideo::kKeepScene;
        video.m_ui32StateFlags = 0x80;
        m_Manager.m_MenuVideoFade = CLinearApproach{255.0f, c.speed, c.from};
        m_Manager.StepMenuState();
        EXPECT_EQ(video.m_ui32Alpha, c.alpha) << c.from << " at " << c.speed;
        // The bits go only when the value has reached 255. Until then the video still counts as
        // fading.
        EXPECT_EQ((video.m_ui32Flags & CKVideo::kKeepScene) == 0, c.ends) << c.from;
        EXPECT_EQ((video.m_ui32StateFlags & 0x80u) == 0, c.ends) << c.from;
    }
    // A video that does not play does not fade.
    video.m_ui32Flags = CKVideo::kKeepScene;
    m_Manager.m_MenuVideoFade = CLinearApproach{255.0f, 50.0f, 100.0f};
    m_Manager.StepMenuState();
    // The last row left the alpha at 101, so 100 shows two things: the value stood still, as one
    // step at speed 50 would have made it 101, and the alpha is still written from it.
    EXPECT_EQ(video.m_ui32Alpha, 100u);
}

TEST_F(GameFlowTest, TheFinaleLiftsAndTurnsItsCameraWithinItsLimitsAndASkipKeyEndsItAfterItsDelay) {
    Camera camera;
    m_Manager.m_pFrontEndLevel = &m_Other;
    m_Manager.m_pFinaleCamera0 = &camera;
    // Much longer than the frames run here, so only the skip key can end the finale.
    m_Manager.m_fFinaleDuration0 = 100.0f;
    m_Manager.m_fFinaleSkipDelay = 1.0f;
    // At this acceleration the top speed of 3 is reached after 0.3 seconds, well within the nine
    // frames that run before the speed is compared.
    m_Manager.m_fFinaleAccel = 10.0f;
    m_Manager.m_fFinaleMaxSpeed = 3.0f;
    // The two signs test both limits of the roll. At 500 a second a frame of 0.1 seconds turns by
    // 50, so nine frames are enough to reach 80 on either side, even from the opposite limit.
    for (float fRate : {500.0f, -500.0f}) {
        m_Manager.m_fFinaleTurnRate = fRate;
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
        // The first argument picks the variant of the finale, and the next frame leaves play for
        // it.
        m_Manager.SetEventPlayers(0, 0);
        Frame();
        ASSERT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FINALE);
        // Placed two above the hero (at the origin without one), then lifted in the same
        // frame's update.
        EXPECT_EQ(camera.m_Position.x, 0.0f);
        EXPECT_GT(camera.m_Position.y, 2.0f);
        // The first frame both places and lifts the camera, so it may stand above 2 by at most one
        // frame at top speed, which is 0.3.
        EXPECT_LE(camera.m_Position.y, 2.0f + 0.1f * 3.0f);
        float fHeight = camera.m_Position.y;
        // The key goes down right away and stays down, so the frames that follow show that a held
        // key is ignored until the delay is over.
        Command(12, true, true);
        // With the frame that entered the finale these make nine frames, or 0.9 seconds, still
        // short of the delay of 1.
        for (int i = 0; i < 8; ++i) {
            Frame();
            ASSERT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FINALE) << "skipped before the delay";
            EXPECT_LE(m_Manager.m_fFinaleSpeed, 3.0f);
            EXPECT_GT(camera.m_Position.y, fHeight);
            // The small margin takes up the rounding of subtracting two floats.
            EXPECT_LE(camera.m_Position.y - fHeight, 0.1f * 3.0f + 1e-5f);
            fHeight = camera.m_Position.y;
            EXPECT_GE(camera.m_fLoadedRoll, -80.0f);
            EXPECT_LE(camera.m_fLoadedRoll, 80.0f);
        }
        EXPECT_EQ(m_Manager.m_fFinaleSpeed, 3.0f);
        EXPECT_EQ(camera.m_fLoadedRoll, fRate > 0 ? 80.0f : -80.0f);
        // The tenth frame brings the time to about 1.0, where rounding could put it on either side
        // of the delay. The eleventh is clearly past it.
        Frame();
        Frame();
        // Released before the second round, which has to begin without a key held.
        Command(12, false, true);
        EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_IDLE) << "past the delay a skip key ends it";
        EXPECT_GT(m_Manager.m_fFinaleTime, 1.0f);
    }
}

TEST_F(GameFlowTest, TheFinaleTakesItsHeroThroughTheHoldAndDrivesItsFallingAnimation) {
    EventGroup group;
    HeldHero hero;
    group.Add(&hero);
    m_Manager.m_pHeroGroup = &group;
    m_Manager.m_pFrontEndLevel = &m_Other;
    m_Manager.m_fFinaleDuration0 = m_Manager.m_fFinaleDuration1 = 100.0f;
    Camera animation;  // any object stands for the falling animation
    m_Manager.m_pFinaleObjects[0] = &animation;
    // The list is compared whole, so the order counts: the hold comes first, and the switches
    // follow once the hero has accepted its holder.
    const std::vector<std::string> placed = {"hold 3",        "placed on",    "steered on",   "kept on",
                                             "collision off on", "status 8 on", "status 14 on", "status 15 on",
                                             "option 21 on"};
    for (int iVariant : {0, 1}) {
        hero.m_Calls.clear();
        // The hero is made free again, so the second variant takes it like the first did.
        hero.m_pHolder = nullptr;
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PLAY);
        m_Manager.SetEventPlayers(iVariant, 0);
        Frame();
        ASSERT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FINALE) << iVariant;
        std::vector<std::string> expected = placed;
        // Variant 1 also drives the hero's animation, and that switch comes after all the common
        // ones.
        if (iVariant == 1) expected.push_back("animation on");
        EXPECT_EQ(hero.m_Calls, expected) << iVariant;
        EXPECT_EQ(hero.m_pHolder, &m_Manager);
        // The duration is 100 seconds, so the finale is left by hand before the next variant
        // starts from play.
        m_Manager.ChangeMainState(CKCommonGameManager::MAIN_IDLE);
    }
    // Checked after both rounds: the object in the first finale slot was handed to the hero, and
    // its time was moved on by the finale's frames.
    EXPECT_EQ(hero.m_pAnimation, &animation);
    EXPECT_GT(hero.m_fAnimationTime, 0.0f);
}

TEST_F(GameFlowTest, TheResetsAndANewGamePrepareTheirFields) {
    CKY6Player current, spare;
    m_Manager.m_pCurrentPlayer = &current;
    m_Manager.m_pSparePlayer = &spare;
    m_Manager.m_pFrontEndLevel = &m_Other;

    // Story: play on level 11 gives the second player hero 8.
    m_FrontEnd.m_i32LevelNumber = 11;
    // All bits but the contest one are set, so each bit the reset has to clear is really there to
    // be cleared.
    m_Manager.m_ui32Flags2 = 0xFFFFFFFFu & ~CKY6GameManager::FLAG2_CONTEST_MODE;
    m_Manager.m_ResetValues[2] = 5;
    m_Manager.m_ui8ResultsPhase = 4;
    m_Manager.m_ui8ResultsStep = 2;
    m_Manager.m_ui8CurrentEvent = 2;
    m_Manager.ResetToInitial();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PLAY);
    // The mask holds bits 0, 16 to 18, 21 and 24 to 27. The reset clears these, and the test says
    // nothing about the others.
    EXPECT_EQ(m_Manager.m_ui32Flags2 & ((1u << 0) | (1u << 21) | (0xFu << 24) | (0x7u << 16)), 0u);
    EXPECT_EQ(m_Manager.m_ResetValues[2], 0);
    EXPECT_EQ(m_Manager.m_ui8CurrentEvent, 8);
    EXPECT_EQ(m_Manager.m_ui8ResultsPhase, 0);
    EXPECT_EQ(m_Manager.m_ui8ResultsStep, 0);
    EXPECT_EQ(m_Manager.m_ui8HeroOfPlayer[1], 8);
    // Contest: the event run starts.
    m_Manager.m_ui32Flags2 = CKY6GameManager::FLAG2_CONTEST_MODE;
    m_Manager.ResetToInitial();
    // The same reset leaves phase 0 in the story and phase 1 in a contest, so the mode bit alone
    // makes the difference.
    EXPECT_EQ(m_Manager.m_ui8ResultsPhase, 1);

    // The counters and timers get values other than zero, so that zeros after PlaceFromState can
    // only come from it.
    m_Manager.m_fCounterShowTime = m_Manager.m_fMultiplierTime = 3.0f;
    m_Manager.m_i32CoinMultiplier = 4;
    m_Manager.m_fComboElapsed[1] = m_Manager.m_fComboTimeLeft[0] = 1.0f;
    m_Manager.m_ui32ComboHits[1] = 6;
    m_Manager.m_ui8HitCount = 3;
    m_Manager.m_i32EnemyCount = 9;
    m_Manager.m_ui32Flags2 = 0x3Fu;
    m_Manager.m_fMeterPerSkill = 10.0f;
    m_Manager.m_fMeterBase = 5.0f;
    // One life left of five: placing the player again gives back the starting number.
    current.m_ui8Lives = 1;
    current.m_ui8StartLives = 5;
    m_Manager.ChangeMainState(CKCommonGameManager::MAIN_PAUSE);
    m_Manager.PlaceFromState();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PLAY);
    // These timers are not negative, so a sum of zero checks both at once.
    EXPECT_EQ(m_Manager.m_fCounterShowTime + m_Manager.m_fMultiplierTime, 0.0f);
    EXPECT_EQ(m_Manager.m_i32CoinMultiplier, 0);
    EXPECT_EQ(m_Manager.m_fComboElapsed[1] + m_Manager.m_fComboTimeLeft[0], 0.0f);
    EXPECT_EQ(m_Manager.m_ui32ComboHits[1], 0u);
    EXPECT_EQ(m_Manager.m_ui8HitCount, 0);
    EXPECT_EQ(m_Manager.m_i32EnemyCount, 0);
    EXPECT_EQ(current.m_ui8Lives, 5);
    // The meter is the skill times the value per skill plus the base. It is worked out from the
    // profile's own skill, so the check holds whatever that skill starts at, and both players get
    // the same amount.
    const float fMeter = current.GetSkillA() * 10.0f + 5.0f;
    EXPECT_EQ(m_Manager.m_fMeter[0], fMeter);
    EXPECT_EQ(m_Manager.m_fMeter[1], fMeter);
    // From 0x3F, which is bits 0 to 5, clearing bits 2 to 5 leaves 0x3.
    EXPECT_EQ(m_Manager.m_ui32Flags2, 0x3u) << "bits 2 to 5 cleared";

    m_Manager.m_i32SelectedSlot = 3;
    m_Manager.m_i32LevelChange = 0;
    m_Manager.NewGame();
    // A new game belongs to no save slot yet, which -1 stands for.
    EXPECT_EQ(m_Manager.m_i32SelectedSlot, -1);
    EXPECT_EQ(m_Manager.m_i32LevelChange, 1);
    EXPECT_EQ(spare.m_ui8Lives, current.m_ui8Lives) << "the spare copies the current profile";
    // Both profiles are locals, so the manager lets go of them before TearDown shuts it down.
    m_Manager.m_pCurrentPlayer = nullptr;
    m_Manager.m_pSparePlayer = nullptr;
}

// Entered at its start sector a level plays the game record's loading video; entered at
// another sector, the video its game level links to, the last level of that number first.
TEST_F(GameFlowTest, TheLoadingVideoIsTheDefaultAtTheStartSectorElseTheGameLevels) {
    TestVideo defaultVideo, levelVideo, laterVideo;
    CKGameLevel level5, later5, notAVideo;
    level5.m_i32LevelNumber = 5;
    level5.m_pLinkedObject = &levelVideo;
    later5.m_i32LevelNumber = 5;
    later5.m_pLinkedObject = &laterVideo;
    notAVideo.m_i32LevelNumber = 6;
    // A game level serves as a linked object that is not a video. Its class has to be checked, and
    // the answer is then null.
    notAVideo.m_pLinkedObject = &level5;
    m_Structure.AddLevel(&level5);
    // Added after the other level with number 5, so it is the last of that number and its video is
    // the one expected.
    m_Structure.AddLevel(&later5);
    m_Structure.AddLevel(&notAVideo);
    m_Manager.m_pDefaultLoadingVideo = &defaultVideo;

    const struct Case {
        int32_t sector, level;
        CKVideo* video;
    } cases[] = {
        {CKGameManagerBase::kNoSector, 5, &defaultVideo},
        {CKGameManagerBase::kNoSector, 99, &defaultVideo},
        {3, 5, &laterVideo},
        {0, 5, &laterVideo},
        {3, 0, nullptr},  // the front end links nothing
        {3, 6, nullptr},  // a linked object that is no video
        {3, 99, nullptr},
    };
    for (const Case& c : cases) {
        // kNoSector means the start sector and gives the default video whatever the level, even
        // for 99, which is not in the list. Sector 0 is a sector like any other and goes by the
        // level.
        m_Manager.m_i32NextSector = c.sector;
        EXPECT_EQ(m_Manager.GetLoadingVideo(c.level), c.video) << "sector " << c.sector << ", level " << c.level;
    }
    m_Manager.m_i32NextSector = 3;
    // TearDown gives the manager its own structure again, so the null can stay after the test.
    m_Manager.m_pGameStructure = nullptr;
    EXPECT_EQ(m_Manager.GetLoadingVideo(5), nullptr) << "no game structure";
    m_Manager.m_i32NextSector = CKGameManagerBase::kNoSector;
    m_Manager.m_pDefaultLoadingVideo = nullptr;
    // The three levels added here are locals. Cutting the list to two leaves the fixture's own
    // levels and no pointer to a destroyed one.
    m_Structure.KeepLevels(2);
}

TEST_F(GameFlowTest, ALevelResetStartsBothPlayersRootInputBlocksAgain) {
    CKService* pSavedService = CKYellowPages::GetSrvInput();
    // Declared outside the block, so the roots outlive the service that refers to them.
    CountingRoot aRoots[3];
    {
        CKSrvInput service;  // the directory's input service while it lives
        TableResolver table;
        // A reference in the record is an index into this table, so 0, 1 and 2 name the three
        // roots.
        table.m_Objects = {&aRoots[0], &aRoots[1], &aRoots[2]};
        struct Case {
            // The position in the list is the player: entry 0 is player 0's root and entry 1
            // player 1's. A missing reference keeps its place, so in the second row root 1 still
            // belongs to player 1.
            std::vector<int32_t> roots;
            std::array<int, 3> starts;
        } cases[] = {
            {{0, 1, 2}, {1, 1, 0}},    // the third root belongs to no player
            {{kNoRef, 1}, {0, 1, 0}},  // player 0 has none
            {{0}, {1, 0, 0}},          // player 1's lies past the roots
        };
        for (const Case& c : cases) {
            for (CountingRoot& rRoot : aRoots) rRoot.m_iStarts = 0;
            ASSERT_TRUE(LoadObjectBytes(&service, 0, RecordData(SrvInputRecord(0, 0, c.roots)), &table));
            m_Manager.ResetToInitial();
            // A block already running starts over on the next reset.
            m_Manager.ResetToInitial();
            // Two resets ran, so a player's root has started twice and the others not at all. In
            // the last row the list has one entry, and looking for player 1 must stop at its end.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(aRoots[i].m_iStarts, 2 * c.starts[size_t(i)]) << "root " << i;
            // Stopped after each row, so the next one begins with no block enabled and the
            // service's list is empty before the service goes.
            for (CountingRoot& rRoot : aRoots) rRoot.Stop();
        }
        EXPECT_EQ(service.GetEnabledList(), nullptr);
    }
    // The service in the block took the directory's place while it lived, so the one remembered at
    // the start is put back.
    CKYellowPages::SetSrvInput(pSavedService);
    aRoots[0].m_iStarts = 0;
    m_Manager.ResetToInitial();  // without an input service the reset goes on
    EXPECT_EQ(aRoots[0].m_iStarts, 0);
}

}  // namespace game_flow_test
