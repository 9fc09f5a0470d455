// Object trees, shapes and strings as they reach the toolkit in force: what is drawn, in
// which order, under which transform and with which tint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/2d/KitToolkit2d.h"
#include "support/platform/RecordingToolkit2d.h"
#include "Kit2dObjects.h"

namespace graphic2drender {

using namespace kit2dtest;
using testsupport::Recorded2dCall;
using testsupport::RecordingToolkit2d;

// Renders hand-built object trees, strings and shapes while a RecordingToolkit2d is in force and
// compares the calls it noted with values worked out by hand. In each test the recorder is
// constructed before the render it listens to. The tests then pick the calls of interest by
// operation name and check object, brush, text, place and tint. Objects are matched by pointer, so
// the tree or shape must outlive the checks.
constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// Leaves out pushes, pops and transform calls but keeps the recorded order, which is what the
// depth order checks rely on.
std::vector<Recorded2dCall> Drawn(const RecordingToolkit2d& a_Recording) {
    std::vector<Recorded2dCall> drawn;
    for (const Recorded2dCall& call : a_Recording.m_Calls)
        if (call.m_Op == "fill" || call.m_Op == "stroke" || call.m_Op == "text") drawn.push_back(call);
    return drawn;
}

// Both vectors need four entries, red to alpha; they are indexed without a bounds check.
void ExpectTint(const Recorded2dCall& a_Call, std::vector<float> a_Mul, std::vector<float> a_Add) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a_Call.m_afMul[i], a_Mul[size_t(i)]) << a_Call.m_Op << " multiplier " << i;
        EXPECT_FLOAT_EQ(a_Call.m_afAdd[i], a_Add[size_t(i)]) << a_Call.m_Op << " offset " << i;
    }
}

// Checks the composed position and the two diagonal scale terms; the off-diagonal terms are not
// compared, so a rotation would not be noticed by them.
void ExpectPlace(const Recorded2dCall& a_Call, float a_fX, float a_fY, float a_fScale) {
    EXPECT_FLOAT_EQ(a_Call.m_Transform.m_afPos[0], a_fX) << a_Call.m_Op;
    EXPECT_FLOAT_EQ(a_Call.m_Transform.m_afPos[1], a_fY) << a_Call.m_Op;
    EXPECT_FLOAT_EQ(a_Call.m_Transform.m_afRight[0], a_fScale) << a_Call.m_Op;
    EXPECT_FLOAT_EQ(a_Call.m_Transform.m_afUp[1], a_fScale) << a_Call.m_Op;
}

// A root scene at (10, 20), half transparent, with a shape (depth 5), a string (depth 1)
// and a scene scaled by 2 (depth 3) holding a path, a string without font and a hidden
// shape; and a hidden scene with a shape.
struct Tree {
    // The strings borrow this font, so the fixture owns it and it must outlive the root.
    Font2d* m_pFont = BitmapFont();
    Graphic2d* m_pRoot = Graphic2dCreate();

    Tree() {
        Graphic2d* root = m_pRoot;
        root->m_ui32Kind = GRAPHIC2D_SCENE;
        Place(root, Placement(10, 20));
        // This half reaches every drawn object, hence the 0.5 at the end of each expected
        // multiplier.
        root->m_afColourMul[3] = 0.5f;
        Graphic2dSetChildCount(root, 4);
        Graphic2d* c = root->m_pChildren;
        MakeShape(&c[0], RectPath(0, 0, 1, 1), SolidBrush(kRed));
        Place(&c[0], Placement(1, 0), 5);
        c[0].m_afColourMul[0] = 0.5f;
        c[0].m_afColourAdd[0] = 10.0f;
        MakeString(&c[1], "AB", m_pFont, 4, SolidBrush(kBlue));
        Place(&c[1], Placement(0, 2), 1);
        c[2].m_ui32Kind = GRAPHIC2D_SCENE;
        // Scale without a shift: what lies at its origin lands on the root's (10, 20), twice as
        // large.
        Place(&c[2], Placement(0, 0, 2, 2), 3);
        c[2].m_afColourMul[1] = 0.5f;
        c[2].m_afColourAdd[1] = 20.0f;
        Graphic2dSetChildCount(&c[2], 3);
        Graphic2d* g = c[2].m_pChildren;
        g[0].m_ui32Kind = GRAPHIC2D_PATH;
        g[0].m_pPath = PathOf({{0, 0}, {1, 1}}, false);
        Place(&g[0], Placement(0, 0));
        // Red and green start equal so that the parent's treatment shows: red stays 4, green
        // becomes 4 * 0.5 + 20 = 22.
        g[0].m_afColourAdd[0] = 4.0f;
        g[0].m_afColourAdd[1] = 4.0f;
        MakeString(&g[1], "AB", m_pFont, 4, SolidBrush(kBlue));
        Place(&g[1], Placement(0, 0));
        // Added after Place so the object stays visible and the font flag alone keeps it from
        // being drawn.
        g[1].m_ui32Flags |= GRAPHIC2D_NO_FONT;
        MakeShape(&g[2], RectPath(0, 0, 1, 1), SolidBrush(kRed));
        // Clears every flag, the visible one included.
        g[2].m_ui32Flags = 0;
        Graphic2dSortChildren(&c[2]);
        // This scene is never passed to Place while its child is, so the child must vanish because
        // of its parent alone.
        c[3].m_ui32Kind = GRAPHIC2D_SCENE;
        Graphic2dSetChildCount(&c[3], 1);
        MakeShape(&c[3].m_pChildren[0], RectPath(0, 0, 1, 1), SolidBrush(kRed));
        Place(&c[3].m_pChildren[0], Placement(0, 0));
        Graphic2dSortChildren(&c[3]);
        // Sorting comes after the depths are set. The tests go on using c[0] to c[3] by their
        // original index, so sorting must not move the children in their array.
        Graphic2dSortChildren(root);
    }
    ~Tree() {
        Graphic2dDestroy(m_pRoot);
        FontDestroy(m_pFont);
    }
};

TEST(Graphic2dRender, ATreeDrawsItsVisibleObjectsInDepthOrderWithComposedTransformsAndTints) {
    Tree tree;
    RecordingToolkit2d recording;
    Graphic2dRender(tree.m_pRoot);
    std::vector<Recorded2dCall> drawn = Drawn(recording);
    // Of six leaves three are hidden, by a flag of their own, a missing font or a hidden parent.
    // The assertion stops the test before the indexing below.
    ASSERT_EQ(drawn.size(), 3u);

    const Graphic2d* c = tree.m_pRoot->m_pChildren;
    EXPECT_EQ(drawn[0].m_Op, "text");
    EXPECT_EQ(drawn[0].m_pObject, tree.m_pFont);
    EXPECT_EQ(drawn[0].m_pBrush, c[1].m_pBrush);
    EXPECT_EQ(drawn[0].m_Text, u"AB");
    EXPECT_EQ(drawn[0].m_afArgs[0], 4.0f);
    // The root's (10, 20) plus the string's own (0, 2).
    ExpectPlace(drawn[0], 10, 22, 1);
    ExpectTint(drawn[0], {1, 1, 1, 0.5f}, {0, 0, 0, 0});

    // The path, under the scaled scene, stroked with a white brush; its offset goes
    // through the scene's multiplier before the scene's own offset.
    EXPECT_EQ(drawn[1].m_Op, "stroke");
    EXPECT_EQ(drawn[1].m_pObject, c[2].m_pChildren[0].m_pPath);
    // The path object has no brush of its own, so the one recorded must come from the renderer.
    const Brush2d* pWhite = static_cast<const Brush2d*>(drawn[1].m_pBrush);
    ASSERT_NE(pWhite, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pWhite->m_aGroups[0].m_afColour[i], 255.0f);
        EXPECT_EQ(pWhite->m_aGroups[2].m_afColour[i], 255.0f);
        EXPECT_EQ(pWhite->m_aGroups[1].m_afColour[i], 0.0f);
    }
    ExpectPlace(drawn[1], 10, 20, 2);
    // Green is halved by the scene and alpha by the root; the offsets are the 4 and 22 built up in
    // the tree.
    ExpectTint(drawn[1], {1, 0.5f, 1, 0.5f}, {4, 22, 0, 0});

    EXPECT_EQ(drawn[2].m_Op, "fill");
    EXPECT_EQ(drawn[2].m_pObject, c[0].m_pShape->m_pNodes[0].m_pPath);
    EXPECT_EQ(drawn[2].m_pBrush, c[0].m_pShape->m_pNodes[0].m_pBrush);
    // The root's 10 plus the shape's 1 across; its depth of 5 puts it last although it is the
    // first child.
    ExpectPlace(drawn[2], 11, 20, 1);
    ExpectTint(drawn[2], {0.5f, 1, 1, 0.5f}, {10, 0, 0, 0});

    // An unbalanced push would leave its transform on whatever is drawn next.
    EXPECT_EQ(recording.Of("push").size(), recording.Of("pop").size());
    EXPECT_EQ(recording.m_iDepth, 0);
}

// The children keep their own visible flags, and the recorder must see no call whatever, not even
// a push or a transform.
TEST(Graphic2dRender, AHiddenRootOrNoObjectDrawsNothing) {
    Tree tree;
    RecordingToolkit2d recording;
    Graphic2dRender(nullptr);
    Graphic2dSetVisible(tree.m_pRoot, false);
    Graphic2dRender(tree.m_pRoot);
    EXPECT_TRUE(recording.m_Calls.empty());
}

TEST(Graphic2dRender, StringsAreOneOrTwoBytesACharacterByTheirFont) {
    Font2d* pFont = BitmapFont();
    // The wide cases pair bytes low first: 0x41 0x42 gives 0x4241, and the odd 0x43 pairs with the
    // zero padding of MakeString to give 0x0043. A zero unit ends the text: one zero byte in
    // narrow text, two in a pair in wide text, so the B after them is not drawn.
    struct Case {
        std::string bytes;
        bool wide;
        std::u16string text;
    } cases[] = {{"ABC", false, u"ABC"},
                 {"ABC", true, u"\x4241\x0043"},
                 {std::string("AB\0C", 4), false, u"AB"},
                 {"", false, u""},
                 {std::string("A\0\0\0B", 5), true, u"A"}};
    for (const Case& c : cases) {
        Graphic2d* pString = Graphic2dCreate();
        MakeString(pString, c.bytes, pFont, 1, SolidBrush(kRed));
        Place(pString, Placement(0, 0));
        // The font is shared by the cases, so the flag is written both ways and not only set.
        pFont->m_ui32Flags = c.wide ? uint32_t(FONT2D_WIDE) : 0u;
        RecordingToolkit2d recording;
        Graphic2dRender(pString);
        std::vector<Recorded2dCall> texts = recording.Of("text");
        // An empty string still gives one text call, with no characters.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].m_Text, c.text) << c.bytes.size() << (c.wide ? " wide" : "");
        Graphic2dDestroy(pString);
    }
    FontDestroy(pFont);
}

TEST(Graphic2dRender, CentredAndRightAlignedStringsEndWhereTheirWidthSays) {
    Font2d* pFont = BitmapFont();
    const uint16_t aText[] = {'A', 'B'};
    const float fWidth = Font2dGetStringWidthW(pFont, aText, 2, 4.0f);
    ASSERT_GT(fWidth, 0.0f);
    // Indexed by justification: 1 moves the start back by half the width, 2 by all of it, and the
    // unlisted value 3 behaves like 0.
    const float afShift[] = {0.0f, -0.5f * fWidth, -fWidth, 0.0f};
    for (int32_t i32Justification = 0; i32Justification < 4; ++i32Justification) {
        Graphic2d* pString = Graphic2dCreate();
        MakeString(pString, "AB", pFont, 4, SolidBrush(kRed));
        Place(pString, Placement(10, 0));
        pString->m_i32Justification = i32Justification;
        RecordingToolkit2d recording;
        Graphic2dRender(pString);
        std::vector<Recorded2dCall> texts = recording.Of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FLOAT_EQ(texts[0].m_Transform.m_afPos[0], 10.0f + afShift[i32Justification]) << i32Justification;
        Graphic2dDestroy(pString);
    }
    FontDestroy(pFont);
}

// Node 1 has a brush and no path, node 2 a path and no brush; both are passed over, leaving nodes
// 0 and 3 in that order.
TEST(Shape2dRender, EachNodeWithAPathAndABrushIsFilled) {
    Shape2d* pShape = Shape2dCreate(4);
    pShape->m_pNodes[0].m_pPath = RectPath(0, 0, 1, 1);
    pShape->m_pNodes[0].m_pBrush = SolidBrush(kRed);
    pShape->m_pNodes[1].m_pBrush = SolidBrush(kBlue);
    pShape->m_pNodes[2].m_pPath = RectPath(0, 0, 3, 3);
    pShape->m_pNodes[3].m_pPath = RectPath(0, 0, 2, 2);
    pShape->m_pNodes[3].m_pBrush = SolidBrush(kBlue);
    RecordingToolkit2d recording;
    // Eight different values, so that a swapped component or a multiplier taken for an offset
    // would show.
    const float afMul[4] = {1, 2, 3, 4}, afAdd[4] = {5, 6, 7, 8};
    Shape2dRender(pShape, afMul, afAdd);
    Shape2dRender(nullptr);
    std::vector<Recorded2dCall> fills = recording.Of("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].m_pObject, pShape->m_pNodes[0].m_pPath);
    EXPECT_EQ(fills[1].m_pObject, pShape->m_pNodes[3].m_pPath);
    EXPECT_EQ(fills[1].m_pBrush, pShape->m_pNodes[3].m_pBrush);
    ExpectTint(fills[1], {1, 2, 3, 4}, {5, 6, 7, 8});
    EXPECT_EQ(fills[0].m_afArgs[0], float(KIT2D_FILL_EVEN_ODD)) << "a word of 0";
    Shape2dDestroy(pShape);
}

TEST(Shape2dRender, TheNodeWordSaysWhetherThePathIsStrokedOrFilledAndByWhichRule) {
    // The stroke bit wins over the fill rule bit, and bits such as 0xF0 change nothing. The rule
    // given for stroke cases is not compared.
    struct Case {
        uint32_t word;
        const char* op;
        EKit2dFillRule rule;
    } cases[] = {{0, "fill", KIT2D_FILL_EVEN_ODD},
                 {SHAPE2D_NODE_NON_ZERO, "fill", KIT2D_FILL_NON_ZERO},
                 {SHAPE2D_NODE_STROKE, "stroke", KIT2D_FILL_EVEN_ODD},
                 {SHAPE2D_NODE_STROKE | SHAPE2D_NODE_NON_ZERO, "stroke", KIT2D_FILL_EVEN_ODD},
                 {0xF0u, "fill", KIT2D_FILL_EVEN_ODD}};
    Shape2d* pShape = Shape2dCreate(1);
    pShape->m_pNodes[0].m_pPath = RectPath(0, 0, 1, 1);
    pShape->m_pNodes[0].m_pBrush = SolidBrush(kRed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        pShape->m_pNodes[0].m_ui32Word = c.word;
        RecordingToolkit2d recording;
        // No offset is passed, so the zeros expected below come from the default.
        const float afMul[4] = {1, 1, 1, 0.5f};
        Shape2dRender(pShape, afMul);
        const std::vector<Recorded2dCall> drawn = Drawn(recording);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].m_Op, c.op);
        EXPECT_EQ(drawn[0].m_pObject, pShape->m_pNodes[0].m_pPath);
        EXPECT_EQ(drawn[0].m_pBrush, pShape->m_pNodes[0].m_pBrush);
        ExpectTint(drawn[0], {1, 1, 1, 0.5f}, {0, 0, 0, 0});
        if (drawn[0].m_Op == "fill") EXPECT_EQ(drawn[0].m_afArgs[0], float(c.rule));
    }
    Shape2dDestroy(pShape);
}

}  // namespace graphic2drender
