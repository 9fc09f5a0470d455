#include "core/math/CKVisualRandom.h"

namespace {
// Per thread: the streaming thread's draws must not race the main thread's.
thread_local uint32_t t_ui32VisualState = 1;
}

void CKVisualRandom::Seed(uint32_t a_ui32Seed) { t_ui32VisualState = a_ui32Seed; }

uint32_t CKVisualRandom::Next() { return Random15Step(t_ui32VisualState); }

float CKVisualRandom::NextFraction() { return Random15Fraction(Next()); }

float CKVisualRandom::NextSigned() { return 1.0f - 2.0f * NextFraction(); }
