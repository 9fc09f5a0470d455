/*
 * Keeps a camera at eye height above the followed point and looks along a unit direction that is
 * carried from frame to frame. Activate chooses a level starting direction; after that Update
 * places the eye, lets ApplyStick rotate the direction, and sets the target one unit ahead.
 * Position and target are rebuilt in each update, so m_Look is the view state that lasts. The
 * stick must be applied before the target is set, or the view would lag a frame behind.
 */
#include "cameras/tracks/CKCameraFirstPersonTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKCameraFirstPersonTrack);

namespace {

// The horizontal part of a direction, normalised; false when there is none.
bool FirstPersonFlat(const CVector3& a_Direction, CVector3* a_pOut) {
    const float fLength = std::sqrt(a_Direction.x * a_Direction.x + a_Direction.z * a_Direction.z);
    // The output is left untouched on failure. Activate relies on this when it tries several
    // directions into the same vector.
    if (fLength == 0.0f) return false;
    *a_pOut = {a_Direction.x / fLength, 0.0f, a_Direction.z / fLength};
    return true;
}

void FirstPersonRotate(CVector3* a_pDirection, const CVector3& a_Axis, float a_fDegrees) {
    CMatrix rotation;
    rotation.SetIdentity();
    rotation.SetRotationAxisAngle(&a_Axis, a_fDegrees);
    rotation.TransformVectors(a_pDirection, a_pDirection, 1);
    // The look is rotated on top of its previous value, so without this its length would drift
    // with rounding.
    Vector3Normalize(a_pDirection);
}

}  // namespace

int CKCameraFirstPersonTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    // The values go into locals first, so a short read leaves the three fields as they were.
    const float fEyeHeight = a_pStream->ReadF32();
    const float fTurnSpeed = a_pStream->ReadF32();
    const float fTiltSpeed = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "first-person camera track", "short read");
    m_fEyeHeight = fEyeHeight;
    m_fTurnSpeed = fTurnSpeed;
    m_fTiltSpeed = fTiltSpeed;
    return 1;
}

int CKCameraFirstPersonTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    // The order must match the reads in Load.
    for (float f : {m_fEyeHeight, m_fTurnSpeed, m_fTiltSpeed}) a_pStream->WriteF32(f);
    return 1;
}

// Faces the way that leads from the start point to the eye. If that has no horizontal part, or no
// start is given, the current output view is tried next.
void CKCameraFirstPersonTrack::Activate(const CVector3* a_pStart) {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    m_Position = pService->m_RawFollowedPoint;
    m_Position.y += m_fEyeHeight;
    CVector3 away, view;
    if (a_pStart) Vector3Subtract(&away, &m_Position, a_pStart);
    Vector3Subtract(&view, &pService->m_Output.m_Target, &pService->m_Output.m_Position);
    // Straight above or below the start, or a vertical view: the old heading, else +z.
    if (!(a_pStart && FirstPersonFlat(away, &m_Look)) && !FirstPersonFlat(view, &m_Look) &&
        !FirstPersonFlat(m_Look, &m_Look))
        m_Look = CVector3::ZAxis;
    Vector3Add(&m_Target, &m_Position, &m_Look);
}

void CKCameraFirstPersonTrack::Update(float a_fDt) {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    m_Position = pService->m_RawFollowedPoint;
    m_Position.y += m_fEyeHeight;
    ApplyStick(a_fDt);
    Vector3Add(&m_Target, &m_Position, &m_Look);
}

void CKCameraFirstPersonTrack::ApplyStick(float a_fDt) {
    CKSrvCamera* pService = GetService();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (!pService || !pGame || !(pService->m_ui32Flags & CKSrvCamera::kCameraControl)) return;
    // A speed of zero switches turning off, and the stick is then not reported as having turned
    // the view.
    if (m_fTurnSpeed != 0.0f) {
        // Left minus right, so stick left gives a positive angle. The response is linear in the
        // deflection.
        const float fTurn = (float(pGame->GetCameraAxisValue(2)) - float(pGame->GetCameraAxisValue(3))) / 255.0f;
        if (fTurn != 0.0f) {
            pService->m_ui32Flags |= CKSrvCamera::kStickTurned;
            // Brings the angle into the range of one positive turn: -3 degrees becomes 357.
            float fAngle = std::fmod(fTurn * m_fTurnSpeed * a_fDt, 360.0f);
            if (fAngle < 0.0f) fAngle += 360.0f;
            FirstPersonRotate(&m_Look, CVector3::YAxis, fAngle);
        }
    }
    if (m_fTiltSpeed != 0.0f) {
        float fTilt = (float(pGame->GetCameraAxisValue(0)) - float(pGame->GetCameraAxisValue(1))) / 255.0f;
        if (pGame->IsCameraVerticalInverted()) fTilt = -fTilt;
        if (fTilt != 0.0f) {
            pService->m_ui32Flags |= CKSrvCamera::kStickTurned;
            // Positive tilts down; keep the view within kMaxTilt of the horizontal.
            float fStep = fTilt * m_fTiltSpeed * a_fDt;
            const float fFlat = std::sqrt(m_Look.x * m_Look.x + m_Look.z * m_Look.z);
            // Using atan2 with the horizontal length gives the angle above or below the horizon
            // without a division that could fail.
            const float fElevation = std::atan2(std::fabs(m_Look.y), fFlat) * kRadToDeg;
            const float fUp = m_Look.y > 0.0f ? fElevation : -fElevation;
            // The room left is 85 plus the elevation downward and 85 minus it upward. At 80
            // degrees up, a step of -10 is cut to -5, while a downward step could go to 165.
            fStep = std::fmin(fStep, kMaxTilt + fUp);
            fStep = std::fmax(fStep, -(kMaxTilt - fUp));
            // For a look along +z this is +x. The axis is horizontal, so tilting leaves the
            // heading alone, and since the tilt stops short of the vertical it does not shrink to
            // zero.
            const CVector3 right{m_Look.z, 0.0f, -m_Look.x};
            FirstPersonRotate(&m_Look, right, fStep);
        }
    }
}
