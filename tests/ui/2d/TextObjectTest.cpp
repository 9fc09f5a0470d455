// The two objects that carry a text box: the text object with its partner and redirect
// condition, and the coloured text button with its selection; and the 2D manager's
// change codes as both pass them to their text box.
#include "TextBoxRig.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/memory/CKMemoryManager.h"
#include "ui/2d/CColorTextButton2d.h"
#include "ui/2d/CScene2d.h"
#include "ui/2d/CText2d.h"

namespace texttest {

// A localised text whose string the test sets (texts read while a language is loaded).
class TestLocText {
public:
    explicit TestLocText(const std::u16string& a_Text) { Set(a_Text); }
    // The localised text only points into m_Units, so the pointer is set again each time the
    // vector is replaced. A box that already read the old string is not told and keeps showing it
    // until it reads again.
    void Set(const std::u16string& a_Text) {
        m_Units = Units(a_Text);
        m_Text.m_pText = m_Units.data();
    }
    CKLocText* Get() { return &m_Text; }

private:
    std::vector<uint16_t> m_Units;
    CKLocText m_Text;
};

class TextObjectTest : public TextBoxTest {
protected:
    // m_Condition is not prepared, because the tests use nothing of it but whether it is visible.
    void SetUp() override {
        TextBoxTest::SetUp();
        CKYellowPages::SetLocManager(m_Language.Get());
        for (CText2d* pText : {&m_Text, &m_Partner}) Prepare(*pText, 50.0f, 5.0f);
    }
    static std::u16string Shown(const CTextBox2d& a_Box) { return Text(a_Box.GetText(), a_Box.GetTextLength()); }
    // Called by the tests themselves, not by SetUp, so that a text object can also be tried
    // without a partner.
    void Link() {
        m_Text.m_pPartner = &m_Partner;
        m_Text.m_pRedirect = &m_Condition;
    }

    VariableSource m_Language{{}};
    CText2d m_Text, m_Partner, m_Condition;
};

TEST_F(TextObjectTest, ShowingHandsTheTextToThePartnerWhileTheConditionIsVisible) {
    TestLocText title(u"Title");
    // The first three flags set up the case and the last two say which of the two objects must be
    // visible after Show.
    struct Case {
        const char* m_szWhat;
        bool m_bLinked, m_bPartnerVisible, m_bConditionVisible;
        bool m_bShown, m_bPartnerShown;
    } cases[] = {
        {"alone", false, false, true, true, false},
        {"partner already visible: nothing", true, true, true, false, true},
        {"condition visible: the partner instead", true, false, true, false, true},
        {"condition hidden: itself", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        m_Text.m_pPartner = nullptr, m_Text.m_pRedirect = nullptr;
        if (c.m_bLinked) Link();
        // The calls qualified with CObject2dBase change the visibility alone. The text object's
        // own Show and Hide would bring in the partner and disturb the state being set up.
        m_Text.CObject2dBase::Hide();
        m_Partner.CObject2dBase::Hide();
        if (c.m_bPartnerVisible) m_Partner.CObject2dBase::Show();
        if (c.m_bConditionVisible) m_Condition.Show();
        else m_Condition.Hide();
        // A known earlier text, so that "Title" in the partner can only have come from what
        // follows.
        m_Partner.SetText("old");
        m_Text.SetLocText(title.Get());
        m_Text.Show();
        EXPECT_EQ(m_Text.IsVisible(), c.m_bShown) << c.m_szWhat;
        EXPECT_EQ(m_Partner.IsVisible(), c.m_bPartnerShown) << c.m_szWhat;
        // The text is checked only where Show itself did the handing over. A partner that was
        // visible beforehand already received the title from SetLocText.
        if (c.m_bPartnerShown && !c.m_bPartnerVisible) {
            EXPECT_EQ(Shown(m_Partner), u"Title") << c.m_szWhat;
            EXPECT_EQ(m_Partner.GetLocText(), title.Get()) << "the partner gets the localised text itself";
        }
    }

    // Without a localised text the partner gets the text as it is.
    Link();
    m_Text.CObject2dBase::Hide();
    m_Partner.CObject2dBase::Hide();
    m_Condition.Show();
    // SetText drops the title left from the loop, so Show has just the plain string to pass on and
    // the partner ends without a localised text.
    m_Text.SetText("plain");
    m_Text.Show();
    EXPECT_EQ(Shown(m_Partner), u"plain");
    EXPECT_EQ(m_Partner.GetLocText(), nullptr);
}

TEST_F(TextObjectTest, ShowingRereadsTheLocalisedTextAndShowingTwiceDoesNothing) {
    TestLocText title(u"Before");
    m_Text.SetLocText(title.Get());
    // Changes the string behind the same localised object without telling the box, which read
    // "Before" when it was set. Only a fresh read during Show can bring up "After".
    title.Set(u"After");
    m_Text.Show();
    EXPECT_EQ(Shown(m_Text), u"After");
    title.Set(u"Later");
    m_Text.Show();
    EXPECT_EQ(Shown(m_Text), u"After") << "already visible";

    // A text given as such drops the localised one.
    m_Text.SetText("Own");
    EXPECT_EQ(m_Text.GetLocText(), nullptr);
    // Show does its work only when coming from hidden, hence the Hide first. With the localised
    // text dropped, there is nothing to read over "Own".
    m_Text.Hide();
    m_Text.Show();
    EXPECT_EQ(Shown(m_Text), u"Own");
}

TEST_F(TextObjectTest, TextsGoToTheVisiblePartnerAndHidingHidesIt) {
    Link();
    // Being visible is what makes the partner take the texts; all three setters are then tried
    // against it.
    m_Partner.CObject2dBase::Show();
    m_Text.SetText("narrow");
    EXPECT_EQ(Shown(m_Partner), u"narrow");
    m_Text.SetTextW(Units(u"wide").data());
    EXPECT_EQ(Shown(m_Partner), u"wide");
    TestLocText loc(u"localised");
    m_Text.SetLocText(loc.Get());
    EXPECT_EQ(Shown(m_Partner), u"localised");
    EXPECT_EQ(m_Text.GetTextLength(), 0u) << "nothing reached the object itself";

    // Both objects are visible at this point, so the single Hide has to reach the partner as well.
    m_Text.CObject2dBase::Show();
    m_Text.Hide();
    EXPECT_FALSE(m_Text.IsVisible());
    EXPECT_FALSE(m_Partner.IsVisible());
    m_Text.SetText("mine");
    EXPECT_EQ(Shown(m_Text), u"mine") << "a hidden partner takes nothing";

    // Partners that name each other end their walks.
    m_Partner.m_pPartner = &m_Text;
    m_Partner.m_pRedirect = &m_Condition;
    m_Text.CObject2dBase::Show();
    m_Partner.CObject2dBase::Show();
    m_Text.Hide();
    EXPECT_FALSE(m_Text.IsVisible());
    EXPECT_FALSE(m_Partner.IsVisible());
    m_Text.CObject2dBase::Show();
    m_Partner.CObject2dBase::Show();
    m_Text.SetText("both");
    // With both visible, each could pass the text to the other. The test accepts either as the
    // taker and only requires that the text is not lost.
    EXPECT_TRUE(Shown(m_Partner) == u"both" || Shown(m_Text) == u"both") << "one of the two takes it";
}

TEST_F(TextObjectTest, OnlyAVisibleObjectDraws) {
    m_Text.SetText("ab");
    m_Text.SetPosition(0.25f, 0.75f);
    EXPECT_FALSE(m_Text.Draw(nullptr));
    EXPECT_TRUE(m_Kit.Texts().empty());
    m_Text.Show();
    EXPECT_TRUE(m_Text.Draw(nullptr));
    const std::vector<ColourRecorder::DrawnText> drawn = m_Kit.Texts();
    ASSERT_EQ(drawn.size(), 1u);
    // Draw positions are in units where the width is scaled by the aspect: 0.25 becomes 0.25 times
    // the aspect, and the first letter starts one glyph size further in.
    EXPECT_NEAR(drawn[0].m_fX, 0.25f * m_2d.m_fAspect + m_Text.m_fGlyphSize, kNear);
    CObject2dBase::SRect rect;
    m_Text.GetRect(&rect);
    // The rectangle goes the other way, so the box width of 50 is divided by the aspect.
    EXPECT_FLOAT_EQ(rect.m_fMaxX - rect.m_fMinX, 50.0f / m_2d.m_fAspect);

    uint8_t aui8Colour[4];
    // Reading the colour, changing byte 3 and writing it back must end in the brush, which is what
    // gets drawn.
    ASSERT_TRUE(m_Text.GetPackedColor(aui8Colour));
    aui8Colour[3] = 128;  // a fade patches the alpha
    m_Text.SetPackedColor(aui8Colour);
    EXPECT_EQ(m_Text.m_pBrush->m_aui8Colour[3], 128);
}

TEST_F(TextObjectTest, TheChangeCodesReachTheTextBox) {
    // Code 0: the fonts came back; the box finds its font by index and lays out.
    m_Text.SetText("ab cd");
    m_Text.Show();
    // Slot 3 of the manager is still empty, so the call fails, yet the box must remember the
    // index: the notification below finds the font with it.
    EXPECT_FALSE(m_Text.SetFont(3));
    EXPECT_EQ(m_Text.m_pFont, nullptr);
    m_2d.m_Fonts[3] = m_Font.Get();
    EXPECT_EQ(m_Text.OnNotify(CObject2dBase::CHANGE_FONTS_RELOADED, nullptr), 0u);
    EXPECT_EQ(m_Text.m_pFont, m_Font.Get());
    EXPECT_NEAR(m_Text.m_fGlyphSize, 1.0f, kNear);
    EXPECT_NEAR(m_Text.m_fSpaceWidth, 1.0f, kNear);
    // The box is 5 high and a line takes 1, which gives 5 lines.
    EXPECT_EQ(m_Text.m_ui32LineCapacity, 5u);

    // Code 1: a visible object lays out again, a hidden one does not.
    m_Text.m_fBoxWidth = 4.5f;
    m_Text.Hide();
    m_Text.OnNotify(CObject2dBase::CHANGE_VIEW, nullptr);
    EXPECT_EQ(m_Text.GetLineCount(), 1u);
    m_Text.CObject2dBase::Show();
    EXPECT_EQ(m_Text.OnNotify(CObject2dBase::CHANGE_VIEW, nullptr), 1u);
    EXPECT_EQ(m_Text.GetLineCount(), 2u);

    // Code 3: is font 3 used?  Code 2: font 3 goes away.
    for (int32_t i32Index : {2, 3}) {
        // The result starts at 0x10 to show that an answer is merged in: a box using the font sets
        // the lowest bit and leaves the rest, giving 0x11, and other boxes leave the value alone.
        CTextBox2d::SFontQuery query{0x10u, i32Index};
        EXPECT_EQ(m_Text.OnNotify(CObject2dBase::CHANGE_FONT_USED, &query), 3u);
        EXPECT_EQ(query.m_ui32Result, i32Index == 3 ? 0x11u : 0x10u) << i32Index;
    }
    int32_t i32Other = 2, i32Ours = 3;
    m_Text.OnNotify(CObject2dBase::CHANGE_FONT_GOES, &i32Other);
    EXPECT_EQ(m_Text.m_pFont, m_Font.Get());
    EXPECT_EQ(m_Text.OnNotify(CObject2dBase::CHANGE_FONT_GOES, &i32Ours), 2u);
    EXPECT_EQ(m_Text.m_pFont, nullptr);
    m_Kit.Clear();
    // Draw reports that the object is visible, not that something was put on screen.
    EXPECT_TRUE(m_Text.Draw(nullptr));
    EXPECT_TRUE(m_Kit.Texts().empty()) << "no font, nothing drawn";

    // Code 5: texts changed; a visible object reads its localised text again.
    TestLocText loc(u"one");
    m_Text.SetLocText(loc.Get());
    loc.Set(u"two");
    m_Text.Hide();
    m_Text.OnNotify(CObject2dBase::CHANGE_TEXTS, nullptr);
    EXPECT_EQ(Shown(m_Text), u"one");
    // The base class call matters here: the text object's own Show would read "two" by itself and
    // hide whether the change code did it.
    m_Text.CObject2dBase::Show();
    EXPECT_EQ(m_Text.OnNotify(CObject2dBase::CHANGE_TEXTS, nullptr), 5u);
    EXPECT_EQ(Shown(m_Text), u"two");
    // A localised text without a string empties the box.
    loc.Get()->m_pText = nullptr;
    m_Text.OnNotify(CObject2dBase::CHANGE_TEXTS, nullptr);
    EXPECT_EQ(m_Text.GetTextLength(), 0u);
    EXPECT_EQ(m_Text.GetWordCount(), 0u);
}

// A sequence gives its subtitle object its texts through the 2D object interface.
TEST_F(TextObjectTest, ASubtitleTakesLocalisedAndNarrowTextsThroughThe2dInterface) {
    TestLocText line(u"Hello there");
    CKObject2dInterface* pObject = &m_Text;
    pObject->SetLocalisedText(line.Get());
    EXPECT_EQ(Shown(m_Text), u"Hello there");
    EXPECT_EQ(m_Text.GetLocText(), line.Get());
    // An empty string is still a text given as such, so it drops the localised one as well as
    // clearing the box. Null, further down, clears it too.
    pObject->SetNarrowText("");
    EXPECT_EQ(Shown(m_Text), u"");
    EXPECT_EQ(m_Text.GetLocText(), nullptr);
    pObject->SetNarrowText("plain");
    EXPECT_EQ(Shown(m_Text), u"plain");
    pObject->SetNarrowText(nullptr);
    EXPECT_EQ(Shown(m_Text), u"");
    // Through a partner as well, while it takes the texts.
    Link();
    m_Condition.Show();
    m_Partner.CObject2dBase::Show();
    pObject->SetLocalisedText(line.Get());
    EXPECT_EQ(Shown(m_Partner), u"Hello there");
}

TEST_F(TextObjectTest, AnAccessorKeepsTheLocalisedTextInItsFirstEntry) {
    CKLocTextAccessor single, table;
    TestLocText first(u"first"), second(u"second"), given(u"given");
    // An accessor holds its text either in this single pointer or in a table. The loop runs the
    // same steps on one of each.
    single.m_pSingleText = first.Get();
    table.m_ppTexts = static_cast<CKObject**>(MemCalloc(2, sizeof(CKObject*)));
    ASSERT_NE(table.m_ppTexts, nullptr);
    // The count has to match the two entries allocated above.
    table.m_ui32Count = 2;
    table.m_ppTexts[0] = second.Get();
    table.m_ppTexts[1] = first.Get();
    struct Case {
        CKLocTextAccessor* m_pAccessor;
        CKLocText* m_pHeld;
        const char16_t* m_szShown;
    } cases[] = {{&single, first.Get(), u"first"}, {&table, second.Get(), u"second"}};
    for (const Case& c : cases) {
        m_Text.m_pTextAccessor = c.m_pAccessor;
        EXPECT_EQ(m_Text.GetLocText(), c.m_pHeld);
        // Assigning the accessor field reads nothing, so the box needs this call before it shows
        // the held text.
        m_Text.ReloadLocText();
        EXPECT_EQ(Shown(m_Text), c.m_szShown);
        m_Text.SetLocText(given.Get());
        EXPECT_EQ(m_Text.GetLocText(), given.Get());
        m_Text.SetText("x");
        EXPECT_EQ(m_Text.GetLocText(), nullptr) << "dropped";
    }
    // SetLocText and SetText both wrote through the accessor, so a write to more than entry 0
    // would show up here.
    EXPECT_EQ(table.m_ppTexts[1], first.Get()) << "only the first entry is the box's";
    // The accessors are locals and m_Text belongs to the fixture, so the pointer is taken out
    // before they are destroyed.
    m_Text.m_pTextAccessor = nullptr;
}

// Buttons in one scene, linked by hand, with a text object between them.
class ColourButtonTest : public TextBoxTest {
protected:
    void SetUp() override {
        TextBoxTest::SetUp();
        // The label sits between the buttons so that a walk from one to the other has to get past
        // an object that is not a button.
        CObject2dBase* apOrder[] = {&m_A, &m_Label, &m_B};
        m_Scene.m_pFirst = apOrder[0];
        m_Scene.m_pLast = apOrder[2];
        m_Scene.m_ui32Count = 3;
        for (int i = 0; i < 3; ++i) {
            // Selecting a button finds the others through its scene and these links, so the
            // pointers and the count of 3 must agree.
            apOrder[i]->m_pScene = &m_Scene;
            apOrder[i]->m_pPrevious = i ? apOrder[i - 1] : nullptr;
            apOrder[i]->m_pNext = i < 2 ? apOrder[i + 1] : nullptr;
        }
        for (CColorTextButton2d* pButton : {&m_A, &m_B}) {
            Prepare(*pButton, 20.0f, 2.0f);
            pButton->SetColour(kGrey);
            pButton->SetSelectedColour(kYellow);
            pButton->CObject2dBase::Show();
        }
    }
    // Packs the brush bytes with byte 0 lowest, the same layout SetColour takes, so the result
    // compares directly with the constants: FF, FF, 00, FF gives 0xFF00FFFF, yellow.
    static uint32_t BrushOf(const CTextBox2d& a_Box) {
        uint32_t ui32Colour = 0;
        for (int i = 0; i < 4; ++i) ui32Colour |= uint32_t(a_Box.m_pBrush->m_aui8Colour[i]) << (8 * i);
        return ui32Colour;
    }

    static constexpr uint32_t kGrey = 0xFF808080u, kYellow = 0xFF00FFFFu, kBlue = 0xFFFF0000u;
    CScene2d m_Scene;
    CColorTextButton2d m_A, m_B;
    CText2d m_Label;
};

TEST_F(ColourButtonTest, SelectingPaintsTheSelectedColourAndDeselectsTheOtherButtons) {
    m_A.Select();
    EXPECT_TRUE(m_A.IsSelected());
    EXPECT_EQ(BrushOf(m_A), kYellow);
    m_A.SetText("ok");
    m_A.Draw(nullptr);
    ASSERT_EQ(m_Kit.Texts().size(), 1u);
    EXPECT_EQ(m_Kit.Texts()[0].m_Colour, (std::array<uint8_t, 4>{0xFF, 0xFF, 0x00, 0xFF}));

    // No test code touches m_A here; it must lose its selection and return to grey through the
    // scene.
    m_B.Select();
    EXPECT_TRUE(m_B.IsSelected());
    EXPECT_FALSE(m_A.IsSelected()) << "one selected button per scene";
    EXPECT_EQ(BrushOf(m_A), kGrey);
    EXPECT_EQ(BrushOf(m_B), kYellow);

    // The normal colour changes under the selection, and shows once deselected.
    m_B.SetColour(kBlue);
    EXPECT_EQ(BrushOf(m_B), kYellow);
    m_B.SetSelectedColour(kGrey);
    EXPECT_EQ(BrushOf(m_B), kGrey) << "a new selected colour shows at once";
    m_B.Hide();
    EXPECT_FALSE(m_B.IsSelected()) << "hiding deselects";
    EXPECT_EQ(BrushOf(m_B), kBlue);

    m_B.Select();
    EXPECT_FALSE(m_B.IsSelected()) << "a hidden button cannot be selected";
    EXPECT_EQ(BrushOf(m_B), kBlue);
    EXPECT_EQ(m_B.OnNotify(CObject2dBase::CHANGE_VIEW, nullptr), 1u);
}

TEST_F(ColourButtonTest, ShowingRereadsTheLocalisedText) {
    VariableSource language({});
    CKYellowPages::SetLocManager(language.Get());
    TestLocText loc(u"Start");
    // The fixture shows both buttons, and Show reads the localised text again only when it starts
    // from hidden.
    m_A.Hide();
    m_A.SetLocText(loc.Get());
    loc.Set(u"Begin");
    m_A.Show();
    EXPECT_TRUE(m_A.IsVisible());
    EXPECT_EQ(Text(m_A.GetText(), m_A.GetTextLength()), u"Begin");
}

}  // namespace texttest
