// Transitions between cameras, the scripted field-of-view changes and the fog values the
// renderer asks for.
#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"

// Named for the file: the cameras' sources compile together in one batch.
namespace camera_blend {
namespace {

// A view further than this from the last output after one update is taken as broken.
constexpr float kMaxViewJump = 999999.0f;
// The vertical smoothing's spring on the height gap between the output and the view.
constexpr float kVerticalStiffness = 25.0f;
// Under critical damping for this stiffness, which would be 2 * sqrt(25) = 10, so the gap would
// swing past zero; the minimum of 0 passed to StepSpring stops it there.
constexpr float kVerticalDamping = 5.0f;
// Upper clamp handed to StepSpring; the gap is a length, so its lower clamp is 0.
constexpr float kVerticalMaxGap = 1000000.0f;
// With no blend running, smoothing ends once the eased height is this close to the height the view
// had before the ground was applied.
constexpr float kVerticalSettled = 0.01f;
// How far the ground may take the view while the vertical smoothing starts.
constexpr float kVerticalSlack = 0.1f;
// The field-of-view preset that changes the view at once.
constexpr uint8_t kImmediatePreset = 0xff;
// Bounds the index into both m_aBlendPresets and m_aFieldOfViewPresets. A blend curve past it
// falls back to preset 0, a field-of-view preset past it acts as the immediate one, so neither
// table may be shorter than this.
constexpr uint8_t kPresetCount = 12;

// The five fog values in the order the blend keeps them: values 1, 2, 3, 5 and the far
// distance (value 4).
enum EFogSlot { kMainDistance, kMainDensity, kSecondDistance, kSecondDensity, kFarDistance, kFogSlots };

// A camera's fog copied out by value, so two cameras can be compared slot by slot in StartFogBlend
// whether or not they own fog data.
struct CFogValues {
    float m_afValues[kFogSlots];
    CColor m_aColours[2];  // main pass, second pass
};

// A camera's fog data; without one, the defaults the renderer gets without a camera.
CFogValues FogOf(const CKCameraBase* a_pCamera) {
    // The initialiser follows the order of EFogSlot; reordering the enum without reordering these
    // values would swap distances and densities.
    CFogValues fog = {
        {srv_camera::kDefaultMainFogDistance, srv_camera::kDefaultMainFogDensity, srv_camera::kDefaultSecondFogDistance,
         srv_camera::kDefaultSecondFogDensity, srv_camera::kDefaultFarDistance},
        {CColor::White, CColor::White}};
    // A null camera and a camera without fog data take the same way out, so callers may pass
    // either.
    const CKCameraFogDatas* pFog = a_pCamera ? a_pCamera->m_pFogDatas : nullptr;
    if (!pFog) return fog;
    fog.m_afValues[kMainDistance] = pFog->m_fValue1;
    fog.m_afValues[kMainDensity] = pFog->m_fValue2;
    fog.m_afValues[kSecondDistance] = pFog->m_fValue3;
    // The slots do not follow the source numbering: value 5 goes to slot 3 and value 4 to the last
    // slot.
    fog.m_afValues[kSecondDensity] = pFog->m_fValue5;
    fog.m_afValues[kFarDistance] = pFog->m_fValue4;
    fog.m_aColours[0] = pFog->m_Colour1;
    fog.m_aColours[1] = pFog->m_Colour2;
    return fog;
}

// What the renderer gets for one fog value.
float FogValue(const CKSrvCamera& a_Service, EFogSlot a_eSlot) {
    // While a blend runs the answer is the value UpdateFogBlend advances. Otherwise it is read
    // from the current camera on each call, so the switch happens in the same frame in which
    // kBlending is cleared.
    if (a_Service.m_pCurrentCamera && (a_Service.m_ui32Flags & CKSrvCamera::kBlending))
        return a_Service.m_aFogValues[a_eSlot].m_fValue;
    return FogOf(a_Service.m_pCurrentCamera).m_afValues[a_eSlot];
}

// Follows the same choice as FogValue; a_iColour must be 0 for the main pass or 1 for the second.
CColor FogColour(const CKSrvCamera& a_Service, int a_iColour) {
    if (a_Service.m_pCurrentCamera && (a_Service.m_ui32Flags & CKSrvCamera::kBlending))
        return a_Service.m_aFogColours[a_iColour];
    return FogOf(a_Service.m_pCurrentCamera).m_aColours[a_iColour];
}

// Timed blends follow the game's clock, slow motion included.
float GameFrameTime() {
    // Without a clock or a timer the frame time is 0, so a held blend stands still instead of
    // failing.
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetDelta(0) : 0.0f;
}

// Reads the view's stored axes, not its position and target, so UpdateBasis must have run since
// the view was last moved.
CQuaternion OrientationOf(const CKCameraView& a_View) {
    const CMatrix frame = CKSrvCamera::FrameOfView(a_View);
    CQuaternion orientation;
    orientation.SetFromMatrixNormalized(&frame);
    return orientation;
}

// The at axis a_fT of the way from one orientation to the other.
CVector3 TurnedAt(const CQuaternion& a_From, const CQuaternion& a_To, float a_fT) {
    // The whole orientation is interpolated but just its at axis is handed back; roll is blended
    // separately as a number in UpdateBlend.
    CQuaternion turn;
    turn.Slerp(&a_From, &a_To, a_fT);
    CMatrix frame;
    turn.ToMatrix(&frame);
    CVector3 at = frame.m_At;
    // Callers scale this axis by the view distance, so it needs unit length for the target to keep
    // that distance.
    Vector3Normalize(&at);
    return at;
}

// The desired view as the update found it; restored when a filter's result is refused.
struct CEntryView {
    // The axes are not saved, so UpdateBasis has to follow a restore, as both uses in UpdateBlend
    // do.
    CVector3 m_Position, m_Target;
    float m_fFarDistance, m_fFieldOfView, m_fRoll;

    explicit CEntryView(const CKCameraView& a_View)
        : m_Position(a_View.m_Position),
          m_Target(a_View.m_Target),
          m_fFarDistance(a_View.m_fFarDistance),
          m_fFieldOfView(a_View.m_fFieldOfView),
          m_fRoll(a_View.m_fRoll) {}
    // Leaves far distance, field of view and roll as the blend set them: a refused ground result
    // says nothing against those.
    void RestorePlace(CKCameraView* a_pView) const {
        a_pView->m_Position = m_Position;
        a_pView->m_Target = m_Target;
    }
    // Used when the view itself is taken as broken, so the blended lens values are dropped along
    // with the place.
    void Restore(CKCameraView* a_pView) const {
        RestorePlace(a_pView);
        a_pView->m_fFarDistance = m_fFarDistance;
        a_pView->m_fFieldOfView = m_fFieldOfView;
        a_pView->m_fRoll = m_fRoll;
    }
};

// Flag and spring go together; a speed left in the spring would kick the next smoothing at its
// first step.
void StopVerticalSmoothing(CKSrvCamera& a_Service) {
    a_Service.m_ui32Flags &= ~CKSrvCamera::kVerticalSmoothing;
    a_Service.m_VerticalSpring = CKSpring1D{};
}

// The blend stops: the corrected flag goes too unless the view is held.
void CancelBlend(CKSrvCamera& a_Service) {
    // SetCorrected(true) asks for the flag to be cleared and does nothing while kHold is set.
    // m_ui8TargetChanged is left as it is, which is the difference from EndBlend.
    a_Service.m_ui32Flags &= ~CKSrvCamera::kBlending;
    a_Service.SetCorrected(true);
    a_Service.m_ui32Flags &= ~(CKSrvCamera::kCutPending | CKSrvCamera::kOrientationBlend);
}

// The position's braking approach over the gap left to the desired position, planned again
// every frame from the present speed: answers the blended position.
CVector3 ApproachPosition(CKSrvCamera& a_Service, float a_fDt) {
    CKCameraView& desired = a_Service.m_Desired;
    // StartBlendSpeeds found no distance between the output and the new view, so there is nothing
    // to travel and the position part counts as finished at once.
    if (a_Service.m_fBlendRemaining == 0.0f) {
        a_Service.m_fBlendStartSpeed = Vector3Length(&a_Service.m_PositionVelocity);
        a_Service.m_ui8PositionBlending = 0;
        return desired.m_Position;
    }
    // Once the position has arrived it sticks to the desired one, even if the turn still goes on.
    if (a_Service.m_ui8PositionBlending != 1) return desired.m_Position;

    CVector3 direction;
    Vector3Subtract(&direction, &desired.m_Position, &a_Service.m_Output.m_Position);
    // The gap is measured from the last output, not from the blend's start, so a desired position
    // that keeps moving is still chased.
    const float fGap = Vector3Normalize(&direction);
    a_Service.m_BlendDirection = direction;
    const float fSpeed = Vector3Length(&a_Service.m_PositionVelocity);
    CBrakingApproach& approach = a_Service.m_BlendApproach;
    // On the first step the approach takes over the faster of the position's and the target's
    // speed. Later steps leave the speed the approach already holds, which is what the memory flag
    // stands for.
    if (a_Service.m_i32BlendDirectionMemory == 0)
        approach.m_fSpeed = std::max(fSpeed, Vector3Length(&a_Service.m_TargetVelocity));
    const uint8_t ui8Curve = a_Service.m_ui8BlendCurve;
    // The curve number that picks the easing of held blends picks the preset for free ones.
    const CKCameraBlendPreset& preset = a_Service.m_aBlendPresets[ui8Curve < kPresetCount ? ui8Curve : 0];
    // A view that already moves fast brakes and accelerates harder.
    const float k = preset.m_fSpeedOffset != 0.0f ? fSpeed / preset.m_fSpeedOffset : 0.0f;
    // With an offset of 10, a speed of 5 gives 1.0625, a speed of 10 gives 2 and a speed of 20
    // gives 17, so the scale is barely felt until the speed nears the offset. A zero offset gives
    // 1.
    const float fScale = k * k * k * k + 1.0f;
    // The limit stays one offset above the present speed, so a fast view is not cut down to a
    // fixed maximum.
    approach.m_fMaxSpeed = fSpeed + preset.m_fSpeedOffset;
    approach.m_fDeceleration = preset.m_fDecelerationFactor * fScale;
    approach.m_fAcceleration = preset.m_fAccelerationFactor * fScale;
    // The approach is one-dimensional and restarts each frame: 0 is the last output and the target
    // is the whole gap along the direction.
    approach.m_fValue = 0.0f;
    approach.m_fTarget = fGap;
    approach.m_fEndSpeed = fSpeed;
    approach.Update(a_fDt);
    // Arrival answers the desired position itself, so the view cannot run past it. Clearing the
    // memory lets a later blend seed its speed afresh.
    if (approach.m_fValue >= approach.m_fTarget) {
        a_Service.m_i32BlendDirectionMemory = 0;
        a_Service.m_ui8PositionBlending = 0;
        return desired.m_Position;
    }
    a_Service.m_i32BlendDirectionMemory = 1;
    CVector3 blended;
    Vector3AddScaled(&blended, &a_Service.m_Output.m_Position, &direction, approach.m_fValue);
    return blended;
}

}  // namespace
}  // namespace camera_blend

// The named curves and the linear default all keep 0 at 0 and 1 at 1. For 0.25 the cosine gives
// about 0.146, the quadratic 0.0625, the square root 0.5 and the default 0.25. The square root
// needs a_fT not below 0.
float CKSrvCamera::EaseBlend(uint8_t a_ui8Curve, float a_fT) {
    switch (a_ui8Curve) {
        case kCurveCosine:
            return (std::cos((1.0f - a_fT) * kPi) + 1.0f) * 0.5f;
        case kCurveQuadratic:
            return a_fT * a_fT;
        case kCurveSquareRoot:
            return std::sqrt(a_fT);
        default:
            return a_fT;
    }
}

// A blend that ran its course also settles the change of target; the broken-view path in
// UpdateBlend calls CancelBlend directly and leaves that mark.
void CKSrvCamera::EndBlend() {
    camera_blend::CancelBlend(*this);
    m_ui8TargetChanged = 0;
}

// Needs m_Output to be the last rendered view and m_Desired the new camera's, both with up-to-date
// axes, since the distance and turn between them are measured from these.
void CKSrvCamera::StartBlendSpeeds(bool a_bWasBlending) {
    CVector3 direction;
    Vector3Subtract(&direction, &m_Desired.m_Position, &m_Output.m_Position);
    m_fBlendRemaining = Vector3Normalize(&direction);
    m_BlendDirection = direction;
    CVector3 axis;
    Vector3Cross(&axis, &m_Output.m_At, &m_Desired.m_At);
    // The sine is the length of the cross product; rounding may lift it just over 1, where asin
    // would give NaN. UpdateBlend compares the angle with zero to decide whether there is a turn
    // to blend.
    m_fBlendAngle = std::asin(std::min(Vector3Normalize(&axis), 1.0f));
    m_BlendAxis = axis;
    // A blend that replaces a running one keeps its start speeds, its two progress marks and its
    // direction memory, so the motion does not restart from rest.
    if (a_bWasBlending) return;
    // A fresh blend leaves with the speeds the view had, never backwards.
    m_fBlendStartSpeed = std::max(0.0f, Vector3Dot(&m_PositionVelocity, &direction));
    // The projection on the turn axis is clamped at 0, so a view that was turning the other way
    // starts with no angular speed.
    m_fBlendStartAngularSpeed = std::max(0.0f, Vector3Dot(&m_AngularVelocity, &axis));
    // A free blend lasts until both marks are back to 0, position and orientation finishing on
    // their own.
    m_ui8PositionBlending = 1;
    m_ui8OrientationBlending = 1;
    m_i32BlendDirectionMemory = 0;
}

// Works on m_Desired in place: first the camera blend or the turn to a new followed object, then
// the ground, last the check for a broken view. The ground and the check compare with m_Output, so
// that must still hold the previous frame's view.
void CKSrvCamera::UpdateBlend(float a_fDt) {
    // Taken before anything moves, since the ground step needs the unblended position and both
    // refusals go back to it.
    const camera_blend::CEntryView entry(m_Desired);
    const bool bHeld = m_ui32HolderCount != 0;
    // Remembered because EndBlend may clear kBlending further down, and the ground still has to be
    // applied in that last frame.
    const bool bBlendedOnEntry = (m_ui32Flags & kBlending) && m_fBlendDuration != 0.0f;
    // Measured before the position moves; the turned target is later put back at this distance.
    const float fViewDistance = Distance(m_Desired.m_Target, m_Desired.m_Position);

    // A zero duration is a plain cut: the desired view stays untouched, and the divisions by the
    // duration below are avoided.
    if ((m_ui32Flags & kBlending) && m_fBlendDuration == 0.0f) {
        camera_blend::StopVerticalSmoothing(*this);
        EndBlend();
    } else if (m_ui32Flags & kBlending) {
        const CQuaternion desiredOrientation = camera_blend::OrientationOf(m_Desired);
        float fProgress;
        bool bEnds = false;
        if (bHeld) {
            // Objects that hold the camera time their shots on the game's clock.
            m_fBlendElapsed += camera_blend::GameFrameTime();
            if (m_fBlendElapsed >= m_fBlendDuration) {
                // Clamped so the last frame is eased at exactly 1 and lands on the desired view.
                m_fBlendElapsed = m_fBlendDuration;
                bEnds = true;
            }
            fProgress = EaseBlend(m_ui8BlendCurve, m_fBlendElapsed / m_fBlendDuration);
            // The end point is this frame's desired position, so a camera that moves during the
            // blend is still met at the end.
            m_Desired.m_Position = Lerp(m_BlendStartPosition, m_Desired.m_Position, fProgress);
            const CVector3 at = camera_blend::TurnedAt(m_BlendStartOrientation, desiredOrientation, fProgress);
            Vector3AddScaled(&m_Desired.m_Target, &m_Desired.m_Position, &at, fViewDistance);
        } else {
            // Without a holder the motion decides the progress, not the clock: the step is taken
            // first and the progress read back from the distance covered.
            const CVector3 blended = camera_blend::ApproachPosition(*this, a_fDt);
            fProgress = 1.0f;
            // Equal points would divide by zero, so progress stays 1. Otherwise, 4 units covered
            // of 10 give 0.4.
            if (VectorsDiffer(&m_Desired.m_Position, &m_BlendStartPosition))
                fProgress = std::min(1.0f, Distance(blended, m_BlendStartPosition) /
                                               Distance(m_Desired.m_Position, m_BlendStartPosition));
            // Elapsed time is derived backwards, 0.4 of a 2 second blend being 0.8, because
            // UpdateFogBlend reads its colour mix from it.
            m_fBlendElapsed = fProgress * m_fBlendDuration;
            CVector3 target;
            if (m_fBlendAngle != 0.0f && m_ui8OrientationBlending == 1) {
                const CVector3 at = camera_blend::TurnedAt(m_BlendStartOrientation, desiredOrientation, fProgress);
                Vector3AddScaled(&target, &blended, &at, fViewDistance);
                if (fProgress >= 1.0f) m_ui8OrientationBlending = 0;
            } else {
                // No turn is left, so the desired offset from position to target is carried over
                // to the blended position and the look direction stays the camera's own.
                m_ui8OrientationBlending = 0;
                m_fBlendStartAngularSpeed = Vector3Length(&m_AngularVelocity);
                CVector3 offset;
                Vector3Subtract(&offset, &m_Desired.m_Target, &m_Desired.m_Position);
                Vector3Add(&target, &blended, &offset);
            }
            // The position may arrive before the turn or after it; the blend ends when both are
            // done.
            bEnds = m_ui8PositionBlending == 0 && m_ui8OrientationBlending == 0;
            // Written after the target is worked out, since the offset and the progress above
            // still read the unblended position.
            m_Desired.m_Position = blended;
            m_Desired.m_Target = target;
        }
        m_Desired.m_fFieldOfView =
            m_fBlendStartFieldOfView + (m_Desired.m_fFieldOfView - m_fBlendStartFieldOfView) * fProgress;
        m_Desired.m_fFarDistance =
            m_fBlendStartFarDistance + (m_Desired.m_fFarDistance - m_fBlendStartFarDistance) * fProgress;
        m_Desired.m_fRoll = m_fBlendStartRoll + (m_Desired.m_fRoll - m_fBlendStartRoll) * fProgress;
        // FrameOfView in the framing step reads the axes, so they must match the blended position
        // and target first.
        UpdateBasis(&m_Desired);

        if (m_ui8FramingKept == 1 && m_pCurrentCamera) {
            // Both cameras frame the target: the framing does not wait for the blend.
            CVector3 point;
            GetFramingPoint(&point);
            CMatrix frame = FrameOfView(m_Desired);
            // A result of 0 means the point already lies within its margins or framing does not
            // apply, and the blended view is kept.
            if (FrameTarget(&frame, m_Desired.m_fFieldOfView, m_pCurrentCamera->GetFramingPreset(), point, a_fDt)) {
                CVector3 toPoint;
                Vector3Subtract(&toPoint, &point, &m_Desired.m_Position);
                // The target goes on the turned axis at the point's depth. The absolute value and
                // the floor of 1 keep it in front of the camera when the point is very near or
                // behind.
                const float fDepth = std::max(1.0f, std::fabs(Vector3Dot(&toPoint, &frame.m_At)));
                Vector3AddScaled(&m_Desired.m_Target, &m_Desired.m_Position, &frame.m_At, fDepth);
                UpdateBasis(&m_Desired);
            }
        }
        // Comes after m_fBlendElapsed is set and before the blend may end, so the last frame also
        // advances the fog.
        UpdateFogBlend(a_fDt);
        if (bEnds) EndBlend();
    } else if (m_ui32Flags & kOrientationBlend) {
        // A new followed object: the view turns to it over the blend time.
        if (m_fBlendElapsed < m_fBlendDuration) {
            m_fBlendElapsed += a_fDt;
            if (m_fBlendElapsed >= m_fBlendDuration) {
                // The flag goes first but the turn is still applied below with a ratio of 1, so
                // the final frame looks straight at the new object.
                m_ui32Flags &= ~kOrientationBlend;
                m_fBlendElapsed = m_fBlendDuration;
                m_ui8TargetChanged = 0;
            }
            const CVector3 at = camera_blend::TurnedAt(m_BlendStartOrientation, camera_blend::OrientationOf(m_Desired),
                                                       m_fBlendElapsed / m_fBlendDuration);
            // The camera stays where it is and just the target swings round it at the old
            // distance.
            Vector3AddScaled(&m_Desired.m_Target, &m_Desired.m_Position, &at, fViewDistance);
            UpdateBasis(&m_Desired);
        } else {
            // The time was used up before the frame began, which also covers a zero duration, so
            // no division takes place.
            m_ui32Flags &= ~kOrientationBlend;
            m_ui8TargetChanged = 0;
        }
    }

    // Between two cameras that keep to the ground, the view height eases over the steps
    // the ground makes instead of jumping with them.
    if (((bBlendedOnEntry && !bHeld) || (m_ui32Flags & kVerticalSmoothing)) && m_pPreviousCamera && m_pCurrentCamera &&
        m_pPreviousCamera->HasGroundCollision() && m_pCurrentCamera->HasGroundCollision()) {
        const float fBefore = m_Desired.m_Position.y;
        // FollowGround gets the blended position to correct, the last output as where the view
        // comes from and the unblended position as its reference height.
        FollowGround(m_Desired.m_Position, m_Output.m_Position, entry.m_Position, m_RawFollowedPoint, a_fDt);
        const float fAfter = m_Desired.m_Position.y;
        const float fOutput = m_Output.m_Position.y;
        const bool bMoved = fAfter != fBefore;
        // FollowGround sets kHold when it finds no ground under a camera that collides with walls.
        bool bRefused = (m_ui32Flags & kHold) != 0;
        if (!bRefused && bMoved) {
            // The ground may correct against the blend's own vertical move, but carry the view at
            // most 0.1 past the last output. With the output at 5 and the blend at 4.8, a ground
            // result of 5.05 starts the smoothing, while 5.3 is refused.
            const float g = fAfter - fBefore, o = fBefore - fOutput, w = fAfter - fOutput;
            if ((o <= 0.0f && g >= 0.0f && w <= camera_blend::kVerticalSlack) ||
                (o >= 0.0f && g <= 0.0f && w >= -camera_blend::kVerticalSlack))
                m_ui32Flags |= kVerticalSmoothing;
            else
                bRefused = true;
        }
        if (bRefused) {
            // A refusal gives up the blended place and shows the camera's own position and target
            // at once.
            entry.RestorePlace(&m_Desired);
            // Marks the time as used up, so a blend that counts time finishes at its next update.
            m_fBlendElapsed = m_fBlendDuration;
            camera_blend::StopVerticalSmoothing(*this);
        } else if ((m_ui32Flags & kVerticalSmoothing) && !bMoved) {
            const float fY = m_Desired.m_Position.y;
            // The gap is measured anew each frame while the spring keeps its speed, so the easing
            // stays smooth although both heights move.
            m_VerticalSpring.m_fValue = std::fabs(fY - fOutput);
            const float fGap =
                StepSpring(&m_VerticalSpring, a_fDt, camera_blend::kVerticalStiffness, camera_blend::kVerticalDamping,
                           camera_blend::kVerticalMaxGap, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
            // Works on either side of the output: from 5 towards 6 with a remaining gap of 0.9 the
            // view goes to 5.1, and towards 4 it goes to 4.9.
            m_Desired.m_Position.y = fY > fOutput ? fY - fGap : fY + fGap;
            if (!(m_ui32Flags & kBlending) &&
                std::fabs(fBefore - m_Desired.m_Position.y) <= camera_blend::kVerticalSettled)
                camera_blend::StopVerticalSmoothing(*this);
        }
        // Also needed after a refusal, since RestorePlace does not bring the axes back.
        UpdateBasis(&m_Desired);
    }

    if (Distance(m_Desired.m_Position, m_Output.m_Position) > camera_blend::kMaxViewJump) {
        // The place and the lens values return to what the update was given, and the blend is
        // dropped so the next frame does not continue from the broken state.
        entry.Restore(&m_Desired);
        UpdateBasis(&m_Desired);
        camera_blend::CancelBlend(*this);
    }
}

// The factor multiplies the current camera's own field of view, and exactly 1 is the request to go
// back to it. The change itself is made by UpdateFieldOfView.
void CKSrvCamera::StartFieldOfViewChange(float a_fFactor, uint8_t a_ui8Preset) {
    if (!m_pCurrentCamera) return;
    const float fOwn = m_pCurrentCamera->m_fFieldOfView;
    CBrakingApproach& approach = m_FieldOfViewApproach;
    // A preset past the table changes the view at once, as the immediate one does.
    const bool bImmediate = a_ui8Preset == camera_blend::kImmediatePreset || a_ui8Preset >= camera_blend::kPresetCount;
    // Indexes the table without a check of its own, so it may run just when bImmediate is false.
    auto takePreset = [&]() {
        const CKCameraApproachPreset& preset = m_aFieldOfViewPresets[a_ui8Preset];
        approach.m_fDeceleration = preset.m_fDeceleration;
        approach.m_fAcceleration = preset.m_fAcceleration;
        approach.m_fMaxSpeed = preset.m_fMaxSpeed;
    };
    if (a_fFactor != 1.0f) {
        if (!bImmediate) {
            takePreset();
            approach.m_fTarget = fOwn * a_fFactor;
            // A change already under way keeps its value and speed and merely gets a new target,
            // so zooming again midway does not jump back to the camera's own angle.
            if (!(m_ui32Flags & kFieldOfViewChange)) {
                approach.m_fEndSpeed = 0.0f;
                approach.m_fSpeed = 0.0f;
                approach.m_fValue = fOwn;
            }
        } else {
            // Value and target are made equal with no speed left, so there is no distance to
            // cover.
            approach.m_fEndSpeed = 0.0f;
            approach.m_fSpeed = 0.0f;
            approach.m_fValue = approach.m_fTarget = fOwn * a_fFactor;
        }
        m_ui32Flags |= kFieldOfViewChange;
        return;
    }
    // Back to the camera's own field of view, when it had left it.
    if (!(m_ui32Flags & kFieldOfViewChange)) return;
    // The way back starts from rest at the value reached so far; the flag stays set until
    // UpdateFieldOfView sees the camera's own angle again.
    approach.m_fSpeed = 0.0f;
    if (!bImmediate) takePreset();
    approach.m_fTarget = fOwn;
    if (bImmediate) approach.m_fValue = fOwn;
}

void CKSrvCamera::UpdateFieldOfView(float a_fDt) {
    if (!(m_ui32Flags & kFieldOfViewChange)) return;
    m_Desired.m_fFieldOfView = m_FieldOfViewApproach.Update(a_fDt);
    // An exact comparison: a camera of 60 degrees held at 30 by a factor of 0.5 keeps the flag and
    // goes on being overridden, until the value is 60 again.
    if (m_pCurrentCamera && m_Desired.m_fFieldOfView == m_pCurrentCamera->m_fFieldOfView)
        m_ui32Flags &= ~kFieldOfViewChange;
}

// Reads the blend duration and both cameras, so these must be set before the call. No duration or
// no previous camera means the fog changes at once.
void CKSrvCamera::StartFogBlend(bool a_bWasBlending) {
    const camera_blend::CFogValues current = camera_blend::FogOf(m_pCurrentCamera);
    if (m_fBlendDuration != 0.0f && m_pPreviousCamera) {
        const camera_blend::CFogValues previous = camera_blend::FogOf(m_pPreviousCamera);
        for (int i = 0; i < camera_blend::kFogSlots; ++i) {
            m_aFogValues[i].m_fTarget = current.m_afValues[i];
            // The speed that crosses the gap between the two cameras in the blend's time: from 100
            // to 40 over 2 seconds it is 30 per second.
            m_aFogValues[i].m_fSpeed = std::fabs(previous.m_afValues[i] - current.m_afValues[i]) / m_fBlendDuration;
            if (!a_bWasBlending) m_aFogValues[i].m_fValue = previous.m_afValues[i];
        }
        // A blend that takes over another goes on from where the values are.
        if (!a_bWasBlending) {
            m_aFogStartColours[0] = previous.m_aColours[0];
            m_aFogStartColours[1] = previous.m_aColours[1];
        }
    } else {
        // Value and target are set together, so nothing is left over from an earlier blend.
        for (int i = 0; i < camera_blend::kFogSlots; ++i)
            m_aFogValues[i].m_fTarget = m_aFogValues[i].m_fValue = current.m_afValues[i];
        m_aFogStartColours[0] = current.m_aColours[0];
        m_aFogStartColours[1] = current.m_aColours[1];
    }
    // The colours shown begin at the start colours, so a getter called before the first
    // UpdateFogBlend has a valid answer.
    m_aFogColours[0] = m_aFogStartColours[0];
    m_aFogColours[1] = m_aFogStartColours[1];
}

// Colours follow the blend's progress, whereas the five values move at their own speeds by frame
// time, so the two need not arrive together in a free blend.
void CKSrvCamera::UpdateFogBlend(float a_fDt) {
    // A blend without a duration counts as complete, giving the current camera's colours.
    float t = m_fBlendDuration > 0.0f ? m_fBlendElapsed / m_fBlendDuration : 1.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const camera_blend::CFogValues current = camera_blend::FogOf(m_pCurrentCamera);
    auto mix = [t](uint8_t a_ui8From, uint8_t a_ui8To) {
        // From 200 to 100 at 0.25 gives 150 + 25 = 175; the cast drops fractions. With t kept
        // between 0 and 1 the result stays within a byte.
        return static_cast<uint8_t>(static_cast<float>(a_ui8From) * (1.0f - t) + static_cast<float>(a_ui8To) * t);
    };
    for (int c = 0; c < 2; ++c) {
        const CColor& from = m_aFogStartColours[c];
        const CColor& to = current.m_aColours[c];
        m_aFogColours[c] = {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
    }
    for (CLinearApproach& value : m_aFogValues) value.Update(a_fDt);
}

// The getters change no state and fall back to the defaults without a camera. Colour index 0 is
// the main pass, and GetFogColor answers the second pass.
void CKSrvCamera::GetMainFogColor(CColor* a_pOut) { *a_pOut = camera_blend::FogColour(*this, 0); }
void CKSrvCamera::GetFogColor(CColor* a_pOut) { *a_pOut = camera_blend::FogColour(*this, 1); }
float CKSrvCamera::GetMainFogDistance() { return camera_blend::FogValue(*this, camera_blend::kMainDistance); }
float CKSrvCamera::GetMainFogDensity() { return camera_blend::FogValue(*this, camera_blend::kMainDensity); }
float CKSrvCamera::GetSecondFogDistance() { return camera_blend::FogValue(*this, camera_blend::kSecondDistance); }
float CKSrvCamera::GetFarDistance() { return camera_blend::FogValue(*this, camera_blend::kFarDistance); }
float CKSrvCamera::GetSecondFogDensity() { return camera_blend::FogValue(*this, camera_blend::kSecondDensity); }
