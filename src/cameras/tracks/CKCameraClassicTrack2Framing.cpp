// The classic track's framing: the presets and the moves between them, the near-height
// rule, the camera stick, and the framing the heroes' walk and rest ask for.
#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"

namespace {
// An axis pair as a signed input in [-1, 1], squared for finer control near the centre.
float FramingStickInput(CKGameManagerInterface* a_pGame, int a_iPlus, int a_iMinus, bool a_bInverted) {
    // With axis values from 0 to 255 the difference lies in -255 to 255, so the division gives -1
    // to 1.
    float t = (static_cast<float>(a_pGame->GetCameraAxisValue(a_iPlus)) -
               static_cast<float>(a_pGame->GetCameraAxisValue(a_iMinus))) /
              255.0f;
    // Multiplying by the absolute value squares the size but keeps the sign: 0.5 becomes 0.25 and
    // -0.5 becomes -0.25.
    t *= std::fabs(t);
    return a_bInverted ? -t : t;
}

// Reversing the stick starts from rest instead of braking through zero.
void FramingStickSpeed(float* a_pfSpeed, float a_fInput, float a_fAcceleration, float a_fMaxSpeed, float a_fDt) {
    // The product is negative only when input and speed have opposite signs, so a speed already
    // going the right way is kept.
    if (a_fInput * *a_pfSpeed < 0.0f) *a_pfSpeed = 0.0f;
    // The limit shrinks with the input, so easing the stick slows the motion at once. With a top
    // speed of 100 and an input of 0.25, a speed of 80 drops to 25 in this call.
    const float fLimit = std::fabs(a_fInput * a_fMaxSpeed);
    *a_pfSpeed = std::fmin(std::fmax(*a_pfSpeed + a_fInput * a_fAcceleration * a_fDt, -fLimit), fLimit);
}

// Brings an angle into 0 up to, but not including, 360. The remainder keeps the sign of its input,
// so -90 stays -90 and then becomes 270.
float FramingWrapDegrees(float a_fDegrees) {
    float f = std::fmod(a_fDegrees, 360.0f);
    if (f < 0.0f) f += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which has to come back as 0.
    return f >= 360.0f ? 0.0f : f;
}
}  // namespace

// An index past the last preset falls back to the default one, so the array reads stay in range
// whatever a caller passes.
CKCameraClassicTrack2::Framing CKCameraClassicTrack2::GetPreset(uint8_t a_ui8Preset) const {
    const uint8_t i = a_ui8Preset < PRESET_COUNT ? a_ui8Preset : static_cast<uint8_t>(PRESET_DEFAULT);
    return {m_afPresetAimHeight[i], m_afPresetDistance[i], m_afPresetHeight[i]};
}

// Weight 0 gives the near framing and weight 1 the far one. The weight is not clamped here, so a
// caller must keep it between 0 and 1 or the result runs past the two framings.
CKCameraClassicTrack2::Framing CKCameraClassicTrack2::MixFramings(const Framing& a_Near, const Framing& a_Far,
                                                                  float a_fWeight) {
    const float w = a_fWeight, v = 1.0f - a_fWeight;
    return {a_Near.m_fAimHeight * v + a_Far.m_fAimHeight * w, a_Near.m_fDistance * v + a_Far.m_fDistance * w,
            a_Near.m_fHeight * v + a_Far.m_fHeight * w};
}

void CKCameraClassicTrack2::SetFraming(const Framing& a_Framing) {
    m_fAimHeight = a_Framing.m_fAimHeight;
    m_fDistance = a_Framing.m_fDistance;
    m_fHeight = a_Framing.m_fHeight;
}

// Takes the larger of the two presets, so the limit holds whichever of them the data makes the
// longer one.
float CKCameraClassicTrack2::GetMaxDistance(bool a_bOverride) const {
    return a_bOverride ? std::fmax(m_afPresetDistance[PRESET_OVERRIDE_NEAR], m_afPresetDistance[PRESET_OVERRIDE_FAR])
                       : std::fmax(m_afPresetDistance[PRESET_HIGH], m_afPresetDistance[PRESET_DEFAULT]);
}

float CKCameraClassicTrack2::GetMaxHeight(bool a_bOverride) const {
    return a_bOverride ? std::fmax(m_afPresetHeight[PRESET_OVERRIDE_NEAR], m_afPresetHeight[PRESET_OVERRIDE_FAR])
                       : std::fmax(m_afPresetHeight[PRESET_HIGH], m_afPresetHeight[PRESET_DEFAULT]);
}

// Moves the masked parts of the framing toward a preset and returns whether something changed. The
// amount is the distance covered by the part with the widest gap; its sign is ignored, so callers
// may pass a signed walking distance.
bool CKCameraClassicTrack2::MoveFraming(float a_fDt, uint8_t a_ui8Preset, float a_fAmount, uint8_t a_ui8Mask) {
    CKSrvCamera* pService = GetService();
    Framing goal = GetPreset(a_ui8Preset);
    if (pService && pService->IsOverrideActive()) {
        // Under an override the near preset keeps its own goal and the high one goes to the far
        // override framing. The other presets become a mix of the two override framings.
        if (a_ui8Preset == PRESET_NEAR || a_ui8Preset == PRESET_HIGH) {
            if (a_ui8Preset == PRESET_HIGH) goal = GetPreset(PRESET_OVERRIDE_FAR);
            // Starting again from 0 makes the next mix begin at the near override framing and
            // glide out from there.
            m_fOverrideBlend = 0.0f;
        } else {
            // The farther the override target, the farther the framing; the mix glides.
            CVector3 toOverride;
            Vector3Subtract(&toOverride, &pService->m_OverridePoint, &pService->m_RawFollowedPoint);
            // A target 5 away with m_fOverrideDistance at 20 gives 0.25. A distance of zero or
            // less counts as fully far, which also avoids dividing by it.
            float u = m_fOverrideDistance > 0.0f ? Vector3Length(&toOverride) / m_fOverrideDistance : 1.0f;
            u = std::fmin(std::fmax(u, 0.0f), 1.0f);
            // From a blend of 0.8 toward 0.3, with a fall rate of 1 and a step of 0.1 s, the
            // result is 0.7. The outer limit stops the glide at u, so it cannot overshoot.
            if (u < m_fOverrideBlend)
                m_fOverrideBlend = std::fmax(u, m_fOverrideBlend - m_fOverrideFallRate * a_fDt);
            else
                m_fOverrideBlend = std::fmin(u, m_fOverrideBlend + m_fOverrideRiseRate * a_fDt);
            goal = MixFramings(GetPreset(PRESET_OVERRIDE_NEAR), GetPreset(PRESET_OVERRIDE_FAR), m_fOverrideBlend);
        }
    }
    // The far framing pulls the camera back but leaves its height alone, whatever mask the caller
    // gave.
    if (a_ui8Preset == PRESET_FAR) a_ui8Mask &= static_cast<uint8_t>(~kMoveHeight);

    // Bit i of the mask selects entry i, so this order, the order of the goals and the kMove bits
    // must stay in step.
    float* apValues[3] = {&m_fAimHeight, &m_fDistance, &m_fHeight};
    const float afGoals[3] = {goal.m_fAimHeight, goal.m_fDistance, goal.m_fHeight};
    float fLargest = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (a_ui8Mask & (1u << i)) fLargest = std::fmax(fLargest, std::fabs(afGoals[i] - *apValues[i]));
    bool bMoved = false;
    // With no gap left there is nothing to divide the amount by, so the move is skipped.
    if (fLargest > 0.0f && a_fAmount != 0.0f) {
        // Every part covers the same share of its gap, so all arrive together.
        const float fShare = std::fabs(a_fAmount) / fLargest;
        for (int i = 0; i < 3; ++i) {
            if (!(a_ui8Mask & (1u << i))) continue;
            const float fGap = afGoals[i] - *apValues[i];
            // Gaps of 4 and 2 with an amount of 1 make the share 0.25 and the steps 1 and 0.5;
            // both parts need four such steps.
            const float fStep = std::fabs(fGap) * fShare;
            // Landing exactly on the goal keeps a part from swinging around it by a rounding
            // error.
            if (fStep >= std::fabs(fGap))
                *apValues[i] = afGoals[i];
            else
                *apValues[i] += fGap > 0.0f ? fStep : -fStep;
            // The gap was read before the write, so the step that reaches the goal still counts as
            // a move, while a part that was already there does not.
            bMoved = bMoved || fGap != 0.0f;
        }
    }
    // This has to follow the move, which may have left the height too low for the new distance.
    // Raising the height also stops the tilt, so the stick builds up speed afresh instead of
    // pressing against the limit.
    if (ApplyNearHeight()) {
        m_fTiltSpeed = 0.0f;
        bMoved = true;
    }
    return bMoved;
}

// Raises the camera when it is closer than the near preset's distance and returns true only if it
// changed the height.
bool CKCameraClassicTrack2::ApplyNearHeight() {
    const float fNearDistance = m_afPresetDistance[PRESET_NEAR];
    if (!(m_fDistance < fNearDistance)) return false;
    CKSrvCamera* pService = GetService();
    if (!pService) return false;
    // Above the heroes' heads, more so while the followed point lags a jump.
    const float h0 = (pService->m_RawFollowedPoint.y - pService->m_FollowedPoint.y) + 2.8f;
    if (m_fHeight >= h0) return false;
    float fMinimum = h0;
    // Up to 0.5 from the heroes the full h0 applies; beyond that the minimum runs in a straight
    // line to the near preset's height at its distance. With h0 2.8, near height 1.8, near
    // distance 4.5 and distance 2.5 it is 2.3. The divisor is positive, because the distance here
    // lies between 0.5 and the near distance.
    if (m_fDistance > 0.5f) {
        const float fNearHeight = m_afPresetHeight[PRESET_NEAR];
        fMinimum = h0 + (fNearHeight - h0) * (m_fDistance - 0.5f) / (fNearDistance - 0.5f);
    }
    if (!(m_fHeight < fMinimum)) return false;
    // The small surplus makes the same test pass next time, so an unchanged framing is not
    // reported as moved again.
    m_fHeight = fMinimum + 0.001f;
    return true;
}

// Works the framing back from a given camera position, so that later moves go on from there.
// m_Followed and m_Target must already be current, as the height, distance and aim height are
// measured from them.
void CKCameraClassicTrack2::RederiveFraming(const CVector3& a_Position) {
    CKSrvCamera* pService = GetService();
    const bool bOverride = pService && pService->IsOverrideActive();
    const CVector3& followed = m_Followed;
    // The lower bound is applied last, so the near preset's height wins if it exceeds the maximum.
    m_fHeight =
        std::fmax(std::fmin(a_Position.y - followed.y, GetMaxHeight(bOverride)), m_afPresetHeight[PRESET_NEAR]);
    CVector3 flat{a_Position.x - followed.x, 0.0f, a_Position.z - followed.z};
    // The distance is measured on the ground plane and has an upper limit only; the near-height
    // rule deals with short distances.
    m_fDistance = std::fmin(Vector3Length(&flat), GetMaxDistance(bOverride));
    m_fAimHeight = m_Target.y - followed.y;
}

// Turns and tilts the camera by the stick and tells the caller which of the two happened. Both
// results are cleared first, so they are valid even when the stick is not allowed.
void CKCameraClassicTrack2::ReadStick(float a_fDt, bool* a_pbTurned, bool* a_pbTilted) {
    *a_pbTurned = *a_pbTilted = false;
    CKSrvCamera* pService = GetService();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const bool bAllowed = pService && pGame && m_pFrame && !(pService->m_ui32Flags & CKSrvCamera::kCorrected) &&
                          (pService->m_ui32Flags & CKSrvCamera::kCameraControl);
    // The inputs stay zero unless bAllowed holds. The two branches below rely on this when they
    // use the service and the frame without testing them again.
    float fTurn = 0.0f, fTilt = 0.0f;
    if (bAllowed) {
        // Axes: 0 up, 1 down, 2 left, 3 right.
        fTurn = FramingStickInput(pGame, 3, 2, pGame->IsCameraHorizontalInverted());
        fTilt = FramingStickInput(pGame, 0, 1, pGame->IsCameraVerticalInverted());
    }
    if (fTurn != 0.0f) {
        *a_pbTurned = true;
        FramingStickSpeed(&m_fTurnSpeed, fTurn, m_fTurnAcceleration, m_fMaxTurnSpeed, a_fDt);
        const CVector3 pivot = m_Target;
        // A step of -2 degrees is passed as 358, the same turn as a positive angle.
        m_pFrame->RotateAroundPoint(&pivot, &CVector3::YAxis, FramingWrapDegrees(m_fTurnSpeed * a_fDt));
        pService->m_ui32Flags |= CKSrvCamera::kStickTurned;
    }
    if (fTilt != 0.0f) {
        *a_pbTilted = true;
        FramingStickSpeed(&m_fTiltSpeed, fTilt, m_fTiltAcceleration, m_fMaxTiltSpeed, a_fDt);
        // The tilt speed is a rate of travel between framings, not an angle: MoveFraming takes the
        // amount as the distance for the widest gap.
        const float fAmount = std::fabs(m_fTiltSpeed * a_fDt);
        // Without inversion, stick down leads to the near framing and stick up to the high one.
        if (fTilt < 0.0f) {
            MoveFraming(a_fDt, PRESET_NEAR, fAmount, kMoveAll);
        } else {
            // Beyond the usual distances only the height and the aim rise.
            const bool bWithin = m_fDistance <= GetMaxDistance(pService->IsOverrideActive());
            MoveFraming(a_fDt, PRESET_HIGH, fAmount, bWithin ? kMoveAll : kMoveAimHeight | kMoveHeight);
        }
    }
    // While the player steers, the wall avoidance holds back.
    if (*a_pbTurned || *a_pbTilted)
        m_ui32Flags |= kFlagRestraint;
    else
        m_ui32Flags &= ~kFlagRestraint;
}

// Adjusts the framing to the heroes' walk and, after a rest, brings it back to the default. It
// reads the restraint flag that ReadStick sets, so the stick has to be read first in a frame.
// Steering restarts the idle wait.
bool CKCameraClassicTrack2::StepAutomaticFraming(float a_fDt) {
    if (m_ui32Flags & kFlagRestraint) {
        m_fIdleTimer = m_fIdleDelay;
        return false;
    }
    CKSrvCamera* pService = GetService();
    if (!pService) return false;
    const bool bOverride = pService->IsOverrideActive();
    CVector3 moved;
    Vector3Subtract(&moved, &m_Followed, &m_LastFollowed);
    const CVector3 view = GetHorizontalView();
    // The part of the heroes' step that runs along the view: positive away from the camera,
    // negative toward it, zero straight across. It serves as the amount of the move, so the
    // framing changes as fast as they walk.
    float f = Vector3Dot(&moved, &view);
    if (bOverride) f *= 10.0f;
    const float fTiltStep = m_fMaxTiltSpeed * a_fDt;

    // Walking away from the camera draws it in (near during the manual hold, else the
    // default); walking toward it pushes it out to the far framing.
    int iPreset = -1;
    float fAmount = f;
    // While the hold timer runs, walking away draws the framing in only if it is already closer
    // than the near distance; otherwise the player's framing stays.
    if (m_fHoldTimer > 0.0f && f > 0.001f && m_fDistance < m_afPresetDistance[PRESET_NEAR]) {
        iPreset = PRESET_NEAR;
    } else if (m_fHoldTimer <= 0.0f && f > 0.001f) {
        iPreset = PRESET_DEFAULT;
    } else if ((m_fHoldTimer <= 0.0f && f < -0.001f && m_fDistance <= m_afPresetDistance[PRESET_DEFAULT]) ||
               (bOverride && (moved.x != 0.0f || moved.y != 0.0f || moved.z != 0.0f))) {
        iPreset = PRESET_FAR;
        fAmount = std::fmin(f, fTiltStep);
    }
    // An amount of zero is still worth the call: under an override, a step straight across the
    // view leaves the framing where it is but lets the blend glide.
    if (iPreset >= 0) {
        m_fIdleTimer = m_fIdleDelay;
        return MoveFraming(a_fDt, static_cast<uint8_t>(iPreset), fAmount, kMoveAll);
    }
    // Movement along the view too small to pick a preset, or held back by the timer, still counts
    // as walking and restarts the wait.
    if (f != 0.0f) {
        m_fIdleTimer = m_fIdleDelay;
        return false;
    }

    // Once disarmed, the return stays off until steering or walking sets the timer again.
    if (m_fIdleTimer == kDisarmed) return false;
    if (m_fIdleTimer > 0.0f) {
        // Reloaded on each waiting step, so the return starts from rest, at half the top speed and
        // acceleration of the tilt.
        m_ReturnApproach = {0.5f * m_fMaxTiltSpeed, 0.5f * m_fTiltAcceleration, 0.0f};
        m_fIdleTimer -= a_fDt;
        return false;
    }
    // No return while the view is being held off a wall or a ground.
    const uint32_t ui32Busy = CKSrvCamera::kCorrected | CKSrvCamera::kPushReceived | CKSrvCamera::kHeightKept |
                              CKSrvCamera::kGroundValid;
    if ((pService->m_ui32Flags & ui32Busy) || (pService->m_Avoidance.m_ui8Bits & 7) ||
        pService->m_aGroundContacts[0].m_i32State == CKGroundContact::STATE_CLIMB) {
        m_fIdleTimer = kDisarmed;
        return false;
    }
    m_ReturnApproach.Update(a_fDt);
    // The approach's value is a speed, so the return gathers pace gradually. At the default
    // framing there is no gap left and the result is false, unless the near-height rule steps in.
    return MoveFraming(a_fDt, PRESET_DEFAULT, m_ReturnApproach.m_fValue * a_fDt, kMoveAll);
}
