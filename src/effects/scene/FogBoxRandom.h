#pragma once
// The fog box's random numbers, from the stream of what is only drawn.
#include "core/math/CKVisualRandom.h"

namespace fogbox {

constexpr float kDegreesToRadians = 0.01745329f;

// [0, 1]: n / 32767.
inline float RandomUnit() { return float(CKVisualRandom::Next()) / float(CKVisualRandom::kMax); }
// [-1, 1]: 1 - 2n / 32767.
inline float RandomSigned() { return 1.0f - 2.0f * float(CKVisualRandom::Next()) / float(CKVisualRandom::kMax); }
// One of six faces: (n x 6) >> 15.
inline uint32_t RandomFace() { return (CKVisualRandom::Next() * 6u) >> 15; }

}  // namespace fogbox
