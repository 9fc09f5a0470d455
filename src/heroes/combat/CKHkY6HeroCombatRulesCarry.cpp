// The held rules in which the hero holds something or someone: the grab, the carry with its
// throw or pass, the slam, the aiming, the twister with the partner, and the defeat.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/combat/HeroCombatLinks.h"
#include "heroes/combat/HeroCombatMath.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

using hero_combat::FrameNow;
using hero_combat::FrameTime;

using CarryHero = CKHkY6Hero;
// The cast from void* adjusts nothing, so the owner handed to these rules has to be a CKHkY6Hero
// pointer itself, not a pointer to one of its base classes.
CarryHero* CarryRulesHero(void* a_pOwner) { return static_cast<CarryHero*>(a_pOwner); }

bool CarryDone(const CarryHero& a_Hero) { return a_Hero.TestFlag(CarryHero::MOTION, 15); }
bool CarryUseDown(const CarryHero& a_Hero) { return a_Hero.TestFlag(CarryHero::HOLD, 21); }
bool CarrySwitchDown(const CarryHero& a_Hero) { return a_Hero.TestCombatFlag(CarryHero::COMBAT_SWITCH); }
CKGameManagerInterface* CarryGame() { return CKYellowPages::GetGameManager(); }

// The hot spot of the hero a carried enemy hangs from.
constexpr uint8_t kCarryHotSpot = 14;
// The camera service's flag that lets the camera follow the leader's turns.
constexpr uint32_t kCameraFollowsTurns = 1u << 21;

// BehAim turns this off when it begins and on again when it ends, so the two calls have to stay
// paired. Without a camera service the request is dropped.
void SetCameraFollowsTurns(bool a_bOn) {
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface()) pCamera->SetFlags(kCameraFollowsTurns, a_bOn);
}

// Throws the held enemy at the target, or along the wanted direction without one; the hero
// then holds it no longer.
void ThrowHeldEnemy(CarryHero& a_Hero, CKObject* a_pTarget) {
    // The throw has to come before the release, because ReleaseHeldEnemy clears m_pCurrentTarget.
    // When that target is null or no enemy, nothing is thrown and nothing is released.
    CKEnemyInterface* pEnemy = CarryHero::AsEnemy(a_Hero.m_pCurrentTarget);
    if (!pEnemy) return;
    if (a_pTarget) {
        pEnemy->ThrowAt(&a_Hero, a_pTarget);
    } else {
        const CVector3& d = a_Hero.m_WantedDirection;
        pEnemy->ThrowAlong(&a_Hero, d.x, d.y, d.z);
    }
    a_Hero.ReleaseHeldEnemy();
}

}  // namespace

// ---------------------------------------------------------------- row 9: the grab

uint8_t CKHkY6Hero::CondGrab(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // One test serves both to start the grab and to keep it going. Being airborne or refused a
    // strike gives 0 in either case, so leaving the ground also ends a grab under way.
    const CarryHero& h = *a_pHero;
    if (h.IsAirborne() || h.IsStrikeRefused()) return 0;
    const uint8_t s = h.m_ui8ActionState;
    // The range test relies on the grab states being consecutive in the enum, from
    // ACTION_GRAB_LEAP to ACTION_GRAB_THROW_DOWN. Outside that range the question is whether to
    // begin, which takes a press or combat flag 17 while CONTROL bit 0 is clear.
    if (s < ACTION_GRAB_LEAP || s > ACTION_GRAB_THROW_DOWN)
        return !h.TestFlag(CONTROL, 0) && (h.TestCombatFlag(COMBAT_ACTION4) || h.TestCombatFlag(17));
    if (!h.IsSelfLed() && h.TestFlag(HOLD, 16)) return 0;
    // A leap that caught nobody ends once animation 56 is done, and a knock-away ends with its own
    // animation. The other states last as long as there is a target, so clearing m_pCurrentTarget
    // is enough to end them.
    switch (s) {
        case ACTION_GRAB_LEAP: return !(h.m_i16Animation == 56 && CarryDone(h) && !h.m_pCurrentTarget);
        case ACTION_GRAB_KNOCK_AWAY: return !CarryDone(h);
        default: return h.m_pCurrentTarget != nullptr;
    }
}

// Enter picks and attaches the enemy, each update moves the state on and pins the enemy to the
// hero, and exit either lets go or leaves the enemy for the carry. The update steps share the
// state by reference, so a change made in one step is already seen by the next in the same frame.
uint8_t CKHkY6Hero::BehGrab(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The search may find nobody. AttachHeldEnemy then does nothing, and the leap still plays
        // with a null target until CondGrab ends it.
        h.m_pCurrentTarget = h.FindEnemyInCone(h.TuningFloat(4), h.TuningWord(33), nullptr, false, true, false);
        h.AttachHeldEnemy();
        h.SetCarryControls(true);
        h.StopMotion();
        // The press that starts the grab is the same COMBAT_ACTION4 that later lifts the enemy.
        // While this flag is set the update ignores that press, so one press cannot do both.
        h.SetCombatFlag(COMBAT_GRAB_BEGAN, true);
        h.m_ui8ActionState = ACTION_GRAB_LEAP;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // An enemy lifted to be carried stays held.
        if (!h.TestCombatFlag(COMBAT_TO_CARRY)) {
            CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
            // The knock-away takes effect here at the end of its animation, and before
            // ReleaseHeldEnemy, which forgets the enemy. The game manager is told of it unless bit
            // 1 of the group's aiming flags is set.
            if (h.m_ui8ActionState == ACTION_GRAB_KNOCK_AWAY && pEnemy) {
                const bool bEngaged = h.m_pGroup && (h.m_pGroup->m_ui32AimingFlags & (1u << 1));
                CKGameManagerInterface* pGame = CarryGame();
                if (!bEngaged && pGame) pGame->OnKnockAway();
                pEnemy->BreakHold();
                if (h.m_i32Identity == 0) h.SetFlag(OPTION, 14, true);
            }
            h.ReleaseHeldEnemy();
            h.SetCarryControls(false);
        }
        h.SetFlag(MOTION, 4, false);
        h.SetFlag(MOTION, 11, false);
        h.SetFlag(CONTROL, 4, false);
        return a_ui8Other;
    }
    uint8_t& s = h.m_ui8ActionState;
    // While animation 56 runs, the leap is steered anew toward the target each frame. When it is
    // done the state becomes ACTION_GRAB_HOLD, from which the strike and the switch can act in
    // this same update.
    if (h.m_i16Animation == 56) {
        if (CarryDone(h)) {
            h.SetFlag(MOTION, 11, false);
            h.SetFlag(MOTION, 4, false);
            h.SetFlag(CONTROL, 4, true);
            s = ACTION_GRAB_HOLD;
        } else {
            h.StartLeap(nullptr, h.m_pCurrentTarget);
        }
    }
    const bool bStrike = CarryUseDown(h) || h.TestCombatFlag(18);
    const float fNow = FrameNow(a_pFrame);
    // The stamp is renewed by presses during the shake too, so repeated strikes keep it going.
    // With a CHAIN_WINDOW of 0.5 and a last press at 10.0, the shake can fall back to holding once
    // the time is past 10.5 and its animation is done.
    if (bStrike) h.m_fStrikeStamp = fNow;
    if (s == ACTION_GRAB_HOLD && bStrike) {
        h.SetFlag(MOTION, 11, true);
        h.SetCombatFlag(COMBAT_HELD_STRIKE, true);
        s = ACTION_GRAB_SHAKE;
    } else if (s == ACTION_GRAB_SHAKE && CarryDone(h) &&
               fNow - h.m_fStrikeStamp > h.m_Tuning.Float(CKHeroTuning::CHAIN_WINDOW)) {
        h.SetFlag(MOTION, 11, false);
        s = ACTION_GRAB_HOLD;
    }
    CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
    // This step starts from the plain hold, so a strike taken in the same frame wins over the
    // switch: the state is already ACTION_GRAB_SHAKE by now.
    if (s == ACTION_GRAB_HOLD && CarrySwitchDown(h)) {
        h.SetFlag(MOTION, 11, true);
        h.SetFlag(MOTION, 4, true);
        if (pEnemy) pEnemy->StruggleInPlace(true);
        s = ACTION_GRAB_KNOCK_AWAY;
    }
    if ((h.TestCombatFlag(COMBAT_ACTION4) || h.TestCombatFlag(19)) && !h.TestCombatFlag(COMBAT_GRAB_BEGAN)) {
        // Leaving early also skips the placing of the enemy below, which needs an enemy as well.
        if (!pEnemy) return a_ui8Other;
        // A shake or a knock-away under way is not interrupted. After this state, CondCarry takes
        // the enemy over once animation 61 is done.
        if (s == ACTION_GRAB_LEAP || s == ACTION_GRAB_HOLD) {
            if (h.m_pGroup) h.m_pGroup->SignalGrabEvent();
            pEnemy->ReactToHolder(&h);
            h.SetFlag(MOTION, 11, true);
            h.SetFlag(CONTROL, 4, true);
            s = ACTION_GRAB_THROW_DOWN;
        }
    }
    CVector3 point, direction;
    auto* pHook = dynamic_cast<CKHookRoot*>(h.m_pCurrentTarget);
    // During the grab the enemy's node is not hung below the hero, so its place has to be written
    // again each frame. GetCarryPoint stands last in the test because it fills the point and
    // direction used inside, and MarkChanged follows once both position and heading are written.
    if (pEnemy && pHook && pHook->m_pNode && h.GetCarryPoint(&point, &direction)) {
        CMatrix* pMatrix = pHook->m_pNode->GetModellingMatrix();
        pMatrix->m_Pos = point;
        const CVector3 up{0.0f, 1.0f, 0.0f};
        pHook->m_pNode->LookAlong(&direction, &up);
        pHook->m_pNode->MarkChanged();
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 12: the carry, the throw and the pass

uint8_t CKHkY6Hero::CondCarry(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // This test has side effects: it sets COMBAT_TO_CARRY or m_pGivenTarget for the behaviours
    // that follow, so it cannot be called as a mere query.
    CarryHero& h = *a_pHero;
    if (h.IsStrikeRefused()) return 0;
    const uint8_t s = h.m_ui8ActionState;
    if (s == ACTION_CARRY || s == ACTION_CARRY_AIM) {
        // STATUS bit 17 ends the carry here and is read again by BehCarry's exit, where it turns
        // the ending into a pass to the partner.
        if (h.TestFlag(STATUS, 17) || (!h.IsSelfLed() && h.TestFlag(HOLD, 16)) || !h.m_pCurrentTarget) return 0;
        CKGameManagerInterface* pGame = CarryGame();
        // A player factor of zero, or no game manager, ends a plain carry. A turn already begun in
        // ACTION_CARRY_AIM may still finish first.
        if (pGame && pGame->GetPlayerFactor(h.m_ui8HeroIndex) != 0.0f) return 1;
        return s == ACTION_CARRY_AIM && !CarryDone(h);
    }
    // This is the way in from the grab. The flag has to be set before BehGrab's exit runs, since
    // that exit would otherwise release the enemy.
    if (h.m_i16Animation == 61 && CarryDone(h) && h.m_pCurrentTarget && (!h.TestFlag(HOLD, 16) || h.IsSelfLed())) {
        h.SetCombatFlag(COMBAT_TO_CARRY, true);
        return 1;
    }
    // The other way in is to catch in the air an enemy tossed by the partner. It is left in
    // m_pGivenTarget, and BehCarry takes it from there if the hero holds nobody.
    if (h.IsAirborne() && h.TestCombatFlag(COMBAT_ACTION4) && h.IsSelfLed())
        if (CKObject* pPassed = h.FindPassedEnemy()) {
            h.m_pGivenTarget = pPassed;
            return 1;
        }
    return 0;
}

// Enter hangs the enemy's node on the hero, updates turn the hero or throw, and exit decides what
// becomes of an enemy still held: kept for the slam, tossed to the partner, or thrown.
uint8_t CKHkY6Hero::BehCarry(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    CKGameManagerInterface* pGame = CarryGame();
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // A passed enemy caught in the air is taken as it comes.
        if (!h.m_pCurrentTarget) {
            h.m_pCurrentTarget = h.m_pGivenTarget;
            h.AttachHeldEnemy();
            if (CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget)) pEnemy->ReactToHolder(&h);
        }
        auto* pHook = dynamic_cast<CKHookRoot*>(h.m_pCurrentTarget);
        CSGHotSpot* pHotSpot = h.GetAttachNode(kCarryHotSpot);
        if (pHook && pHook->m_pNode && pHotSpot) {
            // The node leaves its old parent before it is hung on the hot spot, so that it does
            // not stand in two branches of the scene at once. From then on it moves with the hero
            // and needs no placing per frame as in the grab.
            if (pHook->m_pNode->m_pParent) pHook->m_pNode->m_pParent->RemoveChild(pHook->m_pNode);
            pHotSpot->Attach(pHook->m_pNode);
        }
        if (CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget)) pEnemy->SetStrikeSphere(true);
        if (pGame) pGame->SetPlayerCarrying(h.m_ui8HeroIndex, true);
        h.SetFlag(CONTROL, 4, true);
        h.SetFlag(EXTRA, 31, true);
        // This flag holds back the throw in the update, so the press that lifted or caught the
        // enemy does not throw it away again at once.
        h.SetCombatFlag2(COMBAT2_CARRY_BEGAN, true);
        h.m_ui8ActionState = ACTION_CARRY;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget);
        // An enemy going into a slam stays held.
        if (pEnemy && !h.TestCombatFlag(COMBAT_TO_SLAM)) {
            h.DetachHeldEnemyNode();
            CKHkY6Hero* pPartner = h.GetPartner();
            // The pass needs the request in STATUS bit 17 and a partner, outside event mode. A
            // pass manager refuses it when the partner stands inside its zone, and the enemy is
            // then thrown along the wanted direction instead.
            const bool bPass = !h.IsGroupInEventMode() && h.TestFlag(STATUS, 17) && pPartner &&
                               !(h.m_pGroup->m_pPassManager && h.m_pGroup->IsInsidePassZone(pPartner));
            if (bPass) {
                pEnemy->TossTo(&h, pPartner);
                h.ReleaseHeldEnemy();
            } else {
                ThrowHeldEnemy(h, nullptr);
            }
        }
        h.SetCarryControls(false);
        if (pGame) pGame->SetPlayerCarrying(h.m_ui8HeroIndex, false);
        h.SetFlag(CONTROL, 4, false);
        h.SetFlag(EXTRA, 31, false);
        h.m_pThrowTarget = nullptr;
        return a_ui8Other;
    }
    uint8_t& s = h.m_ui8ActionState;
    // The turn leads back to ACTION_CARRY, and the test below may start a new one in the same
    // update if the switch is still down.
    if (s == ACTION_CARRY_AIM) {
        if (CarryDone(h))
            s = ACTION_CARRY;
        else
            h.StartLeap(nullptr, h.m_pThrowTarget);
    }
    if (s == ACTION_CARRY && (CarrySwitchDown(h) || h.TestCombatFlag(23)) && !h.IsAirborne() &&
               h.IsAbilityUnlocked(3)) {
        // Turning toward an enemy in front before the throw.
        h.m_pThrowTarget = h.FindEnemyInCone(h.TuningFloat(12), h.TuningWord(38), nullptr, false, false, false);
        CVector3 target;
        if (h.m_pThrowTarget && GetObjectPosition(h.m_pThrowTarget, &target)) {
            // The first search uses its own range and cone. This second test is against the hero's
            // present facing, with a cone chosen by ability 4. A target straight ahead gives a dot
            // product of 1, while a wider angle gives less and is dropped below the cosine of half
            // the cone.
            const float fCone = static_cast<float>(h.IsAbilityUnlocked(4) ? h.TuningWord(40) : h.TuningWord(39));
            if (Dot(h.m_Facing, DirectionXZ(h.m_Position, target)) < hero_combat::HalfConeCosine(fCone))
                h.m_pThrowTarget = nullptr;
        }
        h.StopMotion();
        s = ACTION_CARRY_AIM;
    }
    // Frozen group input counts as a throw, so the hero does not go on holding an enemy while the
    // player cannot act.
    const bool bThrow = h.TestCombatFlag(COMBAT_ACTION4) || h.TestCombatFlag(24) ||
                        (h.m_pGroup && h.m_pGroup->IsInputFrozen());
    if (!h.TestCombatFlag2(COMBAT2_CARRY_BEGAN) && bThrow && h.m_pCurrentTarget) {
        h.DetachHeldEnemyNode();
        // The target picked by PickAimTarget in BeforeHeldRules comes first. Without one, an enemy
        // in the cone is sought at unlimited range, and if that fails too the enemy flies along
        // the wanted direction.
        CKObject* pTarget = h.m_pDefaultTarget ? h.m_pDefaultTarget
                                               : h.FindEnemyInCone(FLT_MAX, h.TuningWord(36), nullptr, false, false,
                                                                   false);
        ThrowHeldEnemy(h, pTarget);
        // ReleaseHeldEnemy leaves the target alone when COMBAT_ENEMY_HELD is not set. Clearing it
        // here makes CondCarry end the row in that case as well.
        h.m_pCurrentTarget = nullptr;
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 13: the slam

uint8_t CKHkY6Hero::CondSlam(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    CarryHero& h = *a_pHero;
    if (h.IsStrikeRefused()) return 0;
    // The slam starts from a plain carry with a jump index of 1 and ability 5. Setting
    // COMBAT_TO_SLAM in the test keeps BehCarry's exit from throwing the enemy the slam needs.
    if (h.m_ui8ActionState == ACTION_CARRY && h.m_ui8JumpIndex == 1 && h.m_pCurrentTarget && h.IsAbilityUnlocked(5)) {
        h.SetCombatFlag(COMBAT_TO_SLAM, true);
        return 1;
    }
    // Losing the enemy in the air ends the slam. On the ground it goes on without one until
    // animation 69 is done.
    return h.m_ui8ActionState == ACTION_SLAM && (h.m_pCurrentTarget || !h.IsAirborne()) &&
           !(h.m_i16Animation == 69 && CarryDone(h));
}

uint8_t CKHkY6Hero::BehSlam(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        h.SetFlag(MOTION, 11, true);
        h.SetFlag(CONTROL, 4, true);
        // The slam flies with its own vertical speed and gravity. Exit has to put the tuned
        // GRAVITY back, or later jumps would fall at the slam's rate.
        h.m_fVerticalSpeed = h.TuningFloat(8);
        h.m_fGravity = h.TuningFloat(9);
        h.m_ui8ActionState = ACTION_SLAM;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        h.ReleaseHeldEnemy();
        h.SetFlag(CONTROL, 4, false);
        h.SetFlag(MOTION, 11, false);
        h.SetFlag(MOTION, 4, false);
        h.SetFlag(OPTION, 14, true);
        h.m_fGravity = h.m_Tuning.Float(CKHeroTuning::GRAVITY);
        h.m_fWallSweepLift = 0.0f;
        return a_ui8Other;
    }
    if (h.TestFlag(MOTION, 2)) {
        if (CKEnemyInterface* pEnemy = AsEnemy(h.m_pCurrentTarget)) pEnemy->BreakHold();
        h.SetFlag(MOTION, 4, true);
    }
    // High above where the jump began, walls are swept from higher up.
    if (h.IsAirborne()) h.m_fWallSweepLift = std::max(0.0f, h.m_Position.y - (h.m_FallReference.y + 2.0f));
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 14: aiming

uint8_t CKHkY6Hero::CondAim(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    const CarryHero& h = *a_pHero;
    // Bit 0 of the group's aiming flags means that shooting is under way, and aiming cannot begin
    // or go on during it.
    const bool bShooting = h.m_pGroup && (h.m_pGroup->m_ui32AimingFlags & 1u);
    if (h.TestFlag(MOTION, 24) || bShooting || h.m_i32Identity == kIdentityNoFight) return 0;
    const uint8_t s = h.m_ui8ActionState;
    if (s != ACTION_NONE && s != ACTION_STRIKE && s != ACTION_AIM) return 0;
    CKGameManagerInterface* pGame = CarryGame();
    // Since the stick must be off centre, letting go of it is what normally ends the row.
    return pGame && pGame->GetAimPermission() && h.m_fAimStickMagnitude != 0.0f;
}

// The cursor lives in a square from 0 to 1 on both axes and starts at its centre. The group picks
// its targets anew from it on each update.
uint8_t CKHkY6Hero::BehAim(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        SetCameraFollowsTurns(false);
        h.m_AimCursor = CVector3{0.5f, 0.5f, 0.0f};
        hero_combat_links::GroupSetAiming(h.m_pGroup, true);
        h.m_ui8ActionState = ACTION_AIM;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Letting go of the stick fires at what was picked.
        if (h.m_fAimStickMagnitude == 0.0f) hero_combat_links::GroupStartShooting(h.m_pGroup, false);
        hero_combat_links::GroupSetAiming(h.m_pGroup, false);
        SetCameraFollowsTurns(true);
        return a_ui8Other;
    }
    // Speed scales with frame time and stick travel. With a tuning value of 1, a frame time of
    // 0.02 and a stick X of 255, x moves by 0.02, from 0.5 to 0.48. X is subtracted while Y is
    // added, and the clamp stops the cursor at the edge.
    const float fStep = FrameTime(a_pFrame) * h.TuningFloat(22) / 255.0f;
    h.m_AimCursor.x = std::clamp(h.m_AimCursor.x - static_cast<float>(h.m_i16AimStickX) * fStep, 0.0f, 1.0f);
    h.m_AimCursor.y = std::clamp(h.m_AimCursor.y + static_cast<float>(h.m_i16AimStickY) * fStep, 0.0f, 1.0f);
    hero_combat_links::GroupPickTargets(h.m_pGroup, &h, h.m_AimCursor, h.TuningFloat(23));
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 15: the twister

uint8_t CKHkY6Hero::CondTwister(CKHkY6Hero* a_pHero, CKTimer*, uint8_t a_ui8Row) {
    CarryHero& h = *a_pHero;
    // Passing true makes this hold for a hero already in a twister state, so the check does not
    // throw out a twister under way.
    if (!h.CanStartTwister(true)) return 0;
    // Once the row runs, the group's twister decides how long it lasts. Returning here also leaves
    // COMBAT2_TWISTER_STARTER untouched, which BehTwister relies on in all its phases.
    if (h.m_HeldRules.GetCurrent() == a_ui8Row) return hero_combat_links::TwisterRunning(h.m_pGroup);
    CKHkY6Hero* pPartner = h.GetPartner();
    if (!pPartner) return 0;
    // A partner already in the twister makes this hero the one who rides along. Otherwise the hero
    // becomes the starter, provided the partner could start one too.
    if (pPartner->m_ui8ActionState == ACTION_TWISTER_START || pPartner->m_ui8ActionState == ACTION_TWISTER) {
        h.SetCombatFlag2(COMBAT2_TWISTER_STARTER, false);
        return 1;
    }
    if (!h.TestCombatFlag2(COMBAT2_BLOCK_A) || !pPartner->CanStartTwister(true)) return 0;
    h.SetCombatFlag2(COMBAT2_TWISTER_STARTER, true);
    return 1;
}

namespace {

// The partner's place and heading, for the hero that rides along in the twister.
void PlaceAtPartner(CarryHero& a_Hero) {
    CKHkY6Hero* pPartner = a_Hero.GetPartner();
    if (!pPartner) return;
    const CVector3 position = pPartner->m_Position, heading = pPartner->m_Facing;
    a_Hero.PlaceHero(&position, &heading, false, false, -1, false);
}

// This overwrites the hero's tuned WALL_RADIUS in place, so the old value has to be in
// m_fOwnWallRadius first.
void SetSweepRadius(CarryHero& a_Hero, float a_fRadius) {
    a_Hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(CKHeroTuning::WALL_RADIUS)] = a_fRadius;
}

}  // namespace

// Two heroes run this rule side by side. The starter locks the leader switch and drives the
// group's twister, and the other copies the starter's place, so the shared twister is started,
// advanced and stopped once.
uint8_t CKHkY6Hero::BehTwister(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    const bool bStarter = h.TestCombatFlag2(COMBAT2_TWISTER_STARTER);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        for (uint32_t ui32Bit : {26u, 11u, 4u}) h.SetFlag(MOTION, ui32Bit, true);
        h.m_fSpeed = 0.0f;
        h.Land();
        h.SetFlag(HOLD, 30, true);
        // Both heroes sweep the walls as the second hero's body does.
        if (CKHkY6Hero* pSecond = h.m_pGroup ? h.m_pGroup->GetHero(1) : nullptr) {
            // A negative m_fOwnWallRadius means nothing is saved, and the test keeps a borrowed
            // radius from being saved as the hero's own. If this hero has 0.6 and the second has
            // 0.4, both sweep with 0.4 and 0.6 is kept for the exit. The second hero's saved value
            // is preferred because its tuning may already be overwritten.
            if (h.m_fOwnWallRadius < 0.0f) h.m_fOwnWallRadius = h.m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
            SetSweepRadius(h, pSecond->m_fOwnWallRadius >= 0.0f ? pSecond->m_fOwnWallRadius
                                                                 : pSecond->m_Tuning.Float(CKHeroTuning::WALL_RADIUS));
        }
        if (bStarter) {
            if (h.m_pGroup) h.m_pGroup->LockLeaderSwitch(true);
            hero_combat_links::TwisterStart(h.m_pGroup);
        }
        h.m_ui8ActionState = ACTION_TWISTER_START;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        if (bStarter) {
            if (h.m_pGroup) h.m_pGroup->LockLeaderSwitch(false);
            hero_combat_links::TwisterStop(h.m_pGroup);
        } else {
            PlaceAtPartner(h);
            h.m_fSpeed = 2.0f;
        }
        if (h.m_fOwnWallRadius >= 0.0f) SetSweepRadius(h, h.m_fOwnWallRadius);
        h.m_fOwnWallRadius = -1.0f;
        if (h.m_pNode) h.m_pNode->SetFrozen(false);
        h.SetFlag(HOLD, 30, false);
        for (uint32_t ui32Bit : {11u, 4u, 26u}) h.SetFlag(MOTION, ui32Bit, false);
        return a_ui8Other;
    }
    uint8_t& s = h.m_ui8ActionState;
    // The twister is set up when the start animation is done, and because of the else its first
    // update comes on the next frame.
    if (s == ACTION_TWISTER_START && CarryDone(h)) {
        if (h.m_pNode) h.m_pNode->SetFrozen(true);
        if (bStarter) hero_combat_links::TwisterInit(h.m_pGroup, h.m_Position, h.m_Facing);
        h.SetFlag(MOTION, 4, false);
        s = ACTION_TWISTER;
    } else if (s == ACTION_TWISTER) {
        if (!bStarter) {
            PlaceAtPartner(h);
            return a_ui8Other;
        }
        hero_combat_links::TwisterAddRunningTime(h.m_pGroup, FrameTime(a_pFrame));
        hero_combat_links::TwisterUpdateLevel(h.m_pGroup, a_pFrame, h.TestCombatFlag2(COMBAT2_BLOCK_B));
        const CVector3 move =
            hero_combat_links::TwisterUpdate(h.m_pGroup, a_pFrame, *h.GetStickDirection(), h.m_Position);
        // The movement is not added to the position here but left as a push-out in slot 1.
        h.m_aPushOuts[1] = move;
        CVector3 heading;
        // Without horizontal movement there is no direction to take, so the last facing and
        // heading stay. The two are written together to remain in agreement.
        if (TryNormalizeXZ(move, &heading)) {
            h.m_Facing = heading;
            h.m_fHeading = heading.GetAngleAroundY();
        }
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 16: the defeat

uint8_t CKHkY6Hero::CondDefeated(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    CKGameManagerInterface* pGame = CarryGame();
    const uint8_t ui8Hero = a_pHero->m_ui8HeroIndex;
    // A game without a profile (no lives to start with, as the demonstrations run) has no
    // player to defeat.
    return pGame && pGame->GetLives(ui8Hero) == 0 && pGame->GetMaxLives(ui8Hero) != 0 &&
           !a_pHero->TestFlag(STATUS, 13);
}

// This rule has no step for its exit, so the leader lock and the two motion flags it sets are not
// undone here.
uint8_t CKHkY6Hero::BehDefeated(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CarryHero& h = *CarryRulesHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // Locking also drops a pending switch.
        if (h.m_pGroup) h.m_pGroup->LockLeaderSwitch(true);
        h.m_ui8ActionState = ACTION_DEFEATED;
    } else if (a_i32Phase == CKStateMachine::PHASE_UPDATE) {
        // The report waits until the hero is on the ground and in animation 93 or 94, so a defeat
        // in the air is reported after landing.
        if (!h.IsAirborne() && (h.m_i16Animation == 93 || h.m_i16Animation == 94)) h.ReportDefeat(false);
        h.SetFlag(MOTION, 4, true);
        h.SetFlag(MOTION, 11, true);
    }
    return a_ui8Other;
}
