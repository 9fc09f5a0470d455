/*
 * Moves an actor to a beacon once a delay has run out. Start arms the countdown, Update reduces it
 * by each frame's time after the sequence wait, and Teleport then writes the actor node's matrix
 * from the beacon's position and direction. The ground filter and contact are working state for
 * the optional ground query and are not saved.
 */
#include "scripting/cinematics/blocs/CKTeleportCinematicBloc.h"

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/blocs/ActorBlocSupport.h"

K_REGISTER_CLASS(CKTeleportCinematicBloc);

namespace {
constexpr const char* kTeleportRecord = "teleport cinematic bloc";
}  // namespace

CKTeleportCinematicBloc::CKTeleportCinematicBloc() {
    actorbloc::ResetGroundFilter(&m_GroundFilter);
    m_GroundContact.Reset();
}

int CKTeleportCinematicBloc::Notify(int a_iCode) {
    actorbloc::RegisterForSaving(this, a_iCode);
    return 1;
}

int CKTeleportCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteF32(m_fDelay);
    for (uint16_t ui16Word : m_aui16Beacon) a_pStream->WriteU16(ui16Word);
    return 1;
}

int CKTeleportCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iHead = ReadHead(a_pStream, &head);
        if (iHead != 1) return iHead;
        const float fDelay = a_pStream->ReadF32();
        uint16_t aui16Beacon[4];
        for (uint16_t& ui16Word : aui16Beacon) ui16Word = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTeleportRecord, "the record ends early");
        if (!actorbloc::IsFinite(fDelay))
            return RefuseRecord(a_pStream, kTeleportRecord, "a delay that is not a number");
        // The checks are over: until here a refused record has left the delay and the beacon
        // untouched.
        TakeHead(head);
        m_fDelay = fDelay;
        for (int i = 0; i < 4; ++i) m_aui16Beacon[i] = aui16Beacon[i];
        // Both belong to an earlier ground query and must not carry over into the newly loaded
        // bloc.
        actorbloc::ResetGroundFilter(&m_GroundFilter);
        m_GroundContact.Reset();
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKTeleportCinematicBloc::Start() {
    StartCommon();
    m_fRemainingDelay = m_fDelay;
}

void CKTeleportCinematicBloc::Finish() {
    CKCinematicBloc::Finish();
    m_fRemainingDelay = m_fDelay;
}

void CKTeleportCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !CheckSequenceWait()) return;
    // Tested before the delay is reduced: 0 teleports at the first update past the wait, while 0.1
    // with frames of 0.04 does so at the fourth.
    if (m_fRemainingDelay <= 0.0f) {
        Teleport();
        // Finishes whether or not the teleport worked, so a bad beacon is reported once and not
        // every frame.
        Finish();
    } else {
        m_fRemainingDelay -= a_pFrame->GetDelta(0);
    }
}

bool CKTeleportCinematicBloc::Teleport() {
    CVector3 position, direction;
    if (!actorbloc::FindBeacon(m_aui16Beacon, &position, &direction)) {
        ReportRecordFault(kTeleportRecord, "target beacon %u:%u:%u:%u names no beacon; the actor stays",
                          m_aui16Beacon[0], m_aui16Beacon[1], m_aui16Beacon[2], m_aui16Beacon[3]);
        return false;
    }
    CNode* pNode = GetActorNode();
    if (!pNode || !pNode->GetFrame()) return false;
    // The position moves to the ground point only if the flag is set, the query succeeds and the
    // contact counts as fixed ground.
    if ((m_ui32Flags & kFlagFindGround) && QueryGround(&m_GroundFilter, &m_GroundContact, &position) &&
        actorbloc::IsFixedGround(m_GroundContact))
        m_GroundContact.GetWorldPoint(&position);
    const CVector3 up{0.0f, 1.0f, 0.0f};
    CVector3 right;
    // Up cross direction gives the right axis: a heading of (0, 0, 1) gives (1, 0, 0).
    Vector3Cross(&right, &up, &direction);
    CMatrix* pMatrix = pNode->GetModellingMatrix();
    MatrixSetRight(pMatrix, &right);
    MatrixSetUp(pMatrix, &up);
    MatrixSetAt(pMatrix, &direction);
    MatrixSetPos(pMatrix, &position);
    // The matrix was written through a pointer, so the node has to be told of the change.
    pNode->MarkChanged();
    // Comes last because the new axes have overwritten any scale the matrix held.
    ApplyActorScale();
    return true;
}
