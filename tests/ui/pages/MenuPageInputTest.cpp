// A page's input across frames: the players' menu commands through a real input manager
// move the selection over the page's buttons, press them, and leave the mouse pointer
// the last word while it rests over a button.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "PageFixture.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"
#include "support/devices/InputFakes.h"

namespace pagetest {
namespace {

using S = CKInterfaceButton::EDisplayState;
using namespace testdata;
constexpr uint8_t N = 255;
// Commands of a player's block.
constexpr uint32_t kDirection1 = 3, kDirection0 = 2, kDirection1Second = 9, kValidate = 4, kBack = 5, kSecondBack = 15;

class MenuPageInputTest : public PageFixture {
protected:
    // Buttons 0 to a_iCount - 1 in a row: direction 1 goes right, 0 left.
    void Row(int a_iCount, float a_fPress = 0.25f, bool a_bHold = false) {
        for (int i = 0; i < a_iCount; ++i) {
            ButtonLayout layout;
            layout.rect[0] = 0.1f * static_cast<float>(i);
            layout.rect[2] = layout.rect[0] + 0.05f;
            layout.rect[3] = 0.05f;
            layout.neighbours[0] = i > 0 ? static_cast<uint8_t>(i - 1) : N;
            layout.neighbours[1] = i + 1 < a_iCount ? static_cast<uint8_t>(i + 1) : N;
            layout.press = a_fPress;
            layout.hold = a_bHold;
            AddButton(layout);
        }
        GiveWidgets();
    }
    uint8_t Selected(int a_iPlayer = 0) const { return m_Page.m_aui8Selected[a_iPlayer]; }
};

TEST_F(MenuPageInputTest, AHeldDirectionStepsAtOnceThenEveryFifthOfASecondAndAgainAtOnceAfterARelease) {
    Row(8);
    OpenPage(6);
    ASSERT_EQ(States(), (std::vector<uint8_t>{S::STATE_SELECTED, 0, 0, 0, 0, 0, 0, 0}));

    // Frames of 0.1 s with direction 1 held: a step at 0, 0.2, 0.4 s.
    Command(kDirection1, true);
    std::vector<uint8_t> selections;
    for (int i = 0; i < 5; ++i) {
        Frame(0.1f);
        selections.push_back(Selected());
    }
    EXPECT_EQ(selections, (std::vector<uint8_t>{1, 1, 2, 2, 3}));

    // Released for a short frame, pressed again: the next step comes at once, not 0.2 s
    // after the last one. The pair's second command steps as well.
    Command(kDirection1, false);
    Frame(0.01f);
    EXPECT_EQ(Selected(), 3);
    Command(kDirection1Second, true);
    Frame(0.01f);
    EXPECT_EQ(Selected(), 4);
    // The timer counts from the frame of the step: 0.01 + 0.1 + 0.1 s before the next.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Selected(), 4);
    Frame(0.1f);
    EXPECT_EQ(Selected(), 5);
    EXPECT_EQ(State(3), S::STATE_NORMAL) << "the old selection is deselected";
    EXPECT_EQ(State(5), S::STATE_SELECTED);
}

TEST_F(MenuPageInputTest, InputWaitsHalfASecondAfterOpenAndWhileANextMenuIsRequested) {
    Row(3);
    OpenPage(0);
    Command(kDirection1, true);
    for (int i = 0; i < 4; ++i) {
        Frame(0.125f);
        ASSERT_EQ(Selected(), 0) << "frame " << i << " lies within the first half second";
    }
    Frame(0.125f);
    EXPECT_EQ(Selected(), 1);
    Command(kDirection1, false);
    Frame(0.125f);

    m_Page.SetNextMenu(7);
    Command(kDirection1, true);
    for (int i = 0; i < 4; ++i) Frame(0.125f);
    EXPECT_EQ(Selected(), 1) << "a requested next menu blocks the input";
    EXPECT_EQ(m_Page.m_ui8NextMenu, 7);

    // Opening again lifts the block (after the delay).
    Command(kDirection1, false);
    m_Page.m_aui8Start[0] = 1;
    OpenPage(5);
    Command(kDirection1, true);
    Frame(0.125f);
    EXPECT_EQ(Selected(), 2);
}

TEST_F(MenuPageInputTest, APlainButtonIsPressedForItsDurationAndAHeldValidateDoesNotPressItAgain) {
    Row(2, 0.25f);
    OpenPage();
    Command(kValidate, true);
    std::vector<uint8_t> states;
    for (int i = 0; i < 4; ++i) {
        Frame(0.125f);
        states.push_back(State(0));
    }
    EXPECT_EQ(states,
              (std::vector<uint8_t>{S::STATE_PRESSED, S::STATE_SELECTED, S::STATE_SELECTED, S::STATE_SELECTED}));

    Command(kValidate, false);
    Frame(0.125f);
    EXPECT_EQ(State(0), S::STATE_SELECTED);
    Command(kValidate, true);
    Frame(0.125f);
    EXPECT_EQ(State(0), S::STATE_PRESSED) << "released and pressed again, it presses again";

    // A disabled button takes no press.
    Command(kValidate, false);
    Frame(0.125f);
    Frame(0.125f);
    m_Buttons[0]->SetDisabled(true);
    EXPECT_EQ(State(0), S::STATE_DISABLED_SELECTED);
    m_Page.m_Buttons.clear();
    Command(kValidate, true);
    Frame(0.125f);
    EXPECT_TRUE(m_Page.m_Buttons.empty()) << "no request reached it";
    EXPECT_EQ(m_Page.m_afPressTimer[0], 0.0f);
}

TEST_F(MenuPageInputTest, AHoldButtonStaysPressedWhileHeldAndRunsItsPressWhenReleased) {
    Row(2, 0.25f, true);
    // Entering the pressed state asks for menu 9.
    m_Buttons[0]->m_aStates[S::STATE_PRESSED].m_NextMenus.Append(9);
    OpenPage();
    Command(kValidate, true);
    for (int i = 0; i < 4; ++i) {
        Frame(0.125f);
        ASSERT_EQ(State(0), S::STATE_PRESSED) << "frame " << i;
    }
    EXPECT_FALSE(m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU) << "a held press has not completed";

    Command(kValidate, false);
    Frame(0.125f);
    EXPECT_EQ(State(0), S::STATE_PRESSED) << "pressed for its duration after the release";
    Frame(0.125f);
    EXPECT_EQ(State(0), S::STATE_SELECTED);
    EXPECT_TRUE(m_Page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU);
    EXPECT_EQ(m_Page.m_ui8NextMenu, 109) << "the id went through the game manager's map";
}

TEST_F(MenuPageInputTest, NavigationStillRunsOnTheFrameAHoldButtonIsPressed) {
    Row(2, 0.25f, true);
    OpenPage();
    Command(kValidate, true);
    Command(kDirection1, true);
    Frame(0.125f);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(State(0), S::STATE_NORMAL) << "pressed, then deselected by the step";
}

TEST_F(MenuPageInputTest, AShortcutPressesItsButtonWhereverTheSelectionIs) {
    Row(3, 0.25f);
    m_Buttons[1]->m_ui8Shortcut = 7;
    m_Buttons[2]->m_ui8Shortcut = kBack;
    OpenPage();
    Command(7, true);
    Frame(0.125f);
    EXPECT_EQ(States(), (std::vector<uint8_t>{S::STATE_SELECTED, S::STATE_PRESSED, 0}));
    Frame(0.125f);
    EXPECT_EQ(States(), (std::vector<uint8_t>{S::STATE_SELECTED, S::STATE_NORMAL, 0}))
        << "not the player's selection: back to normal";
    Command(7, false);
    Frame(0.125f);

    // The back shortcut also answers the second back command.
    Command(kSecondBack, true);
    Frame(0.125f);
    EXPECT_EQ(State(2), S::STATE_PRESSED);
    Command(kSecondBack, false);
    Frame(0.125f);
    EXPECT_EQ(State(2), S::STATE_NORMAL);
    bool bAny = false;
    uint8_t ui8State = 0;
    float fHold = 0.0f;
    Command(kSecondBack, true);
    m_Input.BeginFrame(m_pTimer);
    EXPECT_EQ(m_Page.PollPlayerAction(0, kBack, &bAny, &ui8State, &fHold), 255);
    EXPECT_TRUE(bAny);
    EXPECT_EQ(ui8State, 255);
    EXPECT_EQ(m_Page.PollPlayerAction(0, kValidate, nullptr, nullptr, nullptr), 0) << "only the back command";
}

TEST_F(MenuPageInputTest, SkippedWidgetsPassTheStepOnButLoopsAndMissingNeighboursGoNowhere) {
    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 2>> links;  // neighbour in direction 1, skip flag
        uint8_t expected;
    } cases[] = {
        {"two skipped, then a plain one", {{1, 0}, {2, 1}, {3, 1}, {N, 0}}, 3},
        {"a loop of skipped widgets", {{1, 0}, {2, 1}, {1, 1}, {N, 0}}, 0},
        {"a chain ending on no neighbour", {{1, 0}, {2, 1}, {N, 1}, {N, 0}}, 0},
        {"a chain ending on an empty slot", {{1, 0}, {4, 1}, {N, 0}, {N, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Buttons.clear();
        m_Labels.clear();
        FreePtrArray(m_Page.m_apWidgets);
        for (size_t i = 0; i < c.links.size(); ++i) {
            ButtonLayout layout;
            layout.neighbours[1] = c.links[i][0];
            AddButton(layout);
        }
        GiveWidgets();
        m_Page.m_apWidgets.Append(nullptr);  // slot 4 is empty
        OpenPage();
        // Open clears the skip bits: the page sets them once the widgets are open.
        for (size_t i = 0; i < c.links.size(); ++i) m_Buttons[i]->SetSkipped(c.links[i][1] != 0);
        Command(kDirection1, true);
        Frame();
        Command(kDirection1, false);
        Frame();
        EXPECT_EQ(Selected(), c.expected);
    }
}

TEST_F(MenuPageInputTest, TwoPlayersOnOneWidgetKeepItSelectedForEachOther) {
    Row(3);
    m_Game.m_abMenuPlayer[1] = true;
    OpenPage();
    ASSERT_EQ(Selected(0), 0);
    ASSERT_EQ(Selected(1), 0);

    Command(kDirection1, true, 1);
    Frame();
    Command(kDirection1, false, 1);
    EXPECT_EQ(Selected(1), 1);
    EXPECT_EQ(Selected(0), 0);
    EXPECT_EQ(States(), (std::vector<uint8_t>{S::STATE_SELECTED, S::STATE_SELECTED, 0}))
        << "player 0 still has widget 0";

    Command(kDirection1, true, 0);
    Frame();
    Command(kDirection1, false, 0);
    EXPECT_EQ(States(), (std::vector<uint8_t>{S::STATE_NORMAL, S::STATE_SELECTED, 0}));
    Frame();

    // Both on widget 1: player 1 leaves it, player 0 keeps it.
    Command(kDirection0, true, 1);
    Frame();
    EXPECT_EQ(Selected(1), 0);
    EXPECT_EQ(States(), (std::vector<uint8_t>{S::STATE_SELECTED, S::STATE_SELECTED, 0}));
}

TEST_F(MenuPageInputTest, ThePointerOverAButtonWinsOverTheKeysUntilAKeyFreezesIt) {
    Row(3);
    // Button 2 lies under the pointer.
    m_Game.m_aFresh[0] = {0.22f, 0.03f};
    OpenPage();
    Frame();
    EXPECT_EQ(Selected(), 2) << "the pointer selects what it rests on";
    EXPECT_TRUE(m_Game.m_aSprites[0].IsVisible());
    EXPECT_FLOAT_EQ(m_Game.m_aSprites[0].m_afPosition[0], 0.22f);
    EXPECT_FLOAT_EQ(m_Game.m_aSprites[0].m_afPosition[1], 0.03f);

    // Without a position block to freeze, the pointer keeps the selection.
    Command(kDirection0, true);
    Frame();
    EXPECT_EQ(Selected(), 2);
    Command(kDirection0, false);
    Frame();

    // With the main player's position block in the input service, a menu key freezes it:
    // the pointer no longer points, and the key steps.
    CKService* pSavedService = CKYellowPages::GetSrvInput();
    WIN32_CKInputBlockPosition block;
    block.m_ui8Enabled = 1;
    block.m_afPosition[0] = 0.22f;
    block.m_afPosition[1] = 0.03f;
    {
        auto pService = std::make_unique<CKSrvInput>();  // takes the directory's slot
        Resolver resolver;
        const int32_t i32Block = resolver.Map(&block);
        ByteWriter record;
        record.U32(0).U32(0).U32(1).Ref(i32Block).F32(1.0f);
        ASSERT_TRUE(LoadFrom(pService.get(), record.bytes, &resolver));

        Frame();
        EXPECT_EQ(Selected(), 2) << "the block's pointer still rests on button 2";
        Command(kDirection0, true);
        Frame();
        EXPECT_TRUE(block.IsConsumed());
        EXPECT_EQ(Selected(), 1);
        EXPECT_FLOAT_EQ(m_Game.m_aKept[0].m_fX, -1.0f);
        pService->Release();
    }
    block.m_ui8Enabled = 0;
    CKYellowPages::SetSrvInput(pSavedService);
}

TEST_F(MenuPageInputTest, APageWithoutWidgetsReadsNoInput) {
    m_Game.m_aFresh[0] = {0.5f, 0.5f};
    OpenPage();
    Command(kDirection1, true);
    Frame();
    EXPECT_FALSE(m_Game.m_aSprites[0].IsVisible()) << "not even the pointer";
    EXPECT_EQ(m_Page.m_aui8Direction[0], N);
}

}  // namespace
}  // namespace pagetest
