#pragma once
// What characters stand on: a height field of upward-facing triangles in world space. A
// ground answers the point queries of the collision service (where the surface lies
// under, or just over, a point), ray casts, and hands the service its border edges,
// along which walls rise for moving bodies: the free edges of the walkable surface
// (unbounded upward) and its height walls (a vertical extent at each end).
#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CTriangleTree.h"
#include "collision/grounds/CollisionQueryRecords.h"

struct CKCollisionFilter;
struct CKGroundContact;

// An edge from vertex a to vertex b.
struct CKFreeEdge {
    uint16_t m_ui16A, m_ui16B;
};

// A wall standing on the edge a-b, from each vertex's y to y + its height.
struct CKHeightWall {
    uint16_t m_ui16A, m_ui16B;
    float m_fHeightA, m_fHeightB;
};

class CGround : public CCollisionObject, public CKGroundObject {
    K_DECLARE_CLASS(CGround, CCollisionObject)
public:
    // Contact points are lifted this far above the surface.
    static constexpr float kContactLift = 0.001f;
    // Message families: 0x0b00 + n sets or clears collision flag bit n, 0x0b10 + n second flag bit n.
    static constexpr uint16_t kMessageCollisionFlag = 0x0b00;
    static constexpr uint16_t kMessageSecondFlag = 0x0b10;

    CGround();

    // The mesh record, then the free edges, the height walls (both kept in the geometry
    // block after the triangles), the wall reach and the further value. An edge naming a
    // vertex past the count, or counts the block does not hold, is refused with nothing kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the block size; any kind: the edges, the walls, the reach and the further value.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Consumes the flag messages (answers 0); leaves every other (answers 1).
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override;
    uint32_t GetGroundCollisionFlags() const override { return m_ui16CollisionFlags; }
    void ReleaseData() override;

    // The contact names this ground and a valid triangle: only that triangle is tested,
    // with the contact's normal. Writes state, point and distance.
    virtual bool QueryCached(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                             const CVector3* a_pPoint);
    // The first triangle (stored order) whose x-z projection holds the point decides:
    // true and the whole contact written when the surface lies within the filter's window.
    virtual bool Query(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact, const CVector3* a_pPoint);
    // Appends the border edges a body swept by the segment with this radius may meet, as
    // complete candidates offset by the radius; stops at kMaxWallEdges.
    virtual void GatherSweepEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                  const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull);
    // The same for a point: origin, delta, bases and heights only.
    virtual void GatherSegmentEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                                    const CAxisAlignedBox* a_pBox, uint8_t a_ui8Cull);

    // CKGroundObject.
    uint8_t GetGroundFlags() const override { return m_ui8Extra; }
    uint16_t GetSurfaceFlags() const override { return m_ui16SecondFlags; }
    const CMatrix* GetMovingMatrix() const override { return GetMatrix(); }
    const CCollisionTriangle* GetTriangleRecord(int32_t a_i32Index) const override;

    float m_fWallReach;     // added to the box bottom by the wall gathers
    float m_fFurtherValue;  // kept and saved
    CKFreeEdge* m_pFreeEdges;
    CKHeightWall* m_pHeightWalls;
    uint16_t m_ui16FreeEdgeCount;
    uint16_t m_ui16HeightWallCount;

    // Whether the point lies over the triangle in the x-z plane (edges included).
    static bool ContainsXZ(const CVector3* a_pV0, const CVector3* a_pV1, const CVector3* a_pV2,
                           const CVector3* a_pPoint);
    // The triangle's normal, unit unless it has no length.
    static void TriangleNormal(const CVector3* a_pV0, const CVector3* a_pV1, const CVector3* a_pV2, CVector3* a_pOut);
    // The height of the plane through the vertex with this normal at the point's x and z.
    static float SurfaceHeight(const CVector3* a_pVertex, const CVector3* a_pNormal, const CVector3* a_pPoint);
    // The first triangle of the mesh (stored order) over the point in the x-z plane, and
    // its unit normal; -1 when none is. Walks every triangle.
    static int32_t FirstTriangleOver(const CCollisionObject* a_pMesh, const CVector3* a_pPoint, CVector3* a_pNormal);

    // The tree over the triangles, built at load; the queries answer through it exactly as
    // the walk over every triangle would.
    const CTriangleTree& GetTriangleTree() const { return m_Tree; }

protected:
    // FirstTriangleOver through the tree when it can answer.
    int32_t FindTriangleOver(const CVector3* a_pPoint, CVector3* a_pNormal) const;
    // The ground's segment test (widened margins) on a ray in the mesh's frame, box test done.
    bool RayCastInFrame(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull);
    // The point query on one triangle with a known normal, all in the mesh's frame. With
    // a_bKeepClimb a contact already in state 2 stays in state 2 within the snap tolerance.
    // Writes state, point and distance.
    bool QueryTriangle(int32_t a_i32Index, const CVector3* a_pNormal, const CKCollisionFilter* a_pFilter,
                       CKGroundContact* a_pContact, const CVector3* a_pPoint, bool a_bKeepClimb) const;
    // The cached query in the mesh's frame: the contact's triangle and normal.
    bool QueryCachedTriangle(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                             const CVector3* a_pPoint, bool a_bKeepClimb) const;
    // Both gathers; the edges' ends are carried to world space by the matrix when given.
    void GatherBorderEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                           const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull, bool a_bSweep,
                           const CMatrix* a_pToWorld) const;

private:
    CTriangleTree m_Tree;
};
