#pragma once
// A colour that moves toward a target colour along the straight line in RGBA space (the
// four bytes taken as numbers 0..255) at a rate, and lands on the target when it is within
// one step. The screen filter, the flash sprite and both blends of the HDR node move their
// colours this way.
#include "core/math/CColor.h"

struct CKColourBlendState {
    CColor m_colTarget{0, 0, 0, 0};
    CColor m_colCurrent{0, 0, 0, 0};
    // Fractions of the full 0..255 range per second.
    float m_f32Rate = 0.0f;
    // The current colour's bytes as floats, in the colour's byte order: the exact place
    // between two bytes.
    float m_af32Channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // The current colour and its channels.
    void SetCurrent(const CColor& a_Colour);
    // One step of a_fDt seconds toward the target; true when the current colour is the target.
    bool Step(float a_fDt);
    bool HasArrived() const { return SameColour(m_colCurrent, m_colTarget); }

    static bool SameColour(const CColor& a_A, const CColor& a_B) {
        return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
    }
    // The Euclidean distance between two colours over their four bytes.
    static float Distance(const CColor& a_A, const CColor& a_B);
    // The rate that covers a_fDistance in a_fSeconds, in fractions of the full range per
    // second: 0 for a time that is not above 0 (nothing to spread the change over).
    static float RateOver(float a_fDistance, float a_fSeconds) {
        return a_fSeconds > 0.0f ? a_fDistance / a_fSeconds / 255.0f : 0.0f;
    }
};
