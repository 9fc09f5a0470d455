/*
 * Evaluates colour keys by finding the pair of neighbours around the time and blending each
 * channel between them. Times before the first key or after the last take the end key's colour.
 */
#include "core/math/CColorKeyCurve.h"

namespace {

uint8_t Mix(uint8_t a_ui8From, uint8_t a_ui8To, float a_fU) {
    // Truncates, so halfway from 0 to 255 gives 127.
    return static_cast<uint8_t>(static_cast<int>((1.0f - a_fU) * a_ui8From + a_fU * a_ui8To));
}

}  // namespace

CColor* CColorKeyCurve::Evaluate(CColor* a_pOut, float a_fTime) const {
    const uint32_t n = m_Keys.Count();
    *a_pOut = CColor::Black;
    if (n == 0) return a_pOut;
    const SCurveKey* k = m_Keys.Data();
    if (n == 1 || a_fTime < k[0].m_fTime) {
        *a_pOut = k[0].m_Colour;
        return a_pOut;
    }
    if (a_fTime > k[n - 1].m_fTime) {
        *a_pOut = k[n - 1].m_Colour;
        return a_pOut;
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Exact hits answer a key's colour unblended; where two keys share a time, the earlier one
        // wins.
        if (a_fTime == k[i].m_fTime) {
            *a_pOut = k[i].m_Colour;
            return a_pOut;
        }
        if (a_fTime == k[i + 1].m_fTime) {
            *a_pOut = k[i + 1].m_Colour;
            return a_pOut;
        }
        if (a_fTime > k[i].m_fTime && a_fTime < k[i + 1].m_fTime) {
            // The strict comparisons above guarantee that the two times differ, so the divisor is
            // not zero.
            const float u = (a_fTime - k[i].m_fTime) / (k[i + 1].m_fTime - k[i].m_fTime);
            const CColor& from = k[i].m_Colour;
            const CColor& to = k[i + 1].m_Colour;
            *a_pOut = CColor{Mix(from.r, to.r, u), Mix(from.g, to.g, u), Mix(from.b, to.b, u), Mix(from.a, to.a, u)};
            return a_pOut;
        }
    }
    return a_pOut;
}
