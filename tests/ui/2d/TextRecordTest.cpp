// The records of the text object and the coloured text button, built byte by byte from
// their layout: what they read, what they refuse (leaving the object as it was) and what
// they write back.
#include <cmath>

#include "TextBoxRig.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocTextAccessor.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/2d/CColorTextButton2d.h"
#include "ui/2d/CText2d.h"

namespace texttest {

// References are indices into the fixture's table.
enum ERef : int32_t { REF_LOC = 0, REF_ACCESSOR = 1, REF_PARTNER = 2, REF_CONDITION = 3, REF_BUTTON = 4 };

// The defaults describe a record that loads, and a test changes only the fields it is about. The
// builders below write the fields out in the reader's order, so their order is the layout under
// test.
struct TextRecordSpec {
    // The 2D object's record.
    uint8_t m_aui8Head[4] = {1, 2, 1, 2};  // kind, flags (visible), anchors
    float m_afPosition[2] = {0.25f, 0.5f};
    float m_fRotation = 15.0f;
    // The text box's.
    int32_t m_i32Source = REF_LOC;
    float m_afBox[2] = {20.0f, 2.0f};
    // The layout works this number out again from the box height and the glyph size, so a saved
    // record matches only if the value here agrees with them.
    uint32_t m_ui32Lines = 4;  // what the layout finds: 2 / 0.5
    // The stated length can differ from the real one, to build records that lie. The marker is
    // -100 because -1 means no text and -2 is itself a case to refuse.
    int32_t m_i32Length = -100;  // -100: the length of m_Text
    std::u16string m_Text = u"Hi there";
    testdata::Bytes m_Brush = testdata::BrushChunk(testdata::BrushSpec{});
    int32_t m_i32Font = 2;
    float m_fGlyph = 0.5f, m_fSpace = 0.5f;
    uint32_t m_ui32Colour = 0xFF102030u, m_ui32Highlight = 0xFF0000FFu;
    float m_fSize = 0.5f / 0.108f, m_fSpacing = 0.0f;
    uint8_t m_aui8Align[3] = {2, 4, 0};  // horizontal, vertical, auto-size
    float m_fPeriod = 1.5f;
    int32_t m_i32Accessor = REF_ACCESSOR;
    // The text object's own (kind 0), or the button's selected colour.
    int32_t m_i32Partner = REF_PARTNER, m_i32Condition = REF_CONDITION;
    uint32_t m_ui32Selected = 0xFF00FF00u;
};

// Always 28 bytes: 4 single bytes, 3 references and 3 floats of 4 bytes each. The three references
// are -1, naming no object.
testdata::Bytes BaseRecord(const TextRecordSpec& a_Spec) {
    testdata::ByteWriter out;
    for (uint8_t b : a_Spec.m_aui8Head) out.U8(b);
    out.Ref(-1).Ref(-1).Ref(-1).F32(a_Spec.m_afPosition[0]).F32(a_Spec.m_afPosition[1]).F32(a_Spec.m_fRotation);
    return out.bytes;
}

// The font index is written twice, before and after the brush chunk, and the accessor reference
// ends the record for kind 0 only. The text is stored as 16-bit units with no terminator, so the
// reader depends on the length before it.
testdata::Bytes TextBoxRecord(const TextRecordSpec& a_Spec, int a_iKind) {
    testdata::ByteWriter out;
    out.Ref(a_Spec.m_i32Source).F32(a_Spec.m_afBox[0]).F32(a_Spec.m_afBox[1]).U32(a_Spec.m_ui32Lines);
    out.I32(a_Spec.m_i32Length == -100 ? static_cast<int32_t>(a_Spec.m_Text.size()) : a_Spec.m_i32Length);
    for (char16_t c : a_Spec.m_Text) out.U16(c);
    out.I32(a_Spec.m_i32Font).Raw(a_Spec.m_Brush).I32(a_Spec.m_i32Font);
    out.F32(a_Spec.m_fGlyph).F32(a_Spec.m_fSpace).U32(a_Spec.m_ui32Colour).U32(a_Spec.m_ui32Highlight);
    out.F32(a_Spec.m_fSize).F32(a_Spec.m_fSpacing);
    for (uint8_t b : a_Spec.m_aui8Align) out.U8(b);
    out.F32(a_Spec.m_fPeriod);
    if (a_iKind == 0) out.Ref(a_Spec.m_i32Accessor);
    return out.bytes;
}

testdata::Bytes TextRecord(const TextRecordSpec& a_Spec, int a_iKind = 0) {
    testdata::ByteWriter out;
    out.Raw(BaseRecord(a_Spec)).Raw(TextBoxRecord(a_Spec, a_iKind));
    // The two links follow the text box record, and other kinds end without them.
    if (a_iKind == 0) out.Ref(a_Spec.m_i32Partner).Ref(a_Spec.m_i32Condition);
    return out.bytes;
}

// The button's own part is its selected colour, written for any kind, where the text object has
// its links.
testdata::Bytes ButtonRecord(const TextRecordSpec& a_Spec, int a_iKind = 0) {
    testdata::ByteWriter out;
    out.Raw(BaseRecord(a_Spec)).Raw(TextBoxRecord(a_Spec, a_iKind)).U32(a_Spec.m_ui32Selected);
    return out.bytes;
}

class TextRecordTest : public TextBoxTest {
protected:
    void SetUp() override {
        TextBoxTest::SetUp();
        CKYellowPages::SetLocManager(m_Language.Get());
        // The order must follow ERef, since a reference in a record is an index into this table.
        m_Resolver.m_Objects = {m_Language.Get(), &m_Accessor, &m_Partner, &m_Condition, &m_Button};
    }
    // The last error is cleared first, so a message read afterwards belongs to this load.
    // a_pi32End receives the position where reading stopped.
    bool Load(CKObject* a_pObject, const testdata::Bytes& a_Bytes, int a_iKind = 0, int32_t* a_pi32End = nullptr) {
        ClearLastRecordError();
        return scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver, a_iKind, a_pi32End);
    }
    static std::u16string Shown(const CTextBox2d& a_Box) { return Text(a_Box.GetText(), a_Box.GetTextLength()); }

    VariableSource m_Language{{}};
    CKLocTextAccessor m_Accessor;
    CText2d m_Partner, m_Condition;
    CColorTextButton2d m_Button;
    scenetest::TableResolver m_Resolver;
};

TEST_F(TextRecordTest, TheTextObjectReadsItsBaseTheTextBoxAndItsPartner) {
    CText2d text;
    const testdata::Bytes bytes = TextRecord(TextRecordSpec{});
    int32_t i32End = 0;
    ASSERT_TRUE(Load(&text, bytes, 0, &i32End)) << LastRecordError();
    // Stopping exactly at the end shows that no field was skipped or read twice; a following
    // record would otherwise start at the wrong place.
    EXPECT_EQ(static_cast<size_t>(i32End), bytes.size());
    EXPECT_EQ(text.m_ui8AnchorX, 1);
    EXPECT_TRUE(text.IsVisible());
    EXPECT_FLOAT_EQ(text.m_afPosition[1], 0.5f);
    EXPECT_EQ(text.m_pVariableSource, m_Language.Get());
    EXPECT_FLOAT_EQ(text.m_fBoxWidth, 20.0f);
    EXPECT_EQ(text.m_i32FontIndex, 2);
    EXPECT_EQ(text.m_pFont, m_Font.Get()) << "the font comes from the 2D manager";
    EXPECT_EQ(text.m_ui32Colour, 0xFF102030u);
    EXPECT_EQ(text.m_ui32HighlightColour, 0xFF0000FFu);
    EXPECT_EQ(text.m_ui8AlignX, 2);
    EXPECT_EQ(text.m_ui8AlignY, 4);
    EXPECT_FLOAT_EQ(text.m_fAutoScrollPeriod, 1.5f);
    EXPECT_EQ(text.m_pTextAccessor, &m_Accessor);
    EXPECT_EQ(text.m_pPartner, &m_Partner);
    EXPECT_EQ(text.m_pRedirect, &m_Condition);
    EXPECT_EQ(Shown(text), u"Hi there");
    EXPECT_EQ(text.GetWordCount(), 2u);
    EXPECT_EQ(text.m_ui32LineCapacity, 4u);
    // Right-aligned in the 20-wide box: "there" ends one space short of the edge.
    EXPECT_NEAR(text.m_afWordPositions[1][0] + 5 * 0.5f + 0.5f, 20.0f, kNear);

    // The partner starts hidden once everything is loaded.
    m_Partner.CObject2dBase::Show();
    text.AfterLoad(0);
    EXPECT_FALSE(m_Partner.IsVisible());
}

TEST_F(TextRecordTest, OtherKindsReadNeitherTheAccessorNorTheLinks) {
    CText2d text;
    TextRecordSpec spec;
    // The text is emptied too, because the reader takes no units after a length of -1 and goes
    // straight on to the font index.
    spec.m_i32Length = -1;  // no text: the localisation manager's fallback
    spec.m_Text.clear();
    const testdata::Bytes bytes = TextRecord(spec, 1);
    int32_t i32End = 0;
    ASSERT_TRUE(Load(&text, bytes, 1, &i32End)) << LastRecordError();
    // The record for kind 1 ends after the text box, so a reader looking for the accessor or the
    // links would run past it.
    EXPECT_EQ(static_cast<size_t>(i32End), bytes.size());
    EXPECT_EQ(text.m_pTextAccessor, nullptr);
    EXPECT_EQ(text.m_pPartner, nullptr);
    EXPECT_EQ(Shown(text), u"-NO TRC DEFINED-");
}

TEST_F(TextRecordTest, RecordsThatLieAreRefusedAndTheObjectStaysAsItWas) {
    struct Case {
        const char* m_szWhat;
        TextRecordSpec m_Spec;
        size_t m_uCut;          // bytes taken off the end
        const char* m_szSays;   // in the message
    };
    std::vector<Case> cases;
    Case c{"a text past 399 characters", {}, 0, "400"};
    c.m_Spec.m_i32Length = 400;
    // Only the stated length is 400 here and the text is still "Hi there", so the length must be
    // refused by itself.
    cases.push_back(c);
    // One below the -1 that stands for no text, so the reader cannot treat every negative length
    // as "none".
    c = {"a negative text length", {}, 0, "text length -2"};
    c.m_Spec.m_i32Length = -2;
    cases.push_back(c);
    c = {"a text longer than the record", {}, 0, "past the end"};
    // 300 is within the 399 limit but needs 600 bytes. With the brush chunk removed just 67 bytes
    // follow the length, so the reader has to compare with what is left.
    c.m_Spec.m_i32Length = 300;
    c.m_Spec.m_Brush.clear();
    c.m_Spec.m_aui8Align[0] = 0;
    cases.push_back(c);
    c = {"no brush chunk", {}, 0, "brush"};
    // A well-formed chunk with another identifier in the brush's place, so the identifier has to
    // be checked and not just the chunk's shape.
    c.m_Spec.m_Brush = testdata::Chunk(0x1A1, testdata::Words({1, 0, 0, 0}));
    cases.push_back(c);
    c = {"a brush of another version", {}, 0, "brush"};
    testdata::BrushSpec brush;
    brush.m_ui32Version = 2;
    c.m_Spec.m_Brush = testdata::BrushChunk(brush);
    cases.push_back(c);
    c = {"a variable source that is a text", {}, 0, "variable source"};
    c.m_Spec.m_i32Source = REF_PARTNER;
    cases.push_back(c);
    c = {"a box width that is not a number", {}, 0, "not a number"};
    // A NaN makes every ordered comparison false, so a plain range test may not catch it.
    c.m_Spec.m_afBox[0] = std::nanf("");
    cases.push_back(c);
    c = {"an accessor that is a text", {}, 0, "accessor"};
    c.m_Spec.m_i32Accessor = REF_PARTNER;
    cases.push_back(c);
    c = {"a partner that is a button", {}, 0, "partner"};
    // A button also carries a text box, but a partner must be a text object, so the reader checks
    // the exact kind of thing a reference leads to.
    c.m_Spec.m_i32Partner = REF_BUTTON;
    cases.push_back(c);
    // The last 12 bytes are the accessor and the two links. Taking off 14 also removes half of the
    // scroll period before them.
    c = {"cut inside the text box's last fields", {}, 14, "short read"};
    cases.push_back(c);

    for (const Case& one : cases) {
        CText2d text;
        // Each case starts from a new object whose width, position and text differ from the
        // record's, so any value taken over from the record shows.
        Prepare(text, 10.0f, 2.0f);
        text.SetPosition(0.125f, 0.375f);
        text.SetText("keep");
        testdata::Bytes bytes = TextRecord(one.m_Spec);
        bytes.resize(bytes.size() - one.m_uCut);
        EXPECT_FALSE(Load(&text, bytes)) << one.m_szWhat;
        const std::string message = LastRecordError();
        EXPECT_NE(message.find("K_Err: 2D text record"), std::string::npos) << one.m_szWhat << ": " << message;
        EXPECT_NE(message.find(one.m_szSays), std::string::npos) << one.m_szWhat << ": " << message;
        EXPECT_EQ(Shown(text), u"keep") << one.m_szWhat;
        // Position and anchor come from the base record, which precedes the faulty fields. They
        // must stay unchanged although they could be read without trouble.
        EXPECT_FLOAT_EQ(text.m_afPosition[0], 0.125f) << one.m_szWhat;
        EXPECT_EQ(text.m_ui8AnchorX, 0) << one.m_szWhat;
        EXPECT_FLOAT_EQ(text.m_fBoxWidth, 10.0f) << one.m_szWhat;
        EXPECT_EQ(text.m_pPartner, nullptr) << one.m_szWhat;
        EXPECT_EQ(text.m_pTextAccessor, nullptr) << one.m_szWhat;
    }
    // The 400-character text is refused before it is read: the message names its offset.
    CText2d text;
    TextRecordSpec tooLong;
    tooLong.m_i32Length = 400;
    // Here the 400 units really are present, so the refusal cannot come from a short record.
    tooLong.m_Text.assign(400, u'a');
    EXPECT_FALSE(Load(&text, TextRecord(tooLong)));
    // 28 bytes of base record, 16 of source, box size and line count, and 4 of length put the
    // first unit of the text at 48.
    EXPECT_NE(std::string(LastRecordError()).find("at offset 48"), std::string::npos) << LastRecordError();
}

TEST_F(TextRecordTest, SavingWritesTheTextBoxRecordAlone) {
    CText2d text;
    TextRecordSpec spec;
    ASSERT_TRUE(Load(&text, TextRecord(spec)));
    // Turns pointers back into indices of the table used for loading, so the saved bytes can be
    // compared with the built ones.
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&text, &writer), TextBoxRecord(spec, 0))
        << "neither the 2D object's record nor the links";

    // A saved text reads back whole: spaces and line-break marks stay in it.
    text.SetText("one \\n two");
    spec.m_Text = u"one \\n two";
    const testdata::Bytes saved = scenetest::SavedRecord(&text, &writer);
    EXPECT_EQ(saved, TextBoxRecord(spec, 0));
    CText2d copy;
    // Saving wrote the text box part alone, so a base record goes in front and two empty links
    // behind to make a record that loads.
    testdata::Bytes reread = BaseRecord(spec);
    reread.insert(reread.end(), saved.begin(), saved.end());
    testdata::ByteWriter links;
    links.Ref(-1).Ref(-1);
    reread.insert(reread.end(), links.bytes.begin(), links.bytes.end());
    ASSERT_TRUE(Load(&copy, reread)) << LastRecordError();
    EXPECT_EQ(Shown(copy), u"one \\n two");
    EXPECT_EQ(copy.GetLineCount(), 2u);
}

TEST_F(TextRecordTest, TheButtonReadsAndWritesItsSelectedColour) {
    CColorTextButton2d button;
    TextRecordSpec spec;
    spec.m_aui8Head[0] = 2;
    // The head byte holds flags: 2 for visible plus 4 for selected makes 6, so the button must
    // come out of loading already selected.
    spec.m_aui8Head[1] = 2 | 4;  // visible and selected
    // A brush stored in the selected colour, so that the saved brush is the same.
    testdata::BrushSpec green;
    // Groups 0 and 2 get 0, 255, 0, 255, which is 0xFF00FF00 with red first. Loading a selected
    // button paints its brush in that colour, so any other stored brush would differ when saved.
    for (int iGroup : {0, 2})
        for (int i = 0; i < 4; ++i) green.m_afGroups[iGroup][i] = i == 0 || i == 2 ? 0.0f : 255.0f;
    spec.m_Brush = testdata::BrushChunk(green);
    ASSERT_TRUE(Load(&button, ButtonRecord(spec))) << LastRecordError();
    EXPECT_TRUE(button.IsSelected());
    EXPECT_EQ(button.m_ui32SelectedColour, 0xFF00FF00u);

    scenetest::TableWriter writer(m_Resolver.m_Objects);
    testdata::ByteWriter expected;
    expected.Raw(TextBoxRecord(spec, 0)).U32(0xFF00FF00u);
    EXPECT_EQ(scenetest::SavedRecord(&button, &writer), expected.bytes);

    button.Deselect();
    // The low byte of 0xFF102030 is 0x30, and the selected colour has 0 there, so this byte tells
    // the two apart.
    EXPECT_EQ(button.m_pBrush->m_aui8Colour[0], 0x30) << "its own colour, red byte first";
    button.Select();
    EXPECT_EQ(button.m_pBrush->m_aui8Colour[0], 0x00) << "the selected colour";
    EXPECT_EQ(button.m_pBrush->m_aui8Colour[1], 0xFF);

    // Cut inside the selected colour: refused, the button as it was.
    CColorTextButton2d cut;
    testdata::Bytes bytes = ButtonRecord(spec);
    // Leaves half of the four-byte colour. All that comes before it is complete, so the refusal
    // comes at the very last field.
    bytes.resize(bytes.size() - 2);
    EXPECT_FALSE(Load(&cut, bytes));
    EXPECT_NE(std::string(LastRecordError()).find("colour text button"), std::string::npos);
    // The record's flags say visible and selected, and the button must have taken neither those
    // nor the accessor from the parts that were read.
    EXPECT_FALSE(cut.IsVisible());
    EXPECT_EQ(cut.m_pTextAccessor, nullptr);
}

}  // namespace texttest
