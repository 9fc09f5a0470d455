#pragma once
// The story mode's right page (display 2) as the game manager sees it: the coin counter,
// the spend effects, the coin multiplier, the coin bursts and the second player's skill
// gauge. The page itself comes with the interface movies; until then this is the base that
// it and the tests' stand-ins derive from.
#include <cstdint>

#include "ui/pages/CKMenuBase.h"

struct CVector3;

class CKY6InGameInterfaceRight : public CKMenuBase {
public:
    static constexpr int kDisplayIndex = 2;

    virtual void ShowCoins() = 0;
    // The world point spent coins fly to; null for none.
    virtual void SetSpendTarget(const CVector3* a_pTarget) = 0;
    // Spent coins still to fly, and the time before the next effect.
    virtual void AddSpentCoins(int32_t a_i32Amount, float a_fEffectTime) = 0;
    // Coins of a kind (0 or 1) added since the page opened.
    virtual void AddKindCoins(int32_t a_i32Kind, int32_t a_i32Amount, float a_fEffectTime) = 0;
    virtual void ShowMultiplier() = 0;
    virtual void HideMultiplier() = 0;
    // a_fX, a_fY: a screen point in fractions, y from the bottom.
    virtual void LaunchCoinBurst(int32_t a_i32Count, float a_fX, float a_fY) = 0;
    virtual void ShowSkillGauge() = 0;
};
