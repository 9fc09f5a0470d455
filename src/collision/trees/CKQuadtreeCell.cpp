/*
 * Loads one quadtree cell: its references, rectangle, tree, four children and counted items. The
 * tree link is the way by which an agent that names this cell reaches the quadtree's dirty flags.
 * A failed read, a cell that is its own child or a refused item array ends in Clear, which frees
 * the items and nulls the links.
 */
#include "collision/trees/CKQuadtreeCell.h"

#include "collision/trees/CKQuadtree.h"
#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadtreeCell);

namespace {
constexpr const char* kCellRecord = "quadtree cell";
}

CKQuadtreeCell::CKQuadtreeCell()
    : m_pFirst(nullptr),
      m_pSecond(nullptr),
      m_Rect{{0.0f, 0.0f}, {0.0f, 0.0f}},
      m_pTree(nullptr),
      m_pFurther(nullptr),
      m_apChildren{nullptr, nullptr, nullptr, nullptr} {}

CKQuadtreeCell::~CKQuadtreeCell() { Release(); }

void CKQuadtreeCell::Release() { ReleaseRecordArray(m_Items); }

void CKQuadtreeCell::Clear() {
    Release();
    m_pFirst = m_pSecond = m_pFurther = nullptr;
    m_pTree = nullptr;
    for (CKQuadtreeCell*& pChild : m_apChildren) pChild = nullptr;
}

int CKQuadtreeCell::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_pFirst = StreamReadRecordRef<CKObject>(a_pStream, kCellRecord, "first");
    m_pSecond = StreamReadRecordRef<CKObject>(a_pStream, kCellRecord, "second");
    // Four floats fill both corner pairs in one read, so the rectangle must stay two adjacent
    // pairs.
    a_pStream->ReadArray32(&m_Rect, 4);
    m_pTree = StreamReadRecordRef<CKQuadtree>(a_pStream, kCellRecord, "tree");
    m_pFurther = StreamReadRecordRef<CKObject>(a_pStream, kCellRecord, "further");
    // The loop variable is a reference to the slot, so the assignment lands in the array itself.
    for (CKQuadtreeCell*& pChild : m_apChildren)
        pChild = StreamReadRecordRef<CKQuadtreeCell>(a_pStream, kCellRecord, "child");
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return Clear(), 1;
    // This catches a direct self-link; a loop through other cells is not looked for.
    for (CKQuadtreeCell* pChild : m_apChildren)
        if (pChild == this) {
            RefuseCollisionRecord(a_pStream, kCellRecord, "the cell names itself as its child");
            return Clear(), 1;
        }
    if (!ReadCountedArray(a_pStream, m_Items, ui32Count, kCellRecord, "items")) Clear();
    return 1;
}
