#pragma once
// The fog box's random numbers, from the engine's 15-bit generator.
#include "core/math/CKRandom15.h"

namespace fogbox {

constexpr float kDegreesToRadians = 0.01745329f;

// [0, 1]: n / 32767.
inline float RandomUnit() { return float(CKRandom15::Next()) / float(CKRandom15::kMax); }
// [-1, 1]: 1 - 2n / 32767.
inline float RandomSigned() { return 1.0f - 2.0f * float(CKRandom15::Next()) / float(CKRandom15::kMax); }
// One of six faces: (n x 6) >> 15.
inline uint32_t RandomFace() { return (CKRandom15::Next() * 6u) >> 15; }

}  // namespace fogbox
