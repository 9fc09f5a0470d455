/*
 * Owns the level's navigation node array and carries it through loading, saving, restarting and
 * the per-frame update. Load fills a local array, checks it, and hands it to the members only at
 * the end, so the queries never see half a level. Each node stores its own place in the array,
 * which turns a node pointer into an index without a search. Travel slots hold such indices, so
 * dropping the array also resets every slot.
 */
#include "collision/pathfinding/CKSrvPathFinding.h"

#include <cmath>

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKSrvPathFinding);

CKSrvPathFinding* CKSrvPathFinding::Get() {
    return dynamic_cast<CKSrvPathFinding*>(CKYellowPages::GetSrvPathFinding());
}

namespace {
constexpr const char* kPFServiceRecord = "path-finding service";
}

CKSrvPathFinding::CKSrvPathFinding() : m_ppNodes(nullptr), m_ui16NodeCount(0), m_CurrentMover{} {
    InitPathFollowParams(&m_CurrentMover);
    m_i32Order = kOrder;
    CKYellowPages::SetSrvPathFinding(this);
}

// Frees only the array of pointers; the nodes it points to are not deleted here.
CKSrvPathFinding::~CKSrvPathFinding() {
    MemFree(m_ppNodes);
    if (CKYellowPages::GetSrvPathFinding() == this) CKYellowPages::SetSrvPathFinding(nullptr);
}

int CKSrvPathFinding::Init() {
    m_NodeSearch.Init();
    m_CellSearch.Init();
    return 1;
}

int CKSrvPathFinding::Shutdown() {
    m_NodeSearch.Shutdown();
    m_CellSearch.Shutdown();
    return 1;
}

void CKSrvPathFinding::Release() {
    MemFree(m_ppNodes);
    // With the count at zero, GetNode answers null for every index until Load sets a new array.
    m_ppNodes = nullptr;
    m_ui16NodeCount = 0;
    m_QuadTreeRoot.Release();
    // Requests name node indices of the level that goes away.
    ResetSearches();
}

int CKSrvPathFinding::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
    if (!pSaving) return 1;
    pSaving->RegisterObject(this);
    for (uint32_t i = 0; i < m_ui16NodeCount; ++i) pSaving->RegisterObject(m_ppNodes[i]);
    return 1;
}

int CKSrvPathFinding::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui16NodeCount);
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppNodes), m_ui16NodeCount);
    a_pStream->WriteF32(g_fPFCellSize);
    return 1;
}

int CKSrvPathFinding::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The old data goes before anything is read, so each early return below leaves the service
    // without nodes. Load answers 1 even then; failure shows in the stream's read error.
    Release();
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return 1;
    if (ui32Count > kPFMaxGraphNodes) {
        RefuseCollisionRecord(a_pStream, kPFServiceRecord, "%u navigation nodes, more than %u", ui32Count,
                              kPFMaxGraphNodes);
        return 1;
    }
    // Checked before the allocation, so a damaged count is refused while nothing has to be freed
    // yet.
    if (!a_pStream->CheckCount(ui32Count, 4)) {
        RefuseCollisionRecord(a_pStream, kPFServiceRecord,
                              "%u node references do not fit in what is left of the stream", ui32Count);
        return 1;
    }
    CKPFGraphNode** ppNodes = nullptr;
    if (ui32Count) {
        ppNodes = static_cast<CKPFGraphNode**>(MemAlloc(sizeof(CKPFGraphNode*) * ui32Count));
        if (!ppNodes) {
            RefuseCollisionRecord(a_pStream, kPFServiceRecord, "no memory for %u navigation nodes", ui32Count);
            return 1;
        }
    }
    // The loop stops at the first error and leaves the remaining entries unset, so the array may
    // be read only after another error check.
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        ppNodes[i] = StreamReadRecordRef<CKPFGraphNode>(a_pStream, kPFServiceRecord, "navigation node");
        // A null entry is refused because Restart and the queries use the array's nodes without a
        // null test.
        if (!ppNodes[i] && !a_pStream->HasReadError())
            RefuseCollisionRecord(a_pStream, kPFServiceRecord, "navigation node %u names no node", i);
    }
    if (!a_pStream->HasReadError()) m_QuadTreeRoot.Load(a_pStream, 0);
    const float fCellSize = a_pStream->ReadF32();
    // The reciprocal is tested too, because the queries multiply by it: a size of 1e-39 is
    // positive, but its inverse overflows a float.
    const bool bSizeUsable = fCellSize > 0.0f && std::isfinite(fCellSize) && std::isfinite(1.0f / fCellSize);
    if (!a_pStream->HasReadError() && !bSizeUsable)
        RefuseCollisionRecord(a_pStream, kPFServiceRecord, "cell size %g is not a positive size", fCellSize);
    // Every node learns its place; a node listed twice keeps only its last one.
    if (!a_pStream->HasReadError()) {
        for (uint32_t i = 0; i < ui32Count; ++i) ppNodes[i]->m_ui16NodeIndex = static_cast<uint16_t>(i);
        // A second pass finds duplicates: a node listed at 2 and 5 ends the first pass with index
        // 5, so the check at 2 fails.
        for (uint32_t i = 0; i < ui32Count; ++i)
            if (ppNodes[i]->m_ui16NodeIndex != i) {
                RefuseCollisionRecord(a_pStream, kPFServiceRecord, "navigation node %u is listed again as node %u", i,
                                      ppNodes[i]->m_ui16NodeIndex);
                break;
            }
    }
    if (a_pStream->HasReadError()) {
        MemFree(ppNodes);
        m_QuadTreeRoot.Release();
        return 1;
    }
    // The cell size is shared by all grids, so it changes only once the whole record has been
    // accepted.
    SetPFCellSize(fCellSize);
    m_ppNodes = ppNodes;
    m_ui16NodeCount = static_cast<uint16_t>(ui32Count);
    return 1;
}

void CKSrvPathFinding::Restart(int) {
    for (uint32_t i = 0; i < m_ui16NodeCount; ++i) {
        const CKPFGraphNode* pNode = m_ppNodes[i];
        for (uint32_t t = 0; t < pNode->m_ui16TransitionCount; ++t)
            if (CKPFGraphTransition* pTransition = pNode->m_ppTransitions[t]) pTransition->ResetOpenState();
    }
}

void CKSrvPathFinding::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (!m_aSlots[i].IsIdle()) ContinueSearch(i);
}

void CKSrvPathFinding::ResetSearches() {
    for (CKPFSearchSlot& slot : m_aSlots) slot.Reset();
}

int32_t CKSrvPathFinding::IndexOfNode(const CKPFGraphNode* a_pNode) const {
    // The range test must come before the array read. Comparing the pointer then rejects a node
    // whose stored index belongs to another node's place.
    if (!a_pNode || a_pNode->m_ui16NodeIndex >= m_ui16NodeCount || m_ppNodes[a_pNode->m_ui16NodeIndex] != a_pNode)
        return -1;
    return a_pNode->m_ui16NodeIndex;
}
