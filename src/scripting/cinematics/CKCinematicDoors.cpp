/*
 * Gates the flow through a cinematic scene's graph. A start that reaches an end, And or Or door is
 * counted by Arrive; once the door's own condition holds, Finish takes it off the scene's active
 * list and Propagate hands on to its successors. The start door skips this cycle and starts its
 * successors directly. The scene's Run calls Update on active doors that carry the updated flag,
 * and an end door depends on that call to finish.
 */
#include "scripting/cinematics/CKCinematicDoors.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "scripting/cinematics/CKCinematicScene.h"

K_REGISTER_CLASS(CKStartDoor);
K_REGISTER_CLASS(CKEndDoor);
K_REGISTER_CLASS(CKLogicalAnd);
K_REGISTER_CLASS(CKLogicalOr);

namespace {

struct SDoorRecord {
    uint32_t m_ui32RequiredArrivals;
    uint16_t m_ui16FirstStartSuccessor;
    uint16_t m_ui16FirstStopSuccessor;
    uint16_t m_ui16SuccessorCount;
    uint32_t m_ui32Flags;
    CKObject* m_pKept;
    CKObject* m_pScene;
};

}  // namespace

int CKCinematicDoor::Notify(int a_iCode) {
    // The saving manager's own passes find the door already listed.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKCinematicDoor::Save(CKStream*, int) { return 1; }

int CKCinematicDoor::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        // Read into a local record first, so that a refused record leaves the door's members
        // untouched.
        SDoorRecord r;
        r.m_ui32RequiredArrivals = a_pStream->ReadU32();
        r.m_ui16FirstStartSuccessor = a_pStream->ReadU16();
        r.m_ui16FirstStopSuccessor = a_pStream->ReadU16();
        r.m_ui16SuccessorCount = a_pStream->ReadU16();
        r.m_ui32Flags = a_pStream->ReadU32();
        r.m_pKept = nullptr;
        r.m_pScene = nullptr;
        StreamReadObjectRef(a_pStream, &r.m_pKept);
        StreamReadObjectRef(a_pStream, &r.m_pScene);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "cinematic door", "the record ends early");
        else if (!r.m_pScene || !r.m_pScene->IsKindOf(CKCinematicScene::kClassId))
            return RefuseRecord(a_pStream, "cinematic door", "a scene reference that names no cinematic scene");
        const uint16_t a = r.m_ui16FirstStartSuccessor, b = r.m_ui16FirstStopSuccessor;
        if (!SlicesFit(a, b, r.m_ui16SuccessorCount))
            return RefuseRecord(a_pStream, "cinematic door", "first start successor %u, first stop %u, count %u", a, b,
                                r.m_ui16SuccessorCount);
        m_ui32RequiredArrivals = r.m_ui32RequiredArrivals;
        m_ui16FirstStartSuccessor = a;
        m_ui16FirstStopSuccessor = b;
        m_ui16SuccessorCount = r.m_ui16SuccessorCount;
        m_ui32Flags = r.m_ui32Flags;
        m_pKept = r.m_pKept;
        m_pScene = static_cast<CKCinematicScene*>(r.m_pScene);
    }
    // Run state is cleared for every kind, so an active bit in the loaded flags does not survive.
    m_ui32Arrivals = 0;
    m_pActor = nullptr;
    m_ui32Flags &= ~kFlagActive;
    return 1;
}

void CKCinematicDoor::Finish() {
    // The count, the list and the flags are settled before Propagate, because a successor may
    // start this door again; that arrival must count as a first one.
    m_ui32Arrivals = 0;
    if (m_pScene) m_pScene->RemoveActiveNode(this);
    m_ui32Flags = (m_ui32Flags & ~kFlagActive) | kFlagFinished;
    Propagate();
}

void CKCinematicDoor::Update(CKTimer*) {}

void CKCinematicDoor::Reset() {
    m_ui32Flags &= ~kFlagActive;
    m_ui32Arrivals = 0;
}

void CKCinematicDoor::Arrive() {
    if (m_ui32Arrivals == 0) {
        if (m_pScene) m_pScene->AddActiveNode(this);
        m_ui32Flags = (m_ui32Flags | kFlagActive) & ~kFlagFinished;
    }
    ++m_ui32Arrivals;
}

void CKStartDoor::Start() {
    if (!m_pScene) return;
    uint16_t ui16Count = 0;
    CKCinematicNode** ppStarts = m_pScene->GetSuccessors(1, this, &ui16Count);
    for (uint16_t i = 0; i < ui16Count; ++i) StartInChain(ppStarts[i], true);
    // This is the start door's empty override: its stop successors are not reached.
    Finish();
}

void CKEndDoor::Start() { Arrive(); }

void CKEndDoor::Update(CKTimer*) { Finish(); }

void CKLogicalAnd::Start() {
    Arrive();
    CKLogicalAnd::Update(nullptr);
}

void CKLogicalAnd::Update(CKTimer*) {
    // With 2 required, the first arrival leaves the door active and the second finishes it; with 0
    // required, the first arrival is enough.
    if (m_ui32Arrivals == m_ui32RequiredArrivals || m_ui32RequiredArrivals == 0) Finish();
}

void CKLogicalOr::Start() {
    Arrive();
    CKLogicalOr::Update(nullptr);
}

void CKLogicalOr::Update(CKTimer*) {
    // Finish zeroes the count, so a later start is a first arrival again and passes too.
    if (m_ui32Arrivals == 1) Finish();
}
