/*
 * Keeps the run-time state of a way into another area and decides who may take it and by which
 * crossing. Messages and commands both end in SetOpen, which changes the open bit alone;
 * IsPassable does not look at that bit, so a caller that cares about both has to ask IsOpen as
 * well. The crossings live in one raw block and are constructed in place, and m_ui32CrossingCount
 * tells FreeCrossings how many to destroy before the block is freed.
 */
#include "collision/pathfinding/areas/CKPFGraphTransition.h"

#include <new>

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKPFGraphTransition);

namespace {
constexpr const char* kPFTransitionRecord = "navigation transition";

// The command record: a first word, then the value.
struct PFTransitionCommand {
    int32_t m_i32First;
    int32_t m_i32Value;
};
}  // namespace

CKPFGraphTransition::CKPFGraphTransition()
    : m_ui32Flags(0), m_pTarget(nullptr), m_pCrossings(nullptr), m_ui32CrossingCount(0) {
    InitPathFollowParams(&m_Admission);
}

CKPFGraphTransition::~CKPFGraphTransition() { FreeCrossings(); }

void CKPFGraphTransition::FreeCrossings() {
    for (uint32_t i = 0; i < m_ui32CrossingCount; ++i) m_pCrossings[i].~CKPFCrossing();
    MemFree(m_pCrossings);
    m_pCrossings = nullptr;
    m_ui32CrossingCount = 0;
}

void CKPFGraphTransition::Release() {
    FreeCrossings();
    m_pTarget = nullptr;
}

int CKPFGraphTransition::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kOpenMessage || a_ui16Message == kCloseMessage) {
        SetOpen(a_ui16Message == kOpenMessage);
        return 0;
    }
    return 1;
}

int CKPFGraphTransition::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const PFTransitionCommand*>(a_pCommand);
    if (!pCommand || (pCommand->m_i32Value != 0 && pCommand->m_i32Value != 1)) return 0;
    SetOpen(pCommand->m_i32Value == 0);
    return 1;
}

int CKPFGraphTransition::Notify(int a_iCode) { return CKPFGraphNode::NotifyForSaving(this, a_iCode); }

int CKPFGraphTransition::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    // The open bit comes in as the record has it. Flags of 3 mean a crossing list and open at
    // start, yet the way stays closed until ResetOpenState or SetOpen sets bit 2 and makes them 7.
    m_ui32Flags = a_pStream->ReadU32();
    m_pTarget = StreamReadRecordRef<CKPFGraphNode>(a_pStream, kPFTransitionRecord, "target");
    m_Admission.m_ui32Flags = a_pStream->ReadU32();
    m_Admission.m_fSize = a_pStream->ReadF32();
    m_Admission.m_fHeightTolerance = a_pStream->ReadF32();
    m_Admission.m_fMaxClimb = a_pStream->ReadF32();
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (!a_pStream->HasReadError() && ui32Count) {
        if (!a_pStream->CheckCount(ui32Count, CKPFCrossing::kRecordSize)) {
            RefuseCollisionRecord(a_pStream, kPFTransitionRecord, "%u crossings do not fit in what is left of the stream",
                                  ui32Count);
        } else if (void* pBlock = MemAlloc(sizeof(CKPFCrossing) * ui32Count)) {
            m_pCrossings = static_cast<CKPFCrossing*>(pBlock);
            // All crossings are constructed before the count is set and the first one is loaded,
            // so a stream that fails halfway still leaves FreeCrossings nothing but complete
            // objects to destroy.
            for (uint32_t i = 0; i < ui32Count; ++i) new (&m_pCrossings[i]) CKPFCrossing();
            m_ui32CrossingCount = ui32Count;
            for (uint32_t i = 0; i < ui32Count; ++i) m_pCrossings[i].Load(a_pStream);
        } else {
            RefuseCollisionRecord(a_pStream, kPFTransitionRecord, "no memory for %u crossings", ui32Count);
        }
    }
    if (a_pStream->HasReadError()) {
        Release();
        // Release leaves the flags alone, so they are cleared here: a transition that failed to
        // load is closed.
        m_ui32Flags = 0;
    }
    return 1;
}

bool CKPFGraphTransition::IsPassable(const CKPFMover* a_pMover) const {
    const uint8_t ui8Key = m_Admission.GetKey();
    // One shared bit is enough here, while CKPFCrossing::FitsKey wants all bits of the crossing's
    // key. A mover with key 2 passes an admission key of 6 but does not fit a crossing with key 6.
    if (ui8Key != CKPFCrossing::kAnyKey && (ui8Key & a_pMover->GetKey()) == 0) return false;
    if ((m_Admission.GetKinds() & a_pMover->GetKinds()) == 0) return false;
    return a_pMover->m_fSize <= m_Admission.m_fSize;
}

int32_t CKPFGraphTransition::ChooseCrossing(uint8_t a_ui8MoverKey, const CVector3* a_pFrom) const {
    int32_t i32Best = -1;
    float fBest = 0.0f;
    for (uint32_t i = 0; i < m_ui32CrossingCount; ++i) {
        const CKPFCrossing& crossing = m_pCrossings[i];
        if (!crossing.FitsKey(a_ui8MoverKey)) continue;
        const CAxisAlignedBox& box = crossing.m_FirstBox;
        const float fDx = (box.m_Min.x + box.m_Max.x) * 0.5f - a_pFrom->x;
        const float fDy = (box.m_Min.y + box.m_Max.y) * 0.5f - a_pFrom->y;
        const float fDz = (box.m_Min.z + box.m_Max.z) * 0.5f - a_pFrom->z;
        const float fDistance = fDx * fDx + fDy * fDy + fDz * fDz;
        // Squared distances keep the order, so no root is taken. The height counts too, which puts
        // a door on another floor further away.
        if (i32Best < 0 || fDistance < fBest) {
            i32Best = static_cast<int32_t>(i);
            fBest = fDistance;
        }
    }
    return i32Best;
}
