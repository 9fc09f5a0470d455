#pragma once
// The generator of what is only drawn (flicker, drifting fog, clouds, sparks, arcs): a
// stream apart from CKRandom15's. Drawing may skip frames, and visible nodes change with
// the view, so their draws would shift the values the game's rules take from the shared
// stream, and a replayed run would part from its recording. Same sequence, own state.
//
// Each thread has its own state, starting from seed 1: the main thread draws from it every
// frame, and the streaming thread while it after-loads a sector's effect nodes (a fog box
// scatters its particles then). Seed seeds the calling thread's stream only.
#include <cstdint>

#include "core/math/CKRandom15.h"

class CKVisualRandom {
public:
    static constexpr uint32_t kMax = CKRandom15::kMax;

    static void Seed(uint32_t a_ui32Seed);
    // The next value, 0 to kMax.
    static uint32_t Next();
    // The next value divided by kMax: 0.0 to 1.0, both included.
    static float NextFraction();
    // 1 - 2 x NextFraction: -1.0 to 1.0, both included.
    static float NextSigned();
};
