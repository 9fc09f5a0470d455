// The movable character's seven states and the movement they share: the state choice,
// the wander, flight, path walk, idle, flight from watched nodes, reaction to a touch and
// the leader follow, and the checks every proposed step goes through.
#include <algorithm>
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/CKRandom15.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/characters/CKPathStepCpnt.h"
#include "graphics/scene/CNode.h"

namespace {
constexpr float kHalfTurn = 3.1415927f;
constexpr float kTurn = 6.2831855f;
const CVector3 kWorldUp = {0.0f, 1.0f, 0.0f};

}  // namespace

// Headings grow from +Z toward -X, the inverse of the {-sin, 0, cos} facing that the turning
// methods build. The arc cosine covers only half the circle, so a positive x is mirrored: for (1,
// 0, 0) acos gives a quarter turn, the result is three quarters of a turn, and -sin of that is 1
// again. The y component is ignored.
float CKHkMovableCharacter::HeadingOf(const CVector3* a_pV) {
    // Rounding can push a normalised z just past 1 or -1, where acos would return NaN.
    if (a_pV->z >= 1.0f) return 0.0f;
    if (a_pV->z <= -1.0f) return kHalfTurn;
    float a = std::acos(a_pV->z);
    if (a_pV->x > 0.0f) a = kTurn - a;
    if (a >= kTurn) a -= kTurn;
    if (a < 0.0f) a += kTurn;
    return a;
}

// ---------------------------------------------------------------- choice

uint8_t CKHkMovableCharacter::SelectState() {
    // The first match wins, so the order of the tests is the priority: leader, touch, flight,
    // idle, then plain movement. An alert rules out the reaction to a touch, and an alerted
    // character standing outside its area does not flee but falls through to the later choices.
    if (m_ui32Run & kLeaderNear) return STATE_FOLLOW;
    if (!(m_ui32Run & kAlerted) && (m_ui32Behaviour & kReactsMask) && (m_ui32Run & kTouched)) return STATE_REACT;
    if ((m_ui32Behaviour & kWatches) && (m_ui32Run & kAlerted)) {
        const CVector3 p0 = GetPosition();
        if (!HasArea() || InsideCorners(&p0, true)) return STATE_FLEE;
    }
    if ((m_ui32Behaviour & kRandomStops) && (m_ui32Run & kIdleRequested)) return STATE_IDLE;
    if (m_pPath) return STATE_PATH_WALK;
    return (m_ui32Behaviour & kWalksOnGround) ? STATE_WANDER : STATE_FLY;
}

// ---------------------------------------------------------------- turning

bool CKHkMovableCharacter::TurnToward(const CVector3* a_pDirection, const CVector3* a_pUp) {
    CVector3 d = {std::clamp(a_pDirection->x, -1.0f, 1.0f), std::clamp(a_pDirection->y, -1.0f, 1.0f),
                  std::clamp(a_pDirection->z, -1.0f, 1.0f)};
    m_Heading.m_fTargetAngle = HeadingOf(&d);
    // The heading advances even when there is no node to turn, so the result below depends on
    // m_Heading alone.
    const float v = m_Heading.Update(Dt());
    const CVector3 facing = {-std::sin(v), 0.0f, std::cos(v)};
    if (m_pNode && m_pNode->GetFrame()) m_pNode->AlignUpRight(a_pUp, &facing);
    // The comparison is exact: the turn counts as done only in a frame where the updated angle
    // equals the target, and callers repeat the call each frame until then.
    return v == m_Heading.m_fTargetAngle;
}

// Writes the facing straight into the matrix where TurnToward uses AlignUpRight, so the up and
// position rows keep their values. It does not report the end of the turn; StateFlee compares the
// two angles of m_Heading for that.
void CKHkMovableCharacter::TurnTowardFlat(const CVector3* a_pDirection) {
    CVector3 d = {std::clamp(a_pDirection->x, -1.0f, 1.0f), std::clamp(a_pDirection->y, -1.0f, 1.0f),
                  std::clamp(a_pDirection->z, -1.0f, 1.0f)};
    m_Heading.m_fTargetAngle = HeadingOf(&d);
    const float v = m_Heading.Update(Dt());
    if (!m_pNode || !m_pNode->GetFrame()) return;
    CMatrix* pM = m_pNode->GetModellingMatrix();
    pM->m_At = {-std::sin(v), 0.0f, std::cos(v)};
    pM->m_Right = {std::cos(v), 0.0f, std::sin(v)};
    pM->m_ui32Flags &= ~CMatrix::kTypeMask;
    m_pNode->MarkChanged();
}

void CKHkMovableCharacter::GetAvoidDirection(CVector3* a_pDirection) {
    if (GetState() == STATE_FLEE) {
        const float c = std::cos(0.1f), s = std::sin(0.1f);
        const CVector3 d = *a_pDirection;
        *a_pDirection = {d.x * c - d.z * s, d.y, d.x * s + d.z * c};
        return;
    }
    // The blend is reset only while no refusal is flagged. The step checks therefore call this
    // before they raise their own flag.
    if (!(m_ui32Run & (kBlocked | kOffNavigation | kOutsideArea))) m_fWanderBlend = 0.4f;
    const CVector3 at = GetRow(2), right = GetRow(0);
    const float b = m_fWanderBlend;
    *a_pDirection = {((1.0f - b) * at.x + b * right.x) * 0.5f, 0.0f, ((1.0f - b) * at.z + b * right.z) * 0.5f};
}

// ---------------------------------------------------------------- targets

void CKHkMovableCharacter::ChooseWanderTarget(const CVector3* a_pDirection) {
    // The turn is drawn evenly to both sides: a draw of 0.75 gives a factor of -0.5, half the
    // largest turn to one side.
    const float a = (1.0f - 2.0f * Random()) * m_afValues[V_MAX_TURN];
    const float fLength = m_afValues[V_MIN_WANDER] + Random() * (m_afValues[V_MAX_WANDER] - m_afValues[V_MIN_WANDER]);
    const CVector3 p0 = GetPosition();
    const CVector3 d = *a_pDirection;
    m_WanderTarget =
        p0 + CVector3{d.x * std::cos(a) - d.z * std::sin(a), 0.0f, d.x * std::sin(a) + d.z * std::cos(a)} * fLength;
    CVector3 direction = d;
    if (!(m_ui32Behaviour & kWalksOnGround)) {
        // The height range is limited by both the area's height and the margin. With no positive
        // range the target keeps the present height, and ClampFlyingTarget has the last word on it
        // either way.
        const float m = std::min(m_AreaMax.y - m_AreaMin.y, m_fAreaMargin);
        if (m > 0.0f) m_WanderTarget.y = (1.0f - 2.0f * Random()) * m * 0.5f;
        ClampFlyingTarget(&direction);
    } else {
        KeepTargetInArea(&direction);
    }
}

// A target outside the area is replaced by a point along the avoid direction, which also
// overwrites the caller's direction. The replacement is not tested again, and since that direction
// is shorter than 1 it usually lies closer than V_MIN_WANDER.
void CKHkMovableCharacter::KeepTargetInArea(CVector3* a_pDirection) {
    if (!HasArea() || InsideCorners(&m_WanderTarget, false)) return;
    GetAvoidDirection(a_pDirection);
    m_WanderTarget = GetPosition() + *a_pDirection * m_afValues[V_MIN_WANDER];
}

// Moves a target outside the box onto the edge it crossed and shifts its other coordinate by the
// margin, measured from the present position, so the flier slides along the edge. With x and z
// from 0 to 100, a margin of 10 and the flier at (90, 70), a target at x = 120 becomes (100, 60).
void CKHkMovableCharacter::ClampFlyingTarget(const CVector3* a_pDirection) {
    CVector3& t = m_WanderTarget;
    // std::clamp needs a lower bound no greater than the upper one; the max keeps that true if the
    // two heights are reversed.
    t.y = std::clamp(t.y, m_AreaMin.y, std::max(m_AreaMin.y, m_AreaMax.y));
    // Without an area there is no box to keep the target in.
    if (!HasArea()) return;
    const CVector3 p0 = GetPosition();
    const float g = m_fAreaMargin;
    const CVector3 c = (m_Corner1 + m_Corner2) * 0.5f;
    // Used only when the target is outside on both axes: the axis the direction leans along is
    // pinned to its edge, and the other moves away from its own edge.
    const bool bXFirst = std::fabs(a_pDirection->x) > std::fabs(a_pDirection->z);
    const bool bLowX = t.x < m_AreaMin.x, bHighX = t.x > m_AreaMax.x;
    const bool bLowZ = t.z < m_AreaMin.z, bHighZ = t.z > m_AreaMax.z;
    // With one axis outside, the free coordinate moves toward the centre of the area, so the new
    // target does not lead into a corner.
    const float zRule = p0.z < c.z ? p0.z + g : p0.z - g;
    const float xRule = p0.x < c.x ? p0.x + g : p0.x - g;
    if (bLowX && bLowZ) {
        if (bXFirst) t.x = m_AreaMin.x, t.z = p0.z + g; else t.x = p0.x + g, t.z = m_AreaMin.z;
    } else if (bHighX && bHighZ) {
        if (bXFirst) t.x = m_AreaMax.x, t.z = p0.z - g; else t.x = p0.x - g, t.z = m_AreaMax.z;
    } else if (bLowX && bHighZ) {
        if (bXFirst) t.x = m_AreaMin.x, t.z = p0.z - g; else t.x = p0.x + g, t.z = m_AreaMax.z;
    } else if (bHighX && bLowZ) {
        if (bXFirst) t.x = m_AreaMax.x, t.z = p0.z + g; else t.x = p0.x - g, t.z = m_AreaMin.z;
    } else if (bLowX) {
        t.x = m_AreaMin.x, t.z = zRule;
    } else if (bHighX) {
        t.x = m_AreaMax.x, t.z = zRule;
    } else if (bLowZ) {
        t.x = xRule, t.z = m_AreaMin.z;
    } else if (bHighZ) {
        t.x = xRule, t.z = m_AreaMax.z;
    }
}

// ---------------------------------------------------------------- step checks

bool CKHkMovableCharacter::KeepInArea(CVector3* a_pP, CVector3* a_pD) {
    // True lets the step go on to the next check. On a refusal the proposed point is put back to
    // the present position and the direction becomes the avoid direction.
    if (!HasArea()) return true;
    if (InsideCorners(a_pP, false)) {
        m_ui32Run &= ~kOutsideArea;
        return true;
    }
    GetAvoidDirection(a_pD);
    m_ui32Run |= kOutsideArea;
    // Dropping the alert ends a flight at the border, and dropping the other two cancels a stop
    // decision made for a target that is being given up.
    m_ui32Run &= ~(kAlerted | kDecisionTaken | kIdleRequested);
    // Setting the value as well as the target stops the character at once instead of letting it
    // slow down over several frames.
    m_Speed.m_fTarget = m_Speed.m_fValue = 0.0f;
    *a_pP = GetPosition();
    return false;
}

bool CKHkMovableCharacter::KeepOnNavigation(CVector3* a_pP, CVector3* a_pD) {
    // The same behaviour bit means walking back and forth when a path is set, so path walkers are
    // never tested against the navigation data.
    if (!(m_ui32Behaviour & kStayOnNavOrBackAndForth) || m_pPath) return true;
    int16_t i16Node = m_i16NavNode;
    // The search gets the node of the last successful lookup and hands back the new one. A point
    // that cannot be located is let through, and the stored node stays as it was.
    if (!srv_pathfinding::Locate(a_pP, &i16Node)) return true;
    m_i16NavNode = i16Node;
    const uint32_t ui32Mover = 2u | CKSrvPathFindingInterface::kMoverHonourBlocked;
    if (srv_pathfinding::IsCellPassable(a_pP, i16Node, ui32Mover)) {
        m_ui32Run &= ~kOffNavigation;
        return true;
    }
    GetAvoidDirection(a_pD);
    m_ui32Run |= kOffNavigation;
    m_ui32Run &= ~(kAlerted | kDecisionTaken | kIdleRequested);
    *a_pP = GetPosition();
    return false;
}

void CKHkMovableCharacter::MoveWithCollision(CVector3* a_pP, CVector3* a_pD) {
    const CVector3 from = GetPosition();
    const float r = m_afValues[V_RADIUS];
    CVector3 correction;
    // The cylinder is twice as high as its radius. Results other than 2 and 3 leave the proposed
    // point and the direction as they are.
    const int iResult = srv_collision::MoveCylinder(&from, a_pP, r, 2.0f * r, &correction);
    if (iResult == 2 || iResult == 3) {
        *a_pP = *a_pP + correction;
        GetAvoidDirection(a_pD);
        m_ui32Run |= kBlocked;
        m_ui32Run &= ~(kAlerted | kDecisionTaken | kIdleRequested);
    }
}

// Puts the proposed point on the ground beneath it and returns the up vector to stand with. A
// refusal restores the present position and leaves the caller's up vector unchanged.
void CKHkMovableCharacter::FollowGround(CVector3* a_pP, CVector3* a_pD, CVector3* a_pUp) {
    m_ui32Run |= kGroundQueried;
    srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, a_pP, 1);
    const int32_t i32State = m_GroundContact.m_i32State;
    auto refuse = [&] {
        *a_pP = GetPosition();
        GetAvoidDirection(a_pD);
        m_ui32Run |= kBlocked;
        m_ui32Run &= ~(kAlerted | kDecisionTaken | kIdleRequested);
    };
    // This depends on the order of the contact states: every state from STATE_CLIMB upward refuses
    // the step. Only a total lack of ground also takes the shadow away.
    if (i32State >= CKGroundContact::STATE_CLIMB) {
        refuse();
        if (i32State == CKGroundContact::STATE_NO_GROUND) RemoveShadow();
        return;
    }
    // The shadow is taken before the height test, so a step refused for its height still updates
    // it.
    TakeShadowFromContact();
    CVector3 point;
    m_GroundContact.GetWorldPoint(&point);
    // The limit holds for rises and drops alike: with a tolerance of 0.5, a point at height 2.0
    // over ground at 1.2 is refused because the gap is 0.8.
    if (std::fabs(a_pP->y - point.y) > m_afValues[V_SNAP_TOLERANCE]) {
        refuse();
        return;
    }
    m_ui32Run &= ~kBlocked;
    *a_pP = point;
    if (m_ui32Behaviour & kKeepsUpright)
        *a_pUp = kWorldUp;
    else
        m_GroundContact.GetWorldNormal(a_pUp);
}

void CKHkMovableCharacter::ApplyStepChecks(CVector3* a_pP, CVector3* a_pD, CVector3* a_pUp) {
    // The order matters: the area and navigation tests can end the checks before any collision
    // query is made, and each later check works on the point the earlier ones left behind.
    if (!KeepInArea(a_pP, a_pD)) return;
    if (!KeepOnNavigation(a_pP, a_pD)) return;
    if (m_ui32Behaviour & kNoGroundOrWalls) {
        // These characters move on a level plane at the height of the first corner, so the shadow
        // is filled in by hand at their own position with no height.
        a_pP->y = m_Corner1.y;
        m_Shadow.m_Position = *a_pP;
        m_Shadow.m_Normal = kWorldUp;
        m_Shadow.m_fHeight = 0.0f;
        return;
    }
    // Walls come before ground because the correction moves the point sideways, and the ground has
    // to be found under the corrected point.
    MoveWithCollision(a_pP, a_pD);
    FollowGround(a_pP, a_pD, a_pUp);
}

void CKHkMovableCharacter::CheckWatchedNodes() {
    // Once alerted, the flee heading stays fixed until some state clears the alert; only then are
    // the nodes looked at again.
    if (!(m_ui32Behaviour & kWatches) || (m_ui32Run & kAlerted)) return;
    const CVector3 p0 = GetPosition();
    const float fAlert2 = m_afValues[V_ALERT_DISTANCE] * m_afValues[V_ALERT_DISTANCE];
    for (CKObject* pObject : m_WatchedNodes) {
        auto* pNode = static_cast<CNode*>(pObject);
        if (!pNode || !pNode->GetFrame()) continue;
        // The difference runs from the watched node to the character, so the heading made from it
        // points away. The loop goes on after a hit, so with several nodes in range the last one
        // in the list sets the heading.
        const CVector3 d = p0 - pNode->GetWorldMatrix()->m_Pos;
        if (LengthSquared(d) > fAlert2) continue;
        m_ui32Run |= kAlerted;
        CVector3 n = d;
        Vector3Normalize(&n);
        n.z = std::clamp(n.z, -1.0f, 1.0f);
        m_fFleeHeading = HeadingOf(&n);
    }
}

// Serves characters whose walk speed is 0. For them V_MIN_WANDER and V_MAX_WANDER are waiting
// times, while ChooseWanderTarget uses the same two values as distances.
void CKHkMovableCharacter::StandStill(bool a_bFleeing) {
    PlayLoop(a_bFleeing ? SOUND_RUN_LOOP : SOUND_WALK_LOOP);
    m_ui8RequestedAnimation = 0;
    if (m_fTimer < 0.0f) {
        // One draw decides both the stop and the wait, so a wait only comes from draws above the
        // stop probability. With a probability of 0.25 and limits of 2 and 6, each new wait is
        // longer than 3.
        const float r = Random();
        if (r <= m_afValues[V_STOP_PROBABILITY])
            m_ui32Run |= kIdleRequested;
        else
            m_fTimer = m_afValues[V_MIN_WANDER] + r * (m_afValues[V_MAX_WANDER] - m_afValues[V_MIN_WANDER]);
    } else {
        m_fTimer -= Dt();
    }
}

// ---------------------------------------------------------------- path

void CKHkMovableCharacter::WalkPath(float a_fSpeed, float a_fAcceleration) {
    // The sign of m_fPathDistance holds the direction: 4 is four units along and going forward, -4
    // is the same place on the way back. The size is worked on as s and b, and the sign is put
    // back at the end.
    const float dt = Dt();
    const float L = srv_collision::GetPathLength(m_pPath);
    bool bBackwards = m_fPathDistance < 0.0f;
    const float s = std::fabs(m_fPathDistance);
    // m_fSpeed is the rate at which the speed value approaches its target, so it takes the
    // acceleration.
    m_Speed.m_fSpeed = a_fAcceleration;
    const float v = m_Speed.Update(dt);
    // The idle request waits until the character has come to rest, so SelectState does not cut the
    // slowing down short.
    if ((m_ui32Run & kStopRequested) && v == 0.0f) m_ui32Run = (m_ui32Run & ~kStopRequested) | kIdleRequested;
    float b = bBackwards ? s - v * dt : s + v * dt;
    CVector3 point, tangent;
    if (b >= L) {
        srv_collision::MovePathTo(m_pPath, L, true, &point, &tangent);
        if (m_ui32Behaviour & kStayOnNavOrBackAndForth) {
            // Turned at the end: stored negative, walked back from the next frame.
            b = -L;
        } else {
            // On a looping path the overshoot carries over: with a length of 10, a step from 9.8
            // to 10.3 goes on at 0.3.
            srv_collision::MovePathTo(m_pPath, 0.0f, false, &point, &tangent);
            b -= L;
        }
    } else if (b <= 0.0f) {
        // Reaching the start on the way back turns the walk forward again.
        bBackwards = false;
        b = 0.0f;
    }
    // The absolute value is needed because b is negative in the frame that turns at the end.
    srv_collision::MovePathTo(m_pPath, std::fabs(b), true, &point, &tangent);
    if (m_ui32Behaviour & kRandomStops) {
        if (m_pPathSteps && m_pPathSteps->m_i32Count > 0) {
            // Counted forward only: a range walked backwards (or turned at the end) is empty.
            m_ui8StopsReached = static_cast<uint8_t>(m_ui8StopsReached + m_pPathSteps->CountStepsInRange(s, b));
            // While fewer stops are released than reached, this holds every frame, so the
            // character is kept at the stop as its speed runs down and walks on only after a
            // release.
            if (m_ui8StopsReleased < m_ui8StopsReached && m_pPathSteps->m_i32Count >= m_ui8StopsReached) {
                // The small offset keeps a stop from being counted twice. A step from 4.9 to 5.1
                // counts a stop at 5.0 and is set to 5.001; the next range starts there and no
                // longer holds 5.0.
                b = m_pPathSteps->m_pfDistances[m_ui8StopsReached - 1] + 0.001f;
                srv_collision::MovePathTo(m_pPath, b, true, &point, &tangent);
                m_ui32Run |= kStopRequested | kDecisionTaken;
            }
        } else if (m_fTimer > 0.0f) {
            m_fTimer -= dt;
        } else if (!(m_ui32Run & (kDecisionTaken | kStopRequested))) {
            // Without listed stops a draw is made each time the wait runs out. A positive draw
            // sets both flags, which blocks more draws until the state is left.
            if (Random() <= m_afValues[V_STOP_PROBABILITY]) {
                m_ui32Run |= kStopRequested | kDecisionTaken;
            } else {
                m_fTimer = RandomBetween(m_afValues[V_MIN_WANDER], m_afValues[V_MAX_WANDER]);
                m_ui32Run &= ~kDecisionTaken;
            }
        }
    }
    // The new target first acts in the next frame's speed update, since this frame's distance is
    // already worked out.
    m_Speed.m_fTarget = (m_ui32Run & kStopRequested) ? 0.0f : a_fSpeed;
    CVector3 up = kWorldUp;
    if (m_ui32Behaviour & kWalksOnGround) {
        m_ui32Run |= kGroundQueried;
        srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, &point, 1);
        // A path walker is not refused for steep or missing ground as in FollowGround. Without
        // ground it keeps the path's own height and just loses its shadow.
        if (m_GroundContact.m_i32State != CKGroundContact::STATE_NO_GROUND) {
            m_GroundContact.GetWorldPoint(&point);
            m_GroundContact.GetWorldNormal(&up);
            TakeShadowFromContact();
        } else {
            RemoveShadow();
        }
    }
    if (bBackwards) {
        m_fPathDistance = -b;
        // The tangent points along the path's forward direction, so it is flipped to make the
        // character face the way it walks.
        tangent = tangent * -1.0f;
    } else {
        m_fPathDistance = b;
    }
    SetPosition(&point);
    if (m_ui32Behaviour & kKeepsUpright) up = kWorldUp;
    if (m_pNode && m_pNode->GetFrame()) m_pNode->AlignUpRight(&up, &tangent);
}

// ---------------------------------------------------------------- follow

bool CKHkMovableCharacter::FollowStep(const CVector3* a_pTarget, CVector3* a_pPoint, CVector3* a_pUp) {
    // Proposes one step toward the target without moving the character; the caller decides whether
    // to use the point. False means there is no usable step, and the point may then be untouched
    // or half worked out.
    if (!m_pFollower) return false;
    // A new route is asked for only when the target has changed, so a leader standing still costs
    // no new search.
    if (!m_bHasFollowTarget || VectorsDiffer(&m_FollowTarget, a_pTarget)) {
        if (!m_pFollower->MoveToNode(a_pTarget, -1)) return false;
        m_FollowTarget = *a_pTarget;
        m_bHasFollowTarget = true;
    }
    *a_pPoint = GetPosition();
    const uint32_t ui32Status = m_pFollower->Step(a_pPoint);
    if (ui32Status & CKPathFollowerInterface::kStatusFailed) return false;
    if (ui32Status & CKPathFollowerInterface::kStatusWalk) {
        const CVector3* pSteer = m_pFollower->GetSteeringPoint();
        // Steering is done in the plane: the waypoint takes the character's own height, and the
        // ground query below sets the real one.
        const CVector3 waypoint = {pSteer->x, a_pPoint->y, pSteer->z};
        if (!VectorsDiffer(&waypoint, a_pPoint)) return false;
        const float dt = Dt();
        m_fFollowSpeed = std::min(m_afValues[V_FOLLOW_MAX_SPEED], m_fFollowSpeed + dt * m_afValues[V_FOLLOW_ACCEL]);
        CVector3 d = waypoint - *a_pPoint;
        const float fDistance = Vector3Length(&d);
        const float fStep = m_fFollowSpeed * dt;
        // A step that would reach or pass the waypoint ends on it. Otherwise it covers a share of
        // the way: a speed of 3 over 0.1 s is 0.3, a quarter of a distance of 1.2.
        if (fStep >= fDistance)
            *a_pPoint = waypoint;
        else
            *a_pPoint = *a_pPoint + d * (fStep / fDistance);
    }
    srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, a_pPoint, 1);
    if (m_GroundContact.m_i32State > CKGroundContact::STATE_SNAP) return false;
    m_GroundContact.GetWorldPoint(a_pPoint);
    TakeShadowFromContact();
    if (m_ui32Behaviour & kKeepsUpright)
        *a_pUp = kWorldUp;
    else
        m_GroundContact.GetWorldNormal(a_pUp);
    return true;
}

bool CKHkMovableCharacter::TurnAlongMove(const CVector3* a_pTarget, const CVector3* a_pUp, bool a_bFlat) {
    // The flag changes what the target means: a point to look at, flattened and made unit length,
    // or a direction used as given.
    CVector3 d = a_bFlat ? FlatXZ(*a_pTarget - GetPosition()) : *a_pTarget;
    if (a_bFlat) Vector3Normalize(&d);
    // A target right at the character's own position gives no direction, so the turn counts as
    // done.
    if (LengthSquared(d) == 0.0f) return true;
    CVector3 at = GetRow(2);
    CVector3 delta = d - at;
    const float fLength = Vector3Length(&delta);
    const float fMax = m_afValues[V_FOLLOW_TURN] * Dt();
    // The facing moves in a straight line toward the wanted direction by at most fMax and is
    // normalised afterwards. With a turn rate of 2 and 0.05 s the limit is 0.1. The length test
    // also avoids dividing by zero when the two already agree.
    at = fLength <= fMax ? d : at + delta * (fMax / fLength);
    if (Vector3Normalize(&at) == 0.0f) at = d;
    CVector3 up = *a_pUp;
    Vector3Normalize(&up);
    if (m_pNode && m_pNode->GetFrame()) m_pNode->LookAlong(&at, &up);
    return NearlyEqual(at, d, 0.02f);
}

// ---------------------------------------------------------------- states

bool CKHkMovableCharacter::WanderPhase(int32_t a_i32Phase) {
    // True is returned only in an update frame of a character that can walk. Entering, leaving and
    // standing are dealt with here, and the calling state then just returns its own number.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (m_afValues[V_WALK_SPEED] == 0.0f) m_fTimer = RandomBetween(m_afValues[V_MIN_WANDER], m_afValues[V_MAX_WANDER]);
        return false;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        m_ui32Run &= ~kDecisionTaken;
        StopSound(SOUND_WALK_LOOP);
        StopSound(SOUND_RUN_LOOP);
        return false;
    }
    m_ui8RequestedAnimation = 1;
    if (m_afValues[V_WALK_SPEED] == 0.0f) {
        StandStill(false);
        return false;
    }
    return true;
}

uint8_t CKHkMovableCharacter::StateWander(int32_t a_i32Phase) {
    if (!WanderPhase(a_i32Phase)) return STATE_WANDER;
    const float dt = Dt();
    const CVector3 p0 = GetPosition();
    CVector3 up = GetRow(1);
    const CVector3 at = GetRow(2);
    const CVector3& T = m_WanderTarget;
    m_Speed.m_fSpeed = m_afValues[V_WALK_ACCEL];
    const float v = m_Speed.m_fValue;
    const float fAccel = m_afValues[V_WALK_ACCEL];
    const CVector3 toTarget0 = T - p0;
    // The threshold is four times the braking distance v * v / (2 * a): at speed 2 and
    // acceleration 4 it is 2 units, while braking takes 0.5. Testing the acceleration first keeps
    // the division from meeting zero.
    if (!(m_ui32Behaviour & kRandomStops) || fAccel <= 0.0f ||
        Vector3Length(&toTarget0) > 2.0f * v * v / fAccel) {
        m_Speed.m_fTarget = m_afValues[V_WALK_SPEED];
    } else if (m_ui32Run & kStopRequested) {
        m_Speed.m_fTarget = 0.0f;
    } else if (!(m_ui32Run & kDecisionTaken)) {
        // The decision flag limits this to one draw per target; without it, a draw in every frame
        // near the target would make a stop almost certain.
        if (Random() <= m_afValues[V_STOP_PROBABILITY]) m_ui32Run |= kStopRequested;
        m_ui32Run |= kDecisionTaken;
    }
    const float fSpeed = m_Speed.Update(dt);
    // The step goes along the present facing, not straight at the target. TurnToward swings the
    // facing round at the end of the frame, so the walk follows a curve.
    CVector3 P = p0 + at * (fSpeed * dt);
    CVector3 D = T - P;
    ApplyStepChecks(&P, &D, &up);
    CVector3 D1 = FlatXZ(D);
    const float l = Vector3Normalize(&D1);
    const CVector3 toTarget = T - P;
    // Both signs must flip, which catches a step that jumps over the target: from an offset of
    // (0.3, -0.2) to one of (-0.1, 0.1).
    const bool bPassed = ((toTarget0.x < 0.0f) != (toTarget.x < 0.0f)) && ((toTarget0.z < 0.0f) != (toTarget.z < 0.0f));
    if (bPassed || l < 0.2f || (m_ui32Run & (kBlocked | kOffNavigation | kOutsideArea))) {
        if (m_ui32Run & (kBlocked | kOffNavigation | kOutsideArea)) {
            // After a refused step D1 holds the avoid direction, so the new target lies one
            // shortest wander away along it.
            m_WanderTarget = p0 + D1 * m_afValues[V_MIN_WANDER];
            KeepTargetInArea(&D1);
        } else {
            if (!(m_ui32Run & kDecisionTaken) && (m_ui32Behaviour & kRandomStops) &&
                Random() <= m_afValues[V_STOP_PROBABILITY])
                m_ui32Run |= kStopRequested;
            // A stop asked for on the way becomes an idle request on arrival, which SelectState
            // can then act on.
            if (m_ui32Run & kStopRequested) m_ui32Run = (m_ui32Run & ~kStopRequested) | kIdleRequested;
            ChooseWanderTarget(&at);
        }
        m_ui32Run &= ~kDecisionTaken;
        // D1 still belongs to the old target and has to be made again before the turn.
        D1 = m_WanderTarget - P;
        Vector3Normalize(&D1);
    }
    SetPosition(&P);
    TurnToward(&D1, &up);
    return STATE_WANDER;
}

uint8_t CKHkMovableCharacter::StateFly(int32_t a_i32Phase) {
    if (!WanderPhase(a_i32Phase)) return STATE_FLY;
    const float dt = Dt();
    const CVector3 p0 = GetPosition();
    const CVector3 at = GetRow(2);
    const CVector3& T = m_WanderTarget;
    m_Speed.m_fSpeed = m_afValues[V_WALK_ACCEL];
    const float v = m_Speed.m_fValue;
    const float fAccel = m_afValues[V_WALK_ACCEL];
    const CVector3 toTarget0 = T - p0;
    if (!(m_ui32Behaviour & kRandomStops) || fAccel <= 0.0f || Vector3Length(&toTarget0) > 2.0f * v * v / fAccel) {
        m_Speed.m_fTarget = m_afValues[V_WALK_SPEED];
    } else if (m_ui32Run & kStopRequested) {
        m_Speed.m_fTarget = 0.0f;
    } else if (!(m_ui32Run & kDecisionTaken)) {
        if (Random() <= m_afValues[V_STOP_PROBABILITY]) m_ui32Run |= kStopRequested;
        m_ui32Run |= kDecisionTaken;
    }
    const float fSpeed = m_Speed.Update(dt);
    CVector3 P = p0 + at * (fSpeed * dt);
    // Height changes at 0.6 of the forward speed and stops at the target's height, so a flier does
    // not bob around it: at speed 5 over 0.1 s it climbs at most 0.3.
    const float fClimb = 0.6f * fSpeed * dt;
    P.y = P.y < T.y ? std::min(T.y, P.y + fClimb) : std::max(T.y, P.y - fClimb);
    CVector3 D1 = FlatXZ(T - P);
    const float l = Vector3Normalize(&D1);
    const CVector3 toTarget = T - P;
    const bool bPassed = ((toTarget0.x < 0.0f) != (toTarget.x < 0.0f)) && ((toTarget0.z < 0.0f) != (toTarget.z < 0.0f));
    // The arrival radius grows with the shortest wander: 0.1 for a wander of 10. The arrival frame
    // only picks a new target and drops the step. Fliers go through no step checks;
    // ClampFlyingTarget bounds their targets instead.
    if (bPassed || l < m_afValues[V_MIN_WANDER] * 0.01f) {
        if (m_ui32Run & kStopRequested) m_ui32Run = (m_ui32Run & ~kStopRequested) | kIdleRequested;
        ChooseWanderTarget(&at);
        m_ui32Run &= ~kDecisionTaken;
        return STATE_FLY;
    }
    SetPosition(&P);
    CVector3 d = T - P;
    Vector3Normalize(&d);
    TurnTowardFlat(&d);
    return STATE_FLY;
}

uint8_t CKHkMovableCharacter::StatePathWalk(int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_fTimer = RandomBetween(m_afValues[V_MIN_WANDER], m_afValues[V_MAX_WANDER]);
        return STATE_PATH_WALK;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Clears the mark left by a stop, so that the next walk on the path may draw again.
        m_ui32Run &= ~kDecisionTaken;
        return STATE_PATH_WALK;
    }
    m_ui8RequestedAnimation = 1;
    if (m_afValues[V_WALK_SPEED] == 0.0f)
        StandStill(false);
    else
        WalkPath(m_afValues[V_WALK_SPEED], m_afValues[V_WALK_ACCEL]);
    return STATE_PATH_WALK;
}

uint8_t CKHkMovableCharacter::StateIdle(int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_fTimer = RandomBetween(m_afValues[V_MIN_IDLE], m_afValues[V_MAX_IDLE]);
        PlaySound((CKRandom15::Next() & (1u << 14)) == 0 ? SOUND_IDLE_B : SOUND_IDLE_A);
        return STATE_IDLE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) return STATE_IDLE;
    m_ui8RequestedAnimation = 0;
    // The speed is zeroed so that walking starts from rest after the pause.
    m_Speed.m_fValue = m_Speed.m_fTarget = 0.0f;
    if (m_fTimer >= 0.0f) {
        m_fTimer -= Dt();
    } else {
        // On a path with listed stops, a longest idle time of 0 means the pause has no end of its
        // own: the request stays set until something outside this state clears it.
        const bool bWaitsForRelease =
            m_pPath && m_pPathSteps && m_pPathSteps->m_i32Count > 0 && m_afValues[V_MAX_IDLE] == 0.0f;
        if (!bWaitsForRelease) m_ui32Run &= ~kIdleRequested;
    }
    return STATE_IDLE;
}

uint8_t CKHkMovableCharacter::StateFlee(int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlaySound(SOUND_ALARM);
        StopSound(SOUND_WALK_LOOP);
        PlayLoop(SOUND_RUN_LOOP);
        // On a path V_MAX_TURN is the length of the flight in time, not an angle as in
        // ChooseWanderTarget.
        if (m_pPath) m_fTimer = m_afValues[V_MAX_TURN];
        m_Heading.m_fTargetAngle = m_fFleeHeading;
        return STATE_FLEE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        StopSound(SOUND_RUN_LOOP);
        return STATE_FLEE;
    }
    m_ui8RequestedAnimation = 2;
    const float dt = Dt();
    if (m_afValues[V_WALK_SPEED] == 0.0f) {
        // A character that cannot walk shows its alarm for as long as the animation plays.
        if (!AnimationPlaying()) m_ui32Run &= ~kAlerted;
        return STATE_FLEE;
    }
    if (m_pPath) {
        if (m_fTimer >= 0.0f) {
            WalkPath(m_afValues[V_RUN_SPEED], m_afValues[V_RUN_ACCEL]);
            m_fTimer -= dt;
        } else {
            m_ui32Run &= ~kAlerted;
        }
        return STATE_FLEE;
    }
    m_Speed.m_fTarget = m_afValues[V_RUN_SPEED];
    m_Speed.m_fSpeed = m_afValues[V_RUN_ACCEL];
    // The speed is updated before the turn is finished, so it builds up while the character is
    // still turning on the spot.
    float fSpeed = m_Speed.Update(dt);
    m_Heading.m_fSpeed = kTurn;
    m_Heading.m_fTargetAngle = m_fFleeHeading;
    const CVector3 facing = {-std::sin(m_fFleeHeading), 0.0f, std::cos(m_fFleeHeading)};
    TurnTowardFlat(&facing);
    // The turn aims at the heading read back from the facing, which may differ from the
    // flee heading in its last bits: the flight starts once the turn is done.
    if (m_Heading.m_fAngle != m_Heading.m_fTargetAngle) return STATE_FLEE;
    const CVector3 p0 = GetPosition();
    const CVector3 at = GetRow(2);
    CVector3 P = p0 + at * (fSpeed * dt);
    if (HasArea() && !InsideCorners(&P, false)) {
        m_ui32Run &= ~kAlerted;
        m_Speed.m_fTarget = m_Speed.m_fValue = m_afValues[V_WALK_SPEED];
    }
    // The direction starts as the present facing, so an accepted step leaves the facing alone and
    // only a refusal bends it.
    CVector3 D = at;
    CVector3 up = GetRow(1);
    ApplyStepChecks(&P, &D, &up);
    if (m_ui32Run & kBlocked) {
        m_ui32Run &= ~kAlerted;
        m_Speed.m_fTarget = m_Speed.m_fValue = m_afValues[V_WALK_SPEED];
    }
    if (!(m_ui32Behaviour & kKeepsUpright)) {
        CVector3 n = D;
        if (Vector3Normalize(&n) > 0.0f) {
            // The node is aligned directly here, so the stored angle is brought in line with it;
            // otherwise the next turn would start from an old heading.
            m_Heading.m_fAngle = HeadingOf(&n);
            if (m_ui32Run & (kOffNavigation | kOutsideArea)) m_Heading.m_fTargetAngle = m_Heading.m_fAngle;
            if (m_pNode && m_pNode->GetFrame()) m_pNode->AlignUpRight(&up, &n);
        }
    }
    SetPosition(&P);
    return STATE_FLEE;
}

uint8_t CKHkMovableCharacter::StateReact(int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_ui32Run &= ~kAlerted;
        m_Speed.m_fTarget = m_Speed.m_fValue = 0.0f;
        return STATE_REACT;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) return STATE_REACT;
    const CVector3 p0 = GetPosition();
    const CVector3 up = GetRow(1);
    auto* pToucher = m_pTouchingHook && m_pTouchingHook->IsKindOf(CKHookRoot::kClassId)
                         ? static_cast<CKHookRoot*>(m_pTouchingHook)
                         : nullptr;
    // Starting from the character's own position means that a toucher without a usable node gives
    // a zero difference instead of a stray direction.
    CVector3 toucherPosition = p0;
    if (pToucher && pToucher->m_pNode && pToucher->m_pNode->GetFrame())
        toucherPosition = pToucher->m_pNode->GetModellingMatrix()->m_Pos;
    // A facing is never the zero vector, so a saved facing of zero marks that no turn has begun.
    const bool bSavedFacing = LengthSquared(m_SavedFacing) != 0.0f;
    if (pToucher && pToucher->IsKindOf(kClassId)) {
        if (!bSavedFacing) {
            m_SavedFacing = GetRow(2);
            // Touched by another movable character, this one turns away from it. The direction is
            // taken once, so it stays fixed even if the other moves on during the turn.
            m_ReactionDirection = p0 - toucherPosition;
            Vector3Normalize(&m_ReactionDirection);
        }
        if (TurnToward(&m_ReactionDirection, &up)) {
            m_SavedFacing = {0.0f, 0.0f, 0.0f};
            m_ui32Run &= ~kTouched;
        }
        return STATE_REACT;
    }
    m_Heading.m_fSpeed = kTurn;
    // Other touches run over several frames: turn to the toucher, play animation 3, then leave.
    // The pending flag marks the turning part, and requested animation 3 marks the playing part.
    if ((m_ui32Behaviour & kFacesToucher) && (m_ui32Run & kReactionPending) && pToucher) {
        if (!bSavedFacing) {
            m_SavedFacing = GetRow(2);
            m_ReactionDirection = toucherPosition - p0;
            Vector3Normalize(&m_ReactionDirection);
        }
        if (TurnToward(&m_ReactionDirection, &up)) {
            m_ui8RequestedAnimation = 3;
            PlaySound(SOUND_REACTION);
            m_ui32Run &= ~kReactionPending;
        }
    } else if (m_ui8RequestedAnimation == 3) {
        if (AnimationPlaying() && m_ui8Animation == 3) return STATE_REACT;
        CVector3 direction = GetRow(2);
        if ((m_ui32Behaviour & kFacesToucher) && pToucher) {
            // After the animation the character walks off away from the toucher, or along its
            // present facing if it does not face touchers.
            direction = FlatXZ(p0 - toucherPosition);
            Vector3Normalize(&direction);
        }
        m_ui32Run &= ~kTouched;
        if (m_afValues[V_WALK_SPEED] != 0.0f) ChooseWanderTarget(&direction);
        m_ui8RequestedAnimation = 0;
    } else if (!(m_ui32Behaviour & kFacesToucher)) {
        m_ui8RequestedAnimation = 3;
    } else {
        // With neither a turn nor an animation left, the character goes back to the facing it had
        // before the touch and then drops the touch.
        if (!bSavedFacing || TurnToward(&m_SavedFacing, &up)) {
            m_SavedFacing = {0.0f, 0.0f, 0.0f};
            m_ui32Run &= ~kTouched;
        }
    }
    return STATE_REACT;
}

uint8_t CKHkMovableCharacter::StateFollowLeader(int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The home place and facing are kept for the way back, and the exit phase restores them
        // exactly however far the return got.
        m_HomePosition = GetPosition();
        m_HomeFacing = GetRow(2);
        m_HomeUp = GetRow(1);
        SetFollowState((m_ui32Behaviour & kTimedFollow) ? FOLLOW_CHASE : FOLLOW_LOOK);
        m_fFollowTimer = 0.0f;
        m_fFollowSpeed = 0.0f;
        // Forces FollowStep to ask for a route in this chase even if the leader stands where it
        // stood last time.
        m_bHasFollowTarget = false;
        if (m_pFollower) m_pFollower->StartAt(&m_HomePosition);
        return STATE_FOLLOW;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        SetPosition(&m_HomePosition);
        if (m_pNode && m_pNode->GetFrame()) m_pNode->LookAlong(&m_HomeFacing, &m_HomeUp);
        return STATE_FOLLOW;
    }
    const float dt = Dt();
    const bool bTimed = (m_ui32Behaviour & kTimedFollow) != 0;
    CVector3 leader = GetPosition();
    LeaderPosition(&leader);
    const CVector3 up = GetRow(1);
    switch (GetFollowState()) {
        case FOLLOW_LOOK: {
            // Timed followers give up looking after a set time; the others look until the leader
            // is at the release distance. Neither goes back from looking to chasing in this
            // switch.
            if (bTimed && m_fFollowTimer >= m_afValues[V_LOOK_LIMIT]) {
                SetFollowState(FOLLOW_HOME);
                m_fFollowTimer = 0.0f;
                break;
            }
            m_fFollowTimer += dt;
            TurnAlongMove(&leader, &kWorldUp, true);
            m_ui8RequestedAnimation = 4;
            const CVector3 d = leader - GetPosition();
            if (!bTimed && Vector3Length(&d) >= m_afValues[V_RELEASE_DISTANCE]) SetFollowState(FOLLOW_HOME);
            break;
        }
        case FOLLOW_CHASE: {
            CVector3 point, stepUp = up;
            if (!FollowStep(&leader, &point, &stepUp)) {
                SetFollowState(FOLLOW_HOME);
                m_fFollowTimer = 0.0f;
                break;
            }
            TurnAlongMove(&point, &stepUp, true);
            const CVector3 toLeader = leader - point;
            // Close enough, or touched, the proposed step is dropped and the character stays where
            // it is to look.
            if (Vector3Length(&toLeader) <= m_afValues[V_STOP_DISTANCE] ||
                ((m_ui32Behaviour & kReactsMask) && (m_ui32Run & kTouched))) {
                SetFollowState(FOLLOW_LOOK);
            } else {
                SetPosition(&point);
                m_ui8RequestedAnimation = 1;
            }
            const CVector3 fromHome = point - m_HomePosition;
            // These limits are tested after the choice above and override it, so being too far
            // from home or from the leader wins over looking.
            if (Vector3Length(&fromHome) >= m_afValues[V_MAX_HOME_DISTANCE] ||
                Vector3Length(&toLeader) >= m_afValues[V_RELEASE_DISTANCE]) {
                SetFollowState(FOLLOW_HOME);
                m_fFollowTimer = 0.0f;
            }
            break;
        }
        case FOLLOW_HOME: {
            // An untimed follower only turns and never leaves its place, so it counts as home at
            // once.
            bool bHome = !bTimed;
            if (bTimed) {
                // The point starts at the present position because FollowStep can return before
                // writing it.
                CVector3 point = GetPosition(), stepUp = up;
                const bool bStepped = FollowStep(&m_HomePosition, &point, &stepUp);
                if (m_fFollowTimer >= m_afValues[V_RETURN_LIMIT]) {
                    // When the time for the return runs out, the character is put straight at
                    // home, so a blocked route cannot hold it in this state.
                    point = m_HomePosition;
                    bHome = true;
                } else {
                    m_fFollowTimer += dt;
                    const CVector3 d = point - m_HomePosition;
                    if (Vector3Length(&d) <= 0.1f) {
                        bHome = true;
                    } else {
                        m_ui8RequestedAnimation = 1;
                        TurnAlongMove(&point, &stepUp, true);
                    }
                }
                if (bStepped || bHome) SetPosition(&point);
            }
            if (bHome) {
                // The leader flag falls only once the home facing is reached. It must be cleared
                // before SelectState is called below, which would otherwise choose following
                // again.
                if (TurnAlongMove(&m_HomeFacing, &m_HomeUp, false)) m_ui32Run &= ~kLeaderNear;
                m_ui8RequestedAnimation = 0;
            }
            break;
        }
        default:
            break;
    }
    return (m_ui32Run & kLeaderNear) ? static_cast<uint8_t>(STATE_FOLLOW) : SelectState();
}
