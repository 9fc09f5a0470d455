#pragma once
// A bounding-volume tree over the triangles of one ground, built when the ground is
// loaded, that answers the ground's two triangle searches exactly as the walk over every
// triangle in stored order does: the first triangle over a point in the x-z plane, and the
// nearest triangle a segment meets (the first in stored order among equals). Both run the
// walk's own triangle tests (TriangleTests.h); the tree only leaves out boxes whose
// triangles those tests cannot pass, and rounding is what makes that delicate:
//   - a point test may pass a little outside a triangle; how far is bounded by the
//     triangle's size over the sine of half its smallest angle in x-z, and each
//     triangle's box is widened by that bound;
//   - a segment test may pass where the segment misses the triangle when the segment is
//     nearly parallel to it; for each box visited the tree bounds the error from the
//     segment's angle to the normals below (a box of unit normals per node) and the
//     triangles' shapes, and widens the box and the segment's range by it. Where no such
//     bound holds (the segment may lie in the plane of a triangle below) the box is
//     entered whatever it holds, so the answer stays exact and only the speed suffers.
// Triangles for which no bound holds at all (facing down or edge-on in x-z for the point
// test, slivers, coordinates beyond the range the bounds are worked out for) are kept in
// lists that every search tests. Queries allocate nothing: the traversal stack is fixed,
// the tree being balanced.
#include <cstdint>

#include "graphics/interfaces/CKSrvCollisionInterface.h"

struct CKRaySegment;
struct CVector3;

class CTriangleTree {
public:
    CTriangleTree() = default;
    ~CTriangleTree() { Release(); }
    CTriangleTree(const CTriangleTree&) = delete;
    CTriangleTree& operator=(const CTriangleTree&) = delete;

    // Builds over the mesh (one engine block); false, with no tree, when there are no
    // triangles or no memory. The mesh must not change while the tree is kept.
    bool Build(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles, uint16_t a_ui16Triangles);
    void Release();
    bool IsBuilt() const { return m_pBlock != nullptr; }

    // The first triangle (stored order) over the point in the x-z plane, -1 for none;
    // false when the tree cannot answer (not built, or the point lies out of its range):
    // walk the triangles then.
    bool FirstTriangleOver(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles,
                           const CVector3& a_Point, int32_t* a_pIndex) const;
    // The segment test of every triangle with these margins: when a triangle meets the
    // segment nearer than *a_pDistance, the nearest (the first in stored order among
    // equals) is written to *a_pDistance and *a_pIndex and *a_pImproved is set. False
    // when the tree cannot answer (not built, or the segment lies out of its range).
    bool RayCast(const CVector3* a_pVertices, const CCollisionTriangle* a_pTriangles, const CKRaySegment& a_Ray,
                 uint8_t a_ui8Cull, float a_fLow, float a_fHigh, float* a_pDistance, int32_t* a_pIndex,
                 bool* a_pImproved) const;

    // Bytes the tree takes, for the memory budget.
    uint32_t GetByteSize() const { return m_ui32Bytes; }
    uint32_t GetNodeCount() const { return m_ui32Nodes; }
    // Triangles every point search or segment search tests outside the tree.
    uint16_t GetPointListCount() const { return m_ui16PointList; }
    uint16_t GetRayListCount() const { return m_ui16RayList; }

    struct Node;
    struct NodeBound;
    struct LeafEntry;
    struct Segment;

private:
    struct Builder;
    // What the rounding of the segment test can reach under a node: the widening of its
    // box and of the segment's range. Answers false when no bound holds there.
    struct Reach {
        float m_fPad;
        float m_fRange;
        bool m_bTight;  // tight enough for the nodes below to use as it is
    };
    enum class Bound { kNone, kMissed, kHeld };
    Bound BoundReach(uint32_t a_ui32Node, const Segment& a_Segment, Reach* a_pReach) const;

    uint8_t* m_pBlock = nullptr;
    Node* m_pNodes = nullptr;
    NodeBound* m_pBounds = nullptr;
    LeafEntry* m_pLeaves = nullptr;    // the triangles in leaf order
    uint16_t* m_pPointList = nullptr;  // ascending
    uint16_t* m_pRayList = nullptr;
    uint32_t m_ui32Nodes = 0;
    uint32_t m_ui32Bytes = 0;
    uint16_t m_ui16PointList = 0;
    uint16_t m_ui16RayList = 0;
    float m_fMagnitude = 0.0f;  // the largest coordinate magnitude of the root box
};
