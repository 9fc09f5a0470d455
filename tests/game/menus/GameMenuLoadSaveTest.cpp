// The load/save page (its modes, summary, choice, slot command, next page and finish) and
// the story's game page (its opening and buttons).
#include <gtest/gtest.h>

#include <string>

#include "GameMenusFixture.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "game/menus/CKY6MenuStory.h"
#include "game/structure/CKY6GameState.h"
#include "game/structure/CKY6Player.h"
#include "ui/flash/CKFlashMessageOut.h"
#include "ui/pages/CKInterfaceButton.h"

namespace gamemenuloadsave {
namespace {

using gamemenus::GameMenusFixture;
using gamemenus::IdlePlayer;

constexpr uint8_t kSelected = CKInterfaceButton::STATE_SELECTED, kPressed = CKInterfaceButton::STATE_PRESSED;
// Each mode is one bit of m_ui32Flags2, so a test can combine modes with | and use 0 for no mode.
constexpr uint32_t kNewGame = CKY6GameManager::FLAG2_SLOTS_EMPTY, kLoad = CKY6GameManager::FLAG2_SLOTS_USED,
                   kSave = CKY6GameManager::FLAG2_SLOTS_ALL;

// A 2D text that keeps what it was last given, narrow or localised.
class SummaryText : public CText2d {
public:
    // A null text is kept as an empty string, and the localised pointer is dropped, so m_Text and
    // m_pShown together describe the last call and not an older one. The base call then updates
    // the text object itself.
    void SetText(const char* a_szText) override {
        m_Text = a_szText ? a_szText : "";
        m_pShown = nullptr;
        CText2d::SetText(a_szText);
    }
    // Mirrors SetText: the narrow copy is cleared when a localised text arrives. Passing null
    // leaves both members empty, which is how a cleared title looks to the tests.
    void SetLocText(CKLocText* a_pText) override {
        m_Text.clear();
        m_pShown = a_pText;
        CText2d::SetLocText(a_pText);
    }
    std::string m_Text;
    CKLocText* m_pShown = nullptr;
};

// Counts the movie buttons pressed by label.
class PressCountingPlayer : public IdlePlayer {
public:
    // Records the label and presses nothing. The second argument is ignored, so the tests compare
    // labels and the number of presses.
    void PressButtonLabel(int32_t a_i32Label, uint32_t) override { m_Pressed.push_back(a_i32Label); }
    std::vector<int32_t> m_Pressed;
};

// A structure whose levels the test lists.
class Structure : public CKY6GameStructure {
public:
    using CKY6GameStructure::m_GameLevels;
};

// Copies just the counted part of the manager's array. Setting m_ui32NextMenuCount to 0 is
// therefore enough to empty the result, even if old menu numbers remain in the array.
std::vector<uint8_t> NextMenus(const CKY6GameManager& a_Game) {
    return std::vector<uint8_t>(a_Game.m_NextMenus, a_Game.m_NextMenus + a_Game.m_ui32NextMenuCount);
}

// ------------------------------------------------------------------ the load/save page

class LoadSavePageTest : public GameMenusFixture {
protected:
    // The slots take widgets 0 to 4, so the way back is the sixth button, at index 5. The order in
    // which SetUp appends m_Buttons must keep it there.
    static constexpr uint8_t kBackWidget = 5;
    // The number has no meaning of its own; it must just match the label that the player records
    // when the element is triggered.
    static constexpr int32_t kElementLabel = 7;

    // Builds by hand what the page works on: a movie with its first element, the linked texts, six
    // widgets and five slot profiles. No slot is marked as used here; a test that needs used slots
    // calls InUse.
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        m_pPlayer = new PressCountingPlayer();
        m_Movie.SetPlayer(m_pPlayer);
        m_Element.m_pMovie = &m_Movie;
        m_Element.m_i32Label = kElementLabel;
        m_Page.m_apElements[0] = &m_Element;
        // The page writes its texts through these links, so m_Links at the same LINK_ index shows
        // what it wrote.
        for (uint32_t i = 0; i < CKY6MenuLoadSave::kLinkCount; ++i) m_Page.m_aLinks[i] = {nullptr, &m_Links[i]};
        for (CKInterfaceButton& rButton : m_Buttons) {
            // The owner ties the button to the page, and the append order gives the widget index:
            // m_Buttons[3] is widget 3, the button of slot 3.
            rButton.m_pOwner = &m_Page;
            m_Page.m_apWidgets.Append(&rButton);
        }
        for (int i = 0; i < CKY6MenuLoadSave::kSlotCount; ++i) {
            // Every slot gets a state of its own but shares one structure. What a profile has done
            // is thus kept per slot, while the modules that can be finished are common to all
            // five.
            m_Slots[i].m_pGameState = &m_States[i];
            m_States[i].m_pGameStructure = &m_Structure;
            m_Game.m_pSlotPlayers[i] = &m_Slots[i];
        }
        m_Level.m_i32LevelNumber = 1;
        // Both spawn points lie in the same level, so the linked name object set on the next line
        // is what tells them apart in the location test.
        m_Named.m_pGameLevel = m_Unnamed.m_pGameLevel = &m_Level;
        m_Named.m_pLinkedObject = &m_PlaceName;
    }
    // The slots, states and buttons are members of the test object, not heap objects the page or
    // manager could own. They are detached before the page is released and the base teardown runs.
    void TearDown() override {
        for (CKY6Player*& rSlot : m_Game.m_pSlotPlayers) rSlot = nullptr;
        for (CKY6Player& rSlot : m_Slots) rSlot.m_pGameState = nullptr;
        // The location test points this at an array on its own stack, which no longer exists when
        // TearDown runs, so the pointer and the count must be cleared together.
        m_Game.m_pGameStates = nullptr;
        m_Game.m_ui32GameStateCount = 0;
        // Emptying the list first means that Release finds no widget that belongs to this fixture.
        m_Page.m_apWidgets.SetCount(0);
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    // Clears all slots before marking the listed ones, so the list is the exact set of used slots
    // and not an addition to an earlier call.
    void InUse(std::initializer_list<int> a_Slots) {
        for (CKY6Player& rSlot : m_Slots) rSlot.m_bSlotInUse = 0;
        for (int i : a_Slots) m_Slots[i].m_bSlotInUse = 1;
    }
    // The result is in widget order: entries 0 to 4 are the slots and entry 5 is the way back.
    std::vector<bool> Disabled() const {
        std::vector<bool> disabled;
        for (const CKInterfaceButton& rButton : m_Buttons) disabled.push_back(rButton.IsDisabled());
        return disabled;
    }
    // Collects the narrow texts alone. A link that was last given a localised text reads as an
    // empty string here and has to be checked through m_pShown.
    std::vector<std::string> Summary() const {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < CKY6MenuLoadSave::kSummaryLinks; ++i) texts.push_back(m_Links[i].m_Text);
        return texts;
    }
    bool Shown(uint32_t a_ui32Link) const { return (m_Links[a_ui32Link].m_ui8Flags & CObject2dBase::FLAG_VISIBLE) != 0; }

    CKY6MenuLoadSave m_Page;
    PressCountingPlayer* m_pPlayer = nullptr;
    CKFlashMessageOut m_Element;
    SummaryText m_Links[CKY6MenuLoadSave::kLinkCount];
    CKInterfaceButton m_Buttons[6];
    CKY6Player m_Slots[CKY6MenuLoadSave::kSlotCount];
    CKY6GameState m_States[CKY6MenuLoadSave::kSlotCount];
    Structure m_Structure;
    CKGameLevel m_Level;
    CKGameSpawnPoint m_Named, m_Unnamed;
    CKLocText m_PlaceName;
};

// With slots 1 and 3 in use, a new game disables those two, loading disables the empty 0, 2 and 4,
// and saving disables none. When several mode bits are set, new game wins over load and load over
// save.
TEST_F(LoadSavePageTest, EachModeLetsOnlyItsSlotsBeTakenAndShowsItsOwnObjects) {
    InUse({1, 3});
    const struct {
        uint32_t flags;
        std::vector<bool> disabled;  // the five slots, then the way back (never the page's)
        bool loadObjects;
    } cases[] = {
        {kNewGame, {false, true, false, true, false, false}, false},
        {kLoad, {true, false, true, false, true, false}, true},
        {kSave, {false, false, false, false, false, false}, false},
        // Bit 9 goes first, then bit 10.
        {kNewGame | kLoad | kSave, {false, true, false, true, false, false}, false},
        {kLoad | kSave, {true, false, true, false, true, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The mode must be set before Open, because the expectations are read straight after
        // opening.
        m_Game.m_ui32Flags2 = c.flags;
        Open(&m_Page);
        EXPECT_EQ(Disabled(), c.disabled);
        EXPECT_EQ(Shown(CKY6MenuLoadSave::LINK_LOAD_ONLY), c.loadObjects);
        EXPECT_EQ(Shown(CKY6MenuLoadSave::LINK_NOT_LOAD), !c.loadObjects);
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    }
    // Without a mode the slots keep the states they open with.
    m_Game.m_ui32Flags2 = 0;
    Open(&m_Page);
    // The last case left slots 0, 2 and 4 disabled. Six enabled buttons here show that this does
    // not carry over into an opening without a mode.
    EXPECT_EQ(Disabled(), std::vector<bool>(6, false));
    EXPECT_FALSE(Shown(CKY6MenuLoadSave::LINK_LOAD_ONLY));
}

TEST_F(LoadSavePageTest, OpeningClearsTheChoiceAndKeepsTheDataTitleForTheModesThatShowIt) {
    CKLocText title;
    // The qualified call goes past the recording override, so the title is in place like loaded
    // data while m_pShown stays null. A later value in m_pShown must then come from the page.
    m_Links[CKY6MenuLoadSave::LINK_TITLE].CText2d::SetLocText(&title);
    // Every flag starts at 1 and the selection at 4, so that a reset which skips one of them is
    // noticed.
    m_Page.m_bBack = m_Page.m_bSlotAction = m_Page.m_bChoice2 = m_Page.m_bTriggerPending = 1;
    m_Page.m_i32Selected = 4;
    m_Game.m_ui32Flags2 = kLoad;
    Open(&m_Page);
    EXPECT_EQ(m_Page.m_i32Selected, 0);
    EXPECT_EQ(m_Page.m_bBack + m_Page.m_bSlotAction + m_Page.m_bChoice2 + m_Page.m_bTriggerPending, 0);
    // The page has to hold on to the title itself, because load mode clears the link. Without this
    // pointer the later opening in save mode would have nothing to put back.
    EXPECT_EQ(m_Page.m_pTitleText, &title);
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_TITLE].m_Text, "") << "load mode has no title";
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_TITLE].m_pShown, nullptr);
    m_Game.m_ui32Flags2 = kSave;
    Open(&m_Page);
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_TITLE].m_pShown, &title) << "the title comes back";
}

TEST_F(LoadSavePageTest, TheSummaryShowsTheSelectedUsedSlotsProfile) {
    InUse({2});
    CKY6Player& rProfile = m_Slots[2];
    // 3725.9 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds; the fraction is dropped,
    // not rounded, which gives "1 : 2 : 5".
    rProfile.m_fPlayTime = 3725.9f;
    rProfile.m_i32Coins = 12;
    rProfile.m_i32CoinsTotal = 345;
    rProfile.m_i32EnemiesBeaten = 6;
    rProfile.m_i32Best = 78;
    rProfile.m_ui8SkillA = 2;
    rProfile.m_ui8SkillB = 3;
    rProfile.m_ui8StartLives = 4;
    m_States[2].m_pSpawnPoint = &m_Named;
    // Four modules the game can finish (one not defined by the game, one never scored do
    // not count); the profile has done two of them, and a third only in the world.
    CKGameModule modules[6];
    for (int i = 0; i < 6; ++i) {
        // Module 4 lacks the defined bit and module 5 is not scored, so of the six modules just 0
        // to 3 count towards the total.
        modules[i].m_ui32Flags = i == 4 ? 0 : CKIdentifiedObject::kDefinedBit;
        modules[i].m_bScored = i == 5 ? 0 : 1;
        m_Level.m_Modules.Append(&modules[i]);
        // The entries are added in the same order as the modules, so byte i of the state's list 2
        // belongs to modules[i].
        m_States[2].AddEntry2(&modules[i]);
    }
    m_Structure.m_GameLevels.Append(&m_Level);
    // Marks modules 0, 2, 4 and 5 as done in the profile. Since 4 and 5 do not count, 2 of 4
    // remain and the completion is 50.
    for (int i : {0, 2, 4, 5}) m_States[2].List(2).m_Bytes[i] = 1;
    // This sets the bit on the module in the world, not in the profile's state. If the page read
    // the module instead of the state, the expected 50 would change.
    modules[1].SetDoneBit(true);
    m_Game.m_ui32Flags2 = kLoad;
    Open(&m_Page);
    // Phase 1 is the call after the state change, the one at which the page takes over the
    // selection and rewrites the summary.
    m_Page.OnButton(2, kSelected, 1);
    EXPECT_EQ(m_Page.m_i32Selected, 2);
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_LOCATION].m_pShown, &m_PlaceName);
    // 2 of 4: "50/100"; skill A is the profile's outside the contest.
    EXPECT_EQ(Summary(), (std::vector<std::string>{"", "50/100", "1 : 2 : 5", "12", "6", "0 / 0 ", "78", "2", "3", "4",
                                                   "345"}));
    // The modules are locals of this test, so the level must forget them before they go out of
    // scope.
    m_Structure.m_GameLevels.SetCount(0);
    m_Level.m_Modules.SetCount(0);
}

// Covers both ends of the percentage: a total of zero must give 0 without a division, and 2 of 3,
// or 66.7, must give 67 where cutting off would give 66.
TEST_F(LoadSavePageTest, TheCompletionRoundsAndNothingToFinishCountsAsNothingDone) {
    InUse({0});
    CKGameModule modules[3];
    for (CKGameModule& rModule : modules) {
        rModule.m_ui32Flags = CKIdentifiedObject::kDefinedBit;
        rModule.m_bScored = 1;
        m_States[0].AddEntry2(&rModule);
    }
    // Two entries are already done while the structure still has no level. The total comes from
    // the structure's levels, not from the entries in the state, so the first result is 0.
    m_States[0].List(2).m_Bytes[0] = m_States[0].List(2).m_Bytes[1] = 1;
    m_Game.m_ui32Flags2 = kLoad;
    Open(&m_Page);
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_COMPLETION].m_Text, "0/100") << "the structure has no module to finish";
    for (CKGameModule& rModule : modules) m_Level.m_Modules.Append(&rModule);
    m_Structure.m_GameLevels.Append(&m_Level);
    // The selection has not changed, so the summary is refreshed directly to pick up the modules
    // just added.
    m_Page.RefreshSummary();
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_COMPLETION].m_Text, "67/100");
    m_Structure.m_GameLevels.SetCount(0);
    m_Level.m_Modules.SetCount(0);
}

// The page is not opened here, so RefreshSummary works on the selection the page is built with,
// which has to be slot 0, the one used slot.
TEST_F(LoadSavePageTest, TheLocationFallsBackOnTheGamesFirstStateAndNamesOnlyANamedSpawnPoint) {
    InUse({0});
    CKY6GameState first;
    CKGameState* apStates[1] = {&first};
    m_Game.m_pGameStates = apStates;
    m_Game.m_ui32GameStateCount = 1;
    SummaryText& rLocation = m_Links[CKY6MenuLoadSave::LINK_LOCATION];
    // The fallback depends on a missing spawn point, not on a missing name. In the third row the
    // slot has its own unnamed point, so the error text is shown even though the first state's
    // point has a name.
    const struct {
        CKGameSpawnPoint* own;
        CKGameSpawnPoint* first;
        bool named;
    } cases[] = {
        {&m_Named, &m_Unnamed, true},
        {nullptr, &m_Named, true},  // no spawn point of its own: the first state's
        {&m_Unnamed, &m_Named, false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        m_States[0].m_pSpawnPoint = c.own;
        first.m_pSpawnPoint = c.first;
        m_Page.RefreshSummary();
        EXPECT_EQ(rLocation.m_pShown, c.named ? &m_PlaceName : nullptr);
        // The last character is written as the byte 0xE9, which is é in Latin-1. The escape keeps
        // the comparison independent of the encoding in which this source is saved.
        EXPECT_EQ(rLocation.m_Text, c.named ? "" : "Erreur : Pas de nom associ\xE9");
    }
}

TEST_F(LoadSavePageTest, AnEmptySlotOrTheWayBackShowsDashesEverywhere) {
    InUse({1});
    m_Slots[1].m_i32Coins = 5;
    const std::vector<std::string> dashes(CKY6MenuLoadSave::kSummaryLinks, "---");
    m_Game.m_ui32Flags2 = kSave;
    Open(&m_Page);
    EXPECT_EQ(Summary(), dashes) << "slot 0 is empty";
    // The disabled state is passed by hand, as save mode does not disable slot 1. Selecting it
    // still replaces the dashes with the profile's 5 coins.
    m_Page.OnButton(1, CKInterfaceButton::STATE_DISABLED_SELECTED, 1);
    EXPECT_EQ(m_Links[CKY6MenuLoadSave::LINK_COINS].m_Text, "5") << "a disabled slot is summed up too";
    m_Page.OnButton(kBackWidget, kSelected, 1);
    EXPECT_EQ(m_Page.m_i32Selected, CKY6MenuLoadSave::kNoSelection);
    EXPECT_EQ(Summary(), dashes);
    // Slot 1 is in use and would show its coins, so the remaining dashes prove that phase 2 left
    // the selection of the way back in place.
    m_Page.OnButton(1, kSelected, 2);
    EXPECT_EQ(Summary(), dashes) << "only the phase after the change counts";
}

TEST_F(LoadSavePageTest, APressedSlotBecomesTheManagersSlotAndTheWayBackIsReported) {
    m_Game.m_ui32Flags2 = kSave;
    Open(&m_Page);
    // -1 is no slot index, so any write by the page shows up.
    m_Game.m_i32CurrentSlot = -1;
    m_Page.OnButton(3, kPressed, 2);
    EXPECT_EQ(m_Game.m_i32CurrentSlot, -1);
    m_Page.OnButton(3, kPressed, 1);
    EXPECT_EQ(m_Page.m_i32Selected, 3);
    EXPECT_EQ(m_Game.m_i32CurrentSlot, 3);
    EXPECT_EQ(m_Page.m_bBack, 0);
    // The way back sets m_bBack and clears the selection, but the slot pressed before stays with
    // the manager. Code that reads m_i32CurrentSlot must therefore not take it as a sign that a
    // slot was chosen.
    m_Page.OnButton(kBackWidget, kPressed, 1);
    EXPECT_EQ(m_Page.m_bBack, 1);
    EXPECT_EQ(m_Page.m_i32Selected, CKY6MenuLoadSave::kNoSelection);
    EXPECT_EQ(m_Game.m_i32CurrentSlot, 3) << "the way back leaves the manager's slot";
}

// The command needs a used slot under the selection and any mode but load; no mode at all is
// enough, as the third row shows. The way back fails because selecting it leaves no slot selected.
TEST_F(LoadSavePageTest, TheSlotCommandActsOnlyOnAUsedSelectedSlotOutsideLoadMode) {
    InUse({2});
    const struct {
        uint32_t flags;
        uint8_t selected;
        bool acts;
    } cases[] = {
        {kSave, 2, true},
        {kNewGame, 2, true},
        {0, 2, true},
        {kLoad, 2, false},
        {kSave, 1, false},  // an empty slot
        {kSave, kBackWidget, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << int(c.selected));
        m_Game.m_ui32Flags2 = c.flags;
        Open(&m_Page);
        m_Page.OnButton(c.selected, kSelected, 1);
        // Reset after the selection and before the frames, so that a 2 found later can come from
        // the command alone.
        m_Game.m_i32CurrentSlot = -1;
        Frame(&m_Page);
        EXPECT_EQ(m_Page.m_bSlotAction, 0) << "not without the command";
        Tap(&m_Page, CKY6MenuLoadSave::kSlotCommand);
        EXPECT_EQ(m_Page.m_bSlotAction, c.acts ? 1 : 0);
        EXPECT_EQ(m_Game.m_i32CurrentSlot, c.acts ? 2 : -1);
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    }
}

// The state of the game decides first: in play the next menu is 42 whether or not the way back was
// taken. In the front end m_bBack chooses between 41 and 8.
TEST_F(LoadSavePageTest, TheCommitLeadsToTheRestMenuInPlayTheMainMenuBackElseTheGamePage) {
    const struct {
        uint8_t mainState;
        bool back;
        uint8_t next;
    } cases[] = {
        {CKCommonGameManager::MAIN_PLAY, true, 42},
        {CKCommonGameManager::MAIN_PLAY, false, 42},
        {CKCommonGameManager::MAIN_FRONT_END, true, 41},
        {CKCommonGameManager::MAIN_FRONT_END, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mainState) << " " << c.back);
        Open(&m_Page);
        m_Game.m_MainStates.m_ui8Current = c.mainState;
        // Set after Open, because opening clears m_bBack.
        m_Page.m_bBack = c.back ? 1 : 0;
        m_Game.m_ui32NextMenuCount = 0;
        Frame(&m_Page);
        EXPECT_TRUE(NextMenus(m_Game).empty()) << "nothing before the commit";
        // The page waits for this message flag. The frame before it must queue nothing, and the
        // frame after it exactly one menu.
        m_Page.m_aui8MessageFlags[CKMenuBase::kCommitFlag] = 1;
        Frame(&m_Page);
        EXPECT_EQ(NextMenus(m_Game), std::vector<uint8_t>{c.next});
    }
}

// In the front end the element's label is pressed within the call itself. In play the call merely
// sets m_bTriggerPending, and a later frame does the press once the movie has left its transition.
TEST_F(LoadSavePageTest, FinishingTriggersTheFirstElementAtOnceOrInPlayOnceTheTransitionIsOver) {
    Open(&m_Page);
    m_Game.m_MainStates.m_ui8Current = CKCommonGameManager::MAIN_FRONT_END;
    m_Page.TriggerElement();
    EXPECT_EQ(m_pPlayer->m_Pressed, std::vector<int32_t>{kElementLabel});

    m_pPlayer->m_Pressed.clear();
    m_Game.m_MainStates.m_ui8Current = CKCommonGameManager::MAIN_PLAY;
    m_Page.TriggerElement();
    EXPECT_TRUE(m_pPlayer->m_Pressed.empty());
    EXPECT_EQ(m_Page.m_bTriggerPending, 1);
    // With the movie in transition the frame must keep the request pending; dropping it would lose
    // the press expected after SetOpen.
    m_Movie.SetInTransition();
    Frame(&m_Page);
    EXPECT_TRUE(m_pPlayer->m_Pressed.empty()) << "the movie is still in its transition";
    m_Movie.SetOpen();
    Frame(&m_Page);
    EXPECT_EQ(m_pPlayer->m_Pressed, std::vector<int32_t>{kElementLabel});
    EXPECT_EQ(m_Page.m_bTriggerPending, 0);
    // One more frame with the movie still open shows that clearing the pending flag prevents a
    // second press.
    Frame(&m_Page);
    EXPECT_EQ(m_pPlayer->m_Pressed.size(), 1u) << "once";
}

// ------------------------------------------------------------------ the game page

class StoryPageTest : public GameMenusFixture {
protected:
    // Sets up two profiles, each with its own state, on one structure. The spare profile stands
    // for the last save and the current one for the game being played.
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        m_Current.m_pGameState = &m_CurrentState;
        m_Spare.m_pGameState = &m_SpareState;
        m_CurrentState.m_pGameStructure = m_SpareState.m_pGameStructure = &m_Structure;
        m_Game.m_pCurrentPlayer = &m_Current;
        m_Game.m_pSparePlayer = &m_Spare;
        m_Game.m_pGameStructure = &m_Structure;
        m_Level.m_i32LevelNumber = 4;
        m_Saved.m_pGameLevel = &m_Level;
        m_Saved.m_i32Sector = 2;
    }
    // The manager and the profiles point at members of this test object, so these pointers are
    // cleared before the base teardown uses the manager.
    void TearDown() override {
        m_Game.m_pCurrentPlayer = m_Game.m_pSparePlayer = nullptr;
        m_Game.m_pGameStructure = nullptr;
        m_Current.m_pGameState = m_Spare.m_pGameState = nullptr;
        m_Page.m_apWidgets.SetCount(0);
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    CKY6MenuStory m_Page;
    CKY6Player m_Current, m_Spare;
    CKY6GameState m_CurrentState, m_SpareState;
    Structure m_Structure;
    CKGameLevel m_Level;
    CKGameSpawnPoint m_Saved, m_Reached;
};

// Opening copies the spare profile over the current one: 40 coins become 9 and the reached spawn
// point becomes the saved one. The spare must keep its 9, which fixes the direction of the copy.
TEST_F(StoryPageTest, OpeningDropsTheProgressSinceTheLastSaveAndPutsTheSavedStateIntoTheWorld) {
    m_Spare.m_i32Coins = 9;
    m_SpareState.m_pSpawnPoint = &m_Saved;
    m_Current.m_i32Coins = 40;
    m_CurrentState.m_pSpawnPoint = &m_Reached;
    // The world starts at the reached point, so finding the saved one there later shows that the
    // copied state was also applied to the structure.
    m_Structure.SetCurrentSpawnPoint(&m_Reached);
    Open(&m_Page);
    EXPECT_EQ(m_Current.m_i32Coins, 9);
    EXPECT_EQ(m_CurrentState.m_pSpawnPoint, &m_Saved);
    EXPECT_EQ(m_Structure.GetCurrentSpawnPoint(), &m_Saved) << "the current profile's state is applied";
    EXPECT_EQ(m_Spare.m_i32Coins, 9);
}

TEST_F(StoryPageTest, TheTwoPlayerButtonIsEnabledEveryFrame) {
    CKInterfaceButton buttons[8];
    for (CKInterfaceButton& rButton : buttons) {
        rButton.m_pOwner = &m_Page;
        m_Page.m_apWidgets.Append(&rButton);
    }
    Open(&m_Page);
    // Disabled after opening, so it is the frame and not the opening that enables the button.
    // Disabling it again further down shows that this happens on later frames too.
    for (CKInterfaceButton& rButton : buttons) rButton.SetDisabled(true);
    Frame(&m_Page);
    EXPECT_FALSE(buttons[CKY6MenuStory::kTwoPlayersButton].IsDisabled());
    EXPECT_TRUE(buttons[0].IsDisabled()) << "the other buttons stay as they are";
    buttons[CKY6MenuStory::kTwoPlayersButton].SetDisabled(true);
    Frame(&m_Page);
    EXPECT_FALSE(buttons[CKY6MenuStory::kTwoPlayersButton].IsDisabled());
}

TEST_F(StoryPageTest, ItsButtonsChooseThePlayersOpenTheOptionsOrAskForTheMainMenu) {
    // This point lies in level 4, which is where the expected next level of button 7 comes from.
    m_Structure.SetCurrentSpawnPoint(&m_Saved);
    // In twoPlayers a 7 means unchanged, since the buttons write 0 or 1. The box answers 5 for yes
    // and 6 for no; -1 leaves it to the default, which is 6.
    const struct {
        uint8_t button;
        int answer;  // of the box, when it asks
        bool asks;
        uint8_t twoPlayers;
        std::vector<uint8_t> managerNext;
        bool pageNext;  // the page's own next menu, 41
        int32_t nextLevel;
    } cases[] = {
        {0, -1, false, 0, {}, false, -1},
        {1, -1, false, 7, {}, false, -1},
        {2, -1, false, 7, {}, false, -1},
        {3, -1, false, 7, {36}, false, -1},
        {4, -1, false, 7, {}, false, -1},
        {5, 5, true, 7, {}, true, -1},
        {5, 6, true, 7, {}, false, -1},
        {6, 5, true, 7, {}, true, -1},
        {6, -1, true, 7, {}, false, -1},  // the default is no
        {7, -1, false, 1, {}, false, 4},   // the current spawn point's level again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.button) << " " << c.answer);
        m_Game.m_bTwoPlayers = 7;
        m_Game.m_ui32NextMenuCount = 0;
        m_Game.m_i32NumNextLevel = -1;
        // The page is not closed between the rows, so the flag of an earlier yes has to be cleared
        // by hand.
        m_Page.m_ui32Flags &= ~CKMenuBase::FLAG_NEXT_MENU;
        m_Box.m_iAnswer = c.answer;
        m_Box.m_Asked.clear();
        m_Page.OnButton(c.button, kPressed, 1);
        ASSERT_EQ(m_Box.m_Asked.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(m_Box.m_Asked[0].text, m_ManagerTexts.At(CKY6MenuStory::kMainMenuQuestionText));
            EXPECT_EQ(m_Box.m_Asked[0].kind, 3);
            EXPECT_EQ(m_Box.m_Asked[0].defaultAnswer, 6);
        }
        EXPECT_EQ(m_Game.m_bTwoPlayers, c.twoPlayers);
        EXPECT_EQ(NextMenus(m_Game), c.managerNext);
        EXPECT_EQ((m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU) != 0, c.pageNext);
        // Compared just when the flag is set, because the menu number is not reset between the
        // rows and may still hold 41 from an earlier one.
        if (c.pageNext) EXPECT_EQ(m_Page.m_ui8NextMenu, 41);
        EXPECT_EQ(m_Game.m_i32NumNextLevel, c.nextLevel);
    }
    // Only a press counts, just after it.
    m_Game.m_bTwoPlayers = 7;
    // Button 0 would write 0 for a real press, so a remaining 7 shows that nothing happened. The
    // one pair skipped is a press in phase 1, which does act.
    for (int iPhase : {0, 1, 2})
        for (uint8_t ui8State : {0, 2, 4}) {
            if (iPhase == 1 && ui8State == kPressed) continue;
            m_Page.OnButton(0, ui8State, iPhase);
            EXPECT_EQ(m_Game.m_bTwoPlayers, 7) << iPhase << " " << int(ui8State);
        }
}

}  // namespace
}  // namespace gamemenuloadsave
