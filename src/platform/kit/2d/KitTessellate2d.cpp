#include "platform/kit/2d/KitTessellate2d.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/2d/KitPath2d.h"

namespace kit2d {

namespace {

// Twice the signed area of the triangle o, a, b: positive counter-clockwise (y up).
float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool Same(Point a_A, Point a_B) { return a_A.x == a_B.x && a_A.y == a_B.y; }

// Inside or on the edge of the triangle a, b, c of winding a_fSign.
bool InTriangle(Point p, Point a, Point b, Point c, float a_fSign) {
    return a_fSign * Cross(a, b, p) >= 0.0f && a_fSign * Cross(b, c, p) >= 0.0f && a_fSign * Cross(c, a, p) >= 0.0f;
}

float Length(Point a_A, Point a_B) { return std::hypot(a_B.x - a_A.x, a_B.y - a_A.y); }

// Pieces of a cubic: one per four pixels of its control polygon, 1 to 32.
uint32_t CubicPieces(const Affine& a_ToPixels, Point p0, Point p1, Point p2, Point p3) {
    Point q0 = a_ToPixels.Map(p0), q1 = a_ToPixels.Map(p1), q2 = a_ToPixels.Map(p2), q3 = a_ToPixels.Map(p3);
    float fPieces = (Length(q0, q1) + Length(q1, q2) + Length(q2, q3)) / 4.0f;
    if (!(fPieces < 32.0f)) return 32;  // also when not a number
    return fPieces < 1.0f ? 1u : uint32_t(std::ceil(fPieces));
}

bool Finite(const Path2dNode& a_Node) { return std::isfinite(a_Node.m_fX) && std::isfinite(a_Node.m_fY); }

double CrossD(Point o, Point a, Point b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Every corner turns the same way (or not at all), and the sides run round only once:
// their direction across changes sign twice at most.
bool Convex(const Point* p, uint32_t n, float a_fSign) {
    // Rounding bends the sides of a fine outline a little either way: a corner that lies
    // inward by less than a hundred-thousandth of the outline's size counts as straight.
    float fX0 = p[0].x, fX1 = p[0].x, fY0 = p[0].y, fY1 = p[0].y;
    for (uint32_t i = 1; i < n; ++i)
        fX0 = std::fmin(fX0, p[i].x), fX1 = std::fmax(fX1, p[i].x), fY0 = std::fmin(fY0, p[i].y),
        fY1 = std::fmax(fY1, p[i].y);
    const double dSlack = 1e-5 * std::fmax(fX1 - fX0, fY1 - fY0);
    uint32_t ui32Changes = 0;
    int iLast = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Point a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        if (a_fSign * CrossD(a, b, c) < -dSlack * Length(a, c)) return false;
        const int iSide = b.x > a.x ? 1 : b.x < a.x ? -1 : 0;
        if (iSide == 0) continue;
        if (iLast != 0 && iSide != iLast) ++ui32Changes;
        iLast = iSide;
    }
    // The last side's direction meets the first's again.
    for (uint32_t i = 0; i < n; ++i) {
        const int iSide = p[(i + 1) % n].x > p[i].x ? 1 : p[(i + 1) % n].x < p[i].x ? -1 : 0;
        if (iSide == 0) continue;
        if (iSide != iLast) ++ui32Changes;
        break;
    }
    return ui32Changes <= 2;
}

// Whether two sides of the outline cross each other (touching at a corner or running along
// each other is no crossing: ear clipping takes those). The sides are swept by height, each
// checked against those beside it in height; past a budget of checks the outline counts
// as crossed.
bool CrossesItself(const Point* p, uint32_t n) {
    thread_local std::vector<uint32_t> t_Order, t_Active;
    std::vector<uint32_t>& order = t_Order;
    std::vector<uint32_t>& active = t_Active;
    auto low = [p, n](uint32_t e) { return std::fmin(p[e].y, p[(e + 1) % n].y); };
    auto high = [p, n](uint32_t e) { return std::fmax(p[e].y, p[(e + 1) % n].y); };
    order.resize(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&low](uint32_t a, uint32_t b) { return low(a) < low(b); });
    active.clear();
    int64_t i64Budget = int64_t(1) << 20;
    for (uint32_t e : order) {
        const float fLow = low(e);
        active.erase(std::remove_if(active.begin(), active.end(), [&](uint32_t a) { return high(a) < fLow; }),
                     active.end());
        const Point a = p[e], b = p[(e + 1) % n];
        for (uint32_t f : active) {
            if (--i64Budget < 0) return true;
            if (f == (e + 1) % n || e == (f + 1) % n) continue;  // neighbours share a corner
            const Point c = p[f], d = p[(f + 1) % n];
            if (CrossD(a, b, c) * CrossD(a, b, d) < 0.0 && CrossD(c, d, a) * CrossD(c, d, b) < 0.0) return true;
        }
        active.push_back(e);
    }
    return false;
}

}  // namespace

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

bool FlattenSubPath(const Path2dNode* a_pNodes, uint32_t a_ui32Count, const Affine& a_ToPixels,
                    std::vector<Point>* a_pOut) {
    std::vector<Point>& out = *a_pOut;
    out.clear();
    if (!a_pNodes) return a_ui32Count == 0;
    auto add = [&out](Point a_Point) {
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
            Point p = k == ui32Pieces ? p3
                                      : Point{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                                              w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
            if (!add(p)) {
                out.clear();
                return false;
            }
        }
        i += 2;
    }
    if (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
    return true;
}

bool Triangulate(const Point* a_pPoints, uint32_t a_ui32Count, std::vector<uint32_t>* a_pIndices,
                 std::vector<uint32_t>* a_pScratch) {
    std::vector<uint32_t>& indices = *a_pIndices;
    indices.clear();
    if (!a_pPoints || a_ui32Count < 3) return true;
    const Point* p = a_pPoints;
    const uint32_t n = a_ui32Count;
    double dArea = 0.0;
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) dArea += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
    if (!(std::fabs(dArea) > 0.0)) return true;  // no area, or not a number
    const float fSign = dArea > 0.0 ? 1.0f : -1.0f;

    // The polygon as a ring of links that clipping shortens.
    std::vector<uint32_t>& links = *a_pScratch;
    links.resize(size_t(n) * 2);
    uint32_t* prev = links.data();
    uint32_t* next = links.data() + n;
    for (uint32_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n - 1 : i - 1;
        next[i] = i + 1 == n ? 0 : i + 1;
    }
    uint32_t ui32Left = n;
    uint32_t ui32Current = 0;
    if (n <= kEarClipLimit && !CrossesItself(p, n)) {
        // Checks of a vertex against a candidate ear; past the budget the rest is a fan.
        int64_t i64Budget = int64_t(1) << 22;
        uint32_t ui32Misses = 0;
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
                ui32Current = a;
                ui32Misses = 0;
            } else {
                ui32Current = c;
                ++ui32Misses;
            }
        }
    }
    // What is left (the last triangle, or what could not be clipped) as a fan, which is
    // all of it when the polygon is convex.
    const bool bClipped = ui32Left <= 3 || (ui32Left == n && Convex(p, n, fSign));
    for (uint32_t v = next[ui32Current]; next[v] != ui32Current; v = next[v])
        indices.insert(indices.end(), {ui32Current, v, next[v]});
    return bClipped;
}

namespace {

using Edge = FillScratch::Edge;
using Active = FillScratch::Active;
using Span = FillScratch::Span;

constexpr uint32_t kNoSpan = 0xFFFFFFFFu;
// Edge visits (an edge in one slab) a fill may make before it stops.
constexpr int64_t kFillBudget = int64_t(1) << 22;

double XAt(const Edge& a_Edge, double a_dY) { return a_Edge.m_dX + (a_dY - a_Edge.m_dTop) * a_Edge.m_dSlope; }

// Two triangles between the span's edges from its bottom to its top (one where the edges
// meet at an end).
void EmitSpan(const std::vector<Edge>& a_Edges, const Span& a_Span, std::vector<Point>* a_pOut) {
    if (!(a_Span.m_dY1 > a_Span.m_dY0)) return;
    const Edge& left = a_Edges[a_Span.m_ui32Left];
    const Edge& right = a_Edges[a_Span.m_ui32Right];
    const float y0 = float(a_Span.m_dY0), y1 = float(a_Span.m_dY1);
    const Point l0{float(XAt(left, a_Span.m_dY0)), y0}, r0{float(XAt(right, a_Span.m_dY0)), y0};
    const Point l1{float(XAt(left, a_Span.m_dY1)), y1}, r1{float(XAt(right, a_Span.m_dY1)), y1};
    if (r0.x > l0.x) a_pOut->insert(a_pOut->end(), {l0, r0, r1});
    if (r1.x > l1.x) a_pOut->insert(a_pOut->end(), {l0, r1, l1});
}

}  // namespace

void FillOutlines(const Point* a_pPoints, const Outline* a_pOutlines, uint32_t a_ui32Outlines, FillRule a_eRule,
                  std::vector<Point>* a_pTriangles, FillScratch* a_pScratch) {
    FillScratch& s = *a_pScratch;
    std::vector<Edge>& edges = s.m_Edges;
    std::vector<double>& ys = s.m_Ys;
    edges.clear();
    ys.clear();
    if (!a_pPoints || !a_pOutlines) return;
    // Every outline closes on its first point; level edges cross no ray along x.
    for (uint32_t o = 0; o < a_ui32Outlines; ++o) {
        const Point* p = a_pPoints + a_pOutlines[o].m_ui32First;
        const uint32_t n = a_pOutlines[o].m_ui32Count;
        if (n < 3) continue;
        for (uint32_t i = 0; i < n; ++i) {
            const Point a = p[i], b = p[i + 1 == n ? 0 : i + 1];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) || a.y == b.y)
                continue;
            const bool bUp = a.y < b.y;
            const Point lo = bUp ? a : b, hi = bUp ? b : a;
            edges.push_back({lo.y, hi.y, lo.x, (double(hi.x) - lo.x) / (double(hi.y) - lo.y), bUp ? 1 : -1});
            ys.push_back(lo.y);
            ys.push_back(hi.y);
        }
    }
    if (edges.size() < 2) return;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<uint32_t>& byTop = s.m_ByTop;
    byTop.resize(edges.size());
    for (uint32_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
    std::sort(byTop.begin(), byTop.end(), [&edges](uint32_t a, uint32_t b) { return edges[a].m_dTop < edges[b].m_dTop; });
    s.m_SpanOf.assign(edges.size(), kNoSpan);
    std::vector<uint32_t>& live = s.m_Live;
    std::vector<Active>& active = s.m_Active;
    std::vector<Span>& open = s.m_Open;
    std::vector<Span>& next = s.m_Next;
    live.clear();
    open.clear();
    int64_t i64Budget = kFillBudget;
    size_t uNextTop = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const double y = ys[k];
        const double yEnd = ys[k + 1];
        live.erase(std::remove_if(live.begin(), live.end(), [&](uint32_t e) { return edges[e].m_dBottom <= y; }),
                   live.end());
        while (uNextTop < byTop.size() && edges[byTop[uNextTop]].m_dTop <= y) live.push_back(byTop[uNextTop++]);
        // The slab is cut where two edges cross inside it: between the cuts the edges keep
        // their order, which their places half-way up give without near ties.
        std::vector<double>& cuts = s.m_Cuts;
        cuts.assign({y, yEnd});
        active.clear();
        for (uint32_t e : live) active.push_back({e, XAt(edges[e], y), XAt(edges[e], yEnd)});
        std::sort(active.begin(), active.end(), [](const Active& a, const Active& b) {
            return a.m_dX0 < b.m_dX0 || (a.m_dX0 == b.m_dX0 && a.m_dX1 < b.m_dX1);
        });
        // Two edges cross when their order at the top is the other way round: sorting them
        // by their places at the top, one pair swapped at a time, meets each crossing once.
        i64Budget -= int64_t(active.size()) + 1;
        for (size_t i = 1; i < active.size() && i64Budget > 0; ++i)
            for (size_t j = i; j > 0 && active[j - 1].m_dX1 > active[j].m_dX1 && --i64Budget > 0; --j) {
                const Active& a = active[j - 1];
                const Active& b = active[j];
                const double d0 = a.m_dX0 - b.m_dX0, d1 = a.m_dX1 - b.m_dX1;
                const double yCross = y + (yEnd - y) * (-d0 / (d1 - d0));
                if (yCross > y && yCross < yEnd) cuts.push_back(yCross);
                std::swap(active[j - 1], active[j]);
            }
        if (i64Budget <= 0) break;
        i64Budget -= int64_t(cuts.size()) * int64_t(active.size());
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const double y0 = cuts[c], y1 = cuts[c + 1], yMid = 0.5 * (y0 + y1);
            for (Active& a : active) a.m_dX0 = XAt(edges[a.m_ui32Edge], yMid);
            std::sort(active.begin(), active.end(), [](const Active& a, const Active& b) { return a.m_dX0 < b.m_dX0; });
            // The spans inside, each going on from the one of the slab below between the same edges.
            next.clear();
            int32_t i32Winding = 0;
            for (size_t i = 0; i + 1 < active.size(); ++i) {
                i32Winding += edges[active[i].m_ui32Edge].m_i32Winding;
                const bool bInside = a_eRule == FillRule::kEvenOdd ? (i32Winding & 1) != 0 : i32Winding != 0;
                if (!bInside) continue;
                const uint32_t l = active[i].m_ui32Edge, r = active[i + 1].m_ui32Edge;
                Span span{l, r, y0, y1};
                const uint32_t ui32Open = s.m_SpanOf[l];
                if (ui32Open != kNoSpan && open[ui32Open].m_ui32Right == r && open[ui32Open].m_dY1 == y0) {
                    span.m_dY0 = open[ui32Open].m_dY0;
                    open[ui32Open].m_ui32Right = kNoSpan;  // taken on
                }
                next.push_back(span);
            }
            for (const Span& span : open) {
                s.m_SpanOf[span.m_ui32Left] = kNoSpan;
                if (span.m_ui32Right != kNoSpan) EmitSpan(edges, span, a_pTriangles);
            }
            open.swap(next);
            for (uint32_t i = 0; i < open.size(); ++i) s.m_SpanOf[open[i].m_ui32Left] = i;
        }
    }
    for (const Span& span : open) EmitSpan(edges, span, a_pTriangles);
    open.clear();
}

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
    thread_local std::vector<Segment> t_Segments;
    std::vector<Segment>& segments = t_Segments;
    segments.resize(ui32Segments);
    for (uint32_t i = 0; i < ui32Segments; ++i) {
        Point a = p[i], b = p[(i + 1) % n];
        float fLength = Length(a, b);
        Point normal = fLength > 0.0f ? Point{-(b.y - a.y) / fLength, (b.x - a.x) / fLength} : Point{0.0f, 0.0f};
        Point offset{normal.x * a_fHalfWidth, normal.y * a_fHalfWidth};
        segments[i] = {normal, {a.x + offset.x, a.y + offset.y}, {a.x - offset.x, a.y - offset.y},
                       {b.x + offset.x, b.y + offset.y}, {b.x - offset.x, b.y - offset.y}};
    }
    // Joins where one segment meets the next.
    const uint32_t ui32First = bClosed ? 0 : 1;
    const uint32_t ui32Last = bClosed ? n : n - 1;
    for (uint32_t j = ui32First; j < ui32Last; ++j) {
        Segment& in = segments[(j + ui32Segments - 1) % ui32Segments];
        Segment& outgoing = segments[j % ui32Segments];
        Point at = p[j];
        float fDot = in.m_Normal.x * outgoing.m_Normal.x + in.m_Normal.y * outgoing.m_Normal.y;
        Point mitre{in.m_Normal.x + outgoing.m_Normal.x, in.m_Normal.y + outgoing.m_Normal.y};
        float fMitre = std::hypot(mitre.x, mitre.y);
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
