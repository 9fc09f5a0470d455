/*
 * Reads the inner nodes of the path-finding quadtree and walks from one of them down to the leaf
 * that covers a cell. Loading fills the four child pointers and the split; once the level is
 * loaded, a second pass drops the children of a branch whose subtree fails the check. Searches
 * then follow the pointers without changing them. The root reuses both the record reader and the
 * descent.
 */
#include "collision/pathfinding/areas/CKQuadTreeBranch.h"

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/areas/CKQuadTreeRoot.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadTreeBranch);

namespace {
constexpr const char* kPFBranchRecord = "path-finding quadtree branch";
// How many nodes one soundness check visits at most; a tree that shares its subtrees
// can be far larger than its objects, and the searches stay bounded anyway.
constexpr uint32_t kPFTreeCheckBudget = 4096;
}  // namespace

CKQuadTreeBranch::CKQuadTreeBranch() : m_apChildren{}, m_i32SplitColumn(0), m_i32SplitRow(0) {}

void CKQuadTreeBranch::LoadBranch(CKStream* a_pStream, const char* a_szRecord) {
    for (CKQuadTreeNode*& pChild : m_apChildren) pChild = nullptr;
    // The references go into a local array first, so a record that fails or is refused leaves the
    // members null, and a search that meets a null child answers -1.
    CKQuadTreeNode* apChildren[4];
    for (CKQuadTreeNode*& pChild : apChildren) pChild =
        StreamReadRecordRef<CKQuadTreeNode>(a_pStream, a_szRecord, "child");
    m_i32SplitColumn = a_pStream->ReadI32();
    m_i32SplitRow = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return;
    for (CKQuadTreeNode* pChild : apChildren) {
        if (pChild == this || (pChild && pChild->IsKindOf(CKQuadTreeRoot::kClassId))) {
            RefuseCollisionRecord(a_pStream, a_szRecord, "a child is %s",
                                  pChild == this ? "the branch itself" : "the root of the tree");
            return;
        }
    }
    for (int i = 0; i < 4; ++i) m_apChildren[i] = apChildren[i];
}

int CKQuadTreeBranch::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    LoadBranch(a_pStream, kPFBranchRecord);
    return 1;
}

// Walks the branches below with an explicit stack. A loop through this branch shows up as pChild
// == this; a loop further down does not, but gains one depth per turn until it passes 64. If the
// visit budget runs out first, the tree counts as sound.
bool CKQuadTreeBranch::IsTreeSound() const {
    struct Entry {
        const CKQuadTreeBranch* m_pBranch;
        uint32_t m_ui32Depth;
    };
    Entry aStack[4 * kMaxDepth + 4];
    uint32_t ui32Top = 0, ui32Visited = 0;
    aStack[ui32Top++] = {this, 0};
    while (ui32Top && ui32Visited++ < kPFTreeCheckBudget) {
        const Entry entry = aStack[--ui32Top];
        for (CKQuadTreeNode* pChild : entry.m_pBranch->m_apChildren) {
            if (!pChild || !pChild->IsKindOf(CKQuadTreeBranch::kClassId)) continue;
            if (pChild == this || entry.m_ui32Depth + 1 > kMaxDepth) return false;
            // Depth first keeps the stack within four entries per level.
            aStack[ui32Top++] = {static_cast<const CKQuadTreeBranch*>(pChild), entry.m_ui32Depth + 1};
        }
    }
    return true;
}

// The check waits until here because a child's own child pointers are filled by that child's Load.
// Dropping the children only nulls the pointers; the nodes belong to the level.
int CKQuadTreeBranch::AfterLoad(int a_iKind) {
    if (!IsTreeSound()) {
        ReportCollisionFault(kPFBranchRecord, "the tree below it loops or runs deeper than %u branches; its children are dropped",
                             kMaxDepth);
        for (CKQuadTreeNode*& pChild : m_apChildren) pChild = nullptr;
    }
    return CKQuadTreeNode::AfterLoad(a_iKind);
}

int16_t CKQuadTreeBranch::FindNode(int32_t a_i32Column, int32_t a_i32Row, float a_fHeight,
                                   CKPFGraphNode* const* a_ppNodes, uint32_t a_ui32NodeCount) const {
    const CKQuadTreeNode* pNode = this;
    // A loop instead of recursion: nested branches are stepped through here, and the first node
    // that is no branch answers through its own FindNode.
    for (uint32_t ui32Depth = 0; ui32Depth <= kMaxDepth; ++ui32Depth) {
        if (!pNode->IsKindOf(CKQuadTreeBranch::kClassId))
            return pNode->FindNode(a_i32Column, a_i32Row, a_fHeight, a_ppNodes, a_ui32NodeCount);
        pNode = static_cast<const CKQuadTreeBranch*>(pNode)->ChildFor(a_i32Column, a_i32Row);
        if (!pNode) return -1;
    }
    return -1;
}
