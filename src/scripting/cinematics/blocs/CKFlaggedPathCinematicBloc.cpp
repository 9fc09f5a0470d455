/*
 * Moves an actor along a flagged path at the speed of its current gait: waiting, walking or
 * running. Start puts the position at the head of the path and enters the walk; each Update
 * advances the travelled distance, reads position and tangent from the path, optionally drops the
 * position to the ground, then places shadow, actor and facing before the gait machine runs. Gaits
 * change through messages, apart from the wait, which goes over to the walk by itself. The bloc
 * ends when the distance reaches the path's length.
 */
#include "scripting/cinematics/blocs/CKFlaggedPathCinematicBloc.h"

#include <cstring>
#include <initializer_list>

#include "collision/paths/CKFlaggedPath.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/blocs/ActorBlocSupport.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKFlaggedPathCinematicBloc);

namespace {
constexpr const char* kFlaggedPathRecord = "flagged-path cinematic bloc";
}  // namespace

// A handler's place in this table is its gait number, the same number that indexes the gait
// animations, speeds and rates and that the handlers return. A new gait needs an entry in each.
const CKStateMachine::Handler CKFlaggedPathCinematicBloc::s_apfnGaits[GAIT_COUNT] = {
    &CKFlaggedPathCinematicBloc::WaitGait, &CKFlaggedPathCinematicBloc::WalkGait,
    &CKFlaggedPathCinematicBloc::RunGait};

CKFlaggedPathCinematicBloc::CKFlaggedPathCinematicBloc() {
    actorbloc::ResetGroundFilter(&m_GroundFilter);
    m_GroundContact.Reset();
    m_GaitMachine.Install(s_apfnGaits, GAIT_COUNT);
}

// ---------------------------------------------------------------- record

int CKFlaggedPathCinematicBloc::Notify(int a_iCode) {
    actorbloc::RegisterForSaving(this, a_iCode);
    if (m_pPath) m_pPath->Notify(a_iCode);
    return 1;
}

int CKFlaggedPathCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteF32(m_fRunSpeed);
    a_pStream->WriteF32(m_fWalkSpeed);
    a_pStream->WriteF32(m_fWaitTime);
    a_pStream->WriteF32(m_fTurnSpeed);
    StreamWriteObjectRef(a_pStream, m_pPath);
    for (int32_t i32Animation : m_ai32GaitAnimations) a_pStream->WriteI32(i32Animation);
    a_pStream->WriteU8(m_ui8GroundOption);
    for (float fSpeed : m_afGaitSpeeds) a_pStream->WriteF32(fSpeed);
    for (float fRate : m_afGaitRates) a_pStream->WriteF32(fRate);
    a_pStream->WriteF32(m_fYaw);
    return 1;
}

int CKFlaggedPathCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iHead = ReadHead(a_pStream, &head);
        if (iHead != 1) return iHead;
        // Read in the order Save writes. The values stay in locals until every check has passed,
        // so a refused record does not leave the bloc with half of its settings replaced.
        const float fRun = a_pStream->ReadF32();
        const float fWalk = a_pStream->ReadF32();
        const float fWait = a_pStream->ReadF32();
        const float fTurn = a_pStream->ReadF32();
        CKObject* pPath = StreamReadResolvedRef(a_pStream);
        int32_t ai32Animations[GAIT_COUNT];
        a_pStream->ReadI32s(ai32Animations, GAIT_COUNT);
        const uint8_t ui8Ground = a_pStream->ReadU8();
        float afSpeeds[GAIT_COUNT], afRates[GAIT_COUNT];
        a_pStream->ReadF32s(afSpeeds, GAIT_COUNT);
        a_pStream->ReadF32s(afRates, GAIT_COUNT);
        const float fYaw = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kFlaggedPathRecord, "the record ends early");
        // A record without a path is accepted here; Start then finishes the bloc at once.
        if (!cinematic_blocs::IsNoneOrKind(pPath, CKFlaggedPath::kClassId))
            return RefuseRecord(a_pStream, kFlaggedPathRecord, "a path that is no flagged path");
        for (float f : {fRun, fWalk, fWait, fTurn, fYaw, afSpeeds[0], afSpeeds[1], afSpeeds[2]})
            if (!actorbloc::IsFinite(f))
                return RefuseRecord(a_pStream, kFlaggedPathRecord, "a value that is not a number");
        if (!(fTurn >= 0.0f)) return RefuseRecord(a_pStream, kFlaggedPathRecord, "a turn speed of %g", double(fTurn));
        for (float fRate : afRates)
            if (!actorbloc::IsFinite(fRate) || fRate < 0.0f)
                return RefuseRecord(a_pStream, kFlaggedPathRecord, "a gait rate of %g", double(fRate));
        // Checked against the actor in the head just read, since m_pActor is not replaced before
        // TakeHead.
        for (int32_t i32Animation : ai32Animations)
            if (!actorbloc::AnimationFits(head.m_pActor, i32Animation))
                return RefuseRecord(a_pStream, kFlaggedPathRecord, "gait animation %d is no entry of its actor's %d",
                                    i32Animation, actorbloc::AnimationCountOf(head.m_pActor));
        TakeHead(head);
        m_fRunSpeed = fRun;
        m_fWalkSpeed = fWalk;
        m_fWaitTime = fWait;
        m_fTurnSpeed = fTurn;
        m_pPath = static_cast<CKFlaggedPath*>(pPath);
        std::memcpy(m_ai32GaitAnimations, ai32Animations, sizeof(ai32Animations));
        m_ui8GroundOption = ui8Ground;
        std::memcpy(m_afGaitSpeeds, afSpeeds, sizeof(afSpeeds));
        std::memcpy(m_afGaitRates, afRates, sizeof(afRates));
        m_fYaw = fYaw;
        // Running state is not in the record, so it is put back to what a new run needs: no
        // contact, fresh gait handlers, no wait begun and no frame.
        m_GroundContact.Reset();
        m_GaitMachine.Install(s_apfnGaits, GAIT_COUNT);
        actorbloc::ResetGroundFilter(&m_GroundFilter);
        m_fWaitStart = kNoWait;
        m_pFrame = nullptr;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

int CKFlaggedPathCinematicBloc::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    // Repeats Load's animation check against m_pActor, but a misfit here costs only that one
    // animation: it is reported and set to -1, and the bloc stays usable.
    for (int32_t& i32Animation : m_ai32GaitAnimations) {
        if (actorbloc::AnimationFits(m_pActor, i32Animation)) continue;
        ReportRecordFault(kFlaggedPathRecord, "gait animation %d is no entry of its actor's %d; it is not played",
                          i32Animation, actorbloc::AnimationCountOf(m_pActor));
        i32Animation = -1;
    }
    return 1;
}

void CKFlaggedPathCinematicBloc::Release() {
    // Takes the handlers out of the gait machine before the base releases the bloc.
    m_GaitMachine.Install(nullptr, 0);
    CKCinematicBloc::Release();
}

// ---------------------------------------------------------------- messages and gaits

int CKFlaggedPathCinematicBloc::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The base sees every message first and its answer is dropped. This method returns 1 for a
    // message outside its own range, 2 for a missing or invalid gait, and 0 when the message was
    // applied.
    CKCinematicNode::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message < kMsgGait || a_ui16Message > kMsgRate) return 1;
    if (!a_pParam) return 2;
    int32_t i32Gait = 0;
    // The parameter points at a 32-bit gait number; copying its bytes makes no demand on the
    // pointer's alignment.
    std::memcpy(&i32Gait, a_pParam, sizeof(i32Gait));
    const bool bGait = i32Gait >= 0 && i32Gait < GAIT_COUNT;
    switch (a_ui16Message) {
        case kMsgGait:
            // Only the gait message also takes kNoState; the other two use the number as an array
            // index and need a real gait.
            if (!bGait && i32Gait != CKStateMachine::kNoState) return 2;
            m_GaitMachine.ChangeState(this, m_pFrame, static_cast<uint8_t>(i32Gait));
            return 0;
        case kMsgSpeed:
            if (!bGait) return 2;
            // Sets only the target, so the speed moves there over the following updates. Entering
            // a gait overwrites target and rate, so a sender that wants its own values must send
            // them after the gait message.
            m_Speed.m_fTarget = m_afGaitSpeeds[i32Gait];
            return 0;
        default:
            if (!bGait) return 2;
            m_Speed.m_fSpeed = m_afGaitRates[i32Gait];
            return 0;
    }
}

// Value, target and rate all get the same number, so the gait begins at its full speed with no
// ramp, and that number stays the rate until a rate message replaces it.
void CKFlaggedPathCinematicBloc::EnterGait(EGait a_eGait, float a_fSpeed) {
    PlayBlocAnimation(m_ai32GaitAnimations[a_eGait], 0.0f);
    m_Speed = CLinearApproach{a_fSpeed, a_fSpeed, a_fSpeed};
}

uint8_t CKFlaggedPathCinematicBloc::WaitGait(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    auto* pBloc = static_cast<CKFlaggedPathCinematicBloc*>(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pBloc->EnterGait(GAIT_WAIT, 0.0f);
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE || !a_pFrame) return GAIT_WAIT;
    // The wait starts at the end of the first update spent in it.
    if (pBloc->m_fWaitStart == kNoWait) return GAIT_WAIT;
    // With a wait begun at 10 s and a wait time of 2.5 s, the first update past 12.5 s answers
    // with the walk.
    return a_pFrame->GetAccumulated(0) > pBloc->m_fWaitStart + pBloc->m_fWaitTime ? GAIT_WALK : GAIT_WAIT;
}

uint8_t CKFlaggedPathCinematicBloc::WalkGait(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t) {
    auto* pBloc = static_cast<CKFlaggedPathCinematicBloc*>(a_pOwner);
    // The walk and the run act only on entry and answer with their own gait in every phase, so
    // neither ends by itself.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pBloc->EnterGait(GAIT_WALK, pBloc->m_fWalkSpeed);
    return GAIT_WALK;
}

uint8_t CKFlaggedPathCinematicBloc::RunGait(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t) {
    auto* pBloc = static_cast<CKFlaggedPathCinematicBloc*>(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pBloc->EnterGait(GAIT_RUN, pBloc->m_fRunSpeed);
    return GAIT_RUN;
}

// ---------------------------------------------------------------- running

void CKFlaggedPathCinematicBloc::Start() {
    StartCommon();
    m_GroundContact.Reset();
    CNode* pNode = GetActorNode();
    // Each of these is used below or on every update, so a bloc lacking one ends here instead of
    // running.
    if (!m_pPath || !m_pActor || !m_pActor->m_pActor || !pNode || !pNode->GetFrame()) {
        Finish();
        return;
    }
    m_fDistance = 0.0f;
    m_Speed = CLinearApproach{m_fWalkSpeed, m_fWalkSpeed, m_fWalkSpeed};
    m_pPath->JumpTo(&m_Position, 0.0f, &m_Tangent, nullptr);
    // Current and target start equal, so there is no turn to catch up on. Without kFlagFaceTangent
    // the actor keeps the direction it has now for the whole run.
    m_LookChaser.m_vCurrent = (m_ui32Flags & kFlagFaceTangent) ? m_Tangent : pNode->GetModellingMatrix()->m_At;
    m_LookChaser.m_vTarget = m_LookChaser.m_vCurrent;
    // There is no frame yet, so the gait handlers must cope with a null one.
    m_GaitMachine.ChangeState(this, nullptr, GAIT_WALK);
}

void CKFlaggedPathCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !CheckSequenceWait()) return;
    m_pFrame = a_pFrame;
    // Tested before moving, so the update that passes the end still places the actor. On a path of
    // length 10, going from 9.9 at speed 2 for 0.1 s gives 10.1, and the next update finishes.
    if (!m_pPath || !(m_pPath->GetLength() > m_fDistance)) {
        Finish();
        return;
    }
    const float fDelta = a_pFrame->GetDelta(0);
    m_Speed.Update(fDelta);
    if (GetGait() != GAIT_WAIT) {
        m_fDistance += fDelta * m_Speed.m_fValue;
        m_pPath->MoveTo(&m_Position, m_fDistance, &m_Tangent, nullptr);
    }
    // Changes only the position; progress is kept in m_fDistance, so following the ground does not
    // alter the pace along the path.
    if (m_ui8GroundOption && QueryGround(&m_GroundFilter, &m_GroundContact, &m_Position))
        m_GroundContact.GetWorldPoint(&m_Position);
    PlaceShadowAtPosition();
    SetActorPosition(&m_Position);
    FaceAlongPath(fDelta);
    ApplyActorScale();
    // Runs after the move, so a gait change decided here affects movement from the next update on.
    m_GaitMachine.Update(this, a_pFrame);
    AdvanceActorAnimation(fDelta);
    if (GetGait() == GAIT_WAIT && m_fWaitStart == kNoWait) m_fWaitStart = a_pFrame->GetAccumulated(0);
}

void CKFlaggedPathCinematicBloc::PlaceShadowAtPosition() {
    // With the ground option on, this reuses the contact Update has just queried. With it off,
    // kFlagShadowGround asks for the ground for the shadow alone and the actor stays at the path's
    // height. If neither gives a contact, the shadow goes to the actor's position.
    if (m_ui8GroundOption && actorbloc::IsUsableGround(m_GroundContact)) {
        PlaceShadowOnContact(&m_GroundContact);
        return;
    }
    if (!m_ui8GroundOption && (m_ui32Flags & kFlagShadowGround) &&
        QueryGround(&m_GroundFilter, &m_GroundContact, &m_Position)) {
        PlaceShadowOnContact(&m_GroundContact);
        return;
    }
    PlaceShadowAt(&m_Position);
}

void CKFlaggedPathCinematicBloc::FaceAlongPath(float a_fDelta) {
    CNode* pNode = GetActorNode();
    if (!pNode || !pNode->GetFrame()) return;
    CVector3 facing = m_LookChaser.m_vCurrent;
    if (m_ui32Flags & kFlagFaceTangent) {
        m_LookChaser.m_vTarget = m_Tangent;
        m_LookChaser.m_fSpeed = m_fTurnSpeed;
        facing = *m_LookChaser.Update(a_fDelta);
        // A direction partway between two unit vectors can be shorter than one, so its length is
        // restored before use.
        Vector3Normalize(&facing);
    }
    const CVector3 up{0.0f, 1.0f, 0.0f};
    pNode->LookAlong(&facing, &up);
    // The yaw is added to the node's matrix after the facing is set and never goes into
    // m_LookChaser, so it does not disturb the turn toward the tangent.
    if ((m_ui32Flags & kFlagYaw) && m_fYaw != 0.0f) {
        CMatrix matrix = *pNode->GetModellingMatrix();
        matrix.RotateAroundLocalUp(m_fYaw);
        pNode->SetMatrix(&matrix);
    }
}
