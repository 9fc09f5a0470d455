#pragma once
#include "devices/input/bindings/CKInputFilter.h"

// Two outputs either side of a threshold; with toggle the high output comes once, on release.
class CKInputThresholdFilter : public CKInputFilter {
public:
    int Init(uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t a_ui8Toggle) override;
    uint8_t Filter(uint8_t a_ui8Raw) override;
    uint8_t Test(uint8_t a_ui8Raw) const override;
    uint8_t GetThreshold() const override { return m_ui8Threshold; }
    int GetKind() const override { return 0; }

    uint8_t m_ui8Threshold = 127;
    uint8_t m_ui8LowOutput = 0;
    uint8_t m_ui8HighOutput = 255;
    uint8_t m_bToggle = 0;
    uint8_t m_bArmed = 0;
};
