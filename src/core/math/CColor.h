#pragma once
// Red, green, blue, alpha bytes in the rendering kit's colour layout.
#include <cstdint>

struct CColor {
    uint8_t r, g, b, a;

    static const CColor Black;
    static const CColor White;
    static const CColor Red;
    static const CColor Green;

    // Every channel, alpha included, times a_fFactor truncated toward zero and limited to 0..255.
    void Scale(float a_fFactor);
    // Every channel plus the other's times a_fFactor (that product truncated toward zero),
    // limited to 0..255.
    void AddScaled(const CColor* a_pOther, float a_fFactor);
};
