// The pages that open the game: the press-start screen with its attract loop, the main
// menu's buttons, the language screen's idle time and the controller notice; and the kind
// tests of the game pages.
#include <gtest/gtest.h>

#include "GameMenusFixture.h"
#include "core/runtime/CKGameLoop.h"
#include "game/menus/CKY6MenuLanguage.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "game/menus/CKY6MenuMain_PC.h"
#include "game/menus/CKY6MenuNunchuk.h"
#include "game/menus/CKY6MenuOptionOutGamePC.h"
#include "game/menus/CKY6MenuPauseStory.h"
#include "game/menus/CKY6MenuPressStart.h"
#include "game/menus/CKY6MenuStory.h"
#include "game/structure/CKY6Player.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "writers/platform/ByteWriter.h"
#include "writers/game/ProfileRecords.h"
#include "support/graphics/TableResolver.h"
#include "ui/flash/CKFlashText.h"
#include "ui/pages/CKInterfaceButton.h"

namespace gamemenus {
namespace {

// Drives the game's opening pages frame by frame on the shared fixture and checks what they leave
// in the page, the videos and the game manager. The kind tests need no fixture. The others derive
// one that sets up its page after the base SetUp and undoes its own links before the base
// TearDown, while everything they point to is still alive. Time advances in steps of 0.125 s,
// which a float holds exactly, so limits can be tested on the very frame they fall on. Press start
// and language both report the end of the title through this bit, which the tests clear before a
// further round.
constexpr uint32_t kDone = CKY6GameManager::FLAG2_START_SCREEN_DONE;

// ------------------------------------------------------------------ kinds

TEST(GameMenuKindsTest, EachPageAnswersItsOwnKindThePageBasesAndItsMenuId) {
    CKY6MenuMain main;
    CKY6MenuMain_PC mainPc;
    CKY6MenuPressStart pressStart;
    CKY6MenuLanguage language;
    CKY6MenuNunchuk nunchuk;
    CKY6MenuOptionOutGame options;
    CKY6MenuOptionOutGamePC optionsPc;
    CKY6MenuPauseStory pause;
    CKY6MenuLoadSave loadSave;
    CKY6MenuStory story;
    // One row per page: the id it must answer as its own, the menu number GetResult must return,
    // and further ids it must accept or refuse. The menu numbers are the ones pages use to name
    // each other: 36 is what the main menu's button 2 asks for, and 41 is where the controller
    // notice leads.
    const struct {
        CKMenuBase* page;
        uint32_t own;
        uint8_t menu;
        std::vector<uint32_t> alsoYes, alsoNo;
    } cases[] = {
        {&main, 23948, 0, {}, {33036}},
        // The platform's main menu is not taken for the main menu.
        {&mainPc, 33036, 41, {}, {23948}},
        {&pressStart, 27980, 23, {}, {}},
        {&language, 27340, 25, {}, {}},
        {&nunchuk, 30668, 34, {}, {}},
        {&options, 27788, 7, {}, {32076}},
        {&optionsPc, 32076, 36, {27788}, {}},
        {&pause, 27916, 18, {}, {}},
        {&loadSave, 27404, 2, {}, {}},
        {&story, 28556, 8, {}, {}},
    };
    // The refusals matter as much as the matches. The PC options page answers 27788, the plain
    // options page's id, but the plain page must not answer 32076, so that kinship runs one way.
    // The two main menus refuse each other in both directions.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.page->IsKindOf(c.own)) << c.own;
        for (uint32_t id : {4428u, 29452u, 12u}) EXPECT_TRUE(c.page->IsKindOf(id)) << c.own << " as " << id;
        for (uint32_t id : c.alsoYes) EXPECT_TRUE(c.page->IsKindOf(id)) << c.own << " as " << id;
        for (uint32_t id : c.alsoNo) EXPECT_FALSE(c.page->IsKindOf(id)) << c.own << " as " << id;
        EXPECT_EQ(c.page->GetResult(), c.menu) << c.own;
        // The id is packed from two numbers, the class index times 64 plus the category. For
        // example, 23948 is 374 * 64 + 12.
        EXPECT_EQ(c.page->GetClassIndex() * 64 + c.page->GetCategory(), c.own);
    }
    // These counts also fix the layout of a page's record: PressStartRecord below writes one link,
    // nine messages and three elements for the press-start page, so a changed count means a
    // changed record.
    EXPECT_EQ(pressStart.GetMessageCount(), 9);
    EXPECT_EQ(pressStart.GetElementCount(), 3);
    EXPECT_EQ(pressStart.GetLinkCount(), 1u);
    EXPECT_EQ(main.GetMessageCount(), 6);
    EXPECT_EQ(main.GetLinkCount(), 0u);
    // A page without links returns a null table, so callers must go by the count before they read
    // from it.
    EXPECT_EQ(main.GetLinks(), nullptr);
    EXPECT_EQ(loadSave.GetLinkCount(), 14u);
    EXPECT_EQ(loadSave.GetElementCount(), 1);
    EXPECT_EQ(loadSave.GetMessageCount(), 6);
    EXPECT_STREQ(loadSave.GetPageName(), "Menu Chargement/Sauvergarde");
    EXPECT_EQ(story.GetLinkCount(), 0u);
    EXPECT_STREQ(story.GetPageName(), "Menu Partie");
}

// ------------------------------------------------------------------ press start

class PressStartTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        m_Page.m_pText = &m_PageTexts.m_Accessor;
        m_Page.m_pVideo = &m_OwnVideo;
        m_Page.m_pFade = &m_Fade;
        m_Page.m_pFadeIn = &m_FadeIn;
        m_Page.m_pFadeOut = &m_FadeOut;
        m_Page.m_aLinks[0] = {nullptr, &m_Prompt};
        m_Page.m_apElements[CKY6MenuPressStart::kPromptElement] = &m_ElementText;
        // The two fade targets differ in alpha only, 0 against 255, so a test can tell from
        // m_Fade.m_TargetColour.a which of them the page has started.
        m_FadeIn.m_TargetColour = {0, 0, 0, 0};
        m_FadeOut.m_TargetColour = {0, 0, 0, 255};
        m_FadeOut.m_fFadeTime = m_FadeIn.m_fFadeTime = 1.0f;
        m_Game.m_pDemoVideo = &m_Attract;
        m_ElementText.m_pAccessor = &m_ElementTextHolder;
    }
    void TearDown() override {
        // The attract video is a member of this class and is destroyed before the base fixture's
        // m_Game, so the manager's pointer to it has to be cleared here, while both still exist.
        m_ElementText.m_pAccessor = nullptr;
        m_Game.m_pDemoVideo = nullptr;
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    // Opens the page and runs it until the attract video has just started.
    void UntilAttract() {
        // The assertions below only return from this helper when they fail. Callers therefore wrap
        // it in ASSERT_NO_FATAL_FAILURE, or the test would go on without a running attract video.
        Open(&m_Page);
        // 29.875 s make 239 frames, and the single frame after them is the 240th, which reaches
        // exactly 30 s. The video must start on that frame and not one earlier.
        Run(&m_Page, 30.0f - kStep);
        ASSERT_FALSE(m_Attract.Playing()) << "30 s are not yet over";
        Frame(&m_Page);
        ASSERT_TRUE(m_Attract.Playing());
    }
    // The attract text comes from the game manager's list, while the prompts come from the page's
    // own list. The two lists hold different objects, so comparing pointers is enough to tell
    // which text is shown.
    CKObject* AttractText() { return m_ManagerTexts.At(CKY6GameManager::kAttractText); }

    CKY6MenuPressStart m_Page;
    TextList m_PageTexts{3};
    Video m_OwnVideo, m_Attract;
    CColorizedScreenFx m_Fade;
    CColorizedScreenData m_FadeIn, m_FadeOut;
    ShownText m_Prompt;
    CKLocTextAccessor m_ElementTextHolder;  // where the element keeps its text
    CKFlashText m_ElementText;
};

TEST_F(PressStartTest, OpeningPlaysTheOwnVideoUnderThePromptAndTakesTheMenusFromPlayerZero) {
    // The bit is set beforehand so that the test can see the page clear it on opening and find it
    // set again after closing.
    m_Game.m_ui32Flags |= CKCommonGameManager::FLAG_MENUS_PLAYER0;
    Open(&m_Page);
    EXPECT_TRUE(m_OwnVideo.Playing());
    // Both bits are in the mask, so the comparison also proves that kKeepScene is clear.
    EXPECT_EQ(m_OwnVideo.m_ui32Flags & (CKVideo::kKeepScene | CKVideo::kKeepOtherLayer), CKVideo::kKeepOtherLayer);
    EXPECT_TRUE(m_Fade.IsActive());
    EXPECT_EQ(m_Fade.m_TargetColour.a, 0) << "the fade-in's target";
    // The page shows two prompts from one list: text 1 goes to the 2D text of link 0, and text 2
    // to the Flash element. The attract loop replaces them at different times, so later tests
    // check them separately.
    EXPECT_EQ(m_Prompt.m_pShown, m_PageTexts.At(1));
    EXPECT_EQ(m_ElementText.GetLocText(), m_PageTexts.At(2));
    EXPECT_EQ(m_Game.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER0, 0u);

    m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    EXPECT_FALSE(m_OwnVideo.Playing());
    EXPECT_FALSE(m_Fade.IsActive());
    EXPECT_NE(m_Game.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER0, 0u);
}

TEST_F(PressStartTest, AfterThirtyIdleSecondsTheAttractVideoTakesTheScreen) {
    ASSERT_NO_FATAL_FAILURE(UntilAttract());
    EXPECT_FALSE(m_OwnVideo.Playing());
    EXPECT_EQ(m_Attract.m_iPlays, 1);
    EXPECT_EQ(m_ElementText.GetLocText(), AttractText());
    EXPECT_EQ(m_Prompt.m_pShown, m_PageTexts.At(1)) << "link 0 keeps the prompt for now";
    EXPECT_FALSE(Flag2(kDone));
}

TEST_F(PressStartTest, TheAttractTextReachesLinkZero173SecondsIntoTheAttractVideo) {
    ASSERT_NO_FATAL_FAILURE(UntilAttract());
    // Every frame of the attract video counts; the first was the one that started it.
    const int iFrames = static_cast<int>(CKY6MenuPressStart::kAttractTextDelay / kStep);
    // Counting starts at 1 because UntilAttract has already run the first attract frame. After the
    // loop iFrames frames have been counted, which is exactly the delay, and the prompt must still
    // stand; the text changes on the frame after that.
    for (int i = 1; i < iFrames; ++i) Frame(&m_Page);
    EXPECT_EQ(m_Prompt.m_pShown, m_PageTexts.At(1));
    Frame(&m_Page);
    EXPECT_EQ(m_Prompt.m_pShown, AttractText());
    EXPECT_TRUE(m_Attract.Playing()) << "the video still plays";
}

TEST_F(PressStartTest, TheAttractVideoEndsByItselfOrByAKeyAndTheNextComesTenSecondsLater) {
    // Key 0 stands for no key at all: in that round the video is stopped by hand, as if it had run
    // out. The page and the videos live through all three rounds, hence the play count reset at
    // the top and the close at the bottom.
    for (uint32_t ui32Key : {0u, CKY6MenuPage::kValidateCommand, CKY6MenuPage::kStartCommand}) {
        SCOPED_TRACE(ui32Key);
        m_Attract.m_iPlays = 0;
        ASSERT_NO_FATAL_FAILURE(UntilAttract());
        // Opening the page has already played its own video, so the test compares with the count
        // at this point to see exactly one restart.
        const int iOwnPlays = m_OwnVideo.m_iPlays;
        if (ui32Key == 0) {
            m_Attract.Stop();
            Frame(&m_Page);
        } else {
            Command(ui32Key, true);
            Frame(&m_Page);
            Command(ui32Key, false);
        }
        EXPECT_FALSE(m_Attract.Playing());
        EXPECT_TRUE(m_OwnVideo.Playing());
        EXPECT_EQ(m_OwnVideo.m_iPlays, iOwnPlays + 1);
        EXPECT_EQ(m_ElementText.GetLocText(), m_PageTexts.At(2)) << "the element's prompt is back";
        EXPECT_TRUE(m_Fade.IsActive());
        // The wait counts from the frame that noticed the end: 79 frames here and one more make 80
        // frames of 0.125 s, which is 10 s. This pause is shorter than the first one of 30 s.
        Run(&m_Page, 10.0f - kStep);
        EXPECT_EQ(m_Attract.m_iPlays, 1);
        Frame(&m_Page);
        EXPECT_EQ(m_Attract.m_iPlays, 2) << "10 s after the end";
        EXPECT_FALSE(Flag2(kDone)) << "a key that ends the attract video does not end the title";
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
        // The second attract run has just begun. It is stopped here because UntilAttract checks in
        // the next round that the video is not playing before the 30 s are over.
        m_Attract.Stop();
    }
}

TEST_F(PressStartTest, APressEndsTheTitleOnceTheFadeOutIsDoneButNotDuringTheInputDelay) {
    const struct {
        const char* how;
        uint32_t command;  // 0: the movie's commit flag
    } cases[] = {{"validate", CKY6MenuPage::kValidateCommand}, {"start", CKY6MenuPage::kStartCommand},
                 {"commit", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        m_Game.m_ui32Flags2 = 0;
        Open(&m_Page);
        // Makes one press by either route. A command is held for one frame and released without a
        // frame of its own, so the release is seen by whichever frame comes next; the commit flag
        // is set anew for each press.
        auto press = [&] {
            if (c.command)
                Command(c.command, true);
            else
                m_Page.m_aui8MessageFlags[CKMenuBase::kCommitFlag] = 1;
            Frame(&m_Page);
            if (c.command) Command(c.command, false);
        };
        // This press lands on the first frame, 0.125 s after opening. The four frames that follow
        // bring the time to 0.5 s, so the second press arrives at 0.625 s, past the delay, and
        // they also let the page see the key released.
        press();
        EXPECT_EQ(m_Page.m_ui8State, CKY6MenuPressStart::STATE_WAITING) << "inside the 0.5 s input delay";
        Run(&m_Page, 0.5f);
        press();
        ASSERT_EQ(m_Page.m_ui8State, CKY6MenuPressStart::STATE_FADING_OUT);
        EXPECT_EQ(m_Fade.m_TargetColour.a, 255) << "the fade-out runs";
        // The alpha is written directly instead of waiting for the fade to run. The limit itself
        // does not count as done: at kFadeDoneAlpha the title must stay, and one step above it
        // must end.
        m_Fade.m_CurrentColour.a = CKY6MenuPressStart::kFadeDoneAlpha;
        Frame(&m_Page);
        EXPECT_FALSE(Flag2(kDone)) << "the fade is not through";
        m_Fade.m_CurrentColour.a = CKY6MenuPressStart::kFadeDoneAlpha + 1;
        Frame(&m_Page);
        EXPECT_TRUE(Flag2(kDone));
        m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    }
}

TEST_F(PressStartTest, WithoutItsOwnVideoAPressEndsTheTitleAtOnceAndTheAttractLoopStillRuns) {
    m_Page.m_pVideo = nullptr;
    Open(&m_Page);
    Run(&m_Page, 0.625f);
    Command(CKY6MenuPage::kStartCommand, true);
    Frame(&m_Page);
    Command(CKY6MenuPage::kStartCommand, false);
    Frame(&m_Page);
    EXPECT_TRUE(Flag2(kDone)) << "no fade to wait for";

    // The press above has already ended the title, so the bit is cleared before the page is opened
    // again. The last check then shows that the attract loop alone does not set it.
    m_Game.m_ui32Flags2 = 0;
    ASSERT_NO_FATAL_FAILURE(UntilAttract());
    m_Attract.Stop();
    Frame(&m_Page);
    Run(&m_Page, 10.0f);
    EXPECT_EQ(m_Attract.m_iPlays, 2);
    EXPECT_FALSE(Flag2(kDone));
}

// The page's record: the page base's record (no tables of its own in the data), then the
// press-start part. References index the resolver's table, -1 none.
std::vector<uint8_t> PressStartRecord(int32_t a_i32Video, int32_t a_i32Fade, int32_t a_i32FadeIn,
                                      int32_t a_i32FadeOut, int32_t a_i32Text, bool a_bCut = false) {
    // The order of the writes is the format, so a field added to the page has to be added here in
    // the same place. The numbers passed to Ref are positions in the table of the test below: 0
    // the game manager, 1 the movie, 7 the prompt text.
    testdata::ByteWriter w;
    w.Ref(0).Ref(1);  // game manager, movie
    w.U32(0);         // menu links
    // The prompt is the second half of the link, and the first half stays null, just as SetUp
    // builds it by hand.
    w.Ref(-1).Ref(7);  // class link 0: first, second
    w.U32(0).U32(0).U32(0);  // node animations, sprite animations, highlights
    for (int i = 0; i < 9; ++i) w.Ref(-1);  // messages
    for (int i = 0; i < 3; ++i) w.Ref(-1);  // elements
    w.U32(0);  // video cues
    w.U32(0);  // flags
    w.U32(0);  // widgets
    // The plain number after the four references lands in m_ui32Spare. A recognisable value shows
    // that it is read at its own place and does not shift the text reference behind it.
    w.Ref(a_i32Video).Ref(a_i32Fade).Ref(a_i32FadeIn).Ref(a_i32FadeOut).U32(0xABCD1234);
    // The cut record ends right before the text reference, so everything ahead of it is valid and
    // only the last read can fail.
    if (!a_bCut) w.Ref(a_i32Text);
    return w.bytes;
}

TEST_F(PressStartTest, ItsRecordFollowsTheBaseRecordAndABadOneLeavesThePageEmpty) {
    testdata::TableResolver table;
    // Positions 2 to 6 are the video, the fade, the fade-in data, the fade-out data and the text
    // list. The bad records below swap these numbers to put an object of the wrong kind in a
    // field.
    table.m_Objects = {&m_Game, &m_Movie, &m_OwnVideo, &m_Fade, &m_FadeIn, &m_FadeOut, &m_PageTexts.m_Accessor,
                       &m_Prompt};
    CKY6MenuPressStart page;
    int64_t i64Left = -1;
    ASSERT_TRUE(testdata::LoadObjectBytes(&page, 0, PressStartRecord(2, 3, 4, 5, 6), &table, &i64Left));
    // No bytes may be left over, which shows that the base part and the page's own part together
    // consume the whole record.
    EXPECT_EQ(i64Left, 0);
    EXPECT_EQ(page.m_pGameManager, &m_Game);
    EXPECT_EQ(page.m_pFlashUI, &m_Movie);
    EXPECT_EQ(page.m_aLinks[0].m_pSecond, &m_Prompt);
    EXPECT_EQ(page.m_pVideo, &m_OwnVideo);
    EXPECT_EQ(page.m_pFade, &m_Fade);
    EXPECT_EQ(page.m_pFadeIn, &m_FadeIn);
    EXPECT_EQ(page.m_pFadeOut, &m_FadeOut);
    EXPECT_EQ(page.m_ui32Spare, 0xABCD1234u);
    EXPECT_EQ(page.m_pText, &m_PageTexts.m_Accessor);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"a fade data where the video goes", PressStartRecord(4, 3, 4, 5, 6)},
        {"a video where the fade goes", PressStartRecord(2, 2, 4, 5, 6)},
        {"a text list where a fade data goes", PressStartRecord(2, 3, 6, 5, 6)},
        {"a movie where the texts go", PressStartRecord(2, 3, 4, 5, 1)},
        {"the text reference cut off", PressStartRecord(2, 3, 4, 5, 6, true)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        // The page is loaded with a good record before each bad one, so its fields are filled. The
        // nulls checked afterwards therefore prove that a failed load clears them, including the
        // game manager, movie and link, whose own part of the record was valid.
        ASSERT_TRUE(testdata::LoadObjectBytes(&page, 0, PressStartRecord(2, 3, 4, 5, 6), &table));
        EXPECT_FALSE(testdata::LoadObjectBytes(&page, 0, c.bytes, &table));
        EXPECT_EQ(page.m_pVideo, nullptr);
        EXPECT_EQ(page.m_pFade, nullptr);
        EXPECT_EQ(page.m_pFadeIn, nullptr);
        EXPECT_EQ(page.m_pFadeOut, nullptr);
        EXPECT_EQ(page.m_pText, nullptr);
        EXPECT_EQ(page.m_pGameManager, nullptr);
        EXPECT_EQ(page.m_pFlashUI, nullptr);
        EXPECT_EQ(page.m_aLinks[0].m_pSecond, nullptr);
    }
    page.Release();
}

// ------------------------------------------------------------------ main menu

class MainMenuTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        m_Game.m_pCurrentPlayer = &m_Profile;
        m_pSavedLoop = CKYellowPages::GetGameLoop();
        CKYellowPages::SetGameLoop(&m_Loop);
    }
    void TearDown() override {
        CKYellowPages::SetGameLoop(m_pSavedLoop);
        // The profile and the game loop are members of this class and go before the base fixture's
        // objects, so the links to them are undone first.
        m_Game.m_pCurrentPlayer = nullptr;
        m_Game.m_pMenuVideo = nullptr;
        // The button video test puts local buttons into the page and a local video into the
        // manager. Those objects are gone once the test body ends, so the pointers are dropped
        // before the page is released.
        m_Page.m_apWidgets.SetCount(0);
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    // Players and mode bits as a game left them.
    void Played() {
        // The values are chosen to differ from what a reset leaves, which is heroes 0 and 1 and
        // one player, so an omitted reset cannot pass unnoticed.
        m_Game.m_ui8HeroOfPlayer[0] = 7;
        m_Game.m_ui8HeroOfPlayer[1] = 8;
        m_Game.m_bTwoPlayers = 1;
        m_Game.m_ui32Flags2 = kResetBits | kKeptBit;
    }
    void ExpectPlayersReset(const char* a_szWhen) {
        EXPECT_EQ(m_Game.m_ui8HeroOfPlayer[0], 0) << a_szWhen;
        EXPECT_EQ(m_Game.m_ui8HeroOfPlayer[1], 1) << a_szWhen;
        EXPECT_EQ(m_Game.m_bTwoPlayers, 0) << a_szWhen;
    }
    static constexpr uint32_t kResetBits = (1u << 6) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 19) | (1u << 20);
    // Bit 12 lies outside the reset mask. It must survive every press, which shows that the reset
    // clears chosen bits and not the whole word.
    static constexpr uint32_t kKeptBit = 1u << 12;

    CKY6MenuMain_PC m_Page;
    CKY6Player m_Profile;
    CKGameLoop m_Loop;
    CKGameLoop* m_pSavedLoop = nullptr;
};

TEST_F(MainMenuTest, EveryPressStartsFromThePlayerResetThenDoesWhatItsButtonSays) {
    const struct {
        uint8_t button;
        uint32_t flags2;  // besides the kept bit 12
        std::vector<uint8_t> nextMenus;
    } cases[] = {
        {0, (1u << 6) | (1u << 9), {}},
        {1, (1u << 6) | (1u << 8) | (1u << 10), {}},
        {2, 0, {36}},
        {3, 1u << 19, {}},
        {4, 0, {}},
        {5, 0, {}},
        {6, 0, {}},
        {7, 0, {}},
        {200, 0, {}},  // no such widget: only the reset
    };
    // Played sets all the reset bits before each press, so a bit missing from the expected value
    // must have been cleared. Button 0, for example, starts with bits 6, 9, 10, 11, 19 and 20 and
    // must end with only 6 and 9 besides bit 12. Bit 8 for button 1 is not in the mask and can
    // only come from the press.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        Played();
        m_Game.m_ui32NextMenuCount = 0;
        m_Page.OnButton(c.button, CKInterfaceButton::STATE_PRESSED, 1);
        ExpectPlayersReset("after the press");
        EXPECT_EQ(m_Game.m_ui32Flags2, c.flags2 | kKeptBit);
        EXPECT_EQ(std::vector<uint8_t>(m_Game.m_NextMenus, m_Game.m_NextMenus + m_Game.m_ui32NextMenuCount),
                  c.nextMenus);
    }
    // Other states and phases do nothing at all.
    for (int iPhase : {0, 1, 2})
        for (uint8_t ui8State : {0, 2, 4}) {
            // State 4 in phase 1 is the press itself, so it is left out. In the eight other
            // combinations, two players still being set shows that not even the reset has run.
            if (iPhase == 1 && ui8State == 4) continue;
            Played();
            m_Page.OnButton(2, ui8State, iPhase);
            EXPECT_EQ(m_Game.m_bTwoPlayers, 1) << iPhase << " " << int(ui8State);
            EXPECT_EQ(m_Game.m_ui32Flags2, kResetBits | kKeptBit);
        }
}

TEST_F(MainMenuTest, ANewGameResetsTheProfileAndAsksForASave) {
    m_Profile.m_i32Coins = 55;
    m_Game.m_i32LevelChange = 0;
    m_Page.OnButton(0, CKInterfaceButton::STATE_PRESSED, 1);
    EXPECT_EQ(m_Profile.m_i32Coins, 0);
    EXPECT_EQ(m_Game.m_i32LevelChange, 1) << "the game manager's new game";
    EXPECT_TRUE(m_Game.IsBusy()) << "a save is requested";
    EXPECT_TRUE(m_Box.m_Asked.empty());
}

TEST_F(MainMenuTest, QuittingAsksFirstAndOnlyAYesQuits) {
    // -1 makes the box return its default, 6, which must not quit; only 5 does. That answer comes
    // last because m_Loop lives through all the rounds and nothing here takes a quit request back.
    for (int iAnswer : {-1, 6, 10, 5}) {
        SCOPED_TRACE(iAnswer);
        m_Box.m_iAnswer = iAnswer;
        m_Box.m_Asked.clear();
        Played();
        m_Page.OnButton(7, CKInterfaceButton::STATE_PRESSED, 1);
        ASSERT_EQ(m_Box.m_Asked.size(), 1u);
        EXPECT_EQ(m_Box.m_Asked[0].text, m_ManagerTexts.At(CKY6MenuMain::kQuitQuestionText));
        EXPECT_EQ(m_Box.m_Asked[0].kind, 3);
        EXPECT_EQ(m_Box.m_Asked[0].defaultAnswer, 6);
        EXPECT_EQ(m_Box.m_Asked[0].scale, 1.0f);
        EXPECT_EQ(m_Box.m_Asked[0].timeOut, -1.0f);
        EXPECT_EQ(m_Loop.GetQuitRequest() != 0, iAnswer == 5);
        ExpectPlayersReset("whatever the answer");
        EXPECT_EQ(m_Game.m_ui32NextMenuCount, 0u) << "the menu stays";
    }
}

TEST_F(MainMenuTest, OpeningResetsThePlayersAndTheLevelChange) {
    // The level change is set to 1, the value a new game gives it, so that opening the menu has
    // something to clear.
    Played();
    m_Game.m_i32LevelChange = 1;
    Open(&m_Page);
    ExpectPlayersReset("after the opening");
    EXPECT_EQ(m_Game.m_i32LevelChange, 0);
    EXPECT_EQ(m_Game.m_ui32Flags2, kKeptBit);
}

TEST_F(MainMenuTest, TheButtonVideoHoldsThePageUntilItEndsOrIsSkipped) {
    Video buttonVideo, menuVideo;
    CKInterfaceButton plain, withVideo;
    for (CKInterfaceButton* pButton : {&plain, &withVideo}) pButton->m_pOwner = &m_Page;
    withVideo.m_aStates[CKInterfaceButton::STATE_PRESSED].m_Videos.Append({&buttonVideo, nullptr});
    // Six entries of the same plain button fill positions 0 to 5, so the button with the video
    // becomes number 6, the one the presses below name.
    for (int i = 0; i < 6; ++i) m_Page.m_apWidgets.Append(&plain);
    m_Page.m_apWidgets.Append(&withVideo);
    m_Game.m_pMenuVideo = &menuVideo;
    Open(&m_Page);

    // Pressed without its video playing: nothing to wait for.
    m_Page.OnButton(6, CKInterfaceButton::STATE_PRESSED, 1);
    EXPECT_EQ(m_Page.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED, 0u);

    // The test starts the button's video itself, because the page only looks at whether it is
    // playing when the press arrives. This is also the menu video's first play, which the later
    // counts of 1 and 3 build on.
    menuVideo.Play(1, nullptr);
    buttonVideo.Play(1, nullptr);
    m_Page.OnButton(6, CKInterfaceButton::STATE_PRESSED, 1);
    EXPECT_FALSE(menuVideo.Playing());
    EXPECT_NE(m_Page.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED, 0u);
    Run(&m_Page, 1.0f);
    EXPECT_TRUE(buttonVideo.Playing());
    EXPECT_NE(m_Page.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED, 0u) << "held while the video plays";
    EXPECT_EQ(menuVideo.m_iPlays, 1);

    // The back command skips the video; the menu video comes back in the next frame.
    Command(CKMenuBase::kBackCommand, true);
    // Skipping takes two frames: this one stops the button's video, and the next finds it stopped,
    // restarts the menu video and unlocks the input.
    Frame(&m_Page);
    Command(CKMenuBase::kBackCommand, false);
    EXPECT_FALSE(buttonVideo.Playing());
    Frame(&m_Page);
    EXPECT_TRUE(menuVideo.Playing());
    EXPECT_EQ(m_Page.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED, 0u);

    // A video that ends by itself does the same.
    buttonVideo.Play(1, nullptr);
    m_Page.OnButton(6, CKInterfaceButton::STATE_PRESSED, 1);
    buttonVideo.Stop();
    Frame(&m_Page);
    // The third play: the test's own start, the return after the skip and the return now. One
    // frame is enough here, as the video had already stopped before it.
    EXPECT_EQ(menuVideo.m_iPlays, 3);
    EXPECT_EQ(m_Page.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED, 0u);
}

// ------------------------------------------------------------------ language

class LanguageTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
    }
    void TearDown() override {
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    CKY6MenuLanguage m_Page;
};

TEST_F(LanguageTest, ThirtySecondsWithoutADeviceUsedEndTheTitle) {
    EXPECT_EQ(m_Page.GetSelectedButton(0), 1);
    Open(&m_Page);
    // 240 frames reach exactly 30 s, and the title must still stand; the next frame ends it. The
    // press-start page differs, as its attract video starts on the 240th frame.
    Run(&m_Page, 30.0f);
    EXPECT_FALSE(Flag2(kDone)) << "30 s are not more than 30 s";
    Frame(&m_Page);
    EXPECT_TRUE(Flag2(kDone));
}

TEST_F(LanguageTest, AnyKeyStartsTheIdleTimeAgain) {
    Open(&m_Page);
    Run(&m_Page, 20.0f);
    // Command 20 is bound to key 30, since the fixture maps command c to key 10 + c.
    Command(20, true);  // a key no command of the page uses
    Frame(&m_Page);
    Command(20, false);
    // Without the restart the idle time would be 50 s by now. Counted from the key's frame it is
    // 29.875 s, still below the limit, and the 0.5 s that follow take it to 30.375 s.
    Run(&m_Page, 29.875f);
    EXPECT_FALSE(Flag2(kDone));
    Run(&m_Page, 0.5f);
    EXPECT_TRUE(Flag2(kDone));

    // Opening again starts from nothing.
    m_Game.m_ui32Flags2 = 0;
    Open(&m_Page);
    Run(&m_Page, 29.0f);
    EXPECT_FALSE(Flag2(kDone));
}

TEST_F(LanguageTest, ButtonOneEndsTheTitleAndClosingPutsTheChosenLanguageInForce) {
    Open(&m_Page);
    // Three near misses come first: the wrong button, the right button merely selected, and the
    // right button pressed but in phase 2. Only button 1 pressed in phase 1 may end the title.
    m_Page.OnButton(0, CKInterfaceButton::STATE_PRESSED, 1);
    m_Page.OnButton(1, CKInterfaceButton::STATE_SELECTED, 1);
    m_Page.OnButton(1, CKInterfaceButton::STATE_PRESSED, 2);
    EXPECT_FALSE(Flag2(kDone));
    m_Page.OnButton(1, CKInterfaceButton::STATE_PRESSED, 1);
    EXPECT_TRUE(Flag2(kDone));

    // The edited and applied settings start out different. The music volume is checked along with
    // the language to show that closing carries over more than the language alone.
    m_Game.m_AppliedSettings.m_i32Language = 0;
    m_Game.m_EditedSettings.m_i32Language = 3;
    m_Game.m_EditedSettings.m_fMusicVolume = 0.25f;
    m_Page.OnFrame(CKMenuBase::FRAME_CLOSE, 0);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_i32Language, 3);
    EXPECT_EQ(m_Game.m_AppliedSettings.m_fMusicVolume, 0.25f);
}

// ------------------------------------------------------------------ controller notice

class NunchukTest : public GameMenusFixture {
protected:
    void SetUp() override {
        GameMenusFixture::SetUp();
        Attach(&m_Page);
        for (int i = 0; i < 2; ++i) {
            // The pointers are shown first, so finding them hidden after the opening proves that
            // the page did it.
            m_aPointers[i].Show();
            m_Game.m_pPointerSprites[i] = &m_aPointers[i];
        }
    }
    void TearDown() override {
        // The pointer sprites belong to this class and are destroyed before m_Game, so the manager
        // must let go of them here.
        m_Game.m_pPointerSprites[0] = m_Game.m_pPointerSprites[1] = nullptr;
        m_Page.Release();
        GameMenusFixture::TearDown();
    }
    bool Left() const { return (m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU) != 0; }
    CKY6MenuNunchuk m_Page;
    ShownText m_aPointers[2];
};

TEST_F(NunchukTest, ItCannotBeLeftInItsFirstSecondThenAValidateOrFiveSecondsLeadToTheMainMenu) {
    Open(&m_Page);
    EXPECT_FALSE(m_aPointers[0].IsVisible());
    EXPECT_FALSE(m_aPointers[1].IsVisible());
    Command(CKMenuBase::kValidateCommand, true);
    Frame(&m_Page);
    Command(CKMenuBase::kValidateCommand, false);
    m_Page.m_aui8MessageFlags[CKMenuBase::kCommitFlag] = 1;
    Frame(&m_Page);
    // The two early attempts took frames 1 and 2, and these six bring the time to exactly 1 s. The
    // page must still be there, so early presses are not stored up for later; the commit at 1.125
    // s is the first that counts.
    Run(&m_Page, 0.75f);
    EXPECT_FALSE(Left()) << "inside the first second";
    m_Page.m_aui8MessageFlags[CKMenuBase::kCommitFlag] = 1;
    Frame(&m_Page);
    EXPECT_TRUE(Left());
    EXPECT_EQ(m_Page.m_ui8NextMenu, 41);

    // Opening again must drop the request to leave and restart the clock, or the check after 40
    // frames would fail. Exactly 5 s is not enough; the 41st frame leaves.
    Open(&m_Page);
    Run(&m_Page, 5.0f);
    EXPECT_FALSE(Left());
    Frame(&m_Page);
    EXPECT_TRUE(Left()) << "after 5 s";
    EXPECT_EQ(m_Page.m_ui8NextMenu, 41);
    m_aPointers[0].Show();
    Frame(&m_Page);
    EXPECT_FALSE(m_aPointers[0].IsVisible()) << "hidden in every frame";
}

}  // namespace
}  // namespace gamemenus
