// The hero's own strikes among the held rules: the charged strike, the dive of the hero that
// does not fight, the special-mode strike, the spin, the air attack, the air kick and the
// air catch of a passed enemy.
#include <algorithm>
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/combat/HeroCombatMath.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

using hero_combat::FrameNow;
using hero_combat::FrameTime;
using hero_combat::QuarterTurn;

using Hero = CKHkY6Hero;
Hero* RulesHero(void* a_pOwner) { return static_cast<Hero*>(a_pOwner); }

// The flag belongs to whatever animation is current. Rows that wait for a particular one, such as
// the air attack with 41, test the animation number as well.
bool Done(const Hero& a_Hero) { return a_Hero.TestFlag(Hero::MOTION, 15); }
bool UseDown(const Hero& a_Hero) { return a_Hero.TestFlag(Hero::HOLD, 21); }
bool SwitchDown(const Hero& a_Hero) { return a_Hero.TestCombatFlag(Hero::COMBAT_SWITCH); }
// Both bounds count. The range tests rely on the action constants of one move lying next to each
// other in order.
bool InState(const Hero& a_Hero, uint8_t a_ui8First, uint8_t a_ui8Last) {
    return a_Hero.m_ui8ActionState >= a_ui8First && a_Hero.m_ui8ActionState <= a_ui8Last;
}
CKGameManagerInterface* RulesGame() { return CKYellowPages::GetGameManager(); }

// The forward axis of an enemy's node; +z without one.
CVector3 EnemyForward(CKObject* a_pEnemy) {
    // The cast yields null for an object that is not a hook as well as for a null pointer, and
    // both take the fallback.
    auto* pHook = dynamic_cast<CKHookRoot*>(a_pEnemy);
    if (!pHook || !pHook->m_pNode) return CVector3{0.0f, 0.0f, 1.0f};
    return pHook->m_pNode->GetWorldMatrix()->m_At;
}

}  // namespace

// ---------------------------------------------------------------- row 4: the charged strike

uint8_t CKHkY6Hero::CondChargedStrike(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // The row drops out as soon as the hero leaves the ground or strikes are refused, even in the
    // middle of a charge.
    Hero& h = *a_pHero;
    if (h.IsAirborne() || h.IsStrikeRefused()) return 0;
    // While 70 plays, the charge holds itself and the input is no longer asked for.
    if (h.m_ui8ActionState == ACTION_CHARGED_STRIKE && h.m_i16Animation == 70) return 1;
    // After a bump the charge waits for its own animation to start again.
    if (h.TestCombatFlag(COMBAT_BUMP_PENDING) && !h.TestCombatFlag(COMBAT_BUMPED) &&
        !(h.m_i16Animation == 72 && !Done(h)))
        return 0;
    // The ability must be unlocked whichever of the three triggers is present. A bump is one of
    // them, so it keeps the row going after the input is released.
    return h.IsAbilityUnlocked(2) &&
           (h.TestCombatFlag(COMBAT_ACTION6) || h.m_fAnalogValue6 > 0.0f || h.TestCombatFlag(COMBAT_BUMPS));
}

uint8_t CKHkY6Hero::BehChargedStrike(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // A hero that enters because of a bump keeps the motion it already has; stopping it here
        // would cancel that movement.
        if (!h.TestCombatFlag(COMBAT_BUMPED)) h.StopMotion();
        // The exit clears this same list of bits. A bit added to one list must be added to the
        // other, or it would stay up after the strike.
        for (uint32_t ui32Bit : {4u, 8u, 11u}) h.SetFlag(MOTION, ui32Bit, true);
        h.m_ui8ActionState = ACTION_CHARGED_STRIKE;
    } else if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Input still held at the exit leaves the charge pending, and CondChargedStrike then
        // refuses a new one. With a value of 0.6 the flag goes up; with 0 it keeps what it had.
        h.SetCombatFlag(COMBAT_BUMP_PENDING, h.TestCombatFlag(COMBAT_BUMP_PENDING) || h.m_fAnalogValue6 != 0.0f);
        for (uint32_t ui32Bit : {4u, 8u, 11u}) h.SetFlag(MOTION, ui32Bit, false);
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 5: the dive

uint8_t CKHkY6Hero::CondDive(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    Hero& h = *a_pHero;
    // One stamp serves two limits: how long a running dive may take before it is mounted, and how
    // soon another may start. The second wait therefore counts from the last dive's start, not
    // from its end.
    const float fSince = FrameNow(a_pFrame) - h.m_fDiveStartTime;
    if (InState(h, ACTION_DIVE_RUN, ACTION_DIVE_DONE)) {
        const uint8_t s = h.m_ui8ActionState;
        // A finished dive leaves without the failure flag being raised here.
        if (s == ACTION_DIVE_DONE) return 0;
        CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
        // The ride is exempt from the time limit, as it ends with its own animation in BehDive.
        // Losing the enemy, or the enemy no longer being open to a hit, breaks off the ride too.
        const bool bTimedOut = s != ACTION_DIVE_RIDE && fSince > h.TuningFloat(30);
        if (bTimedOut || !pEnemy || !pEnemy->CanBeHit()) {
            h.SetCombatFlag2(COMBAT2_DIVE_FAILED, true);
            return 0;
        }
        return 1;
    }
    if (!h.TestCombatFlag2(COMBAT2_DIVE_ORDER) || !(fSince >= h.TuningFloat(31))) return 0;
    // The hero that orders the dive chooses the enemy around itself.
    const CKHkY6Hero* pOrderer = h.m_pGroup ? h.m_pGroup->GetHero(1) : nullptr;
    // The search covers the full 360 degrees round the orderer's position, not the diver's.
    // Without a group or without hero 1 there is no search, and the order counts as failed below.
    CKObject* pEnemy = pOrderer ? h.FindEnemyInCone(h.m_Tuning.Float(CKHeroTuning::STRIKE_RANGE), 360,
                                                    &pOrderer->m_Position, false, false, true)
                                : nullptr;
    if (!pEnemy) {
        h.SetCombatFlag2(COMBAT2_DIVE_SEARCH_FAILED, true);
        return 0;
    }
    // The choice is handed over through m_pGivenTarget, which BehDive copies on entry. The
    // condition must therefore run before the entry.
    h.m_pGivenTarget = pEnemy;
    h.SetCombatFlag2(COMBAT2_DIVE_TARGET_FOUND, true);
    return 1;
}

uint8_t CKHkY6Hero::BehDive(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        h.SetFlag(HOLD, 3, true);
        h.m_pCurrentTarget = h.m_pGivenTarget;
        h.m_fDiveStartTime = FrameNow(a_pFrame);
        h.m_ui8ActionState = ACTION_DIVE_RUN;
        return a_ui8Other;
    }
    // The exit can come from any stage of the dive, so it undoes what each stage may have set,
    // whether or not that stage was reached.
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.SetFlag(HOLD, 3, false);
        h.MoveNodeToCommonScene();
        // Option flag 11 tells whether the hero was attached to the grab point. It has to be read
        // before the next line clears it, and the node is back in the common scene by then.
        if (h.TestFlag(OPTION, 11)) h.RegroundFromHotSpot(nullptr, nullptr);
        h.SetFlag(OPTION, 11, false);
        h.SetFlag(MOTION, 4, false);
        // The jump stage set gravity to zero, so it is put back from the tuning; otherwise the
        // hero would go on without it after the dive.
        h.m_fGravity = h.m_Tuning.Float(CKHeroTuning::GRAVITY);
        h.m_fSpeed = h.m_fVerticalSpeed = 0.0f;
        h.m_pCurrentTarget = nullptr;
        return a_ui8Other;
    }
    CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
    // Nothing moves in a frame without an enemy. CondDive tests the same pointer and ends the dive
    // as failed.
    if (!pEnemy) return a_ui8Other;
    switch (h.m_ui8ActionState) {
        case ACTION_DIVE_RUN: {
            // Round to its back, facing the way it faces.
            const CVector3 forward = EnemyForward(h.m_pCurrentTarget);
            // The goal lies two units behind the enemy: for one at (10, 0, 5) that faces +z it is
            // (10, 0, 3).
            const CVector3& at = pEnemy->GetPosition();
            const CVector3 goal{at.x - 2.0f * forward.x, at.y - 2.0f * forward.y, at.z - 2.0f * forward.z};
            // The distance is squared, so 0.5 means about 0.71 units on the ground plane.
            if (DistanceSquaredXZ(h.m_Position, goal) < 0.5f) {
                h.SetFlag(MOTION, 4, true);
                h.TryJump(a_pFrame, true);
                // The speeds and gravity are cleared after TryJump, so whatever it gave them does
                // not last. From here the push-outs of the next stage carry the hero across.
                h.m_fSpeed = h.m_fVerticalSpeed = h.m_fGravity = h.m_fDiveRamp = 0.0f;
                h.m_ui8ActionState = ACTION_DIVE_JUMP;
            } else {
                h.MoveToward(a_pFrame, goal, forward, false, true, false);
            }
            break;
        }
        case ACTION_DIVE_JUMP: {
            auto* pGrabPoint = dynamic_cast<CSGHotSpot*>(pEnemy->GetHeadLink());
            CVector3 point = pEnemy->GetPosition();
            // Without a grab point the enemy's own position is the aim, which still lets the
            // approach run to its end, where the missing point makes the dive fail.
            if (pGrabPoint) pGrabPoint->GetWorldPosition(&point);
            const CVector3 d = DirectionXZ(h.m_Position, point);
            CVector3 unit;
            // Directly above the point there is no direction left to normalize, and the hero then
            // keeps its last facing.
            if (TryNormalizeXZ(d, &unit)) {
                h.m_Facing = unit;
                h.m_fHeading = unit.GetAngleAroundY();
            }
            h.m_fDiveRamp = std::min(0.5f, h.m_fDiveRamp + FrameTime(a_pFrame));
            // The ramp times two grows from 0 to 1. At a ramp of 0.25 the step is half the
            // distance still left, at 0.5 it is all of it, so the hero closes in smoothly over
            // half a unit of frame time.
            const float fStep = h.m_fDiveRamp * std::sqrt(DistanceSquaredXZ(h.m_Position, point)) * 2.0f;
            h.m_aPushOuts[1] = CVector3{d.x * fStep, 0.0f, d.z * fStep};
            // An exact comparison works here because std::min returns the very same 0.5 once the
            // ramp is full.
            if (h.m_fDiveRamp != 0.5f) break;
            // The refusal is asked about on arrival, not at the start. The failed dive is marked
            // done, which makes CondDive return 0 and brings on the exit.
            if (pEnemy->RefusesRider() || !pGrabPoint) {
                h.SetCombatFlag2(COMBAT2_DIVE_FAILED, true);
                h.m_ui8ActionState = ACTION_DIVE_DONE;
                break;
            }
            if (h.m_pNode) {
                // The node leaves its old parent before it is attached, so that it does not hang
                // in two places of the scene at once.
                if (h.m_pNode->m_pParent) h.m_pNode->m_pParent->RemoveChild(h.m_pNode);
                pGrabPoint->Attach(h.m_pNode);
            }
            // The exit depends on this flag to know that the hero has to be put back on the
            // ground.
            h.SetFlag(OPTION, 11, true);
            h.SetCombatFlag2(COMBAT2_DIVE_RIDER_ATTACHED, true);
            h.m_ui8ActionState = ACTION_DIVE_RIDE;
            break;
        }
        case ACTION_DIVE_RIDE:
            // This reads the end of the hero's ride animation, the one that the time limit in
            // CondDive leaves room for.
            if (Done(h)) h.m_ui8ActionState = ACTION_DIVE_DONE;
            break;
        default: break;
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 6: the special-mode strike

uint8_t CKHkY6Hero::CondSpecialStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    const Hero& h = *a_pHero;
    // These guards hold for the whole strike, not just its start: losing one of them ends the row
    // in mid-swing.
    if (h.IsAirborne() || h.IsStrikeRefused(false) || !h.m_aui8ConfigFlags[21] || h.TestFlag(CONTROL, 0) ||
        h.IsGroupInEventMode() || h.m_ui8HeroIndex != 0)
        return 0;
    CKGameManagerInterface* pGame = RulesGame();
    if (!pGame || !pGame->IsSpecialModeActive()) return 0;
    // With no strike under way the row needs one of two start signals. After that the strike index
    // is set and the tests below decide.
    if (h.m_ui8StrikeIndex == kNone) return h.TestFlag(STATUS, 29) || h.TestFlag(CONTROL, 3);
    if (h.m_ui8FollowedHero != 0 && !h.TestFlag(CONTROL, 3)) return 0;
    if (!Done(h)) return 1;
    // After the animation ends the row lives on as long as the stamp is recent enough.
    // BehSpecialStrike renews the stamp while the use button is down, so holding it chains
    // strikes.
    return FrameNow(a_pFrame) - h.m_fStrikeStamp < h.m_Tuning.Float(CKHeroTuning::CHAIN_WINDOW);
}

uint8_t CKHkY6Hero::BehSpecialStrike(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        h.SetCombatFlag2(COMBAT2_SPECIAL_TOGGLE, false);
        h.m_ui8ActionState = ACTION_SPECIAL_STRIKE;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.m_pCurrentTarget = h.m_pFallbackTarget = nullptr;
        h.m_ui8StrikeIndex = kNone;
        h.m_fSpeed = 0.0f;
        h.SetCombatFlag2(COMBAT2_SPECIAL_TOGGLE, false);
        h.SetFlag(EXTRA, 22, true);
        return a_ui8Other;
    }
    const bool bForced = h.TestFlag(CONTROL, 3);
    if (UseDown(h) || bForced) h.m_fStrikeStamp = FrameNow(a_pFrame);
    // This comes after the stamp was renewed, so it takes the chain away again from a hero that is
    // not self-led and has neither of the two flags.
    if (!h.TestFlag(EXTRA, 26) && !bForced && !h.IsSelfLed()) h.m_fStrikeStamp = kUnsetTime;
    // This runs at the first update and whenever an animation has ended. Clearing the stamp means
    // that the next link of the chain needs input during the new strike.
    if (Done(h) || h.m_ui8StrikeIndex == kNone) {
        h.m_ui8StrikeIndex = 0;
        h.m_fStrikeStamp = kUnsetTime;
        // The test against zero matters because the count is unsigned: taking one from 0 would
        // wrap to 255 strikes.
        if (!h.IsSelfLed() && h.m_ui8FollowerStrikes > 0) --h.m_ui8FollowerStrikes;
    }
    // A leap every other frame.
    const bool bOn = !h.TestCombatFlag2(COMBAT2_SPECIAL_TOGGLE);
    // Entry cleared the toggle, so the first update leaps, the second returns early, the third
    // leaps again.
    h.SetCombatFlag2(COMBAT2_SPECIAL_TOGGLE, bOn);
    if (!bOn) return a_ui8Other;
    // A hero that is not self-led keeps the targets it was given elsewhere.
    if (h.IsSelfLed()) {
        h.m_pCurrentTarget = h.m_pGivenTarget;
        h.m_pFallbackTarget = h.m_pDefaultTarget;
    }
    const CVector3& strike = h.m_Tuning.m_Strike1;
    const bool bEngaged = h.m_pGroup && (h.m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED);
    // Outside a fight the first two speeds are halved and the third is left whole: (4, 2, 1)
    // becomes (2, 1, 1).
    const float fScale = bEngaged ? 1.0f : 0.5f;
    const CVector3 speeds{strike.x * fScale, strike.y * fScale, strike.z};
    CVector3 point;
    // The strike heads for the target's aim point when there is one, else for the direction wanted
    // by the movement. The same vector is passed as both directions of the leap.
    const CVector3 facing = h.GetTargetAimPoint(true, &point) ? DirectionXZ(h.m_Position, point) : h.m_WantedDirection;
    h.StartLeap(&speeds, nullptr, &facing, &facing);
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 7: the spin

uint8_t CKHkY6Hero::CondSpin(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    const Hero& h = *a_pHero;
    if (h.IsAirborne() || h.IsStrikeRefused()) return 0;
    if (!InState(h, ACTION_SPIN_RIGHT, ACTION_SPIN_LEFT_FOLLOW_UP))
        return !h.TestFlag(CONTROL, 0) && (SwitchDown(h) || h.TestCombatFlag(21));
    // The hold flag breaks off the spin of a hero that is not self-led, whatever stage it is in; a
    // self-led hero ignores it.
    if (!h.IsSelfLed() && h.TestFlag(HOLD, 16)) return 0;
    switch (h.m_ui8ActionState) {
        case ACTION_SPIN_RIGHT:
        case ACTION_SPIN_LEFT: return 1;
        case ACTION_SPIN_RIGHT_RECOVERY:
        case ACTION_SPIN_LEFT_RECOVERY: return !Done(h);
        default:
            // A follow-up ends with its animation, or sooner once it has hit and a strike button
            // is down, which frees the hero for another move.
            if (Done(h)) return 0;
            return !h.TestCombatFlag(COMBAT_SPIN_HIT) || !(UseDown(h) || SwitchDown(h));
    }
}

uint8_t CKHkY6Hero::BehSpin(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    const auto Search = [&h] {
        return h.FindEnemyInCone(h.TuningFloat(6), h.TuningWord(35), nullptr, false, false, false);
    };
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        h.m_pCurrentTarget = Search();
        h.SetFlag(MOTION, 4, true);
        h.SetCombatFlag(COMBAT_SPIN_HIT, false);
        // Entry just raises the request. The side, and with it the action state, is chosen by the
        // first update, at the bottom of this method.
        h.SetCombatFlag(COMBAT_SPIN_STARTS, true);
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.m_pCurrentTarget = nullptr;
        h.SetCombatFlag(COMBAT_SPIN_HIT, false);
        h.SetFlag(MOTION, 4, false);
        h.SetFlag(MOTION, 11, false);
        return a_ui8Other;
    }
    // The hit is noted in a combat flag that outlasts this frame, because the button for the next
    // spin may come later.
    if (h.TestFlag(EXTRA, 25)) {
        h.SetCombatFlag(COMBAT_SPIN_HIT, true);
        h.SetFlag(MOTION, 11, false);
    }
    // A reference, so each assignment to it below changes the hero's action state at once, and
    // later tests in the same update see the new value.
    uint8_t& s = h.m_ui8ActionState;
    if (s == ACTION_SPIN_RIGHT || s == ACTION_SPIN_LEFT) {
        // The increment relies on each recovery constant directly following its spin. The spin is
        // steered just until its animation ends.
        if (Done(h))
            ++s;
        else
            h.SpinSteer();
    }
    // Only a spin that hit goes on into another spin or a follow-up.
    const bool bGoesOn = s == ACTION_SPIN_RIGHT || s == ACTION_SPIN_LEFT || s == ACTION_SPIN_RIGHT_RECOVERY ||
                         s == ACTION_SPIN_LEFT_RECOVERY;
    if (bGoesOn && h.TestCombatFlag(COMBAT_SPIN_HIT)) {
        // The next spin needs a hero at rest and a different enemy. If the search finds nobody, or
        // the same enemy again, the current state stays.
        if (SwitchDown(h) && h.m_fSpeed == 0.0f) {
            CKObject* pOther = Search();
            if (pOther && pOther != h.m_pCurrentTarget) {
                h.m_pCurrentTarget = pOther;
                h.SetCombatFlag(COMBAT_SPIN_HIT, false);
                h.SetCombatFlag(COMBAT_SPIN_STARTS, true);
            }
        }
        if ((UseDown(h) || h.TestCombatFlag(22)) && h.IsAbilityUnlocked(1)) {
            CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
            // An enemy that can no longer be hit is dropped, and the follow-up then goes in the
            // wanted direction.
            if (pEnemy && !pEnemy->CanBeHit()) h.m_pCurrentTarget = nullptr;
            // The follow-up stays on the side of the spin it grows from, also when it starts out
            // of the recovery.
            s = s == ACTION_SPIN_RIGHT || s == ACTION_SPIN_RIGHT_RECOVERY ? ACTION_SPIN_RIGHT_FOLLOW_UP
                                                                          : ACTION_SPIN_LEFT_FOLLOW_UP;
            // The hit of the first spin is used up. CondSpin reads this flag during the follow-up,
            // where it has to mean a hit by the follow-up itself.
            h.SetCombatFlag(COMBAT_SPIN_HIT, false);
            h.SetCombatFlag(COMBAT_FOLLOW_UP_STARTS, true);
        }
    }
    if (s == ACTION_SPIN_RIGHT_FOLLOW_UP || s == ACTION_SPIN_LEFT_FOLLOW_UP) h.SpinSteer();

    const bool bFollowUp = h.TestCombatFlag(COMBAT_FOLLOW_UP_STARTS);
    // Past this point a leap begins, so updates without a start request must leave here.
    if (!h.TestCombatFlag(COMBAT_SPIN_STARTS) && !bFollowUp) return a_ui8Other;
    CVector3 target;
    const CVector3 direction = h.m_pCurrentTarget && GetObjectPosition(h.m_pCurrentTarget, &target)
                                   ? DirectionXZ(h.m_Position, target)
                                   : h.m_WantedDirection;
    // The spin turns round the enemy on the side the hero already faces.
    const bool bLeft = Dot(QuarterTurn(h.m_Facing, 1), direction) > 0.0f;
    // The turn ends a quarter to one side of the direction, with the opposite sign for left. An
    // enemy dead ahead gives a dot product of 0 and so counts as right.
    const CVector3 end = QuarterTurn(direction, bLeft ? -1 : 1);
    const uint16_t ui16AnyRate = 65535;
    h.StartLeap(bFollowUp ? &h.m_PowerSpinLeap : &h.m_SpinLeap, nullptr, &direction, &end, &ui16AnyRate);
    h.SetFlag(MOTION, 11, true);
    // A fresh spin takes its state from the side just found. A follow-up on its own keeps the
    // state it was given above.
    if (h.TestCombatFlag(COMBAT_SPIN_STARTS)) s = bLeft ? ACTION_SPIN_LEFT : ACTION_SPIN_RIGHT;
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 8: the air attack

const CKHeroDash CKHkY6Hero::kAirAttackDashA[2] = {
    {{0.0f, 0.0f, 0.9f}, 7.3f, 0.0f, 8.5f},
    {{0.0f, 0.0f, 0.9f}, 7.3f, 0.0f, 8.5f},
};
// This is the dash after a strike or a wall. Its two rows hold equal values, as do those of the
// first table, so at present the choice by identity in BehAirAttack changes nothing.
const CKHeroDash CKHkY6Hero::kAirAttackDashB[2] = {
    {{0.0f, 0.0f, 0.7f}, 4.5f, 0.0f, 5.0f},
    {{0.0f, 0.0f, 0.7f}, 4.5f, 0.0f, 5.0f},
};

namespace {

// The dash's timing and speeds; its directions and start stay the hero's.
void TakeDash(CKHeroDash* a_pDash, const CKHeroDash& a_Row) {
    // BehAirAttack must set the dash's facing and wanted direction itself after this call, as they
    // still hold what the dash had before.
    for (int i = 0; i < 3; ++i) a_pDash->m_afPhaseDurations[i] = a_Row.m_afPhaseDurations[i];
    a_pDash->m_fSpeed = a_Row.m_fSpeed;
    a_pDash->m_fAcceleration = a_Row.m_fAcceleration;
    a_pDash->m_fBraking = a_Row.m_fBraking;
}

// The ground under the leader is a step platform's airlock, where the air attack would
// carry it off the platform.
bool OnAirlock(const Hero& a_Hero) {
    // The sum comes to 7554. A null result from the lookup means that no such mechanism is under
    // the feet.
    constexpr uint32_t kStepPlatformAirlock = 2 + 64 * 118;
    return a_Hero.FindMechanismUnderFeet(kStepPlatformAirlock) != nullptr;
}

}  // namespace

uint8_t CKHkY6Hero::CondAirAttack(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    const Hero& h = *a_pHero;
    if (h.IsStrikeRefused() || h.TestFlag(CONTROL, 0)) return 0;
    // The attack can start just while the jump index is 0. The airlock test applies to a self-led
    // hero; the others may start anywhere.
    if (h.IsAirborne() && h.m_ui8JumpIndex == 0 && (SwitchDown(h) || h.TestCombatFlag(16)))
        return !h.IsSelfLed() || !OnAirlock(h);
    // The leap stage holds without looking at the animation, because BehAirAttack itself moves it
    // on to the fall or the landing.
    if (h.m_ui8ActionState == ACTION_AIR_ATTACK_LEAP) return 1;
    return InState(h, ACTION_AIR_ATTACK_FALL, ACTION_AIR_ATTACK_LANDING) && !Done(h);
}

uint8_t CKHkY6Hero::BehAirAttack(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The target may be null. It is kept, because the updates of the leap stage pass it to
        // StartLeap again.
        h.m_pCurrentTarget = h.FindEnemyInCone(h.TuningFloat(5), h.TuningWord(34), nullptr, false, false, false);
        h.StartLeap(&h.m_AirAttackLeap, h.m_pCurrentTarget);
        h.SetFlag(MOTION, 11, true);
        h.m_ui8ActionState = ACTION_AIR_ATTACK_LEAP;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.m_pCurrentTarget = nullptr;
        h.SetFlag(EXTRA, 24, false);
        h.SetFlag(MOTION, 11, false);
        return a_ui8Other;
    }
    // In the later stages the dash set up below does the work, so the update has nothing to add.
    if (h.m_ui8ActionState != ACTION_AIR_ATTACK_LEAP) return a_ui8Other;
    // The null speeds go with a renewed call in each update of the leap stage, and it comes before
    // the changes of state below.
    h.StartLeap(nullptr, h.m_pCurrentTarget);
    // Identities 1 and 3 use the second row of the dash tables, the others the first.
    const int iKit = h.m_i32Identity == 1 || h.m_i32Identity == 3 ? 1 : 0;
    // The number is tested too, since on the first updates the end flag could still belong to the
    // animation before 41.
    if (h.m_i16Animation == 41 && Done(h)) {
        h.m_ui8ActionState = ACTION_AIR_ATTACK_FALL;
        TakeDash(&h.m_Dash, kAirAttackDashA[iKit]);
        h.m_Dash.m_Facing = h.m_Dash.m_WantedDirection = h.m_Facing;
        h.SetFlag(EXTRA, 24, true);
    }
    // Struck something, or bumped into a wall: the hero bounces back off it.
    const bool bWall = h.TestFlag(OPTION, 16);
    // This comes after the fall was set up, so when both happen in one frame the bounce wins and
    // overwrites the dash.
    if (h.TestFlag(MOTION, 25) || bWall) {
        h.m_ui8ActionState = ACTION_AIR_ATTACK_LANDING;
        if (bWall) h.SetCombatFlag(COMBAT_SPECIAL_LANDING, true);
        TakeDash(&h.m_Dash, kAirAttackDashB[iKit]);
        // The dash faces the other way while its wanted direction keeps the hero's own: a hero
        // facing (0, 0, 1) gets a dash facing (0, 0, -1).
        h.m_Dash.m_Facing = CVector3{-h.m_Facing.x, -h.m_Facing.y, -h.m_Facing.z};
        h.m_Dash.m_WantedDirection = h.m_Facing;
        h.SetFlag(EXTRA, 24, true);
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 10: the air kick

uint8_t CKHkY6Hero::CondAirKick(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    const Hero& h = *a_pHero;
    // Touching the ground ends the kick even if its animation has not run out.
    if (!h.IsAirborne() || h.IsStrikeRefused() || h.TestFlag(CONTROL, 0)) return 0;
    return UseDown(h) || h.TestCombatFlag(20) || (h.m_ui8ActionState == ACTION_AIR_KICK && !Done(h));
}

uint8_t CKHkY6Hero::BehAirKick(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        h.m_pCurrentTarget = h.m_pGivenTarget;
        // The kick keeps the hero's own rise or fall.
        const CVector3 speeds{h.m_AirKickLeap.x, h.m_fVerticalSpeed, h.m_AirKickLeap.z};
        // The target may be null here. The first and third speeds come from the kick's own leap,
        // and the middle one was replaced above.
        h.StartLeap(&speeds, h.m_pGivenTarget);
        h.SetFlag(MOTION, 11, true);
        h.m_ui8ActionState = ACTION_AIR_KICK;
    } else if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.m_pCurrentTarget = nullptr;
        h.SetFlag(MOTION, 11, false);
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 11: the air catch

uint8_t CKHkY6Hero::CondAirCatch(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // The hero is not const here because the condition stores the enemy it found for BehAirCatch
    // to pick up.
    Hero& h = *a_pHero;
    if (!h.IsAirborne() || h.IsStrikeRefused() || h.TestFlag(CONTROL, 0)) return 0;
    // This is asked before the states, so a press that finds a passed enemy is accepted even while
    // an earlier catch is running. A press that finds none falls through to the tests below.
    if (UseDown(h))
        if (CKObject* pPassed = h.FindPassedEnemy()) {
            h.m_pGivenTarget = pPassed;
            return 1;
        }
    if (h.m_ui8ActionState == ACTION_AIR_CATCH) return !Done(h);
    // The end flag may still belong to 51 when the smash begins, so the row waits until 52 is the
    // current animation and has ended.
    if (h.m_ui8ActionState == ACTION_AIR_CATCH_SMASH) return !Done(h) || h.m_i16Animation != 52;
    return 0;
}

uint8_t CKHkY6Hero::BehAirCatch(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero& h = *RulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The hero's former motion is dropped first, so that the leaps of the updates alone carry
        // it.
        h.StopMotion();
        h.m_ui8ActionState = ACTION_AIR_CATCH;
        h.m_pCurrentTarget = h.m_pGivenTarget;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.m_pCurrentTarget = nullptr;
        return a_ui8Other;
    }
    // Both pointers can be null, which would compare as equal, hence the separate null test. A hit
    // on some other enemy does not lead to the smash.
    if (h.m_ui8ActionState == ACTION_AIR_CATCH && h.TestFlag(EXTRA, 25) && h.m_pLastHitTarget &&
        h.m_pLastHitTarget == h.m_pCurrentTarget) {
        const CVector3 above{h.m_Position.x, h.m_Position.y + h.m_fHeight, h.m_Position.z};
        if (h.m_pGroup) h.m_pGroup->SpawnStrikeBonus(&above, &h);
        h.SendComboAnnouncement(4);
        // The smash's own leap starts with the next update, because its branch below is an
        // alternative to this one.
        h.m_ui8ActionState = ACTION_AIR_CATCH_SMASH;
    } else if (h.m_ui8ActionState == ACTION_AIR_CATCH) {
        CVector3 target;
        // If the target is gone or has no position, the hero goes on the way it faces.
        const CVector3 d = h.m_pCurrentTarget && GetObjectPosition(h.m_pCurrentTarget, &target)
                               ? DirectionXZ(h.m_Position, target)
                               : h.m_Facing;
        h.StartLeap(nullptr, nullptr, &d, &d);
    } else if (h.m_ui8ActionState == ACTION_AIR_CATCH_SMASH) {
        // Away from the camera, so that the smash is seen from behind.
        CVector3 position, forward;
        CVector3 d = h.m_Facing;
        // The height of the camera's axis is left out, so a camera looking down does not tilt the
        // direction. Without a camera the hero's facing is used.
        if (GetCameraAxes(&position, &forward))
            d = DirectionXZ(CVector3{0.0f, 0.0f, 0.0f}, CVector3{-forward.x, 0.0f, -forward.z});
        h.StartLeap(nullptr, nullptr, &d, &d);
    }
    // The fall speed is held to one frame's worth of gravity. If gravity were -20 and the frame
    // 0.02, a speed of -3 would be raised to -0.4, while a rise of 2 would stay as it is.
    h.m_fVerticalSpeed = std::max(h.m_fVerticalSpeed, FrameTime(a_pFrame) * h.m_fGravity);
    return a_ui8Other;
}
