#include "core/math/CKRandom15.h"

namespace {
uint32_t s_ui32State = CKRandom15::kDefaultSeed;
}

void CKRandom15::Seed(uint32_t a_ui32Seed) { s_ui32State = a_ui32Seed; }

uint32_t CKRandom15::Next() {
    // A 32-bit linear congruential step; the high bits are the better ones.
    s_ui32State = s_ui32State * 1103515245u + 12345u;
    return (s_ui32State >> 16) & kMax;
}

float CKRandom15::NextFraction() { return static_cast<float>(Next()) / static_cast<float>(kMax); }
