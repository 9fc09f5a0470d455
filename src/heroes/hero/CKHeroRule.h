#pragma once
// heroes/hero: the hero hook and what it is made of: its rule sets, its record as the
// level file gives it, its messages and its per-frame update.
//
// A hero chooses what it does each frame with four rule sets. A rule pairs a condition
// with a behaviour and a priority; the tables are static and shared by every hero, and
// each hero keeps its own sorted copy and its own state machine over the behaviours.
#include <cstdint>

#include "core/objects/CKStateMachine.h"

class CKHkY6Hero;
class CKTimer;

struct CKHeroRule {
    // Called on the hero with the frame and the row's index in the hero's sorted copy;
    // non-zero when the rule applies.
    using Condition = uint8_t (*)(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);

    CKStateMachine::Handler m_pfnBehaviour;
    Condition m_pfnCondition;
    // Bits 0-7 the priority; the animation table keeps its priority in bits 16-23 and the
    // rule's base animation index in bits 0-15.
    uint32_t m_ui32Parameter;
};

// The four tables as the hero group hands them out, and their row counts.
enum : uint8_t {
    kMotionRuleCount = 9,
    kAnimationRuleCount = 26,
    kAutonomousRuleCount = 7,
    kHeldRuleCount = 17,
};
const CKHeroRule* GetMotionRuleTable();
const CKHeroRule* GetAnimationRuleTable();
const CKHeroRule* GetAutonomousRuleTable();
const CKHeroRule* GetHeldRuleTable();

// A row's priority: bits 16-23 of the animation table's parameter, bits 0-7 of the others'.
inline uint8_t GetRulePriority(const CKHeroRule& a_Rule, bool a_bAnimation) {
    return static_cast<uint8_t>(a_Rule.m_ui32Parameter >> (a_bAnimation ? 16 : 0));
}
// The base animation index of an animation rule.
inline uint16_t GetRuleAnimation(const CKHeroRule& a_Rule) { return static_cast<uint16_t>(a_Rule.m_ui32Parameter); }

namespace hero_rules {
// Row 0 of every table: the rule a set falls back on.
uint8_t CondAlways(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
// The rows whose conditions and behaviours the hero does not have yet: the condition never
// applies and the behaviour keeps its state.
uint8_t NotYetApplies(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t StayInState(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

// The motion table's rows: phase 0 update, 1 enter, 2 exit.
uint8_t MotionWalking(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondStoredMove(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionStoredMove(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondDash(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionDash(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondSlide(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionSlide(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondTrajectory(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionTrajectory(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondPushed(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionPushed(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondSwimming(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionSwimming(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondLedge(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionLedge(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondWallRecoil(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t MotionWallRecoil(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
}  // namespace hero_rules
