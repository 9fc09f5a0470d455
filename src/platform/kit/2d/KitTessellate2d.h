#pragma once
// Geometry of the 2D toolkit, apart from any device: sub-path nodes flattened into points,
// simple polygons cut into triangles, outlines filled together under a fill rule (holes
// and crossings) and polylines widened into strokes. Not for use outside the kit.
#include <cstdint>
#include <vector>

struct Path2dNode;

namespace kit2d {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// x' = a x + c y + tx, y' = b x + d y + ty: the 2D part of a kit matrix (right = (a, b),
// up = (c, d), pos = (tx, ty)).
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    Point Map(Point a_Point) const { return {a * a_Point.x + c * a_Point.y + tx, b * a_Point.x + d * a_Point.y + ty}; }
};
// a_First applied first, then a_Then.
Affine Compose(const Affine& a_First, const Affine& a_Then);

// Most points one sub-path may flatten to; longer ones are refused.
constexpr uint32_t kMaxSubPathPoints = 1u << 16;
// Above this many points a polygon is cut as a fan rather than by ear clipping.
constexpr uint32_t kEarClipLimit = 1024;

// The points of a sub-path: move and line nodes as they are; three curve nodes in a row a
// cubic (two control points and the end) from the point before, cut into pieces by its
// size through a_ToPixels; curve nodes that do not make a full cubic as points. Repeated
// points are dropped, and a last point equal to the first. False (a_pOut emptied) when a
// coordinate is not finite or the points would pass kMaxSubPathPoints.
bool FlattenSubPath(const Path2dNode* a_pNodes, uint32_t a_ui32Count, const Affine& a_ToPixels,
                    std::vector<Point>* a_pOut);

// Index triples covering a simple polygon of either winding, by ear clipping; input it
// cannot clip (self-crossing outlines, more than kEarClipLimit points, a work budget spent)
// ends as a fan over what is left, and the answer is then false, unless the polygon is
// convex (the fan covers it exactly). Fewer than three points or no area give nothing
// (and true). a_pScratch is working memory kept by the caller
// between calls.
bool Triangulate(const Point* a_pPoints, uint32_t a_ui32Count, std::vector<uint32_t>* a_pIndices,
                 std::vector<uint32_t>* a_pScratch);

// Which points the outlines of one fill cover: those a ray from them crosses an odd number
// of times (even-odd: a ring inside a ring is a hole, whichever way either runs), or those
// the outlines wind round other than zero times (non-zero: a ring inside a ring running the
// other way is a hole).
enum class FillRule : uint8_t { kEvenOdd, kNonZero };

// One closed outline among a fill's points: a_pPoints[m_ui32First] onward.
struct Outline {
    uint32_t m_ui32First = 0;
    uint32_t m_ui32Count = 0;
};

// Working memory of FillOutlines, kept by the caller between calls.
struct FillScratch {
    struct Edge {
        double m_dTop, m_dBottom;  // lower and higher y
        double m_dX, m_dSlope;     // x at m_dTop, and its change per unit of y
        int32_t m_i32Winding;      // +1 upward, -1 downward
    };
    struct Active {
        uint32_t m_ui32Edge;
        double m_dX0, m_dX1;  // at the slab's bottom and top; then m_dX0 half-way up a piece of it
    };
    struct Span {
        uint32_t m_ui32Left, m_ui32Right;
        double m_dY0, m_dY1;
    };
    std::vector<Edge> m_Edges;
    std::vector<uint32_t> m_ByTop, m_Live;
    std::vector<uint32_t> m_SpanOf;  // per edge, the open span it bounds on the left
    std::vector<double> m_Ys, m_Cuts;
    std::vector<Active> m_Active;
    std::vector<Span> m_Open, m_Next;
};

// Triangles (three points each) covering what the closed outlines enclose together under
// a_eRule, cut along the outlines' corners and crossings into trapezoids; a trapezoid
// bounded by the same two edges runs on through the cuts. Outlines that have no area give
// nothing; a fill whose work passes a budget ends where it got to. Appends to a_pTriangles.
void FillOutlines(const Point* a_pPoints, const Outline* a_pOutlines, uint32_t a_ui32Outlines, FillRule a_eRule,
                  std::vector<Point>* a_pTriangles, FillScratch* a_pScratch);

// Triangles (three points each) of a band a_fHalfWidth either side of a polyline: mitred
// joins up to twice the half width, bevelled beyond; butt ends, or joined all round when
// closed. Fewer than two points, or no width, give nothing.
void Stroke(const Point* a_pPoints, uint32_t a_ui32Count, bool a_bClosed, float a_fHalfWidth,
            std::vector<Point>* a_pTriangles);

}  // namespace kit2d
