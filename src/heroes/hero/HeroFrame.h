#pragma once
// Small helpers every part of the hero's frame shares: the frame record's times and flat
// directions.
#include <cmath>

#include "core/math/CVector3.h"
#include "core/runtime/CKTimer.h"

namespace hero_frame {

// Hero motion is integrated in steps of at most this.
constexpr float kSubStep = 1.0f / 45.0f;

inline float FrameTime(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }
inline float FrameNow(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f; }

// The horizontal part of a direction, made unit; false (and nothing written) for a
// vertical or zero one.
inline bool FlatUnit(const CVector3& a_V, CVector3* a_pOut) {
    const float fLength = std::sqrt(a_V.x * a_V.x + a_V.z * a_V.z);
    if (!(fLength > 0.0f)) return false;
    *a_pOut = {a_V.x / fLength, 0.0f, a_V.z / fLength};
    return true;
}

// The horizontal part of a direction, made unit; zero when it has none.
inline CVector3 FlatDirection(const CVector3& a_V) {
    CVector3 flat{0.0f, 0.0f, 0.0f};
    FlatUnit(a_V, &flat);
    return flat;
}

inline bool IsZero(const CVector3& a_V) { return a_V.x == 0.0f && a_V.y == 0.0f && a_V.z == 0.0f; }

inline float DistanceSq(const CVector3& a_A, const CVector3& a_B) {
    const float fDx = a_A.x - a_B.x, fDy = a_A.y - a_B.y, fDz = a_A.z - a_B.z;
    return fDx * fDx + fDy * fDy + fDz * fDz;
}

}  // namespace hero_frame
