#include "core/math/CKVisualRandom.h"

#include "core/math/CKRandom15.h"

namespace {
uint32_t s_ui32VisualState = 1;
}

void CKVisualRandom::Seed(uint32_t a_ui32Seed) { s_ui32VisualState = a_ui32Seed; }

uint32_t CKVisualRandom::Next() {
    return Random15Step(s_ui32VisualState);
}

float CKVisualRandom::NextFraction() { return static_cast<float>(Next()) / static_cast<float>(kMax); }
