// The scrolling menu on a page: its own focus moved by the page's directions over its
// items and arrows, the window scrolled by its arrows, the fades and slides of its items,
// the arrows growing and shrinking, the pointer on its items and arrows, and its record
// read byte by byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PageFixture.h"
#include "core/loading/RecordErrors.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "writers/platform/ByteWriter.h"
#include "ui/2d/CBillboard2d.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/pages/CKInterfaceScrollingMenu.h"

// Its own namespace: the suite is built in unity batches.
namespace pagetest::scrolling {
namespace {

using namespace testdata;
using B = CKInterfaceButton::EDisplayState;
using A = CKInterfaceScrollingMenu::EArrowState;
// In the tables of expected neighbours, 255 marks a direction in which the menu gives none of its
// own neighbours.
constexpr uint8_t N = 255;
// These are command numbers for Command(), not neighbour indices: kDirection0 sends command 2, yet
// the page then follows m_aui8Neighbours[0].
constexpr uint32_t kDirection0 = 2, kDirection1 = 3, kDirection2 = 0, kValidate = 4;
// Both values lie far above the item indices used here, at most 4, so Focus() can return either
// kind in one integer. They must stay consecutive because Focus() adds the arrow's index to the
// first.
constexpr int32_t kOnArrow0 = 100, kOnArrow1 = 101;

// A test calls BuildMenu first. Those that go through the page and its input then call GiveMenu
// and OpenPage, while the others open the menu themselves and step it with RunMenu. The page and
// the menu hold plain addresses of the fixture's members, so these must stay in place while frames
// run.
class ScrollingMenuTest : public PageFixture {
protected:
    // A menu of a_iItems buttons, a_iVisible of them in the window, running top to bottom.
    // Item i's label lies at x 0.1 to 0.3 and y 0.8 - 0.1 i to 0.85 - 0.1 i. Arrow state s
    // makes the main object 0.1 + 0.01 s square and the second object half as large; the
    // arrows grow at 0.4 a second, so a normal arrow takes two 0.125 s frames.
    void BuildMenu(int a_iItems, int a_iVisible) {
        for (int i = 0; i < a_iItems; ++i) {
            ButtonLayout layout;
            // Item 2, for example, has its top at 0.85 - 0.2 = 0.65 and its bottom at 0.6. Item 4
            // spans 0.40 to 0.45, which the pointer test relies on.
            const float fTop = 0.85f - 0.1f * static_cast<float>(i);
            layout.rect[0] = 0.1f, layout.rect[1] = fTop - 0.05f, layout.rect[2] = 0.3f, layout.rect[3] = fTop;
            m_Menu.m_apItems.Append(AddButton(layout));
        }
        // From here on the fields are set by hand to what a loaded record would otherwise supply.
        m_Menu.m_pOwner = &m_Page;
        // Arrow k owns parts 2k and 2k + 1, the main object first. The tests therefore read arrow
        // 1 from m_aArrows[2] and m_aArrows[3].
        for (int k = 0; k < CKInterfaceScrollingMenu::kArrowPartCount; ++k) m_Menu.m_apArrowParts[k] = &m_aArrows[k];
        m_Menu.m_i32Axis = 1;
        m_Menu.m_fScaleRate = 0.4f;
        for (int s = 0; s < CKInterfaceScrollingMenu::kArrowStateCount; ++s) {
            const float fSize = 0.1f + 0.01f * static_cast<float>(s);
            CKScrollArrowRecord& r = m_Menu.m_aArrowRecords[s];
            r.m_afSize[0][0] = r.m_afSize[0][1] = fSize;
            r.m_afSize[1][0] = r.m_afSize[1][1] = fSize / 2.0f;
            // The red channel carries the state's number, so a test can tell from a billboard's
            // colour which state's record it took. The alpha of 200 leaves room to see it scaled.
            r.m_aColours[0] = {static_cast<uint8_t>(s), 0, 0, 200};
        }
        m_Menu.m_i32VisibleCount = a_iVisible;
        // One spacing is two frames of sliding: the scroll speed of 0.4 covers 0.05 in 0.125 s.
        m_Menu.m_fSpacing = 0.1f;
        m_Menu.m_fArrowBase = 0.5f;
        // At 2.0 a second an item's alpha moves 0.25 a frame, so a full fade takes four frames.
        m_Menu.m_fAlphaRate = 2.0f;
        m_Menu.m_Scroll.m_fSpeed = 0.4f;
    }
    // The page holds the menu (widget 0), then the extra buttons.
    void GiveMenu() {
        // The menu must go in first, because the tests name widgets by their place in this list: 0
        // is the menu and 1 the first extra button.
        m_Page.m_apWidgets.Append(&m_Menu);
        // Buttons have to be in m_Extra before this call. Their addresses hold even if the vector
        // grows, since it stores pointers to them.
        for (auto& pButton : m_Extra) m_Page.m_apWidgets.Append(pButton.get());
    }
    // A key pressed for one frame, then released for one.
    void Press(uint32_t a_ui32Command) {
        // The frame with the key up makes the next call a new press instead of a held key. One
        // call thus moves every fade, slide and arrow on by two frames, or 0.25 s.
        Command(a_ui32Command, true);
        Frame();
        Command(a_ui32Command, false);
        Frame();
    }
    // The item with the focus, or kOnArrow0 / kOnArrow1.
    int32_t Focus() const {
        // The arrow is asked first, so m_i32Hovered counts only while no arrow has the focus.
        if (m_Menu.IsFocusOnArrow()) return kOnArrow0 + m_Menu.m_i32FocusArrow;
        return m_Menu.m_i32Hovered;
    }
    std::vector<uint8_t> ItemStates() const {
        std::vector<uint8_t> states;
        // Each slot must hold an item. A list loaded from a record can keep a null slot, which
        // this loop would dereference.
        for (int32_t i = 0; i < m_Menu.GetItemCount(); ++i) states.push_back(m_Menu.GetItem(i)->m_ui8State);
        return states;
    }
    // Steps the menu alone, without the page and its input, so nothing but the menu's own timing
    // changes between two checks.
    void RunMenu(int a_iFrames) {
        for (int i = 0; i < a_iFrames; ++i) m_Menu.Update(&m_Frame);
    }

    void SetUp() override {
        PageFixture::SetUp();
        // An eighth of a second is exact in binary, so fade steps of 2.0 * 0.125 = 0.25 add up to
        // 0 or 1 without rounding and can be compared with EXPECT_EQ.
        m_Frame.At(0.125f);
    }

    CKInterfaceScrollingMenu m_Menu;
    CBillboard2d m_aArrows[CKInterfaceScrollingMenu::kArrowPartCount];
    std::vector<std::unique_ptr<CKInterfaceButton>> m_Extra;
    std::vector<std::unique_ptr<Sprite>> m_ExtraLabels;
    inputtest::SetTimer m_Frame;
};

// With five items and a window of three, the first visible index runs from 0 to 5 - 3 = 2, so two
// presses on arrow 1 reach the end of the list.
TEST_F(ScrollingMenuTest, TheFocusWalksTheItemsOntoTheArrowWhosePressesScrollTheWindow) {
    BuildMenu(5, 3);
    GiveMenu();
    OpenPage();
    // An arrow shows only where items lie beyond the window: nothing comes before item 0, while
    // items 3 and 4 follow item 2.
    EXPECT_FALSE(m_Menu.IsArrowShown(0));
    EXPECT_TRUE(m_Menu.IsArrowShown(1));
    EXPECT_EQ(Focus(), 0);
    EXPECT_EQ(ItemStates(), (std::vector<uint8_t>{B::STATE_SELECTED, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(m_aArrows[2].m_afSize[0], 0.1f) << "arrow 1 has grown to its normal size";
    EXPECT_FALSE(m_aArrows[0].IsVisible());

    std::vector<int32_t> focus;
    // The third step goes to arrow 1 and not to item 3, because item 3 is outside the window.
    for (int i = 0; i < 3; ++i) {
        Press(kDirection1);
        focus.push_back(Focus());
    }
    EXPECT_EQ(focus, (std::vector<int32_t>{1, 2, kOnArrow1}));
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_SELECTED);
    EXPECT_EQ(ItemStates(), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(m_Page.m_aui8Selected[0], 0) << "the page never left the menu";

    // The arrow scrolls on by one item per press.
    Press(kValidate);
    // Both ends of the window are inclusive: 1 to 3 is three items. Item 0 now lies before it,
    // which brings up arrow 0.
    EXPECT_EQ(m_Menu.m_i32FirstVisible, 1);
    EXPECT_EQ(m_Menu.m_i32LastVisible, 3);
    EXPECT_TRUE(m_Menu.IsArrowShown(0));
    EXPECT_EQ(m_Menu.m_aui8ArrowState[0], A::ARROW_NORMAL);
    EXPECT_EQ(Focus(), kOnArrow1);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_SELECTED) << "back from pressed to selected";

    // At the end of the list the arrow goes and hands the focus to the last item.
    Press(kValidate);
    EXPECT_EQ(m_Menu.m_i32FirstVisible, 2);
    EXPECT_EQ(m_Menu.m_i32LastVisible, 4);
    EXPECT_EQ(Focus(), 4);
    EXPECT_EQ(ItemStates()[4], B::STATE_SELECTED);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_NORMAL);
    // A departing arrow counts as shown until it has shrunk to nothing, at 0.05 a frame, so it
    // needs these frames before the check.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(m_Menu.IsArrowShown(1));

    // Back towards the start: items 3 and 2, then arrow 0, which scrolls back.
    focus.clear();
    for (int i = 0; i < 3; ++i) {
        Press(kDirection0);
        focus.push_back(Focus());
    }
    // The window is 2 to 4 here, so item 2 is its first and the next step back meets arrow 0.
    EXPECT_EQ(focus, (std::vector<int32_t>{3, 2, kOnArrow0}));
    Press(kValidate);
    // The window is back at 1 to 3, which leaves item 4 beyond it and calls arrow 1 up again.
    EXPECT_EQ(m_Menu.m_i32FirstVisible, 1);
    EXPECT_TRUE(m_Menu.IsArrowShown(1));
}

TEST_F(ScrollingMenuTest, ThePageLeavesTheMenuOnlyFromItsOutermostElement) {
    BuildMenu(5, 3);
    // The numbers 10 to 13 stand for no real widget. No page runs in this test, so they only show
    // which neighbour came back.
    m_Menu.m_aui8Neighbours[0] = 10, m_Menu.m_aui8Neighbours[1] = 11;
    m_Menu.m_aui8Neighbours[2] = 12, m_Menu.m_aui8Neighbours[3] = 13;
    m_Menu.Open(true);
    ASSERT_EQ(Focus(), 0);
    struct Case {
        const char* where;
        uint8_t expected[5];  // directions 0 to 4
    };
    // Directions 0 and 2 lead out at the start of the list, 1 and 3 at its end.
    const Case atFirst{"first visible item, arrow 0 hidden", {10, N, 12, N, N}};
    const Case atMiddle{"middle item", {N, N, N, N, N}};
    // Item 2 is last in the window but not outermost, since arrow 1 comes after it, so no
    // direction leads out.
    const Case atLast{"last visible item, arrow 1 shown", {N, N, N, N, N}};
    const Case onArrow1{"arrow 1", {N, 11, N, 13, N}};
    auto expect = [this](const Case& c) {
        SCOPED_TRACE(c.where);
        // The casts to int make the message print a number, as a uint8_t would be streamed as a
        // character. Direction 4 has no neighbour set and must give 255.
        for (uint8_t d = 0; d < 5; ++d) EXPECT_EQ(m_Menu.GetNeighbour(d), c.expected[d]) << "direction " << int(d);
    };
    expect(atFirst);
    m_Menu.HoverItem(1);
    expect(atMiddle);
    m_Menu.HoverItem(2);
    expect(atLast);
    // This request puts the focus on arrow 1 here from item 2, and in the disabling test from item
    // 0, so it is not a step by one item.
    m_Menu.SetState(CKMenuBase::REQUEST_PREVIOUS);
    expect(onArrow1);

    // Scrolled to the end: arrow 1 is gone and the last item is the way out; arrow 0 is
    // shown, so the first item is not.
    m_Menu.ScrollTo(2);
    // Arrow sizes go up to 0.1 + 0.04 = 0.14, so three frames at 0.05 shrink an arrow to nothing
    // from whichever state it was in.
    RunMenu(3);
    ASSERT_EQ(Focus(), 4);
    expect({"last item with arrow 1 gone", {N, 11, N, 13, N}});
    // Item 2 is now the first of the window 2 to 4, where before the scroll it was the last.
    m_Menu.HoverItem(2);
    expect({"first visible item with arrow 0 shown", {N, N, N, N, N}});
}

TEST_F(ScrollingMenuTest, AStepIntoTheMenuLandsOnItsNearEndAndIsNotTakenAgainInside) {
    // The menu (widget 0) above a button (widget 1); every item fits the window.
    BuildMenu(3, 3);
    m_ExtraLabels.push_back(std::make_unique<Sprite>(0.5f, 0.0f, 0.6f, 0.05f));
    m_Extra.push_back(std::make_unique<CKInterfaceButton>());
    CKInterfaceButton& rButton = *m_Extra.back();
    rButton.m_pOwner = &m_Page;
    rButton.m_pLabel = m_ExtraLabels.back().get();
    // This link and the menu's neighbour 1 below form the pair the test walks: direction 0 from
    // the button to the menu, direction 1 back.
    rButton.m_aui8Neighbours[0] = 0;
    m_Menu.m_aui8Neighbours[1] = 1;
    GiveMenu();
    // The start widget must be set before OpenPage, so that the page opens on the button and the
    // menu is entered by a step.
    m_Page.m_aui8Start[0] = 1;
    OpenPage();
    ASSERT_EQ(m_Page.m_aui8Selected[0], 1);
    EXPECT_FALSE(m_Menu.IsArrowShown(0));
    EXPECT_FALSE(m_Menu.IsArrowShown(1));

    // A single press both brings the page to the menu and is still down when the menu becomes
    // active. It must count once: the focus lands on item 3 - 1 = 2 and stays there.
    Press(kDirection0);
    EXPECT_EQ(m_Page.m_aui8Selected[0], 0);
    EXPECT_EQ(Focus(), 2) << "entered from its end; the same step does not move it to item 1";
    EXPECT_EQ(rButton.m_ui8State, B::STATE_NORMAL);
    Press(kDirection0);
    EXPECT_EQ(Focus(), 1);
    Press(kDirection1);
    EXPECT_EQ(Focus(), 2) << "from item 1 of 3 the step stays inside";
    EXPECT_EQ(m_Page.m_aui8Selected[0], 0);
    // Item 2 is the outermost element, as all three items fit and no arrow follows it, so this
    // step goes to the menu's neighbour 1, the button.
    Press(kDirection1);
    EXPECT_EQ(m_Page.m_aui8Selected[0], 1);
    EXPECT_EQ(rButton.m_ui8State, B::STATE_SELECTED);
    EXPECT_EQ(ItemStates(), (std::vector<uint8_t>{0, 0, 0})) << "the menu lost its selection";
    EXPECT_EQ(m_Menu.m_ui8Active, 0);
    // Focus() still gives 2 though no item shows as selected: the menu keeps its hovered index
    // after it loses the selection. Item states, not this index, tell whether it is selected.
    Press(kDirection2);
    EXPECT_EQ(Focus(), 2) << "an inactive menu does not follow the page's directions";

    // With more items than the window, the step lands on arrow 1.
    m_Menu.m_i32VisibleCount = 2;
    // Scrolling to 0 sets the window up with the new count, items 0 and 1. Item 2 falls outside
    // it, so arrow 1 has a reason to appear.
    m_Menu.ScrollTo(0);
    RunMenu(2);
    ASSERT_TRUE(m_Menu.IsArrowShown(1));
    Press(kDirection0);
    EXPECT_EQ(Focus(), kOnArrow1);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_SELECTED);
}

TEST_F(ScrollingMenuTest, ItemsLeavingTheWindowFadeOutAndLoseTheirSelection) {
    BuildMenu(5, 3);
    GiveMenu();
    OpenPage();
    CKInterfaceWidget* pFirst = m_Menu.GetItem(0);
    CKInterfaceWidget* pFourth = m_Menu.GetItem(3);
    ASSERT_EQ(pFirst->m_ui8State, B::STATE_SELECTED);
    EXPECT_EQ(pFourth->m_Alpha.m_fValue, 0.0f) << "items outside the window start faded";
    EXPECT_FALSE(pFourth->IsShown());

    // The window moves from 0 to 2 to 1 to 3: item 0 leaves, item 3 enters and item 4 stays
    // outside. The selection is dropped at once, while the fades only get their targets and run in
    // later frames.
    m_Menu.ScrollTo(1);
    EXPECT_EQ(pFirst->m_ui8State, B::STATE_NORMAL);
    EXPECT_EQ(pFirst->m_Alpha.m_fTarget, 0.0f);
    EXPECT_EQ(pFirst->m_Alpha.m_fSpeed, 2.0f);
    EXPECT_EQ(pFourth->m_Alpha.m_fTarget, 1.0f);
    Frame();
    // One frame takes 2.0 * 0.125 = 0.25 off item 0 and gives the same to item 3.
    EXPECT_FLOAT_EQ(pFirst->m_Alpha.m_fValue, 0.75f);
    EXPECT_FLOAT_EQ(pFourth->m_Alpha.m_fValue, 0.25f);
    EXPECT_TRUE(pFirst->IsShown()) << "still fading";
    // Three more frames take 0.75 down to 0, and only then are the item and its label hidden.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(pFirst->m_Alpha.m_fValue, 0.0f);
    EXPECT_FALSE(pFirst->IsShown());
    EXPECT_FALSE(m_Labels[0]->IsVisible());
    EXPECT_EQ(pFourth->m_Alpha.m_fValue, 1.0f);
    EXPECT_EQ(m_Menu.GetItem(4)->m_Alpha.m_fValue, 0.0f);
}

TEST_F(ScrollingMenuTest, ItemsSlideByWholeSpacingsWithTheWindowsMiddleAtTheArrowBase) {
    CFlashHotSpot hotSpot;
    CFlashHotSpot::SObjectRecord records[2];
    // Only the main object of each arrow is listed, arrow 0 in record 0 and arrow 1 in record 1.
    // The arrows' placing is read from the offsets in these records.
    records[0].m_pObject = &m_aArrows[0];
    records[1].m_pObject = &m_aArrows[2];
    hotSpot.m_pObjects = records;
    hotSpot.m_ui32ObjectCount = 2;
    BuildMenu(5, 3);
    m_Menu.m_pHotSpot = &hotSpot;
    m_Menu.m_afArrowOffset[0] = 0.1f, m_Menu.m_afArrowOffset[1] = -0.3f;
    // Before the sign, item i lies at 0.5 + 0.1 * (middle - i). With the window at 0 the middle is
    // item 1, so item 1 is at 0.5 and item 4 at 0.2. Axis 0 runs the other way, giving -0.5 and
    // -0.2.
    struct Case {
        int32_t axis;
        float sign;  // along the axis
    } cases[] = {{0, -1.0f}, {1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        m_Menu.m_i32Axis = c.axis;
        // The pass before left the window at 1, so it is put back and the menu reopened before
        // positions are checked again.
        m_Menu.m_i32FirstVisible = 0;
        m_Menu.Open(false);
        // Returns an item's coordinate along the axis under test and checks on the way that the
        // other coordinate stayed at 0.
        auto along = [&](int32_t a_i32Item) {
            const CVector2* pPosition = m_Menu.GetItem(a_i32Item)->GetPosition();
            EXPECT_EQ(c.axis == 0 ? pPosition->y : pPosition->x, 0.0f);
            return c.axis == 0 ? pPosition->x : pPosition->y;
        };
        EXPECT_FLOAT_EQ(along(1), 0.5f * c.sign);
        EXPECT_FLOAT_EQ(along(4), (0.5f - 0.3f) * c.sign) << "items run forward from the first";

        m_Menu.ScrollTo(1);
        // Item 2 starts one spacing from the middle, at 0.5 - 0.1 = 0.4, and covers 0.05 a frame
        // until it arrives.
        EXPECT_FLOAT_EQ(along(2), 0.4f * c.sign) << "the slide waits for the frames";
        RunMenu(1);
        EXPECT_FLOAT_EQ(along(2), 0.45f * c.sign);
        RunMenu(1);
        EXPECT_FLOAT_EQ(along(2), 0.5f * c.sign);

        // The arrows stand off the widget position by their offset and the base.
        m_Menu.SetPosition(0.2f, 0.3f);
        // Some of these differences are about 0, where EXPECT_FLOAT_EQ, which allows only a few
        // steps between neighbouring floats, would be too strict.
        constexpr float kNear = 1e-6f;
        if (c.axis == 0) {
            // Arrow 0 stands off by 0.5 + 0.1 = 0.6 and arrow 1 by 0.5 - 0.3 = 0.2. The distance
            // is subtracted on axis 0 and added on axis 1.
            EXPECT_NEAR(records[0].m_afOffset[0], 0.2f - 0.6f, kNear);
            EXPECT_NEAR(records[1].m_afOffset[0], 0.2f - 0.2f, kNear);
            EXPECT_NEAR(records[1].m_afOffset[1], 0.3f, kNear);
        } else {
            EXPECT_NEAR(records[0].m_afOffset[1], 0.3f + 0.6f, kNear);
            EXPECT_NEAR(records[1].m_afOffset[1], 0.3f + 0.2f, kNear);
            EXPECT_NEAR(records[1].m_afOffset[0], 0.2f, kNear);
        }
    }
    // The records were declared after the hot spot and so are destroyed before it. Clearing the
    // pointer and the count keeps it from reaching into the dead array.
    hotSpot.m_pObjects = nullptr;
    hotSpot.m_ui32ObjectCount = 0;
}

TEST_F(ScrollingMenuTest, AnArrowWaitsForTheReadyDelayAndIsHiddenOnlyWhenItHasShrunkToNothing) {
    BuildMenu(5, 3);
    // A delay of 0.25 s is exactly two frames. The frame that ends it does not yet grow the arrow,
    // so growth starts with the third.
    m_Menu.m_fReadyDelay = 0.25f;
    m_Menu.Open(false);
    EXPECT_FALSE(m_Menu.IsReady());
    EXPECT_EQ(m_Menu.GetItem(0)->GetReadyDelay(), 0.25f) << "the items run the same delay";
    RunMenu(2);
    EXPECT_TRUE(m_Menu.IsReady());
    EXPECT_EQ(m_aArrows[2].m_afSize[0], 0.0f) << "held while the delay ran";
    RunMenu(1);
    EXPECT_FLOAT_EQ(m_aArrows[2].m_afSize[0], 0.05f);
    // The second object is half as large and moves half as fast, 0.025 a frame against 0.05, so
    // both reach full size in the same frame.
    EXPECT_FLOAT_EQ(m_aArrows[3].m_afSize[1], 0.025f) << "the second object arrives with the main one";
    RunMenu(1);
    EXPECT_FLOAT_EQ(m_aArrows[2].m_afSize[0], 0.1f);
    EXPECT_FLOAT_EQ(m_aArrows[3].m_afSize[0], 0.05f);

    // Called this way, the arrow shrinks over two frames and does not vanish at once. Until both
    // of its objects are gone, IsArrowShown stays true.
    m_Menu.HideArrow(1, true, false);
    RunMenu(1);
    EXPECT_FLOAT_EQ(m_aArrows[2].m_afSize[0], 0.05f);
    EXPECT_TRUE(m_aArrows[2].IsVisible()) << "not before it arrives";
    EXPECT_TRUE(m_aArrows[3].IsVisible());
    EXPECT_TRUE(m_Menu.IsArrowShown(1));
    RunMenu(1);
    EXPECT_EQ(m_aArrows[2].m_afSize[0], 0.0f);
    EXPECT_FALSE(m_aArrows[2].IsVisible());
    EXPECT_FALSE(m_aArrows[3].IsVisible());
    EXPECT_FALSE(m_Menu.IsArrowShown(1));
}

TEST_F(ScrollingMenuTest, DisablingTurnsTheArrowsStatesAndDisablesEveryItem) {
    BuildMenu(5, 3);
    m_Menu.Open(true);
    m_Menu.SetDisabled(true);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_DISABLED);
    // The focused item keeps its selection within the combined state, so disabling does not lose
    // the place.
    EXPECT_EQ(ItemStates(), (std::vector<uint8_t>{B::STATE_DISABLED_SELECTED, 1, 1, 1, 1}));
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(m_Menu.GetItem(i)->IsDisabled());
    EXPECT_EQ(m_aArrows[2].m_aui8Colour[0], A::ARROW_DISABLED) << "the arrow takes the state's colour";

    // Disabling turns pressed into disabled and selected, and enabling that gives selected. A
    // press is therefore not taken up again afterwards.
    struct Case {
        uint8_t from;
        bool disabled;
        uint8_t expected;
    } cases[] = {
        {A::ARROW_NORMAL, true, A::ARROW_DISABLED},
        {A::ARROW_DISABLED, false, A::ARROW_NORMAL},
        {A::ARROW_SELECTED, true, A::ARROW_DISABLED_SELECTED},
        {A::ARROW_DISABLED_SELECTED, false, A::ARROW_SELECTED},
        {A::ARROW_PRESSED, true, A::ARROW_DISABLED_SELECTED},
    };
    // Arrow 0 has no focus, so its pressed state scrolls nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from));
        // The qualified call runs the base class version only, setting the widget's flag without
        // the menu's own handling of its arrows. The call under test then really changes the flag,
        // and starts from the arrow state set in between.
        m_Menu.CKInterfaceWidget::SetDisabled(!c.disabled);
        m_Menu.SetArrowState(0, c.from);
        m_Menu.SetDisabled(c.disabled);
        EXPECT_EQ(m_Menu.m_aui8ArrowState[0], c.expected);
        EXPECT_EQ(m_Menu.m_i32FirstVisible, 0);
    }

    // A disabled arrow is not pressed by a request: it shows disabled and selected.
    m_Menu.SetDisabled(true);
    // The focus can still be moved while the menu is disabled; only the press has no effect on the
    // window.
    m_Menu.SetState(CKMenuBase::REQUEST_PREVIOUS);
    ASSERT_EQ(Focus(), kOnArrow1);
    m_Menu.SetState(CKMenuBase::REQUEST_PRESS);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_DISABLED_SELECTED);
    EXPECT_EQ(m_Menu.m_i32FirstVisible, 0);
}

TEST_F(ScrollingMenuTest, TheMenusTransparencyScalesTheArrowsStateColourAndDoesNotBuildUp) {
    BuildMenu(5, 3);
    m_Menu.Open(false);
    m_Menu.m_Alpha = {0.5f, 1.0f, 0.5f};
    // Three calls show that the result comes from the state's record and not from the current
    // colour, which would go 200, 100, 50, 25.
    for (int i = 0; i < 3; ++i) m_Menu.ApplyAlpha(false);
    EXPECT_EQ(m_aArrows[2].m_aui8Colour[3], 100) << "200 at half transparency, however often applied";
    m_Menu.SetArrowState(1, A::ARROW_SELECTED);
    // After a change of state the new record's colour is scaled again: red shows the new state and
    // alpha is still 200 * 0.5 = 100.
    m_Menu.ApplyAlpha(false);
    EXPECT_EQ(m_aArrows[2].m_aui8Colour[0], A::ARROW_SELECTED);
    EXPECT_EQ(m_aArrows[2].m_aui8Colour[3], 100);
}

TEST_F(ScrollingMenuTest, ThePointerHoversAShownItemOrTakesAShownArrow) {
    BuildMenu(5, 3);
    // Arrow 1's main object sits at (0.2, 0.45): its normal record spans 0.15 to 0.25 and
    // 0.40 to 0.50.
    m_aArrows[2].m_afPosition[0] = 0.2f, m_aArrows[2].m_afPosition[1] = 0.45f;
    GiveMenu();
    OpenPage();
    float afMin[2], afMax[2];
    ASSERT_TRUE(m_Menu.GetArrowRect(1, afMin, afMax));
    EXPECT_FLOAT_EQ(afMin[0], 0.15f);
    EXPECT_FLOAT_EQ(afMax[1], 0.5f);
    // A refusal also clears the rectangle: afMax[0] held about 0.25 from the call before and is 0
    // afterwards.
    EXPECT_FALSE(m_Menu.GetArrowRect(0, afMin, afMax)) << "a hidden arrow has nothing to hit";
    EXPECT_EQ(afMax[0], 0.0f);
    ASSERT_TRUE(m_Menu.GetItemRect(2, afMin, afMax));
    EXPECT_FLOAT_EQ(afMin[1], 0.6f);

    m_Game.m_aFresh[0] = {0.2f, 0.62f};  // on item 2
    Frame();
    EXPECT_EQ(Focus(), 2);
    EXPECT_EQ(ItemStates(), (std::vector<uint8_t>{0, 0, B::STATE_SELECTED, 0, 0}));

    m_Game.m_aFresh[0] = {0.2f, 0.45f};  // on arrow 1 (and item 4's label, which is faded out)
    Frame();
    // The point is on both the arrow and the label of item 4, and the arrow gets the focus because
    // a faded item is not a target.
    EXPECT_EQ(Focus(), kOnArrow1);
    EXPECT_EQ(m_Menu.m_aui8ArrowState[1], A::ARROW_SELECTED);
    Press(kValidate);
    EXPECT_EQ(m_Menu.m_i32FirstVisible, 1);

    // Item 4 is still outside the window, faded and hidden: the pointer passes through.
    m_Game.m_aFresh[0] = {0.2f, 0.42f};
    // The arrow is moved away so that the point at y 0.42 can meet only the label of item 4, which
    // spans 0.40 to 0.45.
    m_aArrows[2].m_afPosition[1] = 0.9f;
    Frame();
    Press(kDirection0);
    // The window is 1 to 3, so a step back from arrow 1 lands on its last item, 3.
    EXPECT_EQ(Focus(), 3) << "nothing pointed at, the keys move the focus";
}

// ------------------------------------------------------------------ the record

class ScrollingMenuRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last error outlives a single load, so it is cleared to keep an earlier test's
        // message out of this one.
        ClearLastRecordError();
        // Map gives each object the number that stands for it in the record, and the loader turns
        // that number back into the object through the same resolver.
        m_iPage = m_Resolver.Map(&m_Page);
        m_iHotSpot = m_Resolver.Map(&m_HotSpot);
        for (int i = 0; i < 4; ++i) m_aiArrows[i] = m_Resolver.Map(&m_aArrows[i]);
        for (int i = 0; i < 3; ++i) m_aiItems[i] = m_Resolver.Map(&m_aItems[i]);
        m_iBurst = m_Resolver.Map(&m_Burst);
        m_iSounds = m_Resolver.Map(&m_Sounds);
        m_iSprite = m_Resolver.Map(&m_Sprite);
    }

    // The defaults describe a valid record, and a case names only what it changes. Designated
    // initialisers must follow the order of declaration, so moving a field here can break the
    // cases.
    struct Shape {
        uint8_t flags = CKInterfaceWidget::FLAG_HOLD;
        int32_t arrow3 = 0;  // 0: the fourth billboard
        // Kept apart from the length of the item list, so that a record can claim more or fewer
        // entries than it holds.
        uint32_t count = 2;
        std::vector<int32_t> items;  // empty: items 2 and 0
        int32_t visible = 3;
        size_t cut = 0;  // bytes taken off the end
        size_t padding = 0;
    };

    // The widget record, then the menu's: arrow parts, axis, base, offsets, scale rate,
    // five arrow records (state s: sizes 10 s + 1 to 4, blend s and s + 1, colours
    // (s, 1, 2, 3) and (4, 5, 6, s), no pictures, the burst in state 2), sounds, ready
    // delay, items first to last, alpha rate, scroll rate, spacing, visible count.
    std::vector<uint8_t> Record(const Shape& a_Shape) {
        ByteWriter w;
        // The neighbour bytes 3, 2, 1, 0 are stored from the last to the first: the leading 3 ends
        // up in m_aui8Neighbours[3].
        w.U8(a_Shape.flags).F32(0.2f).U8(3).U8(2).U8(1).U8(0).Ref(m_iPage).Ref(m_iHotSpot);
        w.Ref(m_aiArrows[0]).Ref(m_aiArrows[1]).Ref(m_aiArrows[2]).Ref(a_Shape.arrow3 ? a_Shape.arrow3 : m_aiArrows[3]);
        w.I32(1).F32(0.5f).F32(0.1f).F32(-0.3f).F32(0.4f);
        for (int s = 0; s < CKInterfaceScrollingMenu::kArrowStateCount; ++s) {
            // State 2, for example, gets 21, 22, 23 and 24. The sizes are all different, so a
            // value read into the wrong state or slot shows up.
            for (int k = 1; k <= 4; ++k) w.F32(10.0f * static_cast<float>(s) + static_cast<float>(k));
            w.U8(static_cast<uint8_t>(s)).U8(static_cast<uint8_t>(s + 1));
            w.U8(static_cast<uint8_t>(s)).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(static_cast<uint8_t>(s));
            w.String16("").String16("");
            // Only one state has a burst, which shows that each state reads its own reference.
            w.Ref(s == 2 ? m_iBurst : kNoRef);
        }
        w.Ref(m_iSounds).F32(0.75f);
        w.U32(a_Shape.count);
        // Item 2 before item 0 is not the order in which they were mapped, so the test can see
        // that the record's order is kept.
        const std::vector<int32_t> items = a_Shape.items.empty() ? std::vector<int32_t>{m_aiItems[2], m_aiItems[0]}
                                                                 : a_Shape.items;
        for (int32_t i32Item : items) w.Ref(i32Item);
        w.F32(2.0f).F32(0.3f).F32(0.1f).I32(a_Shape.visible);
        w.Zeros(a_Shape.padding);
        // The cut comes off after the padding. Without padding, a cut of 3 leaves one byte of the
        // visible count, so the read fails on the very last field.
        w.bytes.resize(w.bytes.size() - a_Shape.cut);
        return w.bytes;
    }

    Resolver m_Resolver;
    TestPage m_Page;
    CFlashHotSpot m_HotSpot;
    CBillboard2d m_aArrows[4];
    CKInterfaceButton m_aItems[3];
    Particles m_Burst;
    CKSoundDictionaryID m_Sounds;
    Sprite m_Sprite;
    int32_t m_iPage = 0, m_iHotSpot = 0, m_aiArrows[4] = {}, m_aiItems[3] = {}, m_iBurst = 0, m_iSounds = 0,
            m_iSprite = 0;
};

TEST_F(ScrollingMenuRecordTest, TheRecordGivesTheWidgetPartArrowsLooksAndItemsFirstFirst) {
    CKInterfaceScrollingMenu menu;
    ASSERT_TRUE(LoadFrom(&menu, Record({}), &m_Resolver));
    EXPECT_EQ(menu.m_ui8Flags, CKInterfaceWidget::FLAG_HOLD);
    EXPECT_EQ(menu.m_aui8Neighbours[3], 3);
    EXPECT_EQ(menu.m_pOwner, &m_Page);
    EXPECT_EQ(menu.m_pHotSpot, &m_HotSpot);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menu.m_apArrowParts[i], &m_aArrows[i]);
    EXPECT_EQ(menu.m_i32Axis, 1);
    EXPECT_EQ(menu.m_i32FocusArrow, 0);
    EXPECT_FLOAT_EQ(menu.m_fArrowBase, 0.5f);
    EXPECT_FLOAT_EQ(menu.m_afArrowOffset[1], -0.3f);
    EXPECT_FLOAT_EQ(menu.m_fScaleRate, 0.4f);
    for (int s = 0; s < CKInterfaceScrollingMenu::kArrowStateCount; ++s) {
        SCOPED_TRACE(s);
        const CKScrollArrowRecord& r = menu.m_aArrowRecords[s];
        EXPECT_EQ(r.m_afSize[0][0], 10.0f * s + 1);
        // The first index is the object and the second the side, so the last of the four sizes, 34
        // for state 3, is at [1][1].
        EXPECT_EQ(r.m_afSize[1][1], 10.0f * s + 4);
        EXPECT_EQ(r.m_aui8Blend[1], s + 1);
        EXPECT_EQ(r.m_aColours[0].r, s);
        EXPECT_EQ(r.m_aColours[1].a, s);
        EXPECT_EQ(r.m_aColours[1].r, 4);
        EXPECT_EQ(r.m_pBurst, s == 2 ? &m_Burst : nullptr);
    }
    EXPECT_EQ(menu.m_pSounds, &m_Sounds);
    EXPECT_FLOAT_EQ(menu.m_fReadyDelay, 0.75f);
    ASSERT_EQ(menu.GetItemCount(), 2);
    EXPECT_EQ(menu.GetItem(0), &m_aItems[2]);
    EXPECT_EQ(menu.GetItem(1), &m_aItems[0]);
    EXPECT_FLOAT_EQ(menu.m_fAlphaRate, 2.0f);
    EXPECT_FLOAT_EQ(menu.m_Scroll.m_fSpeed, 0.3f);
    EXPECT_FLOAT_EQ(menu.m_fSpacing, 0.1f);
    EXPECT_EQ(menu.m_i32VisibleCount, 3);
    EXPECT_EQ(menu.m_i32FirstVisible, 0);

    // A stale hovered index is planted to show that AfterLoad resets it to kNoItem.
    menu.m_i32Hovered = 1;
    menu.AfterLoad(0);
    EXPECT_EQ(menu.m_i32Hovered, CKInterfaceScrollingMenu::kNoItem);
    // Release empties the list. The items themselves belong to the fixture and live on after it.
    menu.Release();
    EXPECT_EQ(menu.GetItemCount(), 0);
}

TEST_F(ScrollingMenuRecordTest, ABadRecordIsRefusedAndLeavesTheMenuAsItWas) {
    struct Case {
        const char* name;
        Shape shape;
        const char* message;
    } cases[] = {
        {"no item", {.count = 0, .items = {kNoRef}}, "it gives no item, and a menu needs one"},
        {"a count past the stream", {.count = 0xFFFFFFFFu}, "its item list claims 4294967295 entries"},
        {"a count past the bound", {.count = 1025, .padding = 5000}, "its item list claims 1025 entries"},
        {"an item that is no widget", {.items = {m_iSprite, m_aiItems[1]}}, "its item 0 is not a widget"},
        {"an empty window", {.visible = 0}, "it shows 0 items at once"},
        {"an arrow part that is no picture", {.arrow3 = m_iSprite}, "a reference of the wrong kind"},
        {"a short record", {.cut = 3}, "short read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKInterfaceScrollingMenu menu;
        // The good record differs from the bad ones in flags, items and visible count, so a value
        // that leaked in from a refused record would be noticed.
        ASSERT_TRUE(LoadFrom(&menu, Record({.flags = 0, .items = {m_aiItems[1], kNoRef}, .visible = 2}), &m_Resolver));
        ASSERT_EQ(menu.GetItemCount(), 2);
        EXPECT_EQ(menu.GetItem(1), nullptr) << "an empty slot is kept";
        ClearLastRecordError();
        Shape bad = c.shape;
        bad.flags = CKInterfaceWidget::FLAG_SKIP;
        // Some cases fail late, the short one in the last field, after most of the record has been
        // read. The checks below therefore need the load to hold back its values until the whole
        // record is accepted.
        EXPECT_FALSE(LoadFrom(&menu, Record(bad), &m_Resolver));
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("K_Err: interface scrolling menu record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(menu.m_ui8Flags, 0) << "the widget part is kept too";
        EXPECT_EQ(menu.m_pOwner, &m_Page);
        EXPECT_EQ(menu.GetItemCount(), 2);
        EXPECT_EQ(menu.GetItem(0), &m_aItems[1]);
        EXPECT_EQ(menu.m_i32VisibleCount, 2);
        EXPECT_EQ(menu.m_apArrowParts[3], &m_aArrows[3]);
    }
}

}  // namespace
}  // namespace pagetest::scrolling
