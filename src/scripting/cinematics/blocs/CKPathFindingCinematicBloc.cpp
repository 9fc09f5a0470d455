/*
 * Walks an actor to a beacon with the path-finding component, then optionally turns it to the
 * beacon's heading. Start finds the beacon and hands the component its start and destination. Each
 * Update asks the component for a steering point and lets Walk turn, move and ground the actor,
 * until arrival sets kOptionArrived and IsDone decides when to finish. The option byte carries
 * this progress between frames next to the settings from the record. m_Position is the working
 * position that the component, Walk and the shadow all share.
 */
#include "scripting/cinematics/blocs/CKPathFindingCinematicBloc.h"

#include <algorithm>
#include <cmath>

#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/PFStatus.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/blocs/ActorBlocSupport.h"

K_REGISTER_CLASS(CKPathFindingCinematicBloc);

namespace {

constexpr const char* kPathFindingRecord = "path-finding cinematic bloc";
// A cinematic walker: mover kind 1, key bit 0, 0.1 wide; its component's mover also
// honours blocked cells.
constexpr uint32_t kPathFindingMoverFlags = 1u | (1u << CKPFMover::kKeyShift);
constexpr float kPathFindingMoverSize = 0.1f;

}  // namespace

// Makes the same filter, contact and mover set-up as Load, so a bloc that was never loaded starts
// from the same state.
CKPathFindingCinematicBloc::CKPathFindingCinematicBloc() {
    actorbloc::ResetGroundFilter(&m_GroundFilter);
    m_GroundContact.Reset();
    SetUpMovers();
}

int CKPathFindingCinematicBloc::Notify(int a_iCode) {
    actorbloc::RegisterForSaving(this, a_iCode);
    return 1;
}

// ---------------------------------------------------------------- record

int CKPathFindingCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteF32(m_fWalkSpeed);
    a_pStream->WriteF32(m_fTurnSpeed);
    a_pStream->WriteF32(m_fArrivalDistance);
    a_pStream->WriteF32(m_fSpare);
    a_pStream->WriteI32(m_i32WalkAnimation);
    a_pStream->WriteU8(m_ui8Options);
    for (uint16_t ui16Word : m_aui16Beacon) a_pStream->WriteU16(ui16Word);
    // The component's record comes last, as in Load, and its result becomes the result of the
    // whole save.
    return m_PathComponent.Save(a_pStream, a_iKind);
}

int CKPathFindingCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iHead = ReadHead(a_pStream, &head);
        if (iHead != 1) return iHead;
        const float fWalk = a_pStream->ReadF32();
        const float fTurn = a_pStream->ReadF32();
        const float fArrival = a_pStream->ReadF32();
        const float fSpare = a_pStream->ReadF32();
        const int32_t i32Animation = a_pStream->ReadI32();
        const uint8_t ui8Options = a_pStream->ReadU8();
        uint16_t aui16Beacon[4];
        for (uint16_t& ui16Word : aui16Beacon) ui16Word = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPathFindingRecord, "the record ends early");
        // Zero is accepted. The finite test is needed besides the sign test, because a NaN
        // compares false with 0 and would get through.
        for (float f : {fWalk, fTurn, fArrival})
            if (!actorbloc::IsFinite(f) || f < 0.0f)
                return RefuseRecord(a_pStream, kPathFindingRecord, "a speed or distance of %g", double(f));
        if (!actorbloc::IsFinite(fSpare))
            return RefuseRecord(a_pStream, kPathFindingRecord, "a spare value that is not a number");
        // Checked against the actor in the head just read, since m_pActor changes only with
        // TakeHead. AfterLoad repeats the test when the actor itself is loaded.
        if (!actorbloc::AnimationFits(head.m_pActor, i32Animation))
            return RefuseRecord(a_pStream, kPathFindingRecord, "walk animation %d is no entry of its actor's %d",
                                i32Animation, actorbloc::AnimationCountOf(head.m_pActor));
        // The component reads its own record; cut short, it keeps what it had.
        m_PathComponent.Load(a_pStream, a_iKind);
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kPathFindingRecord, "its path component's record ends early");
        TakeHead(head);
        m_fWalkSpeed = fWalk;
        m_fTurnSpeed = fTurn;
        m_fArrivalDistance = fArrival;
        m_fSpare = fSpare;
        m_i32WalkAnimation = i32Animation;
        m_ui8Options = static_cast<uint8_t>(ui8Options | kOptionStarted);
        for (int i = 0; i < 4; ++i) m_aui16Beacon[i] = aui16Beacon[i];
        m_GroundContact.Reset();
        m_StartPosition = m_Position = m_Step = CVector3{0.0f, 0.0f, 0.0f};
        m_LastStartPoint = m_Destination = m_NextPoint = CVector3{0.0f, 0.0f, 0.0f};
        // Has to follow the component's Load: it sets the mover flags, size and arrival tolerance
        // again, so these do not depend on the record.
        SetUpMovers();
        m_WalkTurn = CLinearAngleApproach{0.0f, 0.0f, 0.0f};
        actorbloc::ResetGroundFilter(&m_GroundFilter);
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKPathFindingCinematicBloc::SetUpMovers() {
    InitPathFollowParams(&m_Mover);
    m_Mover.m_ui32Flags = kPathFindingMoverFlags;
    m_Mover.m_fSize = kPathFindingMoverSize;
    m_PathComponent.m_Mover.m_ui32Flags = kPathFindingMoverFlags | CKPFMover::kHonourBlocked;
    m_PathComponent.m_Mover.m_fSize = kPathFindingMoverSize;
    // The tolerance is stored squared. A cell size of 0.5 gives min(0.5, 0.1) = 0.1 and stores
    // 0.01; a cell size of 0.05 stores 0.0025.
    const float fTolerance = std::min(g_fPFCellSize, 0.1f);
    m_PathComponent.m_fArrivalTolerance = fTolerance * fTolerance;
}

int CKPathFindingCinematicBloc::AfterLoad(int a_iKind) {
    if (a_iKind == 0 && !actorbloc::AnimationFits(m_pActor, m_i32WalkAnimation)) {
        ReportRecordFault(kPathFindingRecord, "walk animation %d is no entry of its actor's %d; it is not played",
                          m_i32WalkAnimation, actorbloc::AnimationCountOf(m_pActor));
        // -1 stands for no animation, so the walk goes on without one.
        m_i32WalkAnimation = -1;
    }
    return 1;
}

// ---------------------------------------------------------------- running

void CKPathFindingCinematicBloc::Start() {
    StartCommon();
    m_GroundContact.Reset();
    CNode* pNode = GetActorNode();
    // Without an actor or its frame there is nothing to move, so the bloc finishes at once instead
    // of holding up the scene.
    if (!m_pActor || !m_pActor->m_pActor || !pNode || !pNode->GetFrame()) {
        Finish();
        return;
    }
    GetActorPosition(&m_Position);
    m_StartPosition = m_NextPoint = m_LastStartPoint = m_Position;
    CVector3 beaconDirection;
    if (!actorbloc::FindBeacon(m_aui16Beacon, &m_Destination, &beaconDirection)) {
        ReportRecordFault(kPathFindingRecord, "target beacon %u:%u:%u:%u names no beacon; the actor stays",
                          m_aui16Beacon[0], m_aui16Beacon[1], m_aui16Beacon[2], m_aui16Beacon[3]);
        Finish();
        return;
    }
    m_ui8Options |= kOptionStarted;
    const CMatrix* pMatrix = pNode->GetModellingMatrix();
    m_fStartHeading = GetHeading(&pMatrix->m_At);
    // Target and current angle are both the present heading, so no turn is pending until Walk sets
    // a new target.
    m_WalkTurn = CLinearAngleApproach{m_fStartHeading, m_fTurnSpeed, m_fStartHeading};
    PlayBlocAnimation(m_i32WalkAnimation, 0.0f);
    if (m_ui8Options & kOptionFinalTurn) {
        m_fFinalHeading = GetHeading(&beaconDirection);
        // Forces TurnToFinalHeading to read the actor's heading again on arrival, not reuse one
        // from an earlier run.
        m_ui8Options &= ~kOptionTurnPrepared;
    }
    m_ui8Options &= ~kOptionArrived;
    // Walk keeps the actor upright against this axis and needs it at unit length.
    m_Up = pMatrix->m_Up;
    if (Vector3Length(&m_Up) != 0.0f) Vector3Normalize(&m_Up);
    m_PathComponent.StartAt(&m_Position);
    m_PathComponent.MoveToNode(&m_Destination, -1);
}

void CKPathFindingCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !CheckSequenceWait()) return;
    const float fDelta = a_pFrame->GetDelta(0);
    if (m_ui8Options & kOptionArrived) {
        if (IsDone(fDelta)) Finish();
    } else {
        // Without PF_OK the actor stays where it is for this frame, while its animation and shadow
        // are still updated below.
        m_ui32PathStatus = m_PathComponent.Step(&m_Position);
        if (m_ui32PathStatus & PF_OK) {
            const CVector3* pWayPoint = m_PathComponent.GetSteeringPoint();
            // The way point takes the actor's own height, so direction and distance are measured
            // in the ground plane and a slope does not count.
            m_NextPoint = CVector3{pWayPoint->x, m_Position.y, pWayPoint->z};
            CVector3 direction;
            Vector3Subtract(&direction, &m_NextPoint, &m_Position);
            const float fDistance = Vector3Length(&direction);
            if (fDistance != 0.0f) Vector3Normalize(&direction);
            // PF_ARRIVED alone is not enough: the actor walks on until it is also nearer than
            // m_fArrivalDistance to the steering point.
            if ((m_ui32PathStatus & PF_ARRIVED) && fDistance < m_fArrivalDistance) {
                m_ui8Options |= kOptionArrived;
                // Asked in the frame of arrival too, so without a final turn the bloc finishes
                // right away.
                if (IsDone(fDelta)) Finish();
            } else {
                Walk(fDelta, direction, fDistance);
            }
        }
    }
    AdvanceActorAnimation(fDelta);
    // The contact is the one Walk filled last; during the final turn the actor stands still and it
    // is used again.
    if ((m_ui8Options & kOptionShadowOnGround) && actorbloc::IsUsableGround(m_GroundContact)) {
        CVector3 normal;
        m_GroundContact.GetWorldNormal(&normal);
        PlaceShadow(&m_Position, &normal, m_GroundContact.m_fDistance);
    } else {
        PlaceShadowAt(&m_Position);
    }
}

void CKPathFindingCinematicBloc::Walk(float a_fDelta, const CVector3& a_Direction, float a_fDistance) {
    CNode* pNode = GetActorNode();
    if (!pNode || !pNode->GetFrame()) return;
    m_WalkTurn.m_fTargetAngle = GetHeading(&a_Direction);
    m_WalkTurn.Update(a_fDelta);
    // Read before SetRotation below, so the step follows the facing the actor had on entry and the
    // new heading counts from the next frame.
    CVector3 at = pNode->GetModellingMatrix()->m_At;
    if (Vector3Length(&at) != 0.0f) Vector3Normalize(&at);
    // Slows the walk while the actor faces away from its direction: 60 degrees off gives a factor
    // of 0.5, and 90 or more gives 0, so it turns on the spot and does not walk backwards.
    const float fFacing = std::max(0.0f, Vector3Dot(&a_Direction, &at));
    // Never passes the steering point: 0.1 s at speed 2 would be 0.2, but with 0.15 left the
    // length is 0.15, and a facing of 0.5 makes it 0.075.
    const float fLength = std::min(a_fDelta * m_fWalkSpeed, a_fDistance);
    Vector3Scale(&m_Step, &at, fLength * fFacing);
    const CVector3 vertical{0.0f, 1.0f, 0.0f};
    // Headings are in radians, and SetRotation is given degrees with a quarter turn added: heading
    // 0 becomes 90.
    pNode->SetRotation(&vertical, (m_WalkTurn.m_fAngle + kPi / 2.0f) * kRadToDeg);
    Vector3AddInPlace(&m_Position, &m_Step);
    SetActorPosition(&m_Position);
    // When no ground is found the actor keeps the position just set, at its old height.
    if (QueryGround(&m_GroundFilter, &m_GroundContact, &m_Position)) {
        m_GroundContact.GetWorldPoint(&m_Position);
        SetActorPosition(&m_Position);
    }
    // Upright as at the start: the at axis loses its part along the saved up.
    CMatrix* pMatrix = pNode->GetModellingMatrix();
    CVector3 newAt = pMatrix->m_At;
    // With up (0, 1, 0) and at (0, 0.6, 0.8) this leaves (0, 0, 0.8), normalized to (0, 0, 1); the
    // cross product then gives right as (1, 0, 0). An at axis parallel to up leaves nothing, and
    // the matrix is not touched.
    Vector3AddScaledInPlace(&newAt, &m_Up, -Vector3Dot(&newAt, &m_Up));
    if (Vector3Length(&newAt) != 0.0f) {
        Vector3Normalize(&newAt);
        CVector3 right;
        Vector3Cross(&right, &m_Up, &newAt);
        MatrixSetUp(pMatrix, &m_Up);
        MatrixSetAt(pMatrix, &newAt);
        MatrixSetRight(pMatrix, &right);
        pNode->MarkChanged();
    }
    // Comes last, because the axes have just been written at unit length and would otherwise lose
    // the actor's scale.
    ApplyActorScale();
}

// Not a plain query: with the final turn on, each call turns the actor by one step, so call it at
// most once a frame.
bool CKPathFindingCinematicBloc::IsDone(float a_fDelta) {
    return !(m_ui8Options & kOptionFinalTurn) || TurnToFinalHeading(a_fDelta);
}

bool CKPathFindingCinematicBloc::TurnToFinalHeading(float a_fDelta) {
    if (!(m_ui8Options & kOptionTurnPrepared)) {
        CNode* pNode = GetActorNode();
        // Without an actor node the turn starts at its own target, so it does not hold up the end
        // of the bloc.
        m_fStartHeading = pNode && pNode->GetFrame() ? GetHeading(&pNode->GetModellingMatrix()->m_At) : m_fFinalHeading;
        m_FinalTurn = CLinearAngleApproach{m_fFinalHeading, m_fTurnSpeed, m_fStartHeading};
        m_ui8Options |= kOptionTurnPrepared;
    }
    m_FinalTurn.Update(a_fDelta);
    // The last step is turned too, so that the actor ends on the beacon's heading.
    SetHeading(m_FinalTurn.m_fAngle);
    // The exact comparison depends on the approach setting its angle to the target itself on the
    // last step.
    return m_FinalTurn.m_fAngle == m_FinalTurn.m_fTargetAngle;
}

void CKPathFindingCinematicBloc::SetHeading(float a_fHeading) {
    CNode* pNode = GetActorNode();
    if (!pNode || !pNode->GetFrame()) return;
    const CVector3 vertical{0.0f, 1.0f, 0.0f};
    pNode->SetRotation(&vertical, (a_fHeading + kPi / 2.0f) * kRadToDeg);
    ApplyActorScale();
}

// Start also comes here when it gives up before StartAt, so the component's Stop has to accept a
// walk that was not begun.
void CKPathFindingCinematicBloc::Finish() {
    m_PathComponent.Stop();
    CKCinematicBloc::Finish();
}

void CKPathFindingCinematicBloc::Reset() {
    CKCinematicBloc::Reset();
    // Stops the component here as well, so that a reset bloc leaves no path request running.
    m_PathComponent.Stop();
}
