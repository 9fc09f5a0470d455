// The 2D toolkit's geometry: sub-paths flattened into points, polygons cut into triangles
// and polylines widened into bands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/2d/KitTessellate2d.h"

namespace kit2dgeometry {

using kit2d::Point;

// Half the cross product of b - a and c - a: positive when a, b, c turn counter-clockwise with y
// pointing up, zero when they lie on one line. (0, 0), (1, 0), (0, 1) gives 0.5. Coordinates are
// widened before the subtraction, so float rounding doesn't reach the area checks.
double Signed(Point a, Point b, Point c) { return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2; }

// Shoelace sum, signed like Signed: the unit square gives 1, its reverse -1.
double PolygonArea(const std::vector<Point>& a_Points) {
    double dArea = 0;
    // j trails i by one and starts at the last point, which brings in the closing edge. With no
    // points size() - 1 wraps round, but the loop body doesn't run then.
    for (size_t i = 0, j = a_Points.size() - 1; i < a_Points.size(); j = i++)
        dArea += (double(a_Points[j].x) * a_Points[i].y - double(a_Points[i].x) * a_Points[j].y) / 2;
    return dArea;
}

// Even-odd rule.
bool Inside(const std::vector<Point>& a_Polygon, Point p) {
    bool bIn = false;
    for (size_t i = 0, j = a_Polygon.size() - 1; i < a_Polygon.size(); j = i++) {
        Point a = a_Polygon[i], b = a_Polygon[j];
        // Each edge crossed by the ray from p towards larger x flips the answer. Comparing with >
        // on both ends makes a corner shared by two edges count for one of them when the outline
        // passes through it, and drops level edges, so the division is not by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) bIn = !bIn;
    }
    return bIn;
}

// Wraps Triangulate for the tests, returning indices into a_Points, three to a triangle. The flag
// takes Triangulate's result: true when the triangles cover the outline, false when a fan merely
// stands in for it.
std::vector<uint32_t> Cut(const std::vector<Point>& a_Points, bool* a_pClipped = nullptr) {
    std::vector<uint32_t> indices, scratch;
    const bool bClipped = kit2d::Triangulate(a_Points.data(), uint32_t(a_Points.size()), &indices, &scratch);
    if (a_pClipped) *a_pClipped = bClipped;
    return indices;
}

// Runs counter-clockwise from (radius, 0) and doesn't repeat the first point at the end, since the
// polygon helpers close the outline themselves.
std::vector<Point> Circle(uint32_t a_ui32Count, float a_fRadius) {
    std::vector<Point> points;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        double dAngle = 2 * M_PI * i / a_ui32Count;
        points.push_back({float(a_fRadius * std::cos(dAngle)), float(a_fRadius * std::sin(dAngle))});
    }
    return points;
}

// The same outline the other way round, so PolygonArea changes sign and the area covered doesn't.
std::vector<Point> Reversed(std::vector<Point> a_Points) { return {a_Points.rbegin(), a_Points.rend()}; }

TEST(Kit2dTriangulate, SimplePolygonsOfEitherWindingAreCoveredExactlyOnceByUnflippedTrianglesInside) {
    const std::vector<Point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Point> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const std::vector<Point> comb = {{0, 0}, {5, 0}, {5, 3}, {4, 1}, {3, 3}, {2, 1}, {1, 3}, {0, 1}};
    const std::vector<Point> straightRuns = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    // Two squares meeting at one corner, which the outline passes twice.
    const std::vector<Point> touching = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    // Ten corners 36 degrees apart, with radii alternating between 3 and 1. The chord between
    // neighbouring tips passes about 2.43 from the centre, so each inner corner at 1 is concave.
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        double dAngle = M_PI * i / 5, dRadius = i % 2 ? 1.0 : 3.0;
        star.push_back({float(dRadius * std::cos(dAngle)), float(dRadius * std::sin(dAngle))});
    }
    struct Case {
        const char* name;
        std::vector<Point> points;
    } cases[] = {{"square", square},           {"square clockwise", Reversed(square)},
                 {"L", ell},                   {"L clockwise", Reversed(ell)},
                 {"comb", comb},               {"comb clockwise", Reversed(comb)},
                 {"star", star},               {"straight runs", straightRuns},
                 {"touching corners", touching}, {"round, 300 points", Circle(300, 50)}};
    // Three checks work together: no triangle turned against the outline, each centroid inside it,
    // and areas adding up to its own. An overlap or a gap would upset the sum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool bClipped = false;
        std::vector<uint32_t> indices = Cut(c.points, &bClipped);
        EXPECT_TRUE(bClipped) << "cut by ears alone";
        ASSERT_EQ(indices.size() % 3, 0u);
        const double dArea = PolygonArea(c.points);
        double dCovered = 0;
        for (size_t t = 0; t < indices.size(); t += 3) {
            // An assertion rather than an expectation, because the indices are used as subscripts
            // straight afterwards.
            ASSERT_LT(std::max({indices[t], indices[t + 1], indices[t + 2]}), c.points.size());
            Point a = c.points[indices[t]], b = c.points[indices[t + 1]], d = c.points[indices[t + 2]];
            double dTriangle = Signed(a, b, d);
            // The factor turns a clockwise outline's triangles positive, so one test serves both
            // windings. The small allowance lets through triangles of no area, which points along
            // a straight side can produce.
            EXPECT_GE(dTriangle * (dArea > 0 ? 1 : -1), -1e-6) << "triangle " << t / 3 << " is flipped";
            dCovered += std::fabs(dTriangle);
            // The centroid of a flat triangle can lie on the outline itself, as (1, 0) does for
            // (0, 0), (1, 0), (2, 0), and there Inside may answer either way.
            if (std::fabs(dTriangle) > 1e-6) {
                EXPECT_TRUE(Inside(c.points, {(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3}))
                    << "triangle " << t / 3 << " lies outside";
            }
        }
        EXPECT_NEAR(dCovered, std::fabs(dArea), std::fabs(dArea) * 1e-5);
    }
}

// Four points on one line have enough corners but no area, so a check on the count alone would not
// catch them. The NaN case has to end the same way, without indices.
TEST(Kit2dTriangulate, NothingIsCutFromTooFewPointsOrNoArea) {
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Point> points;
    } cases[] = {{"none", {}},
                 {"one", {{1, 1}}},
                 {"two", {{0, 0}, {1, 1}}},
                 {"on one line", {{0, 0}, {1, 1}, {3, 3}, {2, 2}}},
                 {"not a number", {{0, 0}, {fNan, 1}, {1, 1}}}};
    for (const Case& c : cases) EXPECT_TRUE(Cut(c.points).empty()) << c.name;
}

TEST(Kit2dTriangulate, ACrossedOutlineAndAPolygonPastTheEarLimitEndAsFansInsideTheirPoints) {
    // The edge from (0, 0) to (2, 2) crosses the one from (2, 0) to (0, 2) at (1, 1). The signed
    // area is -1 rather than zero, so the outline isn't turned away as empty.
    const std::vector<Point> bowtie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 3}};
    bool bClipped = true;
    std::vector<uint32_t> indices = Cut(bowtie, &bClipped);
    EXPECT_FALSE(bClipped) << "the caller learns that the fan stands in for the outline";
    EXPECT_EQ(indices.size() % 3, 0u);
    EXPECT_FALSE(indices.empty());
    for (uint32_t ui32Index : indices) EXPECT_LT(ui32Index, bowtie.size());

    // Past the limit a convex outline is still covered, as a fan from one point, and that
    // is the whole of it; a concave one is not.
    const uint32_t ui32Count = kit2d::kEarClipLimit * 2;
    std::vector<Point> toothed = Circle(ui32Count, 100);
    // Pulls every second point in from 100 to 90, which leaves notches between the teeth; a fan
    // from one point can't follow those.
    for (size_t i = 0; i < toothed.size(); i += 2) toothed[i].x *= 0.9f, toothed[i].y *= 0.9f;
    bClipped = true;
    Cut(toothed, &bClipped);
    EXPECT_FALSE(bClipped);
    std::vector<Point> round = Circle(ui32Count, 100);
    bClipped = false;
    indices = Cut(round, &bClipped);
    EXPECT_TRUE(bClipped);
    // A fan from one of n points has n - 2 triangles. The exact count shows that nothing was added
    // to the fan.
    ASSERT_EQ(indices.size(), size_t(ui32Count - 2) * 3);
    double dCovered = 0;
    // Summed with sign, unlike the earlier test, so a flipped triangle would lower the total
    // instead of hiding in it.
    for (size_t t = 0; t < indices.size(); t += 3)
        dCovered += Signed(round[indices[t]], round[indices[t + 1]], round[indices[t + 2]]);
    EXPECT_NEAR(dCovered, PolygonArea(round), PolygonArea(round) * 1e-5);
}

// ---------------------------------------------------------------- outlines filled together

using Outlines = std::vector<std::vector<Point>>;

// How many times the outlines wind round a point (counter-clockwise positive).
int WindingAt(const Outlines& a_Outlines, Point p) {
    // Counts the edges that a ray from p towards larger x meets, upward ones as +1 and downward
    // ones as -1. For (0.1, 0.2) in Square(-4, -4, 4, 4) the right side gives +1 and the left side
    // lies behind the point, so the result is 1.
    int iWinding = 0;
    for (const std::vector<Point>& outline : a_Outlines)
        for (size_t i = 0; i < outline.size(); ++i) {
            const Point a = outline[i], b = outline[(i + 1) % outline.size()];
            // The lower end belongs to the edge and the upper end doesn't, so a corner between two
            // rising edges counts once. The sign of Signed tells whether the edge lies ahead of p
            // or behind it.
            if (a.y <= p.y && b.y > p.y && Signed(a, b, p) > 0) ++iWinding;
            if (a.y > p.y && b.y <= p.y && Signed(a, b, p) < 0) --iWinding;
        }
    return iWinding;
}

// Accepts either winding. The comparisons are strict, so a point on an edge is in neither
// neighbour and a flat triangle contains nothing; probes therefore have to stay off the edges.
bool InTriangle(Point p, Point a, Point b, Point c) {
    const double d1 = Signed(a, b, p), d2 = Signed(b, c, p), d3 = Signed(c, a, p);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

int TrianglesOver(const std::vector<Point>& a_Triangles, Point p) {
    int iCount = 0;
    // Written as t + 2 < size() because size() - 2 would wrap round for an empty list.
    for (size_t t = 0; t + 2 < a_Triangles.size(); t += 3)
        iCount += InTriangle(p, a_Triangles[t], a_Triangles[t + 1], a_Triangles[t + 2]) ? 1 : 0;
    return iCount;
}

// Packs the outlines into one point array, each described by its start and its count, and returns
// plain triangles, three points each, instead of indices.
std::vector<Point> Fill(const Outlines& a_Outlines, kit2d::FillRule a_eRule) {
    std::vector<Point> points;
    std::vector<kit2d::Outline> outlines;
    for (const std::vector<Point>& outline : a_Outlines) {
        // Must come before the insert, while points.size() is still where this outline starts. Two
        // squares become {0, 4} and {4, 4}.
        outlines.push_back({uint32_t(points.size()), uint32_t(outline.size())});
        points.insert(points.end(), outline.begin(), outline.end());
    }
    std::vector<Point> triangles;
    kit2d::FillScratch scratch;
    kit2d::FillOutlines(points.data(), outlines.data(), uint32_t(outlines.size()), a_eRule, &triangles, &scratch);
    return triangles;
}

// Counter-clockwise as long as the first corner is the lower left one; the winding numbers in the
// tests below rely on that.
std::vector<Point> Square(float a_fX0, float a_fY0, float a_fX1, float a_fY1) {
    return {{a_fX0, a_fY0}, {a_fX1, a_fY0}, {a_fX1, a_fY1}, {a_fX0, a_fY1}};
}

std::vector<Point> Moved(std::vector<Point> a_Points, float a_fX, float a_fY) {
    for (Point& p : a_Points) p.x += a_fX, p.y += a_fY;
    return a_Points;
}

TEST(Kit2dFill, OutlinesFilledTogetherCoverEachPointOnceWhereTheRuleSaysAndNowhereElse) {
    // Five points on a circle, each 144 degrees after the last, so the outline crosses itself and
    // winds twice round the middle. Even-odd leaves the middle empty, non-zero fills it.
    std::vector<Point> pentagram;
    for (int i = 0; i < 5; ++i) {
        const double dAngle = M_PI / 2 + 4 * M_PI * i / 5;
        pentagram.push_back({float(4 * std::cos(dAngle)), float(4 * std::sin(dAngle))});
    }
    struct Case {
        const char* name;
        Outlines outlines;
    } cases[] = {
        {"ring, inner running the same way", {Square(-4, -4, 4, 4), Square(-2, -2, 2, 2)}},
        {"ring, inner running the other way", {Square(-4, -4, 4, 4), Reversed(Square(-2, -2, 2, 2))}},
        {"round ring", {Circle(64, 4), Circle(32, 2)}},
        {"eight: two holes in one outline", {Square(-3, -4, 3, 4), Square(-2, -3, 2, -0.5f), Square(-2, 0.5f, 2, 3)}},
        {"a crossed outline", {pentagram}},
        {"two squares overlapping", {Square(-4, -4, 1, 1), Square(-1, -1, 4, 4)}},
        {"touching rows of cells", {Square(-3, 2, 3, 4), Square(-3, -2, -1, 2), Square(1, -2, 3, 2), Square(-3, -4, 3, -2)}},
        {"apart, and a spike", {Square(-4, -4, -2, -2), Moved(Circle(5, 1), 2, 2), {{0, 0}, {1, 0}, {2, 0}}}},
    };
    // The expected answer comes from WindingAt and the rule, independently of the triangles. About
    // 3000 probes a case compare it with the number of triangles over each point, so both gaps and
    // overlaps show up.
    for (const Case& c : cases)
        for (kit2d::FillRule eRule : {kit2d::FillRule::kEvenOdd, kit2d::FillRule::kNonZero}) {
            SCOPED_TRACE(std::string(c.name) + (eRule == kit2d::FillRule::kEvenOdd ? ", even-odd" : ", non-zero"));
            const std::vector<Point> triangles = Fill(c.outlines, eRule);
            ASSERT_EQ(triangles.size() % 3, 0u);
            int iInside = 0, iWrong = 0;
            // Probes off every edge and corner of the cases.
            for (float y = -4.9f; y < 5.0f; y += 0.173f)
                for (float x = -4.9f; x < 5.0f; x += 0.191f) {
                    const int iWinding = WindingAt(c.outlines, {x, y});
                    // Inside both squares of the first ring the winding is 2: even, so a hole
                    // under even-odd, but not zero, so filled under the other rule.
                    const bool bInside = eRule == kit2d::FillRule::kEvenOdd ? (iWinding & 1) != 0 : iWinding != 0;
                    iInside += bInside ? 1 : 0;
                    const int iOver = TrianglesOver(triangles, {x, y});
                    // The increment runs on a mismatch alone, thanks to the short circuit. All
                    // mismatches are counted, but just the first three are printed.
                    if (iOver != (bInside ? 1 : 0) && ++iWrong <= 3)
                        ADD_FAILURE() << "(" << x << ", " << y << ") under " << iOver << " triangles, winding " << iWinding;
                }
            EXPECT_EQ(iWrong, 0);
            // Keeps a case from passing merely because hardly any probe fell inside its shape.
            EXPECT_GT(iInside, 50);
        }
}

TEST(Kit2dFill, TheRulesDifferWhereOutlinesWindRoundTwice) {
    const Outlines sameWay = {Square(-4, -4, 4, 4), Square(-2, -2, 2, 2)};
    // The probe sits off centre because InTriangle rejects points on an edge, and a diagonal cut
    // could run through (0, 0).
    EXPECT_EQ(TrianglesOver(Fill(sameWay, kit2d::FillRule::kEvenOdd), {0.1f, 0.2f}), 0) << "a hole";
    EXPECT_EQ(TrianglesOver(Fill(sameWay, kit2d::FillRule::kNonZero), {0.1f, 0.2f}), 1) << "wound twice: filled";
    // The inner square runs clockwise, so the winding in the middle is 1 - 1 = 0.
    const Outlines otherWay = {Square(-4, -4, 4, 4), Reversed(Square(-2, -2, 2, 2))};
    EXPECT_EQ(TrianglesOver(Fill(otherWay, kit2d::FillRule::kNonZero), {0.1f, 0.2f}), 0) << "wound out again: a hole";
}

// Each trapezoid comes out as two triangles, six points, so the size of the result tells how many
// trapezoids were made.
TEST(Kit2dFill, ATrapezoidRunsOnWhileTheSameTwoEdgesBoundIt) {
    // A square ring: a band under the hole, one either side and one over it.
    EXPECT_EQ(Fill({Square(0, 0, 4, 4), Square(1, 1, 3, 3)}, kit2d::FillRule::kEvenOdd).size(), 4u * 6u);
    // Corners in the middle of its sides cut a square in two: there its side edges change.
    const std::vector<Point> square = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
    // Both sides change edge at y = 2, giving one trapezoid from 0 to 2 and another from 2 to 4.
    // The extra corners at (2, 0) and (2, 4) lie on level edges and add none.
    EXPECT_EQ(Fill({square}, kit2d::FillRule::kEvenOdd).size(), 2u * 6u);
    EXPECT_EQ(Fill({Square(0, 0, 4, 4)}, kit2d::FillRule::kEvenOdd).size(), 6u);
}

TEST(Kit2dFill, NothingIsFilledFromOutlinesWithoutArea) {
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Outlines outlines;
    } cases[] = {{"none", {}},
                 {"two points", {{{0, 0}, {1, 1}}}},
                 {"level", {{{0, 0}, {1, 0}, {3, 0}}}},
                 {"on one line", {{{0, 0}, {1, 1}, {3, 3}, {2, 2}}}},
                 {"not a number", {{{0, 0}, {fNan, 1}, {1, 1}}}},
                 {"the same square twice, even-odd", {Square(0, 0, 1, 1), Square(0, 0, 1, 1)}}};
    // Two identical squares wind twice round their inside, which even-odd treats as outside, so
    // they cancel out completely.
    for (const Case& c : cases) EXPECT_TRUE(Fill(c.outlines, kit2d::FillRule::kEvenOdd).empty()) << c.name;
}

// Builds path nodes from pairs of kind and position; whatever else a node holds keeps its default.
std::vector<Path2dNode> Nodes(std::initializer_list<std::pair<uint32_t, Point>> a_Nodes) {
    std::vector<Path2dNode> nodes;
    for (const auto& [ui32Kind, point] : a_Nodes) {
        Path2dNode node;
        node.m_ui32Kind = ui32Kind;
        node.m_fX = point.x;
        node.m_fY = point.y;
        nodes.push_back(node);
    }
    return nodes;
}

TEST(Kit2dFlatten, LinesKeepTheirPointsWithoutRepeatsOrTheClosingPoint) {
    std::vector<Path2dNode> nodes = Nodes({{PATH2D_MOVE, {0, 0}},
                                           {PATH2D_LINE, {0, 0}},
                                           {PATH2D_LINE, {1, 0}},
                                           {PATH2D_LINE, {1, 1}},
                                           {PATH2D_LINE, {0, 0}}});
    std::vector<Point> points;
    // Of five nodes three points remain: the second repeats the first, and the last returns to the
    // start, which closing the outline does anyway.
    ASSERT_TRUE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), {}, &points));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].x, 1.0f);
    EXPECT_EQ(points[2].y, 1.0f);
    // Two curve nodes make no cubic: they are taken as points.
    nodes = Nodes({{PATH2D_MOVE, {0, 0}}, {PATH2D_CURVE, {3, 0}}, {PATH2D_CURVE, {3, 3}}});
    // The vector still holds the three points from before, so a size of 3 also shows that the
    // output is replaced, not appended to.
    ASSERT_TRUE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), {}, &points));
    EXPECT_EQ(points.size(), 3u);
}

TEST(Kit2dFlatten, ACubicIsCutByItsSizeOnScreenAndRunsThroughItsEnds) {
    // (0, 0) to (1, 0) through the controls (0, 1) and (1, 1): its top is (0.5, 0.75).
    std::vector<Path2dNode> nodes =
        Nodes({{PATH2D_MOVE, {0, 0}}, {PATH2D_CURVE, {0, 1}}, {PATH2D_CURVE, {1, 1}}, {PATH2D_CURVE, {1, 0}}});
    // The scale stands for pixels per path unit. At 0.001 the curve is far smaller than a pixel
    // and its two ends suffice; at 10000 the count stops at 33 points, which is 32 pieces.
    struct Case {
        float scale;
        size_t minPoints, maxPoints;
    } cases[] = {{0.001f, 2, 2}, {40.0f, 10, 33}, {10000.0f, 33, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        kit2d::Affine toPixels{c.scale, 0, 0, c.scale, 0, 0};
        std::vector<Point> points;
        ASSERT_TRUE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), toPixels, &points));
        ASSERT_GE(points.size(), c.minPoints);
        ASSERT_LE(points.size(), c.maxPoints);
        // The transform decides how finely the curve is cut, but the points stay in path units:
        // the ends are at x = 0 and x = 1 at every scale.
        EXPECT_EQ(points.front().x, 0.0f);
        EXPECT_EQ(points.back().x, 1.0f);
        EXPECT_EQ(points.back().y, 0.0f);
        float fTop = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            // Along this cubic x is 3t² - 2t³, which rises all the way, so a step back or a
            // repeated point would be an error.
            EXPECT_GT(points[i].x, points[i - 1].x);
            fTop = std::max(fTop, points[i].y);
        }
        // The coarsest case has just the two ends, both at y = 0, so the top is checked only where
        // the curve is cut finely enough to come near it.
        if (points.size() > 10) {
            EXPECT_NEAR(fTop, 0.75f, 0.01f);
        }
    }
}

TEST(Kit2dFlatten, NodesThatAreNotNumbersOrTooManyPointsAreRefused) {
    // Starts with a point in it, so that finding it empty afterwards proves a refusal clears the
    // output.
    std::vector<Point> points = {{5, 5}};
    std::vector<Path2dNode> nodes = Nodes({{PATH2D_MOVE, {0, 0}}, {PATH2D_LINE, {INFINITY, 0}}, {PATH2D_LINE, {1, 1}}});
    EXPECT_FALSE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), {}, &points));
    EXPECT_TRUE(points.empty());
    nodes.assign(kit2d::kMaxSubPathPoints + 1, Path2dNode{});
    // Gives each node its own x; equal neighbours would be dropped as repeats and the count would
    // fall below the limit.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].m_fX = float(i);
    EXPECT_FALSE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), {}, &points));
    EXPECT_TRUE(points.empty());
    // One node fewer is exactly the limit, which is still accepted with all its points kept.
    nodes.resize(kit2d::kMaxSubPathPoints);
    EXPECT_TRUE(kit2d::FlattenSubPath(nodes.data(), uint32_t(nodes.size()), {}, &points));
    EXPECT_EQ(points.size(), kit2d::kMaxSubPathPoints);
    EXPECT_FALSE(kit2d::FlattenSubPath(nullptr, 3, {}, &points));
}

double BandArea(const std::vector<Point>& a_Triangles) {
    double dArea = 0;
    // Absolute areas, so the winding of the band's triangles doesn't matter here.
    for (size_t t = 0; t + 2 < a_Triangles.size(); t += 3)
        dArea += std::fabs(Signed(a_Triangles[t], a_Triangles[t + 1], a_Triangles[t + 2]));
    return dArea;
}

// How far the band reaches from the nearest point of the line.
double Reach(const std::vector<Point>& a_Line, const std::vector<Point>& a_Triangles) {
    double dWorst = 0;
    for (Point p : a_Triangles) {
        double dNearest = INFINITY;
        // Measures to the listed points of the line, not to the segments between them. That works
        // because the band's corners are expected beside those points: (0, 1) is 1 away from (0,
        // 0).
        for (Point q : a_Line) dNearest = std::min(dNearest, std::hypot(double(p.x) - q.x, double(p.y) - q.y));
        dWorst = std::max(dWorst, dNearest);
    }
    return dWorst;
}

TEST(Kit2dStroke, BandsHaveTheWidthAroundTheLineAndMitresStayShort) {
    struct Case {
        const char* name;
        std::vector<Point> line;
        bool closed;
        double area;   // of the triangles, overlaps counted twice
        double reach;  // farthest point from a point of the line
    } cases[] = {
        {"one segment", {{0, 0}, {10, 0}}, false, 20, 1},
        // A right angle mitres: two trapezoids of 20 each, the corner sqrt(2) out.
        {"right angle", {{0, 0}, {10, 0}, {10, 10}}, false, 40, std::sqrt(2.0)},
        {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 12 * 12 - 8 * 8, std::sqrt(2.0)},
        {"square left open", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, 60, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point> band;
        // The 1.0 is half the width, so a segment of length 10 covers 10 * 2 = 20. A mitre gains
        // outside the turn what it loses inside, which keeps each further segment of the open
        // lines at 20 as well.
        kit2d::Stroke(c.line.data(), uint32_t(c.line.size()), c.closed, 1.0f, &band);
        ASSERT_EQ(band.size() % 3, 0u);
        EXPECT_NEAR(BandArea(band), c.area, 1e-3);
        EXPECT_LE(Reach(c.line, band), c.reach + 1e-4);
    }
    // Turning almost all the way back bevels: no spike beyond the half width.
    std::vector<Point> hairpin = {{0, 0}, {10, 0}, {0, 1}};
    std::vector<Point> band;
    // The line turns back at (10, 0) with under 6 degrees between its two segments. A full mitre
    // there would reach about 20 from the corner, twenty times the half width allowed below.
    kit2d::Stroke(hairpin.data(), 3, false, 1.0f, &band);
    ASSERT_FALSE(band.empty());
    EXPECT_LE(Reach(hairpin, band), 1.0 + 1e-4);
}

TEST(Kit2dStroke, NoBandFromOnePointOrNoWidth) {
    std::vector<Point> line = {{0, 0}, {10, 0}};
    // Holds a point beforehand, so the first check also shows that a refused stroke empties the
    // band.
    std::vector<Point> band = {{1, 1}};
    kit2d::Stroke(line.data(), 1, false, 1.0f, &band);
    EXPECT_TRUE(band.empty());
    // NaN fails every ordered comparison and infinity passes a plain test for being positive, so
    // both are tried besides zero and a negative width.
    for (float fHalf : {0.0f, -1.0f, NAN, INFINITY}) {
        kit2d::Stroke(line.data(), 2, false, fHalf, &band);
        EXPECT_TRUE(band.empty()) << fHalf;
    }
}

}  // namespace kit2dgeometry
