/*
 * Loads a ground mesh with its border edges and answers what lies under a point, what a ray meets
 * and which border edges are near a movement. Load checks the whole record before it publishes the
 * edge pointers and builds the tree. Point queries find a triangle through the tree, or by walking
 * the mesh when there is none, and QueryTriangle then classes the height gap; cached queries skip
 * the search and reuse the contact's triangle and normal. Free edges and height walls live in the
 * geometry block behind the triangles, so they share its lifetime.
 */
#include "collision/grounds/CGround.h"

#include <algorithm>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/CollisionLoadErrors.h"
#include "collision/grounds/TriangleTests.h"
#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

K_REGISTER_CLASS(CGround);

namespace {
constexpr const char* kGroundRecord = "ground";
// The sweep gather looks this much further round the query box in x and z.
constexpr float kSweepWiden = 0.1f;
}  // namespace

CGround::CGround()
    : m_fWallReach(0.0f),
      m_fFurtherValue(0.0f),
      m_pFreeEdges(nullptr),
      m_pHeightWalls(nullptr),
      m_ui16FreeEdgeCount(0),
      m_ui16HeightWallCount(0) {}

void CGround::ReleaseData() {
    CCollisionObject::ReleaseData();
    m_Tree.Release();
    // Both pointers lead into the geometry block that the base call has just freed, so they are
    // cleared and not freed themselves.
    m_pFreeEdges = nullptr;
    m_pHeightWalls = nullptr;
    m_ui16FreeEdgeCount = m_ui16HeightWallCount = 0;
}

int CGround::Load(CKStream* a_pStream, int a_iKind) {
    CCollisionObject::Load(a_pStream, a_iKind);
    // Cleared before the first early return. The members are set again at the very end, so a
    // record refused half way never shows edges that were not checked.
    m_pFreeEdges = nullptr;
    m_pHeightWalls = nullptr;
    m_ui16FreeEdgeCount = m_ui16HeightWallCount = 0;
    if (a_pStream->HasReadError()) return 1;
    // The block holds vertices, triangles, free edges and height walls in that order. With 4
    // vertices and 2 triangles the free edges start at byte 60; 3 of them put the height walls at
    // byte 72, and 2 height walls need a block of 96 bytes.
    const uint32_t ui32Edges = MeshBytes(m_ui16VertexCount, m_ui16TriangleCount);
    const uint16_t ui16FreeEdges = a_pStream->ReadU16();
    const uint32_t ui32Walls = ui32Edges + 4u * ui16FreeEdges;
    if (a_pStream->HasReadError()) return DropAll(), 1;
    // The size must be tested before the read below, which writes straight into the block.
    if (ui32Walls > m_ui32GeometrySize) {
        RefuseCollisionRecord(a_pStream, kGroundRecord, "%u free edges do not fit in a geometry block of %u bytes",
                              ui16FreeEdges, m_ui32GeometrySize);
        return DropAll(), 1;
    }
    if (!a_pStream->CheckCount(ui16FreeEdges, 4)) {
        RefuseCollisionRecord(a_pStream, kGroundRecord, "%u free edges do not fit in the stream", ui16FreeEdges);
        return DropAll(), 1;
    }
    CKFreeEdge* pFreeEdges = reinterpret_cast<CKFreeEdge*>(m_pGeometry + ui32Edges);
    if (ui16FreeEdges) a_pStream->ReadArray16(pFreeEdges, 2u * ui16FreeEdges);
    const uint16_t ui16HeightWalls = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return DropAll(), 1;
    if (ui32Walls + 12u * ui16HeightWalls > m_ui32GeometrySize) {
        RefuseCollisionRecord(a_pStream, kGroundRecord, "%u height walls do not fit in a geometry block of %u bytes",
                              ui16HeightWalls, m_ui32GeometrySize);
        return DropAll(), 1;
    }
    if (!a_pStream->CheckCount(ui16HeightWalls, 12)) {
        RefuseCollisionRecord(a_pStream, kGroundRecord, "%u height walls do not fit in the stream", ui16HeightWalls);
        return DropAll(), 1;
    }
    CKHeightWall* pHeightWalls = reinterpret_cast<CKHeightWall*>(m_pGeometry + ui32Walls);
    // Each height wall takes 12 bytes, two 16-bit vertex numbers and two 32-bit heights, so it is
    // read in two steps of different width.
    for (uint16_t i = 0; i < ui16HeightWalls; ++i) {
        a_pStream->ReadArray16(&pHeightWalls[i].m_ui16A, 2);
        a_pStream->ReadArray32(&pHeightWalls[i].m_fHeightA, 2);
    }
    m_fWallReach = a_pStream->ReadF32();
    m_fFurtherValue = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return DropAll(), 1;
    // GatherBorderEdges uses these numbers as vertex indices without a test, so a bad one has to
    // be refused here. The message names the larger of the two: an edge 2 to 9 in a mesh of 8
    // vertices is reported as vertex 9 of 8.
    for (uint16_t i = 0; i < ui16FreeEdges; ++i)
        if (pFreeEdges[i].m_ui16A >= m_ui16VertexCount || pFreeEdges[i].m_ui16B >= m_ui16VertexCount) {
            RefuseCollisionRecord(a_pStream, kGroundRecord, "free edge %u names vertex %u of %u", i,
                                  std::max(pFreeEdges[i].m_ui16A, pFreeEdges[i].m_ui16B), m_ui16VertexCount);
            return DropAll(), 1;
        }
    for (uint16_t i = 0; i < ui16HeightWalls; ++i)
        if (pHeightWalls[i].m_ui16A >= m_ui16VertexCount || pHeightWalls[i].m_ui16B >= m_ui16VertexCount) {
            RefuseCollisionRecord(a_pStream, kGroundRecord, "height wall %u names vertex %u of %u", i,
                                  std::max(pHeightWalls[i].m_ui16A, pHeightWalls[i].m_ui16B), m_ui16VertexCount);
            return DropAll(), 1;
        }
    m_pFreeEdges = ui16FreeEdges ? pFreeEdges : nullptr;
    m_pHeightWalls = ui16HeightWalls ? pHeightWalls : nullptr;
    m_ui16FreeEdgeCount = ui16FreeEdges;
    m_ui16HeightWallCount = ui16HeightWalls;
    // Without memory for the tree the queries walk the triangles: the same answers, slower.
    m_Tree.Build(GetVertices(), m_pTriangles, m_ui16TriangleCount);
    return 1;
}

int CGround::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) a_pStream->WriteU32(m_ui32GeometrySize);
    // From here on the fields go out in the order in which Load reads them after the shared
    // record.
    a_pStream->WriteU16(m_ui16FreeEdgeCount);
    for (uint16_t i = 0; i < m_ui16FreeEdgeCount; ++i) {
        a_pStream->WriteU16(m_pFreeEdges[i].m_ui16A);
        a_pStream->WriteU16(m_pFreeEdges[i].m_ui16B);
    }
    a_pStream->WriteU16(m_ui16HeightWallCount);
    for (uint16_t i = 0; i < m_ui16HeightWallCount; ++i) {
        a_pStream->WriteU16(m_pHeightWalls[i].m_ui16A);
        a_pStream->WriteU16(m_pHeightWalls[i].m_ui16B);
        a_pStream->WriteF32(m_pHeightWalls[i].m_fHeightA);
        a_pStream->WriteF32(m_pHeightWalls[i].m_fHeightB);
    }
    a_pStream->WriteF32(m_fWallReach);
    a_pStream->WriteF32(m_fFurtherValue);
    return 1;
}

// Answers 1 for a message outside the two flag ranges and 0 for one it has handled. A null
// parameter counts as the value 0 and so clears the bit.
int CGround::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message < kMessageCollisionFlag || a_ui16Message >= kMessageSecondFlag + 16) return 1;
    const uint8_t ui8Value = a_pParam ? *static_cast<const uint8_t*>(a_pParam) : 0;
    // The low four bits of the message number choose the flag: 3 gives the mask 0x8.
    const uint16_t ui16Bit = static_cast<uint16_t>(1u << (a_ui16Message & 0xF));
    if (a_ui16Message < kMessageSecondFlag) {
        // Switches the ground like SetEnabled when n is 0, but leaves the cells' lists as they are.
        m_ui16CollisionFlags = static_cast<uint16_t>((m_ui16CollisionFlags & ~ui16Bit) | ((ui8Value & 1) ? ui16Bit : 0));
    } else if (ui8Value == 1) {
        // The second flags need the value to be exactly 1, while the collision flags look at its
        // lowest bit: a value of 3 sets a collision flag but clears a second flag.
        m_ui16SecondFlags |= ui16Bit;
    } else {
        m_ui16SecondFlags = static_cast<uint16_t>(m_ui16SecondFlags & ~ui16Bit);
    }
    return 0;
}

const CCollisionTriangle* CGround::GetTriangleRecord(int32_t a_i32Index) const {
    if (a_i32Index < 0 || a_i32Index >= m_ui16TriangleCount || !m_pTriangles) return nullptr;
    return &m_pTriangles[a_i32Index];
}

bool CGround::ContainsXZ(const CVector3* a_pV0, const CVector3* a_pV1, const CVector3* a_pV2,
                         const CVector3* a_pPoint) {
    return triangle_tests::HoldsXZ(*a_pV0, *a_pV1, *a_pV2, *a_pPoint);
}

// The winding decides the side: (0,0,0), (0,0,1), (1,0,0) gives a normal straight up, and swapping
// the last two turns it down. SurfaceHeight gives the same result for both, as the sign cancels in
// its quotient.
void CGround::TriangleNormal(const CVector3* a_pV0, const CVector3* a_pV1, const CVector3* a_pV2, CVector3* a_pOut) {
    CVector3 e1, e2;
    Vector3Subtract(&e1, a_pV1, a_pV0);
    Vector3Subtract(&e2, a_pV2, a_pV0);
    Vector3Cross(a_pOut, &e1, &e2);
    Vector3Normalize(a_pOut);
}

// Solves the plane through the vertex for y at the point's x and z. With the vertex at (0,2,0),
// the normal (0.6,0.8,0) and a point at x = 4, the height is 2 - 4 * 0.6 / 0.8 = -1.
float CGround::SurfaceHeight(const CVector3* a_pVertex, const CVector3* a_pNormal, const CVector3* a_pPoint) {
    // A vertical triangle has no single height there and would divide by zero. Giving back the
    // point's own y makes the gap 0, which QueryTriangle takes as on the surface.
    if (a_pNormal->y == 0.0f) return a_pPoint->y;
    return a_pVertex->y -
           ((a_pPoint->x - a_pVertex->x) * a_pNormal->x + (a_pPoint->z - a_pVertex->z) * a_pNormal->z) / a_pNormal->y;
}

// Classes the gap from the point up to the surface. With a snap tolerance of 0.1 and a climb
// tolerance of 0.5, a point at y = 1 snaps to a surface at 1.05, climbs to one at 1.3 and is
// refused at 1.6. A refusal leaves the contact unwritten.
bool CGround::QueryTriangle(int32_t a_i32Index, const CVector3* a_pNormal, const CKCollisionFilter* a_pFilter,
                            CKGroundContact* a_pContact, const CVector3* a_pPoint, bool a_bKeepClimb) const {
    const CVector3* pVertices = GetVertices();
    const CVector3& v2 = pVertices[m_pTriangles[a_i32Index].m_aui16Vertex[2]];
    const float fHeight = SurfaceHeight(&v2, a_pNormal, a_pPoint);
    const float fAbove = fHeight - a_pPoint->y;
    int32_t i32State;
    float fDistance = fAbove;
    // With a_bKeepClimb, a contact that is already climbing does not change to snap as the gap
    // closes: a gap of 0.05 in the example above stays a climb until the point reaches the
    // surface.
    if (fAbove <= 0.0f) {
        i32State = CKGroundContact::STATE_ON_OR_ABOVE;
        fDistance = -fAbove;
    } else if (fAbove <= a_pFilter->m_fSnapTolerance &&
               !(a_bKeepClimb && a_pContact->m_i32State == CKGroundContact::STATE_CLIMB &&
                 fAbove <= a_pFilter->m_fClimbTolerance)) {
        i32State = CKGroundContact::STATE_SNAP;
    } else if (fAbove <= a_pFilter->m_fClimbTolerance) {
        i32State = CKGroundContact::STATE_CLIMB;
    } else {
        return false;
    }
    a_pContact->m_i32State = i32State;
    // The point is lifted a little off the surface, but the distance is measured to the surface
    // itself.
    a_pContact->m_Point = {a_pPoint->x, fHeight + kContactLift, a_pPoint->z};
    a_pContact->m_fDistance = fDistance;
    return true;
}

// Where triangles overlap in x and z, the first in stored order wins, not the nearest in height.
// The normal is written just when a triangle is found; otherwise the answer is -1.
int32_t CGround::FirstTriangleOver(const CCollisionObject* a_pMesh, const CVector3* a_pPoint, CVector3* a_pNormal) {
    const CVector3* pVertices = a_pMesh->GetVertices();
    for (uint16_t i = 0; i < a_pMesh->m_ui16TriangleCount; ++i) {
        const CCollisionTriangle& triangle = a_pMesh->m_pTriangles[i];
        const CVector3* v0 = &pVertices[triangle.m_aui16Vertex[0]];
        const CVector3* v1 = &pVertices[triangle.m_aui16Vertex[1]];
        const CVector3* v2 = &pVertices[triangle.m_aui16Vertex[2]];
        if (!ContainsXZ(v0, v1, v2, a_pPoint)) continue;
        TriangleNormal(v0, v1, v2, a_pNormal);
        return i;
    }
    return -1;
}

int32_t CGround::FindTriangleOver(const CVector3* a_pPoint, CVector3* a_pNormal) const {
    int32_t i32Triangle;
    // False means that the tree could not answer, so the mesh is walked. True with a negative
    // index is a real answer: no triangle lies over the point, and the normal stays unset.
    if (!m_Tree.FirstTriangleOver(GetVertices(), m_pTriangles, *a_pPoint, &i32Triangle))
        return FirstTriangleOver(this, a_pPoint, a_pNormal);
    if (i32Triangle >= 0) {
        const CVector3* pVertices = GetVertices();
        const uint16_t* pIndex = m_pTriangles[i32Triangle].m_aui16Vertex;
        TriangleNormal(&pVertices[pIndex[0]], &pVertices[pIndex[1]], &pVertices[pIndex[2]], a_pNormal);
    }
    return i32Triangle;
}

bool CGround::Query(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact, const CVector3* a_pPoint) {
    // The first triangle over the point decides, even when its surface is out of reach.
    CVector3 normal;
    const int32_t i32Triangle = FindTriangleOver(a_pPoint, &normal);
    if (i32Triangle < 0) return false;
    // The result is put together in a copy and handed over whole once the triangle is accepted.
    // Fields that are not set here keep the values the caller had in the contact.
    CKGroundContact found = *a_pContact;
    if (!QueryTriangle(i32Triangle, &normal, a_pFilter, &found, a_pPoint, false)) return false;
    found.m_pGround = this;
    found.m_i32Triangle = i32Triangle;
    found.m_Normal = normal;
    *a_pContact = found;
    return true;
}

bool CGround::QueryCachedTriangle(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                                  const CVector3* a_pPoint, bool a_bKeepClimb) const {
    // The contact must come from this ground: its index is tested against this mesh's count alone,
    // and its stored normal is used as it is. Once the point has left the triangle in x and z, the
    // cached answer fails.
    const CCollisionTriangle* pTriangle = GetTriangleRecord(a_pContact->m_i32Triangle);
    if (!pTriangle) return false;
    const CVector3* pVertices = GetVertices();
    if (!ContainsXZ(&pVertices[pTriangle->m_aui16Vertex[0]], &pVertices[pTriangle->m_aui16Vertex[1]],
                    &pVertices[pTriangle->m_aui16Vertex[2]], a_pPoint))
        return false;
    return QueryTriangle(a_pContact->m_i32Triangle, &a_pContact->m_Normal, a_pFilter, a_pContact, a_pPoint,
                         a_bKeepClimb);
}

bool CGround::QueryCached(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact, const CVector3* a_pPoint) {
    return QueryCachedTriangle(a_pFilter, a_pContact, a_pPoint, false);
}

bool CGround::RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    if (!m_Box.IntersectsSegment(&a_pRay->m_Origin, &a_pRay->m_Delta)) return false;
    return RayCastInFrame(a_pRay, a_pHit, a_ui8Cull);
}

bool CGround::RayCastInFrame(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
    // The search starts from the distance already in the hit, so a triangle has to beat what
    // earlier objects left there.
    float fDistance = a_pHit->m_fDistance;
    int32_t i32Index = -1;
    bool bImproved = false;
    // The margins widen each triangle slightly, so a ray through an edge shared by two triangles
    // does not slip between them: u = -0.000005 still counts as inside. When the tree gives no
    // answer, the walk below uses the same margins.
    if (!m_Tree.RayCast(GetVertices(), m_pTriangles, *a_pRay, a_ui8Cull, -kRayMargin, 1.0f + kRayMargin, &fDistance,
                        &i32Index, &bImproved))
        return RayCastTrianglesInFrame(a_pRay, a_pHit, a_ui8Cull, -kRayMargin, 1.0f + kRayMargin);
    if (!bImproved) return false;
    a_pHit->m_fDistance = fDistance;
    a_pHit->m_i32Index = i32Index;
    a_pHit->m_pObject = this;
    return true;
}

void CGround::GatherSweepEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                               const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull) {
    GatherBorderEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, a_fRadius, a_ui8Cull, true, nullptr);
}

void CGround::GatherSegmentEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                 const CAxisAlignedBox* a_pBox, uint8_t a_ui8Cull) {
    GatherBorderEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, 0.0f, a_ui8Cull, false, nullptr);
}

// Appends to a_pEdges from *a_pCount on, so several grounds can fill one array, which must have
// room for kMaxWallEdges entries. A null a_pToWorld means that the vertices are already in world
// space; the box and the segment must be in world space in both cases.
void CGround::GatherBorderEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull, bool a_bSweep,
                                const CMatrix* a_pToWorld) const {
    CAxisAlignedBox box = *a_pBox;
    if (a_bSweep) {
        box.m_Min.x -= kSweepWiden;
        box.m_Min.z -= kSweepWiden;
        box.m_Max.x += kSweepWiden;
        box.m_Max.z += kSweepWiden;
    }
    const CVector3* pVertices = GetVertices();
    uint32_t ui32Count = *a_pCount;
    const uint32_t ui32Edges = static_cast<uint32_t>(m_ui16FreeEdgeCount) + m_ui16HeightWallCount;
    // One index runs over both lists, free edges first: with 3 free edges, k = 3 is height wall 0.
    // When the array is full, the remaining edges are left out.
    for (uint32_t k = 0; k < ui32Edges && ui32Count < kMaxWallEdges; ++k) {
        const bool bWall = k >= m_ui16FreeEdgeCount;
        const CKHeightWall* pWall = bWall ? &m_pHeightWalls[k - m_ui16FreeEdgeCount] : nullptr;
        const uint16_t ui16A = bWall ? pWall->m_ui16A : m_pFreeEdges[k].m_ui16A;
        const uint16_t ui16B = bWall ? pWall->m_ui16B : m_pFreeEdges[k].m_ui16B;
        CVector3 a = pVertices[ui16A], b = pVertices[ui16B];
        if (a_pToWorld) {
            a_pToWorld->TransformPoints(&a, &a, 1);
            a_pToWorld->TransformPoints(&b, &b, 1);
        }
        // This compares the edge's bounding rectangle with the box, so a slanted edge may be kept
        // although it passes a corner without touching.
        if (std::max(a.x, b.x) < box.m_Min.x || std::min(a.x, b.x) > box.m_Max.x || std::max(a.z, b.z) < box.m_Min.z ||
            std::min(a.z, b.z) > box.m_Max.z)
            continue;
        if (bWall) {
            // The heights are added to y after the move to world space, so a tilted node does not
            // tilt them. The low and high ends look at all four values because a height may be
            // negative.
            const float fTopA = a.y + pWall->m_fHeightA, fTopB = b.y + pWall->m_fHeightB;
            const float fLow = std::min(std::min(a.y, fTopA), std::min(b.y, fTopB));
            const float fHigh = std::max(std::max(a.y, fTopA), std::max(b.y, fTopB));
            if (fHigh < box.m_Min.y || fLow > box.m_Max.y) continue;
        } else if (std::min(a.y, b.y) > box.m_Max.y) {
            continue;  // a free edge's wall reaches up without limit
        }
        const float fDx = b.x - a.x, fDz = b.z - a.z;
        // The sum is the segment's direction along the edge normal (fDz, -fDx). For an edge
        // running towards +z the normal points to +x, so a segment going to +x comes from behind
        // and is dropped, while one going to -x or parallel to the edge is kept.
        if (a_ui8Cull && fDz * a_pSegment->m_Delta.x - fDx * a_pSegment->m_Delta.z > 0.0f) continue;
        CKWallEdge& edge = a_pEdges[ui32Count++];
        edge = CKWallEdge{};
        edge.m_fOriginX = a.x;
        edge.m_fOriginZ = a.z;
        edge.m_fDeltaX = fDx;
        edge.m_fDeltaZ = fDz;
        // E1 stands for the end b and E2 for the start a, the reverse of the reading order; bases,
        // heights and end points must keep to the same pairing.
        edge.m_fBaseE1 = b.y;
        edge.m_fBaseE2 = a.y;
        edge.m_ui8HasHeight = bWall ? 1 : 0;
        if (bWall) {
            edge.m_fHeightE1 = pWall->m_fHeightB;
            edge.m_fHeightE2 = pWall->m_fHeightA;
        }
        if (a_bSweep) {
            edge.m_fE1X = b.x;
            edge.m_fE1Z = b.z;
            edge.m_fE2X = a.x;
            edge.m_fE2Z = a.z;
            float fNx = fDz, fNz = -fDx;
            const float fLength = FastSqrt(fDx * fDx + fDz * fDz);
            // An edge whose ends share x and z has no length here. Its normal stays zero, and the
            // origin below is then not moved.
            if (fLength != 0.0f) {
                fNx /= fLength;
                fNz /= fLength;
            }
            edge.m_fNormalX = fNx;
            edge.m_fNormalZ = fNz;
            // The line is pushed out by the radius, so the sweep can treat the moving circle as a
            // point. For an edge from (0,0) to (0,2) and a radius of 0.5, the normal is (1,0) and
            // the origin becomes (0.5,0), while E1 and E2 keep the true ends.
            edge.m_fOriginX = a.x + a_fRadius * fNx;
            edge.m_fOriginZ = a.z + a_fRadius * fNz;
        }
    }
    *a_pCount = ui32Count;
}
