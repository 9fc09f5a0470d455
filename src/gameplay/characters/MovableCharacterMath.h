/*
 * Componentwise CVector3 helpers that return new values and leave their arguments unchanged.
 */
#pragma once
// Vector shorthands of the movable character's movement code.
#include "core/math/CVector3.h"

namespace mcmath {

inline CVector3 Add(const CVector3& a_A, const CVector3& a_B) { return {a_A.x + a_B.x, a_A.y + a_B.y, a_A.z + a_B.z}; }
inline CVector3 Sub(const CVector3& a_A, const CVector3& a_B) { return {a_A.x - a_B.x, a_A.y - a_B.y, a_A.z - a_B.z}; }
inline CVector3 Scale(const CVector3& a_V, float a_f) { return {a_V.x * a_f, a_V.y * a_f, a_V.z * a_f}; }
// No square root is taken, so compare with a squared distance: (3, 0, 4) gives 25.
inline float LengthSquared(const CVector3& a_V) { return a_V.x * a_V.x + a_V.y * a_V.y + a_V.z * a_V.z; }

}  // namespace mcmath
