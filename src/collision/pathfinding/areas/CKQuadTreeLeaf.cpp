/*
 * Keeps a list of area indices for one quadtree square and picks from it the area under a cell.
 * Loading checks each index before storing it; searching tests the listed areas' boxes against one
 * probe point and stops at the first that holds it. An empty list answers -1.
 */
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadTreeLeaf);

namespace {
constexpr const char* kPFLeafRecord = "path-finding quadtree leaf";
}

CKQuadTreeLeaf::~CKQuadTreeLeaf() { m_Indices.Clear(); }

void CKQuadTreeLeaf::Release() { m_Indices.Clear(); }

int CKQuadTreeLeaf::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_Indices.Clear();
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return 1;
    if (!a_pStream->CheckCount(ui32Count, 2)) {
        RefuseCollisionRecord(a_pStream, kPFLeafRecord, "%u area indices do not fit in what is left of the stream",
                              ui32Count);
        return 1;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const uint16_t ui16Index = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) break;
        if (ui16Index >= kPFMaxGraphNodes) {
            RefuseCollisionRecord(a_pStream, kPFLeafRecord, "area index %u is past the %u areas a level may have",
                                  ui16Index, kPFMaxGraphNodes);
            break;
        }
        // The index itself sits in the value word, so there is no object behind an entry to free.
        // Pushing at the front decides priority: file indices 3, 7 are tried as 7, 3, and area 7
        // wins where both boxes hold the probe.
        if (!m_Indices.PushFront(reinterpret_cast<void*>(static_cast<uintptr_t>(ui16Index))).m_pCurrent) {
            RefuseCollisionRecord(a_pStream, kPFLeafRecord, "no list node for area index %u", i);
            break;
        }
    }
    if (a_pStream->HasReadError()) m_Indices.Clear();
    return 1;
}

int16_t CKQuadTreeLeaf::FindNode(int32_t a_i32Column, int32_t a_i32Row, float a_fHeight,
                                 CKPFGraphNode* const* a_ppNodes, uint32_t a_ui32NodeCount) const {
    // The nudge keeps the probe off the border shared with the neighbouring cell: with cells of
    // 0.5, column 4 probes x = 2.001 and column -3 probes x = -1.499.
    const CVector3 probe = {static_cast<float>(a_i32Column) * g_fPFCellSize + 0.001f, a_fHeight,
                            static_cast<float>(a_i32Row) * g_fPFCellSize + 0.001f};
    for (const CPtrList::Node* p = m_Indices.GetHead(); p; p = p->m_pNext) {
        const uint16_t ui16Index = IndexOf(p);
        if (ui16Index >= a_ui32NodeCount || !a_ppNodes[ui16Index]) continue;
        if (a_ppNodes[ui16Index]->m_Grid.m_Box.ContainsPoint(&probe)) return static_cast<int16_t>(ui16Index);
    }
    return -1;
}
