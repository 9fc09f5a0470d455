/*
 * Turns movement parameters from the level into an enemy's motion. A record is read and checked
 * aside, then written to the fields through one table that also gives the order for saving. Steer
 * blends wall, separation and seek pushes into one steering vector, directs the path follower,
 * picks a target speed and a turning mode, then turns the heading and moves the position. It
 * leaves a movement state and an animation factor that match the step. A leap, when one is due,
 * replaces all of this for the call.
 */
#include "enemies/components/CKHkMoveCpnt.h"

#include <cmath>
#include <initializer_list>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/PFStatus.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKHkMoveCpnt);

// The place in this table is the place in the record. Reordering it changes the data format and
// breaks the divisor indices 2, 3, 4 and 26 tested in ReadRecordValues.
float CKHkMoveCpnt::* const CKHkMoveCpnt::kRecordFields[kRecordValueCount] = {
    &CKHkMoveCpnt::m_fBodyRadius,       &CKHkMoveCpnt::m_fAvoidanceRadius,    &CKHkMoveCpnt::m_fWalkRefSpeed,
    &CKHkMoveCpnt::m_fRunRefSpeed,      &CKHkMoveCpnt::m_fStrafeRefSpeed,     &CKHkMoveCpnt::m_fFastSpeed,
    &CKHkMoveCpnt::m_fNormalSpeed,      &CKHkMoveCpnt::m_fSlowSpeed,          &CKHkMoveCpnt::m_fFastAccel,
    &CKHkMoveCpnt::m_fNormalAccel,      &CKHkMoveCpnt::m_fSlowAccel,          &CKHkMoveCpnt::m_fFastTurnRate,
    &CKHkMoveCpnt::m_fNormalTurnRate,   &CKHkMoveCpnt::m_fSlowTurnRate,       &CKHkMoveCpnt::m_fMoveThreshold,
    &CKHkMoveCpnt::m_fFullSpeedThreshold, &CKHkMoveCpnt::m_fForwardTurnLimit, &CKHkMoveCpnt::m_fStrafeTurnLimit,
    &CKHkMoveCpnt::m_fArrivalRadius,    &CKHkMoveCpnt::m_fRunDistance,        &CKHkMoveCpnt::m_fRepathDistance,
    &CKHkMoveCpnt::m_fWallWeight,       &CKHkMoveCpnt::m_fSeparationWeight,   &CKHkMoveCpnt::m_fSeekWeight,
    &CKHkMoveCpnt::m_fTakeOffTime,      &CKHkMoveCpnt::m_fRecoveryTime,       &CKHkMoveCpnt::m_fFlightTimeScale,
    &CKHkMoveCpnt::m_fLeapHeight,       &CKHkMoveCpnt::m_fLandingFraction,
};

namespace {

// Speeds a little above a speed level still count as that level.
constexpr float kSteerSpeedMargin = 0.05f;
// Below this steering strength a wall push may ask for a new path.
constexpr float kSteerRepathStrength = 0.5f;

enum ESteerMode { STEER_MODE_FORWARD, STEER_MODE_STRAFE, STEER_MODE_STEER };

// The heading of a horizontal direction: from +z toward +x, in [0, 2 pi); 0 for none.
float SteerHeadingOf(float a_fX, float a_fZ) {
    const float fLength = FastSqrt(a_fX * a_fX + a_fZ * a_fZ);
    if (!(fLength > 0.0f)) return 0.0f;
    const float fZ = a_fZ / fLength;
    // Rounding can carry the quotient just past 1 or -1, where acos gives NaN.
    if (fZ > 1.0f) return 0.0f;
    if (fZ < -1.0f) return kPi;
    const float fAngle = std::acos(fZ);
    // acos covers only 0 to pi, so a negative x is mirrored into the other half: for (-1, 0) acos
    // gives pi/2 and the heading is 3 pi/2.
    return a_fX < 0.0f ? kTwoPi - fAngle : fAngle;
}

}  // namespace

// ---- record ------------------------------------------------------------------------------

CKHkMoveCpnt::CKHkMoveCpnt() : m_ui32MoveState(MOVE_IDLE), m_fAnimFactor(1.0f), m_SpeedCtrl{0.0f, 0.0f, 0.0f} {
    for (const auto pField : kRecordFields) this->*pField = 0.0f;
}

bool CKHkMoveCpnt::ReadRecordValues(CKStream* a_pStream, const char* a_szRecord, float a_afOut[kRecordValueCount]) {
    if (!a_pStream->ReadF32s(a_afOut, kRecordValueCount)) {
        RefuseRecord(a_pStream, a_szRecord, "the movement parameters are cut short");
        return false;
    }
    for (uint32_t i = 0; i < kRecordValueCount; ++i) {
        if (!std::isfinite(a_afOut[i])) {
            RefuseRecord(a_pStream, a_szRecord, "movement parameter %u is not a finite number", i + 1);
            return false;
        }
    }
    // The walk, run and strafe reference speeds and the flight's time scale divide the
    // animation's pace.
    for (const uint32_t i : {2u, 3u, 4u, 26u}) {
        if (!(a_afOut[i] > 0.0f)) {
            RefuseRecord(a_pStream, a_szRecord, "movement parameter %u, a divisor, is not above 0", i + 1);
            return false;
        }
    }
    return true;
}

void CKHkMoveCpnt::SetRecordValues(const float a_afValues[kRecordValueCount]) {
    for (uint32_t i = 0; i < kRecordValueCount; ++i)
        this->*kRecordFields[i] = a_afValues[i];
    // The old state and factor were worked out from the old parameters, so both start afresh.
    m_ui32MoveState = MOVE_IDLE;
    m_fAnimFactor = 1.0f;
}

int CKHkMoveCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    float afValues[kRecordValueCount];
    if (!ReadRecordValues(a_pStream, "movement parameters", afValues)) return kSceneLoadFailed;
    SetRecordValues(afValues);
    return 1;
}

int CKHkMoveCpnt::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    for (const auto pField : kRecordFields) a_pStream->WriteF32(this->*pField);
    return 1;
}

// ---- steering ----------------------------------------------------------------------------

uint32_t CKHkMoveCpnt::GetStrafeState(float a_fDesired, float a_fHeading) {
    // The limits are 45, 135, 225 and 315 degrees in radians, which puts four quarters round the
    // heading. Past 225 degrees the plain difference runs the long way round, so the sides swap:
    // desired 6.0 against heading 1.0 differs by 5.0 and gives MOVE_STRAFE_MINUS, although desired
    // is the larger.
    static constexpr float kBands[4] = {0.7853982f, 2.3561945f, 3.926991f, 5.4977875f};
    const bool bAbove = a_fDesired > a_fHeading;
    const float fDelta = bAbove ? a_fDesired - a_fHeading : a_fHeading - a_fDesired;
    if (fDelta < kBands[0]) return MOVE_STRAFE_AHEAD;
    if (fDelta < kBands[1]) return bAbove ? MOVE_STRAFE_PLUS : MOVE_STRAFE_MINUS;
    if (fDelta < kBands[2]) return MOVE_STRAFE_BACK;
    if (fDelta < kBands[3]) return bAbove ? MOVE_STRAFE_MINUS : MOVE_STRAFE_PLUS;
    return MOVE_STRAFE_AHEAD;
}

float CKHkMoveCpnt::AnimationFactor(uint32_t a_ui32MoveState, float a_fSpeed, float a_fLeapLength) const {
    // Level data may leave a divisor at 0 (a move the enemy never makes): the animation
    // then plays at its own rate instead of at an infinite one.
    auto ratio = [](float a_fNumerator, float a_fDenominator) {
        if (!(a_fDenominator > 0.0f)) return 1.0f;
        const float fRatio = a_fNumerator / a_fDenominator;
        return std::isfinite(fRatio) ? fRatio : 1.0f;
    };
    switch (a_ui32MoveState) {
        case MOVE_WALK:
            return ratio(a_fSpeed, m_fWalkRefSpeed);
        case MOVE_RUN:
            return ratio(a_fSpeed, m_fRunRefSpeed);
        case MOVE_STRAFE_AHEAD:
        case MOVE_STRAFE_BACK:
        case MOVE_STRAFE_PLUS:
        case MOVE_STRAFE_MINUS:
            return ratio(a_fSpeed, m_fStrafeRefSpeed);
        case MOVE_TAKE_OFF:
            return ratio(1.0f, m_fTakeOffTime);
        case MOVE_FLIGHT:
            // A longer leap plays the flight more slowly: landing fraction 0.5, time scale 0.1 and
            // length 10 multiply to 0.5 and give a factor of 2; length 20 gives 1.
            return ratio(1.0f, m_fLandingFraction * m_fFlightTimeScale * a_fLeapLength);
        case MOVE_RECOVERY:
            return ratio(1.0f, m_fRecoveryTime);
        default:
            return 1.0f;
    }
}

void CKHkMoveCpnt::Steer(CVector3* a_pPosition, float* a_pfHeading, CVector3* a_pVelocity, const CVector3* a_pTarget,
                         const CVector3* a_pFacing, float a_fDt, const CKPFWallTest* a_pPathQuery,
                         const CVector3* a_pSeparation, CKPathFindingCpnt* a_pFollower, uint32_t a_ui32MoveType,
                         CKEnemyLeap* a_pLeap, uint8_t a_ui8Repath) {
    // Copied before the follower is moved further down, so the later tests in this call judge the
    // path by one and the same status.
    const uint32_t ui32Status = a_pFollower->m_ui32Status;
    // A leg end handed out means the follower walks a route; the wall push still runs
    // through a door of one crossing.
    const bool bOnRoute = (ui32Status & PF_LEG_END) != 0;

    CVector3 wall{0.0f, 0.0f, 0.0f};
    if (!bOnRoute || (a_pFollower->m_ui32Flags & CKPathFindingCpnt::kSingleCrossing))
        ComputeWallPush(a_pPosition, &wall, a_pFollower);
    CVector3 separation{0.0f, 0.0f, 0.0f};
    if (a_pSeparation) separation = {a_pSeparation->x, 0.0f, a_pSeparation->z};

    if (a_pLeap) {
        // A leap past its start state goes on whatever the path says. A new one needs a route and
        // a path status that is neither door nor unknown.
        bool bLeap = a_pLeap->m_ui8State != CKEnemyLeap::LEAP_START;
        if (!bLeap && bOnRoute) {
            const CKPFWallTest noQuery{0.0f, 0.0f};
            const uint32_t ui32Way = a_pFollower->GetPathStatus(a_pPathQuery ? a_pPathQuery : &noQuery);
            bLeap = ui32Way != CKPathFindingCpnt::kWayDoor && ui32Way != CKPathFindingCpnt::kWayUnknown;
        }
        if (bLeap) {
            // The leap has this call to itself: the follower update and the speed control below
            // are skipped, and no walking velocity is carried out of it.
            Leap(a_pPosition, a_pfHeading, a_pTarget, a_fDt, a_pFollower, a_pLeap);
            *a_pVelocity = {0.0f, 0.0f, 0.0f};
            return;
        }
    }

    // A follower that has arrived counts as on a path only while it is busy. Off a path the seek
    // goes straight for the target.
    const bool bOnPath = (ui32Status & PF_OK) && !(ui32Status & PF_FAILED) &&
                         (!(ui32Status & PF_ARRIVED) || (ui32Status & PF_BUSY));
    const CVector3 seek = bOnPath ? *a_pFollower->GetSteeringPoint() : *a_pTarget;
    CVector3 seekPush{seek.x - a_pPosition->x, 0.0f, seek.z - a_pPosition->z};
    const float fDistance = LengthXZ(seekPush);
    const bool bInArrival = fDistance <= m_fArrivalRadius;
    if (fDistance == 0.0f) {
        seekPush = {0.0f, 0.0f, 0.0f};
    } else {
        // Off a path the seek shrinks linearly inside the arrival radius.
        const float fDivisor = (!bOnPath && bInArrival) ? m_fArrivalRadius : fDistance;
        // With an arrival radius of 2 and a target 1 away, the push has length 0.5 off a path and
        // 1 on it. The divisor cannot be 0, since a radius that holds a distance above 0 is itself
        // above 0.
        Vector3ScaleInPlace(&seekPush, 1.0f / fDivisor);
    }
    if (bOnPath && fDistance < m_fArrivalRadius) separation = {0.0f, 0.0f, 0.0f};

    CVector3 steering{m_fWallWeight * wall.x + m_fSeparationWeight * separation.x + m_fSeekWeight * seekPush.x, 0.0f,
                      m_fWallWeight * wall.z + m_fSeparationWeight * separation.z + m_fSeekWeight * seekPush.z};
    float fStrength = LengthXZ(steering);
    if (fStrength > 1.0f) {
        Vector3ScaleInPlace(&steering, 1.0f / fStrength);
        fStrength = 1.0f;
    }

    // The follower keeps heading for the target while it walks, or when the walls hold
    // the enemy back far from it; otherwise it rests at the enemy.
    const bool bWall = !IsZero(wall);
    // An arrived follower whose enemy is pushed by a wall but meets none of these conditions falls
    // through both branches and keeps its goal.
    if (!(ui32Status & PF_ARRIVED) || bOnRoute ||
        (fStrength < kSteerRepathStrength && bWall && fDistance > m_fRepathDistance) || a_ui8Repath == 1) {
        a_pFollower->MoveToNode(a_pTarget, -1);
        a_pFollower->Step(a_pPosition);
    } else if (!bWall) {
        a_pFollower->MoveToNode(a_pPosition, -1);
        if (a_pFollower->m_ui8Slot != CKPathFindingCpnt::kNoSlot) a_pFollower->Stop();
    }

    const float fSpeed = Vector3Length(a_pVelocity);
    // No steering at all wants no turn: the heading stays.
    float fDesired = IsZero(steering) ? *a_pfHeading : SteerHeadingOf(steering.x, steering.z);
    float fTurn = std::fabs(fDesired - *a_pfHeading);
    // The shorter way round is at most pi: headings 0.2 and 6.2 differ by 6.0, which becomes about
    // 0.28.
    if (fTurn > kPi) fTurn = kTwoPi - fTurn;

    float fTarget = 0.0f, fRate = m_fSlowAccel, fTurnRate = m_fSlowTurnRate;
    ESteerMode eMode = STEER_MODE_STEER;
    const bool bMoves = fStrength > m_fMoveThreshold;
    const bool bFull = fStrength > m_fFullSpeedThreshold;
    auto forward = [&](float a_fRate, float a_fTurnRate) {
        if (fTurn > m_fForwardTurnLimit) fTarget = m_fSlowSpeed;
        eMode = STEER_MODE_FORWARD;
        fRate = a_fRate;
        fTurnRate = a_fTurnRate;
    };
    if (a_ui32MoveType == MOVE_TYPE_NORMAL) {
        fTarget = bFull ? m_fNormalSpeed : (bMoves ? m_fSlowSpeed : 0.0f);
        // The present speed picks the mode. With a slow speed of 2, a normal mover strafes up to
        // 2.05 and goes forward above it; at exactly 0 it stays in STEER_MODE_STEER and sets off
        // with the slow rates.
        if (fSpeed <= m_fSlowSpeed + kSteerSpeedMargin) {
            if (fSpeed > 0.0f) {
                if (fTurn > m_fStrafeTurnLimit && fTarget == m_fNormalSpeed) fTarget = m_fSlowSpeed;
                eMode = STEER_MODE_STRAFE;
            }
        } else {
            forward(m_fNormalAccel, m_fNormalTurnRate);
        }
    } else if (a_ui32MoveType == MOVE_TYPE_FAST) {
        // The distance is to the seek point, which on a path is the steering point and not the
        // final target.
        fTarget = bFull ? (fDistance <= m_fRunDistance ? m_fNormalSpeed : m_fFastSpeed) : (bMoves ? m_fSlowSpeed : 0.0f);
        // Three bands: up to the slow speed it starts or strafes with the fast rates, up to the
        // normal speed it goes forward with the normal rates, and above that with the fast ones.
        if (fSpeed <= m_fNormalSpeed + kSteerSpeedMargin) {
            if (fSpeed > m_fSlowSpeed + kSteerSpeedMargin) {
                forward(m_fNormalAccel, m_fNormalTurnRate);
            } else {
                fRate = m_fFastAccel;
                fTurnRate = m_fFastTurnRate;
                if (fSpeed > 0.0f) {
                    if (fTurn > m_fStrafeTurnLimit && fTarget == m_fFastSpeed) fTarget = m_fSlowSpeed;
                    eMode = STEER_MODE_STRAFE;
                }
            }
        } else {
            forward(m_fFastAccel, m_fFastTurnRate);
        }
    } else {
        // The slow type, and the one the hook falls back on for a type it does not know.
        fTarget = bMoves ? m_fSlowSpeed : 0.0f;
        if (fSpeed > 0.0f) eMode = STEER_MODE_STRAFE;
    }

    CVector3 direction = steering;
    uint32_t ui32State = MOVE_IDLE;
    switch (eMode) {
        case STEER_MODE_FORWARD:
            // A forward mover goes where it faces, not where the steering points; the steering
            // bends its way only through the turn below, which shows in the direction of the next
            // call.
            direction = {std::sin(*a_pfHeading), 0.0f, std::cos(*a_pfHeading)};
            ui32State = fSpeed <= m_fNormalSpeed ? MOVE_WALK : MOVE_RUN;
            break;
        case STEER_MODE_STRAFE:
            // Close to the target and off a path, the enemy turns to the given facing while it
            // still moves along the steering direction.
            if (!bOnPath && bInArrival && a_pFacing) fDesired = SteerHeadingOf(a_pFacing->x, a_pFacing->z);
            Vector3Normalize(&direction);
            ui32State = GetStrafeState(fDesired, *a_pfHeading);
            break;
        case STEER_MODE_STEER:
            if (!bOnPath && a_pFacing) fDesired = SteerHeadingOf(a_pFacing->x, a_pFacing->z);
            if (fStrength > 0.0f) Vector3Normalize(&direction);
            ui32State = MOVE_STEER;
            break;
    }

    // Turn the shorter way round at the mode's rate; a turn rate below 0 does not turn.
    const bool bStops = fStrength < m_fMoveThreshold;
    // Idle needs the heading to be reached as well: an enemy that stops but is still turning keeps
    // its moving state until the turn is done.
    if (fDesired == *a_pfHeading) {
        if (bStops) ui32State = MOVE_IDLE;
    } else {
        // From heading 6.0 to 0.5 the raw difference of -5.5 becomes about 0.78, a short turn
        // through 2 pi.
        float fDelta = fDesired - *a_pfHeading;
        if (fDelta > kPi)
            fDelta -= kTwoPi;
        else if (fDelta < -kPi)
            fDelta += kTwoPi;
        const float fStep = std::fmax(fTurnRate * a_fDt, 0.0f);
        // Taking the goal itself when less than a step is left keeps the heading from swinging
        // about it.
        if (std::fabs(fDelta) < fStep) {
            *a_pfHeading = fDesired;
            if (bStops) ui32State = MOVE_IDLE;
        } else {
            *a_pfHeading += fDelta < 0.0f ? -fStep : fStep;
        }
        // Brings the heading back into [0, 2 pi), which the turn sums and GetStrafeState count on.
        // One correction is enough, as a step taken here is at most pi.
        if (*a_pfHeading >= kTwoPi)
            *a_pfHeading -= kTwoPi;
        else if (*a_pfHeading < 0.0f)
            *a_pfHeading += kTwoPi;
    }

    float fNewSpeed = 0.0f;
    if (!(fStrength > 0.0f) || (fTarget == 0.0f && IsZero(*a_pVelocity))) {
        *a_pVelocity = {0.0f, 0.0f, 0.0f};
        m_SpeedCtrl = {0.0f, fRate, 0.0f};
    } else {
        // A rate below 0 would drive the speed away from its target without end.
        m_SpeedCtrl.m_fTarget = fTarget;
        m_SpeedCtrl.m_fSpeed = std::fmax(fRate, 0.0f);
        // Velocity against or square to the new direction counts as speed 0, so a reversal builds
        // up from rest instead of carrying the old speed the other way.
        m_SpeedCtrl.m_fValue = Vector3Dot(a_pVelocity, &direction) > 0.0f ? fSpeed : 0.0f;
        fNewSpeed = m_SpeedCtrl.Update(a_fDt);
        Vector3AddScaledInPlace(a_pPosition, &direction, fNewSpeed * a_fDt);
        Vector3Scale(a_pVelocity, &direction, fNewSpeed);
    }
    m_ui32MoveState = ui32State;
    // Uses the speed just reached, not the one the call began with. The leap length is 0 because a
    // leap has returned earlier.
    m_fAnimFactor = AnimationFactor(ui32State, fNewSpeed, 0.0f);
}
