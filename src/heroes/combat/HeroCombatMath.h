#pragma once
// Small helpers the hero's fight shares: flat directions and distances, quarter turns about
// the vertical and the renderer's frame stamp.
#include <cmath>

#include "core/math/CVector3.h"
#include "graphics/render/CRenderer.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_combat {

using hero_frame::FrameNow;
using hero_frame::FrameTime;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

inline float Dot(const CVector3& a_A, const CVector3& a_B) { return a_A.x * a_B.x + a_A.y * a_B.y + a_A.z * a_B.z; }

// The horizontal unit vector from a to b, or the raw horizontal difference when they stand
// one above the other.
inline CVector3 FlatToward(const CVector3& a_From, const CVector3& a_To) {
    CVector3 d{a_To.x - a_From.x, 0.0f, a_To.z - a_From.z};
    const float fLength = std::sqrt(d.x * d.x + d.z * d.z);
    if (fLength > 0.0f) d = CVector3{d.x / fLength, 0.0f, d.z / fLength};
    return d;
}

inline float FlatDistanceSq(const CVector3& a_A, const CVector3& a_B) {
    const float dx = a_B.x - a_A.x, dz = a_B.z - a_A.z;
    return dx * dx + dz * dz;
}

// The vector turned a quarter turn about the vertical: a_iSide 1 the way headings grow
// (+X toward +Z), -1 the other way.
inline CVector3 QuarterTurn(const CVector3& a_V, int a_iSide) {
    return a_iSide > 0 ? CVector3{-a_V.z, a_V.y, a_V.x} : CVector3{a_V.z, a_V.y, -a_V.x};
}

// The cosine of half a cone given in whole degrees.
inline float HalfConeCosine(float a_fDegrees) { return std::cos(0.5f * a_fDegrees * kDegreesToRadians); }

// The renderer's frame stamp: a node with this stamp was drawn in the latest frame.
inline uint16_t DrawnFrameStamp() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 1;
}

}  // namespace hero_combat
