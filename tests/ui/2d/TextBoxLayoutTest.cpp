// How a text box lays its words out: lines that fit, greedy placement, alignments, forced
// breaks and glued words, words that fit nowhere, auto-size, the word limit, drawing at
// the owner's anchors and the automatic scroll.
#include "TextBoxRig.h"

namespace texttest {

class TextBoxLayoutTest : public TextBoxTest {
protected:
    // Glyph size and space width: 1 unit, as the font makes them at kUnitTextSize.
    float G() const { return m_Box.m_fGlyphSize; }
    void ExpectWords(const std::vector<LaidWord>& a_Expected, const char* a_szWhat) {
        const std::vector<LaidWord> words = Words(m_Box);
        ASSERT_EQ(words.size(), a_Expected.size()) << a_szWhat;
        for (size_t i = 0; i < words.size(); ++i) {
            const LaidWord& got = words[i];
            const LaidWord& want = a_Expected[i];
            EXPECT_EQ(got.m_Text, want.m_Text) << a_szWhat << ", word " << i;
            EXPECT_NEAR(got.m_fX, want.m_fX * G(), kNear) << a_szWhat << ", word " << i;
            EXPECT_NEAR(got.m_fY, want.m_fY * G(), kNear) << a_szWhat << ", word " << i;
            EXPECT_EQ(got.m_ui32Line, want.m_ui32Line) << a_szWhat << ", word " << i;
            EXPECT_EQ(got.m_bHidden, want.m_bHidden) << a_szWhat << ", word " << i;
        }
    }

    CTextBox2d m_Box;
};

TEST_F(TextBoxLayoutTest, LinesThatFitComeFromTheBoxHeightAndTheLineGap) {
    struct Case {
        float m_fHeight, m_fSpacing;
        uint32_t m_ui32Lines;
    } cases[] = {
        {5.0f, 0.0f, 5},  // five glyphs high
        {4.6f, 0.0f, 5},  // the nearest whole number
        {4.4f, 0.0f, 4},
        {5.0f, 0.5f, 3},  // gap 0.5: (0.5 + 4) / 1.5
        {0.2f, 0.0f, 0},
        {1.0f, 1.0f, 0},  // the margins take the whole height
    };
    for (const Case& c : cases) {
        CTextBox2d box;
        Prepare(box, 10.0f, c.m_fHeight, c.m_fSpacing);
        Say(box, "ab");
        EXPECT_EQ(box.m_ui32LineCapacity, c.m_ui32Lines) << c.m_fHeight << " high, spacing " << c.m_fSpacing;
    }
    CTextBox2d fontless;
    fontless.m_fBoxWidth = 10.0f, fontless.m_fBoxHeight = 5.0f;
    EXPECT_FALSE(fontless.SetFont(7)) << "no font at that index";
    Say(fontless, "ab cd");
    EXPECT_EQ(fontless.m_ui32LineCapacity, 0u) << "without a font nothing is laid out";
    EXPECT_EQ(fontless.m_i32FontIndex, 7) << "the index is kept for when the fonts come";
}

TEST_F(TextBoxLayoutTest, WordsFillEachLineFromTheLeftMarginAndWrapWhenTheBoxEnds) {
    Prepare(m_Box, 10.5f, 5.0f);
    Say(m_Box, "ab cd ef gh");
    // Lines start one space in; "ef" ends at 10 (with its trailing space), "gh" would end at 13.
    ExpectWords({{u"ab", 1, -1, 0, false}, {u"cd", 4, -1, 0, false}, {u"ef", 7, -1, 0, false}, {u"gh", 1, -2, 1, false}},
                "left aligned");
    EXPECT_EQ(m_Box.GetLineCount(), 2u);
    EXPECT_NEAR(m_Box.m_fSpaceWidth, G(), kNear);
}

TEST_F(TextBoxLayoutTest, HorizontalAlignmentSharesOutWhatEachLineLeaves) {
    // Line 0 leaves 0.5 of the 10.5 wide box, line 1 ("gh" ending at 4) leaves 6.5.
    struct Case {
        uint8_t m_ui8Align;
        const char* m_szWhat;
        float m_afMoves[4];
    } cases[] = {
        {CTextBox2d::ALIGN_LEFT, "left", {0, 0, 0, 0}},
        {CTextBox2d::ALIGN_CENTRE, "centre", {0.25f, 0.25f, 0.25f, 3.25f}},
        {CTextBox2d::ALIGN_RIGHT, "right", {0.5f, 0.5f, 0.5f, 6.5f}},
        // The k-th of n words moves by k x leftover / (n - 1); a word alone stays.
        {CTextBox2d::ALIGN_JUSTIFY, "justified", {0, 0.25f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        Prepare(m_Box, 10.5f, 5.0f);
        m_Box.SetAlignment(c.m_ui8Align, CTextBox2d::ALIGN_TOP);
        Say(m_Box, "ab cd ef gh");
        ExpectWords({{u"ab", 1 + c.m_afMoves[0], -1, 0, false},
                     {u"cd", 4 + c.m_afMoves[1], -1, 0, false},
                     {u"ef", 7 + c.m_afMoves[2], -1, 0, false},
                     {u"gh", 1 + c.m_afMoves[3], -2, 1, false}},
                    c.m_szWhat);
    }
}

TEST_F(TextBoxLayoutTest, VerticalAlignmentSharesOutTheHeightTheLinesLeave) {
    // Gap 0.5: lines 1.5 apart, the first 1.5 below the top. The usable height 4 less two
    // glyphs and one gap leaves 1.5.
    struct Case {
        uint8_t m_ui8Align;
        const char* m_szWhat;
        float m_afMoves[2];
    } cases[] = {
        {CTextBox2d::ALIGN_TOP, "top", {0, 0}},
        {CTextBox2d::ALIGN_Y_INITIAL, "as created: top", {0, 0}},
        {CTextBox2d::ALIGN_MIDDLE, "centre", {0.75f, 0.75f}},
        {CTextBox2d::ALIGN_BOTTOM, "bottom", {1.5f, 1.5f}},
        {CTextBox2d::ALIGN_SPREAD, "spread", {0, 1.5f}},
    };
    for (const Case& c : cases) {
        Prepare(m_Box, 10.5f, 5.0f, 0.5f);
        m_Box.SetAlignment(CTextBox2d::ALIGN_LEFT, c.m_ui8Align);
        Say(m_Box, "ab cd ef gh");
        EXPECT_EQ(m_Box.m_ui32LineCapacity, 3u);
        ExpectWords({{u"ab", 1, -1.5f - c.m_afMoves[0], 0, false},
                     {u"cd", 4, -1.5f - c.m_afMoves[0], 0, false},
                     {u"ef", 7, -1.5f - c.m_afMoves[0], 0, false},
                     {u"gh", 1, -3.0f - c.m_afMoves[1], 1, false}},
                    c.m_szWhat);
    }
}

TEST_F(TextBoxLayoutTest, BackslashNBreaksTheLineAndBackslashEKeepsTwoWordsTogether) {
    struct Case {
        const char* m_szText;
        float m_fWidth;
        std::vector<LaidWord> m_Words;
    } cases[] = {
        // "cd" would fit after "ab", the break sends it down.
        {"ab\\ncd ef", 20.0f, {{u"ab", 1, -1, 0, false}, {u"cd", 1, -2, 1, false}, {u"ef", 4, -2, 1, false}}},
        {"ab \\n cd", 20.0f, {{u"ab", 1, -1, 0, false}, {u"cd", 1, -2, 1, false}}},
        // "ef" alone would end at 10 in 10.5, but with "gh" glued after it the pair cannot.
        {"ab cd ef\\egh", 10.5f, {{u"ab", 1, -1, 0, false}, {u"cd", 4, -1, 0, false}, {u"ef", 1, -2, 1, false},
                                 {u"gh", 4, -2, 1, false}}},
        {"ab cd ef gh", 10.5f, {{u"ab", 1, -1, 0, false}, {u"cd", 4, -1, 0, false}, {u"ef", 7, -1, 0, false},
                                {u"gh", 1, -2, 1, false}}},
        // Glued words wider than the box together are placed one by one.
        {"abc\\edef", 5.5f, {{u"abc", 1, -1, 0, false}, {u"def", 1, -2, 1, false}}},
    };
    for (const Case& c : cases) {
        Prepare(m_Box, c.m_fWidth, 5.0f);
        Say(m_Box, c.m_szText);
        ExpectWords(c.m_Words, c.m_szText);
    }
}

TEST_F(TextBoxLayoutTest, AWordThatFitsOnNoLineIsHiddenOnALineOfItsOwn) {
    Prepare(m_Box, 4.5f, 5.0f);
    Say(m_Box, "ab abcdefgh cd");
    ExpectWords({{u"ab", 1, -1, 0, false}, {u"abcdefgh", 0, 0, 1, true}, {u"cd", 1, -3, 2, false}}, "hidden word");
    EXPECT_EQ(m_Box.GetLineCount(), 3u);
    const float afPosition[2] = {0.0f, 1.0f}, afScale[2] = {1.0f, 1.0f};
    m_Box.Draw(afPosition, afScale, 0, 0, 0.0f, nullptr);
    std::vector<std::u16string> drawn;
    for (const ColourRecorder::DrawnText& text : m_Kit.Texts()) drawn.push_back(text.m_Text);
    EXPECT_EQ(drawn, (std::vector<std::u16string>{u"ab", u"cd"}));
}

TEST_F(TextBoxLayoutTest, AutoSizeFitsTheBoxToTheTextOnOneCentredLine) {
    Prepare(m_Box, 1.0f, 1.0f, 0.5f);
    m_Box.m_bAutoSize = 1;
    Say(m_Box, "ab cWe");  // widths 2 and 4 ("W" is two wide)
    // Box width: a space before, between and after the words; height: the glyph and two gaps.
    EXPECT_NEAR(m_Box.m_fBoxWidth, 9.0f * G(), kNear);
    EXPECT_NEAR(m_Box.m_fBoxHeight, 2.0f * G(), kNear);
    EXPECT_EQ(m_Box.m_ui8AlignX, CTextBox2d::ALIGN_CENTRE);
    EXPECT_EQ(m_Box.m_ui8AlignY, CTextBox2d::ALIGN_MIDDLE);
    EXPECT_EQ(m_Box.m_ui32LineCapacity, 1u);
    ExpectWords({{u"ab", 1, -1.5f, 0, false}, {u"cWe", 4, -1.5f, 0, false}}, "auto-size");

    // A bigger text size refits the box; scaling turns auto-size off.
    m_Box.SetTextSize(2.0f * kUnitTextSize);
    EXPECT_NEAR(G(), 2.0f, kNear);
    EXPECT_NEAR(m_Box.m_fBoxWidth, 9.0f * G(), kNear);
    EXPECT_NEAR(m_Box.m_fBoxHeight, 2.0f * G(), kNear);
    EXPECT_EQ(m_Box.GetLineCount(), 1u);
    m_Box.Scale(2.0f, 0.5f);
    EXPECT_EQ(m_Box.m_bAutoSize, 0);
    EXPECT_NEAR(m_Box.m_fBoxWidth, 18.0f * G(), kNear);
    EXPECT_NEAR(m_Box.m_fBoxHeight, G(), kNear);
}

TEST_F(TextBoxLayoutTest, OnlyTheFirst75WordsAreLaidOutAndDrawn) {
    Prepare(m_Box, 20.0f, 100.0f);
    std::string text;
    for (int i = 0; i < 100; ++i) text += i ? " b" : "a";
    Say(m_Box, text);
    EXPECT_EQ(m_Box.GetWordCount(), CTextBox2d::kMaxWords);
    EXPECT_EQ(m_Box.GetTextLength(), text.size()) << "the text itself is kept whole";
    const float afPosition[2] = {0.0f, 1.0f}, afScale[2] = {1.0f, 1.0f};
    m_Box.Draw(afPosition, afScale, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(m_Kit.Texts().size(), CTextBox2d::kMaxWords);
    // Nine words to a line (the k-th ends at 2k + 3, past 20 for the tenth): 75 take 9 lines.
    EXPECT_EQ(m_Box.GetLineCount(), 9u);
}

TEST_F(TextBoxLayoutTest, DrawingPlacesTheBoxByTheAnchorsInViewUnits) {
    // Screen aspect 2: view x is twice the screen fraction. The 4 x 2 box is 2 screen-width
    // fractions wide and 2 high; "ab" starts 1 unit in and 1 unit down.
    struct Case {
        uint8_t m_ui8AnchorX, m_ui8AnchorY;
        float m_afScale[2];
        float m_fX, m_fY;  // where the first word starts, view units
    } cases[] = {
        {0, 0, {1, 1}, 0.5f * 2 + 1, 0.5f - 1},
        {1, 1, {1, 1}, (0.5f - 1.0f) * 2 + 1, 0.5f + 1 - 1},
        {2, 2, {1, 1}, (0.5f - 2.0f) * 2 + 1, 0.5f + 2 - 1},
        {0, 0, {2, 3}, 0.5f * 2 + 2, 0.5f - 3},  // the object scale stretches the box about its corner
    };
    for (const Case& c : cases) {
        Prepare(m_Box, 4.0f, 2.0f);
        Say(m_Box, "ab");
        m_Kit.Clear();
        const float afPosition[2] = {0.5f, 0.5f};
        m_Box.Draw(afPosition, c.m_afScale, c.m_ui8AnchorX, c.m_ui8AnchorY, 30.0f, nullptr);
        const std::vector<ColourRecorder::DrawnText> texts = m_Kit.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0].m_fX, c.m_fX, kNear) << int(c.m_ui8AnchorX) << "/" << int(c.m_ui8AnchorY);
        EXPECT_NEAR(texts[0].m_fY, c.m_fY, kNear) << int(c.m_ui8AnchorX) << "/" << int(c.m_ui8AnchorY);
        EXPECT_NEAR(texts[0].m_fHeight, G(), kNear);
        const std::vector<testsupport::Recorded2dCall> rotations = m_Kit.m_Inner.Of("rotate");
        ASSERT_EQ(rotations.size(), 1u);
        EXPECT_EQ(rotations[0].m_afArgs[0], 30.0f);
        EXPECT_EQ(m_Kit.m_Inner.m_iDepth, 0) << "every push popped";
    }

    // The rectangle: the box width in screen-width fractions (divided by the aspect).
    struct RectCase {
        uint8_t m_ui8AnchorX, m_ui8AnchorY;
        CObject2dBase::SRect m_Rect;
    } rects[] = {
        {0, 0, {0.5f, -1.5f, 2.5f, 0.5f}},
        {1, 1, {-0.5f, -0.5f, 1.5f, 1.5f}},
        {2, 2, {-1.5f, 0.5f, 0.5f, 2.5f}},
    };
    for (const RectCase& c : rects) {
        CObject2dBase::SRect rect;
        const float afPosition[2] = {0.5f, 0.5f};
        m_Box.GetRect(afPosition, c.m_ui8AnchorX, c.m_ui8AnchorY, &rect);
        EXPECT_FLOAT_EQ(rect.m_fMinX, c.m_Rect.m_fMinX) << int(c.m_ui8AnchorX);
        EXPECT_FLOAT_EQ(rect.m_fMinY, c.m_Rect.m_fMinY) << int(c.m_ui8AnchorY);
        EXPECT_FLOAT_EQ(rect.m_fMaxX, c.m_Rect.m_fMaxX) << int(c.m_ui8AnchorX);
        EXPECT_FLOAT_EQ(rect.m_fMaxY, c.m_Rect.m_fMaxY) << int(c.m_ui8AnchorY);
    }
}

TEST_F(TextBoxLayoutTest, ALongTextScrollsOneLinePerPeriodUntilItsLastLineShows) {
    // One word per line, two lines in view, five lines in all.
    auto firstShown = [&](float a_fDelta) {
        scenetest::TestTimer timer;
        timer.Set(0.0f, a_fDelta);
        m_Kit.Clear();
        const float afPosition[2] = {0.0f, 1.0f}, afScale[2] = {1.0f, 1.0f};
        m_Box.Draw(afPosition, afScale, 0, 0, 0.0f, &timer);
        const std::vector<ColourRecorder::DrawnText> texts = m_Kit.Texts();
        EXPECT_EQ(texts.size(), 2u);
        // Whatever line leads, it is drawn where the first line goes.
        EXPECT_NEAR(texts.empty() ? 0.0f : texts[0].m_fY, 1.0f - G(), kNear);
        return texts.empty() ? std::u16string() : texts[0].m_Text;
    };
    Prepare(m_Box, 4.5f, 2.0f);
    m_Box.SetAutoScrollPeriod(1.0f);
    Say(m_Box, "aa bb cc dd ee");
    ASSERT_EQ(m_Box.GetLineCount(), 5u);
    ASSERT_EQ(m_Box.m_ui32LineCapacity, 2u);
    // Frames of 0.4 s: the timer drops below 0 on every third frame.
    const char16_t* expected[] = {u"aa", u"aa", u"aa", u"bb", u"bb", u"bb", u"cc", u"cc", u"cc", u"dd", u"dd", u"dd", u"dd"};
    int iFrame = 0;
    for (const char16_t* szFirst : expected) EXPECT_EQ(firstShown(0.4f), szFirst) << "frame " << iFrame++;
    EXPECT_EQ(m_Box.m_ui32ScrollLine, 3u) << "the last line is in view: no further";

    // Period 0: a line every frame.
    m_Box.SetAutoScrollPeriod(0.0f);
    Say(m_Box, "aa bb cc dd ee");
    for (const char16_t* szFirst : {u"aa", u"bb", u"cc", u"dd", u"dd"}) EXPECT_EQ(firstShown(0.1f), szFirst);

    // A text that fits never scrolls.
    Say(m_Box, "aa bb");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(firstShown(0.1f), u"aa");
}

}  // namespace texttest
