#pragma once
// The turns the hero's locomotion writes again and again.
#include <cmath>

#include "core/math/CVector3.h"

namespace hero_locomotion {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// The vector turned about the unit axis by the angle (radians, right-handed).
inline CVector3 Rotated(const CVector3& a_V, const CVector3& a_Axis, float a_fAngle) {
    const float c = std::cos(a_fAngle), s = std::sin(a_fAngle);
    return a_V * c + Cross(a_Axis, a_V) * s + a_Axis * (Dot(a_Axis, a_V) * (1.0f - c));
}
// A heading change turns a direction the same way: +x toward +z.
inline CVector3 TurnedAboutVertical(const CVector3& a_V, float a_fAngle) {
    const float c = std::cos(a_fAngle), s = std::sin(a_fAngle);
    return {a_V.x * c - a_V.z * s, a_V.y, a_V.x * s + a_V.z * c};
}

}  // namespace hero_locomotion
