#pragma once
// A quadtree leaf: the indices of the areas that overlap its square, in the order
// opposite to the file. It answers by the cell's minimum corner nudged inward, so a
// point whose own position lies outside every listed box can still get the area that
// covers its cell's corner (Locate then refines with nested areas).
#include "collision/pathfinding/areas/CKQuadTreeNode.h"
#include "core/memory/CPtrList.h"

class CKQuadTreeLeaf : public CKQuadTreeNode {
    K_DECLARE_CLASS(CKQuadTreeLeaf, CKQuadTreeNode)
public:
    CKQuadTreeLeaf() = default;
    ~CKQuadTreeLeaf() override;
    // Returns the list's entries to the pool.
    void Release() override;
    // Kind 0: a count, then that many 16-bit area indices. More indices than the stream
    // holds, or an index a level cannot have (500 or more), is refused; the leaf keeps
    // none.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The first listed area whose box holds the cell's corner at that height.
    int16_t FindNode(int32_t a_i32Column, int32_t a_i32Row, float a_fHeight, CKPFGraphNode* const* a_ppNodes,
                     uint32_t a_ui32NodeCount) const override;
    static uint16_t IndexOf(const CPtrList::Node* a_pEntry) {
        return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(a_pEntry->m_Value));
    }

    CPtrList m_Indices;  // 16-bit area indices in the entries' value words
};
