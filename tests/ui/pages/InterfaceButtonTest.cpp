// The button: its record byte by byte, its display states from the page's requests and
// the disabled bit, the actions a state starts, its transparency, its hit rectangle and
// its ready delay.
#include <gtest/gtest.h>

#include <memory>

#include "PageFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "devices/video/CKVideo.h"
#include "devices/video/CKVideoSegment.h"
#include "writers/platform/ByteWriter.h"
#include "ui/2d/CBillboard2d.h"
#include "ui/2d/CText2d.h"
#include "ui/flash/CFlashHotSpot.h"

namespace pagetest {
namespace {

using namespace testdata;
using S = CKInterfaceButton::EDisplayState;

// Supplies a button record and the objects it refers to, with a page and game manager for the
// tests that follow a state's actions. Tests that need other objects, such as real text objects,
// make them locally.
class InterfaceButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        m_Page.m_pGameManager = &m_Game;
        m_iPage = m_Resolver.Map(&m_Page);
        m_iHotSpot = m_Resolver.Map(&m_HotSpot);
        for (int i = 0; i < 4; ++i) m_aiSprites[i] = m_Resolver.Map(&m_aSprites[i]);
        m_iText = m_Resolver.Map(&m_Text);
        m_iSegment = m_Resolver.Map(&m_Segment);
        m_iSounds = m_Resolver.Map(&m_Sounds);
    }

    // The widget's record (kind 0), then the button's. State s has the label colour
    // (10 s, 1, 2, 3), part sizes 100 s + (1 to 6) and two next menus (s, 20 + s); state 2
    // has a spawn point, state 3 a video and a text, state 0 a picture.
    std::vector<uint8_t> Record(int a_iKind, uint32_t a_ui32BadNextMenus = 0) {
        // States and lists are written from last to first, matching the way the button reads them.
        // The numbers depend on the state, so a state stored at the wrong index shows up in the
        // comparisons.
        ByteWriter w;
        if (a_iKind == 0) {
            w.U8(CKInterfaceWidget::FLAG_HOLD | CKInterfaceWidget::FLAG_SKIP).F32(0.3f);
            w.U8(7).U8(6).U8(5).U8(4);  // neighbours, direction 3 first
            w.Ref(m_iPage).Ref(m_iHotSpot);
        }
        // Two parts of a state depend on the record kind: the spawn points and the extra reference
        // in front of each video segment. Kinds 0, 1 and 7 have them; a localisation record of
        // kind 2 leaves both out.
        const bool bStructure = a_iKind == 0 || a_iKind == 1 || a_iKind == 7;
        w.F32(2.5f).U8(9);
        for (int s = 4; s >= 0; --s) {
            w.U8(static_cast<uint8_t>(10 * s)).U8(1).U8(2).U8(3);
            w.Ref(s == 1 ? m_iText : kNoRef);
            // Size k lands in m_afPartSize[(k - 1) / 2][(k - 1) % 2]. For state 4 the first is 401
            // in [0][0] and the sixth is 406 in [2][1].
            for (int k = 1; k <= 6; ++k) w.F32(100.0f * static_cast<float>(s) + static_cast<float>(k));
            w.U8(1).U8(2).U8(3);                                   // blend bytes
            w.U32(0xFF0000FFu).U32(0xFF00FF00u).U32(0xFFFF0000u);  // part colours
            w.String16("").String16("").String16("");              // pictures, part 2 first
            if (bStructure) {
                if (s == 2)
                    w.U32(1).Ref(m_aiSprites[3]);
                else
                    w.U32(0);
            }
            // State 4 is written first, so a bad count is met before any other state has been
            // read. No entries follow it; the bytes the reader finds there belong to the next
            // fields.
            if (s == 4 && a_ui32BadNextMenus)
                w.U32(a_ui32BadNextMenus);
            else
                w.U32(2).U8(static_cast<uint8_t>(20 + s)).U8(static_cast<uint8_t>(s));  // last first
            if (s == 3) {
                w.U32(1);
                // The reference is present but null. It still takes up its place in the stream, so
                // a reader that skipped it would read the segment from the wrong bytes.
                if (bStructure) w.Ref(kNoRef);
                w.Ref(m_iSegment);
                w.U32(1).Ref(m_aiSprites[0]).Ref(m_iText);
            } else {
                w.U32(0).U32(0);
            }
            if (s == 0)
                w.U32(1).Ref(m_aiSprites[1]).String16("PIC");
            else
                w.U32(0);
            w.Ref(kNoRef);  // burst node
        }
        w.F32(0.75f);
        // Label first, then parts 0, 1 and 2, in forward order. Part 1 is left null on purpose, to
        // show that a gap does not move part 2 into its place.
        w.Ref(m_aiSprites[0]).Ref(m_aiSprites[1]).Ref(kNoRef).Ref(m_aiSprites[2]);
        w.Ref(m_iSounds);
        return w.bytes;
    }

    Resolver m_Resolver;
    GameManager m_Game;
    TestPage m_Page;
    CFlashHotSpot m_HotSpot;
    Sprite m_aSprites[4];
    Element m_Text;  // stands for a localised text
    CKVideoSegment m_Segment;
    Particles m_Sounds;  // stands for a sound list
    int32_t m_iPage = 0, m_iHotSpot = 0, m_aiSprites[4] = {}, m_iText = 0, m_iSegment = 0, m_iSounds = 0;
};

// Checks the widget part and then one field from each group of every state. The sound list is the
// last thing in the record, so finding it proves that the fields before it were read at the right
// lengths.
TEST_F(InterfaceButtonTest, TheRecordGivesTheWidgetPartThenEveryStateLastStateFirst) {
    CKInterfaceButton button;
    ASSERT_TRUE(LoadFrom(&button, Record(0), &m_Resolver));
    EXPECT_EQ(button.m_ui8Flags, CKInterfaceWidget::FLAG_HOLD | CKInterfaceWidget::FLAG_SKIP);
    EXPECT_FLOAT_EQ(button.m_fPressDuration, 0.3f);
    // The bytes 7, 6, 5, 4 were written for direction 3 down to 0, so the array reads 4, 5, 6, 7
    // from direction 0.
    EXPECT_EQ(std::vector<uint8_t>(button.m_aui8Neighbours, button.m_aui8Neighbours + 4),
              (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(button.m_pOwner, &m_Page);
    EXPECT_EQ(button.m_pHotSpot, &m_HotSpot);
    EXPECT_EQ(button.m_fScaleRate, 2.5f);
    EXPECT_EQ(button.m_ui8Shortcut, 9);
    EXPECT_EQ(button.m_fReadyDelay, 0.75f);
    EXPECT_EQ(button.m_pLabel, &m_aSprites[0]);
    EXPECT_EQ(button.m_apParts[0], &m_aSprites[1]);
    EXPECT_EQ(button.m_apParts[1], nullptr);
    EXPECT_EQ(button.m_apParts[2], &m_aSprites[2]);
    EXPECT_EQ(button.m_pSounds, &m_Sounds);

    // The label's alpha is the fourth byte written, hence 3. The colour's first byte and the two
    // menus vary with the state: state 3 must show 30 and the menus 3 and 23.
    for (int s = 0; s < CKInterfaceButton::kStateCount; ++s) {
        SCOPED_TRACE(s);
        const CKButtonStateRecord& r = button.m_aStates[s];
        EXPECT_EQ(r.m_LabelColour.r, 10 * s);
        EXPECT_EQ(r.m_LabelColour.a, 3);
        EXPECT_EQ(r.m_afPartSize[0][0], 100.0f * s + 1);
        EXPECT_EQ(r.m_afPartSize[2][1], 100.0f * s + 6);
        EXPECT_EQ(r.m_aui8PartBlend[2], 3);
        EXPECT_EQ(r.m_aPartColours[1].g, 0xFF);
        EXPECT_EQ(r.m_aPartColours[1].r, 0);
        ASSERT_EQ(r.m_NextMenus.Count(), 2u);
        EXPECT_EQ(r.m_NextMenus[0], s);
        EXPECT_EQ(r.m_NextMenus[1], 20 + s);
    }
    EXPECT_EQ(button.m_aStates[1].m_pLabelText, &m_Text);
    ASSERT_EQ(button.m_aStates[2].m_SpawnPoints.Count(), 1u);
    EXPECT_EQ(button.m_aStates[2].m_SpawnPoints[0], &m_aSprites[3]);
    ASSERT_EQ(button.m_aStates[3].m_Videos.Count(), 1u);
    EXPECT_EQ(button.m_aStates[3].m_Videos[0].m_pSegment, &m_Segment);
    ASSERT_EQ(button.m_aStates[3].m_Texts.Count(), 1u);
    EXPECT_EQ(button.m_aStates[3].m_Texts[0].m_pText, &m_Text);
    ASSERT_EQ(button.m_aStates[0].m_Pictures.Count(), 1u);
    EXPECT_EQ(button.m_aStates[0].m_Pictures[0].m_pObject, &m_aSprites[1]);
}

// Neither kind has a widget part, so the owner stays null. The two differ only in what follows
// inside the states, and the same segment and sound list must come out of both.
TEST_F(InterfaceButtonTest, AGameFileRecordHasNoWidgetPartAndALocalisationRecordNoGameStructure) {
    for (int iKind : {1, 2}) {
        SCOPED_TRACE(iKind);
        CKInterfaceButton button;
        ASSERT_TRUE(LoadFrom(&button, Record(iKind), &m_Resolver, iKind));
        EXPECT_EQ(button.m_pOwner, nullptr);
        EXPECT_EQ(button.m_ui8Shortcut, 9);
        EXPECT_EQ(button.m_aStates[2].m_SpawnPoints.Count(), iKind == 1 ? 1u : 0u);
        ASSERT_EQ(button.m_aStates[3].m_Videos.Count(), 1u);
        // In kind 2 the segment follows the video count directly. If the button looked for the
        // extra reference there, it would take the segment for it and lose its place in the
        // stream.
        EXPECT_EQ(button.m_aStates[3].m_Videos[0].m_pSegment, &m_Segment);
        EXPECT_EQ(button.m_pSounds, &m_Sounds);
    }
}

// Tries counts that are too large in different ways, then a record that is cut short. In each case
// the button must look untouched, including the widget part that comes before the fault.
TEST_F(InterfaceButtonTest, AListCountTheStreamCannotHoldIsRefusedAndLeavesTheButtonAsItWas) {
    for (uint32_t ui32Count : {0xFFFFFFFFu, 1025u, 4000u}) {
        SCOPED_TRACE(ui32Count);
        CKInterfaceButton button;
        ClearLastRecordError();
        std::vector<uint8_t> bytes = Record(0, ui32Count);
        // A next menu takes one byte, so with this padding 1025 entries would fit and only a limit
        // on the count itself can refuse them. 4000 would not fit, and 0xFFFFFFFF guards against a
        // size calculation that overflows.
        bytes.resize(bytes.size() + 2000, 0);  // room for 1025 bytes, not for 4000
        EXPECT_FALSE(LoadFrom(&button, bytes, &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find("its next-menu list claims"), std::string::npos)
            << LastRecordError();
        EXPECT_EQ(button.m_pOwner, nullptr);
        EXPECT_EQ(button.m_ui8Flags, 0);
        EXPECT_EQ(button.m_pLabel, nullptr);
        for (const CKButtonStateRecord& r : button.m_aStates) EXPECT_EQ(r.m_NextMenus.Count(), 0u);
    }
    CKInterfaceButton cut;
    std::vector<uint8_t> bytes = Record(0);
    // The record now ends in the middle of its last reference, the sound list. The states are
    // complete by then, yet none of it may reach the button.
    bytes.resize(bytes.size() - 3);
    EXPECT_FALSE(LoadFrom(&cut, bytes, &m_Resolver));
    EXPECT_NE(std::string(LastRecordError()).find("K_Err: interface button record"), std::string::npos);
    EXPECT_EQ(cut.m_pOwner, nullptr);
}

// Goes through the page requests and then the changes of the disabled bit. The button has no
// arrows to highlight, so requests 3 and 4 leave it in the selected state in which it was opened.
TEST_F(InterfaceButtonTest, RequestsAndTheDisabledBitGiveTheDisplayStates) {
    struct Case {
        bool disabled;
        uint8_t request, expected;
    } requests[] = {
        {false, 0, S::STATE_NORMAL},           {true, 0, S::STATE_DISABLED},  {false, 1, S::STATE_PRESSED},
        {true, 1, S::STATE_DISABLED_SELECTED}, {false, 2, S::STATE_SELECTED}, {true, 2, S::STATE_DISABLED_SELECTED},
        {false, 3, S::STATE_SELECTED},         {false, 4, S::STATE_SELECTED},  // arrows: nothing
    };
    for (const Case& c : requests) {
        SCOPED_TRACE(testing::Message() << "request " << int(c.request) << (c.disabled ? " disabled" : ""));
        CKInterfaceButton button;
        button.m_pOwner = &m_Page;
        button.Open(true);
        // This call already moves the button from selected to disabled selected. With request 0
        // the deselection must then end in STATE_DISABLED, not in STATE_NORMAL.
        button.SetDisabled(c.disabled);
        button.SetState(c.request);
        EXPECT_EQ(button.m_ui8State, c.expected);
    }

    // Normal and disabled are a pair, as are selected and disabled selected. A pressed button that
    // is disabled joins the second pair, so enabling it later gives selected and not pressed.
    struct Toggle {
        uint8_t from;
        bool disabled;
        uint8_t expected;
    } toggles[] = {
        {S::STATE_NORMAL, true, S::STATE_DISABLED},
        {S::STATE_DISABLED, false, S::STATE_NORMAL},
        {S::STATE_SELECTED, true, S::STATE_DISABLED_SELECTED},
        {S::STATE_DISABLED_SELECTED, false, S::STATE_SELECTED},
        {S::STATE_PRESSED, true, S::STATE_DISABLED_SELECTED},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(testing::Message() << "from " << int(t.from));
        CKInterfaceButton button;
        button.Open(false);
        // Naming the base class goes round the button's own SetDisabled(), so the bit can be
        // prepared without the state change that the test is about to check.
        button.CKInterfaceWidget::SetDisabled(!t.disabled);
        button.SetDisplayState(t.from);
        button.SetDisabled(t.disabled);
        EXPECT_EQ(button.m_ui8State, t.expected);
    }
    // Before Open() there is no state to convert. The bit is still remembered, but the state must
    // stay kNoState.
    CKInterfaceButton unopened;
    unopened.SetDisabled(true);
    EXPECT_EQ(unopened.m_ui8State, CKInterfaceWidget::kNoState);
    EXPECT_TRUE(unopened.IsDisabled());
}

// Gives the pressed and the selected state a menu each, so that the page's next menu tells which
// state's actions ran last. The page shows menu n as 100 + n: 105 stands for the pressed state,
// 106 for the selected one.
TEST_F(InterfaceButtonTest, APlainButtonRunsThePressedStatesMenuAtOnceAHoldButtonOnRelease) {
    for (bool bHold : {false, true}) {
        SCOPED_TRACE(bHold ? "hold" : "plain");
        TestPage page;
        page.m_pGameManager = &m_Game;
        CKInterfaceButton button;
        button.m_pOwner = &page;
        if (bHold) button.m_ui8Flags |= CKInterfaceWidget::FLAG_HOLD;
        button.m_aStates[S::STATE_PRESSED].m_NextMenus.Append(5);
        button.m_aStates[S::STATE_SELECTED].m_NextMenus.Append(6);
        button.Open(true);
        EXPECT_EQ(page.m_ui8NextMenu, 0) << "a state entered while opening changes no page";
        // The button must have lived one frame before its states may change the page; without this
        // update the press below would request nothing.
        button.Update(nullptr);

        button.SetState(CKMenuBase::REQUEST_PRESS);
        EXPECT_EQ(page.m_ui8NextMenu, bHold ? 0 : 105);
        // Cleared so that the value seen after the release must come from the release.
        page.m_ui8NextMenu = 0;
        button.SetState(CKMenuBase::REQUEST_SELECT);
        // The hold button completes its press, then enters the selected state; the
        // plain one only enters the selected state.
        EXPECT_EQ(page.m_ui8NextMenu, 106);
        EXPECT_TRUE(page.m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU);
        if (bHold) {
            // Its last request was the selected state's: the pressed state's went first.
            page.m_ui8NextMenu = 0;
            button.SetState(CKMenuBase::REQUEST_PRESS);
            // An empty list for the selected state leaves its entry without a menu request. What
            // remains is the 105 that the hold button requested on completing its press, which the
            // first round had covered with 106.
            button.m_aStates[S::STATE_SELECTED].m_NextMenus.m_ui32Count = 0;
            button.SetState(CKMenuBase::REQUEST_SELECT);
            EXPECT_EQ(page.m_ui8NextMenu, 105);
        }
        // The flag stops the actions even when they are asked for directly, so the pressed state's
        // menu 5 no longer reaches the page.
        button.m_ui8ButtonFlags |= CKInterfaceButton::BUTTON_NO_ACTIONS;
        page.m_ui8NextMenu = 0;
        button.RunStateActions(S::STATE_PRESSED);
        EXPECT_EQ(page.m_ui8NextMenu, 0);
    }
}

// Colours come from the current state's record, and the button's transparency is multiplied into
// the alpha only. The shown objects never change the record, so the same state can be applied
// again at another transparency.
TEST_F(InterfaceButtonTest, TheLabelAndPartsTakeTheStatesColoursWithTheTransparencyInTheirAlpha) {
    CKInterfaceButton button;
    button.m_pLabel = &m_aSprites[0];
    button.m_apParts[1] = &m_aSprites[1];
    button.m_aStates[S::STATE_NORMAL].m_LabelColour = {1, 2, 3, 200};
    button.m_aStates[S::STATE_SELECTED].m_LabelColour = {4, 5, 6, 100};
    button.m_aStates[S::STATE_SELECTED].m_aPartColours[1] = {7, 8, 9, 255};
    button.Open(true);
    EXPECT_EQ(std::vector<uint8_t>(m_aSprites[0].m_aui8Colour, m_aSprites[0].m_aui8Colour + 4),
              (std::vector<uint8_t>{4, 5, 6, 100}));
    EXPECT_TRUE(m_aSprites[0].IsVisible());
    EXPECT_TRUE(m_aSprites[1].IsVisible());

    button.SetAlpha(0.5f, 1.0f, false);
    // SetAlpha() without the immediate flag only starts a fade. Writing the value by hand puts it
    // at the halfway point without running frames.
    button.m_Alpha.m_fValue = 0.5f;
    button.ApplyAlpha(false);
    // The selected label's alpha is 100 x 0.5 = 50. For part 1, 255 x 0.5 = 127.5, and the
    // conversion to a byte drops the half.
    EXPECT_EQ(m_aSprites[0].m_aui8Colour[3], 50);
    EXPECT_EQ(m_aSprites[1].m_aui8Colour[3], 127) << "truncated";
    // With true the normal state's record is used although the button is selected: the label's red
    // becomes 1 and its alpha 200 x 0.5 = 100.
    button.ApplyAlpha(true);
    EXPECT_EQ(m_aSprites[0].m_aui8Colour[0], 1) << "the normal state's colours";
    EXPECT_EQ(m_aSprites[0].m_aui8Colour[3], 100);

    button.SetAlpha(0.0f, 1.0f, true);
    EXPECT_FALSE(m_aSprites[0].IsVisible()) << "a transparent button hides its objects";
    EXPECT_FALSE(m_aSprites[1].IsVisible());
    EXPECT_FALSE(button.IsShown());
}

// The size and the centre come from different places. The size is part 1's in the current state
// record, even if there is no part 1 object; the centre is the position of the first object found
// among part 1, part 0 and the label.
TEST_F(InterfaceButtonTest, TheHitRectangleIsCentredOnPartOneAndAsLargeAsTheStateMakesIt) {
    CKInterfaceButton button;
    float afMin[2], afMax[2];
    // Without a state the call fails and also leaves the minimum above the maximum, so a caller
    // that ignores the result finds no point inside the rectangle.
    EXPECT_FALSE(button.GetButtonRect(afMin, afMax)) << "no state yet";
    EXPECT_GT(afMin[0], afMax[0]);

    button.m_aStates[S::STATE_NORMAL].m_afPartSize[1][0] = 0.2f;
    button.m_aStates[S::STATE_NORMAL].m_afPartSize[1][1] = 0.1f;
    button.m_aStates[S::STATE_SELECTED].m_afPartSize[1][0] = 0.4f;
    button.m_aStates[S::STATE_SELECTED].m_afPartSize[1][1] = 0.3f;
    button.Open(false);
    ASSERT_TRUE(button.GetButtonRect(afMin, afMax));
    // The normal state is 0.2 by 0.1, which gives half sizes of 0.1 and 0.05 around the origin.
    EXPECT_FLOAT_EQ(afMin[0], -0.1f) << "no object: centred on the origin";
    EXPECT_FLOAT_EQ(afMax[1], 0.05f);

    // Part 1 wins over part 0, which wins over the label.
    Sprite label, part0, part1;
    label.SetPosition(0.9f, 0.9f);
    part0.SetPosition(0.5f, 0.5f);
    part1.SetPosition(0.25f, 0.75f);
    struct Case {
        CObject2dBase *label, *part0, *part1;
        float centre[2];
    } cases[] = {
        {&label, nullptr, nullptr, {0.9f, 0.9f}},
        {&label, &part0, nullptr, {0.5f, 0.5f}},
        {&label, &part0, &part1, {0.25f, 0.75f}},
    };
    // Selecting switches to the 0.4 by 0.3 record, so the cases below expect 0.2 and 0.15 on
    // either side of each centre.
    button.SetDisplayState(S::STATE_SELECTED);
    for (const Case& c : cases) {
        button.m_pLabel = c.label;
        button.m_apParts[0] = c.part0;
        button.m_apParts[1] = c.part1;
        ASSERT_TRUE(button.GetButtonRect(afMin, afMax));
        EXPECT_FLOAT_EQ(afMin[0], c.centre[0] - 0.2f);
        EXPECT_FLOAT_EQ(afMax[0], c.centre[0] + 0.2f);
        EXPECT_FLOAT_EQ(afMin[1], c.centre[1] - 0.15f);
        EXPECT_FLOAT_EQ(afMax[1], c.centre[1] + 0.15f);
    }
}

// Splits a state's actions in two. Texts and bursts take effect as the button opens, while spawn
// points, which move players in the game, wait until it has been updated once.
TEST_F(InterfaceButtonTest, AStateMovesTheGameOnlyOnceTheButtonHasLivedAFrameButShowsItsTextsAtOnce) {
    CKLocText caption;
    CText2d shown;
    Particles burst, otherBurst;
    TestPage page;
    page.m_pGameManager = &m_Game;
    CKInterfaceButton button;
    button.m_pOwner = &page;
    CKButtonStateRecord& rSelected = button.m_aStates[S::STATE_SELECTED];
    rSelected.m_SpawnPoints.Append(&m_aSprites[3]);
    // A null entry is legal and has its own effect on the manager, so it has to be passed on and
    // not skipped.
    rSelected.m_SpawnPoints.Append(nullptr);
    rSelected.m_Texts.Append({&shown, &caption});
    rSelected.m_pBurst = &burst;
    button.m_aStates[S::STATE_PRESSED].m_pBurst = &otherBurst;
    // Set by hand as if left over from earlier use. Opening must switch it off even though its
    // state is not the one being entered.
    otherBurst.m_bEmitting = true;

    button.Open(true);
    EXPECT_TRUE(m_Game.m_SpawnPoints.empty()) << "opening moves no player";
    EXPECT_EQ(shown.GetLocText(), &caption) << "texts are shown at once";
    EXPECT_FALSE(otherBurst.m_bEmitting) << "opening switches every burst off";
    ASSERT_EQ(burst.m_Points.size(), 1u) << "the entered state bursts at its origin";
    EXPECT_EQ(burst.m_Points[0].point.x, 0.0f);
    EXPECT_TRUE(burst.m_ui32Flags & CKParticlesNodeInterface::kFlagBurst);
    EXPECT_TRUE(burst.m_bEmitting);

    // A null timer is enough here: the call itself counts as the frame the button has to live
    // through.
    button.Update(nullptr);
    button.SetDisplayState(S::STATE_NORMAL);
    // The actions are run directly, with the button by now in the normal state, which has no spawn
    // points. The two calls recorded below can therefore only come from the selected state's list.
    button.RunStateActions(S::STATE_SELECTED);
    // The list runs from its last entry: the null entry reloads the level first.
    EXPECT_EQ(m_Game.m_SpawnPoints, (std::vector<CKObject*>{nullptr, &m_aSprites[3]}));
}

// Parts follow the moving size frame by frame, while the label is given the target at once. A text
// box that grew with the part would have to break its lines anew on the way.
TEST_F(InterfaceButtonTest, PartsTakeTheirMovingSizesAndTheLabelTheSizePartOneIsGoingTo) {
    CBillboard2d part;
    CText2d label;
    CKInterfaceButton button;
    button.m_apParts[1] = &part;
    button.m_pLabel = &label;
    button.m_fScaleRate = 1.0f;
    button.m_aStates[S::STATE_NORMAL].m_afPartSize[1][0] = 0.5f;
    button.m_aStates[S::STATE_NORMAL].m_afPartSize[1][1] = 0.25f;
    inputtest::SetTimer frame;
    frame.At(0.125f);
    button.Open(false);
    button.Update(&frame);
    // The width moves at 1 for 0.125 seconds. The height has half as far to go, so it moves at 0.5
    // and reaches 0.0625 in the same time.
    EXPECT_FLOAT_EQ(part.m_afSize[0], 0.125f);
    EXPECT_FLOAT_EQ(part.m_afSize[1], 0.0625f) << "the height arrives with the width";
    EXPECT_FLOAT_EQ(label.m_fBoxWidth, 0.5f);
    EXPECT_FLOAT_EQ(label.m_fBoxHeight, 0.25f);
}

// The delay holds the sizes in both directions: growing after Open() and shrinking after
// OnNextMenu(). The targets are set at once in both cases; only the movement waits.
TEST_F(InterfaceButtonTest, TheReadyDelayHoldsTheSizesAfterOpenAndAfterANextMenu) {
    CKInterfaceButton button;
    button.m_fScaleRate = 4.0f;
    button.m_fReadyDelay = 0.25f;
    button.m_aStates[S::STATE_NORMAL].m_afPartSize[1][0] = 1.0f;
    inputtest::SetTimer frame;
    frame.At(0.125f);
    button.Open(false);
    EXPECT_FALSE(button.IsReady());
    button.Update(&frame);
    EXPECT_EQ(button.m_aPartWidth[1].m_fValue, 0.0f) << "held while the delay runs";
    // The second frame completes the 0.25 of delay and makes the button ready, but it doesn't move
    // the sizes yet. The third one does, by 4 x 0.125 = 0.5.
    button.Update(&frame);
    EXPECT_TRUE(button.IsReady());
    button.Update(&frame);
    EXPECT_FLOAT_EQ(button.m_aPartWidth[1].m_fValue, 0.5f);

    button.OnNextMenu();
    EXPECT_FALSE(button.IsReady());
    // The target is already 0 while the value still stands at 0.5, half way through its growth.
    // The next update must leave it there, as the delay has started again.
    EXPECT_EQ(button.m_aPartWidth[1].m_fTarget, 0.0f);
    button.Update(&frame);
    EXPECT_FLOAT_EQ(button.m_aPartWidth[1].m_fValue, 0.5f) << "nothing shrinks before the delay has passed";
}

// Part 1's width sets the pace for the other sizes. They get a speed in proportion to their
// distance, so that the button keeps its shape while it grows.
TEST_F(InterfaceButtonTest, SizesOfAStateArriveTogetherWithPartOnesWidth) {
    CKInterfaceButton button;
    button.m_fScaleRate = 2.0f;
    // The width of part 1 moves by 4, the height of part 0 by 2 and the width of part 2 by 8.
    float(&afSizes)[3][2] = button.m_aStates[S::STATE_SELECTED].m_afPartSize;
    afSizes[1][0] = 4.0f;
    afSizes[0][1] = 2.0f;
    afSizes[2][0] = 8.0f;
    button.Open(false);
    button.SetDisplayState(S::STATE_SELECTED);
    // Part 1's width needs 4 / 2 = 2 seconds. Part 0's height therefore moves at 2 / 2 = 1 and
    // part 2's width at 8 / 2 = 4, twice the base rate.
    EXPECT_FLOAT_EQ(button.m_aPartWidth[1].m_fSpeed, 2.0f);
    EXPECT_FLOAT_EQ(button.m_aPartHeight[0].m_fSpeed, 1.0f);
    EXPECT_FLOAT_EQ(button.m_aPartWidth[2].m_fSpeed, 4.0f);
    EXPECT_FLOAT_EQ(button.m_aPartWidth[2].m_fTarget, 8.0f);

    // Part 1's width unchanged: every size moves at the base rate.
    button.m_aStates[S::STATE_PRESSED].m_afPartSize[1][0] = 4.0f;
    // Part 2's height has 5 to cover, but part 1's width is already going to 4 and gives no time
    // to divide by. The speed is then the scale rate itself, 2.
    button.m_aStates[S::STATE_PRESSED].m_afPartSize[2][1] = 5.0f;
    button.SetDisplayState(S::STATE_PRESSED);
    EXPECT_FLOAT_EQ(button.m_aPartHeight[2].m_fSpeed, 2.0f);
}

// Moving the button writes its position as an offset into the hot spot's records of the label and
// the parts. When an object is listed twice, only its last record is changed, so record 0 keeps
// its offset of 0.
TEST_F(InterfaceButtonTest, MovingTheButtonOffsetsItsObjectsInItsHotSpot) {
    CFlashHotSpot::SObjectRecord records[3];
    records[0].m_pObject = &m_aSprites[0];
    records[1].m_pObject = &m_aSprites[1];
    records[2].m_pObject = &m_aSprites[0];
    m_HotSpot.m_pObjects = records;
    m_HotSpot.m_ui32ObjectCount = 3;
    CKInterfaceButton button;
    button.m_pHotSpot = &m_HotSpot;
    button.m_pLabel = &m_aSprites[0];
    button.m_apParts[2] = &m_aSprites[1];
    button.SetPosition(0.25f, -0.5f);
    EXPECT_EQ(button.GetPosition()->x, 0.25f);
    EXPECT_EQ(records[2].m_afOffset[0], 0.25f) << "the last record of the object";
    EXPECT_EQ(records[2].m_afOffset[1], -0.5f);
    EXPECT_EQ(records[0].m_afOffset[0], 0.0f);
    EXPECT_EQ(records[1].m_afOffset[1], -0.5f);
    // The records are local to this test, while the hot spot belongs to the fixture and is
    // destroyed later. The pointer and count are cleared so that it isn't left pointing at an
    // array that has gone.
    m_HotSpot.m_pObjects = nullptr;
    m_HotSpot.m_ui32ObjectCount = 0;
}

}  // namespace
}  // namespace pagetest
