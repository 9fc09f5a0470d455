/*
 * Checks where a 2D segment meets another segment or a circle, given as a start point plus a
 * direction. Hit positions are fractions of the direction, 0 at the start and 1 at the end. Tables
 * carry the expected results, and outputs are preset to a marker value where a test must tell a
 * written output from an untouched one.
 */
#include <gtest/gtest.h>

#include "core/math/CSegment2D.h"

namespace {
// The last two arguments are the direction, not the end point: Segment(0, 2, 2, -2) runs from (0,
// 2) to (2, 0).
CSegment2D Segment(float a_fX, float a_fY, float a_fDx, float a_fDy) { return {{a_fX, a_fY}, {a_fDx, a_fDy}}; }

struct IntersectCase {
    const char* m_szName;
    CSegment2D m_A, m_B;
    bool m_bHits;
    // T is measured along m_A, U along m_B.
    float m_fT, m_fU;
};

TEST(Segment2DIntersect, Table) {
    const IntersectCase aCases[] = {
        {"crossing", Segment(0, 0, 2, 2), Segment(0, 2, 2, -2), true, 0.5f, 0.5f},
        {"meeting at end points", Segment(0, 0, 1, 0), Segment(1, 0, 0, 1), true, 1.0f, 0.0f},
        {"end point within the tolerance", Segment(0, 0, 1, 0), Segment(1.000005f, -1, 0, 1), true, 1.000005f, 1.0f},
        {"end point beyond the tolerance", Segment(0, 0, 1, 0), Segment(1.00002f, -1, 0, 1), false, 1.00002f, 0},
        {"crossing the other's line only", Segment(0, 0, 1, 0), Segment(0.5f, 1, 0, 1), false, 0.5f, -1.0f},
    };
    for (const IntersectCase& c : aCases) {
        SCOPED_TRACE(c.m_szName);
        float t = -99, u = -99;
        EXPECT_EQ(c.m_A.Intersect(&c.m_B, &t, &u), c.m_bHits);
        EXPECT_NEAR(t, c.m_fT, 1e-6f);
        // U is computed only once T has passed its range test. T = 1.00002 stops before that, so
        // the row's U of 0 is a filler, while T = 0.5 with U = -1 misses and still writes both.
        if (c.m_bHits || c.m_fT <= 1.00001f) {
            EXPECT_NEAR(u, c.m_fU, 1e-6f);
        }
    }
}

TEST(Segment2DIntersect, ParallelAnswersFalseAndAnOffParameterStopsEarly) {
    float t = -99, u = -99;
    CSegment2D a = Segment(0, 0, 1, 1);
    CSegment2D parallel = Segment(1, 0, 2, 2);
    CSegment2D collinear = Segment(0.5f, 0.5f, 1, 1);
    EXPECT_FALSE(a.Intersect(&parallel, &t, &u));
    EXPECT_FALSE(a.Intersect(&collinear, &t, &u));
    EXPECT_EQ(t, -99);

    CSegment2D far = Segment(5, 0, 0, 10);  // t = 5 on a, u would be 0.5
    CSegment2D along = Segment(0, 0, 1, 0);
    EXPECT_FALSE(along.Intersect(&far, &t, &u));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_EQ(u, -99);
}

struct CircleCase {
    const char* m_szName;
    CSegment2D m_Segment;
    int m_iCount;
    // With one hit its position is in the first output, whether it is the entry or the exit. A
    // tangent counts as two equal hits.
    float m_fT1, m_fT2;
};

TEST(Segment2DIntersectCircle, Table) {
    const CVector2 center = {0, 0};
    const CircleCase aCases[] = {
        {"through", Segment(-2, 0, 4, 0), 2, 0.25f, 0.75f},
        {"through backwards", Segment(2, 0, -4, 0), 2, 0.25f, 0.75f},
        {"starting inside gives the exit", Segment(0, 0, 2, 0), 1, 0.5f, 0},
        {"ending inside gives the entry", Segment(-2, 0, 2, 0), 1, 0.5f, 0},
        {"tangent", Segment(-2, 1, 4, 0), 2, 0.5f, 0.5f},
        {"missing", Segment(-2, 2, 4, 0), 0, 0, 0},
        {"short of the circle", Segment(-3, 0, 1, 0), 0, 0, 0},
        {"wholly inside", Segment(-0.5f, 0, 1, 0), 0, 0, 0},
        {"zero direction", Segment(0, 0, 0, 0), 0, 0, 0},
    };
    for (const CircleCase& c : aCases) {
        SCOPED_TRACE(c.m_szName);
        float t1 = -99, t2 = -99;
        EXPECT_EQ(c.m_Segment.IntersectCircle(&center, 1.0f, &t1, &t2), c.m_iCount);
        // Outputs beyond the returned count are not part of the contract, so they go unchecked.
        if (c.m_iCount >= 1) {
            EXPECT_NEAR(t1, c.m_fT1, 1e-6f);
        }
        if (c.m_iCount == 2) {
            EXPECT_NEAR(t2, c.m_fT2, 1e-6f);
        }
    }
}

TEST(Segment2DIntersectCircle, OffCenterCircle) {
    const CVector2 center = {10, 5};
    CSegment2D s = Segment(10, 0, 0, 10);  // enters at y = 3, leaves at y = 7
    float t1, t2;
    ASSERT_EQ(s.IntersectCircle(&center, 2.0f, &t1, &t2), 2);
    EXPECT_NEAR(t1, 0.3f, 1e-6f);
    EXPECT_NEAR(t2, 0.7f, 1e-6f);
}
}  // namespace
