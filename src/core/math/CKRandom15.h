#pragma once
// A small deterministic generator of 15-bit values (0 to 32767): the engine's own, so that
// a seed replays the same sequence on every platform and nothing depends on the C
// library's generator. One shared state, for the main thread's game rules; what is only
// drawn takes from CKVisualRandom.
#include <cstdint>

// The largest value of both streams.
inline constexpr uint32_t kRandom15Max = 32767;

// One step of the generator both streams share: a 32-bit linear congruential step, whose
// high bits are the better ones.
inline uint32_t Random15Step(uint32_t& a_rState) {
    a_rState = a_rState * 1103515245u + 12345u;
    return (a_rState >> 16) & kRandom15Max;
}

// A drawn value divided by the largest: 0.0 to 1.0, both included.
inline float Random15Fraction(uint32_t a_ui32Value) {
    return static_cast<float>(a_ui32Value) / static_cast<float>(kRandom15Max);
}

class CKRandom15 {
public:
    static constexpr uint32_t kMax = kRandom15Max;
    static constexpr uint32_t kDefaultSeed = 1;

    static void Seed(uint32_t a_ui32Seed);
    // The next value, 0 to kMax.
    static uint32_t Next();
    // The next value divided by kMax: 0.0 to 1.0, both included.
    static float NextFraction();
};
