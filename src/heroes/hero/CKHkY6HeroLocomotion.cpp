// The hero's locomotion: the move request and its integration, moving ground, the ground
// probe and the wall sweep, jumps and landings.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/math/CLinearAngleApproach.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/AngleHelpers.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/CKHkY6HeroLocomotionMath.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameNow;
using hero_frame::FrameTime;
namespace hlm = hero_locomotion;

namespace {
namespace loco_move {

constexpr float kDegToRad = 0.01745329f;
// Beyond this the carrying ground is taken to have jumped, not moved.
constexpr float kMaxCarrySpeed = 150.0f;
// The wall step looks for a wall only this long after the last recoil.
constexpr float kRecoilRetryTime = 0.1f;
// Clearance kept from a surface: along the wall normal at an edge, and beyond the body's height
// when ProbeGround pushes the hero out of a ground.
constexpr float kWallStepGap = 0.01f;
// The jump probe's height above the point it drops from.
constexpr float kJumpProbeHeight = 0.1f;

// Configuration flags.
constexpr uint32_t kConfigWalking = 1;
// These constants are indices into m_aui8ConfigFlags, one byte per option, not bit masks.
constexpr uint32_t kConfigJumping = 2;
constexpr uint32_t kConfigTurnBeforeRunning = 3;
constexpr uint32_t kConfigMovingGroundCarry = 7;
constexpr uint32_t kConfigLedgeGrab = 16;
constexpr uint32_t kConfigLedgeClimb = 20;

// Ground flag byte: no landing; second flag byte: what a wall step climbs from.
constexpr uint8_t kGroundNoLanding = 0x08;
// Bits 2, 4 and 7 (0x94), tested against GetSurfaceFlags(), whereas kGroundNoLanding is tested
// against GetGroundFlags().
constexpr uint8_t kWallStepSurfaces = (1u << 2) | (1u << 4) | (1u << 7);

CKSrvCameraInterface* Camera() { return GetSrvCameraInterface(); }

// Walks the level's list of active sectors and compares pointers. Without a level the answer is
// false, and a null sector matches nothing because the walk ends at null.
bool IsSectorActive(uint8_t a_ui8Sector) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return false;
    const CKSector* pSector = pLevel->GetSector(a_ui8Sector);
    for (CKSector* p = pLevel->GetNextActiveSector(nullptr); p; p = pLevel->GetNextActiveSector(p))
        if (p == pSector) return true;
    return false;
}

// The contact's ground when it is a moving one whose sector is streamed in.
const CKGroundObject* ActiveMovingGround(const CKGroundContact& a_Contact) {
    // A non-null result guarantees a non-null GetMovingMatrix(), which FollowMovingGround and
    // ProbeGround dereference without a test of their own.
    const CKGroundObject* pGround = a_Contact.m_pGround;
    if (!pGround || !pGround->IsDynamicGround() || !pGround->GetMovingMatrix()) return nullptr;
    return IsSectorActive(a_Contact.m_ui8Sector) ? pGround : nullptr;
}

}  // namespace loco_move
}  // namespace


// ---------------------------------------------------------------- requests

const CKHeroSpeedClass* CKHkY6Hero::GetCurrentSpeedClass() const {
    // Null when there is no group, no table or the class index is out of range, so callers have to
    // test the result.
    if (!m_pGroup || !m_pSpeedClasses) return nullptr;
    return m_ui8SpeedClass < m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) ? &m_pSpeedClasses[m_ui8SpeedClass]
                                                                           : nullptr;
}

// Only describes the wanted motion from the current state; ApplyMoveRequest integrates it and
// changes speed, heading and facing.
void CKHkY6Hero::BuildMoveRequest(CKHeroMoveRequest* a_pOut) {
    CKHeroMoveRequest& r = *a_pOut;
    r = {};
    r.m_FacingDirection = m_Facing;
    // When one of these flags forbids walking, the target speed is zero and the wanted direction
    // is the present facing, so the hero slows down without turning.
    const bool bWalks = m_aui8ConfigFlags[loco_move::kConfigWalking] && !TestFlag(MOTION, 4) && !TestFlag(OPTION, 0) &&
                        !TestFlag(STATUS, 26);
    r.m_WantedDirection = bWalks ? m_WantedDirection : m_Facing;
    r.m_fTargetSpeed = bWalks ? m_fWantedSpeed : 0.0f;
    // The sign of this rate does not matter: ApplyMoveRequest takes its absolute value, and the
    // vertical target decides which way the speed goes.
    r.m_fVerticalRate = m_fGravity;
    r.m_fVerticalTarget = m_Tuning.Float(CKHeroTuning::TERMINAL_VERTICAL_SPEED);
    r.m_fAcceleration = m_Tuning.Pair(CKHeroTuning::ACCELERATION, IsAirborne() ? 1 : 0);
    if (const CKHeroSpeedClass* pClass = GetCurrentSpeedClass()) {
        r.m_fTurnRate = IsAirborne() ? pClass->m_ui16TurnRateAir : pClass->m_ui16TurnRateGround;
        // A follower turns harder the faster it runs within its class, to keep to its path.
        const float fMin = pClass->m_afSlopeSpeeds[0], fMax = pClass->m_fMaxSpeed;
        // The inequality test keeps the division below from a zero span. With a span from 2 to 6,
        // a follower at speed 4 turns 1.5 times as hard and one at 6 twice as hard; below 2 the
        // factor stays 1.
        if (!IsSelfLed() && fMax != fMin) {
            r.m_fTurnRate *= 1.0f + std::max(0.0f, m_fSpeed - fMin) / (fMax - fMin);
            if (m_ui32FollowState & (1u << 6)) r.m_fTurnRate *= m_Tuning.Float(CKHeroTuning::PATH_TURN_FACTOR);
        }
    }
    // Close to its target a follower must not run past it: the travel is capped at the remaining
    // level distance and goes along the wanted direction rather than the facing, which may still
    // be turning.
    if (!IsSelfLed() && (m_ui32FollowState & (1u << 1)) && !(m_ui32FollowState & (1u << 7)) && m_fSpeed != 0.0f) {
        const float fDx = m_FollowTarget.x - m_Position.x, fDz = m_FollowTarget.z - m_Position.z;
        const float fDistance = std::sqrt(fDx * fDx + fDz * fDz);
        const float fStop = m_Tuning.Float(WasDrawnLastFrame() ? CKHeroTuning::FOLLOW_STOP_SEEN
                                                               : CKHeroTuning::FOLLOW_STOP_UNSEEN);
        if (fDistance < fStop) {
            r.m_fDistanceLimit = fDistance;
            r.m_ui8UseWantedDirection = 1;
        }
    }
    r.m_ui8GroundProjection = IsAirborne() ? 0 : 1;
}

// Integrates the request over the frame and adds the result to *a_pDisplacement, so a carry
// already stored there survives. The position is not touched here; the speeds, heading and facing
// are.
void CKHkY6Hero::ApplyMoveRequest(CKTimer* a_pFrame, const CKHeroMoveRequest& a_Request, CVector3* a_pDisplacement) {
    const float fDt = FrameTime(a_pFrame);
    CLinearApproach speed{a_Request.m_fTargetSpeed, std::fabs(a_Request.m_fAcceleration), m_fSpeed};
    CLinearApproach vertical{a_Request.m_fVerticalTarget, std::fabs(a_Request.m_fVerticalRate), m_fVerticalSpeed};
    CVector3 wanted;
    const float fTargetHeading =
        TryNormalizeXZ(a_Request.m_WantedDirection, &wanted) ? wanted.GetAngleAroundY() : m_fHeading;
    CLinearAngleApproach heading{fTargetHeading, std::fabs(a_Request.m_fTurnRate) * loco_move::kDegToRad, m_fHeading};

    // Turning round first: no run while the hero faces more than a quarter turn away.
    if (m_aui8ConfigFlags[loco_move::kConfigTurnBeforeRunning] && !TestFlag(MOTION, 7)) {
        // a is pi when the hero already faces the target and pi/2 when he is a quarter turn off.
        // Up to pi/2 the target speed becomes 0. Above it the approach rate, which is what
        // speed.m_fSpeed holds, is scaled by a * 2/pi: just over 1 near the quarter turn, 2 when
        // fully aligned.
        const float a = std::fabs(hlm::kPi - WrapAngle(m_fHeading - fTargetHeading));
        if (a <= 0.5f * hlm::kPi)
            speed.m_fTarget = 0.0f;
        else
            speed.m_fSpeed *= a * 0.63661975f;
    }

    // Sub-steps keep the travel nearly the same whatever the frame rate.
    const bool bFalls = IsAirborne() && !TestFlag(MOTION, 8);
    float fTravel = 0.0f, fVerticalTravel = 0.0f;
    // Full sub-steps are followed by the remainder: a frame of 2.5 sub-steps runs 1, 1 and 0.5.
    // The exit test stands at the end of the body, so the loop runs once even for a very short
    // frame.
    for (float fRemaining = fDt;; fRemaining -= hero_frame::kSubStep) {
        const float fStep = std::min(fRemaining, hero_frame::kSubStep);
        speed.Update(fStep);
        if (bFalls) {
            vertical.Update(fStep);
            fVerticalTravel += vertical.m_fValue * fStep;
        } else {
            // A hero who is not falling keeps no vertical speed. This also clears what is left of
            // a fall after Land(), which does not reset it.
            vertical.m_fValue = 0.0f;
        }
        fTravel += speed.m_fValue * fStep;
        if (!(fRemaining - hero_frame::kSubStep > 0.0f)) break;
    }
    // The turn takes the whole frame in one step and comes after the travel, which uses the
    // directions stored in the request. The new heading therefore steers the next request, not
    // this move.
    heading.Update(fDt);

    // A limit of zero means no limit. The cap shortens only the travel; the speed stored below is
    // left as it was.
    if (a_Request.m_fDistanceLimit > 0.0f && fTravel >= a_Request.m_fDistanceLimit)
        fTravel = a_Request.m_fDistanceLimit;
    const CVector3& direction =
        a_Request.m_ui8UseWantedDirection ? a_Request.m_WantedDirection : a_Request.m_FacingDirection;
    CVector3 move;
    if (a_Request.m_ui8GroundProjection)
        ProjectOnGround(direction, m_GroundNormal, fTravel, &move);
    else
        move = direction * fTravel;
    // The fall is added to y separately, so neither the distance limit nor the projection on the
    // ground alters it.
    a_pDisplacement->x += move.x;
    a_pDisplacement->y += move.y + fVerticalTravel;
    a_pDisplacement->z += move.z;

    // Facing is always rebuilt from the heading, so the two cannot drift apart. A heading of 0
    // faces +x and a quarter turn faces +z.
    m_fSpeed = speed.m_fValue;
    m_fVerticalSpeed = vertical.m_fValue;
    m_fHeading = heading.m_fAngle;
    m_Facing = {std::cos(m_fHeading), 0.0f, std::sin(m_fHeading)};
}

// Zeroes both speeds and replaces the stored request with one that stands still, pointing both
// directions at the present facing so that it asks for no turn.
void CKHkY6Hero::StopMotion() {
    m_fSpeed = m_fVerticalSpeed = 0.0f;
    m_StoredMove = {};
    m_StoredMove.m_FacingDirection = m_StoredMove.m_WantedDirection = m_Facing;
    m_StoredMove.m_fAcceleration = 0.0f;
    m_StoredMove.m_fTurnRate = m_Tuning.Word(85);
    m_StoredMove.m_ui8GroundProjection = 1;
}

// Removes the part of the direction along the normal, which must have unit length, then rescales,
// so a_fLength is measured along the slope and not on the level. Direction (1, 0, 0) on normal
// (-0.6, 0.8, 0) leaves (0.64, 0.48, 0); with length 10 the result is (8, 6, 0).
void CKHkY6Hero::ProjectOnGround(const CVector3& a_Direction, const CVector3& a_Normal, float a_fLength,
                                 CVector3* a_pOut) {
    const float fAlong = Dot(a_Direction, a_Normal);
    *a_pOut = Normalized(a_Direction - a_Normal * fAlong) * a_fLength;
}

// Class 0 is level, too gentle or not measured, 1 is uphill and 2 is downhill. It reads
// m_GroundNormal, which SettleOnGround refreshes, and m_fSpeed.
void CKHkY6Hero::ClassifySlope() {
    m_i32SlopeClass = 0;
    m_fSlopeAngle = 0.0f;
    if (!m_aui8ConfigFlags[4] || TestFlag(MOTION, 22) || TestFlag(MOTION, 0) || m_fSpeed == 0.0f) return;
    CVector3 onGround;
    ProjectOnGround(m_Facing, m_GroundNormal, 1.0f, &onGround);
    // Both vectors have unit length, so the dot product is the cosine of the slope along the
    // facing. Rounding can push it just outside -1 to 1, where acos has no result, hence the
    // limits in the next line.
    const float fDot = Dot(m_Facing, onGround);
    float fAngle = fDot >= 1.0f ? 0.0f : std::acos(std::max(-1.0f, fDot)) / loco_move::kDegToRad;
    // Facing the way the ground falls is downhill.
    if (Dot(m_Facing, m_GroundNormal) > 0.0f) fAngle = -fAngle;
    // The signed angle is kept even below the threshold. With a threshold of 20 degrees, 10 gives
    // class 0, 25 gives class 1 and -25 gives class 2.
    m_fSlopeAngle = fAngle;
    if (std::fabs(fAngle) >= m_Tuning.Byte(94)) m_i32SlopeClass = fAngle >= 0.0f ? 1 : 2;
}

// ---------------------------------------------------------------- moving ground

void CKHkY6Hero::FollowMovingGround(CKTimer* a_pFrame, bool a_bLandedBefore) {
    // Works on the contact left by the last probe. Its world point is computed again from the
    // ground, so the gap between that point and the hero's position is how far the ground has
    // carried him.
    const CKGroundObject* pGround = m_GroundContact1.m_i32State < CKGroundContact::STATE_NO_GROUND &&
                                            m_aui8ConfigFlags[loco_move::kConfigMovingGroundCarry]
                                        ? loco_move::ActiveMovingGround(m_GroundContact1)
                                        : nullptr;
    // Forgetting the ground matters as much as zeroing the carry: the next contact then counts as
    // new and takes a fresh reference heading instead of turning the hero by an old difference.
    const auto noCarry = [this]() {
        m_pMovingGround = nullptr;
        m_CarryDisplacement = {0.0f, 0.0f, 0.0f};
        m_fHeadingChange = 0.0f;
    };
    if (!pGround) return noCarry();
    CVector3 contact;
    m_GroundContact1.GetWorldPoint(&contact);
    const float fRadius = m_Tuning.Float(CKHeroTuning::GROUND_RADIUS);
    // A moving ground can rise to meet a hero in the air. He lands once his position plus the
    // ground radius reaches the contact; if he is still airborne after that, he is not carried.
    if (IsAirborne()) {
        if (m_Position.y + fRadius >= contact.y) Land();
        if (IsAirborne()) return noCarry();
    }
    // The limit in the test below is a speed, so it scales with the frame: at 1/30 s a carry
    // longer than 5 units is dropped. OPTION bit 8 lifts this limit.
    const CVector3 carry = contact - m_Position;
    // A ground that moved faster than anything rides was teleported: the hero stays.
    if (!TestFlag(OPTION, 8) && Length(carry) > loco_move::kMaxCarrySpeed * FrameTime(a_pFrame)) return noCarry();
    // The hero rides while he is less than a ground radius above the contact, and the carry
    // includes the vertical part. If the ground has dropped further than that, the unforced
    // TryJump starts a fall.
    if (fRadius > m_Position.y - contact.y) {
        m_CarryDisplacement = carry;
    } else {
        TryJump(a_pFrame, false);
        m_CarryDisplacement = {0.0f, 0.0f, 0.0f};
        m_fHeadingChange = 0.0f;
        return;
    }
    CKObject* pObject = dynamic_cast<CKObject*>(const_cast<CKGroundObject*>(pGround));
    const float fGroundHeading = pGround->GetMovingMatrix()->m_At.GetAngleAroundY();
    // On a new ground, or just after a landing, the reference is set to the current heading, so
    // the change comes out as 0 and the hero is not spun.
    if (pObject != m_pMovingGround || a_bLandedBefore) m_fGroundHeading = fGroundHeading;
    m_fHeadingChange = fGroundHeading - m_fGroundHeading;
    // Heading, facing and wanted direction all turn by the same angle, so the hero keeps his pose
    // and his course relative to the ground. Leaving one out would make him steer back against the
    // rotation.
    m_fHeading = WrapAngle(m_fHeading + m_fHeadingChange);
    m_Facing = {std::cos(m_fHeading), 0.0f, std::sin(m_fHeading)};
    m_WantedDirection = hlm::TurnedAboutVertical(m_WantedDirection, m_fHeadingChange);
    m_pMovingGround = pObject;
    m_fGroundHeading = fGroundHeading;
}

// ---------------------------------------------------------------- ground

void CKHkY6Hero::UpdateGroundProbe(float a_fVerticalMove, float a_fSpeed) {
    const float fGroundRadius = m_Tuning.Float(CKHeroTuning::GROUND_RADIUS);
    float fHeight = m_fHeight, fRadius = fGroundRadius;
    // A downward move is negative, so subtracting it enlarges the probe by the length of the drop
    // and ground met on the way is not skipped. With height 2, radius 0.3 and a move of -0.5, the
    // probe becomes 2.5 and 0.8.
    if (a_fVerticalMove < 0.0f) {
        fHeight -= a_fVerticalMove;
        fRadius -= a_fVerticalMove;
    }
    // Faster runs reach further down, so the hero stays on falling ground instead of leaving it as
    // if at an edge. With a growth speed of 5, a run at 10 adds one whole ground radius. A setting
    // of 0 turns this off and avoids the division.
    const float fGrowth = m_Tuning.Float(CKHeroTuning::PROBE_GROWTH_SPEED);
    if (!IsAirborne() && fGrowth > 0.0f && a_fSpeed > fGrowth)
        fRadius += (a_fSpeed - fGrowth) / fGrowth * fGroundRadius;
    // ProbeGround and ResetGroundContacts read these two members, so the update has to run before
    // a probe that should use the new sizes.
    m_fProbeRadius = fRadius;
    m_fProbeHeight = fHeight;
}

// Looks for the ground under *a_pPosition, stores it in m_GroundContact1 and corrects the
// position. True means the position is settled. False asks for another try from the position as it
// now stands, or, on the second try, reports failure. It can also land the hero, start a fall or
// set the edge flags in STATUS.
bool CKHkY6Hero::ProbeGround(CKTimer* a_pFrame, CVector3* a_pPosition, const CVector3& a_Fallback, bool a_bSecondTry,
                             CKGroundObject** a_ppSwitchedOff) {
    CVector3& p = *a_pPosition;
    const CKCollisionFilter filter{m_fProbeRadius, m_fProbeHeight, m_ui32ProbeInclude, m_ui32ProbeExclude};
    if (CKSrvCollision* pCollision = CKSrvCollision::Get())
        pCollision->FindGround(&filter, &m_GroundContact1, &p, 1);
    else
        m_GroundContact1.Reset();
    CKGroundObject* pGround = m_GroundContact1.m_pGround;
    const int32_t i32State = m_GroundContact1.m_i32State;
    const float fDepth = m_GroundContact1.m_fDistance;
    const bool bSwimming = TestFlag(OPTION, 10);
    // The first refusal undoes only the horizontal move, so the second try can still test the
    // vertical one in place. A second refusal restores the whole position.
    const auto refuse = [&]() {
        p.x = a_Fallback.x;
        p.z = a_Fallback.z;
        if (a_bSecondTry) p.y = a_Fallback.y;
        return false;
    };
    const auto onContact = [&]() {
        m_GroundContact1.GetWorldPoint(&p);
        return true;
    };

    // With MOTION bit 10 set the hero may not change grounds. m_GroundContact2 still holds the
    // contact from before this probe, because SettleOnGround saves it first. The height is left
    // alone here, even on the second try.
    if ((i32State == CKGroundContact::STATE_ON_OR_ABOVE || i32State == CKGroundContact::STATE_SNAP) &&
        TestFlag(MOTION, 10) && m_GroundContact2.m_pGround && m_GroundContact2.m_pGround != pGround) {
        p.x = a_Fallback.x;
        p.z = a_Fallback.z;
        return false;
    }
    if (!pGround) return refuse();

    switch (i32State) {
    case CKGroundContact::STATE_SNAP:
        if (IsAirborne()) {
            if (pGround->GetSurfaceFlags() & GetPassThroughFlags()) {
                // The hero passes through this ground: the tries look past it.
                if (auto* pObject = dynamic_cast<CCollisionObject*>(pGround)) pObject->SetEnabled(0);
                // The caller has to switch this ground on again; SettleOnGround does so after both
                // tries. The position is not moved back, so the next try probes the same spot
                // without this ground.
                if (a_ppSwitchedOff) *a_ppSwitchedOff = pGround;
                return false;
            }
            // Such a ground stops the fall but does not end the airborne state. MOTION bit 9 then
            // makes TryJump refuse a jump until a landing clears it.
            if (pGround->GetGroundFlags() & loco_move::kGroundNoLanding) {
                m_fVerticalSpeed = 0.0f;
                SetMotionBit9(true);
                return true;
            }
            if (!bSwimming) Land();
        }
        return onContact();

    case CKGroundContact::STATE_ON_OR_ABOVE: {
        // In the air, or with OPTION bit 10 set, ground further below does not hold the hero, so
        // the position stands as it is.
        if (bSwimming || IsAirborne()) return true;
        // Ground within the probe radius still counts as underfoot and the hero is pulled down to
        // it. With a radius of 0.3 a drop of 0.2 is followed, while 0.5 is an edge, where a hero
        // who cannot jump is held back.
        if (fDepth < m_fProbeRadius) return onContact();
        // An edge.
        if (!m_aui8ConfigFlags[loco_move::kConfigJumping] || TestFlag(MOTION, 8)) return refuse();
        if (IsSelfLed() && FrameNow(a_pFrame) - m_fRecoilTime > loco_move::kRecoilRetryTime) {
            const float fRadius = m_Tuning.Float(CKHeroTuning::GROUND_RADIUS);
            CKRaySegment ray;
            // The ray runs level, one ground radius below the starting point and along the
            // attempted move including the push-out, so it can meet the wall face under the edge.
            ray.m_Origin = {a_Fallback.x, a_Fallback.y - fRadius, a_Fallback.z};
            ray.m_Delta = m_aPushOuts[0] + (p - a_Fallback);
            ray.m_Delta.y = 0.0f;
            CKWallHit hit{};
            CKSrvCollision* pCollision = CKSrvCollision::Get();
            // A ray without horizontal length has no direction, so it is not cast.
            const bool bWall = pCollision && (ray.m_Delta.x != 0.0f || ray.m_Delta.z != 0.0f) &&
                               pCollision->RayCastWalls(&ray, fRadius, &hit, 0, nullptr, 1);
            const bool bGrab = m_aui8ConfigFlags[loco_move::kConfigLedgeGrab] && !TestFlag(MOTION, 24);
            // A climb needs either a drop deeper than WALL_STEP_HEIGHT or a surface below that
            // carries one of the kWallStepSurfaces bits.
            const bool bClimb = m_aui8ConfigFlags[loco_move::kConfigLedgeClimb] && !TestFlag(OPTION, 31) &&
                                !TestFlag(MOTION, 23) && !TestFlag(MOTION, 24) &&
                                (fDepth > m_Tuning.Float(CKHeroTuning::WALL_STEP_HEIGHT) ||
                                 (pGround->GetSurfaceFlags() & loco_move::kWallStepSurfaces));
            CVector3 normal;
            if (bWall && (bGrab || bClimb) && TryNormalizeXZ(hit.m_Normal, &normal)) {
                // The wall faces the way the hero came from.
                if (Dot(normal, ray.m_Delta) > 0.0f) normal = normal * -1.0f;
                const float t = std::clamp(hit.m_fT, 0.0f, 1.0f);
                // Puts the hero at the wall, a small gap back towards where he came from, at his
                // old height. With origin x 0, delta x 1, a hit at 0.4 and normal x -1, the new x
                // is 0.39.
                p = {ray.m_Origin.x + t * ray.m_Delta.x + loco_move::kWallStepGap * normal.x, a_Fallback.y,
                     ray.m_Origin.z + t * ray.m_Delta.z + loco_move::kWallStepGap * normal.z};
                m_WallNormal = normal;
                // STATUS bit 10 alone makes SettleOnGround keep the speed; with bit 1 as well, the
                // speed is zeroed. Returning false sends the corrected position through the second
                // try.
                SetFlag(STATUS, 10, true);
                if (bClimb) SetFlag(STATUS, 1, true);
                return false;
            }
        }
        TryJump(a_pFrame, false);
        // OPTION bit 16 comes from SweepWalls when the hero pressed against a wall. Passing it on
        // to STATUS bit 26 makes BuildMoveRequest ask for no run, so he does not keep pushing
        // forward during the fall.
        SetFlag(STATUS, 26, TestFlag(STATUS, 26) || TestFlag(OPTION, 16));
        return true;
    }

    case CKGroundContact::STATE_CLIMB: {
        // The body reaches into the ground: one the hero fell onto too fast, or a ceiling.
        p.x = a_Fallback.x;
        // The first try cancels only the horizontal move, since that alone may have caused the
        // overlap. The push-out below is left to the second try.
        p.z = a_Fallback.z;
        if (!a_bSecondTry) return false;
        // The distance by which the body overlaps, plus the gap: a probe height of 2 and a contact
        // at 1.7 give 0.31. The push goes against the ground's own up axis when it is a moving
        // one.
        const float fPush = m_fProbeHeight + loco_move::kWallStepGap - fDepth;
        CVector3 up{0.0f, 1.0f, 0.0f};
        if (const CKGroundObject* pMoving = loco_move::ActiveMovingGround(m_GroundContact1)) up = pMoving->GetMovingMatrix()->m_Up;
        p = p - up * fPush;
        CVector3 surface;
        m_GroundContact1.GetWorldPoint(&surface);
        const float fRadius = m_Tuning.Float(CKHeroTuning::GROUND_RADIUS);
        // Tells a floor from a ceiling by where the hero started. If that point was no more than a
        // ground radius below the surface he is put on it, raised by at most DEFAULT_HEIGHT; this
        // replaces the height from the push.
        if (a_Fallback.y + fRadius >= surface.y && !(pGround->GetGroundFlags() & loco_move::kGroundNoLanding)) {
            p.y = std::min(surface.y, a_Fallback.y + m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT));
            Land();
        } else {
            // Under a ceiling an upward speed is cut to 0, while a fall already under way keeps
            // its speed.
            m_fVerticalSpeed = std::min(m_fVerticalSpeed, 0.0f);
            if (IsAirborne()) SetMotionBit9(true);
        }
        return true;
    }

    default:
        return refuse();
    }
}

// Runs up to two probes on the target and then commits the position, ground normal and contact
// point. The four flags are cleared first because they report on this frame only, and ProbeGround
// sets the two STATUS ones again.
void CKHkY6Hero::SettleOnGround(CKTimer* a_pFrame, const CVector3& a_Target) {
    SetFlag(OPTION, 18, false);
    SetFlag(EXTRA, 15, false);
    SetFlag(STATUS, 1, false);
    SetFlag(STATUS, 10, false);
    // Has to precede the probes, which overwrite m_GroundContact1. The copy serves the ground
    // comparison in ProbeGround and the restore after two failures.
    m_GroundContact2 = m_GroundContact1;
    CVector3 target = a_Target;
    CKGroundObject* apSwitchedOff[2] = {nullptr, nullptr};
    if (!ProbeGround(a_pFrame, &target, m_Position, false, &apSwitchedOff[0])) {
        // A failed first try stops the run, except at an edge that was found for a grab but not
        // for a climb.
        if (!(TestFlag(STATUS, 10) && !TestFlag(STATUS, 1))) m_fSpeed = 0.0f;
        if (!ProbeGround(a_pFrame, &target, m_Position, true, &apSwitchedOff[1])) {
            // Both flags describe the contact that failed, so they are set before the earlier
            // contact is put back.
            SetFlag(OPTION, 18, m_GroundContact1.m_i32State != CKGroundContact::STATE_NO_GROUND);
            SetFlag(EXTRA, 15, m_GroundContact1.m_i32State != CKGroundContact::STATE_CLIMB);
            m_GroundContact1 = m_GroundContact2;
        }
    }
    // Each try can switch off one ground, hence two slots. This runs after success and failure
    // alike, since a ground left disabled would stay out of later probes; the cast of an empty
    // slot gives null.
    for (CKGroundObject* pGround : apSwitchedOff)
        if (auto* pObject = dynamic_cast<CCollisionObject*>(pGround)) pObject->SetEnabled(1);

    m_PreviousPosition = m_Position;
    m_Position = target;

    // Relies on the order of the contact states: those below STATE_NO_GROUND carry a ground.
    // Without one the normal is straight up, so ProjectOnGround gives a level move.
    const bool bGround = m_GroundContact1.m_pGround && m_GroundContact1.m_i32State < CKGroundContact::STATE_NO_GROUND;
    if (!bGround)
        m_GroundNormal = {0.0f, 1.0f, 0.0f};
    else if (loco_move::ActiveMovingGround(m_GroundContact1))
        m_GroundContact1.GetWorldNormal(&m_GroundNormal);
    else
        m_GroundNormal = m_GroundContact1.m_Normal;

    m_PreviousContactPoint = m_ContactPoint;
    // While airborne or with OPTION bit 10 set, the contact point is the ground found by the
    // probe, which can lie away from the hero. Otherwise it is his own position.
    if (IsAirborne() || TestFlag(OPTION, 10))
        m_GroundContact1.GetWorldPoint(&m_ContactPoint);
    else
        m_ContactPoint = m_Position;
}

// Rebuilds the contact at the current position with the last probe sizes. The copy into
// m_GroundContact2 keeps an earlier ground from being compared with or restored later.
void CKHkY6Hero::ResetGroundContacts() {
    for (CKGroundContact* pContact : {&m_GroundContact0, &m_GroundContact1, &m_aPathGroundContacts[0],
                                      &m_aPathGroundContacts[1]})
        pContact->Reset();
    const CKCollisionFilter filter{m_fProbeRadius, m_fProbeHeight, m_ui32ProbeInclude, m_ui32ProbeExclude};
    if (CKSrvCollision* pCollision = CKSrvCollision::Get())
        pCollision->FindGround(&filter, &m_GroundContact1, &m_Position, 1);
    m_GroundContact2 = m_GroundContact1;
}

// ---------------------------------------------------------------- walls

void CKHkY6Hero::SweepWalls(CVector3* a_pDisplacement, CVector3* a_pTarget, const CVector3& a_Carry,
                            bool a_bCarryZero) {
    // The sweep starts above step height so that low steps do not block as walls, and the cylinder
    // is shortened to match. With height 1.8, step 0.4 and lift 0.1 it starts at 0.3 and is 1.5
    // tall, so its top stays at 1.8.
    const float fStep = m_Tuning.Float(CKHeroTuning::STEP_HEIGHT);
    CKRaySegment segment;
    // The sweep begins where the moving ground has already carried the hero and covers only his
    // own move, so the carry itself is not tested against walls.
    segment.m_Origin = a_bCarryZero ? m_Position : m_Position + a_Carry;
    segment.m_Origin.y += fStep - m_fWallSweepLift;
    segment.m_Delta = a_bCarryZero ? *a_pDisplacement : *a_pDisplacement - a_Carry;
    const uint32_t aui32Masks[2] = {m_ui32ProbeInclude, m_ui32ProbeExclude};
    CKMoveResult result{}, nearest{};
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    const int iCode = pCollision ? pCollision->MoveCylinder(&segment, m_Tuning.Float(CKHeroTuning::WALL_RADIUS),
                                                            m_fHeight - fStep + m_fWallSweepLift, &result,
                                                            &nearest, aui32Masks, 1)
                                 : 0;
    SetFlag(MOTION, 18, false);
    SetFlag(OPTION, 16, false);
    // Byte 93 is a percentage, the share of speed lost in a full hit.
    const float fLoss = m_Tuning.Byte(93) * 0.01f;
    // Code 1 drops the whole horizontal move, carry included, and leaves the vertical part alone.
    if (iCode == 1) {
        a_pTarget->x = m_Position.x;
        a_pTarget->z = m_Position.z;
        a_pDisplacement->x = a_pDisplacement->z = 0.0f;
        m_fSpeed *= 1.0f - fLoss;
    } else if (iCode == 2 || iCode == 3) {
        CVector3 slide = result.m_Correction;
        // On the ground the slide takes its height from the ground plane, so a hero pushed
        // sideways on a slope stays on it rather than leaving or entering it.
        if (!IsAirborne() && !TestFlag(OPTION, 10)) {
            CVector3 onGround;
            ProjectOnGround(slide, m_GroundNormal, std::sqrt(slide.x * slide.x + slide.z * slide.z), &onGround);
            slide.y = onGround.y;
        }
        *a_pTarget = *a_pTarget + slide;
        *a_pDisplacement = *a_pTarget - m_Position;
        if (result.m_ui8Flags & CKMoveResult::kFlagCorner) {
            m_fSpeed *= 1.0f - fLoss;
            SetFlag(OPTION, 16, true);
        } else {
            // The result ends on the last wall the sweep met (a second one, or the one it was
            // pushed out of); the hero slid along the nearest, which the first-contact record
            // keeps, so the speed it loses comes from that one.
            const CVector3& wall =
                (nearest.m_ui8Flags & CKMoveResult::kFlagContact) ? nearest.m_Normal : result.m_Normal;
            CVector3 normal;
            // s is the cosine between the wall normal and the facing: -1 head-on, 0 when running
            // alongside. With a loss of 50 percent, a head-on hit halves the speed and s = -0.5
            // leaves 75 percent. A wall without a horizontal normal costs nothing.
            const float s = TryNormalizeXZ(wall, &normal) ? Dot(normal, m_Facing) : 0.0f;
            if (s < 0.0f) m_fSpeed *= 1.0f + s * fLoss;
            SetFlag(OPTION, 16, s <= 0.0f);
        }
    }
    if (iCode >= 1 && iCode <= 3) SetFlag(MOTION, 18, true);
}

// ---------------------------------------------------------------- jumps and landings

uint8_t CKHkY6Hero::FindNextJump(uint8_t a_ui8Index) const {
    // Without a group or a chain the length is 0 and the result is kNone. Entries that are not
    // enabled are skipped: with entries on, off, on, the search gives 0 from kNone, 2 from 0, and
    // kNone from 2.
    const uint8_t ui8Count = m_pGroup && m_pJumpChain ? m_pGroup->GetJumpChainLength(m_ui8HeroIndex) : 0;
    for (uint32_t i = a_ui8Index == kNone ? 0u : a_ui8Index + 1u; i < ui8Count; ++i)
        if (m_pJumpChain[i].m_ui8EnabledCopy) return static_cast<uint8_t>(i);
    return kNone;
}

// Has two outcomes. On the ground and unforced it starts a fall without lift, as ProbeGround and
// FollowMovingGround use it; forced, or already in the air, it starts a real jump from the chain.
void CKHkY6Hero::TryJump(CKTimer* a_pFrame, bool a_bForced) {
    if (!m_aui8ConfigFlags[loco_move::kConfigJumping]) return;
    const float fNow = FrameNow(a_pFrame);
    if (!IsAirborne() && !a_bForced) {
        // Off an edge: no lift, but the chain's first jump stays selected for the late window.
        const uint8_t j = FindNextJump(m_ui8JumpIndex);
        if (j == kNone) return;
        m_FallReference = m_PreviousPosition;
        SetFlag(CONTROL, 1, WasDrawnLastFrame());
        // Opens the late window: a jump requested soon after this moment still counts as the one
        // from the edge.
        m_fJumpStartTime = fNow;
        if (!TestFlag(OPTION, 10)) m_fVerticalSpeed = 0.0f;
        m_ui8JumpIndex = j;
        // The camera is told before MOTION bit 0 is set, because NotifyCameraJump acts on a
        // take-off only while the hero is not yet airborne.
        NotifyCameraJump(true);
        SetFlag(MOTION, 0, true);
        SetLanded(false);
        return;
    }
    // Bit 9 is set by a ceiling or a no-landing ground, so after touching one the hero cannot jump
    // again before he lands.
    if (TestFlag(MOTION, 9) || TestFlag(MOTION, 11) || TestFlag(OPTION, 1)) return;
    const bool bFromGround = !IsAirborne();
    // The check for room applies only to a self-led hero jumping from ground that is not dynamic;
    // followers and jumps in the air skip it.
    if (bFromGround && IsSelfLed() && !(m_GroundContact1.m_pGround && m_GroundContact1.m_pGround->IsDynamicGround())) {
        // Room above: the ground seen from the top of the jump must be the one stood on.
        CKGroundContact above;
        const CKCollisionFilter filter{m_Tuning.Float(CKHeroTuning::GROUND_RADIUS), loco_move::kJumpProbeHeight,
                                       m_ui32ProbeInclude, m_ui32ProbeExclude};
        const CVector3 point{m_Position.x, m_Position.y + m_Tuning.Float(CKHeroTuning::JUMP_PROBE_HEIGHT),
                             m_Position.z};
        if (CKSrvCollision* pCollision = CKSrvCollision::Get()) pCollision->FindGround(&filter, &above, &point, 1);
        if (above.m_pGround != m_GroundContact1.m_pGround) return;
    }
    uint8_t j;
    // Within the window the jump selected at the edge is used, otherwise the next enabled one.
    // With a window of 0.2 s, a press 0.1 s after the edge gives entry 0, while one at 0.3 s moves
    // on to entry 1 if that is enabled.
    if (IsAirborne() && fNow - m_fJumpStartTime < m_Tuning.Float(CKHeroTuning::LATE_JUMP_WINDOW))
        j = m_ui8JumpIndex;
    else
        j = FindNextJump(m_ui8JumpIndex);
    // m_ui8JumpIndex can be reused without a search, so the bound is tested again before the chain
    // is read.
    if (j == kNone || j >= (m_pGroup && m_pJumpChain ? m_pGroup->GetJumpChainLength(m_ui8HeroIndex) : 0)) return;
    // A jump made in the air keeps the reference from where the hero left the ground.
    if (bFromGround) {
        m_FallReference = m_PreviousPosition;
        SetFlag(CONTROL, 1, WasDrawnLastFrame());
    }
    // The speed is replaced, not added to, so a jump during a fall rises as fast as one from the
    // ground.
    m_fVerticalSpeed = m_pJumpChain[j].m_fVerticalSpeed;
    m_ui8JumpIndex = j;
    m_fJumpStartTime = kUnsetTime;
    NotifyCameraJump(true);
    SetFlag(MOTION, 0, true);
    SetLanded(false);
    // Set only for a jump with lift; the fall from an edge above leaves this bit alone.
    SetFlag(MOTION, 1, true);
}

// Ends the airborne state and resets the chain, so the next jump starts from its first enabled
// entry. The camera call comes first because it needs the airborne state still in place.
void CKHkY6Hero::Land() {
    NotifyCameraJump(false);
    for (uint32_t ui32Bit : {0u, 9u, 1u}) SetFlag(MOTION, ui32Bit, false);
    SetFlag(EXTRA, 10, false);
    m_ui8JumpIndex = kNone;
    SetFlag(MOTION, 2, true);
}

// Switches the state without giving any vertical speed or choosing a jump. Unlike Land(),
// switching it off does not set MOTION bit 2.
void CKHkY6Hero::SetAirborne(bool a_bOn) {
    NotifyCameraJump(a_bOn);
    SetFlag(MOTION, 0, a_bOn);
    if (a_bOn) {
        SetFlag(MOTION, 2, false);
    } else {
        SetFlag(MOTION, 9, false);
        SetFlag(MOTION, 1, false);
        SetFlag(EXTRA, 10, false);
        m_ui8JumpIndex = kNone;
    }
}

// Passing true has the same effect as Land(). Passing false clears MOTION bit 2 alone, so TryJump
// can call it right after going airborne without undoing that.
void CKHkY6Hero::SetLanded(bool a_bOn) {
    SetFlag(MOTION, 2, a_bOn);
    if (!a_bOn) return;
    NotifyCameraJump(false);
    for (uint32_t ui32Bit : {0u, 9u, 1u}) SetFlag(MOTION, ui32Bit, false);
    SetFlag(EXTRA, 10, false);
    m_ui8JumpIndex = kNone;
}

// Turning this on from the ground also makes the hero airborne; turning it off clears only MOTION
// bit 1 and leaves him in the air.
void CKHkY6Hero::SetJumpStarted(bool a_bOn) {
    SetFlag(MOTION, 1, a_bOn);
    if (!a_bOn || IsAirborne()) return;
    NotifyCameraJump(true);
    SetFlag(MOTION, 0, true);
    SetFlag(MOTION, 2, false);
}

// The bit can be set only in the air, where the landing methods will clear it later; clearing it
// is allowed at any time.
void CKHkY6Hero::SetMotionBit9(bool a_bOn) {
    if (a_bOn && !IsAirborne()) return;
    SetFlag(MOTION, 9, a_bOn);
}

// Reacts only to a change of state, so callers must call it before they change MOTION bit 0.
// Followers leave the camera alone, as do heroes with OPTION bit 22 or HOLD bit 2 set.
void CKHkY6Hero::NotifyCameraJump(bool a_bOn) {
    if (!IsSelfLed() || TestFlag(OPTION, 22) || TestFlag(HOLD, 2)) return;
    CKSrvCameraInterface* pCamera = loco_move::Camera();
    if (!pCamera) return;
    if (a_bOn && !IsAirborne()) pCamera->SetConstraintPlane({0.0f, 1.0f, 0.0f});
    if (!a_bOn && IsAirborne()) pCamera->SetFlags(1u, false);
}
