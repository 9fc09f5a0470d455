/*
 * Gives the blocs of a cinematic their record head and their life cycle. Load reads and checks the
 * head in a temporary before the bloc takes it. StartCommon decides whether the bloc runs, and if
 * so enters it in the scene's active list and sets its active flag; End undoes both, marks it
 * finished and propagates. An exclusive bloc first stops its rivals on the same actor, which it
 * finds through that active list.
 */
#include "scripting/cinematics/CKCinematicBloc.h"

#include <cmath>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/scene/CNode.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSrvSekensor.h"

// Reads in the order WriteHead writes, so the two must change together. The actor and scene enter
// the head only after their class checks. After a refusal the head is partly filled and must not
// be passed to TakeHead.
int CKCinematicBloc::ReadHead(CKStream* a_pStream, SHead* a_pHead) {
    SHead& h = *a_pHead;
    h.m_ui16FirstStartSuccessor = a_pStream->ReadU16();
    h.m_ui16FirstStopSuccessor = a_pStream->ReadU16();
    h.m_ui16SuccessorCount = a_pStream->ReadU16();
    CKObject* pActor = StreamReadResolvedRef(a_pStream);
    h.m_pKept = StreamReadResolvedRef(a_pStream);
    h.m_ui32Flags = a_pStream->ReadU32();
    h.m_pSequenceItem = StreamReadResolvedRef(a_pStream);
    h.m_fBlendTime = a_pStream->ReadF32();
    CKObject* pScene = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "cinematic bloc", "the record ends early");
    // A null sequence item or actor is accepted; only an object of the wrong class is refused.
    if (h.m_pSequenceItem && !h.m_pSequenceItem->IsKindOf(CKSekensItem::kClassId))
        return RefuseRecord(a_pStream, "cinematic bloc", "a sequence item reference that names no sequence item");
    if (pActor && !pActor->IsKindOf(CKCinematicSceneData::kClassId))
        return RefuseRecord(a_pStream, "cinematic bloc", "an actor reference that names no actor record");
    // Without a resolver no scene can be named; with one, a bloc belongs to a scene.
    if (a_pStream->GetReferenceResolver() && (!pScene || !pScene->IsKindOf(CKCinematicScene::kClassId)))
        return RefuseRecord(a_pStream, "cinematic bloc", "a scene reference that names no cinematic scene");
    const uint16_t a = h.m_ui16FirstStartSuccessor, b = h.m_ui16FirstStopSuccessor;
    if (!SlicesFit(a, b, h.m_ui16SuccessorCount))
        return RefuseRecord(a_pStream, "cinematic bloc", "first start successor %u, first stop %u, count %u", a, b,
                            h.m_ui16SuccessorCount);
    // NaN is not below 0, so it needs the finite test. A blend time of 0 is valid and makes
    // PlayBlocAnimation cut.
    if (!std::isfinite(h.m_fBlendTime) || h.m_fBlendTime < 0.0f)
        return RefuseRecord(a_pStream, "cinematic bloc", "a blend time of %g s", static_cast<double>(h.m_fBlendTime));
    h.m_pActor = static_cast<CKCinematicSceneData*>(pActor);
    h.m_pScene = static_cast<CKCinematicScene*>(pScene);
    return 1;
}

void CKCinematicBloc::TakeHead(const SHead& a_Head) {
    m_ui16FirstStartSuccessor = a_Head.m_ui16FirstStartSuccessor;
    m_ui16FirstStopSuccessor = a_Head.m_ui16FirstStopSuccessor;
    m_ui16SuccessorCount = a_Head.m_ui16SuccessorCount;
    m_pActor = a_Head.m_pActor;
    m_pKept = a_Head.m_pKept;
    m_ui32Flags = a_Head.m_ui32Flags;
    m_pSequenceItem = a_Head.m_pSequenceItem;
    m_fBlendTime = a_Head.m_fBlendTime;
    m_pScene = a_Head.m_pScene;
}

void CKCinematicBloc::WriteHead(CKStream* a_pStream) {
    a_pStream->WriteU16(m_ui16FirstStartSuccessor);
    a_pStream->WriteU16(m_ui16FirstStopSuccessor);
    a_pStream->WriteU16(m_ui16SuccessorCount);
    StreamWriteObjectRef(a_pStream, m_pActor);
    StreamWriteObjectRef(a_pStream, m_pKept);
    a_pStream->WriteU32(m_ui32Flags);
    StreamWriteObjectRef(a_pStream, m_pSequenceItem);
    a_pStream->WriteF32(m_fBlendTime);
    StreamWriteObjectRef(a_pStream, m_pScene);
}

int CKCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) WriteHead(a_pStream);
    return 1;
}

int CKCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        TakeHead(head);
    }
    // Done for every kind, not just 0: the flags word from the stream may carry these bits, and a
    // loaded bloc must count as neither running nor finished, or the once rule would keep it from
    // starting.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

// Propagate comes last, so whatever it sets off finds this bloc off the active list and already
// finished.
void CKCinematicBloc::End() {
    if (m_pScene) m_pScene->RemoveActiveNode(this);
    // Read before the flag is cleared. StartCommon can end a bloc that never became active, and
    // the trace is not told of the end of a run it never saw begin.
    const bool bWasActive = IsActive();
    m_ui32Flags = (m_ui32Flags & ~kFlagActive) | kFlagFinished;
    m_ui8SequenceSeen = 0;
    if (CKScriptTrace* pTrace = CKScriptTrace::Get(); pTrace && bWasActive) pTrace->OnBloc(this, false);
    Propagate();
}

void CKCinematicBloc::Finish() {
    if (IsActive()) End();
}

void CKCinematicBloc::Stop() {
    if (IsActive()) End();
    // A bloc with its own finish runs its clean-up; the shared one finds it ended.
    Finish();
}

// The finished flag stays, so a once bloc that has run remains spent after a reset. Nothing
// propagates.
void CKCinematicBloc::Reset() { m_ui32Flags &= ~kFlagActive; }

bool CKCinematicBloc::IsActorEnabled() const {
    CKObject* pEntity = m_pActor ? m_pActor->GetEntity() : nullptr;
    if (!pEntity || !pEntity->IsKindOf(CKEntity::kClassId)) return true;
    return (static_cast<CKEntity*>(pEntity)->m_ui32Flags & CKEntity::kEnabledBit) != 0;
}

// On false the bloc is not running and the calling Start must go no further. The claim is the last
// test because it stops other blocs, which a bloc that will not run must not do.
bool CKCinematicBloc::StartCommon() {
    // Stays 1 on each axis when the actor has no node matrix. Otherwise the length of each axis
    // row is the scale on that axis: an up row of (0, 2, 0) gives y = 2.
    m_ActorScale = CVector3{1.0f, 1.0f, 1.0f};
    CKObject* pActor = m_pActor ? m_pActor->m_pActor : nullptr;
    if (pActor && pActor->IsKindOf(CKHookRoot::kClassId))
        if (CNode* pNode = static_cast<CKHookRoot*>(pActor)->m_pNode)
            if (const CMatrix* pMatrix = pNode->GetModellingMatrix())
                m_ActorScale = CVector3{Vector3Length(&pMatrix->m_Right), Vector3Length(&pMatrix->m_Up),
                                        Vector3Length(&pMatrix->m_At)};
    // A bloc that needs its actor enabled has nothing to do on a disabled one: it ends at
    // once, as a finish does, and its branch goes on.
    if (RequiresEnabledActor() && !IsActorEnabled()) {
        End();
        return false;
    }
    // The shared Finish does nothing on an inactive bloc, so a spent once bloc does not propagate
    // again, unlike the disabled case above.
    if ((m_ui32Flags & kFlagOnce) && (m_ui32Flags & kFlagFinished)) {
        Finish();
        return false;
    }
    if (!ClaimActor()) {
        Finish();
        return false;
    }
    if (m_pScene) m_pScene->AddActiveNode(this);
    // A new run clears the finished flag; End sets it again.
    m_ui32Flags = (m_ui32Flags | kFlagActive) & ~kFlagFinished;
    m_ui8SequenceSeen = 0;
    if (CKScriptTrace* pTrace = CKScriptTrace::Get()) pTrace->OnBloc(this, true);
    return true;
}

// Stopping a rival propagates, which can start another exclusive bloc and lead back here. The
// service's mark makes that nested claim answer false, so the newcomer does not start while the
// first claim is still being settled.
bool CKCinematicBloc::ClaimActor() {
    if (!IsExclusive()) return true;
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (pService && pService->IsClaimInProgress()) return false;
    if (pService) pService->SetClaimInProgress(true);
    CKObject* pActor = m_pActor ? m_pActor->m_pActor : nullptr;
    // Gathered first: each stop takes its bloc out of the list being walked.
    std::vector<CKCinematicBloc*> rivals;
    // Without a scene or an actor record there is nothing to walk, and the claim is granted.
    CKCinematicNode* pFirst = m_pScene && m_pActor ? m_pScene->m_pActiveList : nullptr;
    for (CKCinematicNode* p = pFirst; p; p = p->m_pNextActive) {
        if (p == this || !p->IsKindOf(CKCinematicBloc::kClassId)) continue;
        CKCinematicBloc* pOther = static_cast<CKCinematicBloc*>(p);
        // A bloc that lists this one among its start successors is spared, so a bloc does not stop
        // the one that leads into it.
        if (pOther->IsExclusive() && pOther->m_pActor && pOther->m_pActor->m_pActor == pActor && !IsSuccessorOf(pOther))
            rivals.push_back(pOther);
    }
    for (CKCinematicBloc* pOther : rivals)
        if (pOther->IsActive()) pOther->Stop();
    if (pService) pService->SetClaimInProgress(false);
    return true;
}

bool CKCinematicBloc::IsSuccessorOf(const CKCinematicNode* a_pOther) const {
    if (!a_pOther || !a_pOther->m_pScene) return false;
    uint16_t ui16Count = 0;
    CKCinematicNode** ppStarts = a_pOther->m_pScene->GetSuccessors(1, a_pOther, &ui16Count);
    // Counts down from the last entry with i - 1 as the index: 3 successors give 2, 1, 0, and a
    // count of 0 reads nothing.
    for (uint16_t i = ui16Count; i > 0; --i)
        if (ppStarts[i - 1] == this) return true;
    return false;
}

// True lets the bloc go on; false means it has just been stopped here. Without a sequence item
// there is no wait. While the item's sequence is current, the bloc runs until the item is passed.
// Under another sequence it keeps running, even if its own was seen before.
bool CKCinematicBloc::CheckSequenceWait() {
    auto* pItem = dynamic_cast<CKSekensItem*>(m_pSequenceItem);
    if (!pItem) return true;
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    CKSekens* pCurrent = pService ? pService->GetCurrent() : nullptr;
    if (pCurrent) {
        bool bItsSequence = false;
        for (uint32_t i = 0; i < pCurrent->m_ui32ItemCount && !bItsSequence; ++i)
            bItsSequence = pCurrent->m_ppItems[i] == pItem;
        if (!bItsSequence) return true;
        // Lets a later call tell a sequence that has ended from one that has not begun: with none
        // current, only a bloc that has seen its own stops.
        m_ui8SequenceSeen = 1;
        if (!pItem->m_bPassed) return true;
    } else if (!m_ui8SequenceSeen) {
        return true;
    }
    // The speech the bloc waited on has reached its item, or has ended.
    Stop();
    return false;
}
