#pragma once
// Small helpers the hero's fight shares: quarter turns about the vertical, cone cosines and
// the renderer's frame stamp.
#include <cmath>

#include "core/math/CVector3.h"
#include "graphics/render/CRenderer.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_combat {

using hero_frame::FrameNow;
using hero_frame::FrameTime;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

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
