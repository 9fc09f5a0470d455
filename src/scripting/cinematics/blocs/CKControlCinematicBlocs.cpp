/*
 * Runs four control steps of a cinematic scene: a wait, the signalling of events, a camera change
 * and the switching of an entity on or off. Each Start makes the common start and finishes at once
 * when that refuses; each Update returns until CheckSequenceWait lets it through, then acts. The
 * pause and the camera keep a remaining time between updates, which Start sets anew, while the
 * event and lock blocs act and finish in a single update. The loads here check their values in
 * locals before they change the bloc.
 */
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"

#include <vector>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKHookRoot.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKPauseCinematicBloc);
K_REGISTER_CLASS(CKStartEventCinematicBloc);
K_REGISTER_CLASS(CKManageCameraCinematicBloc);
K_REGISTER_CLASS(CKLockUnlockCinematicBloc);

namespace {

constexpr const char* kPauseBlocRecord = "cinematic pause bloc";
constexpr const char* kStartEventBlocRecord = "cinematic start-event bloc";
constexpr const char* kCameraBlocRecord = "cinematic camera bloc";

// The unscaled frame time: a camera's hold does not stretch with slow motion.
constexpr int kControlRealTimeChannel = 1;

// Gives null at any gap in the chain: no record, no actor in it, an actor that is no CKHookRoot,
// or a hook without a node.
CKObject* ControlActorSceneNode(const CKCinematicSceneData* a_pRecord) {
    auto* pHook = a_pRecord ? dynamic_cast<CKHookRoot*>(a_pRecord->m_pActor) : nullptr;
    return pHook ? pHook->m_pNode : nullptr;
}

}  // namespace

// ================================================================ pause

int CKPauseCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    return 1;
}

int CKPauseCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteF32(m_fDuration);
    return 1;
}

int CKPauseCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        const float fDuration = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPauseBlocRecord, "the record ends early");
        // A wait that is no number would never end.
        if (!cinematic_blocs::IsFiniteTime(fDuration))
            return RefuseRecord(a_pStream, kPauseBlocRecord, "a duration of %g s", double(fDuration));
        TakeHead(head);
        m_fDuration = fDuration;
        m_fRemaining = fDuration;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKPauseCinematicBloc::Start() {
    if (!StartCommon()) Finish();
    // Refilled whether or not the start was accepted, so a bloc started again midway waits its
    // full duration.
    m_fRemaining = m_fDuration;
}

void CKPauseCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!CheckSequenceWait()) return;
    // The test comes before the subtraction, so the pause ends on the update after its time ran
    // out. With 0.1 s and frames of 0.04 s the remainder goes 0.06, 0.02, -0.02, and the fourth
    // update finishes. Without a timer nothing is subtracted and the wait stands still.
    if (m_fRemaining <= 0.0f)
        Finish();
    else
        m_fRemaining -= a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
}

// End is kept for an active bloc; finishing an inactive one, such as a refused start, just refills
// the countdown.
void CKPauseCinematicBloc::Finish() {
    if (IsActive()) End();
    m_fRemaining = m_fDuration;
}

// ================================================================ start event

int CKStartEventCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    m_Events.Notify(a_iCode);
    return 1;
}

int CKStartEventCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    m_Events.Save(a_pStream, 0);
    return 1;
}

int CKStartEventCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        // Loaded into a local list first: m_Events is replaced after the whole list was read, so a
        // refused record keeps the old events.
        CKEventList events;
        events.Load(a_pStream, 0);
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kStartEventBlocRecord, "the event list ends early or lies about its count");
        TakeHead(head);
        m_Events = events;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKStartEventCinematicBloc::Start() {
    if (!StartCommon()) Finish();
}

void CKStartEventCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    // The events go out here and not in Start, so that the sequence wait delays them. Finish
    // follows in the same update to keep the next one from signalling again.
    m_Events.Signal(this);
    Finish();
}

// ================================================================ camera

int CKManageCameraCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    if (m_pCamera) m_pCamera->Notify(a_iCode);
    // A node under another hears the code from its parent.
    auto* pLeaf = dynamic_cast<CSGLeaf*>(m_pTargetNode);
    // The target is held as a plain CKObject, hence the cast: one that is no CSGLeaf has no parent
    // to ask and is told directly.
    if (m_pTargetNode && (!pLeaf || !pLeaf->m_pParent)) m_pTargetNode->Notify(a_iCode);
    return 1;
}

int CKManageCameraCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Load reads these fields in this same order, so the two must change together.
    WriteHead(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pCamera);
    a_pStream->WriteF32(m_fBlendTime);
    a_pStream->WriteU8(m_ui8BlendCurve);
    StreamWriteObjectRef(a_pStream, m_pTargetNode);
    a_pStream->WriteF32(m_fDuration);
    return 1;
}

int CKManageCameraCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        CKObject* pCamera = StreamReadResolvedRef(a_pStream);
        const float fBlendTime = a_pStream->ReadF32();
        const uint8_t ui8Curve = a_pStream->ReadU8();
        CKObject* pTarget = StreamReadResolvedRef(a_pStream);
        const float fDuration = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kCameraBlocRecord, "the record ends early");
        if (!cinematic_blocs::IsNoneOrKind(pCamera, CKCameraBase::kClassId))
            return RefuseRecord(a_pStream, kCameraBlocRecord, "a camera reference that names no camera");
        if (!cinematic_blocs::IsNoneOrKind(pTarget, CSGMovable::kClassId))
            return RefuseRecord(a_pStream, kCameraBlocRecord, "a target reference that names no scene node");
        if (!cinematic_blocs::IsFiniteNonNegative(fBlendTime))
            return RefuseRecord(a_pStream, kCameraBlocRecord, "a blend time of %g s", double(fBlendTime));
        // -1 marks a camera not yet handed over: a duration below 0 could never be told
        // from it.
        if (!cinematic_blocs::IsFiniteNonNegative(fDuration))
            return RefuseRecord(a_pStream, kCameraBlocRecord, "a duration of %g s", double(fDuration));
        TakeHead(head);
        m_pCamera = static_cast<CKCameraBase*>(pCamera);
        m_fBlendTime = fBlendTime;
        m_ui8BlendCurve = ui8Curve;
        m_pTargetNode = pTarget;
        m_fDuration = fDuration;
        m_fRemaining = kNotHandedOver;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKManageCameraCinematicBloc::Start() {
    if (!StartCommon()) Finish();
    // Set on each start, so the first update past the wait hands the camera over again even if an
    // earlier run was stopped during its countdown.
    m_fRemaining = kNotHandedOver;
}

void CKManageCameraCinematicBloc::HandOver() {
    if (!m_pCamera) return;
    // Rewound even when the camera is already the current one; in that case just the request below
    // is skipped.
    m_pCamera->Rewind();
    CKSrvCamera* pCameras = CKSrvCamera::GetService();
    if (!pCameras) return;
    // The request keeps a pending cut's own timing and asks for no blend-angle test.
    if (pCameras->m_pCurrentCamera != m_pCamera)
        pCameras->RequestCamera(m_pCamera, m_fBlendTime, m_ui8BlendCurve, false);
    // An actor record takes the place of the target node: if it leads to no scene node, the target
    // is not tried and no node is passed on.
    CKObject* pFollowed = m_pActor ? ControlActorSceneNode(m_pActor) : m_pTargetNode;
    if (pFollowed) pCameras->ActivateCamera(pFollowed, 0.0f, false);
}

void CKManageCameraCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!CheckSequenceWait()) return;
    // The hand-over takes an update of its own, and the countdown begins on the next. With 0.05 s
    // and frames of 0.02 s, the first update stores 0.05, the next three leave 0.03, 0.01 and
    // -0.01, and the fifth finishes.
    if (m_fRemaining == kNotHandedOver) {
        HandOver();
        m_fRemaining = m_fDuration;
        return;
    }
    if (m_ui32Flags & kFlagTimed) {
        // Below 0, not at 0 as in the pause: a duration of 0 still passes one counting update
        // after the hand-over before the bloc finishes.
        if (m_fRemaining < 0.0f)
            Finish();
        else
            m_fRemaining -= a_pFrame ? a_pFrame->GetDelta(kControlRealTimeChannel) : 0.0f;
    }
    // With both flags set, whichever condition comes first ends the bloc; with neither, this
    // method does not end it after the hand-over. The early return above keeps this test from
    // running before the camera was rewound.
    if ((m_ui32Flags & kFlagUntilCameraFinished) && m_pCamera && m_pCamera->IsFinished()) Finish();
}

// Drops the active flag directly, without End or Finish. The remaining time can be left alone
// because Start sets it.
void CKManageCameraCinematicBloc::Reset() {
    m_ui32Flags &= ~kFlagActive;
    if (m_pCamera) m_pCamera->Rewind();
}

// ================================================================ lock and unlock

int CKLockUnlockCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    return 1;
}

void CKLockUnlockCinematicBloc::Start() {
    if (!StartCommon()) Finish();
}

// Stops the other exclusive blocs that work on this bloc's actor. The actor objects are compared,
// not the records, so a bloc that reaches the same actor through another record is found too.
void CKLockUnlockCinematicBloc::StopClaimsOnActor() {
    CKObject* pActor = m_pActor ? m_pActor->m_pActor : nullptr;
    if (!pActor || !m_pScene) return;
    // Gathered first: each stop takes its bloc out of the list being walked.
    std::vector<CKCinematicBloc*> claims;
    CKCinematicNode* pNode = m_pScene->m_pActiveList;
    // The limit ends the walk even if the links formed a ring. This bloc is passed over, since it
    // still has to finish its own update.
    for (uint32_t ui32Left = cinematic_blocs::kActiveWalkLimit; pNode && ui32Left > 0; --ui32Left) {
        CKCinematicNode* pNext = pNode->m_pNextActive;
        if (pNode != this && pNode->IsKindOf(CKCinematicBloc::kClassId)) {
            auto* pBloc = static_cast<CKCinematicBloc*>(pNode);
            if (pBloc->IsExclusive() && pBloc->m_pActor && pBloc->m_pActor->m_pActor == pActor) claims.push_back(pBloc);
        }
        pNode = pNext;
    }
    // Asked again here because stopping one bloc may already have ended another one gathered with
    // it.
    for (CKCinematicBloc* pBloc : claims)
        if (pBloc->IsActive()) pBloc->Stop();
}

void CKLockUnlockCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    CKObject* pActor = m_pActor ? m_pActor->m_pActor : nullptr;
    CKEntity* pEntity = pActor ? CKCinematicScene::SwitchedEntity(pActor) : nullptr;
    // With no actor, or no entity to switch for it, the bloc finishes rather than staying active
    // with nothing to do.
    if (!pEntity) {
        Finish();
        return;
    }
    // The bloc stores no direction: it flips the state it finds, so two runs in a row bring the
    // entity back to where it was. The old state is read before the switch because it also picks
    // the step that follows.
    const bool bWasEnabled = CKCinematicScene::IsEntityEnabled(pEntity);
    CKCinematicScene::SetEntityEnabled(pEntity, !bWasEnabled);
    if (!bWasEnabled) {
        auto* pHook = dynamic_cast<CKHookRoot*>(pActor);
        // Enabling looks the shadow component up afresh, and an actor that is no hook sets it to
        // null. m_pActor needs no test, since the entity was found through it.
        m_pActor->m_pShadow = pHook ? pHook->GetComponent(CKShadowCpnt::kClassId) : nullptr;
    } else {
        // Disabling ends the exclusive hold other blocs have on the actor, so they do not go on
        // driving an entity that was just switched off.
        StopClaimsOnActor();
    }
    Finish();
}
