// The motion rule set: how the hero moves this frame, and the move through the world.
#include "heroes/hero/CKHeroRule.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_rules {

// Placeholders until the motion rules land.
uint8_t CondStoredMove(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondDash(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondSlide(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondTrajectory(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondPushed(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondSwimming(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t CondWallRecoil(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t MotionWalking(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionStoredMove(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionDash(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionSlide(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionTrajectory(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionPushed(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionSwimming(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
uint8_t MotionWallRecoil(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }

}  // namespace hero_rules

void CKHkY6HeroBase::UpdateMotionRules(CKTimer* a_pFrame) {
    RunRuleSet(m_MotionRules, a_pFrame);
    AfterMotionRules(a_pFrame);
}
