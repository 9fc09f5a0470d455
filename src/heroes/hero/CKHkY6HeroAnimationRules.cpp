// The animation rules of the hero's body: each row's condition and behaviour. A behaviour
// finds its base animation in the hero's sorted copy of the table at the current row.
#include <algorithm>
#include <cmath>

#include "core/math/CKRandom15.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroAnimationRules.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameNow;
using hero_frame::FrameTime;

namespace {

using Hero = CKHkY6Hero;
constexpr Hero::EFlagWord MOTION = Hero::MOTION;
constexpr Hero::EFlagWord HOLD = Hero::HOLD;
constexpr Hero::EFlagWord OPTION = Hero::OPTION;
constexpr Hero::EFlagWord STATUS = Hero::STATUS;
constexpr Hero::EFlagWord EXTRA = Hero::EXTRA;

// Configuration flags.
constexpr uint32_t kConfigWalking = 1;
constexpr uint32_t kConfigJumping = 2;
constexpr uint32_t kConfigIdleVariations = 5;
// Tuning bytes.
constexpr int kIdleVariantCount = 88;
// A percentage: CondIdleVariation compares it with a roll scaled to 0..99, so 0 refuses each roll
// and 100 lets each one through.
constexpr int kIdleChance = 91;
// The speed that falls in the top speed class.
constexpr float kTopSpeed = 1000.0f;

constexpr float kBlendQuick = 0.04f;
constexpr float kBlendShort = 0.12f;
constexpr float kBlendMedium = 0.2f;
constexpr float kBlendLong = 0.4f;

Hero* AsHero(void* a_pOwner) { return static_cast<Hero*>(a_pOwner); }

// Takes the row as a parameter because a condition may be asked about a row that is not running;
// Base covers the current one. A row outside the set gives 0.
int RowBase(const Hero* a_pHero, uint8_t a_ui8Row) {
    const CKHeroRuleSet& set = a_pHero->m_AnimationRules;
    return a_ui8Row < set.GetCount() ? GetRuleAnimation(set.m_pRows[a_ui8Row]) : 0;
}
// The base animation of the rule being run.
int Base(const Hero* a_pHero) { return RowBase(a_pHero, a_pHero->m_AnimationRules.GetCurrent()); }
int Current(const Hero* a_pHero) { return a_pHero->m_i16Animation; }
bool Ends(const Hero* a_pHero) { return a_pHero->TestFlag(MOTION, 15); }
// The flag is a byte index, not a bit mask: kConfigIdleVariations reads byte 5 of the array.
bool Config(const Hero* a_pHero, uint32_t a_ui32Flag) { return a_pHero->m_aui8ConfigFlags[a_ui32Flag] != 0; }

// An index outside the table's 16 bits is no animation at all.
void Play(Hero* a_pHero, int a_iIndex, float a_fBlendTime, float a_fStartTime = 0.0f) {
    if (a_iIndex < 0 || a_iIndex > 0xFFFF) return;
    // PlayAnimationIndex takes the start time before the blend time, the other way round from
    // Play.
    a_pHero->PlayAnimationIndex(static_cast<uint16_t>(a_iIndex), a_fStartTime, a_fBlendTime);
}
void Advance(Hero* a_pHero, CKTimer* a_pFrame) { a_pHero->AdvanceAnimation(FrameTime(a_pFrame)); }

// MOTION 16 marks a standing landing and 17 a moving one; 29 is set together with 17, and by
// AnimWalking for as long as it runs. With 16 and 17 clear, CondJumping no longer holds on to a
// landing.
void ClearLandingBits(Hero* a_pHero) {
    a_pHero->SetFlag(MOTION, 16, false);
    a_pHero->SetFlag(MOTION, 17, false);
    a_pHero->SetFlag(MOTION, 29, false);
}

// The walking animation's speed class and slope class, and its index.
struct Gait {
    uint8_t m_ui8Class;
    uint32_t m_ui32Slope;
    int m_iIndex;
};
Gait WalkingGait(const Hero* a_pHero) {
    const float fSpeed = a_pHero->m_fSpeed;
    Gait gait;
    // CondWalking also holds at speed 0 through HOLD 19, and such a hero gets the top speed's
    // class. Otherwise the class is looked up for a speed 10% higher: 5.0 is classed as 5.5.
    gait.m_ui8Class = a_pHero->SpeedClassForSpeed(fSpeed == 0.0f ? kTopSpeed : 1.1f * fSpeed);
    // There are three slopes per class, so the clamp keeps the index inside its class. Class 2
    // with slope 1 gives base + 3 * 2 + 1 - 3 = base + 4.
    gait.m_ui32Slope = static_cast<uint32_t>(std::clamp(a_pHero->m_i32SlopeClass, 0, 2));
    // The first walking class is class 1.
    gait.m_iIndex = Base(a_pHero) + 3 * gait.m_ui8Class + static_cast<int>(gait.m_ui32Slope) - 3;
    return gait;
}

// The rows that play a first animation, then the base's next one: the enter plays a_iEnter;
// an update plays base + 1 when a_bSecond holds, else sits before the end of the loop when
// a_bFinish holds, else advances.
void TwoPartRule(Hero* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, int a_iEnter, float a_fEnterBlend,
                 bool a_bSecond, float a_fSecondBlend, bool a_bFinish) {
    // The callers pass a_bSecond only while the base animation is still current. Without that test
    // base + 1 would be asked for again on each update and would not get to Advance.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        Play(a_pHero, a_iEnter, a_fEnterBlend);
    else if (a_i32Phase != CKStateMachine::PHASE_UPDATE)
        return;
    else if (a_bSecond)
        Play(a_pHero, Base(a_pHero) + 1, a_fSecondBlend);
    else if (a_bFinish)
        a_pHero->FinishAnimationLoop();
    else
        Advance(a_pHero, a_pFrame);
}

}  // namespace

namespace hero_rules {

// ---------------------------------------------------------------- idle

uint8_t AnimIdle(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER: Play(pHero, Base(pHero), kBlendMedium); break;
        // Back in the idle, the first frame already rolls for a variation.
        case CKStateMachine::PHASE_EXIT: pHero->m_fIdleStamp = Hero::kUnsetTime; break;
        default: Advance(pHero, a_pFrame); break;
    }
    return a_ui8Other;
}

// The test has a side effect: a failed roll stamps the current time, so the next roll waits for
// IDLE_DELAY again.
uint8_t CondIdleVariation(Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row) {
    if (!Config(a_pHero, kConfigIdleVariations) || a_pHero->TestFlag(MOTION, 14)) return 0;
    // A variation plays to its end.
    if (a_ui8Row == a_pHero->m_AnimationRules.GetCurrent()) return !Ends(a_pHero);
    const float fNow = FrameNow(a_pFrame);
    if (!(fNow - a_pHero->m_fIdleStamp > a_pHero->m_Tuning.Float(CKHeroTuning::IDLE_DELAY))) return 0;
    const uint32_t ui32Roll = CKRandom15::Next();
    const CKHeroTuning& tuning = a_pHero->m_Tuning;
    // The roll is taken as 15 bits, so * 100 >> 15 scales it to 0..99: a roll of 16384 gives 50,
    // which passes a chance of 51 but not one of 50. A variant count of 0 also refuses, since
    // AnimIdleVariation would have nothing to pick from.
    if (((ui32Roll * 100u) >> 15) < tuning.Byte(kIdleChance) && tuning.Byte(kIdleVariantCount) != 0) return 1;
    a_pHero->m_fIdleStamp = fNow;
    return 0;
}

uint8_t AnimIdleVariation(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER: {
            // Scales a 15-bit roll to 0..count - 1: with 3 variants a roll of 20000 gives 60000 >>
            // 15 = 1, so base + 1 plays.
            const uint32_t ui32Variant = (pHero->m_Tuning.Byte(kIdleVariantCount) * CKRandom15::Next()) >> 15;
            Play(pHero, Base(pHero) + static_cast<int>(ui32Variant), kBlendMedium);
            break;
        }
        // Unlike AnimIdle's exit, this stamps the time, so a full IDLE_DELAY passes before the
        // next variation.
        case CKStateMachine::PHASE_EXIT: pHero->m_fIdleStamp = FrameNow(a_pFrame); break;
        default: Advance(pHero, a_pFrame); break;
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- play and advance

uint8_t CondFightStance(Hero* a_pHero, CKTimer*, uint8_t) {
    // The && reduces the masked flag to 0 or 1, so a flag above bit 7 is not lost in the uint8_t
    // returned.
    return a_pHero->m_pGroup && (a_pHero->m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED);
}

// The row's base animation starts on entry with the blend given and plays on each update.
static uint8_t PlayThenAdvance(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other, float a_fBlend) {
    Hero* pHero = AsHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER)
        Play(pHero, Base(pHero), a_fBlend);
    else if (a_i32Phase == CKStateMachine::PHASE_UPDATE)
        Advance(pHero, a_pFrame);
    return a_ui8Other;
}

uint8_t AnimPlaySlowAndAdvance(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return PlayThenAdvance(a_pOwner, a_pFrame, a_i32Phase, a_ui8Other, kBlendMedium);
}

uint8_t CondOneShot(Hero* a_pHero, CKTimer*, uint8_t a_ui8Row) {
    // EXTRA 22 starts the row; once current, it stays until the animation ends even if the bit is
    // cleared. The row test keeps another row's unfinished animation from starting this one.
    return a_pHero->TestFlag(EXTRA, 22) || (a_ui8Row == a_pHero->m_AnimationRules.GetCurrent() && !Ends(a_pHero));
}

uint8_t AnimPlayAndAdvance(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return PlayThenAdvance(a_pOwner, a_pFrame, a_i32Phase, a_ui8Other, kBlendShort);
}

uint8_t CondTurning(Hero* a_pHero, CKTimer*, uint8_t) {
    if (!Config(a_pHero, kConfigWalking) || a_pHero->TestFlag(MOTION, 4) || a_pHero->TestFlag(OPTION, 0) ||
        a_pHero->TestFlag(STATUS, 26))
        return 0;
    const CVector3& wanted = a_pHero->m_WantedDirection;
    const CVector3& facing = a_pHero->m_Facing;
    // Each axis is compared alone: facing (0, 0, 1) and wanted (0.03, 0, 1) differ by 0.03 on x,
    // which is over the limit, while 0.01 on all three axes is not.
    return std::fabs(wanted.x - facing.x) > 0.02f || std::fabs(wanted.y - facing.y) > 0.02f ||
           std::fabs(wanted.z - facing.z) > 0.02f;
}

// ---------------------------------------------------------------- walking and stopping

uint8_t CondWalking(Hero* a_pHero, CKTimer*, uint8_t) {
    return Config(a_pHero, kConfigWalking) && (a_pHero->m_fSpeed != 0.0f || a_pHero->TestFlag(HOLD, 19));
}

uint8_t AnimWalking(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER:
            Play(pHero, WalkingGait(pHero).m_iIndex, kBlendShort);
            pHero->SetFlag(MOTION, 29, true);
            break;
        case CKStateMachine::PHASE_EXIT: pHero->SetFlag(MOTION, 29, false); break;
        default: {
            // Worked out anew on each update, since speed and slope can change while the row runs.
            // The range test below repeats Play's because the index is cast before Play sees it.
            const Gait gait = WalkingGait(pHero);
            // Another speed or slope class takes up the step where this one was.
            if (gait.m_iIndex != Current(pHero) && gait.m_iIndex >= 0 && gait.m_iIndex <= 0xFFFF)
                Play(pHero, gait.m_iIndex, kBlendShort,
                     pHero->GetMatchingAnimationTime(static_cast<uint16_t>(gait.m_iIndex)));
            pHero->AdvanceAnimation(
                pHero->GetAnimationRateForSpeed(FrameTime(a_pFrame), gait.m_ui8Class, gait.m_ui32Slope));
            break;
        }
    }
    return a_ui8Other;
}

uint8_t CondStopping(Hero* a_pHero, CKTimer*, uint8_t) {
    if (a_pHero->TestFlag(EXTRA, 4) || !a_pHero->IsSelfLed() || a_pHero->m_fWantedSpeed != 0.0f) return 0;
    // EXTRA 3 is set by AnimStopping on entry: while it is set, the row lasts until its animation
    // ends and the previous speed class no longer counts.
    if (a_pHero->TestFlag(EXTRA, 3)) return !Ends(a_pHero);
    return a_pHero->m_ui8PreviousSpeedClass == a_pHero->SpeedClassForSpeed(kTopSpeed);
}

uint8_t AnimStopping(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER:
            Play(pHero, Base(pHero), kBlendShort);
            pHero->SetFlag(EXTRA, 3, true);
            break;
        case CKStateMachine::PHASE_EXIT: pHero->SetFlag(EXTRA, 3, false); break;
        default: Advance(pHero, a_pFrame); break;
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- jumps

uint8_t CondJumping(Hero* a_pHero, CKTimer*, uint8_t) {
    if (!Config(a_pHero, kConfigJumping)) return 0;
    if (a_pHero->IsAirborne() || a_pHero->TestFlag(MOTION, 2) || a_pHero->TestFlag(OPTION, 14)) return 1;
    // A landing animation plays on: a standing one while the hero stays still.
    return !Ends(a_pHero) && ((a_pHero->TestFlag(MOTION, 16) && a_pHero->m_fSpeed == 0.0f) ||
                              a_pHero->TestFlag(MOTION, 17));
}

uint8_t AnimJumping(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const int iBase = Base(pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // A jump started this frame: the update plays its take-off.
        if (!pHero->TestFlag(MOTION, 1)) {
            if (pHero->TestFlag(STATUS, 25))
                Play(pHero, iBase + 2, kBlendLong);
            else
                Play(pHero, iBase + 1, kBlendMedium);
        }
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        ClearLandingBits(pHero);
        return a_ui8Other;
    }
    // Five animations per jump of the chain: take-off, rise, fall, standing and moving landing.
    const int iCurrent = Current(pHero);
    // C++ keeps the sign of the left operand in %, so the second step brings the phase into 0..4:
    // base + 7 gives 2, the fall of jump 1, and base - 3 also gives 2 instead of -3.
    const int iPhase = ((iCurrent - iBase) % 5 + 5) % 5;
    const float fVertical = pHero->m_fVerticalSpeed;
    if (pHero->TestFlag(MOTION, 1)) {
        // MOTION 1 wins over the landing tests below. Jump index 2 plays base + 10, that jump's
        // take-off.
        Play(pHero, iBase + 5 * pHero->m_ui8JumpIndex, kBlendQuick);
        ClearLandingBits(pHero);
    } else if ((pHero->TestFlag(MOTION, 16) || pHero->TestFlag(MOTION, 17)) && pHero->IsAirborne()) {
        Play(pHero, iBase + 1, kBlendMedium);
        ClearLandingBits(pHero);
    } else if (!pHero->TestFlag(MOTION, 2) && !pHero->TestFlag(OPTION, 14)) {
        // Upward speed belongs to the take-off, which the code below keeps until the hero stops
        // going up; found during a rise or a fall, it starts the first jump's take-off.
        if ((iPhase == 1 || iPhase == 2) && fVertical > 0.0f) {
            Play(pHero, iBase, kBlendQuick);
            ClearLandingBits(pHero);
        } else if (pHero->TestFlag(MOTION, 17) && pHero->m_fSpeed == 0.0f) {
            // A moving landing that stops turns into the standing one at the same phase.
            if (iCurrent >= 1)
                Play(pHero, iCurrent - 1, kBlendMedium,
                     pHero->GetMatchingAnimationTime(static_cast<uint16_t>(iCurrent - 1)));
            // Trading 17 for 16 stops this branch from running again on the next update, and lets
            // CondJumping hold the landing on as a standing one.
            pHero->SetFlag(MOTION, 16, true);
            pHero->SetFlag(MOTION, 17, false);
            pHero->SetFlag(MOTION, 29, false);
        } else if (!Ends(pHero) && (fVertical > 0.0f || iPhase != 0)) {
            // Rises, falls and landings run to their end before the steps below replace them; a
            // take-off is left as soon as the vertical speed is no longer positive.
            Advance(pHero, a_pFrame);
        } else if (iPhase == 0) {
            // A take-off that ends while the hero still goes up stays where it is. iCurrent + 1
            // keeps the jump: base + 5 goes on to base + 6.
            if (!(fVertical > 0.0f)) Play(pHero, iCurrent + 1, kBlendMedium);
        } else if (iPhase == 1) {
            Play(pHero, iBase + 2, kBlendMedium);
        } else if (iPhase == 2) {
            // An animation at base + 7 gives (7 - 2) / 5 = jump 1. If FindNextJump answers 2, that
            // jump's fall at base + 12 follows; with kNone the current fall goes on.
            const int iJump = (iCurrent - iBase - 2) / 5;
            const uint8_t ui8Next =
                iJump >= 0 && iJump < Hero::kNone ? pHero->FindNextJump(static_cast<uint8_t>(iJump)) : Hero::kNone;
            if (ui8Next != Hero::kNone)
                Play(pHero, iBase + 5 * ui8Next + 2, kBlendShort);
            else
                Advance(pHero, a_pFrame);
        }
        // Landing animations hold their last pose.
    } else {
        int iJump = 0;
        if (pHero->TestFlag(MOTION, 2)) {
            const int iChain = pHero->m_pGroup ? pHero->m_pGroup->GetJumpChainLength(pHero->m_ui8HeroIndex) : 0;
            // The playing animation tells the jump: base + 6 has phase 1, so (6 - 1) / 5 = 1,
            // capped by the chain's last jump. The max keeps the upper bound at 0 or more without
            // a group, because std::clamp needs low <= high.
            iJump = std::clamp((iCurrent - iPhase - iBase) / 5, 0, std::max(iChain - 1, 0));
        }
        // Standing uses offset 3 and moving offset 4, so jump 1 lands on base + 8 or base + 9. The
        // landing bit set here is what keeps CondJumping true once MOTION 2 and OPTION 14 are
        // clear.
        if (pHero->m_fSpeed == 0.0f) {
            Play(pHero, iBase + 5 * iJump + 3, kBlendQuick);
            pHero->SetFlag(MOTION, 16, true);
            pHero->SetFlag(MOTION, 29, false);
        } else {
            Play(pHero, iBase + 5 * iJump + 4, kBlendQuick);
            pHero->SetFlag(MOTION, 17, true);
            pHero->SetFlag(MOTION, 29, true);
        }
    }
    return a_ui8Other;
}

// ---------------------------------------------------------------- strikes, sliding, knock-back

uint8_t CondStatusPair(Hero* a_pHero, CKTimer*, uint8_t a_ui8Row) {
    if (a_pHero->TestFlag(STATUS, 2) || a_pHero->TestFlag(STATUS, 3)) return 1;
    // When both bits are gone, base + 1 still plays out if the hero stands still. RowBase is used
    // because another row may be current while this one is asked.
    return a_pHero->m_fSpeed == 0.0f && Current(a_pHero) == RowBase(a_pHero, a_ui8Row) + 1 && !Ends(a_pHero);
}

uint8_t AnimStatusPair(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const bool bOnBase = Current(pHero) == Base(pHero);
    TwoPartRule(pHero, a_pFrame, a_i32Phase, Base(pHero), kBlendShort, pHero->TestFlag(STATUS, 3) && bOnBase,
                kBlendQuick, bOnBase && Ends(pHero));
    return a_ui8Other;
}

uint8_t CondChainedStrike(Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 1; }

uint8_t AnimChainedStrike(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    // The variant picks the strike: 2 plays base + 2. It is read on each update, so a change
    // during the row starts another animation; the entry itself plays nothing.
    const int iTarget = Base(pHero) + pHero->m_ui8Variant;
    if (Current(pHero) == iTarget)
        Advance(pHero, a_pFrame);
    else
        Play(pHero, iTarget, kBlendQuick);
    return a_ui8Other;
}

uint8_t CondAirStrike(Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8ActionState == 2; }

uint8_t AnimAirStrike(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const bool bLanded = !pHero->IsAirborne() && Current(pHero) == Base(pHero) && !pHero->TestFlag(EXTRA, 19);
    TwoPartRule(pHero, a_pFrame, a_i32Phase, Base(pHero), kBlendQuick, bLanded, kBlendQuick, false);
    return a_ui8Other;
}

uint8_t CondSliding(Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->TestFlag(HOLD, 10); }

uint8_t AnimSliding(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const bool bStarted = Ends(pHero) && Current(pHero) == Base(pHero);
    TwoPartRule(pHero, a_pFrame, a_i32Phase, Base(pHero), kBlendQuick, bStarted, kBlendShort, false);
    return a_ui8Other;
}

uint8_t CondKnockBack(Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->TestFlag(MOTION, 24); }

uint8_t AnimKnockBack(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const int iBase = Base(pHero);
    const bool bSlow = pHero->m_fSpeed <= pHero->m_Tuning.Float(CKHeroTuning::WALK_SPEED_LIMIT);
    const bool bOnBase = Current(pHero) == iBase;
    // A slow knock-back enters on base + 1 directly, a fast one stays on the base until the speed
    // falls to the limit. Nothing leads back to the base, and base + 1 is held at its end.
    TwoPartRule(pHero, a_pFrame, a_i32Phase, bSlow ? iBase + 1 : iBase, kBlendQuick, bSlow && bOnBase, kBlendShort,
                Ends(pHero) && !bOnBase);
    return a_ui8Other;
}

// ---------------------------------------------------------------- ledges

int LedgeAnimationFor(const Hero* a_pHero, int d) {
    // Offsets are counted from the row's base: d is the one playing, the result the one wanted. -1
    // lets the current animation go on.
    constexpr int kNoLedgeAnimation = -1;
    const bool bEnds = Ends(a_pHero);
    const int iSide = a_pHero->TestFlag(OPTION, 26) ? 1 : 0;
    // Offsets 0, 4 and 5 must play out before offset 1; 8, 9, 12 and 13 go to it at once. The
    // pairs 2-3, 6-7 and 10-11 pass through 4 or 5 first. Other offsets, 1 included, stay.
    auto hanging = [&]() {
        if (d == 0 || d == 4 || d == 5) return bEnds ? 1 : kNoLedgeAnimation;
        if (d == 8 || d == 9 || d == 12 || d == 13) return 1;
        if (d == 2 || d == 3 || d == 6 || d == 7 || d == 10 || d == 11) return 4 + iSide;
        return kNoLedgeAnimation;
    };
    switch (a_pHero->m_ui8LedgeState) {
        case 1:
            if (d == 0) return bEnds ? 1 : kNoLedgeAnimation;
            if (d == 14 || d == 15 || d == 17) return 0;
            return kNoLedgeAnimation;
        case 2: return hanging();
        case 3:
            if (d == 6 || d == 7) return 8 + iSide;
            if ((d == 8 || d == 9) && !bEnds) return kNoLedgeAnimation;
            return a_pHero->TestFlag(OPTION, 23) ? hanging() : 2 + iSide;
        case 4:
        // Either side counts as already playing, so a change of OPTION 26 in between does not
        // restart the animation. The next two cases work the same way.
        case 5: return d == 6 || d == 7 ? kNoLedgeAnimation : 6 + iSide;
        case 6: return d == 10 || d == 11 ? kNoLedgeAnimation : 10 + iSide;
        case 7: return d == 12 || d == 13 ? kNoLedgeAnimation : 12 + iSide;
        case 8:
        case 9:
        case 10:
        // States 8 to 11 map straight to offsets 14 to 17: state 10 gives 16.
        case 11: return 14 + (a_pHero->m_ui8LedgeState - 8);
        default: return kNoLedgeAnimation;
    }
}

uint8_t CondLedgeAnimation(Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->m_ui8LedgeState != 0; }

uint8_t AnimLedge(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = AsHero(a_pOwner);
    const int iBase = Base(pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // State 11 starts on 17, the offset LedgeAnimationFor also gives for it. The other states
        // start on the base, and the updates move them on from there.
        if (pHero->m_ui8LedgeState == 11)
            Play(pHero, iBase + 17, kBlendMedium);
        else
            Play(pHero, iBase, kBlendQuick);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const int d = Current(pHero) - iBase;
    const int g = LedgeAnimationFor(pHero, d);
    if (g < 0 || g == d) {
        if (d == 16 && Ends(pHero))
            pHero->FinishAnimationLoop();
        else
            Advance(pHero, a_pFrame);
        return a_ui8Other;
    }
    // Dropping, and leaving a drop or a catch, show at once.
    const float fBlend = g == 16 || d == 15 || d == 17 ? 0.0f : kBlendMedium;
    float fStart = 0.0f;
    if ((d == 2 || d == 3) && (g == 4 || g == 5)) {
        // Late in the shuffle, the next one starts further in.
        const float fDuration = pHero->GetAnimationDuration();
        // The time may span several loops, so fmod brings it back into one: 2.5 with a duration of
        // 1.0 gives 0.5. A zero duration skips fmod, whose result would be NaN.
        const float fPhase = fDuration > 0.0f ? std::fmod(pHero->GetAnimationTime(), fDuration) : 0.0f;
        if (fPhase >= pHero->m_Tuning.Float(CKHeroTuning::LEDGE_SWITCH_PHASE))
            fStart = pHero->m_Tuning.Float(CKHeroTuning::LEDGE_START_TIME);
    }
    Play(pHero, iBase + g, fBlend, fStart);
    return a_ui8Other;
}

}  // namespace hero_rules
