#pragma once
// The story mode's left page (display 1) as the game manager sees it: the hearts, the
// skill and energy gauges, the bar gauge and the potion bar. The page itself comes with
// the interface movies; until then this is the base that it and the tests' stand-ins
// derive from.
#include "ui/pages/CKMenuBase.h"

class CKY6InGameInterfaceLeft : public CKMenuBase {
public:
    static constexpr int kDisplayIndex = 1;

    // a_bLost when lives were lost, a_bGained when gained; neither only shows them.
    virtual void ShowHearts(bool a_bLost, bool a_bGained) = 0;
    virtual void ShowEnergyGauge() = 0;
    virtual void ShowSkillGauge() = 0;
    // The bar gauge: its bit and its element's shown flag, set or cleared.
    virtual void SetBarGaugeShown(bool a_bShown) = 0;
    // Fractions of the full scale: the gauge's frame (its capacity) and its fill.
    virtual void SetBarGaugeFrame(float a_fFraction) = 0;
    virtual void SetBarGaugeFill(float a_fFraction) = 0;
    virtual void SetBarGaugeLow(bool a_bLow) = 0;
    // The potion bar, filled to the part of the potion left.
    virtual void SetPotionFill(float a_fFraction) = 0;
    // The potion's object shown; with a_bMarkElement its element is marked shown too.
    virtual void ShowPotion(bool a_bMarkElement) = 0;
    // The potion's object hidden and its element's flags cleared.
    virtual void HidePotion() = 0;
};
