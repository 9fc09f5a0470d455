// The leap of the steering: an enemy crosses a jump link of its path on a curve from
// where it stands to the ground under the next path point.
#include <cmath>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "core/math/MathConstants.h"
#include "core/runtime/CoreUtilities.h"
#include "enemies/components/CKHkMoveCpnt.h"
#include "gameplay/GroundHelpers.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

namespace {

// The ground under the follower's next path point, searched from the top of that point's
// node; false when there is no ground there.
bool LeapLandingPoint(CKPathFindingCpnt* a_pFollower, CVector3* a_pOut) {
    // The search starts at the top of the node so that ground lying above the path point's own
    // height can still be found. If the route node gives no height, the node is located afresh
    // from the follower's current one; if that fails too, the point's own height serves.
    const CVector3& next = *a_pFollower->GetSteeringPoint();
    float fTop = next.y;
    int16_t i16Node = a_pFollower->m_i16NextRouteNode;
    if (!srv_pathfinding::GetNodeMaxHeight(i16Node, &fTop)) {
        i16Node = a_pFollower->m_Current.m_i16Node;
        if (srv_pathfinding::Locate(&next, &i16Node)) srv_pathfinding::GetNodeMaxHeight(i16Node, &fTop);
    }
    const CVector3 probe{next.x, fTop, next.z};
    CKGroundContact contact;
    srv_collision::FindGround(&kDropFilter, &contact, &probe, 1);
    if (!contact.HasGround()) return false;
    contact.GetWorldPoint(a_pOut);
    return true;
}

}  // namespace

void CKHkMoveCpnt::Leap(CVector3* a_pPosition, float* a_pfHeading, const CVector3* a_pTarget, float a_fDt,
                        CKPathFindingCpnt* a_pFollower, CKEnemyLeap* a_pLeap) {
    CKEnemyLeap& leap = *a_pLeap;
    switch (leap.m_ui8State) {
        case CKEnemyLeap::LEAP_START: {
            // The start is fixed here once, and this call does not move the enemy: the position is
            // first written in flight.
            leap.m_Start = *a_pPosition;
            CVector3 end;
            if (LeapLandingPoint(a_pFollower, &end)) leap.m_End = end;
            // Ends 3 apart in x, 4 in z and 1 in height, with a leap height of 2, give 5 + 1 + 4 =
            // 10. This estimate sets the flight time and feeds the animation factor; it is not the
            // curve's true length.
            const float fDx = leap.m_End.x - leap.m_Start.x, fDz = leap.m_End.z - leap.m_Start.z;
            // Along the ground, up or down the height between the ends, and over the top.
            leap.m_fLength = FastSqrt(fDx * fDx + fDz * fDz) + std::fabs(leap.m_End.y - leap.m_Start.y) +
                             2.0f * m_fLeapHeight;
            leap.m_fTimer = 0.0f;
            if (m_fTakeOffTime > 0.0f) {
                leap.m_ui8State = CKEnemyLeap::LEAP_TAKE_OFF;
                m_ui32MoveState = MOVE_TAKE_OFF;
            } else {
                leap.m_ui8State = CKEnemyLeap::LEAP_FLIGHT;
                m_ui32MoveState = MOVE_FLIGHT;
            }
            break;
        }
        case CKEnemyLeap::LEAP_TAKE_OFF:
            leap.m_fTimer += a_fDt;
            if (leap.m_fTimer < m_fTakeOffTime) {
                m_ui32MoveState = MOVE_TAKE_OFF;
            } else {
                // The timer counts seconds during take-off but a fraction from 0 to 1 in flight,
                // so it must restart at 0.
                leap.m_fTimer = 0.0f;
                leap.m_ui8State = CKEnemyLeap::LEAP_FLIGHT;
                m_ui32MoveState = MOVE_FLIGHT;
            }
            break;
        case CKEnemyLeap::LEAP_FLIGHT:
        case CKEnemyLeap::LEAP_LANDING: {
            // The two inner control points stand above the ends at this height, and the curve
            // stays below it: between ends at height 0 with a leap height of 2, its middle is at
            // 1.5.
            const float fApex = std::fmax(leap.m_Start.y, leap.m_End.y) + m_fLeapHeight;
            // A flight of no duration (no length, or no time per unit) lands at once.
            const float fDuration = m_fFlightTimeScale * leap.m_fLength;
            const float fStep = fDuration > 0.0f ? a_fDt / fDuration : 1.0f;
            leap.m_fTimer = std::fmin(leap.m_fTimer + fStep, 1.0f);
            if (!(leap.m_fTimer >= 0.0f)) leap.m_fTimer = 1.0f;
            const CVector3 rise{leap.m_Start.x, fApex, leap.m_Start.z};
            const CVector3 fall{leap.m_End.x, fApex, leap.m_End.z};
            EvalCubicBezier(a_pPosition, &leap.m_Start, &rise, &fall, &leap.m_End, leap.m_fTimer);
            // Landing shares this case and goes on along the same curve; the fraction changes what
            // is reported, not the path.
            if (leap.m_fTimer < m_fLandingFraction) {
                m_ui32MoveState = MOVE_FLIGHT;
            } else {
                leap.m_ui8State = CKEnemyLeap::LEAP_LANDING;
                m_ui32MoveState = MOVE_LANDING;
            }
            // The exact comparison works because the timer is capped at 1. The enemy is then at
            // the end point, and the landing state just set is replaced within the same call.
            if (leap.m_fTimer == 1.0f) {
                leap.m_fTimer = 0.0f;
                if (m_fRecoveryTime > 0.0f) {
                    leap.m_ui8State = CKEnemyLeap::LEAP_RECOVERY;
                    m_ui32MoveState = MOVE_RECOVERY;
                } else {
                    leap.m_ui8State = CKEnemyLeap::LEAP_START;
                    m_ui32MoveState = MOVE_IDLE;
                }
            }
            break;
        }
        case CKEnemyLeap::LEAP_RECOVERY:
            // The position is left alone during recovery. Once the record is back at LEAP_START, a
            // further call begins a new leap.
            leap.m_fTimer += a_fDt;
            if (leap.m_fTimer >= m_fRecoveryTime) {
                leap.m_fTimer = 0.0f;
                leap.m_ui8State = CKEnemyLeap::LEAP_START;
                m_ui32MoveState = MOVE_IDLE;
            } else {
                m_ui32MoveState = MOVE_RECOVERY;
            }
            break;
        default:
            // A record the hook never set: start over.
            leap.m_ui8State = CKEnemyLeap::LEAP_START;
            leap.m_fTimer = 0.0f;
            m_ui32MoveState = MOVE_IDLE;
            break;
    }
    m_fAnimFactor = AnimationFactor(m_ui32MoveState, 0.0f, leap.m_fLength);

    // Face the leap's direction, the shorter way round at the slow turn rate.
    const float fDx = leap.m_End.x - leap.m_Start.x, fDz = leap.m_End.z - leap.m_Start.z;
    const float fLength = FastSqrt(fDx * fDx + fDz * fDz);
    if (fLength > 0.0f) {
        // The clamp keeps rounding from handing acos a value outside -1 to 1, which would give
        // NaN. acos covers 0 to pi, so a leap toward -x is mirrored: dx -1, dz 0 gives 2 pi - pi/2
        // = 3 pi/2.
        const float fZ = std::fmax(-1.0f, std::fmin(1.0f, fDz / fLength));
        const float fDesired = fDx < 0.0f ? kTwoPi - std::acos(fZ) : std::acos(fZ);
        float fDelta = fDesired - *a_pfHeading;
        // One correction is enough for two headings within a turn: from 6.0 to 0.2 the difference
        // of -5.8 becomes about 0.48, a short turn up through 2 pi.
        if (fDelta > kPi)
            fDelta -= kTwoPi;
        else if (fDelta < -kPi)
            fDelta += kTwoPi;
        const float fStep = std::fmax(m_fSlowTurnRate * a_fDt, 0.0f);
        if (std::fabs(fDelta) < fStep)
            *a_pfHeading = fDesired;
        else
            *a_pfHeading += fDelta < 0.0f ? -fStep : fStep;
        if (*a_pfHeading >= kTwoPi)
            *a_pfHeading -= kTwoPi;
        else if (*a_pfHeading < 0.0f)
            *a_pfHeading += kTwoPi;
    }
    a_pFollower->MoveToNode(a_pTarget, -1);
    a_pFollower->Step(a_pPosition);
}
