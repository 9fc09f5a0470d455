// The double button: its record byte by byte and the records it refuses, its display
// states, the sizes and looks of each state, and the value it steps and reads in the
// game manager's settings block for each kind; then the page driving it by pointer and
// by the arrow directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "writers/platform/ByteWriter.h"
#include "ui/2d/CText2d.h"
#include "ui/pages/CKInterfaceButtonDouble.h"

namespace pagetest {
namespace {

using namespace testdata;
using D = CKInterfaceButtonDouble;

// Settings block offsets, as the save file lays the block out.
constexpr uint32_t kSequenceTexts = 4, kSpeakers = 8, kAspect = 12, kEffects = 16, kSpeech = 20, kMusic = 24,
                   kVibration = 28, kByte29 = 29, kByte30 = 30, kGamma = 44, kMultiSample = 60;

// Each UTF-16 unit is cast to a char, so the result is only right for ASCII text such as
// "1340x480". A null pointer gives an empty string, which lets a test compare a text object that
// holds nothing without crashing.
std::string Narrow(const uint16_t* a_pText) {
    std::string text;
    for (; a_pText && *a_pText; ++a_pText) text += static_cast<char>(*a_pText);
    return text;
}

// Builds double buttons in two ways: Give() fills one in directly for the behaviour tests, and
// Record() writes the byte stream that LoadFrom() parses for the loading tests. The buttons reach
// the settings through m_Page, whose game manager is m_Game. GoogleTest makes a new fixture for
// each test, so settings and recorded calls don't carry over from one test to the next.
class InterfaceButtonDoubleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last record error outlives a test, so a message left by an earlier one could satisfy
        // a later search for the same words.
        ClearLastRecordError();
        m_Page.m_pGameManager = &m_Game;
        m_iPage = m_Resolver.Map(&m_Page);
        // Mapping gives each object the number that a record stores in place of a pointer. The
        // resolver has to know the objects before LoadFrom() runs, as Record() writes these
        // numbers.
        for (int i = 0; i < 8; ++i) m_aiSprites[i] = m_Resolver.Map(&m_aSprites[i]);
        m_iBurst = m_Resolver.Map(&m_Burst);
        m_iText = m_Resolver.Map(&m_Text);
    }

    // A double button of the page with a_iItems items of its own.
    void Give(D& a_rButton, int a_iItems, uint8_t a_ui8Kind, bool a_bWrap = false) {
        a_rButton.m_pOwner = &m_Page;
        a_rButton.m_pItems = new CKDoubleItem[a_iItems];
        // The count is kept in one byte, so a_iItems has to lie between 1 and 255; 256 would be
        // stored as 0 and the button would count as having no items.
        a_rButton.m_ui8ItemCount = static_cast<uint8_t>(a_iItems);
        a_rButton.m_ui8Kind = a_ui8Kind;
        a_rButton.m_ui8Options = a_bWrap ? D::OPTION_WRAP : 0;
    }

    // The widget's record (kind 0), then the double button's. Body state b has the title
    // colour (10 b, 1, 2, 3) and frame 0 of width 10 b + 1; arrow state s arrow 1 of height
    // 100 s + 4 and state 5 a burst node; a_iItems items, item i with i + 1 texts.
    std::vector<uint8_t> Record(int a_iKind, int a_iItems, uint32_t a_ui32BadTexts = 0) {
        // Arrays go into the stream from their last element to their first, which is why the loops
        // below count down. A test value therefore depends on the index, so that a reader running
        // the wrong way would put a visibly wrong number in each place.
        ByteWriter w;
        // Only a kind 0 record carries the widget part. For another kind the stream starts
        // directly with the body states, and the widget fields of the loaded button keep their
        // defaults.
        if (a_iKind == 0) {
            w.U8(CKInterfaceWidget::FLAG_HOLD).F32(0.2f);
            w.U8(3).U8(2).U8(1).U8(0);  // neighbours, direction 3 first
            w.Ref(m_iPage).Ref(kNoRef);
        }
        // There are four body states but six arrow states. The pressed and arrow states have arrow
        // looks of their own, while the body shows the record of state 2 for the arrow state.
        for (int b = 3; b >= 0; --b) {
            w.U8(static_cast<uint8_t>(10 * b)).U8(1).U8(2).U8(3);  // title colour
            w.U32(0xFF0000FFu).U32(0xFF00FF00u);                  // value text and picture colours
            w.U8(2);                                               // value picture blend
            w.F32(0.5f).F32(0.25f);                                // value text size
            // The first float ends up in m_afFrameSize[0][0] and the last in [1][1]. For body
            // state 3 that is a frame 0 width of 31 and a frame 1 height of 4.
            w.F32(10.0f * static_cast<float>(b) + 1.0f).F32(2.0f).F32(3.0f).F32(4.0f);
            w.U8(1).U8(3);                                         // frame blends
            w.U32(0x80FFFFFFu).U32(0x40FFFFFFu);                   // frame colours
            w.String16("").String16("");                           // frame pictures, frame 1 first
        }
        for (int st = 5; st >= 0; --st) {
            // Only the last of the four sizes depends on the state: state 5 gets 504 and state 0
            // gets 4, both read back from m_afSize[1][1].
            w.F32(1.0f).F32(2.0f).F32(3.0f).F32(100.0f * static_cast<float>(st) + 4.0f);
            w.U8(0).U8(1);
            w.U32(0xFFFFFFFFu).U32(0xFFFFFFFFu);
            // One state alone has a burst node, and it is the first one written. If the states
            // were read in the wrong order, the node would turn up in state 0 and state 5 would
            // hold null.
            w.Ref(st == 5 ? m_iBurst : kNoRef);
            w.String16("").String16("");
        }
        w.F32(3.0f).F32(0.6f).F32(0.1f);         // scale rate, title size
        w.F32(-0.3f).F32(0.2f).F32(0.05f);       // title offset, value offset, arrow spacing
        // 0x27 has 7 in its low four bits, which is the music volume kind, and 2 in its high bits.
        // The high bits must not disturb GetKind(), yet they stay in m_ui8Kind, as the refusal
        // test checks by comparing with 0x27.
        w.U8(D::OPTION_WRAP).U8(0x27);           // options, kind (low bits 7)
        w.Ref(m_iText).F32(0.5f);                // title, ready delay
        // Sprites 0 to 6 fill the slots in order: title 0, value 1, picture 2, arrows 3 and 4,
        // frames 5 and 6. These references run forwards, unlike the state and item arrays. Sprite
        // 7 is left for the item texts.
        for (int i = 0; i < 7; ++i) w.Ref(m_aiSprites[i]);  // title, value, picture, arrows, frames
        w.Ref(kNoRef);                           // sounds
        // With no items this byte ends the record. The refusal test relies on that to find where
        // the count lies in a longer record.
        w.U8(static_cast<uint8_t>(a_iItems));
        for (int i = a_iItems - 1; i >= 0; --i) {
            w.Ref(i == 0 ? m_iText : kNoRef).String16("");
            w.U32(0);  // videos
            // Item 0 is written last, so a bad text count is the final field of the stream and
            // none of the claimed entries follow it. By then the reader has taken in everything
            // else, which makes this a test of undoing a nearly finished load.
            if (a_ui32BadTexts && i == 0) {
                w.U32(a_ui32BadTexts);
                continue;
            }
            // Item i has i + 1 texts, so three items are written with 3, 2 and then 1. The
            // differing counts show whether an item was put at the wrong index.
            w.U32(static_cast<uint32_t>(i + 1));
            // Each text entry is a pair: first the object that shows the text, then the text
            // itself.
            for (int t = 0; t <= i; ++t) w.Ref(m_aiSprites[7]).Ref(m_iText);
            w.U32(0);  // pictures
        }
        return w.bytes;
    }

    // Turns the numbers in a record back into the fixture's objects; a number that was not mapped
    // here has no object to give.
    Resolver m_Resolver;
    GameManager m_Game;
    TestPage m_Page;
    Sprite m_aSprites[8];
    Particles m_Burst;
    Element m_Text;  // stands for a localised text
    int32_t m_iPage = 0, m_aiSprites[8] = {}, m_iBurst = 0, m_iText = 0;
};

// Loads one full record and compares a field from each section. As the format has no markers
// between sections, one field of the wrong length shifts what follows it, so the checks on the
// items at the end also vouch for the lengths before them.
TEST_F(InterfaceButtonDoubleTest, TheRecordGivesTheWidgetPartThenBodiesArrowsFieldsObjectsAndItemsLastFirst) {
    D button;
    ASSERT_TRUE(LoadFrom(&button, Record(0, 3), &m_Resolver));
    EXPECT_TRUE(button.IsKindOf(D::kClassId));
    EXPECT_TRUE(button.IsKindOf(CKInterfaceWidget::kClassId));
    EXPECT_EQ(button.m_ui8Flags, CKInterfaceWidget::FLAG_HOLD);
    EXPECT_EQ(button.m_aui8Neighbours[3], 3);
    EXPECT_EQ(button.m_pOwner, &m_Page);
    // State b gives a colour of 10 b and a width of 10 b + 1, so body state 2 must show 20 and 21.
    // The constant fields only prove the position within a state, these two prove the state
    // itself.
    for (int b = 0; b < D::kBodyStateCount; ++b) {
        EXPECT_EQ(button.m_aBodyStates[b].m_TitleColour.r, 10 * b);
        EXPECT_EQ(button.m_aBodyStates[b].m_afFrameSize[0][0], 10.0f * b + 1);
        EXPECT_EQ(button.m_aBodyStates[b].m_afFrameSize[1][1], 4.0f);
        EXPECT_EQ(button.m_aBodyStates[b].m_aui8FrameBlend[1], 3);
        EXPECT_EQ(button.m_aBodyStates[b].m_aFrameColours[1].r, 0xFF);
        EXPECT_EQ(button.m_aBodyStates[b].m_ui8ValuePictureBlend, 2);
    }
    for (int st = 0; st < D::kStateCount; ++st) EXPECT_EQ(button.m_aArrowStates[st].m_afSize[1][1], 100.0f * st + 4);
    EXPECT_EQ(button.m_aArrowStates[5].m_pBurst, &m_Burst);
    EXPECT_EQ(button.m_aArrowStates[4].m_pBurst, nullptr);
    EXPECT_EQ(button.m_fScaleRate, 3.0f);
    EXPECT_EQ(button.m_vTitleSize.y, 0.1f);
    EXPECT_EQ(button.m_fTitleOffset, -0.3f);
    EXPECT_EQ(button.m_fArrowSpacing, 0.05f);
    EXPECT_EQ(button.m_ui8Options, D::OPTION_WRAP);
    EXPECT_EQ(button.GetKind(), D::KIND_MUSIC_VOLUME) << "the kind is the low four bits";
    EXPECT_EQ(button.m_pTitle, &m_Text);
    EXPECT_EQ(button.m_fReadyDelay, 0.5f);
    EXPECT_EQ(button.m_pTitleText, &m_aSprites[0]);
    EXPECT_EQ(button.m_pValuePicture, &m_aSprites[2]);
    EXPECT_EQ(button.m_apArrows[1], &m_aSprites[4]);
    EXPECT_EQ(button.m_apFrames[0], &m_aSprites[5]);
    ASSERT_EQ(button.m_ui8ItemCount, 3);
    // Item 0 must have one text and item 2 three, although item 2 came first in the stream.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(button.m_pItems[i].m_Texts.Count(), i + 1);
    EXPECT_EQ(button.m_pItems[0].m_pLabel, &m_Text);

    // A localisation record has no widget part and no video references.
    D localised;
    // The kind is given twice: Record() uses it to leave the widget part out, and LoadFrom() uses
    // it to tell the button not to expect one. If the two differed, the button would read the body
    // bytes as neighbours and references.
    ASSERT_TRUE(LoadFrom(&localised, Record(2, 2), &m_Resolver, 2));
    EXPECT_EQ(localised.m_pOwner, nullptr);
    EXPECT_EQ(localised.m_ui8ItemCount, 2);
}

// A refused record must leave the button in its former state, so loading has to check the whole
// stream before it replaces anything. The test uses a button that already holds a good record, and
// then a new one that holds nothing.
TEST_F(InterfaceButtonDoubleTest, ARecordWithoutItemsOrWithCountsTheStreamCannotHoldIsRefusedAndChangesNothing) {
    D button;
    ASSERT_TRUE(LoadFrom(&button, Record(0, 2), &m_Resolver));
    // The address is kept as well as the count, because a button that had freed its items and
    // built two new ones would still have a count of 2.
    CKDoubleItem* pItems = button.m_pItems;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {Record(0, 0), "claims 0 items"},
        {Record(0, 2, 5000), "its text list claims 5000 entries"},
        {Record(0, 2, 0xFFFFFFFFu), "its text list claims 4294967295 entries"},
    };
    // Room for five items, not for 200: the count byte ends a record without items.
    std::vector<uint8_t> tooMany = Record(0, 5);
    // The bytes before the items are the same length for any number of items, so the last index of
    // an empty record is the index of the count byte in this one too.
    tooMany[Record(0, 0).size() - 1] = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(&button, c.bytes, &m_Resolver));
        // Only part of the message is compared, which leaves the wording around the count free to
        // change.
        EXPECT_NE(std::string(LastRecordError()).find(c.message), std::string::npos) << LastRecordError();
        EXPECT_EQ(button.m_pItems, pItems) << "the button keeps what it had";
        EXPECT_EQ(button.m_ui8ItemCount, 2);
        EXPECT_EQ(button.m_ui8Kind, 0x27);
    }
    ClearLastRecordError();
    EXPECT_FALSE(LoadFrom(&button, tooMany, &m_Resolver));
    EXPECT_NE(std::string(LastRecordError()).find("claims 200 items"), std::string::npos);
    std::vector<uint8_t> cut = Record(0, 2);
    // The record ends with the four-byte picture count of item 0, so two bytes less cut that count
    // in half. Every field before it is whole, and the load must still be refused without changing
    // the button.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(LoadFrom(&button, cut, &m_Resolver));
    EXPECT_EQ(button.m_ui8ItemCount, 2);

    D fresh;
    EXPECT_FALSE(LoadFrom(&fresh, Record(0, 0), &m_Resolver));
    EXPECT_EQ(fresh.m_pOwner, nullptr) << "not even the widget part is taken";
    // Opening would need a current item to show. Without one the button stays in kNoState, which
    // is how other code can tell that it was not opened.
    fresh.Open(true);
    EXPECT_EQ(fresh.m_ui8State, CKInterfaceWidget::kNoState) << "a double button without items is never opened";
    // Stepping an empty button must not touch the item array either; the index simply stays 0.
    fresh.StepValue(D::STATE_PRESSED);
    EXPECT_EQ(fresh.m_ui8Item, 0);
}

// Two tables cover the display states. The first sends page requests to an enabled or disabled
// button, the second flips the disabled bit while the button is in a given state.
TEST_F(InterfaceButtonDoubleTest, RequestsAndTheDisabledBitGiveTheDisplayStatesAndTheSide) {
    // Side 1 is the previous arrow and side 0 the next one, the reverse of the arrow indices,
    // where arrow 0 is the previous arrow. Request 3 therefore gives side 1. Request 9 is not a
    // known request, so the button stays in the selected state in which it was opened.
    struct Case {
        bool disabled;
        uint8_t request, state, side;
    } requests[] = {
        {false, 0, D::STATE_NORMAL, 0},           {true, 0, D::STATE_DISABLED, 0},
        {false, 1, D::STATE_PRESSED, 0},          {true, 1, D::STATE_DISABLED_SELECTED, 0},
        {false, 2, D::STATE_SELECTED, 0},         {true, 2, D::STATE_DISABLED_SELECTED, 0},
        {false, 3, D::STATE_ARROW, 1},            {true, 3, D::STATE_DISABLED_SELECTED, 0},
        {false, 4, D::STATE_ARROW, 0},            {true, 4, D::STATE_DISABLED_SELECTED, 0},
        {false, 9, D::STATE_SELECTED, 0},
    };
    for (const Case& c : requests) {
        SCOPED_TRACE(testing::Message() << "request " << int(c.request) << (c.disabled ? " disabled" : ""));
        D button;
        Give(button, 3, D::KIND_NONE);
        button.Open(true);
        // Disabling comes before the request and already moves the open button to the disabled
        // selected state. The request then has to choose among the disabled states: request 0
        // gives STATE_DISABLED, requests 1 to 4 keep STATE_DISABLED_SELECTED.
        button.SetDisabled(c.disabled);
        button.SetState(c.request);
        EXPECT_EQ(button.m_ui8State, c.state);
        EXPECT_EQ(button.m_ui8Side, c.side) << "a disabled arrow request leaves the side alone";
    }
    // Disabling a pressed or arrow state falls back to the disabled selected state, and that one
    // returns to plain selected when enabled: the press or arrow is not remembered. The last two
    // rows show that enabling leaves a state alone that is not a disabled one.
    struct Toggle {
        uint8_t from;
        bool disabled;
        uint8_t state;
    } toggles[] = {
        {D::STATE_NORMAL, true, D::STATE_DISABLED},          {D::STATE_DISABLED, false, D::STATE_NORMAL},
        {D::STATE_SELECTED, true, D::STATE_DISABLED_SELECTED}, {D::STATE_DISABLED_SELECTED, false, D::STATE_SELECTED},
        {D::STATE_ARROW, true, D::STATE_DISABLED_SELECTED},  {D::STATE_PRESSED, true, D::STATE_DISABLED_SELECTED},
        {D::STATE_ARROW, false, D::STATE_ARROW},             {D::STATE_PRESSED, false, D::STATE_PRESSED},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(testing::Message() << "from " << int(t.from) << (t.disabled ? " disabling" : " enabling"));
        D button;
        Give(button, 3, D::KIND_NONE);
        button.Open(false);
        // The class is named so that the button's own SetDisabled() is not called here. The bit
        // starts opposite to the wanted value, the state is then set by hand, and the call under
        // test is a real change of the bit.
        button.CKInterfaceWidget::SetDisabled(!t.disabled);
        button.SetDisplayState(t.from);
        button.SetDisabled(t.disabled);
        EXPECT_EQ(button.m_ui8State, t.state);
    }
}

// Sizes move at speeds chosen so that they finish together with frame 0's width, which itself
// moves at the scale rate. The test also follows which state record each arrow takes, and that the
// hit areas use the same records.
TEST_F(InterfaceButtonDoubleTest, SizesArriveTogetherWithFrameZerosWidthAndOnlyThePressedSidesArrowLooksPressed) {
    D button;
    Give(button, 2, D::KIND_NONE);
    button.m_fScaleRate = 2.0f;
    CKDoubleBodyRecord& rSelected = button.m_aBodyStates[D::STATE_SELECTED];
    rSelected.m_afFrameSize[0][0] = 4.0f;
    rSelected.m_afFrameSize[1][1] = 2.0f;
    button.m_aArrowStates[D::STATE_ARROW].m_afSize[0][0] = 6.0f;
    button.m_aArrowStates[D::STATE_ARROW].m_afSize[1][0] = 9.0f;
    button.m_aArrowStates[D::STATE_SELECTED].m_afSize[1][0] = 1.0f;
    button.Open(false);
    // Setting the title size after Open() leaves the title's current target at 0, so the next
    // state has a distance of 8 by 1 to cover. Set earlier, it would already have been the target.
    button.m_vTitleSize = {8.0f, 1.0f};  // from here on; the open state took none
    button.SetDisplayState(D::STATE_SELECTED);
    // Frame 0's width covers 4 at a rate of 2 and so takes 2 seconds. The others divide their
    // distance by those 2 seconds: frame 1's height 2 / 2 = 1, the title's width 8 / 2 = 4 and its
    // height 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(button.m_aSizes[D::FRAME0_WIDTH].m_fSpeed, 2.0f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::FRAME1_HEIGHT].m_fSpeed, 1.0f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::TITLE_WIDTH].m_fSpeed, 4.0f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::TITLE_HEIGHT].m_fSpeed, 0.5f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::TITLE_WIDTH].m_fTarget, 8.0f);

    // The previous arrow pressed: arrow 0 takes the arrow state's record, arrow 1 the
    // selected one's; body sizes are those of state 2, so frame 0 does not move and every
    // size goes at the base rate.
    button.SetState(CKMenuBase::REQUEST_PREVIOUS);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::ARROW0_WIDTH].m_fTarget, 6.0f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::ARROW1_WIDTH].m_fTarget, 1.0f);
    // Arrow 0 has 6 to cover, but frame 0's width keeps its target of 4 and gives no travel time
    // to share. The arrow therefore moves at the plain rate of 2.
    EXPECT_FLOAT_EQ(button.m_aSizes[D::ARROW0_WIDTH].m_fSpeed, 2.0f);
    // Going back to the selected state first means that both arrows start from the selected record
    // again, so a pressed look on arrow 0 could not be a leftover from the previous request.
    button.SetDisplayState(D::STATE_SELECTED);
    button.SetState(CKMenuBase::REQUEST_NEXT);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::ARROW1_WIDTH].m_fTarget, 9.0f);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::ARROW0_WIDTH].m_fTarget, 0.0f) << "arrow 0 keeps the selected record";

    // Hit areas follow the same records.
    Sprite frame, arrow;
    frame.SetPosition(0.5f, 0.5f);
    arrow.SetPosition(0.25f, 0.5f);
    button.m_apFrames[0] = &frame;
    button.m_apArrows[1] = &arrow;
    // The height is changed after the state was entered, and the hit area below still shows it.
    // GetArrowRect() thus reads the state record when it is called, not the moving sizes.
    button.m_aArrowStates[D::STATE_ARROW].m_afSize[1][1] = 0.5f;
    float afMin[2], afMax[2];
    button.GetValueRect(afMin, afMax);
    // Frame 0 is 4 wide in body state 2, so the area reaches 2 to each side of x 0.5. Its height
    // was left at 0, which makes the bottom and top edges both 0.5.
    EXPECT_FLOAT_EQ(afMin[0], 0.5f - 2.0f);
    EXPECT_FLOAT_EQ(afMax[1], 0.5f);
    button.GetArrowRect(1, afMin, afMax);
    // Arrow 1 is the pressed one: its width of 9 gives 4.5 to each side of 0.25, and its height of
    // 0.5 puts the lower edge at 0.5 - 0.25 = 0.25.
    EXPECT_FLOAT_EQ(afMax[0], 0.25f + 4.5f);
    EXPECT_FLOAT_EQ(afMin[1], 0.25f);
    button.GetArrowRect(0, afMin, afMax);
    EXPECT_EQ(afMax[0], 0.0f) << "no arrow object: an empty area";
}

// Both kinds of button are faded to nothing at once and compared. The double button keeps its
// objects visible with an alpha of 0, so code that asks IsShown() gets different answers from the
// two classes.
TEST_F(InterfaceButtonDoubleTest, ATransparentDoubleButtonStaysShownWhereAButtonHides) {
    D button;
    Give(button, 2, D::KIND_NONE);
    button.m_pTitleText = &m_aSprites[0];
    button.m_apFrames[0] = &m_aSprites[1];
    button.m_aBodyStates[D::STATE_NORMAL].m_aFrameColours[0] = {1, 2, 3, 200};
    button.Open(false);
    // With true as the last argument the new transparency takes effect in the call itself; no
    // Update() is needed before the colours are compared.
    button.SetAlpha(0.0f, 1.0f, true);
    EXPECT_TRUE(button.IsShown());
    EXPECT_TRUE(m_aSprites[0].IsVisible());
    EXPECT_TRUE(m_aSprites[1].IsVisible());
    EXPECT_EQ(m_aSprites[1].m_aui8Colour[3], 0);
    button.SetAlpha(0.5f, 1.0f, true);
    // The state's own alpha is scaled: 200 x 0.5 = 100. Red, green and blue are passed on
    // unchanged, so the 1 below is the record's value.
    EXPECT_EQ(m_aSprites[1].m_aui8Colour[3], 100);
    EXPECT_EQ(m_aSprites[1].m_aui8Colour[0], 1);

    CKInterfaceButton plain;
    plain.m_pLabel = &m_aSprites[2];
    plain.Open(false);
    plain.SetAlpha(0.0f, 1.0f, true);
    EXPECT_FALSE(plain.IsShown());
    EXPECT_FALSE(m_aSprites[2].IsVisible());
}

// Leaving for another menu starts the ready delay again, and the sizes wait for it before they
// move to their closing targets. The title only loses its width; its height target stays at 1.
TEST_F(InterfaceButtonDoubleTest, AfterANextMenuNothingShrinksBeforeTheReadyDelayAndTheTitleKeepsItsHeight) {
    D button;
    Give(button, 2, D::KIND_NONE);
    // At this rate one frame of 0.125 could cover 12.5, far more than the sizes here. A size
    // therefore arrives in the first frame in which it may move, and only the delay can hold it
    // back.
    button.m_fScaleRate = 100.0f;
    button.m_fReadyDelay = 0.25f;
    button.m_aBodyStates[D::STATE_NORMAL].m_afFrameSize[0][0] = 1.0f;
    button.m_vTitleSize = {1.0f, 1.0f};
    inputtest::SetTimer frame;
    // 0.125 and 0.25 are exact in binary, so two frames fill the delay without a rounding error.
    // Of the three updates below, the first two use up the delay and the third moves the sizes.
    frame.At(0.125f);
    button.Open(false);
    for (int i = 0; i < 3; ++i) button.Update(&frame);
    ASSERT_TRUE(button.IsReady());
    ASSERT_FLOAT_EQ(button.m_aSizes[D::FRAME0_WIDTH].m_fValue, 1.0f);

    button.OnNextMenu();
    EXPECT_FALSE(button.IsReady());
    EXPECT_EQ(button.m_aSizes[D::TITLE_WIDTH].m_fTarget, 0.0f);
    EXPECT_EQ(button.m_aSizes[D::TITLE_HEIGHT].m_fTarget, 1.0f);
    button.Update(&frame);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::FRAME0_WIDTH].m_fValue, 1.0f) << "held while the delay runs";
    button.Update(&frame);
    button.Update(&frame);
    EXPECT_FLOAT_EQ(button.m_aSizes[D::FRAME0_WIDTH].m_fValue, 0.0f);
}

// The value must step once for a press and its release together. A plain button steps on entering
// the pressed state, a hold button on leaving it, and the select request after the press tells the
// two apart.
TEST_F(InterfaceButtonDoubleTest, APlainDoubleButtonStepsWhenPressedAHoldOneWhenReleased) {
    for (bool bHold : {false, true}) {
        SCOPED_TRACE(bHold ? "hold" : "plain");
        // Both rounds share one game manager. Without the reset the second button would read the
        // 0.25 that the first one wrote, and open on item 1.
        m_Game.PutSettingF32(kGamma, 0.0f);
        D button;
        Give(button, 4, D::KIND_GAMMA);
        if (bHold) button.m_ui8Flags |= CKInterfaceWidget::FLAG_HOLD;
        button.Open(true);
        EXPECT_EQ(button.m_ui8Item, 0);
        button.SetState(CKMenuBase::REQUEST_NEXT);
        button.SetState(CKMenuBase::REQUEST_PRESS);
        EXPECT_EQ(button.m_ui8Item, bHold ? 0 : 1);
        button.SetState(CKMenuBase::REQUEST_SELECT);
        EXPECT_EQ(button.m_ui8Item, 1) << "one step for one press";
        // The setting is the item index divided by the item count: 1 / 4 = 0.25.
        EXPECT_FLOAT_EQ(m_Game.SettingF32(kGamma), 0.25f);
    }
}

// Calls StepValue() directly for each kind and compares the new index, the calls that reached the
// manager and, for the float settings, the stored value. A kind either computes its index here and
// writes it, or hands the step to the manager.
TEST_F(InterfaceButtonDoubleTest, SteppingTheValueEditsTheSettingOfTheKind) {
    struct Case {
        const char* name;
        uint8_t kind;
        int items;
        bool wrap, previous;
        uint8_t from, to;
        std::vector<std::string> calls;
        uint32_t at;  // a float setting to check, 0 none
        float value;
    } cases[] = {
        {"language at the end still steps", D::KIND_LANGUAGE, 3, false, false, 2, 2, {"language>"}, 0, 0},
        {"gamma", D::KIND_GAMMA, 5, false, false, 1, 2, {"write", "apply"}, kGamma, 0.4f},
        {"gamma at the end", D::KIND_GAMMA, 5, false, false, 4, 4, {}, kGamma, 0.9f},
        {"gamma wraps", D::KIND_GAMMA, 5, true, false, 4, 0, {"write", "apply"}, kGamma, 0.0f},
        {"gamma wraps back", D::KIND_GAMMA, 4, true, true, 0, 3, {"write", "apply"}, kGamma, 0.75f},
        {"multisampling", D::KIND_MULTISAMPLE, 4, false, false, 2, 3, {"write", "apply", "multisample"}, 0, 0},
        {"sequence texts", D::KIND_SEQUENCE_TEXTS, 2, false, true, 1, 0, {"byte4"}, 0, 0},
        {"sequence texts at the start", D::KIND_SEQUENCE_TEXTS, 2, false, true, 0, 0, {}, 0, 0},
        {"vibration", D::KIND_VIBRATION, 2, false, false, 0, 1, {"vibration"}, 0, 0},
        {"speakers at the start still step", D::KIND_SPEAKERS, 6, false, true, 0, 0, {"speakers<"}, 0, 0},
        {"music", D::KIND_MUSIC_VOLUME, 8, false, false, 3, 4, {"write", "apply"}, kMusic, 0.5f},
        {"speech", D::KIND_SPEECH_VOLUME, 8, false, true, 3, 2, {"write", "apply"}, kSpeech, 0.25f},
        {"effects", D::KIND_EFFECTS_VOLUME, 10, false, false, 0, 1, {"write", "apply"}, kEffects, 0.1f},
        {"effects at the end", D::KIND_EFFECTS_VOLUME, 10, false, false, 9, 9, {}, kEffects, 0.9f},
        {"byte 29", D::KIND_BYTE29, 2, false, false, 0, 1, {"byte29"}, 0, 0},
        {"byte 30", D::KIND_BYTE30, 2, true, false, 1, 0, {"byte30"}, 0, 0},
        {"pad of player 1", D::KIND_PAD1, 3, false, false, 2, 2, {"pad0>"}, 0, 0},
        {"pad of player 2", D::KIND_PAD2, 3, false, true, 0, 0, {"pad1<"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset shows whether a step at the end wrote anything: gamma item 4 of 5 would store
        // 0.8, not 0.9. For the last effects item the result would be 9 / 10 = 0.9 as well, so
        // there only the empty call list proves it.
        for (uint32_t at : {kGamma, kMusic, kSpeech, kEffects}) m_Game.PutSettingF32(at, 0.9f);
        m_Game.m_Calls.clear();
        D button;
        Give(button, c.items, c.kind, c.wrap);
        button.m_ui8Item = c.from;
        // Side 1 steps back and side 0 forward. The button is not opened in this test, so the
        // index and side set here are exactly what StepValue() starts from.
        button.m_ui8Side = c.previous ? 1 : 0;
        button.StepValue(D::STATE_PRESSED);
        EXPECT_EQ(button.m_ui8Item, c.to);
        EXPECT_EQ(m_Game.m_Calls, c.calls);
        if (c.at) EXPECT_FLOAT_EQ(m_Game.SettingF32(c.at), c.value);
    }
    // Four levels: the top index 3 times 3/4 rounds to 2.
    EXPECT_EQ(m_Game.SettingI32(kMultiSample), 2);

    // Any other state only shows the item again.
    D quiet;
    Give(quiet, 4, D::KIND_GAMMA);
    m_Game.m_Calls.clear();
    quiet.StepValue(D::STATE_SELECTED);
    EXPECT_EQ(quiet.m_ui8Item, 0);
    EXPECT_TRUE(m_Game.m_Calls.empty());
}

// These two kinds don't walk through their items one by one: the manager picks the next value, and
// the button then takes its index from it.
TEST_F(InterfaceButtonDoubleTest, TheDisplayModeAndTheAspectStepByTheModesTheManagerFinds) {
    // Mode m has aspect m % 4; the edited aspect is 1, so modes 1, 5 and 9.
    m_Game.PutSettingI32(kAspect, 1);
    CText2d value;
    D mode;
    Give(mode, 10, D::KIND_DISPLAY_MODE);
    mode.m_pValueText = &value;
    // Item 3 does not match any mode used below. The step must start from the manager's current
    // mode: from 5 it goes to 9, whatever the item says.
    mode.m_ui8Item = 3;
    // With modes 1, 5 and 9 available, a step past either end stays where it is, and without a
    // current mode (-1) nothing is chosen.
    struct Step {
        int32_t from;
        bool previous;
        int32_t to;
    } steps[] = {{5, false, 9}, {9, false, 9}, {5, true, 1}, {1, true, 1}, {-1, false, -1}};
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "from " << st.from << (st.previous ? " back" : " on"));
        m_Game.m_i32DisplayMode = st.from;
        mode.m_ui8Side = st.previous ? 1 : 0;
        mode.StepValue(D::STATE_PRESSED);
        EXPECT_EQ(m_Game.m_i32DisplayMode, st.to);
    }
    m_Game.m_i32DisplayMode = 7;
    mode.ReadOptionValue();
    EXPECT_EQ(mode.m_ui8Item, 7);
    EXPECT_EQ(Narrow(value.GetText()), "1340x480") << "the mode's size, not the item's name";

    D aspect;
    Give(aspect, 4, D::KIND_ASPECT);
    m_Game.PutSettingI32(kAspect, 3);
    aspect.m_ui8Item = 3;
    aspect.StepValue(D::STATE_PRESSED);
    // The button was made without the wrap option and stands on its last item, yet the aspect goes
    // from 3 to 0. The wrap is the manager's doing, so the button has to read the result back.
    EXPECT_EQ(m_Game.SettingI32(kAspect), 0);
    EXPECT_EQ(aspect.m_ui8Item, 0) << "the item follows the aspect the manager chose";
}

// Reading is the reverse of stepping: a float setting times the item count, rounded, gives the
// index, which is then kept between 0 and count - 1.
TEST_F(InterfaceButtonDoubleTest, ReadingTheValueRoundsHalvesToEvenAndKeepsTheIndexAmongTheItems) {
    struct Case {
        const char* name;
        uint8_t kind;
        int items;
        uint32_t at;
        float value;  // written as a float at `at`, or as an integer when `integer`
        bool integer;
        uint8_t expected;
    } cases[] = {
        {"9 items, volume 0.5", D::KIND_MUSIC_VOLUME, 9, kMusic, 0.5f, false, 4},
        {"11 items, volume 0.5", D::KIND_MUSIC_VOLUME, 11, kMusic, 0.5f, false, 6},
        {"speech", D::KIND_SPEECH_VOLUME, 10, kSpeech, 0.26f, false, 3},
        {"effects", D::KIND_EFFECTS_VOLUME, 10, kEffects, 0.74f, false, 7},
        {"gamma", D::KIND_GAMMA, 10, kGamma, 0.3f, false, 3},
        {"negative gamma", D::KIND_GAMMA, 10, kGamma, -0.5f, false, 0},
        {"gamma past the end", D::KIND_GAMMA, 10, kGamma, 2.0f, false, 9},
        {"gamma of 1", D::KIND_GAMMA, 10, kGamma, 1.0f, false, 9},
        {"multisampling 2 of 4 levels", D::KIND_MULTISAMPLE, 7, kMultiSample, 2, true, 5},
        {"speakers", D::KIND_SPEAKERS, 6, kSpeakers, 3, true, 3},
        {"speakers past the end", D::KIND_SPEAKERS, 6, kSpeakers, 40, true, 5},
        {"aspect", D::KIND_ASPECT, 4, kAspect, 2, true, 2},
        {"language", D::KIND_LANGUAGE, 2, 0, 0, true, 0},
        {"language past the items", D::KIND_LANGUAGE, 2, 0, 5, true, 1},
        {"negative aspect", D::KIND_ASPECT, 4, kAspect, -2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.integer)
            m_Game.PutSettingI32(c.at, static_cast<int32_t>(c.value));
        else
            m_Game.PutSettingF32(c.at, c.value);
        D button;
        Give(button, c.items, c.kind);
        // Starting from 1 means that the rows expecting 0 fail if the setting is not read at all.
        button.m_ui8Item = 1;
        button.ReadOptionValue();
        EXPECT_EQ(button.m_ui8Item, c.expected);
    }

    // Switches: item 0 when the byte is 1.
    for (auto [kind, at] : {std::pair{D::KIND_SEQUENCE_TEXTS, kSequenceTexts}, std::pair{D::KIND_VIBRATION, kVibration},
                            std::pair{D::KIND_BYTE29, kByte29}, std::pair{D::KIND_BYTE30, kByte30}}) {
        SCOPED_TRACE(int(kind));
        // Only a byte of exactly 1 counts as on and selects item 0. The 2 is there because a test
        // for "not zero" would wrongly treat it as on.
        for (uint8_t ui8Byte : {uint8_t(1), uint8_t(0), uint8_t(2)}) {
            m_Game.m_aui8Settings[at] = ui8Byte;
            D button;
            Give(button, 2, kind);
            button.ReadOptionValue();
            EXPECT_EQ(button.m_ui8Item, ui8Byte == 1 ? 0 : 1);
        }
    }

    // Kinds that read nothing keep their item; the controllers take the player's pad.
    for (uint8_t kind : {D::KIND_NONE, D::KIND_PAD1, D::KIND_PAD2, D::KIND_DISPLAY_MODE}) {
        SCOPED_TRACE(int(kind));
        // -1 means that no display mode is current, so this kind has nothing to read and must keep
        // item 2 instead of bringing -1 back to 0.
        m_Game.m_i32DisplayMode = -1;
        m_Game.m_Calls.clear();
        D button;
        Give(button, 3, kind);
        button.m_ui8Item = 2;
        button.ReadOptionValue();
        EXPECT_EQ(button.m_ui8Item, 2);
        if (kind == D::KIND_PAD1) EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"read pad0"}));
        if (kind == D::KIND_PAD2) EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"read pad1"}));
    }

    // The speaker index names its text through the manager.
    m_Game.PutSettingI32(kSpeakers, 2);
    m_Game.m_Calls.clear();
    D speakers;
    Give(speakers, 6, D::KIND_SPEAKERS);
    CText2d value;
    speakers.m_pValueText = &value;
    speakers.ReadOptionValue();
    EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"speaker text 2"}));
}

// Showing an item sets two things: its label goes to the button's own value text, and each of its
// text entries sets the object named in that entry, which need not belong to the button.
TEST_F(InterfaceButtonDoubleTest, TheCurrentItemShowsItsLabelAndItsTexts) {
    CKLocText first, second, shown;
    CText2d value, other;
    D button;
    Give(button, 2, D::KIND_NONE);
    button.m_pValueText = &value;
    button.m_pItems[0].m_pLabel = &first;
    button.m_pItems[1].m_pLabel = &second;
    button.m_pItems[1].m_Texts.Append({&other, &shown});
    button.m_ui8Options = D::OPTION_WRAP;
    // This kind reads no setting, so the button opens on item 0 and shows the first label.
    button.Open(true);
    EXPECT_EQ(value.GetLocText(), &first);
    button.m_ui8Side = 0;
    button.StepValue(D::STATE_PRESSED);
    EXPECT_EQ(value.GetLocText(), &second);
    EXPECT_EQ(other.GetLocText(), &shown);
}

// ------------------------------------------------------------------ on a page

class DoubleButtonOnAPageTest : public PageFixture {
protected:
    // GiveWidgets() has to come before the double button is appended, so that the double button
    // becomes widget 1, the number that button 0 names as its neighbour.
    void SetUp() override {
        PageFixture::SetUp();
        // Button 0 on the left; the double button 1 to its right, with its value area
        // around (0.5, 0.5) and its arrows at x 0.3 and 0.7.
        ButtonLayout layout;
        layout.rect[2] = layout.rect[3] = 0.1f;
        layout.neighbours[3] = 1;
        AddButton(layout);
        GiveWidgets();
        m_Double.m_pOwner = &m_Page;
        m_Double.m_pItems = new CKDoubleItem[5];
        m_Double.m_ui8ItemCount = 5;
        m_Double.m_ui8Kind = D::KIND_GAMMA;
        m_Double.m_fPressDuration = 0.25f;
        // Direction 2 has a neighbour to go to. That makes the stepping test meaningful: the
        // direction must change the value although the selection could move.
        m_Double.m_aui8Neighbours[2] = 0;
        m_Frame.SetPosition(0.5f, 0.5f);
        m_aArrows[0].SetPosition(0.3f, 0.5f);
        m_aArrows[1].SetPosition(0.7f, 0.5f);
        m_Double.m_apFrames[0] = &m_Frame;
        m_Double.m_apArrows[0] = &m_aArrows[0];
        m_Double.m_apArrows[1] = &m_aArrows[1];
        // The same sizes in each state keep the areas fixed while the state changes. The value
        // area covers 0.4 to 0.6 on both axes; the arrows cover x 0.25 to 0.35 and 0.65 to 0.75.
        for (CKDoubleBodyRecord& rBody : m_Double.m_aBodyStates) rBody.m_afFrameSize[0][0] = rBody.m_afFrameSize[0][1] = 0.2f;
        for (CKDoubleArrowRecord& rArrow : m_Double.m_aArrowStates)
            for (auto& afSize : rArrow.m_afSize) afSize[0] = afSize[1] = 0.1f;
        m_Page.m_apWidgets.Append(&m_Double);
        // 0.4 x 5 = 2, so the button opens on the middle item and can step either way.
        m_Game.PutSettingF32(kGamma, 0.4f);
    }

    D m_Double;
    Sprite m_Frame, m_aArrows[2];
};

// Drives the button through whole page frames. One direction command does two things within a
// frame, the arrow request and then the press, so the user needs no separate validate command.
TEST_F(DoubleButtonOnAPageTest, TheLeftAndRightDirectionsStepTheValueWithoutTheValidateCommand) {
    OpenPage();
    Command(1, true);  // direction 3: from button 0 to the double button
    Frame();
    // The command is released for a frame so that the next one counts as a new press and not as
    // the same one still held.
    Command(1, false);
    Frame();
    ASSERT_EQ(m_Page.m_aui8Selected[0], 1);
    ASSERT_EQ(m_Double.m_ui8State, D::STATE_SELECTED);
    ASSERT_EQ(m_Double.m_ui8Item, 2) << "gamma 0.4 of five items";

    Command(1, true);  // direction 3: the next arrow, then the press
    Frame();
    EXPECT_EQ(m_Double.m_ui8State, D::STATE_PRESSED);
    EXPECT_EQ(m_Double.m_ui8Side, 0);
    EXPECT_EQ(m_Double.m_ui8Item, 3);
    EXPECT_FLOAT_EQ(m_Game.SettingF32(kGamma), 0.6f);
    Command(1, false);
    // The state falls back only after the press duration of 0.25, so several frames are run before
    // it is checked.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(m_Double.m_ui8State, D::STATE_SELECTED) << "back to selected after the press duration";
    EXPECT_EQ(m_Page.m_aui8Selected[0], 1) << "the direction stepped the value, not the selection";

    // Side 1 steps back, from item 3 to item 2. The page has to have returned to the selected
    // state first, which the frames above saw to.
    Command(0, true);  // direction 2: the previous arrow
    Frame();
    EXPECT_EQ(m_Double.m_ui8Side, 1);
    EXPECT_EQ(m_Double.m_ui8Item, 2);
}

TEST_F(DoubleButtonOnAPageTest, ThePointerSelectsTheDoubleButtonByItsValueAreaAndHighlightsTheArrowItRestsOn) {
    OpenPage();
    m_Game.m_aFresh[0] = {0.55f, 0.45f};  // in the value area
    Frame();
    EXPECT_EQ(m_Page.m_aui8Selected[0], 1);
    EXPECT_EQ(m_Double.m_ui8State, D::STATE_SELECTED);
    EXPECT_EQ(m_Buttons[0]->m_ui8State, CKInterfaceButton::STATE_NORMAL) << "the old selection is deselected";

    // The previous arrow lies inside the value area's reach only through the frame: widen
    // the frame so the pointer on the arrow still hits the double button.
    for (CKDoubleBodyRecord& rBody : m_Double.m_aBodyStates) rBody.m_afFrameSize[0][0] = 1.0f;
    m_Game.m_aFresh[0] = {0.32f, 0.5f};
    Frame();
    EXPECT_EQ(m_Double.m_ui8State, D::STATE_ARROW);
    EXPECT_EQ(m_Double.m_ui8Side, 1);
    m_Game.m_aFresh[0] = {0.68f, 0.5f};
    // Back to selected, so the arrow state checked below must come from the new pointer position
    // and not from the frame before.
    m_Double.SetDisplayState(D::STATE_SELECTED);
    Frame();
    EXPECT_EQ(m_Double.m_ui8State, D::STATE_ARROW);
    EXPECT_EQ(m_Double.m_ui8Side, 0);
}

}  // namespace
}  // namespace pagetest
