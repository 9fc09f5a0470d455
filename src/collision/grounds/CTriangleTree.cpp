#include "collision/grounds/CTriangleTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/TriangleTests.h"
#include "core/memory/CKMemoryManager.h"

struct CTriangleTree::Node {
    float m_afMin[3];
    float m_afMax[3];
    uint32_t m_ui32Link;   // inner: the first of its two children, side by side; leaf: its first entry
    uint16_t m_ui16Count;  // triangles of a leaf; 0 for an inner node
    uint16_t m_ui16First;  // the smallest triangle index below
};

// A leaf's triangle: its vertices, then its index in stored order.
struct CTriangleTree::LeafEntry {
    uint16_t m_aui16Vertex[3];
    uint16_t m_ui16Index;
};

// Read only where the segment search bounds its rounding, so kept apart from the boxes.
struct CTriangleTree::NodeBound {
    float m_fShape;   // the largest |e1|1 |e2|1 / |e1 x e2| below
    float m_fSpan;    // the largest max(|e1|1, |e2|1) / |e1 x e2| below
    float m_fExtent;  // the largest extent of a triangle below on one axis
    // The unit normals of the triangles below that are not flat, in 127ths rounded outward.
    int8_t m_ai8NormalMin[3];
    int8_t m_ai8NormalMax[3];
    uint8_t m_ui8Flags;
};

namespace {

constexpr uint32_t kLeafSize = 4;
// Nodes come in pairs of siblings on one cache line: the root, a spare node, then the pairs.
constexpr size_t kNodeAlignment = 64;
// The tree is split at the median (in whole leaves), so its depth stays below 16 for
// 65,535 triangles.
constexpr int kStackSize = 64;
constexpr uint8_t kSloped = 1;  // a triangle below is not flat
constexpr uint8_t kFlat = 2;    // a triangle below is flat: its two edges have no height
// The unit roundoff of a float, and the error factors of n roundings.
constexpr double kUnit = 1.0 / 16777216.0;
constexpr float kUnitF = float(kUnit);
constexpr float kGamma2 = float(2.0 * kUnit / (1.0 - 2.0 * kUnit) * 1.0001);
constexpr float kGamma6 = float(6.0 * kUnit / (1.0 - 6.0 * kUnit) * 1.0001);
// The bounds are worked out for coordinates up to these magnitudes (no product of the
// tests overflows); beyond them a triangle goes to the lists and a query to the walk.
constexpr float kCoordinateLimit = 1e8f;
constexpr float kPointLimit = 1e18f;
// A triangle whose shape bound exceeds this is a sliver: the lists test it.
constexpr double kMaxShape = 1e6;
// Point test: the sine of half the smallest angle in x-z must reach this.
constexpr double kMinHalfSine = 1e-3;

float RoundDown(double a_dValue) {
    float f = static_cast<float>(a_dValue);
    return static_cast<double>(f) > a_dValue ? std::nextafter(f, -FLT_MAX) : f;
}
float RoundUp(double a_dValue) {
    float f = static_cast<float>(a_dValue);
    return static_cast<double>(f) < a_dValue ? std::nextafter(f, FLT_MAX) : f;
}

// How many triangles of a node go to its first child: half its leaves, all full.
uint32_t FirstHalf(uint32_t a_ui32Triangles) {
    const uint32_t ui32Leaves = (a_ui32Triangles + kLeafSize - 1) / kLeafSize;
    return kLeafSize * ((ui32Leaves + 1) / 2);
}

uint32_t NodesFor(uint32_t a_ui32Triangles) {
    if (a_ui32Triangles <= kLeafSize) return 1;
    return 1 + NodesFor(FirstHalf(a_ui32Triangles)) + NodesFor(a_ui32Triangles - FirstHalf(a_ui32Triangles));
}

bool InRange(float a_f, float a_fLimit) { return std::fabs(a_f) <= a_fLimit; }  // false for NaN

}  // namespace

// The segment and what the search keeps of it.
struct CTriangleTree::Segment {
    const CKRaySegment* m_pRay;
    float m_afOrigin[3];
    float m_afDelta[3];
    float m_afInverse[3];
    bool m_abLevel[3];  // so small a component that the segment keeps its coordinate
    float m_fLow, m_fHigh;
    float m_fSlack;  // how far the margins widen the triangle beyond its edges
    float m_fBound;  // bounds |u|, |v| and |t| of an accepted triangle
    float m_fDeltaInf, m_fDelta1, m_fOriginInf;
};

struct CTriangleTree::Builder {
    struct Item {
        float m_afMin[3], m_afMax[3];
        float m_afCentre[3];
        float m_afNormal[3];
        float m_fShape, m_fSpan, m_fExtent;
        uint16_t m_ui16Index;
        uint8_t m_ui8Flags;
        bool m_bInTree, m_bPointSafe;
    };

    CTriangleTree* m_pTree;
    const CCollisionTriangle* m_pTriangles;
    Item* m_pItems;
    uint32_t m_ui32Next = 2;

    static void Classify(const CVector3& a, const CVector3& b, const CVector3& c, Item* a_pItem) {
        const CVector3* apV[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            a_pItem->m_afMin[k] = FLT_MAX;
            a_pItem->m_afMax[k] = -FLT_MAX;
        }
        bool bFinite = true;
        for (const CVector3* pV : apV) {
            const float af[3] = {pV->x, pV->y, pV->z};
            for (int k = 0; k < 3; ++k) {
                bFinite = bFinite && InRange(af[k], kCoordinateLimit);
                a_pItem->m_afMin[k] = std::min(a_pItem->m_afMin[k], af[k]);
                a_pItem->m_afMax[k] = std::max(a_pItem->m_afMax[k], af[k]);
            }
        }
        a_pItem->m_bInTree = a_pItem->m_bPointSafe = false;
        if (!bFinite) return;
        for (int k = 0; k < 3; ++k) a_pItem->m_afCentre[k] = 0.5f * (a_pItem->m_afMin[k] + a_pItem->m_afMax[k]);
        a_pItem->m_fExtent = RoundUp(std::max({double(a_pItem->m_afMax[0]) - a_pItem->m_afMin[0],
                                               double(a_pItem->m_afMax[1]) - a_pItem->m_afMin[1],
                                               double(a_pItem->m_afMax[2]) - a_pItem->m_afMin[2]}));

        // The edges as the segment test computes them, in floats; their cross product exactly.
        CVector3 e1, e2;
        Vector3Subtract(&e1, &b, &a);
        Vector3Subtract(&e2, &c, &a);
        const double dNx = double(e1.y) * e2.z - double(e1.z) * e2.y;
        const double dNy = double(e1.z) * e2.x - double(e1.x) * e2.z;
        const double dNz = double(e1.x) * e2.y - double(e1.y) * e2.x;
        const double dLength = std::sqrt(dNx * dNx + dNy * dNy + dNz * dNz);
        const double dL1 = double(std::fabs(e1.x)) + std::fabs(e1.y) + std::fabs(e1.z);
        const double dL2 = double(std::fabs(e2.x)) + std::fabs(e2.y) + std::fabs(e2.z);
        if (dLength > 1e-20 && dL1 * dL2 <= kMaxShape * dLength) {
            a_pItem->m_bInTree = true;
            a_pItem->m_fShape = RoundUp(dL1 * dL2 / dLength * (1.0 + 1e-9));
            a_pItem->m_fSpan = RoundUp(std::max(dL1, dL2) / dLength * (1.0 + 1e-9));
            a_pItem->m_afNormal[0] = float(dNx / dLength);
            a_pItem->m_afNormal[1] = float(dNy / dLength);
            a_pItem->m_afNormal[2] = float(dNz / dLength);
            a_pItem->m_ui8Flags = (e1.y == 0.0f && e2.y == 0.0f) ? kFlat : kSloped;
        }

        // The point test: facing up in x-z, no angle too small.
        const double dOrient = (double(b.x) - a.x) * (double(c.z) - a.z) - (double(b.z) - a.z) * (double(c.x) - a.x);
        if (!(dOrient < 0.0) || !a_pItem->m_bInTree) return;
        const double dArea2 = -dOrient;
        const double dAB = std::hypot(double(b.x) - a.x, double(b.z) - a.z);
        const double dBC = std::hypot(double(c.x) - b.x, double(c.z) - b.z);
        const double dCA = std::hypot(double(a.x) - c.x, double(a.z) - c.z);
        const double dDiameter = std::max({dAB, dBC, dCA});
        const double dSine = std::min({dArea2 / (dAB * dCA), dArea2 / (dAB * dBC), dArea2 / (dBC * dCA)});
        const double dHalfSine = 0.5 * dSine;  // at most the sine of half the smallest angle
        if (!(dHalfSine >= kMinHalfSine) || !(dDiameter >= 1e-10)) return;
        // Each edge function errs by at most 4u |edge| |P - vertex|; a point at distance d
        // outside lies dHalfSine * d beyond one edge line, so the test can only pass within
        // 4u diameter / (dHalfSine - 4u) of the triangle.
        const double dReach = 4.0 * kUnit * dDiameter / (dHalfSine - 4.0 * kUnit) * 1.01 + 1e-20;
        for (int k : {0, 2}) {
            a_pItem->m_afMin[k] = RoundDown(double(a_pItem->m_afMin[k]) - dReach);
            a_pItem->m_afMax[k] = RoundUp(double(a_pItem->m_afMax[k]) + dReach);
        }
        a_pItem->m_bPointSafe = true;
    }

    // The node a_ui32Node over m_pItems[a_ui32First, + a_ui32Count).
    void BuildNode(uint32_t a_ui32Node, uint32_t a_ui32First, uint32_t a_ui32Count) {
        const uint32_t ui32Node = a_ui32Node;
        Node& node = m_pTree->m_pNodes[ui32Node];
        NodeBound& bound = m_pTree->m_pBounds[ui32Node];
        Item* pBegin = m_pItems + a_ui32First;
        Item* pEnd = pBegin + a_ui32Count;
        float afCentreMin[3], afCentreMax[3], afNormalMin[3], afNormalMax[3];
        for (int k = 0; k < 3; ++k) {
            node.m_afMin[k] = afCentreMin[k] = afNormalMin[k] = FLT_MAX;
            node.m_afMax[k] = afCentreMax[k] = afNormalMax[k] = -FLT_MAX;
        }
        bound.m_fShape = bound.m_fSpan = bound.m_fExtent = 0.0f;
        bound.m_ui8Flags = 0;
        node.m_ui16First = 0xFFFF;
        for (const Item* pItem = pBegin; pItem != pEnd; ++pItem) {
            for (int k = 0; k < 3; ++k) {
                node.m_afMin[k] = std::min(node.m_afMin[k], pItem->m_afMin[k]);
                node.m_afMax[k] = std::max(node.m_afMax[k], pItem->m_afMax[k]);
                afCentreMin[k] = std::min(afCentreMin[k], pItem->m_afCentre[k]);
                afCentreMax[k] = std::max(afCentreMax[k], pItem->m_afCentre[k]);
                if (pItem->m_ui8Flags & kSloped) {
                    afNormalMin[k] = std::min(afNormalMin[k], pItem->m_afNormal[k]);
                    afNormalMax[k] = std::max(afNormalMax[k], pItem->m_afNormal[k]);
                }
            }
            bound.m_fShape = std::max(bound.m_fShape, pItem->m_fShape);
            bound.m_fSpan = std::max(bound.m_fSpan, pItem->m_fSpan);
            bound.m_fExtent = std::max(bound.m_fExtent, pItem->m_fExtent);
            bound.m_ui8Flags |= pItem->m_ui8Flags;
            node.m_ui16First = std::min(node.m_ui16First, pItem->m_ui16Index);
        }
        for (int k = 0; k < 3; ++k) {
            const bool bAny = (bound.m_ui8Flags & kSloped) != 0;
            bound.m_ai8NormalMin[k] = bAny ? int8_t(std::max(-127.0f, std::floor(afNormalMin[k] * 127.0f))) : 0;
            bound.m_ai8NormalMax[k] = bAny ? int8_t(std::min(127.0f, std::ceil(afNormalMax[k] * 127.0f))) : 0;
        }
        if (a_ui32Count <= kLeafSize) {
            std::sort(pBegin, pEnd, [](const Item& a, const Item& b) { return a.m_ui16Index < b.m_ui16Index; });
            node.m_ui32Link = a_ui32First;
            node.m_ui16Count = static_cast<uint16_t>(a_ui32Count);
            for (uint32_t i = 0; i < a_ui32Count; ++i) {
                LeafEntry& entry = m_pTree->m_pLeaves[a_ui32First + i];
                const uint16_t* pVertex = m_pTriangles[pBegin[i].m_ui16Index].m_aui16Vertex;
                entry = {{pVertex[0], pVertex[1], pVertex[2]}, pBegin[i].m_ui16Index};
            }
            return;
        }
        int iAxis = 0;
        for (int k = 1; k < 3; ++k)
            if (afCentreMax[k] - afCentreMin[k] > afCentreMax[iAxis] - afCentreMin[iAxis]) iAxis = k;
        const uint32_t ui32Half = FirstHalf(a_ui32Count);
        std::nth_element(pBegin, pBegin + ui32Half, pEnd, [iAxis](const Item& a, const Item& b) {
            return a.m_afCentre[iAxis] < b.m_afCentre[iAxis] ||
                   (a.m_afCentre[iAxis] == b.m_afCentre[iAxis] && a.m_ui16Index < b.m_ui16Index);
        });
        node.m_ui16Count = 0;
        node.m_ui32Link = m_ui32Next;
        m_ui32Next += 2;
        BuildNode(node.m_ui32Link, a_ui32First, ui32Half);
        BuildNode(node.m_ui32Link + 1, a_ui32First + ui32Half, a_ui32Count - ui32Half);
    }
};

void CTriangleTree::Release() {
    if (m_pBlock) MemFreeAligned(m_pBlock, kNodeAlignment);
    m_pBlock = nullptr;
    m_pNodes = nullptr;
    m_pBounds = nullptr;
    m_pLeaves = nullptr;
    m_pPointList = m_pRayList = nullptr;
    m_ui32Nodes = m_ui32Bytes = 0;
    m_ui16PointList = m_ui16RayList = 0;
    m_fMagnitude = 0.0f;
}

bool CTriangleTree::Build(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles,
                          uint16_t a_ui16Triangles) {
    Release();
    if (!a_ui16Triangles || !a_pVertices || !a_pTriangles) return false;
    using Item = Builder::Item;
    Item* pItems = static_cast<Item*>(MemAlloc(sizeof(Item) * a_ui16Triangles));
    if (!pItems) return false;
    uint32_t ui32InTree = 0, ui32PointList = 0, ui32RayList = 0;
    for (uint16_t i = 0; i < a_ui16Triangles; ++i) {
        const uint16_t* pIndex = a_pTriangles[i].m_aui16Vertex;
        Item& item = pItems[i];
        Builder::Classify(a_pVertices[pIndex[0]], a_pVertices[pIndex[1]], a_pVertices[pIndex[2]], &item);
        item.m_ui16Index = i;
        ui32InTree += item.m_bInTree;
        ui32RayList += !item.m_bInTree;
        ui32PointList += !item.m_bPointSafe;
    }
    const uint32_t ui32Nodes = ui32InTree ? NodesFor(ui32InTree) + 1 : 0;
    const uint32_t ui32Bytes = ui32Nodes * uint32_t(sizeof(Node) + sizeof(NodeBound)) +
                               uint32_t(sizeof(LeafEntry)) * ui32InTree + 2u * (ui32PointList + ui32RayList);
    m_pBlock = static_cast<uint8_t*>(MemAllocAligned(ui32Bytes, kNodeAlignment));
    if (!m_pBlock) {
        MemFree(pItems);
        return false;
    }
    m_ui32Bytes = ui32Bytes;
    m_ui32Nodes = ui32Nodes;
    m_pNodes = reinterpret_cast<Node*>(m_pBlock);
    m_pBounds = reinterpret_cast<NodeBound*>(m_pBlock + ui32Nodes * sizeof(Node));
    m_pLeaves = reinterpret_cast<LeafEntry*>(m_pBlock + ui32Nodes * (sizeof(Node) + sizeof(NodeBound)));
    m_pPointList = reinterpret_cast<uint16_t*>(m_pLeaves + ui32InTree);
    m_pRayList = m_pPointList + ui32PointList;
    for (uint16_t i = 0; i < a_ui16Triangles; ++i) {
        if (!pItems[i].m_bPointSafe) m_pPointList[m_ui16PointList++] = i;
        if (!pItems[i].m_bInTree) m_pRayList[m_ui16RayList++] = i;
    }
    std::partition(pItems, pItems + a_ui16Triangles, [](const Item& a) { return a.m_bInTree; });
    if (ui32InTree) {
        Builder builder{this, a_pTriangles, pItems};
        // The spare node is never visited; it only keeps the pairs on their lines.
        m_pNodes[1] = m_pNodes[0] = Node{};
        m_pBounds[1] = NodeBound{};
        builder.BuildNode(0, 0, ui32InTree);
        const Node& root = m_pNodes[0];
        for (int k = 0; k < 3; ++k)
            m_fMagnitude = std::max({m_fMagnitude, std::fabs(root.m_afMin[k]), std::fabs(root.m_afMax[k])});
    }
    MemFree(pItems);
    return true;
}

bool CTriangleTree::FirstTriangleOver(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles,
                                      const CVector3& a_Point, int32_t* a_pIndex) const {
    if (!m_pBlock || !InRange(a_Point.x, kPointLimit) || !InRange(a_Point.z, kPointLimit)) return false;
    auto holds = [&](const uint16_t* a_pIndex) {
        return triangle_tests::HoldsXZ(a_pVertices[a_pIndex[0]], a_pVertices[a_pIndex[1]], a_pVertices[a_pIndex[2]],
                                       a_Point);
    };
    int32_t i32Best = 0x10000;
    for (uint16_t k = 0; k < m_ui16PointList; ++k)
        if (holds(a_pTriangles[m_pPointList[k]].m_aui16Vertex)) {
            i32Best = m_pPointList[k];
            break;
        }
    uint32_t aui32Stack[kStackSize];
    int iTop = 0;
    if (m_ui32Nodes) aui32Stack[iTop++] = 0;
    while (iTop > 0) {
        const Node& node = m_pNodes[aui32Stack[--iTop]];
        if (node.m_ui16First >= i32Best || a_Point.x < node.m_afMin[0] || a_Point.x > node.m_afMax[0] ||
            a_Point.z < node.m_afMin[2] || a_Point.z > node.m_afMax[2])
            continue;
        if (node.m_ui16Count) {
            for (const LeafEntry* pEntry = m_pLeaves + node.m_ui32Link;
                 pEntry != m_pLeaves + node.m_ui32Link + node.m_ui16Count && pEntry->m_ui16Index < i32Best; ++pEntry)
                if (holds(pEntry->m_aui16Vertex)) {
                    i32Best = pEntry->m_ui16Index;
                    break;
                }
            continue;
        }
        // The child with the earlier triangles is searched first.
        const uint32_t ui32First = node.m_ui32Link, ui32Second = node.m_ui32Link + 1;
        const bool bSecondEarlier = m_pNodes[ui32Second].m_ui16First < m_pNodes[ui32First].m_ui16First;
        aui32Stack[iTop++] = bSecondEarlier ? ui32First : ui32Second;
        aui32Stack[iTop++] = bSecondEarlier ? ui32Second : ui32First;
    }
    *a_pIndex = i32Best == 0x10000 ? -1 : i32Best;
    return true;
}

namespace {

// Whether the segment, its range widened by a_fRange, meets the box widened by a_fPad;
// the entry parameter in *a_pEnter.
inline __attribute__((always_inline)) bool MeetsBox(const float* a_pMin, const float* a_pMax, const CTriangleTree::Segment& a_Segment, float a_fPad, float a_fRange,
              float* a_pEnter) {
    float fEnter = a_Segment.m_fLow - a_fRange, fExit = a_Segment.m_fHigh + a_fRange;
    for (int k = 0; k < 3; ++k) {
        const float fMin = a_pMin[k] - a_fPad, fMax = a_pMax[k] + a_fPad;
        if (a_Segment.m_abLevel[k]) {
            if (a_Segment.m_afOrigin[k] < fMin || a_Segment.m_afOrigin[k] > fMax) return false;
            continue;
        }
        float t1 = (fMin - a_Segment.m_afOrigin[k]) * a_Segment.m_afInverse[k];
        float t2 = (fMax - a_Segment.m_afOrigin[k]) * a_Segment.m_afInverse[k];
        if (t1 > t2) std::swap(t1, t2);
        fEnter = std::max(fEnter, t1);
        fExit = std::min(fExit, t2);
    }
    *a_pEnter = fEnter;
    return fEnter <= fExit;
}

}  // namespace

CTriangleTree::Bound CTriangleTree::BoundReach(uint32_t a_ui32Node, const Segment& seg, Reach* a_pReach) const {
    const Node& node = m_pNodes[a_ui32Node];
    const NodeBound& bound = m_pBounds[a_ui32Node];
    // The least |delta . n| over the unit normals n of the triangles below.
    float fLeast = FLT_MAX;
    bool bAny = false;
    if (bound.m_ui8Flags & kSloped) {
        float fLow = 0.0f, fHigh = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float a = seg.m_afDelta[k] * (float(bound.m_ai8NormalMin[k]) * (1.0f / 127.0f));
            const float b = seg.m_afDelta[k] * (float(bound.m_ai8NormalMax[k]) * (1.0f / 127.0f));
            fLow += std::min(a, b);
            fHigh += std::max(a, b);
        }
        fLeast = fLow > 0.0f ? fLow : (fHigh < 0.0f ? -fHigh : 0.0f);
        bAny = true;
    }
    // A flat triangle's normal is straight up or down; a level segment makes its
    // determinant exactly zero, so never meets it.
    if ((bound.m_ui8Flags & kFlat) && seg.m_afDelta[1] != 0.0f) {
        fLeast = std::min(fLeast, std::fabs(seg.m_afDelta[1]));
        bAny = true;
    }
    if (!bAny) return Bound::kMissed;
    // Less the rounding of the normals and of the sum above.
    fLeast -= 1e-6f * seg.m_fDelta1;
    if (!(fLeast > 1e-20f * seg.m_fDelta1)) return Bound::kNone;
    float fFar = 0.0f;  // bounds |origin - vertex| on every axis
    for (int k = 0; k < 3; ++k)
        fFar = std::max({fFar, std::fabs(seg.m_afOrigin[k] - node.m_afMin[k]),
                         std::fabs(seg.m_afOrigin[k] - node.m_afMax[k])});
    fFar *= 1.000001f;
    // Relative errors of the determinant and of the numerators of u and v, and t, over
    // the determinant: each numerator errs by at most gamma6 times the sum of the
    // magnitudes of its terms, and |det| >= |e1 x e2| * fLeast.
    // (The reciprocal rounds too: the factors carry a little more than gamma6.)
    const float fScale = kGamma6 * 1.000001f / fLeast;
    const float fDet = fScale * seg.m_fDeltaInf * bound.m_fShape;
    const float fUV = fScale * fFar * seg.m_fDelta1 * bound.m_fSpan;
    const float fT = fScale * fFar * bound.m_fShape;
    const float fErrUV = kGamma2 * seg.m_fBound + seg.m_fBound * fDet + fUV;
    const float fRange = kGamma2 * seg.m_fBound + seg.m_fBound * fDet + fT + 1e-7f;
    // Every barycentric weight of the exact meeting point is at least -fWeight, so that
    // point lies within 2 fWeight extents of the triangle's box.
    const float fWeight = seg.m_fSlack + 2.0f * fErrUV + 2.5e-7f;
    if (!(fWeight < 0.5f && fRange < 0.5f)) return Bound::kNone;
    const float fPad = ((2.0f * fWeight + 2.0f * kUnitF) * bound.m_fExtent + 2.0f * kUnitF * fFar) * 1.01f + 1e-20f;
    // And the rounding of the box test itself.
    const float fExtra = 1e-6f * (seg.m_fOriginInf + seg.m_fDeltaInf + m_fMagnitude + fPad) + 1e-18f;
    a_pReach->m_fPad = fPad + fExtra;
    a_pReach->m_fRange = fRange + 1e-6f;
    float fSize = 0.0f;
    for (int k = 0; k < 3; ++k) fSize = std::max(fSize, node.m_afMax[k] - node.m_afMin[k]);
    a_pReach->m_bTight = fPad <= 0.01f * fSize && fRange <= 1e-3f;
    return Bound::kHeld;
}

bool CTriangleTree::RayCast(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles,
                            const CKRaySegment& a_Ray, uint8_t a_ui8Cull, float a_fLow, float a_fHigh,
                            float* a_pDistance, int32_t* a_pIndex, bool* a_pImproved) const {
    if (!m_pBlock) return false;
    CTriangleTree::Segment seg;
    const float afOrigin[3] = {a_Ray.m_Origin.x, a_Ray.m_Origin.y, a_Ray.m_Origin.z};
    const float afDelta[3] = {a_Ray.m_Delta.x, a_Ray.m_Delta.y, a_Ray.m_Delta.z};
    seg.m_fDeltaInf = seg.m_fDelta1 = seg.m_fOriginInf = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (!InRange(afOrigin[k], kCoordinateLimit) || !InRange(afDelta[k], kCoordinateLimit)) return false;
        seg.m_afOrigin[k] = afOrigin[k];
        seg.m_afDelta[k] = afDelta[k];
        seg.m_abLevel[k] = std::fabs(afDelta[k]) < 1e-20f;
        seg.m_afInverse[k] = seg.m_abLevel[k] ? 0.0f : 1.0f / afDelta[k];
        seg.m_fDeltaInf = std::max(seg.m_fDeltaInf, std::fabs(afDelta[k]));
        seg.m_fDelta1 += std::fabs(afDelta[k]);
        seg.m_fOriginInf = std::max(seg.m_fOriginInf, std::fabs(afOrigin[k]));
    }
    if (!(a_fLow <= 0.0f && a_fHigh >= 1.0f && a_fHigh - a_fLow < 2.0f)) return false;
    seg.m_pRay = &a_Ray;
    seg.m_fLow = a_fLow;
    seg.m_fHigh = a_fHigh;
    seg.m_fSlack = std::max(-a_fLow, a_fHigh - 1.0f);
    seg.m_fBound = std::max({-a_fLow, a_fHigh, a_fHigh - a_fLow}) + 1e-4f;
    *a_pImproved = false;
    // A segment of no length makes every determinant zero.
    if (seg.m_fDelta1 == 0.0f) return true;

    float fBest = *a_pDistance;
    int32_t i32Best = -1;
    auto test = [&](const uint16_t* pIndex, uint16_t a_ui16Triangle) {
        float fT;
        if (!triangle_tests::MeetsSegment(a_pVertices[pIndex[0]], a_pVertices[pIndex[1]], a_pVertices[pIndex[2]],
                                          a_Ray, a_ui8Cull, a_fLow, a_fHigh, &fT))
            return;
        // The walk keeps the first of equals: a later triangle never displaces one with
        // the same parameter, and the hit it was handed is only beaten strictly.
        if (fT < fBest || (fT == fBest && i32Best >= 0 && a_ui16Triangle < i32Best)) {
            fBest = fT;
            i32Best = a_ui16Triangle;
        }
    };
    for (uint16_t k = 0; k < m_ui16RayList; ++k) test(a_pTriangles[m_pRayList[k]].m_aui16Vertex, m_pRayList[k]);

    struct Entry {
        uint32_t m_ui32Node;
        float m_fPad, m_fRange, m_fEnter;
        bool m_bBounded;  // the pad and range hold for this node, already tested against them
    };
    Entry aStack[kStackSize];
    int iTop = 0;
    if (m_ui32Nodes) aStack[iTop++] = {0, 0.0f, 0.0f, 0.0f, false};
    while (iTop > 0) {
        Entry entry = aStack[--iTop];
        if (entry.m_bBounded && entry.m_fEnter - entry.m_fRange > fBest) continue;
        const Node& node = m_pNodes[entry.m_ui32Node];
        if (!entry.m_bBounded) {
            Reach reach;
            const Bound bound = BoundReach(entry.m_ui32Node, seg, &reach);
            if (bound == Bound::kMissed) continue;
            if (bound == Bound::kHeld) {
                float fEnter;
                if (!MeetsBox(node.m_afMin, node.m_afMax, seg, reach.m_fPad, reach.m_fRange, &fEnter) ||
                    fEnter - reach.m_fRange > fBest)
                    continue;
                entry = {entry.m_ui32Node, reach.m_fPad, reach.m_fRange, fEnter, reach.m_bTight};
            }
        }
        if (node.m_ui16Count) {
            for (uint32_t k = node.m_ui32Link; k < node.m_ui32Link + node.m_ui16Count; ++k)
                test(m_pLeaves[k].m_aui16Vertex, m_pLeaves[k].m_ui16Index);
            continue;
        }
        const uint32_t aui32Child[2] = {node.m_ui32Link, node.m_ui32Link + 1};
        if (!entry.m_bBounded) {
            aStack[iTop++] = {aui32Child[1], 0.0f, 0.0f, 0.0f, false};
            aStack[iTop++] = {aui32Child[0], 0.0f, 0.0f, 0.0f, false};
            continue;
        }
        float afEnter[2];
        bool abMeets[2];
        for (int c = 0; c < 2; ++c) {
            const Node& child = m_pNodes[aui32Child[c]];
            abMeets[c] = MeetsBox(child.m_afMin, child.m_afMax, seg, entry.m_fPad, entry.m_fRange, &afEnter[c]) &&
                         afEnter[c] - entry.m_fRange <= fBest;
        }
        // The nearer child is searched first: pushed last.
        const int iNear = (abMeets[1] && (!abMeets[0] || afEnter[1] < afEnter[0])) ? 1 : 0;
        for (int c : {1 - iNear, iNear})
            if (abMeets[c]) aStack[iTop++] = {aui32Child[c], entry.m_fPad, entry.m_fRange, afEnter[c], true};
    }
    if (i32Best >= 0) {
        *a_pDistance = fBest;
        *a_pIndex = i32Best;
        *a_pImproved = true;
    }
    return true;
}
