// The enemy in the heroes' hands: the releases a hero calls (throws at a target or along a
// direction, a toss to a catcher, a broken hold), and the movements the states run after
// them: the straight and homing throw flights, the toss arc, the landing, the landing roll,
// the dash of a strike, the flight of a beaten enemy, and the bonus it leaves.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/service/CKSrvCollision.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "enemies/interfaces/CKEnemyTargetInterface.h"
#include "gameplay/GroundHelpers.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "graphics/render/CRenderer.h"

using namespace enemy_links;

namespace {

// Message sent by FlightTargetPoint; a target that handles it returns 0 and has written its point
// into the buffer it was given.
constexpr uint16_t kFlightPositionQuery = 0x400;
// A ground with any one of these three bits does not count as walkable when a flight ends against
// a wall. kFlightSinking is one of the three.
constexpr uint32_t kFlightNotWalkable = 0x0E;  // ground flag bits 1-3
constexpr uint32_t kFlightSinking = 0x02;       // ground flag bit 1

// One ground query at the point with the given upward and downward ranges.
CKGroundContact FlightGroundAt(const CVector3& a_Point, float a_fUp, float a_fDown) {
    CKGroundContact contact;
    const CKCollisionFilter filter{a_fUp, a_fDown, ~0u, 0u};
    srv_collision::FindGround(&filter, &contact, &a_Point, 1);
    return contact;
}

// A contact without a ground object yields 0, so every bit test on the result fails instead of
// reading through a null pointer.
uint32_t FlightGroundFlags(const CKGroundContact& a_Contact) {
    return a_Contact.m_pGround ? a_Contact.m_pGround->GetGroundFlags() : 0;
}

// The point a target answers to the position query (its position raised by 1.0), or its
// node's world position when it does not answer.
bool FlightTargetPoint(CKObject* a_pTarget, CVector3* a_pOut) {
    if (!a_pTarget) return false;
    // The receiver gets room for two vectors, but only the first is read back.
    CVector3 answer[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (a_pTarget->HandleMessage(kFlightPositionQuery, answer) == 0) {
        *a_pOut = answer[0];
        return true;
    }
    // The node's position is taken as it is, without the raise that the answer to the message
    // carries.
    return NodeWorldPosition(a_pTarget, a_pOut);
}

// Places the node at the position, oriented along the direction with the world up.
void FlightOrient(CKHkY6Enemy* a_pEnemy, const CVector3& a_Direction) {
    CSGMovable* pNode = a_pEnemy->m_pNode;
    if (!pNode || !pNode->GetFrame()) return;
    const CVector3 up{0.0f, 1.0f, 0.0f};
    // A zero direction cannot give a facing, so the node keeps the one it has. UpdateToss can pass
    // one when a step did not move the enemy.
    if (Length(a_Direction) > 0.0f) pNode->LookAlong(&a_Direction, &up);
    // The position is written after the turn, so the matrix ends at m_vPosition whatever the turn
    // did to it.
    MatrixSetPos(pNode->GetModellingMatrix(), &a_pEnemy->m_vPosition);
    pNode->MarkChanged();
}

// Moves the node without turning it, for callers whose facing is already set or is set in a later
// step.
void FlightPlace(CKHkY6Enemy* a_pEnemy) {
    CSGMovable* pNode = a_pEnemy->m_pNode;
    if (!pNode || !pNode->GetFrame()) return;
    MatrixSetPos(pNode->GetModellingMatrix(), &a_pEnemy->m_vPosition);
    pNode->MarkChanged();
}

// The landing point fitted to the navigation grid: into a free cell of its node, or onto
// the nearest node, then dropped onto the ground inside its cell. False when it cannot be.
bool FlightFitToGrid(CKHkY6Enemy* a_pEnemy, CVector3* a_pPoint) {
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    CKPathFindingCpnt* pClient = a_pEnemy->m_pPathClient;
    // Without the service or a path client there is no grid to fit to, and the point is accepted
    // unchanged.
    if (!pPaths || !pClient) return true;
    CKPFPosition where;
    where.Set(a_pPoint, -1);
    if (pPaths->Locate(&where)) {
        // A point already in a cell that this body can use is kept exactly, and the ground probe
        // at the end is skipped.
        if (pPaths->IsInsideNode(&where) && pPaths->IsWalkable(&where, &pClient->m_Mover)) return true;
        const CKPFGraphNode* pNode = pPaths->GetNode(where.m_i16Node);
        CVector3 free = *a_pPoint;
        // The search writes to a local copy, so a failure leaves the caller's point as it was.
        if (!pNode || !pNode->m_Grid.FindNearestFreeCell(a_pPoint, &free)) return false;
        *a_pPoint = free;
    } else {
        pPaths->FindNearestPosition(&where, a_pPoint);
        *a_pPoint = where.m_Point;
    }
    CKGroundContact contact;
    int16_t i16Node = where.m_i16Node;
    bool bSame = false;
    // The point was moved sideways by one of the branches above, so its old height may no longer
    // match the ground and is probed again in its new cell.
    return ProbeGroundInPathCell(&contact, a_pPoint, &i16Node, &bSame);
}

}  // namespace

// ---------------------------------------------------------------- what the hero calls

void CKHkY6Enemy::ThrowAt(CKObject* a_pHero, CKObject* a_pTarget) {
    // The three releases share one pattern: let go, set one flag, then store what the movement
    // needs. None of them moves the enemy; UpdateHomingFlight later reads the target stored here.
    ReleaseFromHero(this, a_pHero);
    m_ui32Flags |= ENEMY_THROWN;
    m_pThrowTarget = a_pTarget;
    m_pThrower = AsHero(a_pHero);
}

void CKHkY6Enemy::ThrowAlong(CKObject* a_pHero, float a_fX, float a_fY, float a_fZ) {
    ReleaseFromHero(this, a_pHero);
    m_ui32Flags |= ENEMY_THROWN;
    // Clearing the target keeps one from an earlier throw from being chased; the direction in
    // m_vHitDir takes its place.
    m_pThrowTarget = nullptr;
    m_vHitDir = NormalizedOrUnchanged(CVector3{a_fX, a_fY, a_fZ});
    m_pThrower = AsHero(a_pHero);
}

void CKHkY6Enemy::TossTo(CKObject* a_pHero, CKObject* a_pCatcher) {
    ReleaseFromHero(this, a_pHero);
    // A toss has its own flag, apart from ENEMY_THROWN. The catcher shares the target field with
    // the throws, and UpdateToss follows its node for part of the arc.
    m_ui32Flags |= ENEMY_TOSSED;
    m_pThrowTarget = a_pCatcher;
    m_pThrower = AsHero(a_pHero);
}

// Works on hit volume 1 only; the event bit handled by SetShieldVolume belongs to hit volume 0.
void CKHkY6Enemy::SetStrikeSphere(bool a_bOn) {
    if (a_bOn)
        CreateHitVolume(1);
    else
        DestroyHitVolume(1);
}

void CKHkY6Enemy::BreakHold() {
    if (m_pHolder) ReleaseFromHero(this, m_pHolder);
    // Both flags are set before the state change, so the code run by that change already sees
    // them.
    m_ui32Flags |= ENEMY_UNTOUCHABLE | ENEMY_DISABLED;
    // Held or not, it leaves through the gone state: the current state's exit runs (a dizzy
    // enemy's loop stops), its squad slot is released and its squad sees it beaten. An
    // enemy already gone, or out of play, stays as it is.
    const uint8_t ui8State = GetState();
    if (ui8State != STATE_GONE && ui8State != STATE_NONE) ChangeState(nullptr, STATE_GONE);
}

// ---------------------------------------------------------------- helpers of the states

bool CKHkY6Enemy::EvalSpeedProfile(float a_fTime, const CKSpeedProfile* a_pProfile, float* a_pfSpeed) {
    // Speed over time in three phases: a ramp up from the start speed, a steady hold and a ramp
    // down. With start 2, acceleration 4 for 0.5, hold 1 and deceleration 8 for 0.5, the speed is
    // 3 at 0.25, 4 at 1.0 and 2 at 1.75. Past 2.0 the result is false and the output is left
    // untouched, which callers take as the end of the movement.
    if (!a_pProfile) return false;
    const float a = a_pProfile->m_fAccelTime, h = a_pProfile->m_fHoldTime, d = a_pProfile->m_fDecelTime;
    const float s = a_pProfile->m_fStartSpeed, p = a_pProfile->m_fAccel, q = a_pProfile->m_fDecel;
    if (a_fTime < a) {
        *a_pfSpeed = s + a_fTime * p;
    } else if (a_fTime < a + h) {
        *a_pfSpeed = s + a * p;
    } else if (a_fTime <= a + h + d) {
        *a_pfSpeed = s + a * p - (a_fTime - a - h) * q;
    } else {
        return false;
    }
    return true;
}

bool CKHkY6Enemy::UpdateDash(CKTimer* a_pFrame) {
    const float fDt = FrameDt(a_pFrame);
    float fSpeed = 0.0f;
    // True means the dash is over, which includes a row without a profile. The speed is sampled
    // before the time advances, so a dash starting at time 0 opens with the profile's start speed.
    if (!EvalSpeedProfile(m_fDashTime, RowDashProfile(Row(this, m_i32AttackRow)), &fSpeed)) return true;
    m_fDashTime += fDt;
    // Here m_vVelocity holds the displacement of this frame, already multiplied by the time step.
    // UpdateBeatenFlight keeps a speed per second in the same field.
    m_vVelocity = NodeAxis(this, 2) * (fDt * fSpeed);
    m_vPosition = m_vPosition + m_vVelocity;
    return false;
}

bool CKHkY6Enemy::UpdateLandingRoll(CKTimer* a_pFrame, bool a_bForward) {
    if (a_bForward) {
        const CKGroundContact below = FlightGroundAt(m_vPosition, m_fProbeUp, m_fProbeDown);
        CVector3 point{0.0f, 0.0f, 0.0f};
        below.GetWorldPoint(&point);
        // Sinking ground whose surface lies above the enemy means it has gone under: the roll
        // stops and the enemy is marked untouchable. A backward roll does not make this test.
        if (below.HasGround() && (FlightGroundFlags(below) & kFlightSinking) && point.y > m_vPosition.y) {
            m_ui32Flags |= ENEMY_UNTOUCHABLE;
            return true;
        }
    }
    const float fDt = FrameDt(a_pFrame);
    float fSpeed = 0.0f;
    if (!EvalSpeedProfile(m_fRollTime, RollProfile(this, a_bForward), &fSpeed)) return true;
    m_fRollTime += fDt;
    // The profile gives a speed along the node's axis 2. Negating it rolls the enemy backwards
    // without turning it.
    if (!a_bForward) fSpeed = -fSpeed;
    m_vPosition = m_vPosition + NodeAxis(this, 2) * (fDt * fSpeed);
    return false;
}

bool CKHkY6Enemy::IsWallBetween(const CVector3* a_pFrom, const CVector3* a_pTo) {
    auto* pCollision = CKSrvCollision::Get();
    // With no service or a missing end point the answer is "no wall", so CheckFlightBounds lets
    // the flight continue.
    if (!pCollision || !a_pFrom || !a_pTo) return false;
    // The segment is built from an origin and a displacement, not from two end points.
    const CKRaySegment segment{*a_pFrom, *a_pTo - *a_pFrom};
    CKMoveResult result{};
    // The sphere's radius follows the downward probe range: a range of 1.0 gives 0.3.
    return pCollision->SphereCastWalls(&segment, 0.3f * m_fProbeDown, &result, nullptr, nullptr, 1) != 0;
}

bool CKHkY6Enemy::FindPathToPost() {
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    if (!pPaths || !m_pPathClient) return false;
    CKPFPosition from, to;
    from.Set(&m_vPosition, m_i16NavNode);
    // The post starts with -1, no known node, while the enemy's own search starts from the node it
    // was last in.
    to.Set(&m_SquadSlot.m_vPostPosition, -1);
    if (!pPaths->Locate(&from) || !pPaths->Locate(&to)) return false;
    if (!pPaths->FindPath(&from, &to, &m_pPathClient->m_Mover, nullptr)) return false;
    // The node is stored only once a path exists, so a failed search leaves m_i16NavNode
    // unchanged.
    m_i16NavNode = from.m_i16Node;
    return true;
}

void CKHkY6Enemy::DropBonus(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    CKSrvBonusBase* pBonus = CKSrvBonusBase::Get();
    auto* pData = dynamic_cast<CKBonusData*>(BonusData(this));
    // Nothing is dropped when the service is absent or the data is null or of another class.
    if (pBonus && pData) pBonus->DistributeBonusAt(pData, a_pPosition, a_pDirection);
}

// ---------------------------------------------------------------- throw flights

void CKHkY6Enemy::FollowCatchCurve(CKTimer* a_pFrame) {
    if (!m_ui8ThrowerAirborne) return;
    // Only the height of the curve point counts.
    const CVector3 ahead = m_vPosition + NodeAxis(this, 2) * CatchReach(this);
    // Heights of a cubic curve from the flight's start to a point ahead of the enemy, with the
    // first inner point raised by the catch height. With start 3, ahead 1 and catch height 2, the
    // four heights are 3, 4, 2 and 1, and halfway the enemy is at 2.75. The end is taken from the
    // current position at each call, so it travels with the enemy.
    const float fMid = (m_vFlightStart.y + ahead.y) * 0.5f;
    const float y0 = m_vFlightStart.y, y1 = fMid + CatchHeight(this), y2 = fMid, y3 = ahead.y;
    const float t = std::clamp(m_fCurveTime, 0.0f, 1.0f), u = 1.0f - t;
    m_vPosition.y = u * u * u * y0 + 3.0f * u * u * t * y1 + 3.0f * u * t * t * y2 + t * t * t * y3;
    // The track takes the curve's height too; otherwise the next step would start from the old
    // height and undo the curve.
    m_vFlightPosition.y = m_vPosition.y;
    const float fDuration = CatchDuration(this);
    // A duration of zero adds a whole 1.0, which avoids the division and brings the curve to its
    // end.
    m_fCurveTime += fDuration > 0.0f ? FrameDt(a_pFrame) / fDuration : 1.0f;
}

// Returns true when the flight is over. Inside the activation box with no wall crossed, the enemy
// flies on and is lifted onto ground it touches; a wall or the edge of the box ends the flight.
bool CKHkY6Enemy::CheckFlightBounds() {
    if (InActivationBox(this, &m_vPosition)) {
        if (!IsWallBetween(&m_vPrevPosition, &m_vPosition)) {
            // The upward range of 100 finds ground well above the enemy, so one that dipped below
            // a rising slope is brought back onto it.
            const CKGroundContact below = FlightGroundAt(m_vPosition, 100.0f, m_fProbeDown);
            if (below.m_i32State == CKGroundContact::STATE_SNAP || below.m_i32State == CKGroundContact::STATE_CLIMB) {
                below.GetWorldPoint(&m_vPosition);
                m_vFlightPosition = m_vPosition;
            }
            return false;
        }
        // Stepping back before the probe makes the landing test look at the ground on the near
        // side of the wall.
        m_vPosition = m_vPrevPosition;
        const CKGroundContact below = FlightGroundAt(m_vPosition, m_fProbeUp, m_fProbeDown);
        // Only a wall hit can set this flag; leaving the activation box skips the test.
        if (below.HasGround() && !(FlightGroundFlags(below) & kFlightNotWalkable)) m_ui32Flags |= ENEMY_LANDED_WALKABLE;
    }
    if (m_pPathClient) m_pPathClient->MoveToNode(&m_vPosition, -1);
    return true;
}

bool CKHkY6Enemy::UpdateStraightFlight(CKTimer* a_pFrame) {
    const float fStep = FrameDt(a_pFrame) * ThrownSpeed(this);
    m_vFlightPosition = m_vFlightPosition + m_vFlightDir * fStep;
    // m_vFlightPosition is the track and m_vPosition the place shown. The curve and the bounds
    // check may correct both, so the node is oriented and placed last.
    m_vPosition = m_vFlightPosition;
    if (m_fCurveTime <= 1.0f) FollowCatchCurve(a_pFrame);
    const bool bEnded = CheckFlightBounds();
    FlightOrient(this, m_vFlightDir);
    return bEnded;
}

bool CKHkY6Enemy::UpdateHomingFlight(CKTimer* a_pFrame) {
    // A target enemy that became untouchable is dropped without a move this frame. m_vFlightDir
    // keeps the last heading, which is what UpdateStraightFlight steps along.
    if (auto* pEnemy = dynamic_cast<CKHkY6Enemy*>(m_pThrowTarget); pEnemy && (pEnemy->m_ui32Flags & ENEMY_UNTOUCHABLE)) {
        m_pThrowTarget = nullptr;
        return false;
    }
    // Starting from the flight's own position means that a target without a point gives a zero
    // direction and no step.
    CVector3 target = m_vFlightPosition;
    FlightTargetPoint(m_pThrowTarget, &target);
    const CVector3 direction = NormalizedOrUnchanged(target - m_vFlightPosition);
    m_vFlightDir = direction;
    m_vFlightPosition = m_vFlightPosition + direction * (FrameDt(a_pFrame) * ThrownSpeed(this));
    m_vPosition = m_vFlightPosition;
    if (m_fCurveTime <= 1.0f) FollowCatchCurve(a_pFrame);
    FlightOrient(this, direction);
    if (Length(target - m_vPosition) <= 0.2f) {
        // Within 0.2 only a target with this interface ends the flight as a hit. For anything else
        // the target is forgotten and the flight is reported as still going.
        if (dynamic_cast<CKEnemyTargetInterface*>(m_pThrowTarget)) return true;
        m_pThrowTarget = nullptr;
        return false;
    }
    const bool bEnded = CheckFlightBounds();
    // The bounds check may have moved the enemy after FlightOrient placed the node, so the node is
    // placed again.
    FlightPlace(this);
    return bEnded;
}

uint8_t CKHkY6Enemy::Land() {
    const CKGroundContact below = FlightGroundAt(m_vPosition, m_fProbeUp, m_fProbeDown);
    // Picks the state that follows a flight. Without ground the enemy is gone and no effect is
    // fired; a drop of exactly MaxFallHeight already counts as a fall.
    if (!below.HasGround()) return STATE_GONE;
    FireLandingEffect();
    return below.m_fDistance >= MaxFallHeight(this) ? STATE_FALL : STATE_THROW_LANDING;
}

// ---------------------------------------------------------------- the toss

bool CKHkY6Enemy::UpdateToss(CKTimer* a_pFrame) {
    const float fOvershoot = TossOvershoot(this);
    // A speed of zero or less becomes 1, since timeArc divides by it.
    const float fSpeed = TossSpeed(this) > 0.0f ? TossSpeed(this) : 1.0f;
    auto timeArc = [&](float a_fRange) {
        // Range 6, overshoot 2 and speed 4 give a duration of 2.0 with the apex at 0.8.
        m_fTossDuration = (a_fRange + fOvershoot) / fSpeed;
        m_fTossApex = 0.4f * m_fTossDuration;
        m_fTossPeak = TossPeakHeight(this);
        // Short tosses go higher: a range of 2 multiplies the peak by 1.5 and a range near 0 by
        // almost 2.
        if (a_fRange < 4.0f) m_fTossPeak *= (4.0f - a_fRange) * 0.25f + 1.0f;
        // An arc lasts at least 1.0, so the divisions by duration and apex below have a positive
        // divisor.
        if (m_fTossDuration < 1.0f) m_fTossDuration = 1.0f, m_fTossApex = 0.4f;
    };
    auto abort = [&]() {
        CVector3 back = m_vTossStart - m_vTossTarget;
        back.y = 0.0f;
        // A failed toss leaves a level direction back towards its start. It returns true like a
        // landing, so ENEMY_UNTOUCHABLE is what tells the two apart.
        m_vHitDir = NormalizedOrUnchanged(back);
        m_ui32Flags |= ENEMY_UNTOUCHABLE;
        return true;
    };
    CVector3 catcher{0.0f, 0.0f, 0.0f};
    const bool bCatcher = m_pThrowTarget && NodeWorldPosition(m_pThrowTarget, &catcher);
    CVector3 toCatcher = catcher - m_vPosition;
    toCatcher.y = 0.0f;
    // The aim follows the catcher while it is more than 4.0 away on the level, and in any case on
    // the first frame. Once this test fails, the branch below sets m_fTossRecompute and the target
    // stays fixed for the rest of the arc.
    if (bCatcher && (LengthXZ(toCatcher) > 4.0f || m_fTossTime == 0.0f) && m_fTossRecompute == 0.0f) {
        CVector3 along = catcher - m_vTossStart;
        along.y = 0.0f;
        // The aim lies past the catcher by the overshoot, on the line from the toss's start.
        m_vTossTarget = catcher + NormalizedOrUnchanged(along) * fOvershoot;
        timeArc(Length(m_vTossTarget - m_vTossStart));
        const CKGroundContact below = FlightGroundAt(m_vTossTarget, m_fProbeUp, m_fProbeDown);
        if (below.HasGround())
            below.GetWorldPoint(&m_vTossTarget);
        else
            m_vTossTarget = catcher;
        m_vCatcherPoint = catcher;
        if (!FlightFitToGrid(this, &m_vTossTarget)) return abort();
    } else {
        m_fTossRecompute = 1.0f;
        timeArc(Length(m_vTossTarget - m_vTossStart));
    }

    // Both branches have just run timeArc, which resets the peak to a height relative to the
    // target. Without that reset, this addition would pile up frame after frame.
    m_fTossPeak += m_vTossTarget.y;
    // The upward range covers the last vertical step plus 0.2, so ground passed during that step
    // is still found.
    const float fLift = std::fabs(m_vPrevPosition.y - m_vPosition.y) + 0.2f;
    const CKGroundContact below = FlightGroundAt(m_vPosition, fLift, m_fProbeDown);
    bool bBlocked = false;
    if (below.m_i32State == CKGroundContact::STATE_SNAP || below.m_i32State == CKGroundContact::STATE_CLIMB)
        bBlocked = m_fTossTime > m_fTossApex;
    else if (below.m_i32State == CKGroundContact::STATE_NO_GROUND)
        return abort();

    m_fTossTime += FrameDt(a_pFrame) * m_fTossSpeedFactor;
    if (m_fTossTime > m_fTossDuration || bBlocked) {
        CVector3 facing = m_vTossTarget - m_vTossStart;
        facing.y = 0.0f;
        FlightOrient(this, NormalizedOrUnchanged(facing));
        // The landing point comes from the probe above, made at the position before this frame's
        // move.
        below.GetWorldPoint(&m_vPosition);
        FlightPlace(this);
        return true;
    }
    const CVector3 previous = m_vPosition;
    const float fShare = m_fTossTime / m_fTossDuration;
    // Sideways motion is even over the whole duration, while the height follows two half parabolas
    // that meet at the peak.
    m_vPosition.x = m_vTossStart.x + fShare * (m_vTossTarget.x - m_vTossStart.x);
    m_vPosition.z = m_vTossStart.z + fShare * (m_vTossTarget.z - m_vTossStart.z);
    if (m_fTossTime < m_fTossApex) {
        // The rise slows towards the apex: from height 0 to a peak of 5, half the apex time gives
        // u = 0.5 and a height of 3.75.
        const float u = (m_fTossApex - m_fTossTime) / m_fTossApex;
        m_vPosition.y = m_vTossStart.y + (1.0f - u * u) * (m_fTossPeak - m_vTossStart.y);
    } else {
        const float fFall = m_fTossDuration - m_fTossApex;
        // The fall starts slowly and speeds up: u runs from 0 at the apex to 1 at the end, where
        // the height equals the target's.
        const float u = fFall > 0.0f ? (m_fTossTime - m_fTossApex) / fFall : 1.0f;
        m_vPosition.y = m_vTossTarget.y + (1.0f - u * u) * (m_fTossPeak - m_vTossTarget.y);
    }
    FlightOrient(this, NormalizedOrUnchanged(m_vPosition - previous));
    return false;
}

// ---------------------------------------------------------------- the beaten flight

bool CKHkY6Enemy::UpdateBeatenFlight(CKTimer* a_pFrame) {
    CRenderer* pRenderer = CRenderer::GetInstance();
    // The flight also ends when the node's stamp is not the renderer's current frame number.
    // Without a renderer that test is skipped.
    if (!m_pNode || (pRenderer && m_pNode->m_ui16FrameStamp != pRenderer->GetFrameNumber())) return true;
    const float fDt = FrameDt(a_pFrame);
    // Upward speed shrinks by 10 per second, so a start of 5 lasts about half a second.
    m_vVelocity.y -= fDt * 10.0f;
    // It disappears at the top of its arc.
    if (m_vVelocity.y < 0.0f) return true;
    const CVector3 previous = m_vPosition;
    m_vPosition = m_vPosition + m_vVelocity * fDt;
    const CKGroundContact below = FlightGroundAt(m_vPosition, m_fProbeUp, m_fProbeDown);
    // Touching ground ends the flight before the node is placed, so the node stays where the last
    // frame put it.
    if (below.m_i32State >= CKGroundContact::STATE_SNAP) return true;
    FlightPlace(this);
    const CVector3 motion = NormalizedOrUnchanged(m_vPosition - previous);
    if (m_pNode->GetFrame()) {
        // Motion this close to vertical is nearly parallel to the reference below and gives no
        // steady right axis, so the matrix is reset instead.
        if (std::fabs(motion.y) < 0.99f) {
            // Hit side 4 uses a downward reference, which turns the body over along its flight.
            const CVector3 reference = m_ui8HitSide == 4 ? CVector3{0.0f, -1.0f, 0.0f} : CVector3{0.0f, 1.0f, 0.0f};
            m_pNode->AlignUpRight(&motion, &reference);
        } else {
            m_pNode->ResetMatrix();
        }
        MatrixSetPos(m_pNode->GetModellingMatrix(), &m_vPosition);
        m_pNode->MarkChanged();
    }
    return false;
}
