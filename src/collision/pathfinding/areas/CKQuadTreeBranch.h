#pragma once
// A quadtree branch: four children split at a column and a row, in the order (below,
// below), (below, at or above), (at or above, below), (at or above, at or above) of
// (column, row).
#include "collision/pathfinding/areas/CKQuadTreeNode.h"

class CKQuadTreeBranch : public CKQuadTreeNode {
    K_DECLARE_CLASS(CKQuadTreeBranch, CKQuadTreeNode)
public:
    CKQuadTreeBranch();
    // Kind 0: four child references, the split column and row. A child that is no
    // quadtree node, the branch itself or the root is refused and the branch keeps none.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Once the level is loaded: a branch that leads back to itself, or a chain of branches
    // deeper than kMaxDepth below it, loses its children and is reported.
    int AfterLoad(int a_iKind) override;
    // Descends to the leaf of the cell; a chain deeper than kMaxDepth answers -1.
    int16_t FindNode(int32_t a_i32Column, int32_t a_i32Row, float a_fHeight, CKPFGraphNode* const* a_ppNodes,
                     uint32_t a_ui32NodeCount) const override;
    // The child that holds the cell.
    CKQuadTreeNode* ChildFor(int32_t a_i32Column, int32_t a_i32Row) const {
        const int iIndex = (a_i32Column < m_i32SplitColumn ? 0 : 2) + (a_i32Row < m_i32SplitRow ? 0 : 1);
        return m_apChildren[iIndex];
    }

    CKQuadTreeNode* m_apChildren[4];
    int32_t m_i32SplitColumn;
    int32_t m_i32SplitRow;

protected:
    // Reads the branch's own record under a_szRecord.
    void LoadBranch(CKStream* a_pStream, const char* a_szRecord);
    // Whether the tree below loops back to this branch or runs deeper than kMaxDepth.
    bool IsTreeSound() const;
};
