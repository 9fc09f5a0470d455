#pragma once
// The fog box's random numbers, from the stream of what is only drawn.
#include "core/math/CKVisualRandom.h"

namespace fogbox {

constexpr float kDegreesToRadians = 0.01745329f;

// One of six faces: (n x 6) >> 15.
inline uint32_t RandomFace() { return (CKVisualRandom::Next() * 6u) >> 15; }

}  // namespace fogbox
