/*
 * Checks colour arithmetic with its truncation and clamping, and the axis-aligned box operations,
 * largely through tables of inputs and expected results. Colours are compared channel by channel
 * through ColorIs; boxes are built by Box, changed by one operation and compared with tolerance 0
 * where the numbers are exact. The rotated box is compared with a reference grown from its eight
 * corners instead. Several tests pass one object as both input and output, so the operations must
 * not overwrite a field they still have to read.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "MathExpect.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CColor.h"
#include "core/math/CMatrix.h"

namespace {
// Returning an AssertionResult lets a failed check print the four actual channels. The int casts
// keep byte-sized channels from being printed as characters.
testing::AssertionResult ColorIs(const CColor& a_C, int a_iR, int a_iG, int a_iB, int a_iA) {
    if (a_C.r == a_iR && a_C.g == a_iG && a_C.b == a_iB && a_C.a == a_iA) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << int(a_C.r) << ", " << int(a_C.g) << ", " << int(a_C.b) << ", "
                                       << int(a_C.a) << ")";
}

TEST(Color, LayoutAndConstants) {
    EXPECT_EQ(sizeof(CColor), 4u);
    EXPECT_TRUE(ColorIs(CColor::Black, 0, 0, 0, 255));
    EXPECT_TRUE(ColorIs(CColor::White, 255, 255, 255, 255));
    EXPECT_TRUE(ColorIs(CColor::Red, 255, 0, 0, 255));
    EXPECT_TRUE(ColorIs(CColor::Green, 0, 255, 0, 255));
}

TEST(Color, ScaleTruncatesAndClamps) {
    // Products are cut toward zero and limited to 0..255, alpha included: 101 * 0.5 = 50.5 gives
    // 50, and 255 * 0.5 gives 127. A huge product has to be limited before it becomes an integer,
    // because converting an out-of-range float is undefined in C++. NaN must end as 0.
    struct Case {
        CColor m_In;
        float m_fFactor;
        CColor m_Out;
    } aCases[] = {
        {{200, 100, 0, 255}, 2.0f, {255, 200, 0, 255}},
        {{200, 101, 3, 255}, 0.5f, {100, 50, 1, 127}},
        {{200, 100, 1, 255}, -1.0f, {0, 0, 0, 0}},
        {{10, 20, 30, 40}, 1e30f, {255, 255, 255, 255}},
        {{10, 20, 0, 40}, NAN, {0, 0, 0, 0}},
    };
    for (const Case& c : aCases) {
        CColor color = c.m_In;
        color.Scale(c.m_fFactor);
        EXPECT_TRUE(ColorIs(color, c.m_Out.r, c.m_Out.g, c.m_Out.b, c.m_Out.a)) << "factor " << c.m_fFactor;
    }
}

TEST(Color, AddScaledTruncatesTheProductThenClamps) {
    // In the second row alpha gets 3 * 1.5 = 4.5, cut to 4, and green 200 + 150 is held at 255.
    struct Case {
        CColor m_In, m_Other;
        float m_fFactor;
        CColor m_Out;
    } aCases[] = {
        // 255 * -0.5 truncates to -127 before the sum: 200 - 127 = 73, not 72.
        {{100, 200, 50, 255}, {255, 255, 255, 255}, -0.5f, {0, 73, 0, 128}},
        {{100, 200, 50, 0}, {100, 100, 100, 3}, 1.5f, {250, 255, 200, 4}},
        {{1, 2, 3, 4}, {255, 255, 255, 255}, -1e30f, {0, 0, 0, 0}},
        {{1, 2, 3, 4}, {255, 255, 255, 255}, 1e30f, {255, 255, 255, 255}},
    };
    for (const Case& c : aCases) {
        CColor color = c.m_In;
        color.AddScaled(&c.m_Other, c.m_fFactor);
        EXPECT_TRUE(ColorIs(color, c.m_Out.r, c.m_Out.g, c.m_Out.b, c.m_Out.a)) << "factor " << c.m_fFactor;
    }
    // The colour is added to itself, so each channel must be read before it is replaced: 100
    // becomes 200, and alpha 400 is held at 255.
    CColor self = {100, 10, 0, 200};
    self.AddScaled(&self, 1.0f);
    EXPECT_TRUE(ColorIs(self, 200, 20, 0, 255));
}

// Assigning by member name keeps the tests independent of the order in which the class declares
// its bounds.
CAxisAlignedBox Box(CVector3 a_Min, CVector3 a_Max) {
    CAxisAlignedBox box;
    box.m_Min = a_Min;
    box.m_Max = a_Max;
    return box;
}

TEST(Box, EmptyBoxIsSetByTheFirstPoint) {
    // An empty box is inverted, minimum at FLT_MAX and maximum at -FLT_MAX, so the first point
    // replaces both bounds without a special case.
    EXPECT_EQ(CAxisAlignedBox::Empty.m_Max.x, -FLT_MAX);
    EXPECT_EQ(CAxisAlignedBox::Empty.m_Min.y, FLT_MAX);
    EXPECT_EQ(CAxisAlignedBox::EmptyMax.z, -FLT_MAX);
    EXPECT_EQ(CAxisAlignedBox::EmptyMin.z, FLT_MAX);
    // This box holds the origin at first, so the ContainsPoint check shows that SetEmpty really
    // changed it.
    CAxisAlignedBox box = Box({0, 0, 0}, {0, 0, 0});
    box.SetEmpty();
    EXPECT_FALSE(box.ContainsPoint(&CVector3::Zero));
    CVector3 p = {-5, 7, 1e-3f};
    box.AddPoints(&p, 1);
    EXPECT_TRUE(VectorNear(box.m_Min, p, 0));
    EXPECT_TRUE(VectorNear(box.m_Max, p, 0));
    CVector3 aMore[2] = {{1, 2, 3}, {-6, 8, -1}};
    box.AddPoints(aMore, 2);
    EXPECT_TRUE(VectorNear(box.m_Min, {-6, 2, -1}, 0));
    EXPECT_TRUE(VectorNear(box.m_Max, {1, 8, 3}, 0));
}

TEST(Box, FromCenterContainsItsBoundsOnly) {
    // Bounds left at 9 would show up if SetFromCenter extended the old box instead of replacing
    // it.
    CAxisAlignedBox box = Box({9, 9, 9}, {9, 9, 9});
    CVector3 center = {0, 0, 0}, half = {1, 2, 3};
    box.SetFromCenter(&center, &half);
    EXPECT_TRUE(VectorNear(box.m_Max, {1, 2, 3}, 0));
    EXPECT_TRUE(VectorNear(box.m_Min, {-1, -2, -3}, 0));
    struct Case {
        CVector3 m_P;
        bool m_bInside;
    } aCases[] = {
        {{1, 2, 3}, true},      {{-1, -2, -3}, true},  {{0, 0, 0}, true},      {{1, 2, 3.001f}, false},
        {{1.001f, 0, 0}, false}, {{0, -2.001f, 0}, false}, {{0, 0, -3.001f}, false},
    };
    for (const Case& c : aCases) EXPECT_EQ(box.ContainsPoint(&c.m_P), c.m_bInside);

    // A negative half extent still gives an ordered box.
    CVector3 flipped = {-1, 2, -3};
    box.SetFromCenter(&center, &flipped);
    EXPECT_TRUE(VectorNear(box.m_Max, {1, 2, 3}, 0));
}

TEST(Box, ClampAndInside) {
    CAxisAlignedBox box = Box({-1, -2, -3}, {1, 2, 3});
    CVector3 p = {5, -7, 0.5f}, out;
    box.ClampPoint(&p, &out);
    EXPECT_TRUE(VectorNear(out, {1, -2, 0.5f}, 0));
    box.ClampPoint(&p, &p);
    EXPECT_TRUE(VectorNear(p, {1, -2, 0.5f}, 0));

    // IsInside asks whether the object lies within its argument. One axis outside is enough to
    // fail: 2.5 exceeds the y maximum of 2.
    struct Case {
        CAxisAlignedBox m_Inner;
        bool m_bInside;
    } aCases[] = {
        {Box({-1, -2, -3}, {1, 2, 3}), true},  // equal bounds count
        {Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
        {Box({0, 0, 0}, {0.5f, 2.5f, 0.5f}), false},
        {Box({0, 0, -3.5f}, {0.5f, 0.5f, 0.5f}), false},
    };
    for (const Case& c : aCases) EXPECT_EQ(c.m_Inner.IsInside(&box), c.m_bInside);
}

TEST(Box, TransformedBoxBoundsTheTransformedCorners) {
    CAxisAlignedBox box = Box({-1, -2, -3}, {1, 2, 3});
    CMatrix m;
    m.SetIdentity();
    m.SetRotation(0, 0.5f);
    m.RotateAroundLocalUp(20);
    m.m_Pos = {10, 0, -5};
    CAxisAlignedBox moved;
    moved.SetTransformed(&box, &m);

    CAxisAlignedBox expected = CAxisAlignedBox::Empty;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign on x, y and z, so 0 to 7 visits each corner once.
        // After a rotation the extremes may come from different corners, hence the full set.
        CVector3 corner = {i & 1 ? 1.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : -3.0f}, out;
        m.TransformPoints(&out, &corner, 1);
        expected.AddPoints(&out, 1);
    }
    EXPECT_TRUE(VectorNear(moved.m_Min, expected.m_Min, 1e-4f));
    EXPECT_TRUE(VectorNear(moved.m_Max, expected.m_Max, 1e-4f));

    // In place.
    box.SetTransformed(&box, &m);
    EXPECT_TRUE(VectorNear(box.m_Min, expected.m_Min, 1e-4f));
}

struct SegmentCase {
    const char* m_szName;
    // m_Delta is the offset from the origin to the far end, not the end point: x from -1 with
    // delta 3 ends at 2.
    CVector3 m_Origin, m_Delta;
    bool m_bHits;
};

TEST(Box, IntersectsSegmentTable) {
    CAxisAlignedBox box = Box({0, 0, 0}, {1, 1, 1});
    // The two corner rows overlap the box on each axis separately, so per-axis ranges cannot tell
    // them apart. The box corner has x + y = 2: the segment with x + y = 2.3 passes outside it,
    // the one with 1.9 cuts through. The last row has a zero delta, which a test dividing by the
    // delta would have to handle.
    const SegmentCase aCases[] = {
        {"through the middle", {-1, 0.5f, 0.5f}, {3, 0, 0}, true},
        {"starts inside", {0.5f, 0.5f, 0.5f}, {0.1f, 0, 0}, true},
        {"ends on a face", {0.5f, 0.5f, -1}, {0, 0, 1}, true},
        {"stops short", {0.5f, 0.5f, -1}, {0, 0, 0.9f}, false},
        {"backwards through", {0.5f, 2, 0.5f}, {0, -3, 0}, true},
        {"above", {-1, 1.5f, 0.5f}, {3, 0, 0}, false},
        {"beside the corner", {0.8f, 1.5f, 0.5f}, {0.7f, -0.7f, 0}, false},
        {"across the corner", {0.6f, 1.3f, 0.5f}, {0.7f, -0.7f, 0}, true},
        {"beside an edge in 3D", {0.9f, 1.5f, -0.5f}, {0.6f, -0.6f, 2}, false},
        {"diagonal through", {-1, -1, -1}, {3, 3, 3}, true},
        {"a point inside", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, true},
    };
    for (const SegmentCase& c : aCases) EXPECT_EQ(box.IntersectsSegment(&c.m_Origin, &c.m_Delta), c.m_bHits) << c.m_szName;
}
}  // namespace
