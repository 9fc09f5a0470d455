/*
 * Defines the named colours and the saturating channel arithmetic. Scale and AddScaled work in
 * float, convert toward zero through the helpers and store bytes that stop at 0 and 255 instead of
 * wrapping round.
 */
#include "core/math/CColor.h"

const CColor CColor::Black = {0, 0, 0, 255};
const CColor CColor::White = {255, 255, 255, 255};
const CColor CColor::Red = {255, 0, 0, 255};
const CColor CColor::Green = {0, 255, 0, 255};

namespace {
// Limits in float before converting: a float beyond int's range (or NaN) must never
// reach the conversion.
inline uint8_t ClampToByte(float a_f) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // as 0.
    if (!(a_f > 0.0f)) return 0;
    if (a_f >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(a_f));
}

inline int TruncateProduct(uint8_t a_ui8Channel, float a_fFactor) {
    float f = static_cast<float>(a_ui8Channel) * a_fFactor;
    if (!(f == f)) return 0;  // NaN
    // A delta beyond 255 either way already saturates the channel, so this limit cannot change the
    // result: 200 * -3 becomes -512 instead of -600, and the sum is still cut to 0.
    if (f > 512.0f) return 512;
    if (f < -512.0f) return -512;
    return static_cast<int>(f);
}

inline uint8_t AddChannel(uint8_t a_ui8Channel, int a_iDelta) {
    int i = a_ui8Channel + a_iDelta;
    return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}
}  // namespace

void CColor::Scale(float a_fFactor) {
    r = ClampToByte(r * a_fFactor);
    g = ClampToByte(g * a_fFactor);
    b = ClampToByte(b * a_fFactor);
    a = ClampToByte(a * a_fFactor);
}

void CColor::AddScaled(const CColor* a_pOther, float a_fFactor) {
    const CColor other = *a_pOther;
    r = AddChannel(r, TruncateProduct(other.r, a_fFactor));
    g = AddChannel(g, TruncateProduct(other.g, a_fFactor));
    b = AddChannel(b, TruncateProduct(other.b, a_fFactor));
    a = AddChannel(a, TruncateProduct(other.a, a_fFactor));
}
