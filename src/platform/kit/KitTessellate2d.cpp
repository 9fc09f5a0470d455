/*
 * Turns 2D paths into triangles on the CPU. FlattenSubPath reduces the lines and cubics of one
 * sub-path to a list of points, which Triangulate can fill by clipping ears, or Stroke can widen
 * into a band of quads and joins. A flattened ring leaves out its closing point, so Triangulate,
 * and Stroke when closed, wrap from the last point to the first themselves. Results go to the
 * caller's vectors, which are cleared first, and input that is turned down leaves them empty.
 */
#include "platform/kit/KitTessellate2d.h"

#include <cmath>

#include "platform/kit/KitPath2d.h"

namespace kit2d {

namespace {

// Twice the signed area of the triangle o, a, b: positive counter-clockwise (y up).
float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Exact, without a tolerance: points that are close but distinct both stay.
bool Same(Point a_A, Point a_B) { return a_A.x == a_B.x && a_A.y == a_B.y; }

// Inside or on the edge of the triangle a, b, c of winding a_fSign.
bool InTriangle(Point p, Point a, Point b, Point c, float a_fSign) {
    // The sign makes the products of a clockwise polygon positive too, so one test serves both
    // windings. A zero product, a point on an edge, counts as inside.
    return a_fSign * Cross(a, b, p) >= 0.0f && a_fSign * Cross(b, c, p) >= 0.0f && a_fSign * Cross(c, a, p) >= 0.0f;
}

float Length(Point a_A, Point a_B) { return std::hypot(a_B.x - a_A.x, a_B.y - a_A.y); }

// Pieces of a cubic: one per four pixels of its control polygon, 1 to 32.
uint32_t CubicPieces(const Affine& a_ToPixels, Point p0, Point p1, Point p2, Point p3) {
    // Measured in pixels so that the piece count follows the size on screen, while the points
    // themselves stay in path units. Three control legs of 10 pixels give 30 / 4 = 7.5, rounded up
    // to 8 pieces.
    Point q0 = a_ToPixels.Map(p0), q1 = a_ToPixels.Map(p1), q2 = a_ToPixels.Map(p2), q3 = a_ToPixels.Map(p3);
    float fPieces = (Length(q0, q1) + Length(q1, q2) + Length(q2, q3)) / 4.0f;
    if (!(fPieces < 32.0f)) return 32;  // also when not a number
    return fPieces < 1.0f ? 1u : uint32_t(std::ceil(fPieces));
}

bool Finite(const Path2dNode& a_Node) { return std::isfinite(a_Node.m_fX) && std::isfinite(a_Node.m_fY); }

}  // namespace

// Applies a_First, then a_Then; the order matters. Moving by 5 and then doubling gives a move of
// 10, while doubling first leaves it at 5. The result is built in a local, so it may be assigned
// over either argument.
Affine Compose(const Affine& a_First, const Affine& a_Then) {
    Affine out;
    out.a = a_First.a * a_Then.a + a_First.b * a_Then.c;
    out.b = a_First.a * a_Then.b + a_First.b * a_Then.d;
    out.c = a_First.c * a_Then.a + a_First.d * a_Then.c;
    out.d = a_First.c * a_Then.b + a_First.d * a_Then.d;
    out.tx = a_First.tx * a_Then.a + a_First.ty * a_Then.c + a_Then.tx;
    out.ty = a_First.tx * a_Then.b + a_First.ty * a_Then.d + a_Then.ty;
    return out;
}

// Answers false with an empty list for a coordinate that is not finite or for more than
// kMaxSubPathPoints points, so a caller never sees half an outline. Null nodes are accepted only
// with a count of zero.
bool FlattenSubPath(const Path2dNode* a_pNodes, uint32_t a_ui32Count, const Affine& a_ToPixels,
                    std::vector<Point>* a_pOut) {
    std::vector<Point>& out = *a_pOut;
    out.clear();
    if (!a_pNodes) return a_ui32Count == 0;
    auto add = [&out](Point a_Point) {
        // Tested before the limit, so a repeated point still succeeds when the list is full.
        // Dropping repeats keeps zero-length segments away from the code that uses the points.
        if (!out.empty() && Same(out.back(), a_Point)) return true;
        if (out.size() >= kMaxSubPathPoints) return false;
        out.push_back(a_Point);
        return true;
    };
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        const Path2dNode& node = a_pNodes[i];
        if (!Finite(node)) {
            out.clear();
            return false;
        }
        // A cubic needs a start point already in the list and three curve nodes in a row: two
        // controls and the end. A curve node without these is taken as a line to its own point.
        // The subtraction cannot wrap, since i is below the count, and it keeps i + 2 within the
        // array.
        bool bCubic = node.m_ui32Kind == PATH2D_CURVE && !out.empty() && a_ui32Count - i >= 3 &&
                      a_pNodes[i + 1].m_ui32Kind == PATH2D_CURVE && a_pNodes[i + 2].m_ui32Kind == PATH2D_CURVE &&
                      Finite(a_pNodes[i + 1]) && Finite(a_pNodes[i + 2]);
        if (!bCubic) {
            if (!add({node.m_fX, node.m_fY})) {
                out.clear();
                return false;
            }
            continue;
        }
        Point p0 = out.back(), p1{node.m_fX, node.m_fY}, p2{a_pNodes[i + 1].m_fX, a_pNodes[i + 1].m_fY},
              p3{a_pNodes[i + 2].m_fX, a_pNodes[i + 2].m_fY};
        uint32_t ui32Pieces = CubicPieces(a_ToPixels, p0, p1, p2, p3);
        for (uint32_t k = 1; k <= ui32Pieces; ++k) {
            float t = float(k) / float(ui32Pieces), u = 1.0f - t;
            float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            // The last piece takes p3 itself, so rounding cannot move the end off the next
            // segment's start or defeat the closing test below.
            Point p = k == ui32Pieces ? p3
                                      : Point{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                                              w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
            if (!add(p)) {
                out.clear();
                return false;
            }
        }
        // Steps over the second control and the end; the loop's own step passes the first control.
        i += 2;
    }
    if (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
    return true;
}

// Writes three indices per triangle into a_pPoints, in the winding of the input. The square (0,0),
// (1,0), (1,1), (0,1) first clips the ear 3, 0, 1, and the fan then adds 3, 1, 2.
void Triangulate(const Point* a_pPoints, uint32_t a_ui32Count, std::vector<uint32_t>* a_pIndices,
                 std::vector<uint32_t>* a_pScratch) {
    std::vector<uint32_t>& indices = *a_pIndices;
    indices.clear();
    if (!a_pPoints || a_ui32Count < 3) return;
    const Point* p = a_pPoints;
    const uint32_t n = a_ui32Count;
    double dArea = 0.0;
    // Twice the signed area, summed over the edges in double to limit cancellation: 2 for a unit
    // square running counter-clockwise, -2 the other way.
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) dArea += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
    if (!(std::fabs(dArea) > 0.0)) return;  // no area, or not a number
    const float fSign = dArea > 0.0 ? 1.0f : -1.0f;

    // The polygon as a ring of links that clipping shortens.
    std::vector<uint32_t>& links = *a_pScratch;
    // The first n entries are prev and the next n are next. Both are written in full below, so
    // what an earlier call left in the scratch does no harm.
    links.resize(size_t(n) * 2);
    uint32_t* prev = links.data();
    uint32_t* next = links.data() + n;
    for (uint32_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n - 1 : i - 1;
        next[i] = i + 1 == n ? 0 : i + 1;
    }
    uint32_t ui32Left = n;
    uint32_t ui32Current = 0;
    if (n <= kEarClipLimit) {
        // Checks of a vertex against a candidate ear; past the budget the rest is a fan.
        int64_t i64Budget = int64_t(1) << 22;
        uint32_t ui32Misses = 0;
        // Stops at the last triangle, after more than a full round of the ring without a removal,
        // or once the budget is spent. The budget is tested between candidates, so one scan may
        // overrun it.
        while (ui32Left > 3 && ui32Misses <= ui32Left && i64Budget > 0) {
            uint32_t a = prev[ui32Current], b = ui32Current, c = next[ui32Current];
            float fTurn = fSign * Cross(p[a], p[b], p[c]);
            bool bRemove = fTurn == 0.0f;  // a straight run or a spike: nothing to draw
            bool bEar = false;
            if (fTurn > 0.0f) {
                bEar = true;
                // Only a reflex vertex can lie inside an ear.
                for (uint32_t v = next[c]; v != a; v = next[v]) {
                    --i64Budget;
                    if (fSign * Cross(p[prev[v]], p[v], p[next[v]]) > 0.0f) continue;
                    // A vertex at the same place as a corner, as where an outline touches itself,
                    // would count as on the edge and block the ear for good.
                    if (Same(p[v], p[a]) || Same(p[v], p[b]) || Same(p[v], p[c])) continue;
                    if (InTriangle(p[v], p[a], p[b], p[c], fSign)) {
                        bEar = false;
                        break;
                    }
                }
            }
            if (bEar) {
                indices.insert(indices.end(), {a, b, c});
                bRemove = true;
            }
            if (bRemove) {
                next[a] = c;
                prev[c] = a;
                --ui32Left;
                // Goes back to the previous vertex, whose corner has just changed and may now be
                // an ear.
                ui32Current = a;
                ui32Misses = 0;
            } else {
                ui32Current = c;
                ++ui32Misses;
            }
        }
    }
    // What is left (the last triangle, or what could not be clipped) as a fan.
    for (uint32_t v = next[ui32Current]; next[v] != ui32Current; v = next[v])
        indices.insert(indices.end(), {ui32Current, v, next[v]});
}

// Emits plain triangle points: six per segment and six more per bevelled join. Open ends stop flat
// at the end points. Two points asked to be closed are drawn as an open line.
void Stroke(const Point* a_pPoints, uint32_t a_ui32Count, bool a_bClosed, float a_fHalfWidth,
            std::vector<Point>* a_pTriangles) {
    std::vector<Point>& out = *a_pTriangles;
    out.clear();
    if (!a_pPoints || a_ui32Count < 2 || !(a_fHalfWidth > 0.0f) || !std::isfinite(a_fHalfWidth)) return;
    const Point* p = a_pPoints;
    const uint32_t n = a_ui32Count;
    const bool bClosed = a_bClosed && n >= 3;
    const uint32_t ui32Segments = bClosed ? n : n - 1;
    // Per segment: its normal, and the left and right corners at its start and its end.
    struct Segment {
        Point m_Normal, m_StartLeft, m_StartRight, m_EndLeft, m_EndRight;
    };
    // Kept per thread to save an allocation per call. Resizing leaves old contents, but each entry
    // in use is assigned below.
    thread_local std::vector<Segment> t_Segments;
    std::vector<Segment>& segments = t_Segments;
    segments.resize(ui32Segments);
    for (uint32_t i = 0; i < ui32Segments; ++i) {
        Point a = p[i], b = p[(i + 1) % n];
        float fLength = Length(a, b);
        // The direction turned a quarter to the left (y up). From (0,0) to (10,0) the normal is
        // (0,1), so a half width of 2 puts the left corners at y = 2 and the right ones at y = -2.
        Point normal = fLength > 0.0f ? Point{-(b.y - a.y) / fLength, (b.x - a.x) / fLength} : Point{0.0f, 0.0f};
        Point offset{normal.x * a_fHalfWidth, normal.y * a_fHalfWidth};
        segments[i] = {normal, {a.x + offset.x, a.y + offset.y}, {a.x - offset.x, a.y - offset.y},
                       {b.x + offset.x, b.y + offset.y}, {b.x - offset.x, b.y - offset.y}};
    }
    // Joins where one segment meets the next.
    const uint32_t ui32First = bClosed ? 0 : 1;
    const uint32_t ui32Last = bClosed ? n : n - 1;
    // Must run before the quads are written, since a mitre moves the corners that both neighbours
    // share. For a closed line, point 0 joins the last segment to the first; adding ui32Segments
    // keeps the unsigned index from wrapping there.
    for (uint32_t j = ui32First; j < ui32Last; ++j) {
        Segment& in = segments[(j + ui32Segments - 1) % ui32Segments];
        Segment& outgoing = segments[j % ui32Segments];
        Point at = p[j];
        float fDot = in.m_Normal.x * outgoing.m_Normal.x + in.m_Normal.y * outgoing.m_Normal.y;
        Point mitre{in.m_Normal.x + outgoing.m_Normal.x, in.m_Normal.y + outgoing.m_Normal.y};
        float fMitre = std::hypot(mitre.x, mitre.y);
        // A dot of -0.5 is a turn of 120 degrees. Going (0,0), (10,0), (10,10) with half width 2,
        // the dot is 0, the reach 2.83, and the shared corners are (8,2) and (12,-2).
        if (fDot >= -0.5f && fMitre > 0.0f) {
            // The mitre is a_fHalfWidth / cos(half the turn) long: at most twice the half width.
            mitre = {mitre.x / fMitre, mitre.y / fMitre};
            float fReach = a_fHalfWidth / (mitre.x * outgoing.m_Normal.x + mitre.y * outgoing.m_Normal.y);
            Point left{at.x + mitre.x * fReach, at.y + mitre.y * fReach};
            Point right{at.x - mitre.x * fReach, at.y - mitre.y * fReach};
            in.m_EndLeft = outgoing.m_StartLeft = left;
            in.m_EndRight = outgoing.m_StartRight = right;
        } else {
            // A sharp turn: a bevel on each side (the inner one lies under the band).
            out.insert(out.end(), {at, in.m_EndLeft, outgoing.m_StartLeft, at, in.m_EndRight, outgoing.m_StartRight});
        }
    }
    for (const Segment& segment : segments)
        out.insert(out.end(), {segment.m_StartLeft, segment.m_StartRight, segment.m_EndLeft, segment.m_StartRight,
                               segment.m_EndRight, segment.m_EndLeft});
}

}  // namespace kit2d
