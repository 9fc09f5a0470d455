#pragma once
// The root of the path-finding quadtree, embedded in the path-finding service and read
// as part of its level record: a branch whose split column and row are the centre of the
// whole tree, and the tree's half width and half depth in cells. Locate calls
// FindNode (point, ...) when it has no usable hint.
#include "collision/pathfinding/areas/CKQuadTreeBranch.h"
#include "core/math/CVector3.h"

class CKQuadTreeRoot : public CKQuadTreeBranch {
    K_DECLARE_CLASS(CKQuadTreeRoot, CKQuadTreeBranch)
public:
    static constexpr uint32_t kRecordSize = 32;

    CKQuadTreeRoot();
    // Clears the four children (the level destroys them) and the four numbers.
    void Release() override;
    // Kind 0: the branch record, the half width and the half depth.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Cells in [centre - half, centre + half) on both axes descend; others answer -1.
    int16_t FindNode(const CVector3* a_pPoint, CKPFGraphNode* const* a_ppNodes, uint32_t a_ui32NodeCount) const;
    using CKQuadTreeBranch::FindNode;

    int32_t m_i32HalfWidth;
    int32_t m_i32HalfDepth;
};
