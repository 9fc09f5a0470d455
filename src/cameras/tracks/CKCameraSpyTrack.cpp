/*
 * Drives an overhead camera that glides after the followed node and gives way to player input.
 * Each update serves the first that applies of height B, height A, pan, recentre and follow.
 * Height changes and panning set the speed of both glides to zero, so the view stays where the
 * player put it until the node moves, which restarts them, or recentring gives them speed again.
 * Activate must run first, as it sets the height, both glides and the last followed position that
 * Follow compares with.
 */
#include "cameras/tracks/CKCameraSpyTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraBalistTrack.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKCameraSpyTrack);

namespace {
constexpr int kSpyActionCount = 7;
}  // namespace

// ---------------------------------------------------------------- glide

void CKCameraGlide::Start(const CVector3& a_From, const CVector3& a_Goal, float a_fSpeed, float a_fZonePercent) {
    m_Current = a_From;
    m_Goal = a_Goal;
    m_fSpeed = a_fSpeed;
    m_fMinSpeed = 0.0f;
    m_fDeceleration = 0.0f;
    CVector3 toGo;
    Vector3Subtract(&toGo, &a_Goal, &a_From);
    // The zone is a percentage of the whole way: 25 percent of 20 units brakes over the last 5.
    m_fBrakingZone = std::sqrt(Vector3LengthSquared(&toGo)) * a_fZonePercent / 100.0f;
}

// Answers false when the glide stands or has arrived, which tells Follow to leave its point alone.
bool CKCameraGlide::Step(float a_fDt, float a_fFullSpeed) {
    if (m_fSpeed == 0.0f) return false;
    CVector3 toGo;
    Vector3Subtract(&toGo, &m_Goal, &m_Current);
    const float fToGo = std::sqrt(Vector3LengthSquared(&toGo));
    // Also keeps a zone of 0 from reaching the braking line, where it would give NaN.
    if (fToGo == 0.0f) return false;
    // Braking weakens as the goal nears: with full speed 10 and zone 5, it is -10 at 5 units and
    // -5 at 2.5.
    if (fToGo <= m_fBrakingZone) m_fDeceleration = -(a_fFullSpeed / m_fBrakingZone) * fToGo;
    // The floor, 0 after Start, keeps the speed from turning negative. A glide braked down to 0
    // stands from then on.
    m_fSpeed = std::fmax(m_fSpeed + m_fDeceleration * a_fDt, m_fMinSpeed);
    const float fStep = m_fSpeed * a_fDt;
    // A step that would overshoot lands exactly on the goal, so the next call finds nothing left
    // to go.
    if (fStep >= fToGo)
        m_Current = m_Goal;
    else
        Vector3AddScaledInPlace(&m_Current, &toGo, fStep / fToGo);
    return true;
}

// ---------------------------------------------------------------- spy track

int CKCameraSpyTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    float afValues[6];
    for (float& f : afValues) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "spy camera track", "short read");
    m_fHeightA = afValues[0];
    m_fHeightB = afValues[1];
    m_fAimSpeed = afValues[2];
    m_fCameraSpeed = afValues[3];
    m_fBrakingZone = afValues[4];
    m_fTiltAngle = afValues[5];
    return 1;
}

int CKCameraSpyTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    for (float f : {m_fHeightA, m_fHeightB, m_fAimSpeed, m_fCameraSpeed, m_fBrakingZone, m_fTiltAngle})
        a_pStream->WriteF32(f);
    return 1;
}

// The tilt is in degrees and leaves x alone. At tilt 0 the point is straight above: ground (3, 1,
// 4) with height 10 gives (3, 11, 4).
CVector3 CKCameraSpyTrack::GetOverheadPoint(const CVector3& a_Ground, float a_fHeight) const {
    const float fAngle = m_fTiltAngle * kDegToRad;
    const float fCos = std::cos(fAngle), fSin = std::sin(fAngle);
    const float fY = fCos * (a_Ground.y + a_fHeight) + fSin * a_Ground.z;
    return {a_Ground.x, fY, fCos * a_Ground.z - fSin * fY};
}

// On false the output is left untouched.
bool CKCameraSpyTrack::GetFollowedPosition(CVector3* a_pOut) {
    CKSrvCamera* pService = GetService();
    if (!pService || !pService->m_pFollowed) return false;
    *a_pOut = CKCameraBalistTrack::GetFollowedFrame(pService->m_pFollowed)->m_Pos;
    return true;
}

void CKCameraSpyTrack::Activate(const CVector3*) {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    m_Height.m_fTarget = m_Height.m_fValue = m_fHeightA;
    m_Height.m_fSpeed = 0.0f;
    // Starts from the aim the service currently outputs, so the aim does not jump on activation.
    m_Target = pService->m_Output.m_Target;
    m_Position = GetOverheadPoint(m_Target, m_fHeightA);
    if (!GetFollowedPosition(&m_LastFollowed)) m_LastFollowed = pService->m_FollowedPoint;
    // Glides started at speed 0 stand, so the camera waits until the node leaves m_LastFollowed.
    m_AimGlide.Start(m_Target, m_Target, 0.0f, 0.0f);
    m_CameraGlide.Start(m_Position, m_Position, 0.0f, 0.0f);
    m_LastCameraGoal = m_Position;
}

void CKCameraSpyTrack::Update(float a_fDt) {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    // Zeroed first, so without a game manager no action counts as pressed and the camera just
    // follows.
    uint8_t aui8Actions[kSpyActionCount] = {};
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
        for (int i = 0; i < kSpyActionCount; ++i) aui8Actions[i] = pGame->GetCameraAxisValue(i);
    m_Position = pService->m_Output.m_Position;
    // Height B wins when both are held, and either one blocks pan, recentre and follow for this
    // update.
    if (aui8Actions[kHeightB]) return ChangeHeight(m_fHeightB, a_fDt);
    if (aui8Actions[kHeightA]) return ChangeHeight(m_fHeightA, a_fDt);
    if (Pan(aui8Actions, a_fDt)) return;
    if (aui8Actions[kRecentre]) {
        // Only restores the speeds; the glides move at the next update that reaches Follow.
        m_AimGlide.m_fSpeed = m_fAimSpeed;
        m_CameraGlide.m_fSpeed = m_fCameraSpeed;
        return;
    }
    Follow(a_fDt);
}

void CKCameraSpyTrack::ChangeHeight(float a_fHeight, float a_fDt) {
    m_Height.m_fTarget = a_fHeight;
    m_Height.m_fSpeed = m_fCameraSpeed;
    m_AimGlide.m_fSpeed = m_CameraGlide.m_fSpeed = 0.0f;
    m_Height.Update(a_fDt);
    // Rebuilt from the unchanged target. A height left partway is kept in m_Height, and Follow
    // uses it for its next goal.
    m_Position = GetOverheadPoint(m_Target, m_Height.m_fValue);
}

// Uses the service unchecked, so the caller must have made sure there is one, as Update does.
// False lets Update go on to recentre or follow.
bool CKCameraSpyTrack::Pan(const uint8_t* a_pui8Actions, float a_fDt) {
    CKSrvCamera* pService = GetService();
    const uint8_t* a = a_pui8Actions;
    const bool bPressed = a[kPanUp] | a[kPanDown] | a[kPanLeft] | a[kPanRight];
    if (!(pService->m_ui32Flags & CKSrvCamera::kCameraControl) || !bPressed) return false;
    pService->m_ui32Flags |= CKSrvCamera::kStickTurned;
    m_AimGlide.m_fSpeed = m_CameraGlide.m_fSpeed = 0.0f;
    // Scales the 0 to 255 action value: 51 at camera speed 10 over 0.1 moves 0.2.
    auto step = [&](int a_iAction) { return float(a[a_iAction]) / 255.0f * m_fCameraSpeed * a_fDt; };
    CVector3 move{0.0f, 0.0f, 0.0f};
    // Up wins over down and right over left; the two axes are independent, so diagonals work.
    if (a[kPanUp])
        move.z = -step(kPanUp);
    else if (a[kPanDown])
        move.z = step(kPanDown);
    if (a[kPanRight])
        move.x = step(kPanRight);
    else if (a[kPanLeft])
        move.x = -step(kPanLeft);
    // The same move goes to target and position, which keeps the viewing angle.
    Vector3AddInPlace(&m_Target, &move);
    Vector3AddInPlace(&m_Position, &move);
    return true;
}

void CKCameraSpyTrack::Follow(float a_fDt) {
    CVector3 followed;
    // Restarts the glides only when the node has moved, each time from the current view at full
    // speed with a new braking zone. Once the node rests, they brake and arrive.
    if (GetFollowedPosition(&followed) && VectorsDiffer(&followed, &m_LastFollowed)) {
        m_AimGlide.Start(m_Target, followed, m_fAimSpeed, m_fBrakingZone);
        m_LastCameraGoal = GetOverheadPoint(followed, m_Height.m_fValue);
        m_CameraGlide.Start(m_Position, m_LastCameraGoal, m_fCameraSpeed, m_fBrakingZone);
        m_LastFollowed = followed;
    }
    // A glide that stands leaves its point as panning or the height change put it.
    if (m_AimGlide.Step(a_fDt, m_fAimSpeed)) m_Target = m_AimGlide.m_Current;
    if (m_CameraGlide.Step(a_fDt, m_fCameraSpeed)) m_Position = m_CameraGlide.m_Current;
}
