// Follow and steering: followers after their leader, move orders toward points.
#include <algorithm>
#include <cmath>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "core/math/MathConstants.h"
#include "gameplay/AngleHelpers.h"
#include "gameplay/GroundHelpers.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameNow;
using hero_frame::FrameTime;

namespace {

// The path transitions at the hero: a walk, jumps of one to three chained jumps, drops.
enum EPathKind : uint32_t { KIND_WALK = 1, KIND_JUMP1 = 2, KIND_JUMP2 = 4, KIND_JUMP3 = 8, KIND_DROP = 16, KIND_FALL = 32 };
// The mover's capability field starts at bit 3; its bits 1-3 allow the three jump kinds.
constexpr uint32_t kCapabilityShift = 3;
// Headings that agree within this on every component are the same.
constexpr float kHeadingTolerance = 0.02f;
// Arrival at the aim point is this close.
constexpr float kArrivedDistance = 0.01f;
// Pushed backwards: at least 135 degrees between the push and the heading.
constexpr float kCos135 = -0.70710678f;

// The jumps still left along the chain after the current one; none while falling without one.
uint8_t JumpsLeft(const CKHkY6Hero* a_pHero) {
    // Counts by following FindNextJump from the current jump. The limit of 3 matches the three
    // jump kinds and also ends the walk if the chain loops.
    uint8_t ui8Count = 0;
    if (a_pHero->m_ui8JumpIndex == CKHkY6Hero::kNone) return 0;
    for (uint8_t i = a_pHero->FindNextJump(a_pHero->m_ui8JumpIndex); i != CKHkY6Hero::kNone && ui8Count < 3;
         i = a_pHero->FindNextJump(i))
        ++ui8Count;
    return ui8Count;
}

}  // namespace

// ---------------------------------------------------------------- speeds

float CKHkY6Hero::FastestClassSpeed(bool a_bTopSpeed) const {
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    // Looks up the class for a speed of 1000 to get the fastest one. An index outside the table,
    // or no table at all, gives speed 0.
    const uint8_t ui8Class = SpeedClassForSpeed(1000.0f);
    if (ui8Class >= ui8Count) return 0.0f;
    const CKHeroSpeedClass& c = m_pSpeedClasses[ui8Class];
    return a_bTopSpeed ? c.m_fMaxSpeed : c.m_afSlopeSpeeds[0];
}

// ---------------------------------------------------------------- path stage

bool CKHkY6Hero::PlanPathStep(CKTimer* a_pFrame, const CVector3& a_Goal, CVector3* a_pWaypoint,
                              CVector3* a_pAimPoint) {
    const float fNow = FrameNow(a_pFrame);
    CKPFMover& mover = m_PathFollower.m_Mover;
    // On the ground the mover gets its full capabilities back from the path client. In the air
    // bits are just cleared, so a jump kind lost during a jump stays lost until the hero is
    // grounded here.
    if (!IsAirborne()) {
        mover.m_ui32Flags = m_PathClient.m_ui32Flags;
        mover.m_fSize = m_PathClient.m_fSize;
    } else {
        // No path through a jump the hero can no longer make.
        const uint8_t ui8Left = JumpsLeft(this);
        // With one jump left, kinds 2 and 3 fail the test and bits 5 and 6 are cleared, while bit
        // 4 for the single jump stays.
        for (uint8_t ui8Jumps = 1; ui8Jumps <= 3; ++ui8Jumps)
            if (ui8Left < ui8Jumps) mover.m_ui32Flags &= ~(1u << (kCapabilityShift + ui8Jumps));
    }

    // The goal must be set before the step, whose returned state drives everything below.
    m_PathFollower.MoveToNode(&a_Goal, -1);
    const uint32_t ui32State = m_PathFollower.Step(&m_Position);
    const uint32_t ui32Previous = m_ui32FollowState;
    // The stuck clock starts on the step that enters the path, not on later steps along it.
    if (!(ui32Previous & FOLLOW_ON_PATH) && (ui32State & FOLLOW_ON_PATH)) m_fPathStartTime = fNow;
    // Runs before the new state is stored, so m_ui32FollowState still holds the previous step's
    // value during the call.
    if ((ui32State & FOLLOW_PLACE_ON_POINT) && (ui32Previous & FOLLOW_ON_PATH)) SnapToWaypoint(a_pFrame, true);
    m_ui32FollowState = ui32State;

    bool bArrived = !(ui32State & FOLLOW_WAYPOINT);
    if (!bArrived) {
        *a_pWaypoint = *m_PathFollower.GetSteeringPoint();
        const CKPFPosition& target = m_PathFollower.m_Target;
        // A goal the path finder had to move onto walkable cells is aimed at on the ground there.
        if (a_Goal.x == target.m_Point.x && a_Goal.y == target.m_Point.y && a_Goal.z == target.m_Point.z)
            *a_pAimPoint = a_Goal;
        else
            FindPathGroundPoint(target, a_pAimPoint);
        // Makes waypoint and aim point exactly equal, which is what SteerToward tests to recognise
        // the last stretch.
        if (ui32State & FOLLOW_LAST_LEG) *a_pWaypoint = *a_pAimPoint;

        if (ui32State & FOLLOW_ON_PATH) {
            const CKPFWallTest wallTest{0.0f, m_fHeight};
            const uint32_t ui32Kind = m_PathFollower.GetPathStatus(&wallTest);
            const bool bJump = ui32Kind == KIND_JUMP1 || ui32Kind == KIND_JUMP2 || ui32Kind == KIND_JUMP3;
            if (bJump) {
                // From the ground a jump of each kind starts at once. In the air another follows
                // just for the two- and three-jump kinds, and not while the hero still rises.
                if (!IsAirborne())
                    TryJump(a_pFrame, true);
                else if (ui32Kind != KIND_JUMP1 && !(m_fVerticalSpeed > 0.0f))
                    TryJump(a_pFrame, true);  // the chained jump at the top of the arc
            }
            // A zero probe point means not yet chosen. Once set, it stays the same for the
            // recovery tests until the hero is off the path.
            if ((bJump || ui32Kind == KIND_DROP || ui32Kind == KIND_FALL) && IsZero(m_ProbePoint)) {
                CKGroundContact contact = m_GroundContact1;
                CVector3 point = *a_pWaypoint;
                // The probe gets local copies, so whatever it writes through these pointers does
                // not alter the follower's route node.
                int16_t i16Node = m_PathFollower.m_i16NextRouteNode;
                bool bSameNode = false;
                ProbeGroundInPathCell(&contact, &point, &i16Node, &bSameNode);
                m_ProbePoint = point;
            } else if (ui32Kind == KIND_WALK && IsZero(m_ProbePoint)) {
                // On a walk the hero's own position at that moment becomes the reference height
                // for the fall test below.
                m_ProbePoint = m_Position;
            }

            if (!(ui32State & FOLLOW_LAST_LEG)) {
                // Recovery: a hero that cannot get on along the path is put on its waypoint.
                const bool bStuck = fNow - m_fPathStartTime > m_Tuning.Float(STUCK_TIME);
                // bPlace asks for placement at once; bStuckCounts tells whether running out of
                // STUCK_TIME is also a reason.
                bool bPlace = false, bStuckCounts = true;
                if (ui32Kind == KIND_WALK || ui32Kind == KIND_FALL) {
                    if (IsAirborne()) {
                        // The hero has dropped more than RECOVERY_HEIGHT below the probe point, so
                        // it is no longer on its way along the path.
                        bPlace = m_ProbePoint.y - m_Position.y > m_Tuning.Float(RECOVERY_HEIGHT);
                    } else if (TestFlag(OPTION, 16)) {
                        // With this option a grounded hero is placed as soon as it faces the probe
                        // point, and the stuck time is ignored.
                        bPlace = NearlyEqual(m_Facing, DirectionXZ(m_Position, m_ProbePoint), kHeadingTolerance);
                        bStuckCounts = false;
                    }
                } else if (ui32Kind == KIND_DROP || ((bJump) && m_fVerticalSpeed < 0.0f && !TestFlag(MOTION, 1))) {
                    // Already below the point where it should land, the hero can no longer come
                    // down on it.
                    bPlace = m_Position.y < m_ProbePoint.y;
                }
                if (bPlace || (bStuckCounts && bStuck)) {
                    // A failed placement restarts the clock, so the stuck test waits a full
                    // STUCK_TIME before it asks again.
                    if (!PlaceHero(a_pWaypoint, &m_Facing, false, true, -1, false)) m_fPathStartTime = fNow;
                }
            }
        } else {
            // Clears the choice so that the next path picks a fresh probe point.
            m_ProbePoint = {0.0f, 0.0f, 0.0f};
        }

        if (!TestFlag(HOLD, 3) && !(ui32State & FOLLOW_ON_PATH) && m_pGroup) {
            // Crowding: another hero already stands, or is heading, where this one would go.
            const float fPathRadius = m_Tuning.Float(CKHeroTuning::PATH_RADIUS);
            const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
            // A negative path radius switches off the test against the followers' aim points; the
            // leaders are still tested.
            if (fPathRadius >= 0.0f)
                for (CKHkY6Hero* const* pp = m_pGroup->GetFollowers(); pp && *pp && !bArrived; ++pp)
                    bArrived = (*pp)->m_ui8HeroIndex != m_ui8HeroIndex &&
                               std::fabs(a_pWaypoint->x - (*pp)->m_AimPoint.x) <= fPathRadius &&
                               std::fabs(a_pWaypoint->z - (*pp)->m_AimPoint.z) <= fPathRadius;
            // Leaders are compared by where they stand, followers above by where they are heading.
            // Both tests use a square in x and z: wall radii of 0.4 and 0.5 block a waypoint less
            // than or equal to 0.9 away on both axes.
            for (CKHkY6Hero* const* pp = m_pGroup->GetLeaders(); pp && *pp && !bArrived; ++pp) {
                const float fBoth = fRadius + (*pp)->m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
                bArrived = (*pp)->m_ui8HeroIndex != m_ui8HeroIndex &&
                           std::fabs(a_pWaypoint->x - (*pp)->m_Position.x) <= fBoth &&
                           std::fabs(a_pWaypoint->z - (*pp)->m_Position.z) <= fBoth;
            }
        }
    }
    // With both points on the hero itself the distance left is zero, so the steering that follows
    // brings it to a stop.
    if (bArrived) {
        *a_pWaypoint = *a_pAimPoint = m_Position;
        return true;
    }
    // True on the last leg as well, while there may still be way to go. It means that no path work
    // remains; the steering methods check the distance themselves.
    return (ui32State & (FOLLOW_WAYPOINT | FOLLOW_LAST_LEG)) == (FOLLOW_WAYPOINT | FOLLOW_LAST_LEG);
}

// ---------------------------------------------------------------- steering

bool CKHkY6Hero::MoveToward(CKTimer* a_pFrame, const CVector3& a_Target, const CVector3& a_Direction,
                            bool a_bNormalSpeed, bool a_bOption, bool a_bSnapCheck) {
    // Stores the points in members because the crowding test of other heroes reads this hero's
    // m_AimPoint.
    const bool bArrived = PlanPathStep(a_pFrame, a_Target, &m_Waypoint, &m_AimPoint);
    if (a_bSnapCheck) SnapToWaypoint(a_pFrame, false);
    const bool bSteered =
        SteerToward(a_pFrame, m_Waypoint, m_AimPoint, a_Direction, !bArrived, a_bNormalSpeed, a_bOption);
    // Planning may report arrival early, so steering must also confirm that the hero stands on the
    // spot and faces the right way.
    return bArrived && bSteered;
}

bool CKHkY6Hero::SteerToward(CKTimer* a_pFrame, const CVector3& a_Waypoint, const CVector3& a_AimPoint,
                             const CVector3& a_Facing, bool a_bNotArrived, bool a_bNormalSpeed, bool a_bOption) {
    // Distance is measured to the aim point but direction to the waypoint, so the hero slows for
    // the end of the way and not at corners.
    const float fDistance = DistanceXZ(m_Position, a_AimPoint);
    const CVector3 direction = DirectionXZ(m_Position, a_Waypoint);
    bool bStopped = false;
    if (fDistance < m_Tuning.Float(ARRIVAL_DISTANCE) && !a_bNotArrived) {
        // Glide onto the aim point and turn to the facing.
        m_fWantedSpeed = 0.0f;
        // The remaining gap goes into push-out slot 1; slot 0 belongs to the contact step.
        m_aPushOuts[1] = {a_AimPoint.x - m_Position.x, 0.0f, a_AimPoint.z - m_Position.z};
        // The heading is held while the hero still rolls, and the turn to the wanted facing starts
        // once its speed is zero.
        m_WantedDirection = m_fSpeed == 0.0f ? a_Facing : m_Facing;
        StopMotion();
        bStopped = true;
    } else {
        const bool bLastStretch = a_Waypoint.x == a_AimPoint.x && a_Waypoint.y == a_AimPoint.y &&
                                  a_Waypoint.z == a_AimPoint.z;
        if (fDistance < m_Tuning.Float(FINAL_APPROACH_DISTANCE) && bLastStretch) {
            m_fWantedSpeed = m_Tuning.Float(MIN_APPROACH_SPEED);
        } else {
            // A hero out of view, or one working along a path, hurries.
            const bool bCalm = !(m_ui32FollowState & FOLLOW_ON_PATH) ||
                               (m_ui32FollowState & (FOLLOW_STEP_BIT0 | FOLLOW_BIT5));
            // The argument asks for top speed. A normal-speed order rules it out; otherwise a hero
            // gets it unless it is calm, was drawn last frame and a_bOption is off.
            m_fWantedSpeed = FastestClassSpeed(!(a_bNormalSpeed || (bCalm && !a_bOption && WasDrawnLastFrame())));
        }
        m_WantedDirection = direction;
    }
    // Comes last because it may overwrite slot 1, replacing the glide set above with a side step.
    SideStepFromHero(a_pFrame);
    return bStopped && m_fSpeed == 0.0f && fDistance < kArrivedDistance &&
           NearlyEqual(m_Facing, a_Facing, kHeadingTolerance);
}

bool CKHkY6Hero::FollowSteer(CKTimer* a_pFrame, const CVector3& a_Waypoint, const CVector3& a_AimPoint,
                             const CVector3& a_Facing, float a_fSpeed, bool a_bClassSpeed) {
    const float fDistance = DistanceXZ(m_Position, a_AimPoint);
    const CVector3 direction = DirectionXZ(m_Position, a_Waypoint);
    const bool bHurry = !WasDrawnLastFrame() ||
                        ((m_ui32FollowState & FOLLOW_ON_PATH) && !(m_ui32FollowState & FOLLOW_STEP_BIT0));
    const float fClass = FastestClassSpeed(bHurry);
    // In the air the requested speed is ignored in favour of the class speed.
    float fSpeed = a_bClassSpeed || IsAirborne() ? fClass : a_fSpeed;
    const float fStop = m_Tuning.Float(FOLLOW_STOP_DISTANCE);
    const float fMinimum = m_Tuning.Float(MIN_APPROACH_SPEED);
    bool bStopped = false;
    // Stops when the requested speed is zero or the hero already stands, so a resting follower
    // does not creep after small changes of its spot.
    if (fDistance < fStop && (fSpeed == 0.0f || m_fSpeed == 0.0f) && !IsAirborne()) {
        m_fWantedSpeed = 0.0f;
        m_WantedDirection = m_fSpeed == 0.0f ? a_Facing : m_Facing;
        StopMotion();
        bStopped = true;
    } else if (fDistance < fStop) {
        const float fDt = FrameTime(a_pFrame);
        // A negative dot product means the waypoint lies behind the heading. At speed 6, distance
        // 0.05 and a frame of 0.02 the wanted speed becomes 6 - 2.5 = 3.5, but not less than the
        // minimum. A zero frame time takes the minimum and avoids the division.
        if (direction.x * m_Facing.x + direction.z * m_Facing.z < 0.0f) {
            // Passed the waypoint: brake along the heading rather than turn back.
            m_fWantedSpeed = fDt > 0.0f ? std::max(fMinimum, fSpeed - fDistance / fDt) : fMinimum;
            m_WantedDirection = m_Facing;
        } else if (fDistance < fStop * 0.5f) {
            // In the inner half of the stop distance the heading is kept too, as the direction to
            // so near a point swings widely.
            m_fWantedSpeed = std::max(fMinimum, fSpeed - m_Tuning.Float(APPROACH_SLOW_DOWN));
            m_WantedDirection = m_Facing;
        } else {
            m_fWantedSpeed = fSpeed;
            m_WantedDirection = direction;
        }
    } else {
        // Far behind: speed up toward the class speed over the speed-up distance.
        const float fRamp = m_Tuning.Float(SPEED_UP_DISTANCE) / (fSpeed + 1.0f);
        // With a speed-up distance of 10 and speed 4 the ramp is 10 / 5 = 2. For class speed 8, a
        // gap of 1 then gives 4 + 4 * 0.5 = 6, and a gap of 2 or more gives 8. The added 1 above
        // keeps the divisor from being zero for a standing leader.
        if (fRamp > 0.0f) fSpeed += std::max(fClass - fSpeed, 0.0f) * std::min(fDistance, fRamp) / fRamp;
        // A requested speed above the class speed is cut down to it.
        m_fWantedSpeed = std::min(fClass, fSpeed);
        m_WantedDirection = direction;
    }
    SideStepFromHero(a_pFrame);
    return bStopped && m_fSpeed == 0.0f && NearlyEqual(m_Facing, a_Facing, kHeadingTolerance);
}

// Moves the hero sideways out of the way of the hero it touched, at right angles to the other's
// movement. It relies on the MOTION bit and m_pContactOwner left by the contact methods.
void CKHkY6Hero::SideStepFromHero(CKTimer* a_pFrame) {
    // The class check is needed for the cast below, since m_pContactOwner may also be an enemy or
    // an obstacle's owner.
    if (!TestFlag(MOTION, 21) || !m_pContactOwner || !m_pContactOwner->IsKindOf(CKHkY6HeroBase::kClassId)) return;
    const auto* pOther = static_cast<const CKHkY6HeroBase*>(m_pContactOwner);
    CVector3 away;
    // Heroes at the same horizontal position give no direction to move away in, so slot 1 stays as
    // it is.
    if (!TryNormalizeXZ(m_Position - pOther->m_Position, &away))
        return;
    CVector3 source = pOther->m_Displacement;
    // If the other hero stands, this hero's own movement or facing supplies the line to step aside
    // from.
    if (IsZero(source)) source = TestFlag(MOTION, 18) || TestFlag(HOLD, 7) ? m_Displacement : m_Facing;
    const CVector3& measured = IsZero(pOther->m_Displacement) ? m_Displacement : pOther->m_Displacement;
    float fLength = std::sqrt(measured.x * measured.x + measured.y * measured.y + measured.z * measured.z);
    // Limits the step to what CATCH_UP_SPEED covers in the frame: at speed 5 and a frame of 0.02,
    // at most 0.1.
    fLength = std::min(fLength, FrameTime(a_pFrame) * m_Tuning.Float(CKHeroTuning::CATCH_UP_SPEED));
    CVector3 side;
    if (!TryNormalizeXZ(source, &side)) return;
    RotateAboutVertical(&side, 0.5f * kPi);
    // The quarter turn gives one of two sides; the sign picks the one that leads away from the
    // other hero.
    const float fSign = side.x * away.x + side.z * away.z < 0.0f ? -1.0f : 1.0f;
    m_aPushOuts[1] = {side.x * fLength * fSign, 0.0f, side.z * fLength * fSign};
}

// ---------------------------------------------------------------- follow

bool CKHkY6Hero::FollowStep(CKTimer* a_pFrame) {
    // Chooses the follower's target and leaves the moving to FollowMove. Returning false for a
    // follower that stays put means no movement order was completed.
    const CKHkY6HeroBase* pFollowed = GetFollowedHero();
    if (!pFollowed || pFollowed == this) return false;
    const CVector3 fromFollowed{m_Position.x - pFollowed->m_Position.x, 0.0f, m_Position.z - pFollowed->m_Position.z};
    const float fDistance = std::sqrt(fromFollowed.x * fromFollowed.x + fromFollowed.z * fromFollowed.z);
    // HOLD bit 17 forbids resting near the leader unless bit 16 is set as well.
    const bool bFree = !TestFlag(HOLD, 17) || TestFlag(HOLD, 16);
    if (bFree && !TestFlag(MOTION, 21) && !TestFlag(EXTRA, 5) && m_fSpeed == 0.0f &&
        fDistance < m_Tuning.Float(FOLLOW_NEAR_DISTANCE)) {
        // A still follower near its leader stays, unless it stands close in front of it,
        // where it moves on to its place.
        const float fHalfCone = m_pGroup ? 0.5f * m_pGroup->m_ui16FormationAngle * (kPi / 180.0f) : 0.0f;
        const float fOff =
            std::fabs(WrapAngleSigned(pFollowed->m_Facing.GetAngleAroundY() - fromFollowed.GetAngleAroundY()));
        // With a formation angle of 90 the half cone is 45 degrees. A follower 30 degrees off the
        // leader's facing and within the crowd distance moves on; at 60 degrees it stays.
        if (fDistance > m_Tuning.Float(FOLLOW_CROWD_DISTANCE) || fOff > fHalfCone) {
            m_FollowTarget = m_Position;
            m_FollowDirection = m_Facing;
            // Clearing the state makes a later path count as newly entered, which restarts the
            // stuck clock.
            m_ui32FollowState = 0;
            return false;
        }
    }
    const CKFormationSpot* pSpot = m_pGroup ? m_pGroup->AssignFormationSpot(this) : nullptr;
    m_FollowTarget = pSpot ? pSpot->m_Position : m_Position;
    m_FollowDirection = m_Facing;
    // Passing the leader's speed lets the follower match it. Without a spot the target is its own
    // position and the speed zero, so it stops.
    return FollowMove(a_pFrame, m_FollowTarget, m_FollowDirection, pSpot ? pFollowed->m_fSpeed : 0.0f, false);
}

bool CKHkY6Hero::FollowMove(CKTimer* a_pFrame, const CVector3& a_Goal, const CVector3& a_Facing, float a_fSpeed,
                            bool a_bClassSpeed) {
    const bool bArrived = PlanPathStep(a_pFrame, a_Goal, &m_Waypoint, &m_AimPoint);
    SnapToWaypoint(a_pFrame, false);
    // Without a waypoint the order becomes a stop in place: speed zero and the hero's present
    // facing.
    const bool bWaypoint = (m_ui32FollowState & FOLLOW_WAYPOINT) != 0;
    const bool bSteered = FollowSteer(a_pFrame, m_Waypoint, m_AimPoint, bWaypoint ? a_Facing : m_Facing,
                                      bWaypoint ? a_fSpeed : 0.0f, a_bClassSpeed);
    return bArrived && bSteered;
}

bool CKHkY6Hero::MoveStraightTo(CKTimer* a_pFrame, const CVector3& a_Target, float a_fSpeed) {
    // Sets the actual speed along with the wanted one, so there is no speeding up or slowing down
    // on this kind of move.
    m_fSpeed = m_fWantedSpeed = a_fSpeed;
    if (a_fSpeed == 0.0f) return true;
    CVector3 direction;
    // Directly above or below the target there is no horizontal direction, and the old heading is
    // kept.
    if (TryNormalizeXZ(a_Target - m_Position, &direction)) {
        m_Facing = m_WantedDirection = direction;
        m_fHeading = m_Facing.GetAngleAroundY();
    }
    const float fStep = FrameTime(a_pFrame) * m_fWantedSpeed;
    const float fDx = m_FollowTarget.x - m_Position.x, fDz = m_FollowTarget.z - m_Position.z;
    if (fDx * fDx + fDz * fDz <= fStep * fStep) {
        PlaceHero(&a_Target, &m_Facing, false, true, -1, false);
        m_fWantedSpeed = 0.0f;
        return true;
    }
    if (TestFlag(OPTION, 7)) {
        const float fDistance = std::sqrt(DistanceSquared(a_Target, m_Position));
        // Splits the speed by the slope of the way: a target 3 higher at a distance of 5 gives a
        // speed of 10 a vertical part of 6. The test above avoids dividing by zero at the target.
        if (fDistance > 0.0f) m_fVerticalSpeed = a_fSpeed * ((a_Target.y - m_Position.y) / fDistance);
    }
    return false;
}

// OPTION bit 17 is a standing request to be placed near the camera. The method may raise it for a
// free follower, and it survives until a placement succeeds.
bool CKHkY6HeroBase::CatchUpPlacement(bool a_bTellHolder, bool a_bKeepMotionState) {
    if (TestFlag(OPTION, 18) && !IsSelfLed() && !IsHeld() && m_ui8AutonomousMode == CKHkY6Hero::AUTO_FOLLOW)
        SetFlag(OPTION, 17, true);
    // Only a hero the camera cannot see is moved.
    if (!TestFlag(OPTION, 17) || WasDrawnLastFrame()) return false;
    CVector3 camera, forward;
    if (!CKHkY6Hero::GetCameraAxes(&camera, &forward)) return false;
    // Subtracting the forward axis gives a point behind the camera, so the hero does not appear in
    // view.
    const CVector3 behind{camera.x - forward.x, camera.y - forward.y, camera.z - forward.z};
    const bool bPlaced = PlaceHero(&behind, &m_Facing, a_bTellHolder, true, -1, a_bKeepMotionState);
    // A failed placement keeps the request, so the next call tries again.
    SetFlag(OPTION, 17, !bPlaced);
    return bPlaced;
}
