/*
 * Places two kinds of camera from the followed point that the camera service publishes. The rigid
 * track rebuilds position and target in Place, and its Update then runs the wall and ground
 * avoidance on the result; the fixed track rewrites its target alone. Without a service both keep
 * the view they had.
 */
#include "cameras/tracks/CKCameraRigidTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraBalistTrack.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCameraRigidTrack);
K_REGISTER_CLASS(CKCameraFixTrack);

namespace {

CVector3 RigidRaised(const CVector3& a_Point, float a_fHeight) { return {a_Point.x, a_Point.y + a_fHeight, a_Point.z}; }

}  // namespace

// ---------------------------------------------------------------- rigid track

int CKCameraRigidTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    CVector3 offset;
    offset.x = a_pStream->ReadF32();
    offset.y = a_pStream->ReadF32();
    offset.z = a_pStream->ReadF32();
    const float fAimHeight = a_pStream->ReadF32();
    const float fClearance = a_pStream->ReadF32();
    // Members are assigned after this check, so a short record leaves the offset, aim height and
    // clearance unchanged.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "rigid camera track", "short read");
    m_Offset = offset;
    m_fAimHeight = fAimHeight;
    m_fClearance = fClearance;
    return 1;
}

int CKCameraRigidTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    for (float f : {m_Offset.x, m_Offset.y, m_Offset.z, m_fAimHeight, m_fClearance}) a_pStream->WriteF32(f);
    return 1;
}

// Places the camera without avoidance, which first runs in Update.
void CKCameraRigidTrack::Activate(const CVector3*) { Place(); }

void CKCameraRigidTrack::Update(float a_fDt) {
    // Must come before the avoidance: in the heading and world modes it overwrites m_Position with
    // the plain offset, and would discard a correction made earlier.
    Place();
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    AvoidWalls(a_fDt, pService->m_FollowedPoint, m_Position);
    AvoidGround(m_Target, m_Position);
}

void CKCameraRigidTrack::Place() {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    const CVector3& followed = pService->m_FollowedPoint;
    switch (GetPlacementMode()) {
    case kModeHeading: {
        // The heading needs the followed node itself, not just its point; without one, target and
        // position both stay.
        if (!pService->m_pFollowed) return;
        m_Target = RigidRaised(followed, m_fAimHeight);
        const CVector3& at = CKCameraBalistTrack::GetFollowedFrame(pService->m_pFollowed)->m_At;
        const float fLength = std::sqrt(at.x * at.x + at.z * at.z);
        // Facing straight up or down there is no heading to keep the offset in.
        if (fLength == 0.0f) return;
        // Dropping the height and dividing by the horizontal length gives unit axes, so a pitched
        // node does not shorten the offset. For an at vector of (0, 0.6, 0.8) the length is 0.8,
        // forward is (0, 0, 1) and sideways (1, 0, 0). A followed point (10, 0, 10) with offset
        // (1, 2, -5) then puts the camera at (11, 2, 5).
        const CVector3 sideways{at.z / fLength, 0.0f, -at.x / fLength};
        const CVector3 forward{at.x / fLength, 0.0f, at.z / fLength};
        m_Position = RigidRaised(followed, m_Offset.y);
        Vector3AddScaledInPlace(&m_Position, &sideways, m_Offset.x);
        Vector3AddScaledInPlace(&m_Position, &forward, m_Offset.z);
        break;
    }
    // World mode needs only the followed point, so it also works without a followed node.
    case kModeWorld:
        m_Target = RigidRaised(followed, m_fAimHeight);
        Vector3Add(&m_Position, &followed, &m_Offset);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- fixed track

int CKCameraFixTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    const float fAimHeight = a_pStream->ReadF32();
    const float fRoll = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "fixed camera track", "short read");
    m_fAimHeight = fAimHeight;
    m_fFixedRoll = fRoll;
    return 1;
}

// Aim height, then roll, as Load reads them.
int CKCameraFixTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    a_pStream->WriteF32(m_fAimHeight);
    a_pStream->WriteF32(m_fFixedRoll);
    return 1;
}

// Run on activation and on each update; without a service the last target stays.
void CKCameraFixTrack::Aim() {
    if (CKSrvCamera* pService = GetService()) m_Target = RigidRaised(pService->m_FollowedPoint, m_fAimHeight);
}
