/*
 * Evaluates a float curve by the method its mode selects. Linear mode blends the two keys around
 * the time; Catmull-Rom also takes the neighbours on either side, making up a mirrored key where
 * the curve ends. Both expect keys in ascending time order.
 */
#include "core/math/CInterpKeyCurve.h"

namespace {

float Lerp(const SCurveKey& a_From, const SCurveKey& a_To, float a_fTime) {
    // Two keys at one time would divide by zero.
    if (a_To.m_fTime == a_From.m_fTime) return a_To.m_fValue;
    // u is not limited to 0..1, so a time outside the pair extrapolates along its line.
    const float u = (a_fTime - a_From.m_fTime) / (a_To.m_fTime - a_From.m_fTime);
    return (1.0f - u) * a_From.m_fValue + u * a_To.m_fValue;
}

// The key mirrored through a_Centre: 2 centre - other, time and value.
SCurveKey Mirror(const SCurveKey& a_Centre, const SCurveKey& a_Other) {
    SCurveKey key;
    key.m_fTime = 2.0f * a_Centre.m_fTime - a_Other.m_fTime;
    key.m_fValue = 2.0f * a_Centre.m_fValue - a_Other.m_fValue;
    return key;
}

}  // namespace

float CatmullRomSegment(float a_fU, float a_fY0, float a_fY1, float a_fY2, float a_fY3) {
    const float u2 = a_fU * a_fU;
    const float u3 = u2 * a_fU;
    return 0.5f * ((-u3 + 2.0f * u2 - a_fU) * a_fY0 + (3.0f * u3 - 5.0f * u2 + 2.0f) * a_fY1 +
                   (-3.0f * u3 + 4.0f * u2 + a_fU) * a_fY2 + (u3 - u2) * a_fY3);
}

float CInterpKeyCurve::Evaluate(float a_fTime) const {
    const uint32_t n = m_Curve.Count();
    const SCurveKey* k = m_Curve.Keys();
    if (m_ui32Mode == kCatmullRom) return EvaluateCatmullRom(a_fTime, k, n);
    if (m_ui32Mode != kLinear || n == 0) return 0.0f;
    // A time before the first key stops at the first pair with a negative u: keys (1, 10) and (2,
    // 20) at time 0 give 0.
    for (uint32_t i = 1; i < n; ++i)
        if (k[i].m_fTime >= a_fTime) return Lerp(k[i - 1], k[i], a_fTime);
    return k[n - 1].m_fValue;
}

float CInterpKeyCurve::EvaluateCatmullRom(float a_fTime, const SCurveKey* a_pKeys, uint32_t a_ui32Count) {
    if (a_ui32Count == 0) return 0.0f;
    if (a_ui32Count == 1) return a_pKeys[0].m_fValue;
    if (a_ui32Count == 2) return Lerp(a_pKeys[0], a_pKeys[1], a_fTime);
    for (uint32_t i = 0; i + 1 < a_ui32Count; ++i) {
        const SCurveKey& p1 = a_pKeys[i];
        const SCurveKey& p2 = a_pKeys[i + 1];
        if (!(p1.m_fTime <= a_fTime && a_fTime <= p2.m_fTime)) continue;
        // The mirrored neighbour continues the end segment in a straight line: y1 = 10 and y2 = 14
        // give y0 = 6.
        const SCurveKey p0 = i > 0 ? a_pKeys[i - 1] : Mirror(p1, p2);
        const SCurveKey p3 = i + 2 < a_ui32Count ? a_pKeys[i + 2] : Mirror(p2, p1);
        if (p2.m_fTime == p1.m_fTime) return p2.m_fValue;
        const float u = (a_fTime - p1.m_fTime) / (p2.m_fTime - p1.m_fTime);
        return CatmullRomSegment(u, p0.m_fValue, p1.m_fValue, p2.m_fValue, p3.m_fValue);
    }
    // With three or more keys, a time outside their range ends here.
    return 0.0f;
}
