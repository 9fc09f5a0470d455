#pragma once
// The generator of what is only drawn (flicker, drifting fog, clouds, sparks, arcs): a
// stream apart from CKRandom15's. Drawing may skip frames, and visible nodes change with
// the view, so their draws would shift the values the game's rules take from the shared
// stream, and a replayed run would part from its recording. Same sequence, own state.
#include <cstdint>

class CKVisualRandom {
public:
    static constexpr uint32_t kMax = 32767;

    static void Seed(uint32_t a_ui32Seed);
    // The next value, 0 to kMax.
    static uint32_t Next();
    // The next value divided by kMax: 0.0 to 1.0, both included.
    static float NextFraction();
};
