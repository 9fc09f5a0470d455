#pragma once
// Small helpers every part of the hero's frame shares: the frame record's times.
#include "core/runtime/CKTimer.h"

namespace hero_frame {

// Hero motion is integrated in steps of at most this.
constexpr float kSubStep = 1.0f / 45.0f;

inline float FrameTime(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }
inline float FrameNow(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f; }

}  // namespace hero_frame
