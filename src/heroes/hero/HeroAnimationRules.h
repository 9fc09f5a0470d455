#pragma once
// The animation table's rows for the hero's body (channel 0): idle, idle variations,
// fight stance, turning, walking, stopping, jumps, strikes, sliding, knock-back and ledges.
// Behaviours take phase 0 update, 1 enter, 2 exit; an update answers the row to be in.
#include "heroes/hero/CKHeroRule.h"

namespace hero_rules {

uint8_t AnimIdle(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondIdleVariation(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimIdleVariation(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondFightStance(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
// Rows 2 and 4: play the base (0.2 s), then advance.
uint8_t AnimPlaySlowAndAdvance(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
// Row 3 holds until its animation ends.
uint8_t CondOneShot(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
// Row 3: play the base (0.12 s), then advance.
uint8_t AnimPlayAndAdvance(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondTurning(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t CondWalking(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimWalking(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondStopping(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimStopping(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondJumping(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimJumping(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
// Row 8: status bit 2 or 3, or its second animation still playing on a still hero.
uint8_t CondStatusPair(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimStatusPair(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondChainedStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimChainedStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondAirStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimAirStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondSliding(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimSliding(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondKnockBack(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimKnockBack(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
uint8_t CondLedgeAnimation(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
uint8_t AnimLedge(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

// The ledge animation (offset from the row's base, 0-17) that the ledge state asks for
// while the current one is a_iCurrent; -1 when it asks for none.
int LedgeAnimationFor(const CKHkY6Hero* a_pHero, int a_iCurrent);

}  // namespace hero_rules
