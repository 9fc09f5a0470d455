/*
 * Keeps one process-wide state that seeding replaces and each draw advances, fraction draws
 * included.
 */
#include "core/math/CKRandom15.h"

namespace {
uint32_t s_ui32State = CKRandom15::kDefaultSeed;
}

void CKRandom15::Seed(uint32_t a_ui32Seed) { s_ui32State = a_ui32Seed; }

uint32_t CKRandom15::Next() { return Random15Step(s_ui32State); }

float CKRandom15::NextFraction() { return Random15Fraction(Next()); }
