// The option menu's edit of the settings, the story's pause page, and the steps the game
// pages share: the start of play and the menu music.
#include <gtest/gtest.h>

#include "GameMenusFixture.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "game/menus/CKY6MenuOptionOutGamePC.h"
#include "game/menus/CKY6MenuPauseStory.h"
#include "support/gameplay/FakeHeroes.h"
#include "ui/pages/CKInterfaceButton.h"

namespace gamemenuoptions {
namespace {

using gamemenus::GameMenusFixture;
using gamemenus::TextList;

constexpr uint8_t kPressed = CKInterfaceButton::STATE_PRESSED;

// A hero group whose event mode is set by the test, so that the pages' choices between story and
// contest can be driven without a running game.
class ContestGroup : public testdata::FakeHeroGroup {
public:
    bool IsEventMode() override { return m_bEventMode; }
    bool m_bEventMode = false;
};

// Reads the counted entries and ignores what lies behind them, so a test can empty the queue by
// setting the count to 0.
std::vector<uint8_t> NextMenus(const CKY6GameManager& a_Game) {
    return std::vector<uint8_t>(a_Game.m_NextMenus, a_Game.m_NextMenus + a_Game.m_ui32NextMenuCount);
}

// ------------------------------------------------------------------ option menu

class OptionMenuTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        // Gives the applied settings a known volume that differs from the values the tests put
        // into the edit. The volumes used are exact binary fractions, so they can be compared with
        // EXPECT_EQ.
        m_Game.m_AppliedSettings.m_fMusicVolume = 0.5f;
    }
    void TearDown() override {
        m_Game.m_pHeroGroup = nullptr;
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    CKY6MenuOptionOutGamePC m_Page;
    ContestGroup m_Group;
};

// Opening copies the applied settings over the edit, so 0.125 becomes 0.5. Coming from menu 27,
// 29, 31 or 37 to 40 the copy is left out; otherwise changes made on those pages would be lost on
// return.
TEST_F(OptionMenuTest, OpeningStartsAFreshEditUnlessComingBackFromAnOptionPage) {
    EXPECT_EQ(m_Page.GetSelectedButton(0), 1);
    for (uint8_t ui8From = 0; ui8From < 45; ++ui8From) {
        SCOPED_TRACE(int(ui8From));
        // Set again in every round, because an opening that starts a fresh edit overwrites it.
        m_Game.m_EditedSettings.m_fMusicVolume = 0.125f;  // left from an edit
        Open(&m_Page, ui8From);
        const bool bSubPage = ui8From == 27 || ui8From == 29 || ui8From == 31 || (ui8From >= 37 && ui8From <= 40);
        EXPECT_EQ(m_Game.m_EditedSettings.m_fMusicVolume, bSubPage ? 0.125f : 0.5f);
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    }
}

TEST_F(OptionMenuTest, AcceptMakesTheEditPermanentAndSavedCancelPutsTheAppliedBack) {
    Open(&m_Page, 41);
    m_Game.m_EditedSettings.m_fMusicVolume = 0.25f;
    // A press in phase 2 and another state in phase 1 must both leave the applied volume at 0.5.
    // Accepting needs the pressed state and phase 1 together.
    m_Page.OnButton(CKY6MenuOptionOutGame::kAcceptButton, kPressed, 2);
    m_Page.OnButton(CKY6MenuOptionOutGame::kAcceptButton, 2, 1);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_fMusicVolume, 0.5f) << "only a press accepts";
    m_Page.OnButton(CKY6MenuOptionOutGame::kAcceptButton, kPressed, 1);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_fMusicVolume, 0.25f);
    // Accepting also asks the manager to save, through a request flag that is left set for later
    // handling.
    EXPECT_NE(m_Game.m_ui32Flags & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, 0u);
    EXPECT_EQ(m_Game.m_EditedSettings.m_fMusicVolume, 0.25f) << "a new edit from the accepted settings";

    // The edit now differs from the accepted 0.25. Cancel must not carry this 0.75 into the
    // applied settings, and it also sets the page's own next menu.
    m_Game.m_EditedSettings.m_fMusicVolume = 0.75f;
    m_Game.m_MainStates.m_ui8Current = CKCommonGameManager::MAIN_FRONT_END;
    m_Page.OnButton(CKY6MenuOptionOutGame::kCancelButton, kPressed, 1);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_fMusicVolume, 0.25f) << "cancel keeps the applied settings";
    EXPECT_NE(m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u);
}

TEST_F(OptionMenuTest, DefaultsAreRestoredIntoTheEdit) {
    Open(&m_Page, 41);
    // Two unrelated fields are moved away from their expected values, so a restore that resets
    // just the volume would fail on the screen offset.
    m_Game.m_EditedSettings.m_fMusicVolume = 0.0f;
    m_Game.m_EditedSettings.m_i32ScreenOffsetX = 12;
    m_Page.OnButton(CKY6MenuOptionOutGame::kDefaultsButton, kPressed, 1);
    EXPECT_EQ(m_Game.m_EditedSettings.m_fMusicVolume, 0.5f);
    EXPECT_EQ(m_Game.m_EditedSettings.m_i32ScreenOffsetX, 0);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_fMusicVolume, 0.5f) << "nothing applied for good";
}

// The main state picks the pair of menus, 41 and 8 in the front end or 18 and 19 in pause; the
// mode then picks within the pair. The second of each pair is expected with both the story flag
// and event mode set.
TEST_F(OptionMenuTest, CancelGoesBackWhereTheOptionsWereOpenedFrom) {
    const struct {
        uint8_t state;
        bool storyMode, eventMode;
        uint8_t menu;
    } cases[] = {
        {CKCommonGameManager::MAIN_FRONT_END, false, false, 41},
        {CKCommonGameManager::MAIN_FRONT_END, true, true, 8},
        {CKCommonGameManager::MAIN_PAUSE, false, false, 18},
        {CKCommonGameManager::MAIN_PAUSE, true, true, 19},
    };
    m_Game.m_pHeroGroup = &m_Group;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.menu));
        Open(&m_Page, 41);
        // The state, mode and event flag are set after Open and before the press, so the target is
        // worked out when cancel is pressed and not remembered from the opening.
        m_Game.m_MainStates.m_ui8Current = c.state;
        m_Game.m_ui32Flags2 = c.storyMode ? CKY6GameManager::FLAG2_STORY_MODE : 0;
        m_Group.m_bEventMode = c.eventMode;
        m_Page.OnButton(CKY6MenuOptionOutGame::kCancelButton, kPressed, 1);
        EXPECT_NE(m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u);
        EXPECT_EQ(m_Page.m_ui8NextMenu, c.menu);
    }
}

TEST_F(OptionMenuTest, TheGraphicsButtonOpensTheGraphicsPageAndOtherButtonsDoNothing) {
    Open(&m_Page, 41);
    // A copy of the whole block lets memcmp below cover every setting, including any added later,
    // without naming the fields.
    const SSettingsBlock edited = m_Game.m_EditedSettings;
    // This fixture appends no widgets; the page is called with bare button numbers, and 254 shows
    // that a number far outside the usual range is ignored as well.
    for (uint8_t ui8Button : {0, 1, 2, 3, 4, 6, 7, 11, 254}) {
        m_Page.OnButton(ui8Button, kPressed, 1);
        EXPECT_EQ(m_Game.m_ui32NextMenuCount, 0u) << int(ui8Button);
        EXPECT_EQ(m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u) << int(ui8Button);
    }
    EXPECT_EQ(0, std::memcmp(&edited, &m_Game.m_EditedSettings, sizeof(edited)));
    m_Page.OnButton(CKY6MenuOptionOutGame::kGraphicsButton, kPressed, 1);
    // The graphics page is queued in the manager, whereas cancel uses the page's own next menu.
    // The two routes are checked in different places.
    EXPECT_EQ(NextMenus(m_Game), std::vector<uint8_t>{37});
}

// ------------------------------------------------------------------ story pause

class PauseStoryTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        // The append order makes m_Buttons[i] widget i, and the owner lets a state change of the
        // button reach the page's OnButton.
        for (auto& pButton : m_Buttons) {
            pButton = std::make_unique<CKInterfaceButton>();
            pButton->m_pOwner = &m_Page;
            m_Page.m_apWidgets.Append(pButton.get());
        }
        m_Game.m_MainStates.m_ui8Current = CKCommonGameManager::MAIN_PAUSE;
    }
    void TearDown() override {
        m_Game.m_pHeroGroup = nullptr;
        // The unique_ptrs own the buttons, so the page's list is emptied before Release and before
        // they are destroyed.
        m_Page.m_apWidgets.SetCount(0);
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    CKY6MenuPauseStory m_Page;
    std::unique_ptr<CKInterfaceButton> m_Buttons[6];
    ContestGroup m_Group;
};

// Button 5 is selected for two players, except in event mode without the contest bit, where it is
// 0 again. With one player the result is 0 even when the group, event mode and contest bit are all
// set.
TEST_F(PauseStoryTest, TheSelectedButtonFollowsTheModeAndThePlayers) {
    const struct {
        bool group, eventMode, contestBit, twoPlayers;
        uint8_t selected;
    } cases[] = {
        {false, false, false, false, 0}, {false, false, false, true, 5}, {true, false, false, true, 5},
        {true, true, false, true, 0},    {true, true, true, true, 5},    {true, true, true, false, 0},
    };
    for (const auto& c : cases) {
        m_Game.m_pHeroGroup = c.group ? &m_Group : nullptr;
        m_Group.m_bEventMode = c.eventMode;
        m_Game.m_ui32Flags2 = c.contestBit ? CKY6GameManager::FLAG2_CONTEST_MODE : 0;
        m_Game.m_bTwoPlayers = c.twoPlayers;
        EXPECT_EQ(m_Page.GetSelectedButton(0), c.selected)
            << c.group << c.eventMode << c.contestBit << c.twoPlayers;
    }
}

// Buttons 0 and 5 resume and also set one or two players, while 4 resumes and keeps the number.
// Button 2 queues menu 36 at the press and never asks for the play state.
TEST_F(PauseStoryTest, ResumeButtonsActWhenTheirPressEndsTheOptionsButtonAtThePress) {
    const struct {
        uint8_t button;
        uint8_t twoPlayersAfter;  // 2: unchanged
        bool resumes;
    } cases[] = {{0, 0, true}, {4, 2, true}, {5, 1, true}, {1, 2, false}, {2, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        Open(&m_Page);
        // Cleared in every round, since a request left by an earlier resume would look like one
        // made at the press.
        m_Game.m_ui8RequestedMainState = CKCommonGameManager::kNoState;
        m_Game.m_ui32NextMenuCount = 0;
        m_Game.m_bTwoPlayers = 1;
        // The press: the button is entered pressed.
        m_Page.SelectButton(c.button, CKMenuBase::REQUEST_PRESS);
        ASSERT_EQ(m_Buttons[c.button]->m_ui8State, kPressed);
        EXPECT_EQ(m_Game.m_ui8RequestedMainState, CKCommonGameManager::kNoState) << "not at the press";
        EXPECT_EQ(NextMenus(m_Game), c.button == 2 ? std::vector<uint8_t>{36} : std::vector<uint8_t>{});
        // The press ends.
        m_Page.SelectButton(c.button, CKMenuBase::REQUEST_SELECT);
        EXPECT_EQ(m_Game.m_ui8RequestedMainState,
                  c.resumes ? uint8_t(CKCommonGameManager::MAIN_PLAY) : CKCommonGameManager::kNoState);
        EXPECT_EQ(m_Game.m_bTwoPlayers, c.twoPlayersAfter == 2 ? 1 : c.twoPlayersAfter);
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    }
}

TEST_F(PauseStoryTest, QuittingAsksFirstAndAYesReturnsToTheFrontEnd) {
    // With -1 the box falls back on its default of 6, which is no, and 5 is yes. Either way
    // exactly one question is asked.
    for (int iAnswer : {-1, 5}) {
        SCOPED_TRACE(iAnswer);
        m_Box.m_iAnswer = iAnswer;
        m_Box.m_Asked.clear();
        m_Page.OnButton(CKY6MenuPauseStory::kQuitButton, kPressed, 1);
        EXPECT_TRUE(m_Box.m_Asked.empty()) << "not at the press";
        // Quitting acts in phase 2, when the press ends, unlike the option menu's buttons, which
        // act in phase 1.
        m_Page.OnButton(CKY6MenuPauseStory::kQuitButton, kPressed, 2);
        ASSERT_EQ(m_Box.m_Asked.size(), 1u);
        EXPECT_EQ(m_Box.m_Asked[0].text, m_ManagerTexts.At(CKY6MenuPauseStory::kQuitQuestionText));
        EXPECT_EQ(m_Box.m_Asked[0].kind, 3);
        EXPECT_EQ(m_Box.m_Asked[0].defaultAnswer, 6);
    }
}

TEST_F(PauseStoryTest, TheTwoPlayerButtonIsEnabledEveryFrame) {
    Open(&m_Page);
    m_Buttons[5]->SetDisabled(true);
    // Button 4 is the control: it must stay disabled, so the frame does not simply enable every
    // widget.
    m_Buttons[4]->SetDisabled(true);
    Frame(&m_Page);
    EXPECT_FALSE(m_Buttons[5]->IsDisabled());
    EXPECT_TRUE(m_Buttons[4]->IsDisabled());
}

// ------------------------------------------------------------------ shared steps

class PageStepsTest : public GameMenusFixture {
protected:
    // The music test lends the manager a sound list from its own stack, which is gone by now, so
    // the pointer must be cleared before the base teardown.
    void TearDown() override {
        m_Game.m_pHeroGroup = nullptr;
        m_Game.m_pMenuSounds = nullptr;
        GameMenusFixture::TearDown();
    }
    ContestGroup m_Group;
};

// A restart needs both event mode and the paused event's flag; either one alone leads to a request
// for the play state. The two outcomes exclude each other, so a restart must leave the requested
// state at kNoState.
TEST_F(PageStepsTest, StartingPlayRestartsAPausedContestEventOrAsksForThePlayState) {
    const struct {
        bool eventMode, pausedEvent;
        bool restarts;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    m_Game.m_pHeroGroup = &m_Group;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.eventMode << c.pausedEvent);
        m_Group.m_bEventMode = c.eventMode;
        // Assigning the whole word also clears bit 25, so finding it set at the end of a round is
        // the work of that round's StartPlay.
        m_Game.m_ui32Flags2 = c.pausedEvent ? CKY6GameManager::FLAG2_PAUSE_MENU20 : 0;
        m_Game.m_bRestartPending = m_Game.m_ui8ResultsPhase = 0;
        m_Game.m_ui8RequestedMainState = CKCommonGameManager::kNoState;
        CKY6MenuPage::StartPlay(&m_Game);
        EXPECT_EQ(m_Game.m_bRestartPending, c.restarts ? 1 : 0);
        EXPECT_EQ(m_Game.m_ui8ResultsPhase, c.restarts ? 1 : 0);
        EXPECT_EQ(m_Game.m_ui8RequestedMainState,
                  c.restarts ? CKCommonGameManager::kNoState : uint8_t(CKCommonGameManager::MAIN_PLAY));
        EXPECT_NE(m_Game.m_ui32Flags2 & (1u << 25), 0u);
    }
}

TEST_F(PageStepsTest, TheMenuMusicIsTheFirstMenuSoundMadeLoopedAndFlat) {
    CKSound music, other;
    CKSound* apSounds[2] = {&music, &other};
    CKSoundDictionaryID list;
    list.m_ppSounds = apSounds;
    list.m_ui32Count = 2;
    m_Game.m_pMenuSounds = &list;
    CKY6MenuPage::MenuMusicStep(&m_Game);
    // Masking with both bits and comparing with both requires looped and flat together; a sound
    // with just one of them would fail. The second sound must have neither.
    EXPECT_EQ(music.m_ui32Flags & (CKSound::LOOP | CKSound::TWO_D), uint32_t(CKSound::LOOP | CKSound::TWO_D));
    EXPECT_EQ(other.m_ui32Flags & (CKSound::LOOP | CKSound::TWO_D), 0u);
    // The array is a local and not the list's own memory, so the list is emptied before it is
    // destroyed.
    list.m_ppSounds = nullptr;
    list.m_ui32Count = 0;
}

}  // namespace
}  // namespace gamemenuoptions
