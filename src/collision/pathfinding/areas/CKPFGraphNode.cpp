/*
 * Loads a navigation area with its links and answers two lookups over them: the transition that
 * leads to a given node, and the nested area that holds a point. Load empties the node, then reads
 * grid, transitions and nested nodes in stream order; once the stream carries a read error the
 * later steps do no work and the node is emptied again. The node owns its pointer array, but not
 * the transitions the array points to.
 */
#include "collision/pathfinding/areas/CKPFGraphNode.h"

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKPFGraphNode);

namespace {
constexpr const char* kPFNodeRecord = "navigation node";
}

CKPFGraphNode::CKPFGraphNode() : m_ppTransitions(nullptr), m_ui16TransitionCount(0), m_ui16NodeIndex(0) {}

CKPFGraphNode::~CKPFGraphNode() { FreeLinks(); }

void CKPFGraphNode::FreeLinks() {
    m_NestedNodes.Clear();
    MemFree(m_ppTransitions);
    m_ppTransitions = nullptr;
    m_ui16TransitionCount = 0;
}

void CKPFGraphNode::Release() {
    FreeLinks();
    m_Grid.Release();
}

// Static so that CKPFGraphTransition can pass itself through the same rule. Without a saving
// manager nothing is registered and the answer is still 1.
int CKPFGraphNode::NotifyForSaving(CKObject* a_pObject, int a_iCode) {
    // The saving manager's own passes find the object already listed.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(a_pObject);
    return 1;
}

int CKPFGraphNode::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    m_Grid.Load(a_pStream, kPFNodeRecord);
    const uint32_t ui32Transitions = a_pStream->ReadU32();
    if (!a_pStream->HasReadError() && ui32Transitions) {
        // The count is kept in 16 bits, where 65536 would become 0, so larger ones are refused
        // before anything is allocated.
        if (ui32Transitions > 0xFFFF || !a_pStream->CheckCount(ui32Transitions, 4)) {
            RefuseCollisionRecord(a_pStream, kPFNodeRecord, "%u transitions do not fit in what is left of the stream",
                                  ui32Transitions);
        } else if (void* pBlock = MemAlloc(sizeof(CKPFGraphTransition*) * ui32Transitions)) {
            m_ppTransitions = static_cast<CKPFGraphTransition**>(pBlock);
            m_ui16TransitionCount = static_cast<uint16_t>(ui32Transitions);
            // After a failed reference the remaining entries stay unwritten; the Release at the
            // end drops the array without reading them.
            for (uint32_t i = 0; i < ui32Transitions && !a_pStream->HasReadError(); ++i)
                m_ppTransitions[i] = StreamReadRecordRef<CKPFGraphTransition>(a_pStream, kPFNodeRecord, "transition");
        } else {
            RefuseCollisionRecord(a_pStream, kPFNodeRecord, "no memory for %u transitions", ui32Transitions);
        }
    }
    const uint32_t ui32Nested = a_pStream->ReadU32();
    if (!a_pStream->HasReadError() && ui32Nested && !a_pStream->CheckCount(ui32Nested, 4))
        RefuseCollisionRecord(a_pStream, kPFNodeRecord, "%u nested nodes do not fit in what is left of the stream",
                              ui32Nested);
    for (uint32_t i = 0; i < ui32Nested && !a_pStream->HasReadError(); ++i) {
        CKPFGraphNode* pNested = StreamReadRecordRef<CKPFGraphNode>(a_pStream, kPFNodeRecord, "nested node");
        if (pNested == this) {
            RefuseCollisionRecord(a_pStream, kPFNodeRecord, "the node is nested in itself");
            break;
        }
        if (!a_pStream->HasReadError() && m_NestedNodes.PushFront(pNested).m_pCurrent == nullptr)
            RefuseCollisionRecord(a_pStream, kPFNodeRecord, "no list node for nested node %u", i);
    }
    if (a_pStream->HasReadError()) Release();
    return 1;
}

int32_t CKPFGraphNode::FindTransitionTo(const CKPFGraphNode* a_pNode) const {
    for (uint32_t i = 0; i < m_ui16TransitionCount; ++i)
        if (m_ppTransitions[i] && m_ppTransitions[i]->m_pTarget == a_pNode) return static_cast<int32_t>(i);
    return -1;
}

uint16_t CKPFGraphNode::FindNestedNode(const CVector3* a_pPoint) const {
    uint16_t ui16Result = m_ui16NodeIndex;
    for (const CPtrList::Node* p = m_NestedNodes.GetHead(); p; p = p->m_pNext) {
        const CKPFGraphNode* pNested = GetNestedNode(p);
        if (!pNested) continue;
        const CAxisAlignedBox& box = pNested->m_Grid.m_Box;
        // Ending the walk here relies on the list running from low floors to high ones, so the
        // file holds them from high to low. With floors at 0, 2 and 5 and a point at y = 3, the
        // third ends the walk; if the first two boxes both hold the point, the node with floor 2
        // wins as the later match.
        if (box.m_Min.y > a_pPoint->y) break;
        if (box.ContainsPoint(a_pPoint)) ui16Result = pNested->m_ui16NodeIndex;
    }
    return ui16Result;
}
