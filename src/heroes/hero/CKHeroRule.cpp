// The four rule tables the hero group hands out, row by row: the priority of each row (and
// the animation rows' base animations) with its condition and behaviour. Rows whose hero
// code does not exist yet never apply and keep their state, so the sets run all the same.
#include "heroes/hero/CKHeroRule.h"
#include "heroes/hero/HeroAnimationRules.h"

#include "heroes/hero/CKHkY6Hero.h"

namespace hero_rules {

// Heads each table at priority 0, so a set has a rule that applies even when every other condition
// fails.
uint8_t CondAlways(CKHkY6Hero*, CKTimer*, uint8_t) { return 1; }

uint8_t NotYetApplies(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }

uint8_t StayInState(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }

}  // namespace hero_rules

namespace {

using hero_rules::CondAlways;
using hero_rules::NotYetApplies;
using hero_rules::StayInState;

// Packs an animation row's parameter the way GetRulePriority and GetRuleAnimation unpack it.
// Animation(40, 70) gives 0x280046: shifted down by 16 it yields 40, and its low 16 bits yield 70.
// The priority must stay within 255, since it is read back as one byte, and the base within 65535,
// or it would spill into the priority bits.
constexpr uint32_t Animation(uint32_t a_ui32Priority, uint32_t a_ui32Base) {
    return (a_ui32Priority << 16) | a_ui32Base;
}

// Rows need not stand in priority order, since each hero sorts its own copy: the pushed row (40)
// follows the trajectory row (50) here. The row index a condition receives belongs to that sorted
// copy, so it must not be used to index this table. The array size is fixed by the count in the
// header. A row removed without lowering the count would leave a last row with null function
// pointers, and one too many does not compile.
const CKHeroRule s_aMotionRules[kMotionRuleCount] = {
    {hero_rules::MotionWalking, CondAlways, 0},
    {hero_rules::MotionStoredMove, hero_rules::CondStoredMove, 10},
    {hero_rules::MotionDash, hero_rules::CondDash, 11},
    {hero_rules::MotionSlide, hero_rules::CondSlide, 30},
    {hero_rules::MotionTrajectory, hero_rules::CondTrajectory, 50},
    {hero_rules::MotionPushed, hero_rules::CondPushed, 40},
    {hero_rules::MotionSwimming, hero_rules::CondSwimming, 60},
    {hero_rules::MotionLedge, hero_rules::CondLedge, 70},
    {hero_rules::MotionWallRecoil, hero_rules::CondWallRecoil, 20},
};

// The priorities of the two groups of rows interleave: the charged strike (40), ride (41) and spin
// (45) fall between jumping (35) and the status pair (50). No two rows share a priority, so a new
// row needs a free value for its place to be clear. AnimPlaySlowAndAdvance serves two rows, which
// differ in condition, priority and base animation (33 and 6), so the behaviour alone does not
// identify the row.
const CKHeroRule s_aAnimationRules[kAnimationRuleCount] = {
    {hero_rules::AnimIdle, CondAlways, Animation(0, 5)},
    {hero_rules::AnimIdleVariation, hero_rules::CondIdleVariation, Animation(5, 0)},
    {hero_rules::AnimPlaySlowAndAdvance, hero_rules::CondFightStance, Animation(10, 33)},
    {hero_rules::AnimPlayAndAdvance, hero_rules::CondOneShot, Animation(15, 38)},
    {hero_rules::AnimPlaySlowAndAdvance, hero_rules::CondTurning, Animation(20, 6)},
    {hero_rules::AnimWalking, hero_rules::CondWalking, Animation(25, 7)},
    {hero_rules::AnimStopping, hero_rules::CondStopping, Animation(30, 16)},
    {hero_rules::AnimJumping, hero_rules::CondJumping, Animation(35, 17)},
    {hero_rules::AnimStatusPair, hero_rules::CondStatusPair, Animation(50, 29)},
    {hero_rules::AnimChainedStrike, hero_rules::CondChainedStrike, Animation(55, 34)},
    {hero_rules::AnimAirStrike, hero_rules::CondAirStrike, Animation(85, 39)},
    {hero_rules::AnimSliding, hero_rules::CondSliding, Animation(95, 27)},
    {hero_rules::AnimKnockBack, hero_rules::CondKnockBack, Animation(100, 31)},
    {hero_rules::AnimLedge, hero_rules::CondLedgeAnimation, Animation(105, 73)},
    {CKHkY6Hero::BehAnimChargedStrike, CKHkY6Hero::CondAnimChargedStrike, Animation(40, 70)},
    {CKHkY6Hero::BehAnimRide, CKHkY6Hero::CondAnimRide, Animation(41, 92)},
    {CKHkY6Hero::BehAnimSpin, CKHkY6Hero::CondAnimSpin, Animation(45, 45)},
    {CKHkY6Hero::BehAnimSpecialStrike, CKHkY6Hero::CondAnimSpecialStrike, Animation(56, 53)},
    {CKHkY6Hero::BehAnimAirAttack, CKHkY6Hero::CondAnimAirAttack, Animation(60, 41)},
    {CKHkY6Hero::BehAnimGrab, CKHkY6Hero::CondAnimGrab, Animation(65, 56)},
    {CKHkY6Hero::BehAnimAirKick, CKHkY6Hero::CondAnimAirKick, Animation(70, 44)},
    {CKHkY6Hero::BehAnimAirCatch, CKHkY6Hero::CondAnimAirCatch, Animation(75, 51)},
    {CKHkY6Hero::BehAnimCarry, CKHkY6Hero::CondAnimCarry, Animation(80, 62)},
    {CKHkY6Hero::BehAnimSlam, CKHkY6Hero::CondAnimSlam, Animation(90, 67)},
    {CKHkY6Hero::BehAnimTwister, CKHkY6Hero::CondAnimTwister, Animation(96, 55)},
    {CKHkY6Hero::BehAnimFall, CKHkY6Hero::CondAnimFall, Animation(110, 31)},
};

// Several conditions can hold for one hero at once, and the priority settles which rule ranks
// first. If CondFollower, CondWaitOrder and CondGoToOrder all apply, their values are 10, 15 and
// 25, so the go-to order ranks above the wait order and both rank above plain following.
const CKHeroRule s_aAutonomousRules[kAutonomousRuleCount] = {
    {CKHkY6Hero::BehIdle, CondAlways, 0},
    {CKHkY6Hero::BehPlayerControl, CKHkY6Hero::CondSelfLed, 5},
    {CKHkY6Hero::BehRejoin, CKHkY6Hero::CondRejoin, 7},
    {CKHkY6Hero::BehFollow, CKHkY6Hero::CondFollower, 10},
    {CKHkY6Hero::BehGoTo, CKHkY6Hero::CondGoToOrder, 25},
    {CKHkY6Hero::BehWait, CKHkY6Hero::CondWaitOrder, 15},
    {CKHkY6Hero::BehFollowerFight, CKHkY6Hero::CondFollowerFight, 20},
};

// BehDefeated has the highest value, 70, so no strike or move in this table outranks it. Some
// neighbours are only one apart, such as 5 and 6 or 10 and 11, which leaves no value between them
// for a new row.
const CKHeroRule s_aHeldRules[kHeldRuleCount] = {
    {CKHkY6Hero::BehNoStrike, CondAlways, 0},
    {CKHkY6Hero::BehStrike1, CKHkY6Hero::CondStrike1, 10},
    {CKHkY6Hero::BehStrike2, CKHkY6Hero::CondStrike2, 25},
    {CKHkY6Hero::BehKnockedBack, CKHkY6Hero::CondKnockedBack, 50},
    {CKHkY6Hero::BehChargedStrike, CKHkY6Hero::CondChargedStrike, 5},
    {CKHkY6Hero::BehDive, CKHkY6Hero::CondDive, 6},
    {CKHkY6Hero::BehSpecialStrike, CKHkY6Hero::CondSpecialStrike, 11},
    {CKHkY6Hero::BehSpin, CKHkY6Hero::CondSpin, 15},
    {CKHkY6Hero::BehAirAttack, CKHkY6Hero::CondAirAttack, 20},
    {CKHkY6Hero::BehGrab, CKHkY6Hero::CondGrab, 30},
    {CKHkY6Hero::BehAirKick, CKHkY6Hero::CondAirKick, 35},
    {CKHkY6Hero::BehAirCatch, CKHkY6Hero::CondAirCatch, 40},
    {CKHkY6Hero::BehCarry, CKHkY6Hero::CondCarry, 45},
    {CKHkY6Hero::BehSlam, CKHkY6Hero::CondSlam, 55},
    {CKHkY6Hero::BehAim, CKHkY6Hero::CondAim, 60},
    {CKHkY6Hero::BehTwister, CKHkY6Hero::CondTwister, 65},
    {CKHkY6Hero::BehDefeated, CKHkY6Hero::CondDefeated, 70},
};

}  // namespace

// The tables are local to this source, so these four functions are the way to reach them. The
// pointer carries no length: a caller must pair it with the matching row count from the header.
// The rows are constant, static and shared by all heroes, so nobody frees them, and a hero that
// needs another order sorts a copy.
const CKHeroRule* GetMotionRuleTable() { return s_aMotionRules; }
const CKHeroRule* GetAnimationRuleTable() { return s_aAnimationRules; }
const CKHeroRule* GetAutonomousRuleTable() { return s_aAutonomousRules; }
const CKHeroRule* GetHeldRuleTable() { return s_aHeldRules; }
