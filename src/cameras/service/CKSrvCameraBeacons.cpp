/*
 * Picks the beacon that draws the view, aims the desired view at it and eases the change. Active
 * beacons sit in a priority-ordered list; UpdateBeaconFocus tests them against a view record and
 * keeps the winner in m_pFocusedBeacon, m_ui8FocusOn and m_FocusPoint. It then rewrites m_Desired
 * through LookAtPoint and LookAlong and, when a turn is asked for, rotates from m_Output toward
 * m_Desired. The call therefore needs m_Desired to hold the camera's new view while m_Output still
 * holds the last one. ForgetBeacon and DropBeaconFocus clear the same state without signalling the
 * beacon.
 */
#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/sectors/CKCameraBeacon.h"
#include "cameras/service/CKSrvCamera.h"

namespace beaconfocus {

constexpr float kDegreesToRadians = 0.01745329f;
// The view turns to and from a beacon at 30 degrees a second.
constexpr float kTurnSecondsPerRadian = 1.9098595f;
constexpr float kNearFromFar = 0.001f;
// Cosine of one degree: a direction closer than that to the vertical counts as parallel to it.
constexpr float kParallelLimit = 0.9998477f;
constexpr float kNoDistance = 3.4028235e38f;

// A frame of the rows given, its type flags derived from them.
CMatrix Frame(const CVector3& a_Right, const CVector3& a_Up, const CVector3& a_At, const CVector3& a_Position) {
    CMatrix frame;
    frame.SetIdentity();
    MatrixSetRight(&frame, &a_Right);
    MatrixSetUp(&frame, &a_Up);
    MatrixSetAt(&frame, &a_At);
    MatrixSetPos(&frame, &a_Position);
    frame.UpdateTypeFlags();
    return frame;
}

// Without the position the frame is a pure rotation, which is what the quaternion and
// relative-turn steps work on.
CMatrix FrameOf(const CKCameraView& a_View, bool a_bWithPosition) {
    const CVector3 zero{0.0f, 0.0f, 0.0f};
    return Frame(a_View.m_Right, a_View.m_Up, a_View.m_At, a_bWithPosition ? a_View.m_Position : zero);
}

// The view looks along the frame's at axis, as far as it looked at its target; the basis
// follows the frame and is rebuilt.
void LookAlong(CKCameraView* a_pView, const CMatrix& a_Frame) {
    CVector3 toTarget;
    Vector3Subtract(&toTarget, &a_pView->m_Target, &a_pView->m_Position);
    // The distance to the target is kept, so only the direction changes: a target 8 units away
    // stays 8 units away along the new at axis, which must be of unit length.
    const float fLength = Vector3Length(&toTarget);
    Vector3AddScaled(&a_pView->m_Target, &a_pView->m_Position, &a_Frame.m_At, fLength);
    a_pView->m_Right = a_Frame.m_Right;
    a_pView->m_Up = a_Frame.m_Up;
    a_pView->m_At = a_Frame.m_At;
    CKSrvCamera::UpdateBasis(a_pView);
}

}  // namespace beaconfocus

// Null and duplicates are ignored, so a beacon can be added again without harm. The descending
// order matters because UpdateBeaconFocus stops its search at the first beacon of too low a
// priority. Adding priority 3 to 5, 3, 1 gives 5, new 3, 3, 1.
void CKSrvCamera::AddActiveBeacon(CKCameraBeacon* a_pBeacon) {
    if (!a_pBeacon || std::find(m_ActiveBeacons.begin(), m_ActiveBeacons.end(), a_pBeacon) != m_ActiveBeacons.end())
        return;
    // Descending priority; a newcomer goes before the beacons of its own priority.
    const uint8_t ui8Priority = a_pBeacon->GetPriority();
    auto it = std::find_if(m_ActiveBeacons.begin(), m_ActiveBeacons.end(),
                           [&](const CKCameraBeacon* p) { return p->GetPriority() <= ui8Priority; });
    m_ActiveBeacons.insert(it, a_pBeacon);
}

void CKSrvCamera::ForgetBeacon(CKCameraBeacon* a_pBeacon) {
    m_ActiveBeacons.erase(std::remove(m_ActiveBeacons.begin(), m_ActiveBeacons.end(), a_pBeacon),
                          m_ActiveBeacons.end());
    // The view record keeps its own pointer to the focused beacon, so it is cleared separately,
    // before the early return.
    if (m_BeaconView.m_pFocused == a_pBeacon) m_BeaconView.m_pFocused = nullptr;
    if (m_pFocusedBeacon != a_pBeacon) return;
    m_pFocusedBeacon = nullptr;
    m_ui8FocusOn = 0;
}

void CKSrvCamera::DropBeaconFocus() {
    m_ui8FocusOn = 0;
    m_ui8Turning = 0;
    // The next permitted UpdateBeaconFocus uses up this flag and leaves the focus empty instead of
    // choosing again.
    m_ui8SkipNextChoice = 1;
    m_pFocusedBeacon = nullptr;
    m_ActiveBeacons.clear();
}

void CKSrvCamera::LookAtPoint(const CVector3& a_Point, const CVector3& a_UpHint, CMatrix* a_pFrame, bool a_bKeepPitch) {
    CVector3 d;
    Vector3Subtract(&d, &a_Point, &a_pFrame->m_Pos);
    // A point at the frame's own position gives no direction, so the frame stays as it is.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
    CVector3 at;
    if (a_bKeepPitch) {
        // The view keeps its height angle and only turns about the vertical.
        const float fY = a_pFrame->m_At.y;
        const float fFlat = std::sqrt(d.x * d.x + d.z * d.z);
        if (fFlat > 0.0f) {
            // Scales the horizontal part so that the direction keeps unit length with its height
            // unchanged. With at.y 0.6 and d (3, 5, 4), the flat length is 5 and the scale 0.8 / 5
            // = 0.16, giving (0.48, 0.6, 0.64).
            const float fScale = std::sqrt(std::max(0.0f, 1.0f - fY * fY)) / fFlat;
            at = CVector3{d.x * fScale, fY, d.z * fScale};
        } else {
            at = a_pFrame->m_At;
        }
    } else {
        at = d;
        Vector3Normalize(&at);
    }
    // Only the sign of the hint's y counts: after normalizing, the vertical is straight up or
    // straight down.
    CVector3 vertical{0.0f, a_UpHint.y, 0.0f};
    Vector3Normalize(&vertical);
    CVector3 right, up;
    // Looking almost straight up or down, the cross product with the vertical would nearly vanish,
    // so the frame's own up axis gives the right axis instead.
    if (std::fabs(Vector3Dot(&vertical, &at)) < beaconfocus::kParallelLimit)
        Vector3Cross(&right, &vertical, &at);
    else
        Vector3Cross(&right, &a_pFrame->m_Up, &at);
    Vector3Normalize(&right);
    Vector3Cross(&up, &at, &right);
    *a_pFrame = beaconfocus::Frame(right, up, at, a_pFrame->m_Pos);
}

void CKSrvCamera::UpdateBeaconFocus(float, float a_fTurnDt, bool a_bTurn) {
    namespace bf = beaconfocus;
    bool bChanged = false;
    CKCameraBase* pCamera = m_pCurrentCamera;
    const bool bAllowed = m_ui32HolderCount == 0 && pCamera && pCamera->AllowsBeaconFocus() && m_ui8FocusAllowed == 1 &&
                          !m_pOverrideTarget;
    // Losing permission releases the focus and counts as a change, so the view turns back instead
    // of snapping.
    if (!bAllowed) {
        if (m_ui8FocusOn == 1) {
            if (m_pFocusedBeacon) m_pFocusedBeacon->SignalFocus(false);
            m_pFocusedBeacon = nullptr;
            m_ui8FocusOn = 0;
            bChanged = true;
        }
    } else {
        if (m_ui8SkipNextChoice == 1) {
            m_ui8SkipNextChoice = 0;
        } else {
            // The old focus is saved before the fields are reset, so that the signals and the turn
            // depend on whether the final choice differs from it.
            CKCameraBeacon* pPrevious = m_pFocusedBeacon;
            const uint8_t ui8PreviousOn = m_ui8FocusOn;
            float fBestDistance = bf::kNoDistance;
            uint8_t ui8BestPriority = 0;
            m_ui8FocusOn = 0;
            m_pFocusedBeacon = nullptr;
            // The view a beacon is tested against: the record's frame, near and far
            // distances and the half extents of the view at unit depth.
            auto fillView = [&](const CKCameraView& a_View, const CVector3& a_Point, CKCameraBeacon* a_pFocused) {
                // The field of view is the horizontal angle at 4:3. At 90 degrees t is 1, giving
                // half extents of 1 and 0.75 at unit depth; a 16:9 display widens the first to
                // about 1.33.
                const float t = std::tan(a_View.m_fFieldOfView * bf::kDegreesToRadians * 0.5f);
                m_BeaconView.m_Point = a_Point;
                m_BeaconView.m_View = bf::FrameOf(a_View, true);
                m_BeaconView.m_fNear = a_View.m_fFarDistance * bf::kNearFromFar;
                m_BeaconView.m_fFar = a_View.m_fFarDistance;
                m_BeaconView.m_fHorizontalFactor = t * GetAspectFactor();
                m_BeaconView.m_fVerticalFactor = 0.75f * t;
                m_BeaconView.m_pCamera = pCamera;
                m_BeaconView.m_pFocused = a_pFocused;
            };
            auto take = [&](CKCameraBeacon* a_pBeacon, float a_fDistance) {
                m_ui8FocusOn = 1;
                m_pFocusedBeacon = a_pBeacon;
                m_FocusPoint = a_pBeacon->GetPosition();
                fBestDistance = a_fDistance;
                ui8BestPriority = a_pBeacon->GetPriority();
            };
            // The beacon in focus keeps it while it stays visible in what was shown last.
            if (pPrevious && !(m_ui32Flags & kBlending)) {
                // Visibility is judged in the output view but distance from the desired position,
                // so the kept beacon's distance compares directly with those of the candidates
                // below.
                fillView(m_Output, m_FollowedPoint, pPrevious);
                if (pPrevious->IsVisible(m_BeaconView))
                    take(pPrevious, DistanceSquared(pPrevious->GetPosition(), m_Desired.m_Position));
            }
            // A camera under restraint takes no new focus.
            if (!(pCamera->m_ui32Flags & CKCameraBase::kFlagRestraint)) {
                fillView(m_Desired, m_RawFollowedPoint, m_pFocusedBeacon);
                for (CKCameraBeacon* pBeacon : m_ActiveBeacons) {
                    if (pBeacon->GetPriority() < ui8BestPriority) break;
                    if (!pBeacon->IsVisible(m_BeaconView)) continue;
                    const float fDistance = DistanceSquared(pBeacon->GetPosition(), m_Desired.m_Position);
                    // A higher priority wins at any distance; at equal priority only a strictly
                    // nearer beacon does. Against a kept beacon of priority 2 at squared distance
                    // 25, one of priority 2 needs less than 25, while one of priority 3 wins even
                    // at 400.
                    if (ui8BestPriority < pBeacon->GetPriority() || fDistance < fBestDistance) take(pBeacon, fDistance);
                }
            }
            if (m_ui8FocusOn != ui8PreviousOn || m_pFocusedBeacon != pPrevious) {
                bChanged = true;
                if (pPrevious) pPrevious->SignalFocus(false);
                if (m_pFocusedBeacon) m_pFocusedBeacon->SignalFocus(true);
            }
        }
        if (m_ui8FocusOn && m_pFocusedBeacon) {
            CMatrix frame = bf::FrameOf(m_Desired, true);
            LookAtPoint(m_FocusPoint, CVector3{0.0f, 1.0f, 0.0f}, &frame, m_pFocusedBeacon->KeepsPitch());
            // A camera that frames its target turns fully to the beacon; the others go
            // halfway, so that their own aim still shows.
            if (!(pCamera->m_ui32Flags & CKCameraBase::kFlagFraming)) {
                CMatrix own = bf::FrameOf(m_Desired, false);
                CQuaternion ownTurn, lookTurn, halfway;
                ownTurn.SetFromMatrix(&own);
                lookTurn.SetFromMatrix(&frame);
                // A beacon 40 degrees off the camera's own aim moves the view by 20.
                halfway.Slerp(&ownTurn, &lookTurn, 0.5f);
                halfway.Normalize();
                CMatrix rotation;
                halfway.ToMatrixUnit(&rotation);
                frame = bf::Frame(rotation.m_Right, rotation.m_Up, rotation.m_At, m_Desired.m_Position);
            }
            bf::LookAlong(&m_Desired, frame);
        }
    }

    // Without a turn the focus is still chosen and m_Desired still aimed, but no turn starts or
    // advances.
    if (!a_bTurn) return;
    // A change of focus does not snap the view: it turns from what was shown last to the
    // new view at a steady rate.
    const CMatrix desired = bf::FrameOf(m_Desired, false);
    if (bChanged) {
        m_ui8Turning = 1;
        const CMatrix output = bf::FrameOf(m_Output, false);
        CMatrix inverse, relative;
        inverse.SetInverse(&desired);
        // The rotation that carries the desired view back to the output view. Applied in full it
        // reproduces what was last shown, so a focus change in the middle of a turn restarts from
        // there without a jump.
        relative.SetProduct(&inverse, &output);
        m_TurnRotation.SetFromMatrix(&relative);
        m_TurnRotation.Normalize();
        // Rounding can push the dot product of two unit vectors just past 1, where acos has no
        // result, hence the clamp.
        const float fCos = std::clamp(Vector3Dot(&m_Desired.m_At, &m_Output.m_At), -1.0f, 1.0f);
        m_fTurnTime = std::acos(fCos) * bf::kTurnSecondsPerRadian;
        m_fTurnRemaining = m_fTurnTime;
    }
    if (!m_ui8Turning) return;
    m_fTurnRemaining = std::max(0.0f, m_fTurnRemaining - a_fTurnDt);
    // A 60 degree turn takes 2 seconds; after 0.5 the fraction is 0.25 and 45 degrees remain. A
    // turn of zero time gets fraction 1 and ends in this call.
    const float fFraction = m_fTurnTime > 0.0f ? (m_fTurnTime - m_fTurnRemaining) / m_fTurnTime : 1.0f;
    CQuaternion identity, turn;
    identity.SetIdentity();
    // The offset shrinks to identity and is applied to this frame's desired view, so the turn
    // lands on the view even if it moves meanwhile.
    turn.Slerp(&m_TurnRotation, &identity, fFraction);
    turn.Normalize();
    CMatrix rotation, frame;
    turn.ToMatrixUnit(&rotation);
    frame.SetProduct(&desired, &rotation);
    bf::LookAlong(&m_Desired, frame);
    if (m_fTurnRemaining <= 0.0f) {
        if (!m_ui8FocusOn) {
            m_pFocusedBeacon = nullptr;
            m_ui8SkipNextChoice = 0;
        }
        m_ui8Turning = 0;
    }
}

uint8_t CKSrvCamera::GetFocusedFramingPreset(uint8_t a_ui8Fallback) const {
    return m_ui8FocusOn == 1 && m_pFocusedBeacon ? m_pFocusedBeacon->GetFramingPreset() : a_ui8Fallback;
}
