// The filters between the current camera's raw output and the rendered view: the height
// spring during jumps, the override glide, the smoothing springs, the framing, the ground
// under the camera, the twist limit, the contact push and the held look direction.
#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CCollisionPairQuery.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CSGMovable.h"

// Named for the file: the cameras' sources compile together in one batch.
namespace camera_filters {
namespace {

// Upper clamp for the height spring, whose value is the length still to be covered.
constexpr float kHeightSpringLimit = 100000.0f;
// Below this the followed point is taken as back on the hero once the jump has ended.
constexpr float kHeightSpringSettled = 0.01f;
// Under this the hero is taken as falling below the plane.
constexpr float kBelowPlane = -0.01f;
// The override point's way back to the followed point, in units per second, and the
// glide's seconds per unit of distance to the override target.
constexpr float kOverrideReturnSpeed = 10.0f;
// A target 5 units away is reached in half a second; a farther one takes longer in proportion.
constexpr float kGlideSecondsPerUnit = 0.1f;
// The smoothing springs' longest integration step and their dead zone.
constexpr float kSmoothingStep = 0.02f;
// An error smaller than this counts as zero, so damping alone brings the spring to rest instead of
// tiny corrections going on.
constexpr float kSmoothingDeadZone = 0.001f;
// Presets from here up mean no smoothing; lower ones index the stiffness and damping tables
// directly.
constexpr uint8_t kSmoothingPresets = 13;
// The same rule for framing: a preset past this leaves the view unframed and adds no aim height.
constexpr uint8_t kFramingPresets = 10;
// The framing spring that keeps the framed target from jumping.
constexpr float kFramingStiffness = 15.0f;
constexpr float kFramingSettled = 0.001f;
// cos 45 degrees: past it an angle is read from its sine, which is exact there.
constexpr float kAngleFromSine = 0.707f;
// The view looks up or down by more than 60 degrees.
constexpr float kSteepView = 0.866f;
// Ground object flag bits.
constexpr uint8_t kGroundCeiling = 0x08;
// The contact volume takes pushes only from volumes with this collision flag, and only
// contacts that report a depth.
constexpr uint16_t kPushingVolume = 0x1000;
// The filters' defaults: one unit below and above, grounds of layer 1 but not 0x80.
constexpr CKCollisionFilter kDefaultGroundFilter = {1.0f, 1.0f, 1u, 0x80u};
// The same pair of layer bits as in kDefaultGroundFilter, for the ray that checks the way to a
// ceiling.
constexpr uint32_t kCeilingRayMasks[2] = {1u, 0x80u};

// Lets the spring loop run over the three components; an index other than 0 or 1 means z.
float& Axis(CVector3& a_V, int a_iAxis) { return a_iAxis == 0 ? a_V.x : (a_iAxis == 1 ? a_V.y : a_V.z); }
float Axis(const CVector3& a_V, int a_iAxis) { return a_iAxis == 0 ? a_V.x : (a_iAxis == 1 ? a_V.y : a_V.z); }

// Rounding can push the dot product of unit vectors just past 1, where acos would give NaN.
float Clamp1(float a_f) { return std::min(1.0f, std::max(-1.0f, a_f)); }

CKGameManagerInterface* GameManager() { return CKYellowPages::GetGameManager(); }

// The camera target the game manager follows in play is the object the view follows.
bool FollowsLeader(const CKSrvCamera& a_Service) {
    // True also implies that a game manager exists, which callers rely on when they use
    // GameManager() without a further check.
    CKGameManagerInterface* pGame = GameManager();
    CKObject* pTarget = pGame ? pGame->GetCameraTarget() : nullptr;
    return pTarget && pTarget == static_cast<CKObject*>(a_Service.m_pFollowed);
}

// The camera decides its own spring; the service's values serve when there is no current camera.
void HeightSpringOf(CKSrvCamera& a_Service, float* a_pfStiffness, float* a_pfDamping) {
    if (a_Service.m_pCurrentCamera) {
        a_Service.m_pCurrentCamera->GetHeightSpring(a_pfStiffness, a_pfDamping);
        return;
    }
    *a_pfStiffness = a_Service.m_fHeightSpringStiffness;
    *a_pfDamping = a_Service.m_fHeightSpringDamping;
}

// Turns the frame in the plane of its axes A and B so that the direction a0 A + b0 B seen
// from it becomes a1 A + b1 B; the position stays.
void TurnInPlane(CMatrix* a_pFrame, const CVector3& a_A, const CVector3& a_B, float a_fA0, float a_fB0, float a_fA1,
                 float a_fB1) {
    CVector3 now, wanted, normal, cross;
    Vector3Scale(&now, &a_A, a_fA0);
    Vector3AddScaledInPlace(&now, &a_B, a_fB0);
    Vector3Scale(&wanted, &a_A, a_fA1);
    Vector3AddScaledInPlace(&wanted, &a_B, a_fB1);
    // A direction of no length has no angle, so the frame is left as it is.
    if (Vector3Normalize(&now) == 0.0f || Vector3Normalize(&wanted) == 0.0f) return;
    Vector3Cross(&normal, &a_A, &a_B);
    if (Vector3Normalize(&normal) == 0.0f) return;
    // The frame turns by what takes the wanted direction onto the present one, so that
    // the point is then seen along the wanted direction.
    Vector3Cross(&cross, &wanted, &now);
    // Measured about the normal of the plane, so its sign tells which way to turn; the cosine
    // alone could not.
    const float fSin = Vector3Dot(&cross, &normal);
    const float fCos = Clamp1(Vector3Dot(&wanted, &now));
    float fAngle;
    if (std::fabs(fCos) < kAngleFromSine) {
        fAngle = std::acos(fCos);
    } else {
        // Near 0 and 180 degrees the cosine hardly changes with the angle, so the sine is used. It
        // cannot tell an angle from its supplement: with a cosine of -0.9 the sine is 0.436, asin
        // gives 0.451, and the true angle is pi - 0.451 = 2.69.
        fAngle = std::asin(std::min(1.0f, std::fabs(fSin)));
        if (fCos < 0.0f) fAngle = kPi - fAngle;
    }
    if (fSin < 0.0f) fAngle = -fAngle;
    if (fAngle == 0.0f) return;
    // RotateKeepPosition takes degrees, and keeping the position means the view turns on the spot.
    a_pFrame->RotateKeepPosition(&normal, fAngle * kRadToDeg);
}

// Three spring-dampers in the previous view's frame, from the offset toward the goal's
// offset, in steps of at most kSmoothingStep. Answers the point the offset ends at.
CVector3 SmoothInPreviousFrame(const CKSrvCamera& a_Service, uint8_t a_ui8Preset, float a_fDt, const CVector3& a_Goal,
                               CVector3 a_Offset, CVector3* a_pSpeed) {
    const CKCameraView& previous = a_Service.m_Previous;
    // The goal is expressed along the previous view's right, up and at axes, so sideways, vertical
    // and depth motion can each have their own stiffness and damping.
    const CVector3 toGoal = a_Goal - previous.m_Position;
    const CVector3 goal = {Vector3Dot(&toGoal, &previous.m_Right), Vector3Dot(&toGoal, &previous.m_Up),
                           Vector3Dot(&toGoal, &previous.m_At)};
    const CVector3& stiffness = a_Service.m_aSmoothingStiffness[a_ui8Preset];
    const CVector3& damping = a_Service.m_aSmoothingDamping[a_ui8Preset];
    for (float fLeft = a_fDt; fLeft > 0.0f;) {
        // A long frame is cut up to keep the springs stable: 0.05 seconds runs as 0.02, 0.02 and
        // 0.01. A frame time of 0 skips the loop and answers the starting point.
        const float fStep = std::min(kSmoothingStep, fLeft);
        fLeft -= fStep;
        for (int i = 0; i < 3; ++i) {
            float fError = Axis(goal, i) - Axis(a_Offset, i);
            if (std::fabs(fError) < kSmoothingDeadZone) fError = 0.0f;
            float& fSpeed = Axis(*a_pSpeed, i);
            // The speed is updated first and the offset then moves by the new speed, which is
            // steadier for springs than using the old one.
            fSpeed += fStep * (Axis(stiffness, i) * fError - Axis(damping, i) * fSpeed);
            Axis(a_Offset, i) += fStep * fSpeed;
        }
    }
    // Back from the previous view's axes to world space; the axes must be the same ones the goal
    // was projected on.
    CVector3 out = previous.m_Position;
    Vector3AddScaledInPlace(&out, &previous.m_Right, a_Offset.x);
    Vector3AddScaledInPlace(&out, &previous.m_Up, a_Offset.y);
    Vector3AddScaledInPlace(&out, &previous.m_At, a_Offset.z);
    return out;
}

// A moving ground's up axis, straight up for the others.
CVector3 UpOf(const CKGroundObject* a_pGround) {
    // A null ground is accepted and counts as level.
    const CMatrix* pMatrix = a_pGround && a_pGround->IsDynamicGround() ? a_pGround->GetMovingMatrix() : nullptr;
    if (!pMatrix) return CVector3::YAxis;
    CVector3 up = pMatrix->m_Up;
    // A degenerate matrix gives no direction, so the world's up serves instead.
    if (Vector3Normalize(&up) == 0.0f) return CVector3::YAxis;
    return up;
}

// The ground pointer is tested before its flags are read, so an empty or reset contact is simply
// no ceiling.
bool IsCeiling(const CKGroundContact& a_Contact) {
    return a_Contact.HasGround() && a_Contact.m_pGround && (a_Contact.m_pGround->GetGroundFlags() & kGroundCeiling);
}

}  // namespace
}  // namespace camera_filters

// Copies the stored axes without recomputing them, so after position or target changes UpdateBasis
// has to come first.
CMatrix CKSrvCamera::FrameOfView(const CKCameraView& a_View) {
    CMatrix frame;
    frame.SetIdentity();
    frame.m_Right = a_View.m_Right;
    frame.m_Up = a_View.m_Up;
    frame.m_At = a_View.m_At;
    frame.m_Pos = a_View.m_Position;
    // Declares the axes to be unit length and at right angles; nothing checks it, so the view must
    // keep to that.
    frame.m_ui32Flags = CMatrix::kTypeOrthonormal;
    return frame;
}

// Moves the value towards m_fTarget and stores value and speed in the spring for the next call.
// From 1 towards 0 with stiffness 25, damping 5, no speed and a step of 0.02, the speed becomes
// -0.5 and the value 0.99. Exactly on the target with no speed it returns unchanged.
float CKSrvCamera::StepSpring(CKSpring1D* a_pSpring, float a_fDt, float a_fStiffness, float a_fDamping, float a_fMax,
                              float a_fMin, float a_fSpeedThreshold, float a_fDistanceThreshold, float a_fBounce,
                              const float* a_pfSpeedLimit) {
    float fAcceleration;
    if (a_pSpring->m_fValue != a_pSpring->m_fTarget)
        fAcceleration = (a_pSpring->m_fTarget - a_pSpring->m_fValue) * a_fStiffness - a_fDamping * a_pSpring->m_fSpeed;
    else if (a_pSpring->m_fSpeed == 0.0f)
        return a_pSpring->m_fValue;
    else
        fAcceleration = -a_fDamping * a_pSpring->m_fSpeed;
    float fSpeed = a_pSpring->m_fSpeed + fAcceleration * a_fDt;
    // The limit works in both directions and must not be negative; a null pointer means no limit.
    if (a_pfSpeedLimit) fSpeed = std::min(*a_pfSpeedLimit, std::max(-*a_pfSpeedLimit, fSpeed));
    float fValue = a_pSpring->m_fValue + fSpeed * a_fDt;
    // At a limit the bounce decides the speed: 0 stops it, a positive value sends it back, and -1
    // keeps it unchanged, as the falling case of ApplyConstraintPlane uses.
    if (fValue <= a_fMin) {
        fValue = a_fMin;
        fSpeed = -(fSpeed * a_fBounce);
    } else if (fValue >= a_fMax) {
        fValue = a_fMax;
        fSpeed = -(fSpeed * a_fBounce);
    }
    // Both the speed and the distance must be small before the spring snaps to rest. With
    // thresholds of 0 that takes an exact hit.
    if (std::fabs(fSpeed) <= a_fSpeedThreshold && std::fabs(fValue - a_pSpring->m_fTarget) <= a_fDistanceThreshold) {
        a_pSpring->m_fValue = a_pSpring->m_fTarget;
        a_pSpring->m_fSpeed = 0.0f;
        return a_pSpring->m_fTarget;
    }
    a_pSpring->m_fValue = fValue;
    a_pSpring->m_fSpeed = fSpeed;
    return fValue;
}

// The argument reads the other way round from the name: false sets the corrected flag, true clears
// it, and kHold blocks the clearing.
void CKSrvCamera::SetCorrected(bool a_bClear) {
    if (!a_bClear)
        m_ui32Flags |= kCorrected;
    else if (!(m_ui32Flags & kHold))
        m_ui32Flags &= ~kCorrected;
}

void CKSrvCamera::SetConstraintPlane(const CVector3& a_Normal) {
    m_PlaneNormal = a_Normal;
    // The normal is kept pointing upwards, so a positive distance along it means above the plane
    // for the code that uses it.
    if (a_Normal.y < 0.0f) Vector3Negate(&a_Normal, &m_PlaneNormal);
    m_PlanePoint = m_RawFollowedPoint;
    // Calling again with a valid plane renews its normal and point but leaves the spring's base,
    // so the height does not jump.
    if (m_ui32Flags & kPlaneValid) return;
    m_ui32Flags |= kPlaneValid;
    // A spring still settling from an earlier plane keeps its base for the same reason; a new base
    // is taken just when none is running.
    if (m_ui32Flags & kHeightSpring) return;
    m_SpringBase = m_RawFollowedPoint;
    m_ui32Flags |= kHeightSpring;
}

// With a_bRunning true the spring stays on, so the view can still catch up with the height; with
// false it is dropped along with its speed. kPlaneValid is not touched.
void CKSrvCamera::EndConstraintPlane(bool a_bRunning) {
    if (a_bRunning) {
        m_ui32Flags |= kHeightSpring;
        return;
    }
    m_ui32Flags &= ~kHeightSpring;
    m_HeightSpring = CKSpring1D{};
}

// Replaces the followed point by a base that lags along the plane's normal. While the plane is
// valid a jump does not lift the reference, so the view keeps its height; once the plane is gone
// the spring brings the base to the followed point.
void CKSrvCamera::ApplyConstraintPlane(float a_fDt, CVector3& a_Followed) {
    if (!(m_ui32Flags & (kPlaneValid | kHeightSpring)) || !m_pFollowed) return;
    const CVector3& n = m_PlaneNormal;
    // Sideways the base and the reference follow the point at once.
    CVector3 offset = a_Followed - m_SpringBase;
    const float fAbove = Vector3Dot(&offset, &n);
    // Takes the part along the normal out of the offset, so what is left is pure sideways
    // movement.
    Vector3AddScaledInPlace(&offset, &n, -fAbove);
    Vector3AddInPlace(&m_SpringBase, &offset);
    Vector3AddInPlace(&m_PlanePoint, &offset);
    // Falling under the base, or losing the plane, makes the followed point itself the new
    // reference.
    if (fAbove < camera_filters::kBelowPlane || !(m_ui32Flags & kPlaneValid)) m_PlanePoint = a_Followed;
    if (camera_filters::FollowsLeader(*this)) {
        const CVector3* pLeader = camera_filters::GameManager()->GetLeaderPosition();
        // A leader that stands higher than the reference raises it. The manager is known to exist
        // because FollowsLeader was true.
        if (pLeader && pLeader->y > m_PlanePoint.y) m_PlanePoint = *pLeader;
    }
    const CVector3 toReference = m_PlanePoint - m_SpringBase;
    const float o = Vector3Dot(&toReference, &n);
    float fStiffness, fDamping;
    camera_filters::HeightSpringOf(*this, &fStiffness, &fDamping);
    // The spring holds the length still to cover, so rising and falling are handled apart. With
    // the reference 2 above the base and 1.9 left after the step, the base rises by 0.1.
    if (o >= 0.0f) {
        m_HeightSpring.m_fValue = o;
        const float fLag = StepSpring(&m_HeightSpring, a_fDt, fStiffness, fDamping, camera_filters::kHeightSpringLimit,
                                      0.0f, 0.0f, 0.0f, 0.0f, nullptr);
        Vector3AddScaledInPlace(&m_SpringBase, &n, o - fLag);
    } else {
        m_HeightSpring.m_fValue = -o;
        // The bounce of -1 keeps the speed when the distance reaches 0, so a base that has caught
        // up with a falling point does not lose its pace.
        const float fLag = StepSpring(&m_HeightSpring, a_fDt, fStiffness, fDamping, camera_filters::kHeightSpringLimit,
                                      0.0f, 0.0f, 0.0f, -1.0f, nullptr);
        // The offset is negative here: -2 with 1.9 left moves the base by -0.1 along the normal.
        Vector3AddScaledInPlace(&m_SpringBase, &n, o + fLag);
    }
    a_Followed = m_SpringBase;
    // After the plane has gone, the small remaining distance is dropped and the followed point is
    // used from then on.
    if (!(m_ui32Flags & kPlaneValid) && m_HeightSpring.m_fValue <= camera_filters::kHeightSpringSettled) {
        EndConstraintPlane(false);
        a_Followed = m_PlanePoint;
    }
}

// A null object, or one that is not a CSGMovable, releases the override.
void CKSrvCamera::SetOverrideTarget(CKObject* a_pTarget) {
    CSGMovable* pNode =
        a_pTarget && a_pTarget->IsKindOf(CSGMovable::kClassId) ? static_cast<CSGMovable*>(a_pTarget) : nullptr;
    if (!pNode) {
        // Marks the override active even if the glide had not finished, because StepOverride runs
        // the way back just for an active one.
        if (m_pOverrideTarget) m_ui8OverrideActive = 1;
        m_pOverrideTarget = nullptr;
        return;
    }
    // Remembered because FrameTarget otherwise refuses to frame while an override is active.
    if (m_ui32Flags & kBlending) m_ui8OverrideSetInBlend = 1;
    // Setting the same target again changes nothing in the glide, so a caller may repeat it each
    // frame.
    if (pNode != m_pOverrideTarget) {
        m_OverridePoint = pNode->GetWorldMatrix()->m_Pos;
        const CVector3 toFollowed = m_FollowedPoint - m_OverridePoint;
        // Total and remaining time start equal, so the glide begins at the followed point.
        m_fGlideTotal = m_fGlideRemaining = camera_filters::kGlideSecondsPerUnit * Vector3Length(&toFollowed);
    }
    m_pOverrideTarget = pNode;
}

void CKSrvCamera::StepOverride(float a_fDt) {
    if (m_pOverrideTarget) {
        const CVector3 target = m_pOverrideTarget->GetWorldMatrix()->m_Pos;
        // Starts at the target and is pulled back towards the followed point below while the glide
        // lasts.
        m_OverridePoint = target;
        if (!m_ui8OverrideActive) {
            m_fGlideRemaining -= a_fDt;
            if (m_fGlideRemaining <= 0.0f) {
                m_ui8OverrideActive = 1;
            } else {
                // From the followed point to the target over the glide's time.
                const CVector3 toFollowed = m_FollowedPoint - target;
                // With 0.1 of 0.5 seconds left the point lies a fifth of the way back from the
                // target. The remaining time is above 0 here, so the total is too.
                Vector3AddScaledInPlace(&m_OverridePoint, &toFollowed, m_fGlideRemaining / m_fGlideTotal);
            }
        }
    } else if (m_ui8OverrideActive) {
        // The direction is taken anew each step, since the followed point may move while the
        // override point returns to it.
        CVector3 toFollowed = m_FollowedPoint - m_OverridePoint;
        const float fLeft = Vector3Normalize(&toFollowed);
        const float fStep = camera_filters::kOverrideReturnSpeed * a_fDt;
        // A step that would reach or pass the followed point lands on it and ends the override; at
        // 10 units per second, a frame of 0.02 covers 0.2.
        if (fStep >= fLeft) {
            m_OverridePoint = m_FollowedPoint;
            m_ui8OverrideActive = 0;
        } else {
            Vector3AddScaledInPlace(&m_OverridePoint, &toFollowed, fStep);
        }
    }
    // The allowance lasts as long as the blend; afterwards an active override stops the framing
    // again.
    if (m_ui8OverrideSetInBlend && !(m_ui32Flags & kBlending)) m_ui8OverrideSetInBlend = 0;
}

void CKSrvCamera::SmoothTarget(uint8_t a_ui8Preset, float a_fDt) {
    if (a_ui8Preset >= camera_filters::kSmoothingPresets) return;
    const CVector3 toTarget = m_Previous.m_Target - m_Previous.m_Position;
    // In the previous view's frame the old target lies straight ahead, so its offset is the view
    // distance along the at axis and nothing sideways.
    const CVector3 start = {0.0f, 0.0f, Vector3Length(&toTarget)};
    m_Desired.m_Target = camera_filters::SmoothInPreviousFrame(*this, a_ui8Preset, a_fDt, m_Desired.m_Target, start,
                                                               &m_TargetSmoothingSpeed);
    UpdateBasis(&m_Desired);
}

// The spring starts from a zero offset, the previous position. The target stays put, so the look
// direction changes with the move and the axes are rebuilt.
void CKSrvCamera::SmoothPosition(uint8_t a_ui8Preset, float a_fDt) {
    if (a_ui8Preset >= camera_filters::kSmoothingPresets) return;
    m_Desired.m_Position = camera_filters::SmoothInPreviousFrame(*this, a_ui8Preset, a_fDt, m_Desired.m_Position,
                                                                 CVector3::Zero, &m_PositionSmoothingSpeed);
    UpdateBasis(&m_Desired);
}

void CKSrvCamera::GetFramingPoint(CVector3* a_pOut) {
    *a_pOut = m_RawFollowedPoint;
    if (IsOverrideActive()) {
        // Sum and half give the midpoint, so both the followed object and the override target have
        // a chance to stay in view.
        Vector3AddInPlace(a_pOut, &m_OverridePoint);
        Vector3ScaleInPlace(a_pOut, 0.5f);
    }
    if (!m_pCurrentCamera) return;
    const uint8_t ui8Preset = m_pCurrentCamera->GetFramingPreset();
    // The aim height comes on top of the midpoint too, and an unframed camera leaves the point as
    // it is.
    if (ui8Preset < camera_filters::kFramingPresets) a_pOut->y += m_afFramingAimHeight[ui8Preset];
}

// Turns the frame in place until the point lies within the preset's margins and answers what it
// did: bit 1 for a vertical turn or a righting, bit 2 for a sideways one, 0 for no change. The
// position is kept throughout.
uint32_t CKSrvCamera::FrameTarget(CMatrix* a_pFrame, float a_fFieldOfView, uint8_t a_ui8Preset, const CVector3& a_Point,
                                  float) {
    if (IsOverrideActive() && !m_ui8OverrideSetInBlend) return 0;
    if (a_ui8Preset >= camera_filters::kFramingPresets) return 0;
    const float fTan = std::tan(a_fFieldOfView * kDegToRad * 0.5f);
    float fDepth = 0.0f, fLateral = 0.0f, fVertical = 0.0f;
    // Run again after the vertical turn, because the depth and the sideways offset are relative to
    // axes that have just changed.
    auto measure = [&]() {
        const CVector3 d = a_Point - a_pFrame->m_Pos;
        fDepth = Vector3Dot(&d, &a_pFrame->m_At);
        fLateral = Vector3Dot(&d, &a_pFrame->m_Right);
        fVertical = Vector3Dot(&d, &a_pFrame->m_Up);
    };
    measure();
    uint32_t ui32Turns = 0;

    // With a field of view of 90 degrees the tangent is 1, so at depth 10 the half height is 7.5.
    const float fHalfHeight = 0.75f * fTan * std::fabs(fDepth);
    // A margin larger than the half height closes the band to the centre line instead of turning
    // it inside out: 7.5 with a margin of 1.5 leaves 6, with 9 it leaves 0.
    const float fTop = std::max(fHalfHeight - m_afFramingTopMargin[a_ui8Preset], 0.0f);
    const float fBottom = -std::max(fHalfHeight - m_afFramingBottomMargin[a_ui8Preset], 0.0f);
    if (fVertical > fTop || fVertical < fBottom || fDepth < 0.0f) {
        float fWanted = std::min(fTop, std::max(fBottom, fVertical));
        // A point behind the camera has no meaningful height in the picture, so it is brought to
        // the edge on whose side it lies.
        if (fDepth < 0.0f) fWanted = fVertical >= 0.0f ? fTop : fBottom;
        const CVector3 at = a_pFrame->m_At, up = a_pFrame->m_Up;
        // The wanted depth is positive even when the measured one is not, which is what swings a
        // point from behind to the front.
        camera_filters::TurnInPlane(a_pFrame, at, up, fDepth, fVertical, std::fabs(fDepth), fWanted);
        ui32Turns |= 1;
        measure();
    }

    // Uses the depth after the vertical turn, and the aspect factor in place of the fixed 0.75.
    const float fHalfWidth = fTan * std::fabs(fDepth) * GetAspectFactor();
    const float fRight = std::max(fHalfWidth - m_afFramingRightMargin[a_ui8Preset], 0.0f);
    const float fLeft = -std::max(fHalfWidth - m_afFramingLeftMargin[a_ui8Preset], 0.0f);
    if (fLateral > fRight || fLateral < fLeft) {
        const CVector3 at = a_pFrame->m_At, right = a_pFrame->m_Right;
        // The turn lies in the plane of at and right, so it does not undo the height set before.
        camera_filters::TurnInPlane(a_pFrame, at, right, fDepth, fLateral, std::fabs(fDepth),
                                    std::min(fRight, std::max(fLeft, fLateral)));
        ui32Turns |= 2;
    }

    if (a_pFrame->m_Up.y < 0.0f) {
        // Never upside down.
        const CVector3 at = a_pFrame->m_At;
        // Half a turn about the at axis flips up and right but leaves the look direction alone.
        a_pFrame->RotateKeepPosition(&at, 180.0f);
        ui32Turns |= 1;
    }
    return ui32Turns;
}

// FrameTarget gives the ideal view; a spring then closes the distance from the last framed target
// to it. The answer tells whether the framing had to turn the view, not whether the spring is
// still moving.
bool CKSrvCamera::ApplyFraming(uint8_t a_ui8Preset, const CVector3& a_Point, float a_fDt) {
    CMatrix frame = FrameOfView(m_Desired);
    const uint32_t ui32Turns = FrameTarget(&frame, m_Desired.m_fFieldOfView, a_ui8Preset, a_Point, a_fDt);
    // The spring keeps working after the point is back within its margins, so the view does not
    // snap when framing stops.
    if (ui32Turns != 0 || m_FramingSpring.m_fValue != 0.0f) {
        const CVector3 toPoint = a_Point - m_Desired.m_Position;
        const float fDepth = std::max(std::fabs(Vector3Dot(&toPoint, &frame.m_At)), 1.0f);
        Vector3AddScaled(&m_Desired.m_Target, &m_Desired.m_Position, &frame.m_At, fDepth);
        // The framed target comes after the ideal one instead of jumping to it.
        CVector3 move = m_Desired.m_Target - m_PreviousFramedTarget;
        // Distance from the last framed target to the ideal one; after the call, move is its unit
        // direction.
        const float fMove = Vector3Normalize(&move);
        m_FramingSpring.m_fValue = fMove;
        // The distance serves as the upper limit as well, so the result stays between the old
        // target and the ideal one. With no damping, the minimum of 0 is what stops the motion.
        const float fBehind = StepSpring(&m_FramingSpring, a_fDt, camera_filters::kFramingStiffness, 0.0f, fMove, 0.0f,
                                         0.0f, 0.0f, 0.0f, nullptr);
        // Steps back from the ideal target by what the spring has left to cover.
        Vector3AddScaledInPlace(&m_Desired.m_Target, &move, -fBehind);
        UpdateBasis(&m_Desired);
    }
    // A small rest is dropped once no turn is needed, which also lets the test at the top skip the
    // spring from the next frame on.
    if (m_FramingSpring.m_fSpeed != 0.0f && ui32Turns == 0 &&
        m_FramingSpring.m_fValue < camera_filters::kFramingSettled) {
        m_FramingSpring.m_fSpeed = 0.0f;
        m_FramingSpring.m_fValue = m_FramingSpring.m_fTarget;
    }
    // Kept even when nothing was framed, so a framing that starts later sets out from the target
    // last shown.
    m_PreviousFramedTarget = m_Desired.m_Target;
    return ui32Turns != 0;
}

// Corrects the height of a_Position alone, and leaves its result in m_aGroundContacts[1] and the
// kHold flag for the caller. UpdateBlend reads that flag to refuse the correction.
void CKSrvCamera::FollowGround(CVector3& a_Position, const CVector3& a_Previous, const CVector3& a_Reference,
                               const CVector3& a_Followed, float) {
    if (!m_pCurrentCamera || !m_pCurrentCamera->HasGroundCollision()) return;
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return;
    // The half height of the near view, which must stay clear of the ground.
    const float fHalf = 0.75f * std::tan(m_Desired.m_fFieldOfView * kDegToRad * 0.5f);
    // The larger of the view's own half height and the camera's clearance, used as the distance to
    // keep from a surface.
    const float q = std::max(fHalf, m_pCurrentCamera->GetClearance() + 0.01f);

    // The filter's reaches: how deep under a surface the query point may be, and how far
    // above it a surface still counts.
    CVector3 query = a_Position;
    CKCollisionFilter& filter = m_aGroundFilters[1];
    const float fRise = a_Position.y - a_Previous.y;
    if (fRise < -0.01f) {
        // A falling view may already have sunk below the surface, so the climb reach covers the
        // whole drop. With a half height of 0.4, a drop of 0.1 gives a climb of 0.5 and a snap of
        // 0.3; a drop of 0.5 gives 0.9 and 0.
        filter.m_fClimbTolerance = fHalf - fRise;
        filter.m_fSnapTolerance = std::max(0.0f, fRise + fHalf);
    } else {
        // A level or rising view searches from its previous height, so a surface it rose through
        // is not missed; the climb reach grows with the height of the reference above it.
        query.y = a_Previous.y;
        filter.m_fClimbTolerance = fHalf + std::max(0.0f, a_Reference.y - a_Previous.y);
        filter.m_fSnapTolerance = 0.0f;
    }
    CKGroundContact& contact = m_aGroundContacts[1];
    pCollision->FindGround(&filter, &contact, &query, 1);
    if (!contact.HasGround() || !contact.m_pGround) {
        // Nothing under the camera: keep the view as the walls left it.
        if (m_pCurrentCamera->m_ui32Flags & CKCameraBase::kFlagWallCollision) {
            // kHold is set first, and SetCorrected(false) then sets the corrected flag, which
            // cannot be cleared while the hold lasts.
            m_ui32Flags |= kHold;
            SetCorrected(false);
        }
        return;
    }
    // Ground was found, so a hold from an earlier frame ends.
    m_ui32Flags &= ~kHold;

    const CKGroundObject* pGround = contact.m_pGround;
    const uint8_t ui8GroundFlags = pGround->GetGroundFlags();
    CVector3 point;
    contact.GetWorldPoint(&point);
    const int32_t i32Kind = contact.m_i32State;
    // Slot 0 is read as it was last filled; just slot 1 is searched in this method.
    const bool bFirstCeiling = camera_filters::IsCeiling(m_aGroundContacts[0]);
    float y = a_Position.y;
    if (ui8GroundFlags & camera_filters::kGroundCeiling) {
        // Under a ceiling the view hangs below it by the kept distance. It stays where it is when
        // the camera stands above the surface and differs from the followed height by no more than
        // the contact's distance.
        if (i32Kind != CKGroundContact::STATE_ON_OR_ABOVE ||
            std::fabs(m_pCurrentCamera->m_Position.y - a_Followed.y) > contact.m_fDistance)
            y = point.y - q - 0.01f;
    } else if (i32Kind == CKGroundContact::STATE_SNAP ||
               (i32Kind == CKGroundContact::STATE_ON_OR_ABOVE && !bFirstCeiling)) {
        if (!(m_ui32Flags & kHeightKept)) {
            // Below a ceiling, or while avoidance holds the height, there may be no room for the
            // full distance, so a hundredth of a unit has to do.
            const bool bTight = (m_Avoidance.m_ui8Bits & CKCameraAvoidance::kHoldHeight) || bFirstCeiling;
            // Ground below can lift the view but does not pull it down.
            y = std::max(y, point.y + (bTight ? 0.01f : q));
        }
    } else if (i32Kind == CKGroundContact::STATE_CLIMB) {
        // Stepping onto a surface follows the tilt of a moving ground, unlike the plain case
        // above.
        const CVector3 up = camera_filters::UpOf(pGround);
        bool bUnderCeiling = false;
        if ((m_ui32Flags & kPlaneValid) || a_Followed.y < point.y) {
            // Inside a ground: a ceiling just above may be where the camera belongs.
            CVector3 ceilingQuery = point;
            // The search starts below the surface by the kept distance, so that it can meet the
            // underside of the same body.
            Vector3AddScaledInPlace(&ceilingQuery, &up, -(q + 0.01f));
            CKCollisionFilter ceilingFilter = filter;
            // A tenth of the kept distance limits how far above the query a ceiling still counts;
            // the copy leaves the stored filter as it was.
            ceilingFilter.m_fSnapTolerance = 0.1f * q;
            CKGroundContact ceiling;
            pCollision->FindGround(&ceilingFilter, &ceiling, &ceilingQuery, 1);
            if (camera_filters::IsCeiling(ceiling)) {
                CVector3 ceilingPoint;
                ceiling.GetWorldPoint(&ceilingPoint);
                // The height at which the view would clear the ceiling from below; it is taken
                // when that is still under the followed point.
                const float fUnder = ceilingPoint.y - (q + 0.01f);
                if (ceiling.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE && fUnder < a_Followed.y) {
                    y = fUnder;
                    bUnderCeiling = true;
                } else {
                    // The ray spans the whole way from the followed point to the ceiling, so a hit
                    // distance under 1 means something lies between them and the ceiling is not
                    // used.
                    CKRaySegment ray = {a_Followed, ceilingPoint - a_Followed};
                    CCollisionHit hit;
                    hit.Reset();
                    const bool bBlocked = pCollision->RayCast(&ray, &hit, CKSrvCollision::kListGrounds, 0,
                                                              camera_filters::kCeilingRayMasks) &&
                                          hit.m_fDistance < 1.0f;
                    if (!bBlocked) {
                        // The stored contact is replaced as well, so later readers see the surface
                        // that decided the height.
                        contact = ceiling;
                        y = ceilingPoint.y;
                        bUnderCeiling = true;
                    }
                }
            }
        }
        // The distance is laid along the ground's up axis and its height taken: level ground gives
        // the full distance, a tilt of 60 degrees half of it.
        if (!bUnderCeiling) y = point.y + up.y * q;
    }
    // Contact states without a rule above leave the height as it came in.
    a_Position.y = y;
}

// Compares the new view's right axis with the last output's and turns the view back by what
// exceeds the speed limit. During a blend, or for a camera that allows no correction, the limiting
// is switched off.
void CKSrvCamera::LimitTwist(float a_fDt) {
    if ((m_ui32Flags & kBlending) || !m_pCurrentCamera || !m_pCurrentCamera->AllowsViewCorrection()) {
        m_ui32Flags &= ~kTwistLimiting;
        return;
    }
    // The cosine of the angle between the two right axes; it shrinks as the angle grows, which is
    // why the test below reads the other way round.
    const float d = camera_filters::Clamp1(Vector3Dot(&m_Desired.m_Right, &m_Output.m_Right));
    const float fMaxAngle = a_fDt * m_fMaxTwistSpeed;
    // Looking steeply up or down, a small move of the target spins the view about its at
    // axis: the spin is limited to the maximum twist speed.
    if (!(m_ui32Flags & kTwistLimiting) && std::fabs(m_Desired.m_At.y) > camera_filters::kSteepView &&
        std::cos(fMaxAngle) > d)
        m_ui32Flags |= kTwistLimiting;
    // Once started, limiting goes on even if the view is no longer steep, until the right axes
    // agree; stopping earlier would release the rest of the spin at once.
    if (!(m_ui32Flags & kTwistLimiting)) return;
    if (d >= 1.0f) {
        m_ui32Flags &= ~kTwistLimiting;
        return;
    }
    CVector3 axis;
    Vector3Cross(&axis, &m_Output.m_Right, &m_Desired.m_Right);
    const float fSin = Vector3Normalize(&axis);
    // Without a sine there is no axis to turn about, so the last output's target is kept for the
    // frame.
    if (fSin == 0.0f) {
        m_Desired.m_Target = m_Output.m_Target;
        return;
    }
    // The sine is used just for angles under 45 degrees, where it has a single answer.
    const float fAngle = d <= camera_filters::kAngleFromSine ? std::acos(d) : std::asin(std::min(1.0f, fSin));
    // A small enough turn passes untouched, and the flag stays until the axes match.
    if (fAngle <= fMaxAngle) return;
    const CVector3 view = m_Desired.m_Target - m_Desired.m_Position;
    const float fDistance = Vector3Length(&view);
    CMatrix frame = FrameOfView(m_Desired);
    // Takes back the excess: of a wanted 10 degrees with 3 allowed, 7 are undone about the same
    // axis.
    frame.RotateKeepPosition(&axis, -(fAngle - fMaxAngle) * kRadToDeg);
    m_Desired.m_Right = frame.m_Right;
    m_Desired.m_Up = frame.m_Up;
    m_Desired.m_At = frame.m_At;
    // Moved to the turned at axis at the old distance, so target and axes keep agreeing.
    Vector3AddScaled(&m_Desired.m_Target, &m_Desired.m_Position, &frame.m_At, fDistance);
}

// Meant for a cut, while m_Output still holds the view before it and m_Desired the one after. The
// leader's wanted direction is stored for CheckHeldDirection to compare with.
void CKSrvCamera::StartHeldDirection() {
    if (m_ui8HoldAllowed != 1) return;
    CKGameManagerInterface* pGame = camera_filters::GameManager();
    // The order matters: FollowsLeader comes before the use of pGame and is false without a game
    // manager. An object that holds the camera rules the held direction out.
    if (m_ui32HolderCount != 0 || !camera_filters::FollowsLeader(*this) ||
        !pGame->GetLeaderWantedDirection(&m_HeldLeaderDirection)) {
        m_ui8Held = 0;
        return;
    }
    m_ui8Held = 1;
    // The look direction stays while the leader keeps to a fifth of the turn the cut made.
    CVector3 before = {m_Output.m_At.x, 0.0f, m_Output.m_At.z};
    CVector3 after = {m_Desired.m_At.x, 0.0f, m_Desired.m_At.z};
    Vector3Normalize(&before);
    Vector3Normalize(&after);
    // A cut that turns the view by 90 degrees gives a threshold of 18, stored in radians.
    m_fHoldThreshold = 0.2f * std::acos(camera_filters::Clamp1(Vector3Dot(&before, &after)));
}

// Ends the hold but does not start one. The view must still follow the leader, who must have moved
// since the last stored position and still have a wanted direction.
void CKSrvCamera::CheckHeldDirection() {
    if (!m_ui8Held) return;
    if (!camera_filters::FollowsLeader(*this)) {
        m_ui8Held = 0;
        return;
    }
    CKGameManagerInterface* pGame = camera_filters::GameManager();
    const CVector3* pLeader = pGame->GetLeaderPosition();
    CVector3 wanted;
    if (!pLeader || !VectorsDiffer(pLeader, &m_LastLeaderPosition) || !pGame->GetLeaderWantedDirection(&wanted)) {
        m_ui8Held = 0;
        return;
    }
    // Small corrections of the leader's direction keep the hold; reaching the threshold in either
    // direction ends it.
    if (std::acos(camera_filters::Clamp1(Vector3Dot(&wanted, &m_HeldLeaderDirection))) >= m_fHoldThreshold)
        m_ui8Held = 0;
}

// a_pReports must be null or the head of a list of CCollisionPairQuery, as it is cast without a
// check. The push starts from zero on each call, so one list has to carry all the contacts that
// should count.
void CKSrvCamera::AccumulateContactPush(void* a_pReports) {
    // Set even when no contact counts, so the flag tells that reports came in, not that the push
    // is non-zero.
    m_ui32Flags |= kPushReceived;
    m_ContactPush = CVector3::Zero;
    if (!m_pContactVolume) return;
    for (const CCollisionPairQuery* pReport = static_cast<const CCollisionPairQuery*>(a_pReports); pReport;
         pReport = static_cast<const CCollisionPairQuery*>(pReport->GetNext())) {
        const CKBoundingVolume* pFirst = pReport->GetVolume();
        const CKBoundingVolume* pSecond = pReport->GetOtherVolume();
        const bool bFirst = pFirst && static_cast<const CKObject*>(pFirst) == m_pContactVolume;
        const bool bSecond = pSecond && static_cast<const CKObject*>(pSecond) == m_pContactVolume;
        // Reports between other volumes, and pairs that are not active, are passed over.
        if ((!bFirst && !bSecond) || !pReport->m_pPair || !pReport->m_pPair->IsActive()) continue;
        // The contact volume may stand on either side of the pair; the other one must carry the
        // pushing flag.
        const CKBoundingVolume* pOther = bFirst ? pSecond : pFirst;
        if (!pOther || !(pOther->m_ui16HitFlags & camera_filters::kPushingVolume) ||
            !pReport->HasAllContactFlags(CKCollisionContact::kDepth))
            continue;
        // A contact without a normal pushes straight up.
        const CVector3 direction =
            pReport->HasAllContactFlags(CKCollisionContact::kNormal) ? *pReport->GetNormal() : CVector3::YAxis;
        // The sign depends on the side the contact volume has in the pair, so the same contact
        // gives the same push whichever volume is reported first. Pushes from several contacts add
        // up.
        Vector3AddScaledInPlace(&m_ContactPush, &direction, bSecond ? pReport->GetDepth() : -pReport->GetDepth());
    }
}

// Clears the flags, contacts and avoidance left by earlier frames; the springs and their speeds
// are the matter of ResetMotion.
void CKSrvCamera::ResetFilters() {
    m_ui32Flags &= ~(kPushReceived | kPushPrevious | kHeightKept | kGroundValid | kGroundValidPrevious | kHold);
    for (int i = 0; i < 2; ++i) {
        // FollowGround writes its own tolerances into slot 1, so the defaults have to be put back
        // in both.
        m_aGroundFilters[i] = camera_filters::kDefaultGroundFilter;
        m_aGroundContacts[i].Reset();
    }
    m_Avoidance = CKCameraAvoidance{};
}

void CKSrvCamera::ResetMotion() {
    // A running blend that is not a pending cut keeps the plane and its spring, so a camera change
    // during a jump does not make the height leap.
    if (!(m_ui32Flags & kBlending) || (m_ui32Flags & kCutPending)) {
        m_ui32Flags &= ~(kPlaneValid | kHeightSpring);
        m_HeightSpring = CKSpring1D{};
    }
    m_ui32Flags &= ~kVerticalSmoothing;
    m_VerticalSpring = CKSpring1D{};
    // Speeds gathered under the old view would carry the smoothing springs off in a direction that
    // no longer applies.
    m_TargetSmoothingSpeed = CVector3::Zero;
    m_PositionSmoothingSpeed = CVector3::Zero;
    // Framing measures its move from this point, so it has to start at the present target, not at
    // the one from before the reset.
    m_PreviousFramedTarget = m_Desired.m_Target;
    m_FramingSpring = CKSpring1D{};
}
