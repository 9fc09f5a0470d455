#pragma once
// A ground that moves with a scene node: its mesh is in the node's frame, and once per
// synchronisation pass of its collision cell it takes the node's pose (world box and
// inverse matrix). Queries are answered in the local frame, so contacts on it are local
// to it; CKGroundContact::GetWorldPoint takes them back to world space.
#include "collision/grounds/CGround.h"

class CNode;

class CDynamicGround : public CGround {
    K_DECLARE_CLASS(CDynamicGround, CGround)
public:
    // Loaded objects synchronise at the first pass, whatever its stamp.
    static constexpr uint8_t kFreshStamp = 100;
    // Cleared at every pass; what sets it lies outside collision.
    static constexpr uint16_t kMovedBit = 0x20;

    CDynamicGround();
    ~CDynamicGround() override;

    // The ground's record, the local box, the owner node, the inverse matrix. An owner of
    // another kind is refused; a ground without one is kept but never synchronised nor
    // answers a query.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The ground's, then the local box, the owner node and the inverse matrix; the next
    // pass synchronises again.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The owner node's world matrix (null without a node).
    const CMatrix* GetMatrix() const override;
    const CMatrix* GetInverseMatrix() const override { return m_pInverse; }
    bool IsDynamicGround() const override { return true; }
    const CMatrix* GetInverseMovingMatrix() const override { return m_pInverse; }
    // The owner node: a branch, so riders go straight under it.
    CKObject* GetRideNode() const override;
    // Once per pass of its cells: clears the moved bit and, while enabled, takes the
    // node's pose (inverse matrix and world box). A disabled ground keeps its old pose.
    void SyncTransform(uint8_t a_ui8Stamp) override;
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override;
    void ReleaseData() override;

    // A contact in state 2 stays in state 2 within the snap tolerance.
    bool QueryCached(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                     const CVector3* a_pPoint) override;
    // Only points over the local box (and not below it by more than the climb tolerance).
    bool Query(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact, const CVector3* a_pPoint) override;
    // The edges carried to world space by the node's world matrix.
    void GatherSweepEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                          const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull) override;
    void GatherSegmentEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                            const CAxisAlignedBox* a_pBox, uint8_t a_ui8Cull) override;

    CNode* m_pOwner;
    CMatrix* m_pInverse;  // world to local, as of the last pass
    CAxisAlignedBox m_LocalBox;
    uint8_t m_ui8SyncStamp;
};
