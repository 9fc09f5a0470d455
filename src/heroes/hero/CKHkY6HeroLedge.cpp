// Ledge hanging: catching an edge, hanging, shimmying, corners, leaps, climbing up.
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CRenderer.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroRule.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/CKHkY6HeroLocomotionMath.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameNow;
using hero_frame::FrameTime;
using hero_locomotion::TurnedAboutVertical;

namespace hero_ledge {

// Angles in the ledge code are in radians; only the speed classes' turn rates come in degrees and
// are converted where they are used.
constexpr float kLedgePi = 3.14159265358979f;
// For unit vectors a dot product above this means that the two directions lie within 45 degrees of
// each other.
constexpr float kLedgeCos45 = 0.70710678f;
// Grabbable: bit 5 of a ground's second flag byte.
constexpr uint16_t kLedgeGrabbable = 1u << 5;
// The ledge rule of the animation table.
constexpr uint8_t kLedgeAnimationRow = 13;
// Camera service flags: the target-height spring plane, and the hero hanging.
constexpr uint32_t kLedgeCameraSpringPlane = 1u << 0;
constexpr uint32_t kLedgeCameraHanging = 1u << 18;
// How far past the ledge top a hanging hero still finds it.
constexpr float kLedgeHangSnap = 0.1f;
// It stays 0.001 above the snap distance, the same margin that ProbeLedgeGround keeps for a hero
// in the air.
constexpr float kLedgeHangClimb = 0.101f;
// The wall is tested from a little way back from the ledge.
constexpr float kLedgeBackOff = 0.01f;

// The side vector of a ledge direction: a quarter turn.
CVector3 LedgeSideOf(const CVector3& a_Direction) { return {-a_Direction.z, 0.0f, a_Direction.x}; }
// Wraps an angle into the range from -pi up to, but not including, pi, so that a difference of two
// headings gives the short way round. For 3pi/2 the fmod of 5pi/2 leaves pi/2, and the result is
// -pi/2.
float LedgeWrapAngle(float a_fAngle) {
    a_fAngle = std::fmod(a_fAngle + kLedgePi, 2.0f * kLedgePi);
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by a full turn
    // before pi is taken off again.
    if (a_fAngle < 0.0f) a_fAngle += 2.0f * kLedgePi;
    return a_fAngle - kLedgePi;
}

// Gives null for a null object, for one that is not a ground and for a ground without a moving
// matrix. A caller that gets a pointer may therefore read the matrix without a test of its own.
CKGroundObject* LedgeMovingGround(CKObject* a_pLedgeGround) {
    auto* pGround = dynamic_cast<CKGroundObject*>(a_pLedgeGround);
    return pGround && pGround->GetMovingMatrix() ? pGround : nullptr;
}

void LedgeCameraFlag(uint32_t a_ui32Mask, bool a_bOn) {
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface()) pCamera->SetFlags(a_ui32Mask, a_bOn);
}

// The group's motion events: 1 a catch, 2 a drop, 3 a let-go.
void LedgeGroupEvent(CKGrpY6Hero* a_pGroup, int a_iEvent) {
    if (!a_pGroup) return;
    if (a_iEvent == 1)
        a_pGroup->SignalMotionEvent1();
    else if (a_iEvent == 2)
        a_pGroup->SignalMotionEvent2();
    else
        a_pGroup->SignalMotionEvent3();
}

}  // namespace hero_ledge

using namespace hero_ledge;

// ---------------------------------------------------------------- tuning

const char* CKHkY6Hero::CheckLedgeTuning(const CKHeroTuning& a_Tuning) {
    // Ledge values are numbered from 1, so the loop includes LEDGE_VALUE_COUNT itself. The finite
    // test comes first because a NaN compares false with everything and would pass the sign test.
    for (int i = 1; i <= LEDGE_VALUE_COUNT; ++i) {
        const float f = a_Tuning.Float(LedgeTuningValue(i));
        if (!std::isfinite(f)) return "a ledge value that is not a finite number";
        // The jump-off's vertical speed and the lower-ledge depth have a sign; the rest are
        // lengths, speeds and times.
        if (f < 0.0f && i != LEDGE_JUMP_VERTICAL_SPEED && i != LEDGE_LOWER_DEPTH) return "a negative ledge value";
    }
    // These two are read by their own index in the tuning, outside the run of ledge values above,
    // but the ledge code relies on them just as much.
    for (int i : {int(CKHeroTuning::WALL_RADIUS), int(CKHeroTuning::LEDGE_RETRY_DELAY)}) {
        const float f = a_Tuning.Float(i);
        if (!std::isfinite(f) || f < 0.0f) return "a wall radius or ledge retry delay that is negative or not finite";
    }
    // Null means that the values are accepted; otherwise the text of the first failure has been
    // returned.
    return nullptr;
}

// The other ledge animations are offsets from this one. UpdateLedge reads 6 and 7 for the two leap
// sides, 10 and 11 for an outer corner, 12 and 13 for an inner one.
uint16_t CKHkY6Hero::LedgeAnimationBase() { return GetRuleAnimation(GetAnimationRuleTable()[kLedgeAnimationRow]); }

namespace {

// The turn rate (degrees per second) of the hero's speed class, its air rate while airborne.
float LedgeTurnRate(CKHkY6Hero& a_Hero) {
    // Without speed classes or a group, or with a class index beyond the group's count, the rate
    // is zero. UpdateLedge then leaves the heading where it is.
    if (!a_Hero.m_pSpeedClasses || !a_Hero.m_pGroup) return 0.0f;
    if (a_Hero.m_ui8SpeedClass >= a_Hero.m_pGroup->GetSpeedClassCount(a_Hero.GetHeroIndex())) return 0.0f;
    const CKHeroSpeedClass& c = a_Hero.m_pSpeedClasses[a_Hero.m_ui8SpeedClass];
    return a_Hero.IsAirborne() ? c.m_ui16TurnRateAir : c.m_ui16TurnRateGround;
}

}  // namespace

// ---------------------------------------------------------------- geometry

bool CKHkY6Hero::CastLedgeCylinder(const CVector3& a_Start, const CVector3& a_Vector, bool a_bSideTest,
                                   CVector3* a_pNormal, CVector3* a_pEnd) {
    // Sweeps a standing cylinder of the wall radius and the hero's height along the vector. Both
    // outputs are optional and are written on a miss too: the end is then the full end of the
    // vector and the normal is zero.
    const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    CVector3 end = a_Start + a_Vector;
    CVector3 normal{0.0f, 0.0f, 0.0f};
    int iCode = 0;
    if (CKSrvCollision* pService = CKSrvCollision::Get()) {
        const CKRaySegment segment{a_Start, a_Vector};
        CKMoveResult result{};
        iCode = pService->MoveCylinder(&segment, fRadius, m_fHeight, &result, nullptr, nullptr, 1);
        if (iCode) {
            // The correction is applied to the intended end, not to the start, so the end is where
            // the cylinder comes to rest. Subtracting the start from it gives the distance really
            // covered, which the corner and leap tests use.
            end = end + result.m_Correction;
            normal = result.m_Normal;
        }
    } else if (pService) {
        CVector3 correction;
        iCode = pService->MoveCylinder(&a_Start, &end, fRadius, m_fHeight, &correction);
        if (iCode) {
            end = end + correction;
            TryNormalizeXZ(correction, &normal);
        }
    }
    if (a_pNormal) *a_pNormal = normal;
    if (a_pEnd) *a_pEnd = end;
    // Code 2 counts as a hit for every caller, code 3 only for those that ask for the side test.
    // Another non-zero code still corrects the end point but reports no hit.
    return iCode == 2 || (a_bSideTest && iCode == 3);
}

// Looks for a wall within reach and turns its normal into a ledge direction that points into the
// wall. The direction is written only on success, so a caller can preset its fallback; the end
// point is written by the sweep in either case.
bool CKHkY6Hero::FindLedgeAhead(const CVector3& a_Point, const CVector3& a_Direction, CVector3* a_pDirection,
                                CVector3* a_pEnd) {
    CVector3 normal;
    if (!CastLedgeCylinder(a_Point, a_Direction * LedgeValue(LEDGE_REACH), true, &normal, a_pEnd)) return false;
    // A wall turned away from the hero holds no ledge for it.
    if (!(Dot(normal, a_Direction) < 0.0f)) return false;
    CVector3 flat;
    if (!TryNormalizeXZ(-normal, &flat)) return false;
    *a_pDirection = flat;
    return true;
}

// Starts the search from where the hero hangs for this ledge. UpdateLedge uses it to read the
// wall's direction afresh while the hero is on it.
bool CKHkY6Hero::FindLedgeFromHang(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pDirection,
                                   CVector3* a_pEnd) {
    CVector3 hang;
    GetHangPoint(a_Ledge, a_Direction, &hang);
    return FindLedgeAhead(hang, a_Direction, a_pDirection, a_pEnd);
}

// The hang point lies back from the ledge by reach plus wall radius and down by the hang height.
// With a reach of 0.3, a radius of 0.4 and a height of 1.5, a ledge at (0, 5, 0) facing +X gives
// (-0.7, 3.5, 0).
void CKHkY6Hero::GetHangPoint(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pOut) const {
    const float fBack = LedgeValue(LEDGE_REACH) + m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    *a_pOut = a_Ledge - a_Direction * fBack;
    a_pOut->y -= LedgeValue(LEDGE_HANG_HEIGHT);
}

// The exact inverse of GetHangPoint for the same direction. The two must change together, since
// ValidateLedge goes through one and comes back through the other.
void CKHkY6Hero::GetLedgePoint(const CVector3& a_Hang, const CVector3& a_Direction, CVector3* a_pOut) const {
    const float fAhead = LedgeValue(LEDGE_REACH) + m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    *a_pOut = a_Hang + a_Direction * fAhead;
    a_pOut->y += LedgeValue(LEDGE_HANG_HEIGHT);
}

// Asks for a top near the point. The tolerances in m_LedgeProbe are set again on each call and
// depend on OPTION 22, so a caller that wants the hanging tolerances must have that flag set
// beforehand.
bool CKHkY6Hero::ProbeLedgeGround(const CVector3& a_Point, CKGroundContact* a_pContact, bool a_bGrabbable) {
    // Hanging, the top is close to the ledge point; catching it in the air, the top lies
    // within this frame's fall above it.
    const bool bOnLedge = TestFlag(OPTION, 22);
    if (bOnLedge) {
        m_LedgeProbe.m_fSnapTolerance = kLedgeHangSnap;
        m_LedgeProbe.m_fClimbTolerance = kLedgeHangClimb;
    } else {
        m_LedgeProbe.m_fSnapTolerance = std::fabs(m_FrameDisplacement.y);
        // A hero that falls 0.2 in this frame gets a snap of 0.2 and a climb of 0.201, so an edge
        // passed between two frames is still caught.
        m_LedgeProbe.m_fClimbTolerance = m_LedgeProbe.m_fSnapTolerance + 0.001f;
    }
    srv_collision::FindGround(&m_LedgeProbe, a_pContact, &a_Point, 1);
    const int32_t i32State = a_pContact->m_i32State;
    // In the air only a snap counts. While hanging, a top reported as on or above is accepted as
    // well, provided that it is closer than the snap distance.
    const bool bFound = i32State == CKGroundContact::STATE_SNAP ||
                        (bOnLedge && i32State == CKGroundContact::STATE_ON_OR_ABOVE && a_pContact->m_fDistance < kLedgeHangSnap);
    if (!bFound || !a_pContact->m_pGround) return false;
    // With a_bGrabbable off any surface will do, as for climbing up or during the grace time.
    return !a_bGrabbable || (a_pContact->m_pGround->GetSurfaceFlags() & kLedgeGrabbable) != 0;
}

// Tests a ledge point and corrects it: back to the hang point, a sweep to the wall, then up again
// from where the sweep stopped. If the sweep covers 0.05, the ledge moves 0.05 along the
// direction. After a failed sweep the point is unchanged, but after a failed ground probe it
// already holds the corrected value.
bool CKHkY6Hero::ValidateLedge(const CVector3& a_Direction, CVector3* a_pLedge, CKGroundContact* a_pContact,
                               bool a_bGrabbable) {
    CVector3 hang, end;
    GetHangPoint(*a_pLedge, a_Direction, &hang);
    // Without a wall in front of the hanging body there is no ledge, even if a top lies at the
    // point.
    if (!CastLedgeCylinder(hang, a_Direction * LedgeValue(LEDGE_REACH), true, nullptr, &end)) return false;
    GetLedgePoint(end, a_Direction, a_pLedge);
    if (!ProbeLedgeGround(*a_pLedge, a_pContact, a_bGrabbable)) return false;
    // The ledge point sits on the top.
    a_pContact->GetWorldPoint(a_pLedge);
    return true;
}

// Probes the top one wall radius to each side of the ledge point. With both present it returns
// false and leaves the step alone; otherwise it adds a shimmy step away from the missing side and
// reports that side, 1 for +S and 0 for -S.
bool CKHkY6Hero::CheckShimmy(CKTimer* a_pFrame, const CVector3& a_Ledge, const CVector3& a_Direction,
                             const CVector3& a_Side, CVector3* a_pStep, uint8_t* a_pui8Side) {
    (void)a_Direction;
    const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    CKGroundContact contact;
    const bool bMinus = ProbeLedgeGround(a_Ledge - a_Side * fRadius, &contact, true);
    contact.Reset();
    const bool bPlus = ProbeLedgeGround(a_Ledge + a_Side * fRadius, &contact, true);
    if (bMinus && bPlus) return false;
    // Back toward the side that still has a top.
    const float fStep = FrameTime(a_pFrame) * LedgeValue(LEDGE_SHIMMY_SPEED);
    // For a hero that already shimmies toward +S with a step of 0.05, a top missing on that side
    // takes 0.05 off again and the hero stays put.
    if (bMinus) {
        *a_pStep = *a_pStep - a_Side * fStep;
        if (a_pui8Side) *a_pui8Side = 1;
    } else {
        *a_pStep = *a_pStep + a_Side * fStep;
        if (a_pui8Side) *a_pui8Side = 0;
    }
    return true;
}

// Commits a ledge: the hero's position, facing and heading follow at once from the point and the
// direction. A search that may fail works in contact slot 0, and its result reaches slot 1, the
// ledge in use, only here.
void CKHkY6Hero::SetLedge(const CVector3& a_Ledge, const CVector3& a_Direction, const CKGroundContact* a_pContact) {
    m_LedgePoint = a_Ledge;
    m_LedgeDirection = a_Direction;
    // A null contact, or slot 1 itself, keeps what is stored there; MoveAlongLedge relies on the
    // latter.
    if (a_pContact && a_pContact != &m_aPathGroundContacts[1]) m_aPathGroundContacts[1] = *a_pContact;
    // This must follow the copy, because the ground is taken from slot 1.
    RememberLedgeGround(m_aPathGroundContacts[1]);
    GetHangPoint(a_Ledge, a_Direction, &m_Position);
    m_Facing = a_Direction;
    m_fHeading = m_Facing.GetAngleAroundY();
}

// Keeps the ground only if it moves, together with its present heading. That heading is the base
// from which FollowLedgeGround measures the next turn; a fixed ground leaves null and zero.
void CKHkY6Hero::RememberLedgeGround(const CKGroundContact& a_Contact) {
    const CKGroundObject* pGround = a_Contact.m_pGround;
    const CMatrix* pMatrix = pGround ? pGround->GetMovingMatrix() : nullptr;
    CKObject* pObject = pMatrix ? dynamic_cast<CKObject*>(const_cast<CKGroundObject*>(pGround)) : nullptr;
    m_pLedgeGround = pObject;
    m_fLedgeGroundHeading = pObject ? pMatrix->m_At.GetAngleAroundY() : 0.0f;
}

// Carries the ledge along with a moving ground, before anything else in the frame uses the ledge
// point.
void CKHkY6Hero::FollowLedgeGround() {
    const CKGroundContact& contact = m_aPathGroundContacts[1];
    CKGroundObject* pGround = LedgeMovingGround(m_pLedgeGround);
    // The contact must still belong to the remembered ground, or its world point would drag the
    // ledge to another object.
    if (!pGround || contact.m_pGround != pGround || contact.m_i32State >= CKGroundContact::STATE_NO_GROUND) return;
    contact.GetWorldPoint(&m_LedgePoint);
    const float fHeading = pGround->GetMovingMatrix()->m_At.GetAngleAroundY();
    CVector3 turned;
    // Only the turn since the last call is applied, wrapped to the short way. A ground that goes
    // from 3.1 to -3.1 radians has turned by about 0.083, not by -6.2.
    if (TryNormalizeXZ(TurnedAboutVertical(m_LedgeDirection, LedgeWrapAngle(fHeading - m_fLedgeGroundHeading)),
                       &turned))
        m_LedgeDirection = turned;
    // Stored even when the direction could not be normalised, so that the same turn is not applied
    // twice.
    m_fLedgeGroundHeading = fHeading;
}

// Takes the ledge direction from the wall normal and checks the edge on which the hero stands.
// Without a_bTake it records only the point and the direction and leaves the hero's position
// alone; with it, SetLedge moves the hero to the hang point.
bool CKHkY6Hero::GrabWallStepLedge(float a_fNow, bool a_bTake) {
    CVector3 direction;
    if (!TryNormalizeXZ(-m_WallNormal, &direction)) return false;
    if (CKGroundObject* pGround = LedgeMovingGround(m_pLedgeGround)) {
        const float fHeading = pGround->GetMovingMatrix()->m_At.GetAngleAroundY();
        TryNormalizeXZ(TurnedAboutVertical(direction, LedgeWrapAngle(fHeading - m_fLedgeGroundHeading)),
                       &direction);
    }
    // The hero stands at the edge: the ledge is the top it stands on, reach further in.
    CVector3 ledge = m_Position + direction * LedgeValue(LEDGE_REACH);
    const bool bWasOnLedge = TestFlag(OPTION, 22);
    // Set for the probe's sake: the hero stands at the edge, and this frame's fall would give the
    // wrong tolerances. A failure puts the old value back, a success leaves the flag set.
    SetFlag(OPTION, 22, true);
    const float fGrace = LedgeValue(LEDGE_GRACE_TIME);
    // The grabbable bit is needed once the grace time since m_fLedgeTime has run out, or from the
    // start if that time is zero. With 0.2 seconds of grace any top passes after 0.1 seconds, but
    // not after 0.3.
    const bool bGrabbable = fGrace == 0.0f || !(a_fNow - m_fLedgeTime < fGrace);
    // Taking goes through slot 0, since SetLedge copies it on success; a mere check writes
    // straight to the slot in use.
    CKGroundContact& contact = m_aPathGroundContacts[a_bTake ? 0 : 1];
    if (!ValidateLedge(direction, &ledge, &contact, bGrabbable)) {
        SetFlag(OPTION, 22, bWasOnLedge);
        return false;
    }
    if (a_bTake) {
        SetLedge(ledge, direction, &contact);
    } else {
        m_LedgePoint = ledge;
        m_LedgeDirection = direction;
    }
    return true;
}

// The depth is signed and added, so a ledge below needs a negative value: -2 turns a height of 5
// into 3. Without a_bTake the hero stays where it is, though slot 0 is overwritten.
bool CKHkY6Hero::FindLowerLedge(const CVector3& a_Ledge, const CVector3& a_Direction, bool a_bTake) {
    CVector3 lower = a_Ledge;
    lower.y += LedgeValue(LEDGE_LOWER_DEPTH);
    CKGroundContact& contact = m_aPathGroundContacts[0];
    if (!ValidateLedge(a_Direction, &lower, &contact, true)) return false;
    if (a_bTake) SetLedge(lower, a_Direction, &contact);
    return true;
}

// Finds the standing point on top. The hanging cylinder touches the wall one reach short of the
// ledge point, so adding radius minus reach puts the hero's centre one radius past the wall face.
// The point is written even if no top is found there.
bool CKHkY6Hero::ProbeClimbUp(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pOut) {
    const float fIn = m_Tuning.Float(CKHeroTuning::WALL_RADIUS) - LedgeValue(LEDGE_REACH);
    const CVector3 point = a_Ledge + a_Direction * fIn;
    CKGroundContact contact;
    const bool bFound = ProbeLedgeGround(point, &contact, false);
    if (a_pOut) *a_pOut = point;
    return bFound;
}

namespace {

// The ledge round a corner from where the hero would hang there; taken when asked and found.
bool TakeCornerLedge(CKHkY6Hero& a_Hero, const CVector3& a_Hang, const CVector3& a_Direction, bool a_bHit,
                     bool a_bApply, CVector3* a_pLedgeOut, CVector3* a_pDirectionOut) {
    // Shared end of both corner tests. Slot 0 takes the candidate, so a failed or merely tentative
    // test leaves the current ledge's contact intact.
    CVector3 ledge;
    a_Hero.GetLedgePoint(a_Hang, a_Direction, &ledge);
    CKGroundContact& contact = a_Hero.m_aPathGroundContacts[0];
    const bool bFound =
        a_bHit && a_Hero.ValidateLedge(a_Direction, &ledge, &contact, a_Hero.TestFlag(CKHkY6HeroBase::STATUS, 18));
    if (bFound && a_bApply) a_Hero.SetLedge(ledge, a_Direction, &contact);
    // Both outputs are filled even if nothing was found, because the turn round the corner is
    // blended from them while its animation runs.
    if (a_pLedgeOut) *a_pLedgeOut = ledge;
    if (a_pDirectionOut) *a_pDirectionOut = a_Direction;
    return bFound;
}

}  // namespace

// An inner corner is a wall that blocks the way along the ledge. The hero hangs on that wall next,
// so its new direction is the way it was moving: +S for side 1, -S for side 0.
bool CKHkY6Hero::TryInnerCorner(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side,
                                uint8_t a_ui8Side, bool a_bApply, CVector3* a_pStep, CVector3* a_pLedgeOut,
                                CVector3* a_pDirectionOut) {
    CVector3 hang, end;
    // Starting 0.01 away from the present wall keeps the sideways sweep from being stopped by it.
    GetHangPoint(a_Ledge - a_Direction * kLedgeBackOff, a_Direction, &hang);
    const bool bHit = !IsZero(*a_pStep) && CastLedgeCylinder(hang, *a_pStep, true, nullptr, &end);
    // The step shrinks to what the sweep covered; on a miss it keeps its length. A zero step never
    // counts as a corner, so callers have to pass a real one.
    if (!IsZero(*a_pStep)) *a_pStep = end - hang;
    SetFlag(OPTION, 23, bHit);
    hang = hang + *a_pStep;
    const CVector3 direction = a_ui8Side ? a_Side : -a_Side;
    return TakeCornerLedge(*this, hang, direction, bHit, a_bApply, a_pLedgeOut, a_pDirectionOut);
}

// An outer corner is the end of the wall, with the next face turned away from the way of travel.
// Moving toward +S, the new direction is therefore -S, back into that face.
bool CKHkY6Hero::TryOuterCorner(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side,
                                uint8_t a_ui8Side, bool a_bApply, CVector3* a_pStep, CVector3* a_pLedgeOut,
                                CVector3* a_pDirectionOut) {
    const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    const CVector3 direction = a_ui8Side ? -a_Side : a_Side;
    CVector3 hang;
    GetHangPoint(a_Ledge, a_Direction, &hang);
    // Past the end of the wall, then back along the step onto the wall round the corner.
    hang = hang - direction * (2.0f * fRadius) + a_Direction * (2.0f * fRadius + kLedgeBackOff) + *a_pStep;
    CVector3 end;
    // The sweep runs against the step, back toward the new face. The side test is off, so only
    // code 2 counts here.
    const bool bHit = !IsZero(*a_pStep) && CastLedgeCylinder(hang, -(*a_pStep), false, nullptr, &end);
    // The step becomes the net movement: a step of 0.05 followed by a sweep of 0.03 back leaves
    // 0.02.
    if (bHit) {
        const CVector3 swept = end - hang;
        hang = end;
        *a_pStep = *a_pStep + swept;
    }
    return TakeCornerLedge(*this, hang, direction, bHit, a_bApply, a_pLedgeOut, a_pDirectionOut);
}

// Shifts the ledge point by a distance toward +S for side 1 or -S for side 0. Nothing is probed
// here; after an applied move UpdateLedge validates the new point in the same frame.
void CKHkY6Hero::MoveAlongLedge(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side,
                                float a_fDistance, uint8_t a_ui8Side, bool a_bApply, CVector3* a_pOut) {
    const CVector3 moved = a_Ledge + a_Side * (a_ui8Side ? a_fDistance : -a_fDistance);
    if (a_bApply) SetLedge(moved, a_Direction, &m_aPathGroundContacts[1]);
    if (a_pOut) GetHangPoint(moved, a_Direction, a_pOut);
}

// ---------------------------------------------------------------- leaving moves

void CKHkY6Hero::JumpOffLedge(const CVector3& a_Ledge, const CVector3& a_Direction) {
    // With this flag set and the wanted direction opposite to the facing, CanHoldLedge refuses the
    // ledge, which ends the hang. The refusal lasts until the hero has turned more than halfway,
    // and EnterLedge clears the flag.
    SetFlag(OPTION, 27, true);
    m_StoredMove = {};
    m_StoredMove.m_FacingDirection = m_StoredMove.m_WantedDirection = -a_Direction;
    m_StoredMove.m_fAcceleration = LedgeValue(LEDGE_LEAVE_ACCELERATION);
    m_StoredMove.m_fTurnRate = LedgeTurnRate(*this);
    m_StoredMove.m_ui8GroundProjection = 0;
    m_fSpeed = LedgeValue(LEDGE_JUMP_SPEED);
    m_fVerticalSpeed = LedgeValue(LEDGE_JUMP_VERTICAL_SPEED);
    // The fall is measured from the hang point of the ledge that is being left.
    GetHangPoint(a_Ledge, a_Direction, &m_FallReference);
    SetFlag(CONTROL, 1, WasDrawnLastFrame());
}

// Replaces the stored move with one that has no speed, so the hero drops straight down. STATUS 25
// then lets CanHoldLedge also look for a ledge to the left and right of the facing.
void CKHkY6Hero::HoldStill() {
    m_StoredMove = {};
    m_StoredMove.m_FacingDirection = m_StoredMove.m_WantedDirection = m_Facing;
    m_StoredMove.m_fAcceleration = LedgeValue(LEDGE_LEAVE_ACCELERATION);
    m_StoredMove.m_fTurnRate = LedgeTurnRate(*this);
    m_StoredMove.m_ui8GroundProjection = 0;
    m_fSpeed = m_fVerticalSpeed = 0.0f;
    m_FallReference = m_Position;
    SetFlag(STATUS, 25, true);
    SetFlag(CONTROL, 1, WasDrawnLastFrame());
}

uint8_t CKHkY6Hero::CheckSideLeap(CKTimer* a_pFrame, const CVector3& a_Ledge, const CVector3& a_Direction,
                                  const CVector3& a_Side, const CVector3& a_Step, uint8_t a_ui8Side, bool a_bRemember) {
    // With this option off the current state comes back unchanged. UpdateLedge recognises a
    // refused leap from the hang by that.
    if (!m_aui8ConfigFlags[18]) return m_ui8LedgeState;
    const CVector3 way = a_ui8Side ? a_Side : -a_Side;
    CVector3 hang;
    GetHangPoint(a_Ledge - a_Direction * kLedgeBackOff, a_Direction, &hang);
    hang = hang + a_Step;
    const float fLeap = LedgeValue(LEDGE_LEAP_DISTANCE);
    const float fSweep = fLeap + kLedgeBackOff;
    CVector3 end, landing;
    // The first sweep asks whether the way along the wall is free, the second whether there is
    // still a wall to hang on at the far end.
    const bool bBlocked = CastLedgeCylinder(hang, way * fSweep, true, nullptr, &end);
    const bool bLedgeThere = CastLedgeCylinder(hang + way * fSweep,
                                               a_Direction * LedgeValue(LEDGE_REACH), true, nullptr, &landing);
    // Only the start of a leap sets its time and clears its progress. The calls made during the
    // leap just refresh the distance.
    if (a_bRemember) {
        m_fLeapStart = FrameNow(a_pFrame);
        m_fLeapProgress = 0.0f;
    }
    // A free way gives the full distance. A missing wall at the far end turns the leap into one
    // that leaves the ledge.
    if (!bBlocked) {
        m_fLeapDistance = fLeap;
        return bLedgeThere ? LEDGE_LEAP_ALONG : LEDGE_LEAP_OFF;
    }
    // A wall on the way: the leap stops short of it, along the ledge.
    float fFree = fSweep > 0.0f ? Dot(end - hang, way) / fSweep : 0.0f;
    // The fraction of the sweep that was covered scales the leap. For a leap of 2 and a sweep of
    // 2.01, a wall met after 1.005 gives 0.5 and a distance of 1.
    fFree = fFree < 0.0f ? 0.0f : fFree > 1.0f ? 1.0f : fFree;
    m_fLeapDistance = fLeap * fFree;
    return LEDGE_LEAP_ALONG;
}

// Turns a leap past the end of the wall into free movement along it. STATUS 25 takes away the
// early acceptance in CanHoldLedge, so the hero has to qualify for a ledge anew.
void CKHkY6Hero::StartSideLeap(CKTimer* a_pFrame, const CVector3& a_Side, uint8_t a_ui8Side) {
    SetFlag(STATUS, 25, true);
    m_fLeapOffTime = FrameNow(a_pFrame);
    m_StoredMove = {};
    m_StoredMove.m_FacingDirection = a_ui8Side ? a_Side : -a_Side;
    m_StoredMove.m_WantedDirection = m_LedgeDirection;
    m_StoredMove.m_fAcceleration = LedgeValue(LEDGE_LEAVE_ACCELERATION);
    m_StoredMove.m_fTurnRate = LedgeTurnRate(*this);
    m_StoredMove.m_ui8GroundProjection = 0;
    const float fDuration = GetTableAnimationDuration(static_cast<uint16_t>(LedgeAnimationBase() + 6));
    // The leap distance is spread over the animation: 2 units in 0.5 seconds give a speed of 4. An
    // animation without a duration gives zero instead of a division by zero.
    m_fSpeed = fDuration > 0.0f ? LedgeValue(LEDGE_LEAP_DISTANCE) / fDuration : 0.0f;
    m_fVerticalSpeed = 0.0f;
    m_FallReference = m_Position;
    SetFlag(CONTROL, 1, WasDrawnLastFrame());
}

// ---------------------------------------------------------------- the motion rule

bool CKHkY6Hero::CanHoldLedge(CKTimer* a_pFrame) {
    // Decides both whether a hero may catch a ledge and whether it may stay on one. The refusals
    // come first, then the short way for a hero already hanging, then the search in the air and at
    // a wall step. The order matters, because some tests consume flags or set times.
    const float fNow = FrameNow(a_pFrame);
    const int32_t i32Ground = m_GroundContact1.m_i32State;
    const bool bStanding = i32Ground == CKGroundContact::STATE_SNAP || i32Ground == CKGroundContact::STATE_CLIMB;
    if (!m_aui8ConfigFlags[16] || TestFlag(MOTION, 24) || bStanding || TestFlag(OPTION, 18) || TestFlag(EXTRA, 15))
        return false;
    if (TestFlag(OPTION, 22) && !IsZero(m_aPushOuts[0])) return false;
    // ExitLedge sets this flag, and the first check that gets here uses it up, so a ledge just
    // left is refused at least once.
    if (TestFlag(OPTION, 25)) {
        SetFlag(OPTION, 25, false);
        return false;
    }
    // Letting go works only from the two resting states. Setting the ledge time makes the grab
    // delay below count from this moment.
    if (TestFlag(EXTRA, 21) && (m_ui8LedgeState == LEDGE_HANGING || m_ui8LedgeState == LEDGE_SHIMMYING)) {
        m_fLedgeTime = fNow;
        LedgeGroupEvent(m_pGroup, 3);
        return false;
    }
    if (TestFlag(OPTION, 27) && Dot(m_Facing, m_StoredMove.m_WantedDirection) < 0.0f) return false;
    // Limits the time on ledges, measured from the timer that EnterLedge starts. A climb already
    // under way may finish.
    if (m_fLedgeTimer != kUnsetTime && fNow - m_fLedgeTimer > m_fLedgeRetryDelay && m_ui8LedgeState != LEDGE_CLIMBING)
        return false;
    // A hero that hangs needs no new search; UpdateLedge checks the ledge itself and clears OPTION
    // 22 when it is lost.
    if (TestFlag(OPTION, 22) && !TestFlag(STATUS, 25)) return true;
    if (fNow - m_fLedgeTime < LedgeValue(LEDGE_GRAB_DELAY)) return false;

    // A rising hero catches nothing; it has to be at the top of its jump or falling.
    if (IsAirborne() && m_fVerticalSpeed <= 0.0f) {
        // Without a grace time the surface must be grabbable at once. Otherwise any top may be
        // caught, and UpdateLedge demands the bit after the grace time.
        SetFlag(STATUS, 18, LedgeValue(LEDGE_GRACE_TIME) == 0.0f);
        // If no wall is found ahead, the test goes on from the hero's own position and facing, and
        // ValidateLedge makes the final decision. The ledge members change only on success, but
        // contact slot 1 is written either way.
        const auto tryFacing = [&](const CVector3& a_Facing) {
            CVector3 point = m_Position, direction = a_Facing, end;
            if (FindLedgeAhead(point, a_Facing, &direction, &end)) point = end;
            CVector3 ledge;
            GetLedgePoint(point, direction, &ledge);
            if (!ValidateLedge(direction, &ledge, &m_aPathGroundContacts[1], TestFlag(STATUS, 18))) return false;
            m_LedgePoint = ledge;
            m_LedgeDirection = direction;
            return true;
        };
        if (tryFacing(m_Facing)) return true;
        // After a side leap or a plain drop, the walls a quarter turn to either side are tried as
        // well.
        if (TestFlag(STATUS, 25) && (tryFacing(TurnedAboutVertical(m_Facing, 0.5f * kLedgePi)) ||
                                     tryFacing(TurnedAboutVertical(m_Facing, -0.5f * kLedgePi))))
            return true;
    }
    if ((TestFlag(STATUS, 4) && !TestFlag(STATUS, 3) && !IsAirborne()) || TestFlag(STATUS, 10)) {
        if (GrabWallStepLedge(fNow)) return true;
        if (!TestFlag(STATUS, 1)) m_fRecoilTime = fNow;
    }
    return false;
}

void CKHkY6Hero::EnterLedge(CKTimer* a_pFrame) {
    const float fNow = FrameNow(a_pFrame);
    NotifyHolderOfRelease();
    LedgeCameraFlag(kLedgeCameraSpringPlane, false);
    SetFlag(HOLD, 30, true);
    SetFlag(STATUS, 27, true);
    m_fSpeed = m_fVerticalSpeed = 0.0f;
    // A hero at a wall step starts with the move over the edge, and only a catch in the air
    // signals the group.
    if (TestFlag(STATUS, 4) || TestFlag(STATUS, 10)) {
        m_ui8LedgeState = LEDGE_WALL_STEP;
    } else {
        m_ui8LedgeState = LEDGE_GRABBING;
        LedgeGroupEvent(m_pGroup, 1);
    }
    // CanHoldLedge has left the accepted contact in slot 1; its ground becomes the base for
    // following a moving ledge.
    RememberLedgeGround(m_aPathGroundContacts[1]);
    m_fLedgeTime = fNow;
    // The timer starts once and is not restarted while it runs, so catching one ledge after
    // another does not extend the limit.
    if (m_fLedgeRetryDelay != 0.0f && m_fLedgeTimer == kUnsetTime) m_fLedgeTimer = fNow;
    SetFlag(EXTRA, 0, false);
    LedgeCameraFlag(kLedgeCameraHanging, true);
    SetFlag(STATUS, 21, false);
    // This has to be cleared together with setting OPTION 22 below: CanHoldLedge keeps a hanging
    // hero only if OPTION 22 is set and STATUS 25 is not.
    SetFlag(STATUS, 25, false);
    SetFlag(OPTION, 24, true);
    SetFlag(OPTION, 27, false);
    SetFlag(OPTION, 22, true);
}

void CKHkY6Hero::ExitLedge(CKTimer* a_pFrame) {
    // The state on leaving selects the kind of exit and is kept here, since the member is reset
    // further down.
    const uint8_t ui8State = m_ui8LedgeState;
    if (m_ui8PadSpeedClass == 0) m_WantedDirection = m_Facing;
    if (ui8State != LEDGE_CLIMBING && !TestFlag(OPTION, 27)) {
        // Let go: the hero falls from where it hangs.
        NotifyCameraJump(false);
        SetFlag(MOTION, 0, false);
        SetFlag(MOTION, 1, false);
        SetFlag(EXTRA, 10, false);
        m_ui8JumpIndex = kNone;
        TryJump(a_pFrame, false);
    }
    if (IsAirborne()) SetFlag(MOTION, 9, true);
    // A climb, a side leap and a jump-off bring their own movement, which HoldStill would
    // overwrite. Only a plain let-go ends up here.
    if (ui8State != LEDGE_CLIMBING && ui8State != LEDGE_LEAP_OFF && !TestFlag(STATUS, 25) && !TestFlag(OPTION, 27))
        HoldStill();
    if (ui8State == LEDGE_CLIMBING) {
        SetFlag(MOTION, 2, true);
        NotifyCameraJump(false);
        SetFlag(MOTION, 0, false);
        SetFlag(EXTRA, 10, false);
        SetFlag(MOTION, 1, false);
        m_ui8JumpIndex = kNone;
    }
    SetFlag(EXTRA, 10, IsAirborne() && !IsSelfLed());
    SetFlag(HOLD, 30, false);
    SetFlag(STATUS, 27, false);
    LedgeCameraFlag(kLedgeCameraHanging, false);
    m_ui8LedgeState = LEDGE_NONE;
    m_pLedgeGround = nullptr;
    // From here on the probes use the falling tolerances again.
    SetFlag(OPTION, 22, false);
    SetFlag(OPTION, 25, true);
    SetFlag(STATUS, 24, false);
    SetFlag(EXTRA, 11, false);
}

namespace {

// The stick's sides along the ledge and its pull away from the wall.
struct LedgeInputs {
    bool m_bSide1 = false;
    bool m_bSide2 = false;
    bool m_bBackRaw = false;
    bool m_bBack = false;  // the back input that wins over a side input
    bool AnySide() const { return m_bSide1 || m_bSide2; }
    // Only the side input toward the side of option bit 26 (1: side 2).
    bool OnlyToward(bool a_bBit26) const { return a_bBit26 ? (m_bSide2 && !m_bSide1) : (m_bSide1 && !m_bSide2); }
};

LedgeInputs ReadLedgeInputs(CKHkY6Hero& a_Hero, const CVector3& a_Ledge, const CVector3& a_Direction,
                            const CVector3& a_Side) {
    LedgeInputs in;
    // With the stick at rest, or with side movement switched off, all inputs stay false.
    if (a_Hero.m_ui8PadSpeedClass == 0 || !a_Hero.m_aui8ConfigFlags[17]) return in;
    float fA = 0.0f;
    bool bProjected = false;
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr) {
        // The side is judged on the screen: the ledge point and a point one unit along +S are
        // projected, and the raw stick is compared with the line between them. If either
        // projection fails, or the line has no length, the world direction is used instead.
        float afFrom[2], afTo[2];
        const CVector3 sidePoint = a_Ledge + a_Side;
        if (pDisplay->ProjectToScreen(&a_Ledge, afFrom, 0) && pDisplay->ProjectToScreen(&sidePoint, afTo, 0)) {
            CVector3 screen{afTo[0] - afFrom[0], 0.0f, afTo[1] - afFrom[1]};
            if (Vector3Normalize(&screen) > 0.0f) {
                fA = Dot(a_Hero.m_RawStick, screen);
                bProjected = true;
            }
        }
    }
    // Without a view the stick's world direction stands in: pushing toward +S is side 2,
    // the side that moves the hero along +S.
    if (!bProjected) fA = -Dot(a_Hero.m_StickDirection, a_Side);
    const float fB = Dot(a_Hero.m_StickDirection, a_Direction);
    in.m_bSide1 = fA > kLedgeCos45;
    in.m_bSide2 = fA < -kLedgeCos45;
    in.m_bBackRaw = fB < -kLedgeCos45;
    // Both can hold on a diagonal: the input further beyond its threshold wins.
    const float fBackMargin = -kLedgeCos45 - fB;
    const float fSideMargin = std::fabs(fA) - kLedgeCos45;
    in.m_bBack = in.m_bBackRaw && (!in.AnySide() || fBackMargin > fSideMargin);
    if (in.m_bBack) in.m_bSide1 = in.m_bSide2 = false;
    return in;
}

}  // namespace

// One frame on the ledge: follow the ground and the wall, read the stick, let the state choose a
// step, validate the moved ledge, then place and turn the hero. The states change the ledge or the
// state, while the position comes from the second switch.
void CKHkY6Hero::UpdateLedge(CKTimer* a_pFrame) {
    const float fNow = FrameNow(a_pFrame);
    const float fDt = FrameTime(a_pFrame);
    const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    const uint16_t ui16Base = LedgeAnimationBase();
    const bool bAnimationEnds = TestFlag(MOTION, 15);

    // Comes before the wall search, which starts from the ledge point and would otherwise look
    // where the ground was a frame ago.
    FollowLedgeGround();
    SetFlag(OPTION, 23, false);
    SetFlag(STATUS, 24, TestFlag(OPTION, 24) && m_ui8LedgeState == LEDGE_GRABBING);
    SetFlag(OPTION, 22, true);
    SetFlag(STATUS, 18, !(fNow - m_fLedgeTime < LedgeValue(LEDGE_GRACE_TIME)));
    // The direction is read from the wall each frame, so the hero follows a bent wall. During a
    // leap the direction is kept, since the ledge point stays at the start of the leap.
    if (m_ui8LedgeState != LEDGE_LEAP_ALONG && m_ui8LedgeState != LEDGE_LEAP_OFF) {
        CVector3 direction, end;
        if (FindLedgeFromHang(m_LedgePoint, m_LedgeDirection, &direction, &end)) m_LedgeDirection = direction;
    }
    // Copies, so the whole state switch works with one frame of reference even if SetLedge changes
    // the member in the middle of it.
    const CVector3 D = m_LedgeDirection;
    const CVector3 S = LedgeSideOf(D);
    const LedgeInputs in = ReadLedgeInputs(*this, m_LedgePoint, D, S);
    const bool bJump = TestFlag(HOLD, 20);
    // At a speed of 2.5 and a frame of 0.02 seconds the step is 0.05 along +S or -S.
    const auto sideStep = [&](bool a_bPlus) { return S * ((a_bPlus ? fDt : -fDt) * LedgeValue(LEDGE_SHIMMY_SPEED)); };
    // A corner ahead on the side of option bit 26: the inner one shortens the step to the
    // wall ahead, the outer one stops it.
    const auto enterCorner = [&](CVector3* a_pStep) {
        const uint8_t ui8Side = TestFlag(OPTION, 26);
        // Each test rewrites the step it is given, so each gets its own copy and a failed one
        // leaves the caller's step untouched.
        CVector3 inner = *a_pStep, outer = *a_pStep;
        if (TryInnerCorner(m_LedgePoint, D, S, ui8Side, false, &inner, nullptr, nullptr)) {
            m_ui8LedgeState = LEDGE_INNER_CORNER;
            *a_pStep = inner;
        } else if (TryOuterCorner(m_LedgePoint, D, S, ui8Side, false, &outer, nullptr, nullptr)) {
            m_ui8LedgeState = LEDGE_OUTER_CORNER;
            *a_pStep = {0.0f, 0.0f, 0.0f};
        } else {
            return false;
        }
        // Tells the placement below that the corner has only just begun: in that frame the hero
        // stays at its plain hang point.
        SetFlag(EXTRA, 11, true);
        return true;
    };

    CVector3 step{0.0f, 0.0f, 0.0f};
    uint8_t ui8MissingSide = 0;
    switch (m_ui8LedgeState) {
        // The catch lasts until OPTION 24 is clear and there is a top on both sides; until then
        // CheckShimmy pushes the hero inward.
        case LEDGE_GRABBING:
            SetFlag(OPTION, 23, CheckShimmy(a_pFrame, m_LedgePoint, D, S, &step, &ui8MissingSide));
            SetFlag(STATUS, 21, false);
            if (!TestFlag(OPTION, 23) && !TestFlag(OPTION, 24)) m_ui8LedgeState = LEDGE_HANGING;
            break;
        case LEDGE_HANGING: {
            SetFlag(OPTION, 23, CheckShimmy(a_pFrame, m_LedgePoint, D, S, &step, &ui8MissingSide));
            bool bSide1 = in.m_bSide1, bSide2 = in.m_bSide2;
            // A side whose end was reached stays blocked while its top still lacks.
            const bool bBit26 = TestFlag(OPTION, 26);
            // Looks two radii beyond the ledge point toward the blocked end. With a radius of 0.4
            // that is 0.8 away, and a grabbable top there opens the side again.
            if (TestFlag(STATUS, 21) && ((bSide1 && !bBit26) || (bSide2 && bBit26))) {
                const CVector3 beyond = m_LedgePoint + S * ((bBit26 ? 2.0f : -2.0f) * fRadius);
                CKGroundContact contact;
                SetFlag(STATUS, 21, !ProbeLedgeGround(beyond, &contact, true));
            }
            const bool bBlocked1 = bSide1 && TestFlag(STATUS, 21) && !bBit26;
            const bool bBlocked2 = bSide2 && TestFlag(STATUS, 21) && bBit26;
            // A free side input beats the jump. The jump is considered only when the hero does not
            // start to shimmy.
            if ((bSide1 && !bBlocked1) || (bSide2 && !bBlocked2)) {
                m_ui8LedgeState = LEDGE_SHIMMYING;
                m_fShimmyStart = fNow;
                SetFlag(OPTION, 26, bSide2 && !bBlocked2);
                SetFlag(STATUS, 21, false);
            } else if (bJump) {
                if (in.m_bBack) {
                    JumpOffLedge(m_LedgePoint, D);
                } else if (in.AnySide()) {
                    SetFlag(OPTION, 26, bSide2);
                    m_ui8LedgeState = CheckSideLeap(a_pFrame, m_LedgePoint, D, S, step, bSide2, true);
                    // The leap came back refused, so a stick that also pulls away from the wall
                    // counts as a jump-off.
                    if (m_ui8LedgeState == LEDGE_HANGING && in.m_bBackRaw) JumpOffLedge(m_LedgePoint, D);
                } else if (m_aui8ConfigFlags[19]) {
                    // Climbing needs a top to stand on. Without one the same input lets the hero
                    // go down instead.
                    if (ProbeClimbUp(m_LedgePoint, D, nullptr)) {
                        m_ui8LedgeState = LEDGE_CLIMBING;
                    } else {
                        m_ui8LedgeState = LEDGE_LETTING_GO;
                        m_fDropStart = fNow;
                        LedgeGroupEvent(m_pGroup, 2);
                    }
                }
            } else if (TestFlag(STATUS, 21) && in.AnySide()) {
                // At the end of the ledge: round the corner; the hanging hero itself stays.
                CVector3 cornerStep = sideStep(bBit26);
                enterCorner(&cornerStep);
            }
            break;
        }
        case LEDGE_SHIMMYING: {
            if (!in.AnySide()) {
                m_ui8LedgeState = LEDGE_HANGING;
                break;
            }
            const bool bBit26 = in.m_bSide2;
            SetFlag(OPTION, 26, bBit26);
            step = sideStep(bBit26);
            SetFlag(OPTION, 23, CheckShimmy(a_pFrame, m_LedgePoint, D, S, &step, &ui8MissingSide));
            // The top is missing on the side the hero moves to: the end is marked, and OPTION 26
            // remembers which end it is. The hanging state then blocks that side or tries the
            // corner.
            if (TestFlag(OPTION, 23) && ui8MissingSide == uint8_t(bBit26)) {
                SetFlag(STATUS, 21, true);
                m_ui8LedgeState = LEDGE_HANGING;
                step = {0.0f, 0.0f, 0.0f};
            } else if (enterCorner(&step)) {
            } else if (bJump) {
                // Pulling back jumps off only shortly after the shimmy began or near an end;
                // otherwise the jump becomes a side leap.
                if (in.m_bBackRaw && (fNow - m_fShimmyStart < LedgeValue(LEDGE_SHIMMY_WINDOW) || TestFlag(OPTION, 23)))
                    JumpOffLedge(m_LedgePoint, D);
                else
                    m_ui8LedgeState = CheckSideLeap(a_pFrame, m_LedgePoint, D, S, step, bBit26, true);
            }
            break;
        }
        case LEDGE_LEAP_ALONG:
        case LEDGE_LEAP_OFF: {
            const uint8_t ui8Side = TestFlag(OPTION, 26);
            const float fDuration = GetTableAnimationDuration(static_cast<uint16_t>(ui16Base + 6 + ui8Side));
            if (fDuration > 0.0f) {
                // The returned state is ignored on purpose: whether the leap stays on the wall was
                // settled at its start, and only the distance is refreshed.
                CheckSideLeap(a_pFrame, m_LedgePoint, D, S, step, ui8Side, false);
                // The hero is carried along in proportion to the time: 0.25 seconds into a 0.5
                // second animation with a distance of 2 puts it 1 unit along.
                m_fLeapProgress = (fNow - m_fLeapStart) * m_fLeapDistance / fDuration;
            }
            if (m_ui8LedgeState == LEDGE_LEAP_OFF && fDuration > 0.0f) {
                if (!(GetAnimationTime() < LedgeValue(LEDGE_LEAP_OFF_PHASE)) || bAnimationEnds)
                    StartSideLeap(a_pFrame, S, ui8Side);
            } else if (bAnimationEnds) {
                // Until now only the displayed position has moved; here the ledge itself is
                // shifted by the progress reached.
                MoveAlongLedge(m_LedgePoint, D, S, m_fLeapProgress, ui8Side, true, nullptr);
                SetFlag(STATUS, 21, false);
                // Shimmying goes on only after a leap of full length with the stick still held
                // that way. One shortened by a wall ends in the hang.
                m_ui8LedgeState = in.OnlyToward(ui8Side) && m_fLeapDistance == LedgeValue(LEDGE_LEAP_DISTANCE)
                                      ? LEDGE_SHIMMYING
                                      : LEDGE_HANGING;
                SetFlag(STATUS, 24, true);
            }
            break;
        }
        case LEDGE_INNER_CORNER:
            // The corner is taken only when its animation ends. The step is built anew because the
            // corner test needs a non-zero one.
            if (bAnimationEnds) {
                CVector3 cornerStep = sideStep(TestFlag(OPTION, 26));
                TryInnerCorner(m_LedgePoint, D, S, TestFlag(OPTION, 26), true, &cornerStep, nullptr, nullptr);
                m_ui8LedgeState = LEDGE_HANGING;
            }
            break;
        case LEDGE_OUTER_CORNER:
            if (bAnimationEnds) {
                const bool bBit26 = TestFlag(OPTION, 26);
                CVector3 cornerStep = sideStep(bBit26);
                TryOuterCorner(m_LedgePoint, D, S, bBit26, true, &cornerStep, nullptr, nullptr);
                m_ui8LedgeState = in.OnlyToward(bBit26) ? LEDGE_SHIMMYING : LEDGE_HANGING;
            }
            break;
        case LEDGE_LETTING_GO:
            // The lower ledge is open only after the catch time and with the jump input. Otherwise
            // the hero goes back to the catch state when the drop time or the animation ends, or
            // when HOLD 21 is set.
            if (!(fNow - m_fDropStart < LedgeValue(LEDGE_LOWER_CATCH_TIME)) && bJump &&
                FindLowerLedge(m_LedgePoint, D, false)) {
                m_ui8LedgeState = LEDGE_LOWER_CATCH;
            } else if (!(fNow - m_fDropStart < LedgeValue(LEDGE_DROP_DURATION)) || bAnimationEnds ||
                       TestFlag(HOLD, 21)) {
                m_ui8LedgeState = LEDGE_GRABBING;
                SetFlag(STATUS, 24, true);
            }
            break;
        case LEDGE_LOWER_CATCH:
            if (bAnimationEnds) {
                FindLowerLedge(m_LedgePoint, D, true);
                m_ui8LedgeState = LEDGE_GRABBING;
                SetFlag(STATUS, 24, true);
            }
            break;
        case LEDGE_CLIMBING:
            if (bAnimationEnds) {
                // On top: the ledge's ground carries the hero from now on.
                m_pMovingGround = m_pLedgeGround;
                NotifyCameraJump(false);
                SetFlag(MOTION, 0, false);
                SetFlag(MOTION, 9, false);
                SetFlag(EXTRA, 10, false);
                SetFlag(MOTION, 1, false);
                m_ui8JumpIndex = kNone;
                // Ends the hang: CanHoldLedge no longer accepts the hero by the short way at its
                // next check.
                SetFlag(OPTION, 22, false);
            }
            break;
        case LEDGE_WALL_STEP:
            // The move over the edge is complete, so this call takes the ledge and puts the hero
            // at its hang point.
            if (!TestFlag(OPTION, 24) && bAnimationEnds) {
                GrabWallStepLedge(fNow, true);
                m_ui8LedgeState = LEDGE_GRABBING;
                SetFlag(STATUS, 24, true);
            }
            break;
        default:
            break;
    }

    // The ledge after this frame's step along it.
    const CVector3 ledgeDirection = m_LedgeDirection;
    m_LedgePoint = m_LedgePoint + step;
    // The step is accepted only if the wall and the top are still there. If not, clearing OPTION
    // 22 leaves the next CanHoldLedge to decide, and the hero's position and heading are not
    // touched this frame.
    if (!ValidateLedge(ledgeDirection, &m_LedgePoint, &m_aPathGroundContacts[1], TestFlag(STATUS, 18))) {
        SetFlag(OPTION, 22, false);
        SetFlag(EXTRA, 10, IsAirborne() && !IsSelfLed());
        return;
    }

    const CVector3& L = m_LedgePoint;
    // Read again because a finished corner or a taken ledge may have changed the direction since D
    // was copied.
    const CVector3 Dn = m_LedgeDirection;
    const CVector3 Sn = LedgeSideOf(Dn);
    const uint8_t ui8Side = TestFlag(OPTION, 26);
    CVector3 target = Dn;
    CVector3 position;
    switch (m_ui8LedgeState) {
        case LEDGE_LEAP_ALONG:
        case LEDGE_LEAP_OFF:
            // The ledge point still marks the start of the leap, so only the hero is shown further
            // along.
            MoveAlongLedge(L, Dn, Sn, m_fLeapProgress, ui8Side, false, &position);
            break;
        case LEDGE_OUTER_CORNER:
        case LEDGE_INNER_CORNER: {
            GetHangPoint(L, Dn, &position);
            if (TestFlag(EXTRA, 11)) {
                SetFlag(EXTRA, 11, false);
                break;
            }
            const bool bOuter = m_ui8LedgeState == LEDGE_OUTER_CORNER;
            const uint16_t ui16Corner = static_cast<uint16_t>(ui16Base + (bOuter ? 10 : 12) + ui8Side);
            const float fDuration = GetTableAnimationDuration(ui16Corner);
            // The frame time is added so that the blend matches the end of this frame. An
            // animation without a duration counts as finished.
            float t = fDuration > 0.0f ? (GetAnimationTime() + fDt) / fDuration : 1.0f;
            t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
            CVector3 cornerStep = sideStep(ui8Side), newLedge, newDirection;
            if (bOuter) {
                TryOuterCorner(L, Dn, Sn, ui8Side, false, &cornerStep, &newLedge, &newDirection);
                const float fW = 2.0f * fRadius;
                CVector3 hangNew;
                GetHangPoint(newLedge, newDirection, &hangNew);
                // The hero goes round in two straight legs of two radii each. With a radius of
                // 0.4, at t = 0.25 it is 0.4 along the old wall, and at t = 0.75 it is 0.4 short
                // of the new hang point, coming in along the old direction.
                position = t <= 0.5f ? position - newDirection * (2.0f * t * fW)
                                     : hangNew - Dn * (2.0f * (1.0f - t) * fW);
            } else {
                // At an inner corner the hero stays at its hang point and only turns.
                TryInnerCorner(L, Dn, Sn, ui8Side, false, &cornerStep, &newLedge, &newDirection);
            }
            // Turned part of the way round, toward the new ledge direction.
            const float fAngle = LedgeWrapAngle(newDirection.GetAngleAroundY() - Dn.GetAngleAroundY());
            target = TurnedAboutVertical(Dn, t * fAngle);
            break;
        }
        case LEDGE_CLIMBING:
            ProbeClimbUp(L, Dn, &position);
            break;
        case LEDGE_WALL_STEP:
            // One reach back from the ledge point is the edge where the hero stood, the reverse of
            // the offset in GrabWallStepLedge. It faces away from the wall direction during this
            // move.
            position = L - Dn * LedgeValue(LEDGE_REACH);
            target = -Dn;
            break;
        default:
            GetHangPoint(L, Dn, &position);
            break;
    }
    m_Position = position;

    // The heading turns toward the target at the speed class's rate.
    const float fTarget = target.GetAngleAroundY();
    // Converted to radians for this frame: 360 degrees per second over 0.02 seconds allow 7.2
    // degrees.
    const float fMaxTurn = LedgeTurnRate(*this) * (kLedgePi / 180.0f) * fDt;
    float fTurn = LedgeWrapAngle(fTarget - m_fHeading);
    fTurn = fTurn > fMaxTurn ? fMaxTurn : fTurn < -fMaxTurn ? -fMaxTurn : fTurn;
    // The added full turn keeps the first argument of fmod from going negative. A heading of 0.1
    // with a turn of -0.3 becomes about 6.083 instead of -0.2.
    m_fHeading = std::fmod(m_fHeading + fTurn + 2.0f * kLedgePi, 2.0f * kLedgePi);
    // Rebuilt from the heading, so the two cannot drift apart; heading 0 is +X and a quarter turn
    // is +Z.
    m_Facing = {std::cos(m_fHeading), 0.0f, std::sin(m_fHeading)};
}

namespace hero_rules {

// Not a pure test: CanHoldLedge may use up flags, signal the group and store the ledge that
// EnterLedge then starts from.
uint8_t CondLedge(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) { return a_pHero->CanHoldLedge(a_pFrame) ? 1 : 0; }

// Each phase other than enter and exit runs the frame update. The last argument is handed back
// unchanged.
uint8_t MotionLedge(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    auto* pHero = static_cast<CKHkY6Hero*>(a_pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        pHero->EnterLedge(a_pFrame);
    else if (a_i32Phase == CKStateMachine::PHASE_EXIT)
        pHero->ExitLedge(a_pFrame);
    else
        pHero->UpdateLedge(a_pFrame);
    return a_ui8Other;
}

}  // namespace hero_rules
