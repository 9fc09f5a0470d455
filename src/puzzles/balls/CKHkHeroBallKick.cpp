// The hero ball and the heroes: who touches it, the charged, quick and aimed kicks, passes,
// the choice of a target through the aim-point messages and its markers on screen.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cameras/sectors/CKCameraBeacon.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/service/CKSrvCollision.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/icons/CKTargetCursorNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/balls/CKHkHeroBall.h"

namespace {

// A pass or an aimed kick keeps heroes off the ball this long.
constexpr float kKickLock = 0.3f;
// Line-of-sight rays run this far above the ball and the aim point.
constexpr float kSightLift = 0.6f;
// A ray hit at or beyond this value does not block the view, which leaves room for what stands at
// the aim point itself.
constexpr float kSightReach = 0.9f;

// Gives a velocity, not a unit direction. A level heading along x, 30 degrees and speed 10 give
// about (8.66, 5, 0). The length equals the speed for a level unit heading; a sloped one changes
// it.
CVector3 KickDirection(const CVector3& a_Heading, float a_fDegrees, float a_fSpeed) {
    const float a = a_fDegrees * kDegToRad;
    return CVector3{std::cos(a) * a_Heading.x * a_fSpeed, (std::cos(a) * a_Heading.y + std::sin(a)) * a_fSpeed,
                    std::cos(a) * a_Heading.z * a_fSpeed};
}

// Null gives false, so callers can test m_pTarget directly before they cast it to a hero.
bool IsHeroTarget(const CKObject* a_pObject) { return a_pObject && a_pObject->IsKindOf(CKHkY6HeroBase::kClassId); }

}  // namespace

// ---------------------------------------------------------------- contact

bool CKHkHeroBall::FindHeroContact() {
    // StepPhysics stores the result as FLAG_TOUCHED. Besides that answer, this call sets
    // m_pContactHero and, for a close enough hero, m_pKickReadyHero with its flag.
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    if (!pHeroes) return false;
    if (!HasFlag(FLAG_PLAYABLE) || HasFlag(FLAG_KICKED) || m_fPickupLock > 0.0f) {
        ClearKickReady();
        return false;
    }
    // The former hero is kept so that his mark is changed on a transition and not set again in
    // every frame.
    CKHkY6Hero* pPrevious = m_pKickReadyHero;
    m_pKickReadyHero = nullptr;
    // Angles are compared as cosines, so a larger value means a smaller angle. For a contact angle
    // of 60 degrees the limit is 0.5, and a hero whose facing value is 0.3 is turned too far away.
    const float fCone = std::cos(m_fContactAngle * kDegToRad);
    // The hero's reach and where the ball lies in front of him.
    auto measure = [&](CKHkY6Hero* a_pHero, float* a_pfDistance, float* a_pfFacing) {
        // Normalizing also returns the former length, so one call gives both the distance and the
        // direction that the facing test needs.
        CVector3 toBall;
        Vector3Subtract(&toBall, &m_vPosition, a_pHero->GetPosition());
        *a_pfDistance = Vector3Normalize(&toBall);
        *a_pfFacing = Vector3Dot(a_pHero->GetHeadingVector(), &toBall);
        return 0.5f * a_pHero->GetRadius() + m_fRadius + m_fContactMargin;
    };
    CKHkY6Hero* pContact = nullptr;
    float fDistance = 0.0f, fFacing = 0.0f;
    // The group's order decides between several heroes in reach: the first match ends the loop,
    // even if a later one is nearer.
    for (int32_t i = 0; i < pHeroes->GetHeroCount(); ++i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(i);
        if (!pHero || pHero->IsAirborne() || (pHero->m_ui32Flags & kEnabledBit)) continue;
        float d, q;
        const float fReach = measure(pHero, &d, &q);
        if (fCone > q) continue;
        if (fReach >= d) {
            pContact = pHero;
            fDistance = d;
            fFacing = q;
            break;
        }
        // Reached by a hero who faces the ball but is too far away: he gives up a hold this ball
        // still has on him. One who is turned away skipped this step above.
        if (pHero->GetHolder() == this) pHero->EndHold();
    }
    if (pContact) {
        m_pContactHero = pContact;
        // Readiness is stricter than contact. A contact angle above 90 degrees lets a hero touch a
        // ball slightly behind him, but the positive facing value is still required for a kick.
        if (pContact->WasDrawnLastFrame() && fDistance <= m_fKickReadyDistance && fFacing > 0.0f) {
            SetFlag(FLAG_KICK_READY, true);
            m_pKickReadyHero = pContact;
            if (pContact != pPrevious) MarkKickReady(pContact, true);
        }
        // Covers both a change of hero and the same hero losing his readiness while he still
        // touches the ball.
        if (pPrevious && pPrevious != m_pKickReadyHero) MarkKickReady(pPrevious, false);
        SetTrailActive(false);
        return true;
    }
    if (pPrevious) MarkKickReady(pPrevious, false);
    // Followers are tried after the main list has failed. They can touch or receive the ball, but
    // this branch does not make them ready to kick.
    if (HasFlag(FLAG_OTHERS_TOUCH) || HasFlag(FLAG_PASS)) {
        CKHkY6Hero* const* ppOthers = pHeroes->GetFollowers();
        for (uint8_t i = 0; ppOthers && i < pHeroes->GetFollowerCount(); ++i) {
            CKHkY6Hero* pHero = ppOthers[i];
            if (!pHero || pHero->IsAirborne()) continue;
            float d, q;
            const float fReach = measure(pHero, &d, &q);
            if (fCone <= q && fReach >= d) {
                m_pContactHero = pHero;
                SetTrailActive(false);
                return true;
            }
        }
    }
    // StepPhysics clears FLAG_KICK_READY before it calls this, so a frame without contact also
    // forgets the contact hero there.
    if (!HasFlag(FLAG_KICK_READY)) m_pContactHero = nullptr;
    return false;
}

// ---------------------------------------------------------------- kicks

bool CKHkHeroBall::TryKick(float a_fDelta) {
    // True means that the kick's velocity has been set; the caller then runs PerformKick, which
    // moves the ball and changes its state. The quick kick is tried first, then the charge, which
    // ends in an aimed kick if there is a target and in a plain one otherwise.
    CKHkY6Hero* pHero = m_pContactHero;
    if (!pHero) return false;
    const CVector3 heading = *pHero->GetHeadingVector();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (pGame && pGame->GetGamePhase() == kQuickKickPhase && m_pInputBlock &&
        m_pInputBlock->IsKindOf(CKInputBlock::kClassId)) {
        bool bNow = false;
        // With kick on release, a success is only remembered, and the first later call without
        // success kicks. Otherwise the success itself kicks.
        if (static_cast<CKInputBlock*>(m_pInputBlock)->HasSucceeded()) {
            if (HasFlag(FLAG_KICK_ON_RELEASE))
                SetFlag(FLAG_QUICK_KICK_HELD, true);
            else
                bNow = true;
        } else if (HasFlag(FLAG_QUICK_KICK_HELD)) {
            bNow = true;
            SetFlag(FLAG_QUICK_KICK_HELD, false);
        }
        if (bNow) {
            SetVelocity(KickDirection(heading, m_fQuickKickAngle, m_fQuickKickSpeed));
            // Dropping the target flag sends PerformKick down its plain branch, so the ball is not
            // treated as flying to an aim point.
            SetFlag(FLAG_TARGET, false);
            return true;
        }
    }
    CKInputGraphSource* pSource = CKInputNode::GetSource();
    if (pSource && pSource->GetActionValue(kChargeAction, pHero->GetControllerIndex()) > 0.0f) {
        m_fChargeTime += a_fDelta;
        // While the action is held the charge grows. Without kick on release, reaching the full
        // time falls through and kicks by itself; with it, the charge waits for the action to end.
        if (HasFlag(FLAG_KICK_ON_RELEASE) || m_fChargeTime < m_fFullChargeTime) return false;
    }
    // The action is not held and nothing was charged, so there is no kick to release.
    if (m_fChargeTime <= 0.0f) return false;

    if (HasFlag(FLAG_TARGET) && m_pTarget) {
        // The target may move the aim point for this kick only.
        const CVector3 saved = m_vAimPoint;
        CKObjectParam self(this);
        m_pTarget->HandleMessage(MSG_KICKED_AT, &self);
        CVector3 aim = m_vAimPoint;
        m_vAimPoint = saved;
        const bool bHero = IsHeroTarget(m_pTarget);
        const float fRange = m_fTargetMaxDistance - m_fTargetMinDistance;  // above 0: the record checked it
        // The flight time between its two ends: an aim point moved past the range keeps it there.
        auto flight = [&](float a_fDistance, float a_fMax) {
            // With a range from 2 to 12 and a distance of 7, K is 0.5; flight times of 0.4 and 1.0
            // then give 0.7.
            const float K = std::clamp((a_fDistance - m_fTargetMinDistance) / fRange, 0.0f, 1.0f);
            return m_fFlightTimeMin * (1.0f - K) + a_fMax * K;
        };
        if (bHero) {
            auto* pTarget = static_cast<CKHkY6Hero*>(m_pTarget);
            float L = m_fPassLead;
            // For a receiver at least 2 units above the ball, the aim is raised a little and the
            // base lead cut to a quarter.
            if (m_vPosition.y + 2.0f <= aim.y) {
                aim.y += 0.2f;
                L = m_fPassLead * 0.25f;
            }
            // A factor of zero or more aims ahead of a running hero. With a base lead of 0.3,
            // speed 4, flight time 0.5 and factor 1, the point lies 0.3 + 2 = 2.3 along his
            // heading.
            if (m_fPassLeadFactor >= 0.0f) {
                CVector3 gap;
                Vector3Subtract(&gap, &aim, &m_vPosition);
                L += pTarget->GetSpeed() * flight(Vector3Length(&gap), m_fFlightTimeMaxHero) * m_fPassLeadFactor;
                Vector3AddScaledInPlace(&aim, pTarget->GetHeadingVector(), L);
            } else {
                // A negative factor shortens the pass instead: the aim point moves back toward the
                // ball by the lead. PerformKick tests the same sign to make the receiver wait.
                CVector3 back;
                Vector3Subtract(&back, &m_vPosition, &aim);
                Vector3Normalize(&back);
                Vector3AddScaledInPlace(&aim, &back, L);
            }
            SetFlag(FLAG_PASS, true);
        }
        CVector3 D;
        Vector3Subtract(&D, &aim, &m_vPosition);
        const float fDistance = Vector3Normalize(&D);
        // The time is worked out again because the lead has moved the aim point since the first
        // estimate.
        float F = flight(fDistance, bHero ? m_fFlightTimeMaxHero : m_fFlightTimeMaxObject);
        // StepPhysics scales the frame time of a pass by the same factor, so the factor alters the
        // arc while the real flight time stays about the same.
        if (HasFlag(FLAG_PASS) && m_fPassTimeFactor != 1.0f) F *= m_fPassTimeFactor;
        // The upward part makes up for the fall during the flight. For a level target 10 away, one
        // second and gravity 10, the ball starts with 10 forward and 5 up; after a second the rise
        // of 5 and the fall of 5 cancel out.
        CVector3 motion{D.x * fDistance / F, D.y * fDistance / F + F * m_fGravity * 0.5f, D.z * fDistance / F};
        SetVelocity(motion);
        m_fChargeTime = 0.0f;
        return true;
    }
    // A full charge time of zero counts as fully charged, which also avoids the division. Half a
    // second of two gives 0.25, so speeds from 4 to 12 give 6.
    const float f = m_fFullChargeTime > 0.0f ? std::fmin(m_fChargeTime / m_fFullChargeTime, 1.0f) : 1.0f;
    const float fAngle = m_fKickAngleMin + f * (m_fKickAngleMax - m_fKickAngleMin);
    const float fSpeed = m_fKickSpeedMin + f * (m_fKickSpeedMax - m_fKickSpeedMin);
    SetVelocity(KickDirection(heading, fAngle, fSpeed));
    m_fChargeTime = 0.0f;
    return true;
}

// The velocity must be set beforehand, since this reads m_vDirection and m_fSpeed as they are. It
// also serves kicks asked for through FLAG_KICK_REQUESTED, which skip the work of TryKick.
void CKHkHeroBall::PerformKick(float a_fDelta) {
    SetFlag(FLAG_KICK_REQUESTED, false);
    if (HasFlag(FLAG_TARGET)) {
        if (HasFlag(FLAG_PASS) && m_fPassLeadFactor < 0.0f && IsHeroTarget(m_pTarget)) {
            // The receiver waits for the ball, turned toward it (taking him tells his old
            // holder he has gone).
            auto* pHero = static_cast<CKHkY6Hero*>(m_pTarget);
            // The hero can refuse the hold. The pass then flies on without a receiver, and his
            // speed and facing are left alone.
            if (pHero->BeginHold(this, CKHeroInterface::HOLD_CONTEST)) {
                m_pReceiver = pHero;
                pHero->SetSteeredByHolder(true);
                pHero->SetSpeed(0.0f);
                pHero->SetMoveSpeed(0.0f);
                CVector3 toBall;
                Vector3Subtract(&toBall, &m_vPosition, pHero->GetPosition());
                Vector3Normalize(&toBall);
                pHero->SetFacingDirection(toBall);
            }
        }
        SetFlag(FLAG_TARGET, false);
        // From here the flag marks a flight toward the aim point: RunSubSteps leaves out air drag,
        // which would make the ball fall short of the computed arc, and the markers stay on
        // screen.
        SetFlag(FLAG_AT_TARGET, true);
        m_fPickupLock = kKickLock;
    } else {
        SetFlag(FLAG_TARGET | FLAG_AT_TARGET, false);
        m_pTarget = nullptr;
    }
    // The kicked state is set before the trail starts, because UpdateTrail stops the ribbons of a
    // ball that is neither kicked nor faster than 2.
    SetFlag(FLAG_KICKED, true);
    SetVolumeKicked(true);
    SetTrailActive(true);
    BurstAt(m_pKickFx, m_vPosition);
    // StepPhysics runs neither Dribble nor MoveFree in the frame of a kick, so the first move is
    // made here, as one straight step. Its time is added to the unprobed time for the next ground
    // probe.
    Vector3AddScaledInPlace(&m_vPosition, &m_vDirection, a_fDelta * m_fSpeed);
    m_fUnprobedTime += a_fDelta;
    PlaySound(SOUND_KICK, 1.0f, true);
    // The axis is level and at right angles to the motion, so the ball tumbles along its path.
    Vector3Cross(&m_vSpinAxis, &m_vDirection, &CVector3::YAxis);
    Vector3Normalize(&m_vSpinAxis);
    // A random factor scales the spin of a ball rolling at this speed. A zero radius gives no spin
    // instead of a division by zero.
    m_fSpinRate = m_fRadius > 0.0f ? -BallRandom() * m_fSpeed / m_fRadius : 0.0f;
    ClearKickReady();
    if (m_pCameraBeacon) m_pCameraBeacon->SetActive(true);
    // Signalled last, so that listeners find the kicked state, the new position and the spin
    // already in place.
    m_OnKick.Signal(this);
}

// ---------------------------------------------------------------- targets

bool CKHkHeroBall::EvaluateTarget(CKHookRoot* a_pCandidate, float* a_pfBest) {
    // On success the aim point and the best score are written together; on failure both keep their
    // values. The first aim point that passes is taken, so the order in which a candidate lists
    // its points matters.
    if (!a_pCandidate || a_pCandidate == static_cast<CKHookRoot*>(m_pContactHero) || a_pCandidate == this) return false;
    CNode* pNode = a_pCandidate->m_pNode;
    if (!pNode || !CKSrvShadow::WasDrawn(pNode)) return false;
    const bool bHero = IsHeroTarget(a_pCandidate);
    // Heroes answer with their own words; mechanisms with the ball's records, which name
    // the asking ball.
    uint32_t ui32Count = 0;
    if (bHero) {
        // A word as large as a message record, as a script's slot is: the hero writes its
        // count into the first byte.
        uint64_t ui64Word = 0;
        // A return value of zero means the message was answered. Otherwise the count stays zero,
        // the loop below does not run and the candidate is refused.
        if (a_pCandidate->HandleMessage(MSG_AIM_POINT_COUNT, &ui64Word) == 0) ui32Count = uint32_t(ui64Word & 0xFF);
    } else {
        CKAimPointCountRecord count(this);
        if (a_pCandidate->HandleMessage(MSG_AIM_POINT_COUNT, &count) == 0) ui32Count = count.m_ui8Count;
    }
    // The node's position is handed over as the starting value, so an answer that leaves the point
    // alone aims at the node.
    const CVector3 preset = pNode->GetWorldMatrix()->m_Pos;
    CVector3 heading = m_pContactHero ? *m_pContactHero->GetHeadingVector() : m_vDirection;
    // Flattened so that the sideways angle does not depend on how the heading slopes; height has
    // its own angle and limit.
    heading.y = 0.0f;
    Vector3Normalize(&heading);
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CVector3 point = preset;
        if (bHero) {
            CKHeroPositionParam param(i);
            param.m_Position = preset;
            if (a_pCandidate->HandleMessage(MSG_AIM_POINT, &param) != 0) continue;
            point = param.m_Position;
        } else {
            CKAimPointRecord record(i, preset, this);
            if (a_pCandidate->HandleMessage(MSG_AIM_POINT, &record) != 0) continue;
            point = record.m_Point;
        }
        CVector3 u;
        Vector3Subtract(&u, &point, &m_vPosition);
        const float fDistance = Vector3Normalize(&u);
        // The vertical part of a unit vector is the sine of its elevation. The clamp keeps
        // rounding just above 1 from turning the result into NaN.
        const float fVertical = std::asin(std::clamp(std::fabs(u.y), -1.0f, 1.0f));
        CVector3 flat{u.x, 0.0f, u.z};
        Vector3Normalize(&flat);
        const float fHorizontal = std::acos(std::clamp(Vector3Dot(&flat, &heading), -1.0f, 1.0f));
        // Lower is better, with the angles in radians. 0.1 up, 0.2 sideways and 8 units away score
        // 2.5 + 11 + 8 = 21.5, so a small turn can outweigh several units of distance.
        const float fScore = 25.0f * fVertical + 55.0f * fHorizontal + fDistance;
        // A tie keeps the earlier candidate. The cheap limits come before the rays, so rejected
        // points cost no collision query.
        if (fScore >= *a_pfBest || fDistance < m_fTargetMinDistance || fDistance > m_fTargetMaxDistance ||
            fHorizontal > m_fTargetAngleH * kDegToRad || fVertical > m_fTargetAngleV * kDegToRad)
            continue;
        // Without the collision service, the view counts as free and the point is accepted.
        if (pCollision) {
            CKRaySegment sight;
            sight.m_Origin = m_vPosition;
            // The ray starts a little way along the line to the target as well as above the ball,
            // and ends above the aim point by the same lift.
            Vector3AddScaledInPlace(&sight.m_Origin, &u, kSightLift);
            sight.m_Origin.y += kSightLift;
            sight.m_Delta = CVector3{point.x - sight.m_Origin.x, point.y + kSightLift - sight.m_Origin.y,
                                     point.z - sight.m_Origin.z};
            CCollisionHit hit;
            hit.Reset();
            if (pCollision->RayCast(&sight, &hit, CKSrvCollision::kListGrounds, 0, nullptr) && hit.m_fDistance < kSightReach)
                continue;
            CKWallHit wall{};
            wall.m_fT = CKWallHit::kNoContact;
            if (pCollision->RayCastWalls(&sight, m_fRadius, &wall, 0, nullptr, 1) && wall.m_fT < kSightReach) continue;
        }
        // A candidate gets here by beating the best score so far, so after a search the stored aim
        // point belongs to the last winner.
        m_vAimPoint = point;
        *a_pfBest = fScore;
        return true;
    }
    return false;
}

// A negative retarget period searches on each call and takes the first fit. Otherwise a chosen
// target is only checked again between full searches, and a full search compares the scores of the
// candidates.
void CKHkHeroBall::SelectTarget() {
    float fBest = FLT_MAX;
    CKHookRoot* const pPrevious = m_pTarget;
    const bool bAtOnce = m_i32RetargetPeriod < 0;
    auto offer = [&]() {
        auto* pSpawner = dynamic_cast<CKBallSpawnerInterface*>(m_pTarget);
        // The spawner is told which player is aiming at it, but only when the contact hero leads
        // the group; for other targets the cast gives null.
        if (pSpawner && m_pContactHero && m_pContactHero->IsLeader()) pSpawner->OfferTo(m_pContactHero->GetControllerIndex());
    };
    auto take = [&]() {
        SetFlag(FLAG_TARGET, true);
        // The previous target was noted before the search cleared it, so finding the same one
        // again does not replay the cursor's appearance.
        if (m_pTarget != pPrevious && m_pCursor) m_pCursor->Appear(this);
        offer();
    };
    if (bAtOnce) {
        m_pTarget = nullptr;
    } else if (--m_i32RetargetCountdown <= 0) {
        // With a period of 10, nine calls check the present target and the tenth drops it and
        // searches afresh, so a better candidate can take over.
        m_i32RetargetCountdown = m_i32RetargetPeriod;
        m_pTarget = nullptr;
    } else if (!m_pTarget) {
        // With no target, nothing is searched until the countdown ends, which spares the rays in
        // the calls between.
        SetFlag(FLAG_TARGET, false);
        return;
    } else if (EvaluateTarget(m_pTarget, &fBest)) {
        SetFlag(FLAG_TARGET, true);
        offer();
        return;
    }
    if (CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup()) {
        // Heroes come before mechanisms, so they win when the first fit is taken. One who cannot
        // become leader now is not offered.
        const uint8_t ui8Slots = pHeroes->GetHeroSlotCount();
        for (uint8_t i = 0; i < ui8Slots; ++i) {
            CKHkY6Hero* pHero = pHeroes->GetHero(i);
            if (!pHero || pHero == static_cast<CKHookRoot*>(m_pTarget) || pHeroes->IsLeaderSwitchLocked() ||
                !pHeroes->CanSwitchLeaderTo(pHero->GetHeroIndex()) || !EvaluateTarget(pHero, &fBest))
                continue;
            m_pTarget = pHero;
            if (bAtOnce) return take();
        }
    }
    if (CKGrpMecaBase* pMeca = GetMecaGroup(); pMeca && pMeca->GetRegistry()) {
        // The registry is an array that ends with a null pointer. Its entries compete against the
        // best score the heroes left in fBest.
        for (CKHook* const* pp = pMeca->GetRegistry(); *pp; ++pp) {
            CKHook* pHook = *pp;
            if (pHook == m_pTarget || !EvaluateTarget(pHook, &fBest)) continue;
            m_pTarget = pHook;
            if (bAtOnce) return take();
        }
    }
    if (!m_pTarget) {
        SetFlag(FLAG_TARGET, false);
        return;
    }
    take();
}

void CKHkHeroBall::UpdateTargetMarkers() {
    if (!HasFlag(FLAG_TARGET) && !HasFlag(FLAG_AT_TARGET)) {
        DismissMarkers();
        return;
    }
    // The cursor is borrowed when first needed. If that fails the pointer stays null, and the next
    // call tries again.
    if (!m_pCursor && m_pCursorFxData)
        m_pCursor = dynamic_cast<CKTargetCursorNodeFx*>(BorrowFxNode(m_pCursorFxData, this, true));
    if (!m_pCursor) return;
    CVector3 camera, view;
    GetCamera(&camera, &view);
    CVector3 at = m_vAimPoint;
    // On a hero the markers are shifted along the view and raised; on other targets they sit on
    // the aim point itself.
    if (IsHeroTarget(m_pTarget)) {
        Vector3AddScaledInPlace(&at, &view, m_fCursorViewOffset);
        at.y += m_fCursorHeight;
    }
    m_pCursor->SetPosition(this, at.x, at.y, at.z);
    // The player is written into the icon's data before the icon is borrowed from it below.
    if (m_pContactHero && m_pIconFxData) m_pIconFxData->m_i32Player = m_pContactHero->GetControllerIndex();
    if (!m_pIcon && m_pIconFxData) m_pIcon = dynamic_cast<CKInputIconNodeFx*>(BorrowFxNode(m_pIconFxData, this, true));
    if (!m_pIcon) return;
    CMatrix matrix;
    matrix.SetIdentity();
    // The axes are built from the camera's view and the world's up, so the icon follows the
    // camera's turns.
    matrix.BuildAtFixedRightFromCross(&view, &CVector3::YAxis);
    matrix.m_Pos = at;
    m_pIcon->SetTransform(&matrix);
}
