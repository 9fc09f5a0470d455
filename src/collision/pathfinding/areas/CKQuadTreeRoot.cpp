/*
 * Turns a world point into an absolute cell and starts the quadtree descent if that cell lies
 * inside the tree's extent. The extent is centred on the split from the branch part of the record,
 * and the two half sizes follow it in the stream. A failed read resets them all, and with half
 * sizes of 0 the extent is empty, so each point answers -1.
 */
#include "collision/pathfinding/areas/CKQuadTreeRoot.h"

#include <cmath>

#include "collision/pathfinding/PFCellSize.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadTreeRoot);

namespace {
constexpr const char* kPFRootRecord = "path-finding quadtree root";

// floor(a_f) as a whole number; values no level reaches are held at the int32 range.
int64_t RootFloorToCell(float a_f) {
    // Floor and a plain cast differ below zero: -0.5 gives cell -1, where a cast would give 0. The
    // negated test below also sends a NaN to INT32_MIN.
    const double d = std::floor(static_cast<double>(a_f));
    if (!(d > -2147483648.0)) return INT32_MIN;
    if (d > 2147483647.0) return INT32_MAX;
    return static_cast<int64_t>(d);
}
}  // namespace

CKQuadTreeRoot::CKQuadTreeRoot() : m_i32HalfWidth(0), m_i32HalfDepth(0) {}

void CKQuadTreeRoot::Release() {
    for (CKQuadTreeNode*& pChild : m_apChildren) pChild = nullptr;
    m_i32SplitColumn = m_i32SplitRow = m_i32HalfWidth = m_i32HalfDepth = 0;
}

int CKQuadTreeRoot::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    LoadBranch(a_pStream, kPFRootRecord);
    m_i32HalfWidth = a_pStream->ReadI32();
    m_i32HalfDepth = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) Release();
    return 1;
}

int16_t CKQuadTreeRoot::FindNode(const CVector3* a_pPoint, CKPFGraphNode* const* a_ppNodes,
                                 uint32_t a_ui32NodeCount) const {
    const int64_t i64Column = RootFloorToCell(a_pPoint->x * g_fPFInvCellSize);
    const int64_t i64Row = RootFloorToCell(a_pPoint->z * g_fPFInvCellSize);
    // The sums are 64-bit because centre plus or minus half may leave the int32 range. With split
    // column 10 and half width 4, columns 6 to 13 pass and 14 answers -1.
    if (i64Column < static_cast<int64_t>(m_i32SplitColumn) - m_i32HalfWidth ||
        i64Column >= static_cast<int64_t>(m_i32SplitColumn) + m_i32HalfWidth ||
        i64Row < static_cast<int64_t>(m_i32SplitRow) - m_i32HalfDepth ||
        i64Row >= static_cast<int64_t>(m_i32SplitRow) + m_i32HalfDepth)
        return -1;
    return CKQuadTreeBranch::FindNode(static_cast<int32_t>(i64Column), static_cast<int32_t>(i64Row), a_pPoint->y,
                                      a_ppNodes, a_ui32NodeCount);
}
