/*
 * Holds what leaves and branches of the agent tree share: the record, the link to the parent and
 * the spreading of dirty marks. Load reads the parent reference, and AfterLoad then enters the
 * agent in that parent's child list. At run time SetBox stores a new flat box and calls MarkDirty,
 * which climbs the parents and may end at the flags of the quadtree behind the agent's cell.
 */
#include "collision/trees/CKQuadtreeAgent.h"

#include "collision/trees/CKQuadtree.h"
#include "collision/trees/CKQuadtreeAgentBranch.h"
#include "collision/trees/CKQuadtreeCell.h"
#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CAxisAlignedBox.h"

namespace {
constexpr const char* kAgentRecord = "quadtree agent";
}

CKQuadtreeAgent::CKQuadtreeAgent()
    : m_pNext(nullptr),
      m_BoxMin{0.0f, 0.0f},
      m_BoxMax{0.0f, 0.0f},
      m_ui8Byte(0),
      m_pParent(nullptr),
      m_ui32Value(0),
      m_pCell(nullptr),
      m_pCached(nullptr),
      m_pFurther(nullptr),
      m_ui8Dirty(0) {}

int CKQuadtreeAgent::Notify(int) { return 1; }

// Counts the parents above the agent, so a root gives 0. A loop through this agent ends when it is
// met again; a loop further up ends when the count passes kMaxDepth. Both give 65.
uint32_t CKQuadtreeAgent::Depth() const {
    uint32_t ui32Depth = 0;
    for (const CKQuadtreeAgent* p = m_pParent; p; p = p->m_pParent)
        if (p == this || ++ui32Depth > kMaxDepth) return kMaxDepth + 1;
    return ui32Depth;
}

int CKQuadtreeAgent::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->ReadArray32(&m_BoxMin, 2);
    a_pStream->ReadArray32(&m_BoxMax, 2);
    m_ui8Byte = a_pStream->ReadU8();
    m_pParent = StreamReadRecordRef<CKQuadtreeAgentBranch>(a_pStream, kAgentRecord, "parent");
    m_ui32Value = a_pStream->ReadU32();
    m_pCell = StreamReadRecordRef<CKQuadtreeCell>(a_pStream, kAgentRecord, "cell");
    m_pCached = StreamReadRecordRef<CKObject>(a_pStream, kAgentRecord, "cached");
    m_pFurther = StreamReadRecordRef<CKObject>(a_pStream, kAgentRecord, "further");
    m_ui8Dirty = a_pStream->ReadU8();
    // Parents whose own record is still to be read have no parent yet, so some loops pass here and
    // are caught in AfterLoad.
    if (!a_pStream->HasReadError() && Depth() > kMaxDepth)
        RefuseCollisionRecord(a_pStream, kAgentRecord, "its chain of parents loops or runs deeper than %u", kMaxDepth);
    if (a_pStream->HasReadError()) DropLinks();
    return 1;
}

int CKQuadtreeAgent::AfterLoad(int) {
    if (Depth() > kMaxDepth) {
        ReportCollisionFault(kAgentRecord,
                             "its chain of parents loops or runs deeper than %u; the agent is taken off its parent",
                             kMaxDepth);
        // Cutting one link opens the loop: if A and B name each other and A comes first, A becomes
        // a root and B stays its child.
        m_pParent = nullptr;
    }
    if (m_pParent) m_pParent->AddChild(this);
    return 1;
}

void CKQuadtreeAgent::MarkDirty() {
    if (m_ui8Dirty) return;
    // Every agent passed is marked, so a chain that loops ends at the first one seen twice.
    for (CKQuadtreeAgent* p = this; p; p = p->m_pParent) {
        // Stopping here also leaves the quadtree's flags untouched.
        if (p != this && p->m_ui8Dirty) return;
        p->m_ui8Dirty = 1;
        p->m_pCached = nullptr;
    }
    if (m_pCell && m_pCell->m_pTree) {
        m_pCell->m_pTree->m_ui8Dirty = 1;
        m_pCell->m_pTree->m_ui8SecondDirty = 1;
    }
}

void CKQuadtreeAgent::SetBox(const CAxisAlignedBox* a_pBox) {
    // The flat box keeps world z in its y: a minimum of (1, 5, 2) is stored as (1, 2).
    m_BoxMin = {a_pBox->m_Min.x, a_pBox->m_Min.z};
    m_BoxMax = {a_pBox->m_Max.x, a_pBox->m_Max.z};
    MarkDirty();
}
