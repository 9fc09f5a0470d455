/*
 * Moves a colour at constant speed through RGBA space and measures distances there. The position
 * is kept in floats and the bytes are derived from it, so steps smaller than one byte unit still
 * add up.
 */
#include "effects/screen/CKColourBlendState.h"

#include <cmath>

namespace {

uint8_t ColourBlendByte(float a_fChannel) {
    // Truncated toward zero, kept in a byte.
    if (!(a_fChannel > 0.0f)) return 0;
    if (a_fChannel >= 255.0f) return 255;
    return static_cast<uint8_t>(a_fChannel);
}

}  // namespace

void CKColourBlendState::SetCurrent(const CColor& a_Colour) {
    m_colCurrent = a_Colour;
    m_af32Channels[0] = a_Colour.r;
    m_af32Channels[1] = a_Colour.g;
    m_af32Channels[2] = a_Colour.b;
    m_af32Channels[3] = a_Colour.a;
}

bool CKColourBlendState::Step(float a_fDt) {
    if (HasArrived()) return true;
    // The step in byte units: a rate of 0.5 over 0.1 s is 12.75.
    const float fStep = m_f32Rate * a_fDt * 255.0f;
    const float afTarget[4] = {float(m_colTarget.r), float(m_colTarget.g), float(m_colTarget.b), float(m_colTarget.a)};
    float afDiff[4];
    float fSquared = 0.0f;
    for (int i = 0; i < 4; ++i) {
        afDiff[i] = afTarget[i] - m_af32Channels[i];
        fSquared += afDiff[i] * afDiff[i];
    }
    // Within one step (or no way left to go): on the target, channels with it, so that the
    // channels always hold the colour shown.
    if (fSquared < fStep * fStep || fSquared <= 0.0f) {
        SetCurrent(m_colTarget);
        return true;
    }
    // One factor for all four channels keeps the path straight: a difference of (30, 40, 0, 0) is
    // 50 long, so a step of 5 scales by 0.1 and moves them by 3 and 4.
    const float fScale = fStep / std::sqrt(fSquared);
    for (int i = 0; i < 4; ++i) m_af32Channels[i] += afDiff[i] * fScale;
    m_colCurrent = CColor{ColourBlendByte(m_af32Channels[0]), ColourBlendByte(m_af32Channels[1]),
                          ColourBlendByte(m_af32Channels[2]), ColourBlendByte(m_af32Channels[3])};
    return HasArrived();
}

float CKColourBlendState::Distance(const CColor& a_A, const CColor& a_B) {
    const float afD[4] = {float(a_A.r) - float(a_B.r), float(a_A.g) - float(a_B.g), float(a_A.b) - float(a_B.b),
                          float(a_A.a) - float(a_B.a)};
    return std::sqrt(afD[0] * afD[0] + afD[1] * afD[1] + afD[2] * afD[2] + afD[3] * afD[3]);
}
