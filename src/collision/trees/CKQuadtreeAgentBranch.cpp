/*
 * Keeps a branch's child list and computes its box as the union of the children's boxes. Load
 * reads the first child, and the other children join through AddChild as their own AfterLoad runs.
 * UpdateBounds then walks the sibling links, going down into dirty children before it uses their
 * boxes.
 */
#include "collision/trees/CKQuadtreeAgentBranch.h"

#include <cfloat>

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadtreeAgentBranch);

namespace {
constexpr const char* kBranchRecord = "quadtree agent branch";
}

CKQuadtreeAgentBranch::CKQuadtreeAgentBranch() : m_pFirstChild(nullptr) {}

int CKQuadtreeAgentBranch::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKQuadtreeAgent::Load(a_pStream, a_iKind);
    m_pFirstChild = StreamReadRecordRef<CKQuadtreeAgent>(a_pStream, kBranchRecord, "first child");
    if (!a_pStream->HasReadError() && (m_pFirstChild == this || m_pParent == this))
        RefuseCollisionRecord(a_pStream, kBranchRecord, "the branch names itself as its %s",
                              m_pFirstChild == this ? "first child" : "parent");
    if (a_pStream->HasReadError()) {
        // The base has already stored its links by now, so they are dropped along with the first
        // child.
        m_pFirstChild = nullptr;
        DropLinks();
    }
    return 1;
}

bool CKQuadtreeAgentBranch::HasChild(const CKQuadtreeAgent* a_pChild) const {
    for (const CKQuadtreeAgent* p = m_pFirstChild; p; p = p->m_pNext)
        if (p == a_pChild) return true;
    return false;
}

void CKQuadtreeAgentBranch::AddChild(CKQuadtreeAgent* a_pChild) {
    // The first child named by the record also arrives here from its own AfterLoad. Inserting it
    // again would make it its own next sibling and the walks would not end.
    if (HasChild(a_pChild)) return;
    // The list starts at a first child of this branch; one that belongs elsewhere gives
    // way (its own links stay with its parent).
    if (!m_pFirstChild || m_pFirstChild->m_pParent != this) {
        a_pChild->m_pNext = nullptr;
        m_pFirstChild = a_pChild;
        return;
    }
    // A new child goes in right behind the first one, so adding A and then B to a list that starts
    // with F gives F, B, A.
    a_pChild->m_pNext = m_pFirstChild->m_pNext;
    m_pFirstChild->m_pNext = a_pChild;
}

int CKQuadtreeAgentBranch::AfterLoad(int a_iKind) {
    // Runs before the base links this branch to its own parent. If a child has already taken the
    // place of the foreign one in AddChild, there is nothing left to drop.
    if (m_pFirstChild && m_pFirstChild->m_pParent != this) {
        ReportCollisionFault(kBranchRecord, "its first child belongs to another branch and is dropped");
        m_pFirstChild = nullptr;
    }
    return CKQuadtreeAgent::AfterLoad(a_iKind);
}

void CKQuadtreeAgentBranch::UpdateBounds() { UpdateBoundsAt(0); }

void CKQuadtreeAgentBranch::UpdateBoundsAt(uint32_t a_ui32Depth) {
    // Only a tree linked by hand past the load checks can go this deep.
    if (a_ui32Depth > kMaxDepth) return;
    // The limits start inside out so that the first child with a box replaces them. Children
    // spanning x 1 to 3 and 2 to 5 give 1 to 5.
    CVector2 min = {FLT_MAX, FLT_MAX};
    CVector2 max = {-FLT_MAX, -FLT_MAX};
    bool bUsed = false;
    for (CKQuadtreeAgent* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext) {
        if (pChild->m_ui8Dirty) pChild->UpdateBoundsAt(a_ui32Depth + 1);
        // The empty mark is the lowest float, so an empty child would drag the minimum down to it.
        if (pChild->IsEmpty()) continue;
        if (pChild->m_BoxMin.x < min.x) min.x = pChild->m_BoxMin.x;
        if (pChild->m_BoxMin.y < min.y) min.y = pChild->m_BoxMin.y;
        if (pChild->m_BoxMax.x > max.x) max.x = pChild->m_BoxMax.x;
        if (pChild->m_BoxMax.y > max.y) max.y = pChild->m_BoxMax.y;
        bUsed = true;
    }
    // With no child in use the branch itself becomes empty, and its parent skips it in turn.
    if (!bUsed) min = max = {kEmpty, kEmpty};
    m_BoxMin = min;
    m_BoxMax = max;
}
