// What a text box makes of the text it is given: the too-big message, text variables
// shown in the highlight colour, and pad-button codes turned into the glyphs of the bound
// controls, looked up again at every draw.
#include "TextBoxRig.h"
#include "devices/input/InputRig.h"
#include "devices/input/hardware/CKInputKeyboard.h"

namespace texttest {

// Gives a text box strings holding %NAME% variables or # codes, then checks the text it stored and
// the words and colours a recorder caught when it was drawn. Substitution happens while the text
// is being set, so a test that needs a variable source or an input manager installs it before
// setting the text, and only then reads or draws. Pad codes go one step further: a draw made after
// the input clock has moved can change the stored text. The second fixture adds an input rig on
// top of the first.
class TextBoxSubstitutionTest : public TextBoxTest {
protected:
    std::u16string Shown() const { return Text(m_Box.GetText(), m_Box.GetTextLength()); }
    // The recorder is emptied first, so the returned list holds the words of this one draw and its
    // indices match the word order.
    std::vector<ColourRecorder::DrawnText> DrawAll() {
        m_Kit.Clear();
        const float afPosition[2] = {0.0f, 1.0f}, afScale[2] = {1.0f, 1.0f};
        m_Box.Draw(afPosition, afScale, 0, 0, 0.0f, nullptr);
        return m_Kit.Texts();
    }

    CTextBox2d m_Box;
};

TEST_F(TextBoxSubstitutionTest, TextsOf400CharactersOrMoreBecomeTheTooBigMessage) {
    Prepare(m_Box, 50.0f, 5.0f);
    Say(m_Box, std::string(399, 'a'));
    EXPECT_EQ(Shown(), std::u16string(399, u'a')) << "399 characters fit";
    Say(m_Box, std::string(400, 'a'));
    EXPECT_EQ(Shown(), u"-TEXT TOO BIG- max : 399, found : 400");
    m_Box.SetTextW(Units(std::u16string(1000, u'b')).data());
    EXPECT_EQ(Shown(), u"-TEXT TOO BIG- max : 399, found : 1000");
    // Split at spaces, "-TEXT TOO BIG- max : 399, found : 1000" gives nine words; each lone colon
    // counts as one.
    EXPECT_EQ(m_Box.GetWordCount(), 9u) << "the message is laid out like any text";
    m_Box.SetTextW(nullptr);
    EXPECT_EQ(m_Box.GetTextLength(), 0u);
    EXPECT_EQ(m_Box.GetWordCount(), 0u);
}

TEST_F(TextBoxSubstitutionTest, KnownVariablesShowTheirNumberInTheHighlightColourAndUnknownOnesVanish) {
    VariableSource variables({{"LIVES", 3}, {"SCORE", -12}});
    m_Box.m_pVariableSource = variables.Get();
    Prepare(m_Box, 50.0f, 5.0f);
    m_Box.SetColour(0xFFFFFFFFu);
    // Packed colours keep red in the lowest byte: 0xFF0000FF unpacks to 255, 0, 0, 255, the array
    // called red below.
    m_Box.SetHighlightColour(0xFF0000FFu);  // red, opaque
    const std::array<uint8_t, 4> white{255, 255, 255, 255}, red{255, 0, 0, 255};
    // m_Drawn has one entry per word, in order. In the first case %NOPE% leaves nothing behind, so
    // the "!" after it stands as a word of its own.
    struct Case {
        const char* m_szText;
        std::u16string m_Shown;
        std::vector<std::pair<std::u16string, std::array<uint8_t, 4>>> m_Drawn;
    } cases[] = {
        {"Lives %LIVES% left %NOPE%!", u"Lives 3 left !", {{u"Lives", white}, {u"3", red}, {u"left", white}, {u"!", white}}},
        // A value inside a word is not highlighted; the next one still is.
        {"x%LIVES% %SCORE%", u"x3 -12", {{u"x3", white}, {u"-12", red}}},
        // A lone percent sign is kept.
        {"100% sure", u"100% sure", {{u"100%", white}, {u"sure", white}}},
    };
    for (const Case& c : cases) {
        Say(m_Box, c.m_szText);
        EXPECT_EQ(Shown(), c.m_Shown) << c.m_szText;
        const std::vector<ColourRecorder::DrawnText> drawn = DrawAll();
        // Stops the test here on a wrong word count, because the loop below indexes both lists
        // with the same i.
        ASSERT_EQ(drawn.size(), c.m_Drawn.size()) << c.m_szText;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].m_Text, c.m_Drawn[i].first) << c.m_szText;
            EXPECT_EQ(drawn[i].m_Colour, c.m_Drawn[i].second) << c.m_szText << ", word " << i;
        }
        // Byte 1 is green, 255 in white and 0 in red. The second case ends on a highlighted word,
        // so the brush must be restored after the last word too.
        EXPECT_EQ(m_Box.m_pBrush->m_aui8Colour[1], 255) << "the brush goes back to the colour";
    }

    // With the highlight colour equal to the colour nothing switches.
    m_Box.SetHighlightColour(0xFFFFFFFFu);
    Say(m_Box, "%LIVES%");
    const std::vector<ColourRecorder::DrawnText> plain = DrawAll();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].m_Colour, white);

    // Without a source of its own the box asks the directory's localisation manager.
    CTextBox2d other;
    // The source has to be registered before SetText, since the variable is replaced at that
    // moment.
    CKYellowPages::SetLocManager(variables.Get());
    Prepare(other, 50.0f, 5.0f);
    other.SetText("%SCORE%");
    EXPECT_EQ(Text(other.GetText(), other.GetTextLength()), u"-12");
}

TEST_F(TextBoxSubstitutionTest, OnlyTenValuesAreHighlightedButEveryOneIsWritten) {
    VariableSource variables({{"N", 7}});
    m_Box.m_pVariableSource = variables.Get();
    Prepare(m_Box, 50.0f, 5.0f);
    m_Box.SetHighlightColour(0xFF00FF00u);  // green
    std::string text;
    for (int i = 0; i < 12; ++i) text += i ? " %N%" : "%N%";
    Say(m_Box, text);
    EXPECT_EQ(Shown(), u"7 7 7 7 7 7 7 7 7 7 7 7");
    EXPECT_EQ(m_Box.m_ui32VariableCount, CTextBox2d::kMaxVariables);
    const std::vector<ColourRecorder::DrawnText> drawn = DrawAll();
    ASSERT_EQ(drawn.size(), 12u);
    // Comparing the red byte is enough: the green highlight has 0 there and the ordinary colour
    // 255. Words 10 and 11 are written as 7 but keep the ordinary colour.
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].m_Colour[0], i < 10 ? 0 : 255) << "word " << i;
}

TEST_F(TextBoxSubstitutionTest, NumbersThatGrowTheTextPast399CharactersAreCut) {
    VariableSource variables({{"BIG", -2000000000}});
    m_Box.m_pVariableSource = variables.Get();
    Prepare(m_Box, 50.0f, 5.0f);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "%BIG%";  // 300 characters, 660 once written
    // The 300 characters given are under the limit, so the too-big message stays out and the cut
    // happens while the numbers are written. At 11 characters each, 399 is 36 numbers and 3
    // characters.
    Say(m_Box, text);
    EXPECT_EQ(m_Box.GetTextLength(), CTextBox2d::kMaxTextLength);
    EXPECT_EQ(Shown().substr(0, 11), u"-2000000000");
}

// Glyph codes of the input manager: key 7 animates button A between its normal and
// pressed looks every 0.25 s, key 300 does the same, key 9 names a command with nothing
// bound; key 5 has no animation.
class TextBoxPadCodeTest : public TextBoxSubstitutionTest {
protected:
    static testdata::InputMappingSpec Mapping() {
        const uint32_t ui32Map = HashString("IKCommonGameManager");
        testdata::InputMappingSpec spec;
        spec.pads = 1;
        spec.keyboards = 1;
        spec.mapHashes = {ui32Map};
        // Three commands, of which only command 0 has a control, on the pad. Commands 1 and 2 stay
        // empty, and key 9 and the pound code ending in 2 rely on that.
        spec.bindings = {testdata::InputBindingSpec().Alt(0, testdata::kInputPad, 8), testdata::InputBindingSpec(),
                         testdata::InputBindingSpec()};
        spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{3, 0}};
        // Both frames name command 0 and differ in the look, 0 then 1. Each lasts 0.25 s, so a
        // time of 0.3 s falls in the second.
        const std::vector<testdata::InputGlyphFrameSpec> blink = {{ui32Map, 0, 0, 0, 0.25f}, {ui32Map, 0, 0, 1, 0.25f}};
        spec.glyphs = {{7, blink}, {300, blink}, {9, {{ui32Map, 0, 2, 0, 0.0f}}}};
        return spec;
    }
    void SetUp() override {
        TextBoxSubstitutionTest::SetUp();
        m_Rig.input.SetControlScheme(0);
        CKYellowPages::SetInput(&m_Rig.input);
    }

    // These two are declared before m_Rig because its initialiser takes their addresses; members
    // are built in this order and destroyed in reverse.
    testdata::FakeGameManager m_Game;
    inputtest::FakeFactory m_Factory;
    InputRig m_Rig{Mapping(), &m_Game, &m_Factory};
};

constexpr char16_t kButtonA = 0xE810, kButtonAPressed = 0xE811;

TEST_F(TextBoxPadCodeTest, KeyCodesShowTheBoundControlAndFollowItAtEveryDraw) {
    Prepare(m_Box, 50.0f, 5.0f);
    Say(m_Box, "Press #$7# or #$5# #$9#");
    EXPECT_EQ(Shown(), std::u16string(u"Press ") + kButtonA + u" or ? ?");
    // Codes that show "?" are counted as well, so all three are looked up again when drawing.
    EXPECT_EQ(m_Box.m_ui32GlyphCodeCount, 3u);
    m_Rig.FrameAt(0.3f);  // the animation turns to the pressed look
    const std::vector<ColourRecorder::DrawnText> drawn = DrawAll();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[1].m_Text, std::u16string(1, kButtonAPressed));
    EXPECT_EQ(drawn[3].m_Text, u"?");
}

TEST_F(TextBoxPadCodeTest, ThePoundFormNamesMapGroupAndCommand) {
    Prepare(m_Box, 50.0f, 5.0f);
    // The pound sign is the single byte A3 here and U+00A3 in the stored text. C lacks the third
    // number and D has a letter for its key, so both stay as typed.
    Say(m_Box, "A=#\xA3_0_0_0_# B=#\xA3_0_0_2_# C=#\xA3_0_0_# D=#$x#");
    EXPECT_EQ(Shown(), std::u16string(u"A=") + kButtonA + u" B=? C=#\u00A3_0_0_# D=#$x#")
        << "a bound command, an unbound one, and two codes that are not codes";
    EXPECT_EQ(m_Box.m_ui32GlyphCodeCount, 0u) << "the pound form is not looked up again";
}

TEST_F(TextBoxPadCodeTest, CodesWhosePositionOrKeyPassAByteKeepTheirFirstGlyph) {
    Prepare(m_Box, 50.0f, 5.0f);
    // Each code shrinks to one character when shown. The leading glyph and space take 2, the glyph
    // of key 300 and its space 2, and the 128 pairs 256, which puts the last glyph at index 260.
    std::string text = "#$300# ";
    for (int i = 0; i < 128; ++i) text += "a ";
    text += "#$7#";  // at character 258
    text = "#$7# " + text;
    Say(m_Box, text);
    const std::u16string before = Shown();
    ASSERT_EQ(before[0], kButtonA);
    ASSERT_EQ(before[2], kButtonA) << "key 300 is looked up once";
    ASSERT_EQ(before[260], kButtonA);
    EXPECT_EQ(m_Box.m_ui32GlyphCodeCount, 1u);
    m_Rig.FrameAt(0.3f);
    // The returned words are not needed; the draw is made for its refresh of the stored text.
    DrawAll();
    const std::u16string after = Shown();
    EXPECT_EQ(after[0], kButtonAPressed) << "refreshed";
    EXPECT_EQ(after[2], kButtonA) << "a key above 255 is not refreshed";
    EXPECT_EQ(after[260], kButtonA) << "a position past 255 is not refreshed";
}

}  // namespace texttest
