/*
 * Declares a filter with two different readings of a raw value: Filter rescales it, while Test
 * only cuts off values up to the low bound. With the default bounds, 120 filters to 58 but tests
 * as 120.
 */
#pragma once
#include "devices/input/bindings/CKInputFilter.h"

// Stretches the raw values between two bounds over 0 to 255.
class CKInputRangeFilter : public CKInputFilter {
public:
    int Init(uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t a_ui8Toggle) override;
    uint8_t Filter(uint8_t a_ui8Raw) override;
    uint8_t Test(uint8_t a_ui8Raw) const override { return a_ui8Raw > m_ui8LowBound ? a_ui8Raw : 0; }
    uint8_t GetThreshold() const override { return m_ui8LowBound; }
    int GetKind() const override { return 2; }

    uint8_t m_ui8LowBound = 80;
    uint8_t m_ui8HighBound = 255;
};
