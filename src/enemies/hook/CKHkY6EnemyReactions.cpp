// What an enemy does with what happened to it (a hero took hold of it, it lost its ground,
// a hit arrived), how it picks a target hero and an attack, where it stands to strike, and
// its side of the fight zone's target and of the rhythm notes.
#include <cfloat>
#include <cmath>

#include "cameras/sectors/CKCameraBeacon.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/interfaces/CKZoneTargetInterface.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6HeroBase.h"

// Decides how an enemy responds to holds, hits and heroes, and records the outcome in its state,
// flags and timers. ChooseReaction handles the void, the hold request and the hit, asking TryGuard
// first and using ApplyHit for the damage. ChooseBehaviour runs on a think timer: it picks the
// target hero, the attack level and a row, while ComputeAttackPoint places the spot to strike
// from. The zone target methods keep the enemy's flag, the group's holder and the target object in
// step through claim and pass messages.
const CKMessageRecordType CKZoneTargetClaim::kType{"zone target claim"};
const CKMessageRecordType CKZoneTargetPass::kType{"zone target pass"};

namespace {

constexpr float kReactionDegToRad = 0.01745329f;
// A target more than this above or below the enemy is not attacked.
constexpr float kReactionMaxHeightGap = 2.0f;
// The enemy must face the target this well to choose an attack.
constexpr float kReactionFacing = 0.85f;
// Hit kind that gets through a guard.
constexpr int32_t kReactionUnblockableHit = 21;
// Hit kinds that shake the enemy.
constexpr int32_t kReactionQuakeFirst = 29;
constexpr int32_t kReactionQuakeLast = 33;
// Sounds: the stun threshold reached, the first of the four hit voices.
constexpr uint32_t kReactionStunSound = 7;
// ApplyHit adds a 15-bit draw shifted right by 13, which is 0 to 3, so the voices are sounds 2 to
// 5.
constexpr uint32_t kReactionHitVoice = 2;
// Hit effect emitted when the stun threshold is reached.
constexpr uint32_t kReactionStunEffect = 3;

// The hero behind an object: a hero hook answers itself as a hero.
CKHeroInterface* ReactionAsHero(CKObject* a_pObject) { return dynamic_cast<CKHeroInterface*>(a_pObject); }

// The zone target of the group when it is a target the enemies can carry.
CKZoneTargetInterface* ReactionZoneTarget(CKGrpY6Enemy* a_pGroup) {
    CKObject* pTarget = a_pGroup ? a_pGroup->GetZoneTarget() : nullptr;
    // The class id is checked before the cast, so a zone target of another kind gives null like a
    // missing one.
    if (!pTarget || !pTarget->IsKindOf(CKZoneTargetInterface::kClassId)) return nullptr;
    return dynamic_cast<CKZoneTargetInterface*>(pTarget);
}

// The first hero of the hero group's list, or null.
CKHeroInterface* ReactionFirstHero() {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    // The list ends with a null entry, so an empty list gives null here too.
    return ppHeroes ? ppHeroes[0] : nullptr;
}

// A range test, so the wind-up, strike and strike-end states have to stay next to each other in
// the enum.
bool ReactionIsAttacking(uint8_t a_ui8State) {
    return a_ui8State >= CKHkY6Enemy::STATE_WIND_UP && a_ui8State <= CKHkY6Enemy::STATE_STRIKE_END;
}

}  // namespace

// ---------------------------------------------------------------- reactions

bool CKHkY6Enemy::ChooseReaction(CKTimer* a_pFrame) {
    // Taken before any change, so the later tests for STATE_HELD and STATE_THROWN see the state
    // the enemy came in with. A true result tells the caller that the reaction has settled this
    // update.
    const uint8_t ui8Entry = GetState();
    if (ui8Entry == STATE_GONE || ui8Entry == STATE_FALL) return true;
    // Comes before the hold and the hit, so an enemy in the void goes to STATE_GONE whatever else
    // is waiting.
    if (m_ui32Flags & ENEMY_IN_VOID) {
        ChangeState(a_pFrame, STATE_GONE);
        return true;
    }
    bool bHeld = false;
    if (m_ui8HoldRequested == 1) {
        // Cleared as it is used, so one request leads to one change into STATE_HELD.
        m_ui8HoldRequested = 0;
        ChangeState(a_pFrame, STATE_HELD);
        bHeld = true;
    }
    if (ui8Entry == STATE_HELD) bHeld = true;

    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    if (m_ui8HitTaken == 1 && m_HitRecord.m_i32HitKind != 0) {
        // The slide stops after the knock-back distance.
        const float fDistance = m_HitRecord.m_fKnockBackDistance * (pCpnt ? pCpnt->m_fKnockBackFactor : 1.0f);
        const float fSpeed = m_HitRecord.m_fKnockBackSpeed;
        // Catches zero distance or speed before the division below and leaves the enemy without a
        // slide.
        if (m_HitRecord.m_fKnockBackDistance == 0.0f || fDistance <= 0.0f || fSpeed <= 0.0f) {
            m_fSlideSpeed = 0.0f;
            m_fSlideDeceleration = 0.0f;
        } else {
            m_fSlideSpeed = fSpeed;
            // Equals speed squared over twice the distance. With speed 6 and distance 3 the slide
            // lasts 2 * 3 / 6 = 1 second, the deceleration is 6, and the enemy stops after 36 / 12
            // = 3.
            m_fSlideDeceleration = fSpeed / (2.0f * fDistance / fSpeed);
        }

        // A tossed enemy cannot guard and gains no stun. It changes state only when its hit points
        // run out, and the code then goes on to the last test instead of returning.
        if (m_ui32Flags & ENEMY_TOSSED) {
            ApplyHit();
            if (m_ui32HitPoints == 0) ChangeState(a_pFrame, STATE_BEATEN);
        } else if (!TryGuard() || m_HitRecord.m_i32HitKind == kReactionUnblockableHit) {
            // TryGuard is evaluated before the hit kind, so an unblockable hit still costs shield
            // points when the guard would have held, and then lands in full.
            ApplyHit();
            if (m_ui8Type != 2) {
                // Stun adds up over hits, and each one restarts the timer at its full duration.
                // Type 2 takes no stun.
                m_fStun += m_HitRecord.m_fStunAdded;
                m_fStunTimer = pCpnt ? pCpnt->m_fStunDuration : 0.0f;
            }
            if (m_HitRecord.m_i32HitKind >= kReactionQuakeFirst && m_HitRecord.m_i32HitKind <= kReactionQuakeLast &&
                m_pQuake && m_pQuake->IsKindOf(CKQuakeCpntUpdater::kClassId))
                static_cast<CKQuakeCpntUpdater*>(m_pQuake)->Start();
            // Tested after the new stun is added, so further hits landing at or above the
            // threshold give the effect and the sound again.
            if (pCpnt && m_fStun >= pCpnt->m_fStunThreshold) {
                EmitHitEffect(kReactionStunEffect, &m_vHitPoint, nullptr, false);
                PlaySound(kReactionStunSound, false, false, m_fPitch, nullptr);
            }
            // A held enemy keeps its state even at zero hit points; the damage has already been
            // taken off.
            if (!bHeld) ChangeState(a_pFrame, m_ui32HitPoints != 0 ? STATE_HURT : STATE_BEATEN);
            return true;
        } else {
            if (!bHeld) {
                // Without a shield only the heavy legionnaires of behaviour kind 1 block.
                const bool bParry = !(m_ui32Flags & ENEMY_SHIELD) && !(m_ui8Type == 1 && GetBehaviourKind() == 1) &&
                                    m_ui8Type != 2;
                // Type 2 also goes to STATE_BLOCK, with or without a shield. A type 0 enemy
                // without one goes to STATE_PARRY.
                ChangeState(a_pFrame, bParry ? STATE_PARRY : STATE_BLOCK);
            }
            return true;
        }
    }
    // Reached with no hit to handle, or after one on a tossed enemy. It tests the state on entry,
    // so a throw begun during this call does not count.
    if (ui8Entry == STATE_THROWN && (m_ui32Flags & ENEMY_UNTOUCHABLE)) ChangeState(a_pFrame, STATE_GONE);
    return bHeld;
}

bool CKHkY6Enemy::TryGuard() {
    // Answers whether the current hit is guarded, and pays for it in shield points when it is. The
    // type and behaviour rules come first, then the state and movement, so a refused guard costs
    // nothing.
    const uint32_t ui32Behaviour = GetBehaviourKind();
    const uint8_t ui8State = GetState();
    const bool bShield = (m_ui32Flags & ENEMY_SHIELD) != 0;
    switch (m_ui8Type) {
        case 0:
        case 4:
            // Types 0 and 4 do not guard in behaviours 0 and 2, and need a shield in behaviour 1.
            if (ui32Behaviour == 0 || ui32Behaviour == 2) return false;
            if (ui32Behaviour == 1 && !bShield) return false;
            break;
        case 1:
        case 3:
            if (ui32Behaviour == 0 && !bShield) return false;
            break;
        case 2:
            // Type 2 guards even while winding up, so this has to come before the attack test
            // below, which would refuse it.
            if (ui8State == STATE_WIND_UP) return true;
            break;
        default: break;
    }
    if (ReactionIsAttacking(ui8State)) return false;
    const CKHkMoveCpnt* pMove = GetMoveParameters();
    if (pMove && (pMove->m_ui32MoveState == CKHkMoveCpnt::MOVE_WALK || pMove->m_ui32MoveState == CKHkMoveCpnt::MOVE_RUN))
        return false;
    // STATE_BLOCK is allowed so that a guard can take several hits in a row, while STATE_PARRY is
    // not.
    if (ui8State != STATE_WALK && ui8State != STATE_BLOCK) return false;

    if (m_ui8Type != 2 && bShield) {
        // Comparing first keeps the unsigned subtraction from wrapping. With 10 points, a hit of 4
        // leaves 6, and a hit of 10 leaves 0 with the shield still up; the next damaging hit
        // breaks it.
        if (m_ui32ShieldPoints >= m_HitRecord.m_ui16Damage) {
            m_ui32ShieldPoints -= m_HitRecord.m_ui16Damage;
        } else {
            // The blow that breaks the shield is still guarded.
            m_ui32ShieldPoints = 0;
            SetShieldBroken(true);
            FireShieldBreakEffect();
            // ChooseReaction reads this flag after TryGuard returns, so the blow that breaks the
            // shield of a type 0 enemy leads to STATE_PARRY rather than STATE_BLOCK.
            m_ui32Flags &= ~ENEMY_SHIELD;
        }
    }
    return true;
}

void CKHkY6Enemy::ApplyHit() {
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    if (pGroup) pGroup->OnMemberHit(this);
    CKObject* pAttacker = m_HitRecord.m_pAttacker;
    if (pAttacker && pAttacker->IsKindOf(CKHkY6HeroBase::kClassId))
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
            pGame->OnEnemyHit(static_cast<CKHkY6HeroBase*>(pAttacker)->GetHeroIndex(), m_vHitPoint.x, m_vHitPoint.y,
                              m_vHitPoint.z);
    // Stops at zero instead of wrapping: 5 points hit for 8 become 0, which callers read as
    // beaten.
    m_ui32HitPoints = m_ui32HitPoints > m_HitRecord.m_ui16Damage ? m_ui32HitPoints - m_HitRecord.m_ui16Damage : 0;
    // The hit voices belong to the rhythm fights played without a device.
    if (pGroup && pGroup->IsZoneMode5() && !pGroup->m_apRhythmLinks[0] && !pGroup->m_apRhythmLinks[1])
        PlaySound(kReactionHitVoice + (CKRandom15::Next() >> 13), true, false, m_fPitch, nullptr);
    FireHitEffect();
}

// ---------------------------------------------------------------- behaviour

void CKHkY6Enemy::ChooseBehaviour(CKTimer* a_pFrame) {
    // The early returns below leave the think timer, the target and the attack flags as they were.
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* pFirst = ReactionFirstHero();
    CKHookRoot* pFirstHook = pFirst ? pFirst->GetHeroHook() : nullptr;
    if (pFirstHook && (pFirstHook->m_ui32Flags & CKEntity::kEnabledBit)) return;
    if (pHeroes && pHeroes->IsInputFrozen()) return;
    if (m_ui32Flags & ENEMY_LEAPING) return;
    if (GetCurrentAnimation(0, 0) == 1) return;

    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    const float fDt = a_pFrame ? a_pFrame->GetDelta() : 0.0f;
    // The frame that takes the timer to zero or below still returns, so the thinking happens on
    // the next call.
    if (m_fThinkTimer > 0.0f) {
        m_fThinkTimer -= fDt;
        return;
    }
    // Adding rather than assigning keeps the overshoot: a timer at -0.01 with a period of 0.5
    // restarts at 0.49, so the average rhythm does not drift.
    m_fThinkTimer += pCpnt ? pCpnt->m_fThinkPeriod : 0.0f;

    TakeGoalFromPost();
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    const CKY6FightZoneCpnt* pZone = pGroup ? pGroup->GetZoneCpnt() : nullptr;
    // True while a mode 3 zone has not been alarmed. The enemy then watches for heroes but chooses
    // no new attack.
    const bool bGuardZone = pGroup && pGroup->IsZoneMode3() && !pGroup->IsProgressArmed();
    const uint8_t ui8State = GetState();
    const bool bAttacking = ReactionIsAttacking(ui8State);
    // Heading 0 faces along positive Z, and the vector is level with length 1.
    const CVector3 forward{std::sin(m_fHeading), 0.0f, std::cos(m_fHeading)};

    float fBest = FLT_MAX;
    // An attacking enemy keeps its target and only refreshes the distances. If the target is not a
    // hero, the distance stays at FLT_MAX and counts as out of range.
    if (bAttacking) {
        if (CKHeroInterface* pTarget = ReactionAsHero(m_pTarget)) {
            fBest = Distance(m_vPosition, *pTarget->GetPosition());
            m_fPostToTargetDistance = Distance(m_vGoalPosition, *pTarget->GetPosition());
        }
        m_fTargetDistance = fBest;
    } else if (pHeroes) {
        int32_t i32Count = 0;
        CKHeroInterface* const* ppHeroes = pHeroes->GetHeroes();
        while (ppHeroes && ppHeroes[i32Count]) ++i32Count;
        // Runs from last to first with a strict comparison, so of two heroes at the same distance
        // the later in the list is kept.
        for (int32_t i = i32Count - 1; i >= 0; --i) {
            CKHeroInterface* pHero = ppHeroes[i];
            const CVector3& at = *pHero->GetPosition();
            const float fDistance = Distance(m_vPosition, at);
            // Tested for each hero before the nearest one is known, so a hero farther away can
            // raise the alarm too.
            if (bGuardZone && pZone && fDistance < pZone->m_fAlarmRange) {
                const float fDot = fDistance > 0.0f ? ((at.x - m_vPosition.x) * forward.x + (at.y - m_vPosition.y) * forward.y +
                                                       (at.z - m_vPosition.z) * forward.z) /
                                                          fDistance
                                                    : 0.0f;
                // The angle is measured to either side of the heading: 60 degrees gives a limit of
                // 0.5, a cone 120 degrees wide.
                if (fDot >= std::cos(pZone->m_fAlarmAngle * kReactionDegToRad)) {
                    pGroup->ArmProgress(this);
                    ChangeState(a_pFrame, STATE_TAUNT);
                    return;
                }
            }
            if (fDistance < fBest) {
                m_pTarget = pHero->GetHeroHook();
                fBest = fDistance;
                m_fPostToTargetDistance = Distance(m_vGoalPosition, at);
            }
        }
        m_fTargetDistance = fBest;
    }

    // All three are worked out afresh on each think, so a choice from an earlier one does not
    // linger.
    m_ui32Flags &= ~(ENEMY_ATTACK_CHOSEN | ENEMY_TARGET_ESCAPED | ENEMY_TARGET_NEAR_POST);
    // During the wind-up only the strike point may move with the target. The row is kept, and its
    // own level sets the range beyond which the target has escaped.
    if (ui8State == STATE_WIND_UP) {
        const CKEnemyAttackEntry* pRow = GetAttackRow(m_i32AttackRow);
        const uint32_t ui32Level = pRow ? pRow->m_ui8Level : m_ui8AttackLevel;
        if (fBest <= GetApproachRange(ui32Level))
            ComputeAttackPoint();
        else
            m_ui32Flags |= ENEMY_TARGET_ESCAPED;
        return;
    }
    if (bGuardZone) return;

    const uint32_t ui32Rows = GetAttackRowCount();
    if (!bAttacking) {
        // Ends up as the lowest level with a row off cooldown whose approach range exceeds the
        // distance. Ready rows of levels 2 and 1, both in range, give 1. Levels above 2 are passed
        // over, and with no match the level becomes 0.
        uint32_t ui32Level = 2;
        bool bAny = false;
        for (uint32_t i = 0; i < ui32Rows; ++i) {
            const CKEnemyAttackEntry* pRow = GetAttackRow(static_cast<int32_t>(i));
            if (m_afRowCooldowns[i] <= 0.0f && pRow->m_ui8Level <= ui32Level && GetApproachRange(pRow->m_ui8Level) > fBest) {
                ui32Level = pRow->m_ui8Level;
                bAny = true;
            }
        }
        m_ui8AttackLevel = static_cast<uint8_t>(bAny ? ui32Level : 0);
    }
    // Measured from the goal position, not from the enemy, so this tells whether the hero is
    // within reach of the post.
    if (m_fPostToTargetDistance < GetApproachRange(m_ui8AttackLevel)) {
        ComputeAttackPoint();
        m_ui32Flags |= ENEMY_TARGET_NEAR_POST;
    }

    if (bAttacking || m_fAttackPause > 0.0f || !pGroup || !pGroup->CanTakeAttackToken(m_ui8AttackLevel) || ui32Rows == 0)
        return;
    CKHeroInterface* pTarget = ReactionAsHero(m_pTarget);
    if (!pTarget) return;
    const CVector3 at = *pTarget->GetPosition();
    // A draw of 32767 would start one past the last row.
    uint32_t ui32Start = static_cast<uint32_t>(std::floor(CKRandom15::NextFraction() * static_cast<float>(ui32Rows)));
    if (ui32Start > ui32Rows - 1) ui32Start = ui32Rows - 1;
    CRenderer* pRenderer = CRenderer::GetInstance();
    // True when the node's stamp matches the renderer's current frame number; rows above level 0
    // require it.
    const bool bDrawn = m_pNode && pRenderer && m_pNode->m_ui16FrameStamp == pRenderer->GetFrameNumber();
    // Visits each row once from a random start: with 4 rows and start 2 the order is 2, 3, 0, 1.
    // It does not stop at a match, so if rows 3 and 0 both pass, row 0 is kept.
    for (uint32_t n = 0; n < ui32Rows; ++n) {
        const uint32_t i = (ui32Start + n) % ui32Rows;
        const CKEnemyAttackEntry* pRow = GetAttackRow(static_cast<int32_t>(i));
        if (std::fabs(at.y - m_vPosition.y) > kReactionMaxHeightGap) continue;
        if (pRow->m_ui8Level != m_ui8AttackLevel || m_afRowCooldowns[i] > 0.0f ||
            !(fBest < GetApproachRange(m_ui8AttackLevel)))
            continue;
        CVector3 flat{at.x - m_vPosition.x, 0.0f, at.z - m_vPosition.z};
        const float fFlat = std::sqrt(flat.x * flat.x + flat.z * flat.z);
        // Compares level directions only; above 0.85 means within about 32 degrees of the heading.
        // A hero straight above or below has no level direction and is skipped, which also avoids
        // dividing by zero.
        if (fFlat <= 0.0f || (flat.x * forward.x + flat.z * forward.z) / fFlat <= kReactionFacing) continue;
        // Above level 0 the hero must also be beyond the next lower level's range, so each level
        // covers its own ring. Level 0 has no inner limit.
        if (m_ui8AttackLevel > 0 && (!(fBest > GetApproachRange(m_ui8AttackLevel - 1u)) || !bDrawn)) continue;
        if (IsWallBetween(&m_vPosition, &at)) continue;
        m_i32AttackRow = static_cast<int32_t>(i);
        m_ui32Flags |= ENEMY_ATTACK_CHOSEN;
    }
}

void CKHkY6Enemy::ComputeAttackPoint() {
    CKHeroInterface* pTarget = ReactionAsHero(m_pTarget);
    if (!pTarget) return;
    const CVector3 at = *pTarget->GetPosition();
    // Points from the hero towards the goal position, so the enemy strikes from the side its post
    // is on. Height is left out, which puts the result at the hero's height.
    CVector3 dir{m_vGoalPosition.x - at.x, 0.0f, m_vGoalPosition.z - at.z};
    const float fLength = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    // With the goal straight above or below the hero there is no direction to scale, so positive X
    // is used.
    dir = fLength > 0.0f ? CVector3{dir.x / fLength, 0.0f, dir.z / fLength} : CVector3{1.0f, 0.0f, 0.0f};
    const float fStrike = GetStrikeDistance(m_ui8AttackLevel);
    // For a hero at the origin, a goal at (3, 0, 4) and a strike distance of 2, the direction is
    // (0.6, 0, 0.8) and the point (1.2, 0, 1.6).
    m_vAttackPoint = CVector3{at.x + fStrike * dir.x, at.y + fStrike * dir.y, at.z + fStrike * dir.z};
}

// ---------------------------------------------------------------- zone target

bool CKHkY6Enemy::IsZoneTargetHolder() {
    CKZoneTargetInterface* pTarget = ReactionZoneTarget(GetEnemyGroup());
    // Asks the target itself who holds it, not the enemy's own ENEMY_TARGET_HOLDER flag.
    return pTarget && pTarget->GetZoneTargetHolder() == this;
}

// Switching off without a_bRelease clears only this enemy's flag and leaves the group's holder
// alone, which RequestZoneTarget relies on when the target passes between members.
void CKHkY6Enemy::SetZoneTargetHolder(bool a_bOn, bool a_bRelease) {
    m_ui32Flags = a_bOn ? (m_ui32Flags | ENEMY_TARGET_HOLDER) : (m_ui32Flags & ~ENEMY_TARGET_HOLDER);
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    if (!pGroup) return;
    if (a_bOn)
        pGroup->SetTargetHolder(this);
    else if (a_bRelease)
        pGroup->SetTargetHolder(nullptr);
}

bool CKHkY6Enemy::RequestZoneTarget(CKEnemyGroupMember* a_pFrom) {
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    CKObject* pTarget = pGroup ? pGroup->GetZoneTarget() : nullptr;
    if (!pTarget) return false;
    if (a_pFrom) {
        auto* pFrom = dynamic_cast<CKHkY6Enemy*>(a_pFrom);
        CKZoneTargetPass pass(pFrom, this);
        pTarget->HandleMessage(CKZoneTargetInterface::kMsgPass, &pass);
        if (pFrom) pFrom->SetZoneTargetHolder(false, false);
        // True means a pass was sent. The claim path below returns false even when it is accepted,
        // so the result does not say who holds the target.
        return true;
    }
    CKZoneTargetClaim claim(this, GetAnchor(0));
    pTarget->HandleMessage(CKZoneTargetInterface::kMsgClaim, &claim);
    // The target answers by writing into the claim during HandleMessage; only a value of 1 makes
    // this enemy the holder.
    if (claim.m_ui8Accepted == 1) SetZoneTargetHolder(true, false);
    return false;
}

void CKHkY6Enemy::HandOverZoneTarget(bool a_bToTarget) {
    if (!IsZoneTargetHolder()) return;
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    // Flag and group holder are cleared before any message or search, so a holder set during those
    // steps is not wiped afterwards.
    SetZoneTargetHolder(false, true);
    CKObject* pTarget = pGroup ? pGroup->GetZoneTarget() : nullptr;
    if (!pTarget) return;
    if (a_bToTarget) {
        CKZoneTargetPass pass(this, m_pTarget);
        pTarget->HandleMessage(CKZoneTargetInterface::kMsgPass, &pass);
        pGroup->FireTargetEvent(1);
        return;
    }
    // A candidate found by the group ends the matter here. Otherwise the target is passed to the
    // first hero, or to null when there is none.
    if (pGroup->FindTargetCandidate(this)) return;
    CKHeroInterface* pFirst = ReactionFirstHero();
    CKZoneTargetPass pass(this, pFirst ? pFirst->GetHeroHook() : nullptr);
    pTarget->HandleMessage(CKZoneTargetInterface::kMsgPass, &pass);
}

void CKHkY6Enemy::UpdateZoneTarget(CKTimer* a_pFrame) {
    if (!IsZoneTargetHolder()) return;
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    CKObject* pTargetGroup = pGroup ? pGroup->GetZoneTargetGroup() : nullptr;
    // The group works on a hand-over only while the target's group is set, differs from this
    // enemy's squad and nothing blocks it.
    if (pTargetGroup && pTargetGroup != m_pSquad && !pGroup->IsHandOverBlocked()) pGroup->UpdateTargetHandOver(a_pFrame);
}

void CKHkY6Enemy::OnRhythmNote(int32_t a_i32Note) {
    const uint8_t ui8State = GetState();
    // Role 4 stands apart: it matches no note here and is skipped below as well, so its beacon is
    // left untouched.
    if (a_i32Note == m_i32Role && a_i32Note != 4) {
        // Relies on the enum order, with the states from STATE_HELD to STATE_GONE side by side. A
        // busy enemy loses its beacon even on its own note.
        const bool bBusy = ui8State == STATE_HURT || (ui8State >= STATE_HELD && ui8State <= STATE_GONE);
        if (bBusy) {
            if (m_bBeaconOn) SetBeacon(false);
        } else {
            SetBeacon(true);
        }
    } else if (m_i32Role != 4) {
        // An attacker keeps its beacon.
        if (!(m_bBeaconOn && ReactionIsAttacking(ui8State))) SetBeacon(false);
    }
}
