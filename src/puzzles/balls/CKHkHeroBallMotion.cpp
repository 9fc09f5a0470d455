// The hero ball's frame: timers, the physics step cut into sub-steps, dribbling and free
// motion, the ground probe with moving and deadly grounds, and the fizz's wander.
#include <algorithm>
#include <cmath>

#include "cameras/sectors/CKCameraBeacon.h"
#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CDynamicGround.h"
#include "core/loading/CKLevel.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/CKSound.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/balls/CKHkHeroBall.h"

namespace {

// The ground flags that kill balls: collision flag bit 1, flag byte bits 2 and 4.
constexpr uint32_t kDeadlyCollisionFlag = 0x2;
// ProbeGround turns the normal's vertical part over for such grounds, and ApplyLanding then
// chooses floor or ceiling by its sign.
constexpr uint32_t kFlippedNormalFlag = 0x8;
constexpr uint8_t kDeadlyGroundBits = 0x14;

// Without a timer the frame lasts zero seconds, so timers stand still and no sub-step runs.
float BallFrameTime(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }

// Returns a reference so that RunSubSteps can write x and z through one loop index.
float& BallAxis(CVector3& a_V, int a_i) { return a_i == 0 ? a_V.x : a_i == 1 ? a_V.y : a_V.z; }

// Moves a value toward the target by at most the step.
float BallToward(float a_fValue, float a_fTarget, float a_fStep) {
    // With a step of 0.5, 1 moves to 1.5 on the way to 3, while 2.8 stops at 3 instead of
    // overshooting.
    if (a_fValue < a_fTarget) return std::fmin(a_fValue + a_fStep, a_fTarget);
    return std::fmax(a_fValue - a_fStep, a_fTarget);
}

}  // namespace

void CKHkHeroBall::Update(CKTimer* a_pFrame) {
    if (m_bRefused) return;
    const float dt = BallFrameTime(a_pFrame);
    // A block stopped by something else runs again while the ball holds it.
    if (m_pInputBlock && !m_pInputBlock->IsEnabled()) m_pInputBlock->Start();
    if (!IsInPlay()) return;
    // A carried ball returns before the timer and the physics, so its fuse stands still until it
    // is put down.
    if (IsCarried()) {
        if (HasFlag(FLAG_TARGET)) {
            SetFlag(FLAG_TARGET, false);
            DismissMarkers();
        }
        SetFlag(FLAG_ACTIVATION_CHANGED, false);
        return;
    }
    // Cleared before the physics, so that the flag tells whether SweepWalls met a wall in this
    // frame.
    SetFlag(FLAG_WALL_TOUCHED, false);
    if (m_fTimer > 0.0f) {
        // One timer serves successive stages: growing hands over to the fuse, the end of the fuse
        // goes to FuseRunsOut, and the end of the fizz breaks the ball.
        m_fTimer -= dt;
        if (m_fTimer <= 0.0f) {
            if (HasFlag(FLAG_GROWING)) {
                // A fuse that a hero must light is parked at zero, which this block treats as not
                // running; Dribble starts it at his touch.
                m_fTimer = HasFlag(FLAG_FUSE_BY_HERO) ? 0.0f : m_fFuseDuration;
                SetFlag(FLAG_GROWING, false);
            } else if (HasFlag(FLAG_FIZZING)) {
                Break(m_vPosition, true);
            } else {
                FuseRunsOut();
                SetFlag(FLAG_ACTIVATION_CHANGED, false);
                return;
            }
        }
    }
    StepPhysics(a_pFrame);
    // The node is placed after the physics, so it shows this frame's position and radius.
    if (!HasFlag(FLAG_CARRIER_MOVES_NODE)) UpdateTransform(false);
    // Cleared at the end because ProbeGround still passes this flag to Break during the step.
    SetFlag(FLAG_ACTIVATION_CHANGED, false);
}


void CKHkHeroBall::StepPhysics(CKTimer* a_pFrame) {
    float dt = BallFrameTime(a_pFrame);
    if (HasFlag(FLAG_PASS)) {
        // TryKick stretched the computed flight by the same factor. With a factor of 2, a flight
        // of 0.5 seconds becomes 1 second of ball time, which runs twice as fast and still ends
        // after about 0.5.
        dt *= m_fPassTimeFactor;
        if (m_pTarget && m_pTarget->m_pNode) m_vAimPoint = m_pTarget->m_pNode->GetWorldMatrix()->m_Pos;
    }
    // The start of the frame is kept for SweepWalls, which tests the whole path at once after the
    // sub-steps and the contact correction.
    const CVector3 start = m_vPosition;
    // Read before the contact test below, so it uses the touch and the hero of the previous frame.
    const bool bHop = HasFlag(FLAG_TOUCHED) && m_pContactHero && m_pContactHero->GetMotionBit1();

    // The radius: growth, then the fuse (which also colours the aura).
    const float fOldRadius = m_fRadius;
    if (HasFlag(FLAG_GROWING)) {
        // The fraction runs from 1 down to 0. Halfway from a spawn radius of 0.2 to a full radius
        // of 1, the ball measures 0.6.
        const float t = m_fGrowDuration > 0.0f ? m_fTimer / m_fGrowDuration : 0.0f;
        m_fRadius = m_fFullRadius * (1.0f - t) + m_fSpawnRadius * t;
    } else if (!HasFlag(FLAG_FIZZING)) {
        // A timer at zero means the fuse is not burning and gives the full radius. With a quarter
        // left, a full radius of 1 and an end radius of 3 give 2.5.
        const float t = m_fTimer == 0.0f || !(m_fFuseDuration > 0.0f) ? 1.0f : m_fTimer / m_fFuseDuration;
        m_fRadius = m_fFuseEndRadius * (1.0f - t) + m_fFullRadius * t;
        auto mix = [t](uint8_t a_ui8Start, uint8_t a_ui8End) {
            const float f = float(a_ui8Start) * t + float(a_ui8End) * (1.0f - t);
            // Clamped before the cast, because converting a float outside the byte's range is
            // undefined.
            return uint8_t(std::clamp(f, 0.0f, 255.0f));
        };
        SetAuraColour(CColor{mix(m_FuseStartColour.r, m_FuseEndColour.r), mix(m_FuseStartColour.g, m_FuseEndColour.g),
                             mix(m_FuseStartColour.b, m_FuseEndColour.b), mix(m_FuseStartColour.a, m_FuseEndColour.a)});
    }
    // Keeps the bottom of the ball at the same height: growing from 0.5 to 0.6 lifts the centre by
    // 0.1.
    if (HasFlag(FLAG_ON_GROUND)) m_vPosition.y -= fOldRadius - m_fRadius;
    SetVolumeRadius(m_fRadius);
    // Readiness must be earned again in each step; FindHeroContact sets it, and also relies on
    // finding it cleared here.
    SetFlag(FLAG_KICK_READY, false);

    // Who touches the ball; a locked ball is touched by nobody.
    if (m_fPickupLock > dt) {
        m_fPickupLock -= dt;
        SetFlag(FLAG_TOUCHED, false);
        m_pContactHero = nullptr;
        StopInputBlock();
        ClearKickReady();
    } else {
        m_fPickupLock = 0.0f;
        SetFlag(FLAG_TOUCHED, FindHeroContact());
    }
    if (HasFlag(FLAG_KICK_READY)) {
        if (!m_pInputBlock && m_pContactHero) {
            CKSrvInput* pInput = CKSrvInput::Get();
            const uint32_t ui32Root = m_pContactHero->GetControllerIndex() == 0 ? kInputRootFirst : kInputRootSecond;
            m_pInputBlock = pInput ? pInput->GetRootBlock(ui32Root) : nullptr;
            if (m_pInputBlock) m_pInputBlock->Start();
        }
    } else {
        StopInputBlock();
    }

    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    const bool bFrozen = pHeroes && pHeroes->IsInputFrozen();
    // Frozen input holds back a requested kick too, but its flag is left set, so the kick can
    // still happen later. TryKick runs first and may set a velocity before a request is
    // considered.
    const bool bKick = !bFrozen && ((HasFlag(FLAG_KICK_READY) && TryKick(dt)) || HasFlag(FLAG_KICK_REQUESTED));
    if (bKick) {
        PerformKick(dt);
    } else {
        // A horizontal angle or a greatest distance of zero turns targeting off for this ball.
        if (HasFlag(FLAG_KICK_READY) && m_fTargetAngleH != 0.0f && m_fTargetMaxDistance != 0.0f)
            SelectTarget();
        else
            SetFlag(FLAG_TARGET, false);
        if (HasFlag(FLAG_TOUCHED))
            Dribble(dt, bHop);
        else
            MoveFree(dt, bHop);
    }

    // A ball in blind flight to its aim point skips volumes and walls, so nothing deflects it; the
    // ground is still probed.
    if (!(HasFlag(FLAG_BLIND_FLIGHT) && HasFlag(FLAG_AT_TARGET))) {
        ResolveVolumeContacts();
        // The volume contact may have broken the ball, so its state is asked again before the
        // sweep.
        if (IsInPlay()) SweepWalls(start);
    }
    // The tolerance grows by the distance fallen, so that a ground the ball has just dropped
    // through is still found. Radius 0.5 and a fall of 0.3 give 1.3.
    m_oGroundQuery.m_fClimbTolerance = 2.0f * m_fRadius;
    const float fDown = m_fSpeed * m_vDirection.y * dt;
    if (fDown < 0.0f) m_oGroundQuery.m_fClimbTolerance -= fDown;
    ProbeGround();
    ApplyLanding();
    // A charge does not survive losing readiness; the next kick starts from zero.
    if (!HasFlag(FLAG_KICK_READY)) m_fChargeTime = 0.0f;
    Spin(dt);
    UpdateTargetMarkers();
}

// ---------------------------------------------------------------- sub-steps

uint32_t CKHkHeroBall::RunSubSteps(float a_fDelta, bool a_bFree, bool a_bHop, const CVector3& a_Push, bool a_bDownhill) {
    float fLeft = a_fDelta;
    uint32_t n = 0;
    const float fSinDownhill = a_bFree ? 0.0f : std::sin(m_fDownhillAngle * kDegToRad);
    // The record refused a longest sub-step below kMinSubStep; a frame longer than the
    // sub-steps allowed (a pause in a debugger) is cut short rather than run for ever.
    while (fLeft > 0.0f && n < kMaxSubSteps) {
        // With a longest step of 0.02, a frame of 0.05 runs as 0.02, 0.02 and 0.01.
        const float h = std::fmin(fLeft, m_fMaxSubStep);
        fLeft -= h;
        CVector3 v = Velocity();
        // This is a change of velocity, not an acceleration: the step time is already multiplied
        // in, as it must be for whatever is added to it below.
        CVector3 a{0.0f, -h * m_fGravity, 0.0f};
        const bool bGround = HasFlag(FLAG_ON_GROUND);
        if (bGround && a_bFree) {
            // Touching the ground ends the flight of a free ball. With the aim flag gone, air drag
            // applies to it again if it bounces.
            SetFlag(FLAG_KICKED | FLAG_AT_TARGET, false);
            SetVolumeKicked(false);
            if (m_pCameraBeacon) m_pCameraBeacon->SetActive(false);
            m_pTarget = nullptr;
            // A pass that has come down loses 15 percent of its speed in each sub-step that begins
            // on the ground, so it soon rests near the receiver.
            if (HasFlag(FLAG_PASS)) Vector3ScaleInPlace(&v, 0.85f);
        }
        if (bGround) {
            const CVector3& nrm = m_vGroundNormal;
            const float vn = Vector3Dot(&v, &nrm);
            if (vn < 0.0f) {
                Vector3AddScaledInPlace(&v, &nrm, -(1.0f + m_fRestitution) * vn);
                PlayImpact(vn);
            } else {
                // Cancels the part of gravity that presses into the ground. On level ground
                // nothing is left; on a slope the part along the surface remains and makes the
                // ball roll.
                Vector3AddScaledInPlace(&a, &nrm, h * m_fGravity * nrm.y);
            }
            // The ground's own movement is added to the position and not to the velocity, so the
            // ball rides along without gaining speed.
            FollowMovingGround();
            Vector3AddInPlace(&m_vPosition, &m_vGroundDisplacement);
        }
        if (!a_bFree) {
            // The push draws each horizontal component toward its target, except where the
            // ball rolls downhill on a slope with nothing pushing that way.
            for (int i : {0, 2}) {
                const float fTarget = (&a_Push.x)[i];
                const bool bRolls = fTarget == 0.0f && bGround && a_bDownhill &&
                                    fSinDownhill <= std::fabs((&m_vGroundNormal.x)[i]);
                // With a downhill angle of 30 degrees, a component may roll freely once the normal
                // leans at least 0.5 that way. Elsewhere the limited step brings the ball to the
                // push speed or to rest.
                if (!bRolls) BallAxis(v, i) = BallToward(BallAxis(v, i), fTarget, m_fMaxPushAccel * h);
            }
        }
        if (a_bFree && HasFlag(FLAG_FIZZING)) Vector3AddScaledInPlace(&a, &m_vWanderDirection, GetWanderAcceleration(h));
        Vector3AddInPlace(&v, &a);
        // The hop is a single jump in speed, so it goes into the first sub-step alone; repeated,
        // its height would depend on the number of sub-steps.
        if (n == 0 && a_bFree && a_bHop) v.y += m_fHopSpeed;
        // Speed and direction are stored apart, so the friction and drag below shorten the motion
        // without turning it.
        SetVelocity(v);
        if (bGround)
            m_fSpeed -= m_fSpeed * h * m_fGroundFriction;
        else if (!(a_bFree && HasFlag(FLAG_AT_TARGET)))
            m_fSpeed -= m_fSpeed * h * m_fAirDrag;
        Vector3AddScaledInPlace(&m_vPosition, &m_vDirection, h * m_fSpeed);
        m_fUnprobedTime += h;
        ++n;
        // The last position is not probed here, because StepPhysics first settles volumes and
        // walls and then probes the ground itself.
        if (fLeft <= 0.0f) break;
        m_oGroundQuery.m_fClimbTolerance = 2.0f * m_fRadius;
        const float fDown = m_fSpeed * m_vDirection.y * h;
        if (fDown < 0.0f) m_oGroundQuery.m_fClimbTolerance -= fDown;
        ProbeGround();
        ApplyLanding();
        // Landing on deadly ground or too long in the air may have broken the ball, and the
        // remaining time must not move it.
        if (!IsInPlay()) break;
    }
    m_ui32LastSubSteps = n;
    return n;
}

void CKHkHeroBall::Dribble(float a_fDelta, bool a_bHop) {
    CKHkY6Hero* pHero = m_pContactHero;
    if (!pHero) return MoveFree(a_fDelta, a_bHop);
    if (HasFlag(FLAG_PASS)) {
        // A touch during a pass completes it: the ball stops dead, the waiting receiver is let go
        // and, if the ball is set up for it, the hero who got it is asked to lead.
        m_fSpeed = 0.0f;
        SetFlag(FLAG_PASS, false);
        ReleaseReceiver();
        CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
        if (HasFlag(FLAG_RECEIVER_LEADS) && pHeroes && pHeroes->GetLeader() != pHero &&
            pHeroes->CanSwitchLeaderTo(pHero->GetHeroIndex()) && !pHeroes->IsLeaderSwitchLocked()) {
            CKHkY6Hero* pFirst = pHeroes->GetHero(0);
            pHeroes->RequestLeaderSwitch(pFirst ? pFirst->GetHeroIndex() : 0, pHero->GetHeroIndex(), false, false, true);
        }
    }
    if (HasFlag(FLAG_FUSE_BY_HERO) && m_fTimer <= 0.0f) m_fTimer = m_fFuseDuration;

    const float r = m_fRadius, hr = pHero->GetRadius();
    const float A = 0.5f * hr + m_fHoldDistancePerSpeed * m_fSpeed + m_fHoldDistanceBase;
    const float B = 0.5f * hr + r + m_fContactMargin;
    // Faster balls are held farther ahead, up to a limit. With hero radius 1, ball radius 0.5, A =
    // 0.6 and B = 1.2, the ball's place is 1.1 in front of the hero.
    m_fHoldDistance = r + std::fmin(A, B);
    const CVector3 hero = *pHero->GetPosition();
    CVector3 toBall;
    Vector3Subtract(&toBall, &m_vPosition, &hero);
    const float d = Vector3Length(&toBall);
    float k = m_fPushSpeedFactor;
    // When that place lies inside the contact limit, the push fades to nothing at the limit: with
    // 1.1 and 1.2, a ball at 1.15 gets half. The inequality test avoids dividing by zero.
    if (d > m_fHoldDistance && B != m_fHoldDistance) k *= 1.0f - (d - m_fHoldDistance) / (B - m_fHoldDistance);
    const CVector3 heading = *pHero->GetHeadingVector();
    CVector3 H, P, T;
    Vector3Scale(&H, &heading, pHero->GetSpeed() * k);
    // Taken from the hero to the bottom of the ball, then blended with his heading: a weight of 1
    // pushes straight ahead, a weight of 0 straight away from him.
    CVector3 o{toBall.x, toBall.y - r, toBall.z};
    Vector3Normalize(&o);
    Vector3ScaleInPlace(&o, 1.0f - m_fPushHeadingWeight);
    Vector3Scale(&P, &heading, m_fPushHeadingWeight);
    Vector3AddInPlace(&P, &o);
    // The hero's velocity is projected on the push direction, so a ball off to his side gets less
    // of his speed.
    Vector3Scale(&T, &P, Vector3Dot(&P, &H));

    // Downhill: the ground leans away from the hero more than the slope angle allows.
    CVector3 groundFlat{m_vGroundNormal.x, 0.0f, m_vGroundNormal.z}, heroFlat{toBall.x, 0.0f, toBall.z};
    Vector3Normalize(&groundFlat);
    Vector3Normalize(&heroFlat);
    const bool bDownhill = -std::cos(m_fSlopeAngle * kDegToRad) < Vector3Dot(&groundFlat, &heroFlat);
    RunSubSteps(a_fDelta, false, a_bHop, T, bDownhill);

    // Drawn toward its place in front of the hero.
    CVector3 D = hero;
    Vector3AddScaledInPlace(&D, &heading, m_fHoldDistance);
    // Height is left out here, since the ground decides it.
    CVector3 G{D.x - m_vPosition.x, 0.0f, D.z - m_vPosition.z};
    const float g = Vector3Length(&G);
    // The pull grows with the hero's speed up to 1 unit and is zero when he stands. A gap of zero
    // goes to the other branch below, so it is not divided by.
    const float U = std::fmin(m_fFollowRate, pHero->GetSpeed() * m_fFollowRate);
    if (a_fDelta * m_fFollowRate * m_fSpeed < g)
        Vector3AddScaledInPlace(&m_vPosition, &G, U * a_fDelta / g);
    else
        Vector3AddInPlace(&m_vPosition, &G);
}

void CKHkHeroBall::MoveFree(float a_fDelta, bool a_bHop) {
    RunSubSteps(a_fDelta, true, a_bHop, CVector3{0.0f, 0.0f, 0.0f}, false);
    if (m_fSpeed < m_fStopSpeed) {
        // Below the stop speed the level motion ends but the vertical part goes on. Direction
        // (0.6, 0.8, 0) at speed 0.5 becomes straight up at 0.4, so a ball at the top of its arc
        // still falls.
        const float fUp = m_vDirection.y;
        m_vDirection = CVector3{0.0f, fUp, 0.0f};
        Vector3Normalize(&m_vDirection);
        m_fSpeed *= std::fabs(fUp);
        ReleaseReceiver();
        SetFlag(FLAG_PASS, false);
    }
}

// ---------------------------------------------------------------- ground

bool CKHkHeroBall::ProbeGround() {
    // Fills m_GroundContact, which ApplyLanding and FollowMovingGround read afterwards, so a probe
    // has to come before each landing.
    srv_collision::FindGround(&m_oGroundQuery, &m_GroundContact, &m_vPosition, 1);
    const int32_t i32State = m_GroundContact.m_i32State;
    if (i32State == CKGroundContact::STATE_NO_GROUND) {
        // Several probes can run in one frame. Adding the time since the last probe and then
        // resetting it counts each sub-step once.
        m_fAirTime += m_fUnprobedTime;
        m_fUnprobedTime = 0.0f;
        // Ends a ball that has left the level and would otherwise fall without end.
        if (m_fAirTime > kMaxAirTime && IsInPlay()) Break(m_vPosition, HasFlag(FLAG_ACTIVATION_CHANGED));
        return false;
    }
    m_fAirTime = 0.0f;
    m_fUnprobedTime = 0.0f;
    // In other states the shadow goes, while the last ground point and normal are kept.
    if (i32State != CKGroundContact::STATE_ON_OR_ABOVE && i32State != CKGroundContact::STATE_CLIMB) {
        RemoveShadow();
        return false;
    }
    m_GroundContact.GetWorldPoint(&m_vGroundPoint);
    m_GroundContact.GetWorldNormal(&m_vGroundNormal);
    const CKGroundObject* pGround = m_GroundContact.m_pGround;
    if (GroundCollisionFlags(pGround) & kFlippedNormalFlag) m_vGroundNormal.y = -m_vGroundNormal.y;
    if (pGround && (pGround->GetGroundFlags() & CKGroundObject::kFlagNoShadow))
        RemoveShadow();
    else if (!m_bShadowAdded)
        AddShadow();
    // The shadow's size blends over the first unit of height. At 0.25 above the ground, with
    // factors 2 low and 1 high, the factor is 1.75, and a radius of 0.5 gives 0.875.
    const float e = std::fmin(m_vPosition.y - m_vGroundPoint.y - m_fRadius, 1.0f);
    const float f = (1.0f - e) * m_fShadowSizeLow + e * m_fShadowSizeHigh;
    if (m_pShadow) {
        m_pShadow->m_fWidth = f * m_fRadius;
        m_pShadow->m_fLength = f * m_fRadius;
    }
    m_oShadowCaster.m_Position = m_vGroundPoint;
    m_oShadowCaster.m_Normal = m_vGroundNormal;
    m_oShadowCaster.m_fHeight = m_GroundContact.m_fDistance;
    // The same point is kept in the ground's own space and in the world, so that
    // FollowMovingGround can later tell how far the ground has carried it.
    m_vProbeLocalPoint = m_GroundContact.m_Point;
    m_vProbeWorldPoint = m_vGroundPoint;
    return true;
}

void CKHkHeroBall::ApplyLanding() {
    if (!IsInPlay()) return;
    if (m_GroundContact.m_i32State == CKGroundContact::STATE_NO_GROUND) {
        SetFlag(FLAG_ON_GROUND, false);
        return;
    }
    // With neither a usable ground nor a clear lack of one, the ground flag and the position stay
    // as they are.
    if (m_GroundContact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE &&
        m_GroundContact.m_i32State != CKGroundContact::STATE_CLIMB)
        return;
    const float fGround = m_vGroundPoint.y;
    if (m_vGroundNormal.y > 0.0f) {
        const bool bRising = m_vDirection.y * m_fSpeed > 0.0f;
        // A kicked ball that is still rising does not count as grounded, or the next sub-step
        // would end its kick at once. The small margin keeps a resting ball grounded despite
        // rounding.
        SetFlag(FLAG_ON_GROUND, !(HasFlag(FLAG_KICKED) && bRising) && m_vPosition.y - m_fRadius - 0.005f <= fGround);
        if (m_vPosition.y - m_fRadius < fGround) m_vPosition.y = fGround + m_fRadius;
        const CKGroundObject* pGround = m_GroundContact.m_pGround;
        const bool bDeadly = pGround && ((GroundCollisionFlags(pGround) & kDeadlyCollisionFlag) ||
                                         (pGround->GetGroundFlags() & kDeadlyGroundBits));
        // Deadly ground acts on contact, not when the ball merely flies over it. Listeners are
        // told before the ball breaks.
        if (HasFlag(FLAG_ON_GROUND) && bDeadly) {
            m_OnDeadlyGround.Signal(this);
            Break(m_vPosition, false);
        }
        return;
    }
    // A ceiling keeps the ball below it.
    SetFlag(FLAG_ON_GROUND, false);
    // The top of the ball is set level with the ceiling point.
    if (m_vPosition.y + m_fRadius > fGround) m_vPosition.y = fGround - m_fRadius;
    if (m_vDirection.y > 0.0f) {
        // Only the direction changes, and the speed is kept. With restitution 0.5, (0.6, 0.8)
        // becomes (0.6, -0.4) and is normalized to about (0.83, -0.55).
        m_vDirection.y = -m_vDirection.y * m_fRestitution;
        Vector3Normalize(&m_vDirection);
    }
}

void CKHkHeroBall::FollowMovingGround() {
    // The flag first: the cast is a cost every sub-step on still ground would pay.
    CKGroundObject* pContact = m_GroundContact.m_pGround;
    auto* pGround = pContact && pContact->IsDynamicGround() ? dynamic_cast<CDynamicGround*>(pContact) : nullptr;
    if (!pGround) {
        // Forgetting the ground makes a later return to it start with no displacement, instead of
        // one measured from an old point.
        m_pMovingGround = nullptr;
        m_vGroundDisplacement = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const CKLevel* pLevel = CKYellowPages::GetLevel();
    const uint16_t ui16Sector = pGround->GetSectorIndex();
    // A ground of another sector keeps the last displacement.
    if (pLevel && ui16Sector != 0xFFFF && int32_t(ui16Sector) != pLevel->GetCurrentSector()) return;
    if (pGround == m_pMovingGround) {
        CVector3 now = m_vGroundLocalPoint;
        // Shows where the remembered point of the ground is now. Without a matrix, the local point
        // is used as the world point.
        if (const CMatrix* pMatrix = pGround->GetMatrix()) pMatrix->TransformPoints(&now, &m_vGroundLocalPoint, 1);
        // The vertical part is left at zero because ApplyLanding sets the height.
        CVector3 moved{now.x - m_vGroundWorldPoint.x, 0.0f, now.z - m_vGroundWorldPoint.z};
        // The limit is a squared length: a ground that moved more than 10 units has jumped rather
        // than travelled, and it does not take the ball along.
        if (Vector3LengthSquared(&moved) > 100.0f) moved = CVector3{0.0f, 0.0f, 0.0f};
        m_vGroundDisplacement = moved;
    } else {
        // On a ground just reached there is no earlier point to compare, so the ball is not
        // carried until the next call.
        m_pMovingGround = pGround;
        m_vGroundDisplacement = CVector3{0.0f, 0.0f, 0.0f};
    }
    // The next test measures from where the ground holds the ball now.
    m_vGroundLocalPoint = m_vProbeLocalPoint;
    m_vGroundWorldPoint = m_vProbeWorldPoint;
}

// ---------------------------------------------------------------- fizz

float CKHkHeroBall::GetWanderAcceleration(float a_fStep) {
    // Also guards the square root and the division at the end against a spent timer or a zero
    // duration.
    if (m_fTimer <= 0.0f || !(m_fFizzDuration > 0.0f)) return 0.0f;
    m_fWanderCountdown -= a_fStep * m_fWanderRate;
    // The direction holds until the countdown ends; at a rate of 2, a countdown of 0.4 lasts 0.2
    // seconds.
    if (m_fWanderCountdown <= 0.0f) {
        m_fWanderCountdown = 0.2f + 0.5f * BallRandom();
        const float fHeight = m_vPosition.y - m_vGroundPoint.y;
        float R = BallRandom();
        // Keeps the ball between about 2 and 3 units above the last ground found. For R = 0.5 the
        // vertical part is 0.45 below that band, -0.15 above it and 0.25 inside.
        m_vWanderDirection.y = fHeight < 2.0f ? (R + 1.0f) * 0.3f : fHeight > 3.0f ? -R * 0.3f : R - 0.25f;
        CVector3 camera, view;
        GetCamera(&camera, &view);
        // Back toward a point ten units in front of the camera.
        auto across = [](float a_fAhead, float a_fBall, float a_fPrevious) {
            const float R = BallRandom();
            // More than 2 units off the point, the ball is sent back: R = 0.5 gives -0.75 or 0.75.
            // Closer than that, the sign flips each time, so it zigzags.
            if (a_fAhead + 2.0f < a_fBall) return -0.5f - 0.5f * R;
            if (a_fAhead - 2.0f > a_fBall) return (R + 1.0f) * 0.5f;
            return a_fPrevious > 0.0f ? -R : R;
        };
        m_vWanderDirection.x = across(camera.x + 10.0f * view.x, m_vPosition.x, m_vWanderDirection.x);
        m_vWanderDirection.z = across(camera.z + 10.0f * view.z, m_vPosition.z, m_vWanderDirection.z);
    }
    // The fuse sounds higher as the ball speeds up: pitch 0.5 at rest, 1 at speed 10, and no more
    // than 1.5 from speed 20 on.
    if (CKSound* pFuse = GetSound(SOUND_FUSE)) pFuse->SetPitch(std::fmin(m_fSpeed * 0.05f + 0.5f, 1.5f));
    // The result includes the step time, as RunSubSteps expects. The square root lets the wander
    // fade slowly: with a quarter of the time left, half the strength remains.
    return a_fStep * std::sqrt(m_fTimer / m_fFizzDuration) * m_fWanderStrength;
}
