/*
 * Follows the heroes at a framing of distance, height and aim height, trailing them as they move
 * and letting the stick or automatic framing change the view. The working pose lives in a matrix
 * that AfterLoad creates; until it exists, Activate and the follow step do nothing. Activate picks
 * a framing, places the camera and enters the single state, whose entry settles the sideways lead.
 * Each Update then runs StepFollow through the state machine: turn, framing, orbit position, wall
 * and ground correction, and lastly the lead. The matrix keeps the unshifted view, while the
 * published target includes the lead.
 */
#include "cameras/tracks/CKCameraClassicTrack2.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKCameraClassicTrack2);

namespace {
constexpr const char* kClassicTrackRecord = "classic follow track";
// The floats of the record in stream order: speeds, the aim heights, the (distance,
// height) pairs, then the lead, correction, clearance, timers and override values.
constexpr uint32_t kClassicFloatCount = CKCameraClassicTrack2::kOwnBytes / 4;

uint8_t ClassicState(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t) {
    auto* pTrack = static_cast<CKCameraClassicTrack2*>(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        pTrack->StepLead(1000.0f);  // the lead starts at its goal
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        pTrack->StepFollow(pTrack->m_fStepDt);
    return 0;
}
const CKStateMachine::Handler kClassicStates[1] = {&ClassicState};

// The record's floats as pointers into the track, in stream order.
template <class Track>
void ClassicFields(Track* a_pTrack, float** a_ppOut) {
    // Load and Save share this list, which keeps their order identical. The number of entries must
    // equal kClassicFloatCount, the size of the callers' arrays: a new field needs kOwnBytes
    // raised with it, or the writes run past the end.
    uint32_t i = 0;
    a_ppOut[i++] = &a_pTrack->m_fMaxTiltSpeed;
    a_ppOut[i++] = &a_pTrack->m_fTiltAcceleration;
    a_ppOut[i++] = &a_pTrack->m_fMaxTurnSpeed;
    a_ppOut[i++] = &a_pTrack->m_fTurnAcceleration;
    for (float& f : a_pTrack->m_afPresetAimHeight) a_ppOut[i++] = &f;
    for (uint32_t p = 0; p < CKCameraClassicTrack2::PRESET_COUNT; ++p) {
        a_ppOut[i++] = &a_pTrack->m_afPresetDistance[p];
        a_ppOut[i++] = &a_pTrack->m_afPresetHeight[p];
    }
    for (float* p : {&a_pTrack->m_fLeadGain, &a_pTrack->m_fLeadRate, &a_pTrack->m_fMaxCorrectionSpeed,
                     &a_pTrack->m_fClearance, &a_pTrack->m_fManualHoldTime, &a_pTrack->m_fIdleDelay,
                     &a_pTrack->m_fOverrideOffsetFactor, &a_pTrack->m_fOverrideDistance,
                     &a_pTrack->m_fOverrideMaxAdvance, &a_pTrack->m_fOverrideFallRate,
                     &a_pTrack->m_fOverrideRiseRate})
        a_ppOut[i++] = p;
}
}  // namespace

CKCameraClassicTrack2::CKCameraClassicTrack2() = default;

CKCameraClassicTrack2::~CKCameraClassicTrack2() {
    if (m_pFrame) CMatrix::Destroy(m_pFrame);
}

void CKCameraClassicTrack2::Release() {
    if (m_pFrame) CMatrix::Destroy(m_pFrame);
    // Cleared so that the destructor does not destroy the matrix a second time.
    m_pFrame = nullptr;
    CKCameraBase::Release();
}

int CKCameraClassicTrack2::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    float afValues[kClassicFloatCount];
    for (float& f : afValues) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kClassicTrackRecord, "short read"), 1;
    // All values are checked before the first one is stored, so a bad record leaves the fields
    // untouched. The comma operator drops RefuseRecord's result: Load returns 1 here as well.
    for (float f : afValues)
        if (!std::isfinite(f)) return RefuseRecord(a_pStream, kClassicTrackRecord, "a value that is not finite"), 1;
    float* apFields[kClassicFloatCount];
    ClassicFields(this, apFields);
    for (uint32_t i = 0; i < kClassicFloatCount; ++i) *apFields[i] = afValues[i];
    return 1;
}

int CKCameraClassicTrack2::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    float* apFields[kClassicFloatCount];
    ClassicFields(this, apFields);
    for (float* p : apFields) a_pStream->WriteF32(*p);
    return 1;
}

int CKCameraClassicTrack2::AfterLoad(int a_iKind) {
    CKCameraBase::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    // A repeated AfterLoad keeps the existing matrix instead of leaking it.
    if (!m_pFrame) m_pFrame = CMatrix::Create();
    m_StateMachine.Install(kClassicStates, 1);
    return 1;
}

// The view direction without its vertical part, so that distances measured along it stay
// horizontal. Without a matrix it is zero.
CVector3 CKCameraClassicTrack2::GetHorizontalView() const {
    CVector3 v{0.0f, 0.0f, 0.0f};
    if (m_pFrame) v = {m_pFrame->m_At.x, 0.0f, m_pFrame->m_At.z};
    Vector3Normalize(&v);
    return v;
}

// Without an override this is the service's followed point; with one, the point is drawn toward
// the override point so that both can stay in view.
CVector3 CKCameraClassicTrack2::ComputeFollowedPoint() const {
    CKSrvCamera* pService = GetService();
    if (!pService) return CVector3::Zero;
    CVector3 followed = pService->m_FollowedPoint;
    if (!pService->IsOverrideActive()) return followed;
    CVector3 toOverride;
    Vector3Subtract(&toOverride, &pService->m_OverridePoint, &followed);
    const float fLength = Vector3Length(&toOverride);
    // Coinciding points give no direction, and the length is a divisor below.
    if (fLength <= 0.0f) return followed;
    if (fLength >= m_fOverrideDistance) {
        // Beyond the override distance the shift has a constant length, distance times factor: 10
        // and 0.5 move the point 5 units however far the target is. That also meets the halfway
        // rule at exactly 10, so with a factor of 0.5 the point does not jump there unless the
        // advance limit cuts in.
        Vector3AddScaledInPlace(&followed, &toOverride, m_fOverrideDistance * m_fOverrideOffsetFactor / fLength);
        return followed;
    }
    // Halfway to a near target, but never much further ahead or behind than the view allows.
    CVector3 advance;
    Vector3Scale(&advance, &toOverride, 0.5f);
    const CVector3 view = GetHorizontalView();
    const float fAlong = Vector3Dot(&advance, &view);
    // The whole vector shrinks, not just its part along the view, so its direction is kept. With 4
    // along the view and a limit of 2, the advance is halved.
    if (fAlong > m_fOverrideMaxAdvance) Vector3ScaleInPlace(&advance, m_fOverrideMaxAdvance / fAlong);
    if (fAlong < -m_fOverrideMaxAdvance) Vector3ScaleInPlace(&advance, m_fOverrideMaxAdvance / fAlong + 2.0f);
    Vector3AddInPlace(&followed, &advance);
    return followed;
}

void CKCameraClassicTrack2::Activate(const CVector3* a_pStart) {
    CKSrvCamera* pService = GetService();
    if (!pService || !m_pFrame) return;
    const CVector3 followed = ComputeFollowedPoint();
    m_Followed = followed;
    if (pService->IsOverrideActive()) {
        CVector3 toOverride;
        Vector3Subtract(&toOverride, &pService->m_OverridePoint, &followed);
        // Distance to the override point as a share of the override distance, clamped to 0..1 as
        // the mixing weight: 4 out of 10 gives 0.4. It is measured from the already shifted
        // followed point. An override distance that is not positive counts as 1, avoiding the
        // division.
        const float fRatio = m_fOverrideDistance > 0.0f ? Vector3Length(&toOverride) / m_fOverrideDistance : 1.0f;
        SetFraming(MixFramings(GetPreset(PRESET_OVERRIDE_NEAR), GetPreset(PRESET_OVERRIDE_FAR),
                               std::fmin(std::fmax(fRatio, 0.0f), 1.0f)));
    } else {
        SetFraming(GetPreset(PRESET_DEFAULT));
    }
    m_fTiltSpeed = m_fTurnSpeed = m_fLead = m_fHoldTimer = m_fLeadDelay = m_fOverrideBlend = 0.0f;
    // The idle timer stays disarmed until stick input in StepFollow sets it.
    m_fIdleTimer = kDisarmed;
    m_LastFollowed = followed;
    m_Target = {followed.x, followed.y + m_fAimHeight, followed.z};

    // Behind the heroes, seen from where the view starts or along the current view.
    CVector3 view;
    if (a_pStart)
        Vector3Subtract(&view, &followed, a_pStart);
    else
        view = pService->m_Output.m_At;
    view.y = 0.0f;
    Vector3Normalize(&view);
    CVector3 position;
    // Back along the flattened view, then up. With the followed point at the origin, a view along
    // +z, distance 6 and height 2, the camera goes to (0, 2, -6).
    Vector3AddScaled(&position, &followed, &view, -m_fDistance);
    position.y += m_fHeight;
    CheckPlacement(position);
    AvoidGround(pService->m_RawFollowedPoint, position);

    // The matrix takes over the axes of the view now on screen and then the new position. Both
    // must be in place before LookAt, which is given only the aim and the up axis and turns the
    // matrix from where it stands.
    MatrixSetRight(m_pFrame, &pService->m_Output.m_Right);
    MatrixSetUp(m_pFrame, &pService->m_Output.m_Up);
    MatrixSetAt(m_pFrame, &pService->m_Output.m_At);
    MatrixSetPos(m_pFrame, &position);
    LookAt(m_Target, CVector3::YAxis, m_pFrame);
    RederiveFraming(position);
    // The first update then sees the heroes move and aims.
    m_LastFollowed.y -= 0.00001f;
    m_Position = position;

    // Comes last because entering the state runs StepLead, which reads the matrix's right axis and
    // the framing distance set above.
    m_StateMachine.ChangeState(this, nullptr, 0);
}

void CKCameraClassicTrack2::Update(float a_fDt) {
    m_fStepDt = a_fDt;
    m_StateMachine.Update(this, nullptr);
}

void CKCameraClassicTrack2::StepFollow(float a_fDt) {
    CKSrvCamera* pService = GetService();
    if (!pService || !m_pFrame) return;
    const CVector3 followed = ComputeFollowedPoint();
    m_Followed = followed;
    bool bChanged = false;
    if (VectorsDiffer(&followed, &m_LastFollowed)) {
        const CVector3 up = m_pFrame->m_Up;
        // Turning from the old position toward the moved heroes is what makes the camera trail:
        // the orbit position below is rebuilt from this new view direction, so sideways movement
        // swings the camera instead of sliding it. The up axis is copied out first because LookAt
        // writes to the same matrix.
        LookAt(followed, up, m_pFrame);
        bChanged = true;
    }

    bool bTurned = false, bTilted = false;
    ReadStick(a_fDt, &bTurned, &bTilted);
    if (bTurned || bTilted) {
        m_fIdleTimer = m_fIdleDelay;
        bChanged = true;
    }
    // A tilt by stick restarts the hold time and skips automatic framing for this step. Turning
    // alone does not, so the framing can still adjust while the player turns.
    if (bTilted) {
        m_fHoldTimer = m_fManualHoldTime;
    } else {
        m_fHoldTimer -= a_fDt;
        if (StepAutomaticFraming(a_fDt)) bChanged = true;
    }

    const CVector3 aim{followed.x, followed.y + m_fAimHeight, followed.z};
    // The height test catches a camera that is off its framing height even though neither heroes
    // nor stick moved.
    if (bChanged || followed.y + m_fHeight != m_pFrame->m_Pos.y) {
        // Back on the orbit; during a jump the height first follows the camera's last place
        // so that the view does not bob with the spring.
        if ((pService->m_ui32Flags & CKSrvCamera::kPlaneValid) && followed.y < pService->m_PlanePoint.y) {
            // Keeps the camera's world height while the heroes rise: with the camera at 5 and the
            // followed point going from 1 to 2, the framing height becomes 3 and the camera stays
            // at 5. The maximum caps it first, then the near preset's height is the floor.
            const float fHeight = std::fmin(m_Position.y - followed.y, GetMaxHeight(pService->IsOverrideActive()));
            m_fHeight = std::fmax(fHeight, m_afPresetHeight[PRESET_NEAR]);
        }
        const CVector3 view = GetHorizontalView();
        CVector3 position;
        Vector3AddScaled(&position, &followed, &view, -m_fDistance);
        position.y += m_fHeight;
        MatrixSetPos(m_pFrame, &position);
        LookAt(aim, CVector3::YAxis, m_pFrame);
    }

    // Corrections work on a copy, so the uncorrected place remains available for limiting and
    // comparing below.
    CVector3 candidate = m_pFrame->m_Pos;
    AvoidWalls(a_fDt, pService->m_RawFollowedPoint, candidate);
    AvoidGround(pService->m_RawFollowedPoint, candidate);
    if (!(pService->m_ui32Flags & (CKSrvCamera::kHeightKept | CKSrvCamera::kHold))) {
        const float fStep = m_fMaxCorrectionSpeed * a_fDt;
        // Only the vertical part of the correction is rate limited; the horizontal part applies at
        // once. At speed 3 and a step of 0.1, a push of 1 upward moves the camera 0.3. With either
        // of the two flags set, the full height change goes through.
        candidate.y = StepToward(m_pFrame->m_Pos.y, candidate.y, fStep);
    }
    if (VectorsDiffer(&candidate, &m_pFrame->m_Pos)) {
        const float fDrop = m_pFrame->m_Pos.y - candidate.y;
        MatrixSetPos(m_pFrame, &candidate);
        // A camera pushed down keeps its framing height: the push is not a choice of view.
        CVector3 framed = candidate;
        // The target still holds the previous step's aim here, as it is not rewritten until the
        // end. A camera pushed from 5 to 4.5 stands at 4.5 but is framed as if at 5.
        if (fDrop > 0.0f && followed.y < m_Target.y - 0.001f) framed.y += fDrop;
        RederiveFraming(framed);
        if (ApplyNearHeight()) m_fTiltSpeed = 0.0f;
        LookAt(aim, CVector3::YAxis, m_pFrame);
    }

    // Runs once the matrix is final, since the lead is measured along its right axis. The
    // resulting shift moves only the target, not the camera.
    StepLead(a_fDt);
    m_Position = m_pFrame->m_Pos;
    CVector3 toAim;
    Vector3Subtract(&toAim, &aim, &m_Position);
    const CVector3 shift = LeadShift(m_pFrame->m_Right, m_fFieldOfView, Vector3Length(&toAim), m_fLead);
    Vector3Add(&m_Target, &aim, &shift);
    if (!bTilted) m_fTiltSpeed = 0.0f;
    // Stored last: the next step compares against it to see whether the heroes moved.
    m_LastFollowed = followed;
}

bool CKCameraClassicTrack2::FollowsCameraTarget(const CKSrvCamera* a_pService) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return a_pService && pGame && a_pService->m_pFollowed &&
           static_cast<CKObject*>(a_pService->m_pFollowed) == pGame->GetCameraTarget();
}

// How far the leader's wanted direction runs across the view: for a unit right axis about 1 to the
// right, -1 to the left, and 0 when walking along the view or when no direction is available.
float CKCameraClassicTrack2::LeaderAlong(const CVector3& a_Right) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CVector3 facing{0.0f, 0.0f, 0.0f};
    if (!pGame || !pGame->GetLeaderWantedDirection(&facing)) return 0.0f;
    facing.y = 0.0f;
    Vector3Normalize(&facing);
    return Vector3Dot(&a_Right, &facing);
}

CVector3 CKCameraClassicTrack2::LeadShift(const CVector3& a_Right, float a_fFieldOfView, float a_fAimDistance,
                                          float a_fLead) {
    CVector3 shift;
    // The tangent times the distance is half the view's width at the aim, and the 2 makes it the
    // full width, so the lead is a share of that width. At 90 degrees, distance 5 and lead 0.1,
    // the shift is 1 unit.
    Vector3Scale(&shift, &a_Right, std::tan(a_fFieldOfView * kDegToRad * 0.5f) * a_fAimDistance * a_fLead * 2.0f);
    return shift;
}

// Moves by at most the given step and stops at the goal: from 0 toward 1 by 0.3 gives 0.3, and
// from 0.9 it gives 1. The step must not be negative.
float CKCameraClassicTrack2::StepToward(float a_fValue, float a_fGoal, float a_fMaxStep) {
    if (a_fValue < a_fGoal) return std::fmin(a_fGoal, a_fValue + a_fMaxStep);
    return std::fmax(a_fGoal, a_fValue - a_fMaxStep);
}

void CKCameraClassicTrack2::StepLead(float a_fDt) {
    CKSrvCamera* pService = GetService();
    // FollowsCameraTarget is false for a null service and is tested first, so the flag reads here
    // and the override call below do not reach a null pointer. The 0.1 leaves slack for a distance
    // just under the near preset's.
    const bool bActive = FollowsCameraTarget(pService) && !(pService->m_ui32Flags & CKSrvCamera::kLeadOff) &&
                         m_fDistance >= m_afPresetDistance[PRESET_NEAR] - 0.1f && !(m_ui32Flags & kFlagRestraint);
    float fGoal = 0.0f;
    if (!bActive) {
        // While inactive the delay is rearmed and the goal is 0, so the lead eases back to the
        // centre and has to wait again afterwards.
        m_fLeadDelay = m_fIdleDelay;
    } else {
        m_fLeadDelay -= a_fDt;
        if (m_fLeadDelay > 0.0f) {
            // During the delay the goal is the current lead, which holds it still.
            fGoal = m_fLead;
        } else if (!pService->IsOverrideActive() && m_pFrame) {
            // Only a clear walk across the view leads: the fourth power keeps small angles still.
            const float c = LeaderAlong(m_pFrame->m_Right);
            // The even power loses the sign, so it is put back. A direction share of 0.5 yields
            // only 0.0625 of the gain, while -0.9 yields about -0.656.
            fGoal = c * c * c * c * (c < 0.0f ? -1.0f : 1.0f) * m_fLeadGain;
        }
    }
    m_fLead = StepToward(m_fLead, fGoal, m_fLeadRate * a_fDt);
}
