#pragma once
// A float key-frame curve with a choice of interpolation: linear (extrapolating before
// the first key) or Catmull-Rom through the key values.
#include "core/math/CFloatKeyCurve.h"

class CInterpKeyCurve {
public:
    static constexpr uint32_t kLinear = 0;
    static constexpr uint32_t kCatmullRom = 2;

    // Any mode other than linear and Catmull-Rom answers 0.
    float Evaluate(float a_fTime) const;
    static float EvaluateCatmullRom(float a_fTime, const SCurveKey* a_pKeys, uint32_t a_ui32Count);

    uint32_t m_ui32Mode = kLinear;
    CFloatKeyCurve m_Curve;
};

// The uniform Catmull-Rom spline on four values at u in [0, 1] between y1 and y2.
float CatmullRomSegment(float a_fU, float a_fY0, float a_fY1, float a_fY2, float a_fY3);
