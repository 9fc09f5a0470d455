// The animations of the hero's actions (strikes, grabs, the carry, the slam, the twister and
// the fall that costs a life), the held enemy's animation kept in step with the hero's, and
// identity 1's second channel.
#include <bit>
#include <cmath>

#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameTime;

namespace {

using Hero = CKHkY6Hero;

// Most starts use this shortest blend. The 0.12 one serves the grab's and the fall's changes of
// pose and the steps between carry poses, and the 0.2 one eases the hero into the standing poses
// 57 and 62.
constexpr float kActionBlend = 0.04f;
constexpr float kActionBlendShort = 0.12f;
constexpr float kActionBlendMedium = 0.2f;
// Combat flag bits read here.
constexpr uint32_t kActionAttackReactionFlag = 10;
constexpr uint32_t kActionBumpFlag = 12;
// A bit number in m_ui32CombatFlags2, which CondAnimFall reads by shifting. The two bit numbers
// above go through TestCombatFlag instead, so the constants must not be swapped between the two
// tests.
constexpr uint32_t kActionFellFlag2 = 9;
// The heading matches the wanted direction this closely, component by component, for the
// standing grab.
constexpr float kGrabHeadingTolerance = 0.02f;

// The state machine hands its owner over as a void pointer. The cast back holds good if that
// pointer was made from a CKHkY6Hero and not from one of its bases, whose address may differ.
Hero* ActionHero(void* a_pOwner) { return static_cast<Hero*>(a_pOwner); }
int ActionCurrent(const Hero* a_pHero) { return a_pHero->m_i16Animation; }
// Motion flag 15 is read throughout these rows as the sign that the current animation has run out.
// It says nothing about which animation that was, so callers that care also compare the index.
bool ActionDone(const Hero* a_pHero) { return a_pHero->TestFlag(Hero::MOTION, 15); }
// Both ends of the range count: 16 to 21 accepts six states.
bool ActionStateIn(const Hero* a_pHero, uint8_t a_ui8First, uint8_t a_ui8Last) {
    return a_pHero->m_ui8ActionState >= a_ui8First && a_pHero->m_ui8ActionState <= a_ui8Last;
}

void PlayAction(Hero* a_pHero, int a_iIndex, float a_fBlend = kActionBlend, float a_fStart = 0.0f) {
    // The index is checked before it is narrowed to 16 bits. Without this, -1 would turn into
    // 65535 and be asked for as a real animation.
    if (a_iIndex < 0 || a_iIndex > 0xFFFF) return;
    a_pHero->PlayAnimationIndex(static_cast<uint16_t>(a_iIndex), a_fStart, a_fBlend);
}
// The hero and the enemy it holds start the animation together.
void PlayWithEnemy(Hero* a_pHero, int a_iIndex, float a_fBlend, float a_fStart = 0.0f) {
    PlayAction(a_pHero, a_iIndex, a_fBlend, a_fStart);
    // PlayAction drops a bad index silently, so the range is tested again here before the same
    // narrowing is done for the enemy.
    if (a_iIndex >= 0 && a_iIndex <= 0xFFFF)
        a_pHero->PlayHeldEnemyAnimation(static_cast<uint16_t>(a_iIndex), a_fStart, a_fBlend);
}
void AdvanceAction(Hero* a_pHero, CKTimer* a_pFrame) { a_pHero->AdvanceAnimation(FrameTime(a_pFrame)); }
void AdvanceWithEnemy(Hero* a_pHero, CKTimer* a_pFrame) {
    // Both sides move by the same frame time, which keeps a pair that started together in step.
    AdvanceAction(a_pHero, a_pFrame);
    a_pHero->AdvanceHeldEnemyAnimation(FrameTime(a_pFrame));
}

// The rows that play one animation on entry and advance it.
uint8_t PlayThenAdvance(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other, int a_iIndex) {
    Hero* pHero = ActionHero(a_pOwner);
    // Other phases, the exit among them, leave the animation as it stands; the next row to enter
    // replaces it. The result is the caller's own value, handed back unchanged.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        PlayAction(pHero, a_iIndex);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        AdvanceAction(pHero, a_pFrame);
    return a_ui8Other;
}

// The rows whose animation follows the action state: advance it while it plays, else play it.
void ActionFollowWanted(Hero* a_pHero, CKTimer* a_pFrame, int a_iWanted) {
    // The new animation starts at its beginning and is first advanced on the next update. An
    // animation that has run out is not started again here, as the end flag is not looked at.
    if (ActionCurrent(a_pHero) == a_iWanted)
        AdvanceAction(a_pHero, a_pFrame);
    else
        PlayAction(a_pHero, a_iWanted);
}

// These three hero animations share one enemy offset in HeldEnemyOffset, so BehAnimCarry can
// switch among them without touching the enemy.
bool IsCarryWalk(int a_iAnimation) { return a_iAnimation == 62 || a_iAnimation == 63 || a_iAnimation == 65; }

// The enemy's animation offset for a hero animation; -1 for none.
int HeldEnemyOffset(int32_t a_i32Identity, uint16_t a_ui16HeroAnimation) {
    // Identity 0 has its own set of offsets and the other identities share the second. The results
    // are offsets for the enemy's GetAnimIndex, not animation numbers. In the second set 57 and 58
    // both give 13, so going from one to the other leaves the enemy's animation running.
    const bool bFirst = a_i32Identity == 0;
    switch (a_ui16HeroAnimation) {
        case 56: return bFirst ? 5 : 12;
        case 57: return bFirst ? 6 : 13;
        case 58: return bFirst ? 7 : 13;
        case 59: return bFirst ? 8 : 15;
        case 60: return bFirst ? 9 : 16;
        case 61: return bFirst ? 10 : 17;
        case 62:
        case 63:
        case 65: return bFirst ? 11 : 18;
        // From here on the offset no longer depends on the identity.
        case 66: return 24;
        case 67: return 23;
        case 68: return 22;
        default: return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- conditions

uint8_t CKHkY6Hero::CondAnimChargedStrike(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // The bump flag keeps this row eligible even when the action state is not 4, so that the bump
    // animation 72 can be shown. Being airborne rules the row out in both cases.
    return !a_pHero->IsAirborne() && (a_pHero->m_ui8ActionState == 4 || a_pHero->TestCombatFlag(kActionBumpFlag));
}
uint8_t CKHkY6Hero::CondAnimRide(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 31; }
// The same bounds underlie the arithmetic in BehAnimSpin. Widening them here would make it ask for
// animations outside 45 to 50.
uint8_t CKHkY6Hero::CondAnimSpin(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return ActionStateIn(a_pHero, 16, 21); }
uint8_t CKHkY6Hero::CondAnimSpecialStrike(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    return a_pHero->m_ui8ActionState == 26;
}
uint8_t CKHkY6Hero::CondAnimAirAttack(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    return ActionStateIn(a_pHero, 12, 14);
}
uint8_t CKHkY6Hero::CondAnimGrab(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return ActionStateIn(a_pHero, 5, 9); }
uint8_t CKHkY6Hero::CondAnimAirKick(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 15; }
uint8_t CKHkY6Hero::CondAnimAirCatch(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    return ActionStateIn(a_pHero, 24, 25);
}
uint8_t CKHkY6Hero::CondAnimCarry(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return ActionStateIn(a_pHero, 10, 11); }
uint8_t CKHkY6Hero::CondAnimSlam(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 22; }
uint8_t CKHkY6Hero::CondAnimTwister(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 27; }
uint8_t CKHkY6Hero::CondAnimFall(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    return (a_pHero->m_ui32CombatFlags2 >> kActionFellFlag2) & 1u;
}

// ---------------------------------------------------------------- behaviours

uint8_t CKHkY6Hero::BehAnimChargedStrike(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayAction(pHero, 70);
    } else if (a_i32Phase == CKStateMachine::PHASE_UPDATE) {
        const int iCurrent = ActionCurrent(pHero);
        // The end test comes before the bump test, so a 70 or 72 that has run out goes on to 71
        // even while the bump flag is up. Once 71 plays, it is simply advanced unless a bump
        // interrupts it.
        if (ActionDone(pHero) && (iCurrent == 70 || iCurrent == 72))
            PlayAction(pHero, 71);
        else if (pHero->TestCombatFlag(kActionBumpFlag))
            PlayAction(pHero, 72);
        else
            AdvanceAction(pHero, a_pFrame);
    }
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimRide(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return PlayThenAdvance(a_pOwner, a_pFrame, a_i32Phase, a_ui8Other, 92);
}

uint8_t CKHkY6Hero::BehAnimSpin(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    // One spin animation per spin state, 45 to 50.
    const int iWanted = 45 + (static_cast<int>(pHero->m_ui8ActionState) - 16);
    // State 16 gives 45, state 19 gives 48 and state 21 gives 50. In the exit phase the number is
    // worked out but not used, so a state that has already left the range does no harm.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        PlayAction(pHero, iWanted);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        ActionFollowWanted(pHero, a_pFrame, iWanted);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimSpecialStrike(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    // The strike repeats by hand: each time 53 runs out it is started again from 0, for as long as
    // the row holds.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        PlayAction(pHero, 53);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE && ActionDone(pHero))
        PlayAction(pHero, 53);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        AdvanceAction(pHero, a_pFrame);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimAirAttack(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    // Entry starts 41 whatever the state is. Updates then follow the state plus 29: 12 gives 41,
    // 13 gives 42 and 14 gives 43, so a state that moved on early is caught up with on the next
    // update.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        PlayAction(pHero, 41);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        ActionFollowWanted(pHero, a_pFrame, static_cast<int>(pHero->m_ui8ActionState) + 29);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimGrab(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayWithEnemy(pHero, 56, kActionBlend);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const int iCurrent = ActionCurrent(pHero);
    // Starting from the current animation means that a state outside 5 to 9 changes nothing and
    // just lets it run on.
    int iWanted = iCurrent;
    switch (pHero->m_ui8ActionState) {
        case 5: iWanted = 56; break;
        case 6: {
            const bool bSettled = NearlyEqual(pHero->m_Facing, pHero->m_WantedDirection, kGrabHeadingTolerance);
            // The standing pose needs a speed of exactly zero and a settled heading. A hero that
            // turns on the spot still gets the walking grab, 58.
            iWanted = pHero->m_fSpeed == 0.0f && bSettled ? 57 : 58;
            break;
        }
        // States 7 and 8 cross over: 7 plays 60 and 8 plays 59, so the animation cannot be worked
        // out by adding a fixed number to the state.
        case 7: iWanted = 60; break;
        case 8: iWanted = 59; break;
        case 9: iWanted = 61; break;
        default: break;
    }
    const float fDt = FrameTime(a_pFrame);
    if (iWanted == iCurrent) {
        // The walking grab keeps its steps in time with the hero's speed.
        pHero->AdvanceAnimation(iWanted == 58 ? pHero->GetAnimationRateForSpeed(fDt, pHero->m_ui8SpeedClass, 0) : fDt);
        // The enemy moves on by the plain frame time, even when the hero's own step was scaled to
        // its speed just above.
        pHero->AdvanceHeldEnemyAnimation(fDt);
        return a_ui8Other;
    }
    // Going to 57 blends over 0.2, to 59 over 0.04 and to the others over 0.12.
    const float fBlend = iWanted == 57 ? kActionBlendMedium : iWanted == 59 ? kActionBlend : kActionBlendShort;
    // Other identities, and a hero without a held enemy, start the new animation from its
    // beginning.
    float fStart = 0.0f;
    // Identity 1 takes up the held enemy where its own animation stands.
    if (pHero->m_i32Identity == 1 && (iWanted == 57 || iWanted == 58))
        if (CKEnemyInterface* pEnemy = AsEnemy(pHero->m_pCurrentTarget)) fStart = pEnemy->HolderGetAnimationTime(0, 0);
    PlayWithEnemy(pHero, iWanted, fBlend, fStart);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimAirKick(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return PlayThenAdvance(a_pOwner, a_pFrame, a_i32Phase, a_ui8Other, 44);
}

uint8_t CKHkY6Hero::BehAnimAirCatch(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayAction(pHero, 51);
    } else if (a_i32Phase == CKStateMachine::PHASE_UPDATE) {
        // State 25 alone is not enough: 51 is first played to its end, and then 52 follows once.
        // CondAirCatch in turn waits for 52 to finish before it lets the smash go.
        if (pHero->m_ui8ActionState == 25 && ActionCurrent(pHero) == 51 && ActionDone(pHero))
            PlayAction(pHero, 52);
        else
            AdvanceAction(pHero, a_pFrame);
    }
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimCarry(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayAction(pHero, 62);
        // The enemy gets no blend, so it snaps into the carried pose at once while the hero blends
        // over 0.04.
        pHero->PlayHeldEnemyAnimation(62, 0.0f, 0.0f);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const int iCurrent = ActionCurrent(pHero);
    int iWanted = iCurrent;
    if (pHero->m_ui8ActionState == 10)
        iWanted = pHero->IsAirborne() ? 65 : pHero->m_fSpeed == 0.0f ? 62 : 63;
    else if (pHero->m_ui8ActionState == 11)
        iWanted = 66;
    // In state 10 being airborne wins over speed, so a jump from standing still plays 65 and not
    // 62. States other than 10 and 11 keep the current animation.
    if (iWanted == iCurrent) {
        AdvanceWithEnemy(pHero, a_pFrame);
    } else if (IsCarryWalk(iCurrent) && IsCarryWalk(iWanted)) {
        // Standing, walking and jumping with the load keep the step where it is; the enemy's
        // animation is the same for the three.
        const float fStart = pHero->GetMatchingAnimationTime(static_cast<uint16_t>(iWanted)) + FrameTime(a_pFrame);
        // The frame time is part of the start because this branch does not advance the hero
        // afterwards: a matching time of 0.50 and a frame of 0.02 start the new animation at 0.52.
        PlayAction(pHero, iWanted, kActionBlendShort, fStart);
    } else {
        // The order of the tests matters: leaving 66 cuts without a blend even when the next pose
        // is 62, which would otherwise take 0.2.
        const float fBlend = iCurrent == 66 ? 0.0f : iWanted == 62 ? kActionBlendMedium : kActionBlend;
        PlayWithEnemy(pHero, iWanted, fBlend);
    }
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimSlam(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayWithEnemy(pHero, 67, kActionBlend);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const int iCurrent = ActionCurrent(pHero);
    // 67 leads to 68 when it runs out. Once 69 plays, it stays wanted even if the landing flag
    // drops, because the default is the current animation.
    int iWanted = iCurrent == 67 && ActionDone(pHero) ? 68 : iCurrent;
    // Landed: the hero alone plays the impact.
    if (pHero->TestFlag(MOTION, 2)) iWanted = 69;
    // When the impact 69 is already playing, this still advances the enemy too, which goes on with
    // the animation it had before the landing.
    if (iWanted == iCurrent)
        AdvanceWithEnemy(pHero, a_pFrame);
    else if (iWanted == 69)
        PlayAction(pHero, iWanted);
    else
        PlayWithEnemy(pHero, iWanted, kActionBlend);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehAnimTwister(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return PlayThenAdvance(a_pOwner, a_pFrame, a_i32Phase, a_ui8Other, 55);
}

uint8_t CKHkY6Hero::BehAnimFall(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = ActionHero(a_pOwner);
    // The speed is compared anew on each call, so the hero can start in the knock-back pose 31 and
    // change to 93 as it slows down.
    const bool bSlow = pHero->m_fSpeed <= pHero->m_fFallSpeedThreshold;
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayAction(pHero, bSlow ? 93 : 31);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const int iCurrent = ActionCurrent(pHero);
    // This test stands first so that a slowed hero leaves 31 at once, without waiting for its end.
    // A fall that begins slowly skips 31 and goes 93, then 94.
    if (bSlow && iCurrent == 31)
        PlayAction(pHero, 93, kActionBlendShort);
    else if (ActionDone(pHero) && iCurrent == 31)
        // Still sliding: the knock-back pose holds its last frame.
        pHero->FinishAnimationLoop();
    else if (ActionDone(pHero) && iCurrent == 93)
        PlayAction(pHero, 94, kActionBlendShort);
    else
        AdvanceAction(pHero, a_pFrame);
    return a_ui8Other;
}

// ---------------------------------------------------------------- the held enemy in step

void CKHkY6Hero::PlayHeldEnemyAnimation(uint16_t a_ui16HeroAnimation, float a_fStartTime, float a_fBlendTime) {
    CKEnemyInterface* pEnemy = AsEnemy(m_pCurrentTarget);
    if (!pEnemy) return;
    const int iOffset = HeldEnemyOffset(m_i32Identity, a_ui16HeroAnimation);
    if (iOffset < 0) return;
    // The enemy's animation numbers are bytes; -1 is its "none".
    const int32_t i32Index = static_cast<int8_t>(pEnemy->GetAnimIndex(iOffset));
    // A request for the number already playing is dropped, so the enemy does not jump back to its
    // start. Whoever changes the held enemy must therefore clear the remembered number, or the new
    // enemy's first request could be skipped.
    if (i32Index == -1 || i32Index == m_i32HeldEnemyAnimation) return;
    // HolderPlaySlot takes the blend before the start time, the reverse of this method's own
    // parameters. Both are floats, so the compiler would not notice a swap.
    pEnemy->HolderPlaySlot(i32Index, 1, a_fBlendTime, a_fStartTime, 0, 0);
    m_i32HeldEnemyAnimation = i32Index;
}

void CKHkY6Hero::AdvanceHeldEnemyAnimation(float a_fDelta) {
    if (CKEnemyInterface* pEnemy = AsEnemy(m_pCurrentTarget)) pEnemy->AddAnimTime(a_fDelta, 0, 0);
}

// ---------------------------------------------------------------- identity 1's second channel

void CKHkY6Hero::AfterAnimationRules(CKTimer*) {
    if (m_i32Identity != 1) return;
    constexpr uint8_t kSecondChannel = 2;
    if (!TestCombatFlag(kActionAttackReactionFlag)) {
        const CKAnmKeyFrameController* pController = GetChannelController(kSecondChannel);
        // The request with -2 is made just while the channel still has an animation, so an idle
        // channel is left alone.
        if (pController && pController->m_pAnimation) PlayChannelAnimation(kSecondChannel, -2, 0.0f, m_fBlendTime);
        return;
    }
    // With motion flag 13 up the channel is given the hero's main animation afresh; otherwise it
    // moves by the main animation's last step, so the two stay in time. The argument's bits are a
    // float kept in an integer: 1.0 is stored as 1065353216, which a plain cast would pass on as
    // that huge number.
    if (TestFlag(MOTION, 13))
        PlayChannelAnimation(kSecondChannel, m_i16Animation, std::bit_cast<float>(m_i32AnimArgument), m_fBlendTime);
    else
        AdvanceChannel(kSecondChannel, m_fLastAdvance);
}
