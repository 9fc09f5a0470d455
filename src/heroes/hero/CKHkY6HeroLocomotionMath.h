#pragma once
// The little vector arithmetic the hero's locomotion writes again and again.
#include <cmath>

#include "core/math/CVector3.h"

namespace hero_locomotion {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

inline CVector3 Plus(const CVector3& a_A, const CVector3& a_B) { return {a_A.x + a_B.x, a_A.y + a_B.y, a_A.z + a_B.z}; }
inline CVector3 Minus(const CVector3& a_A, const CVector3& a_B) {
    return {a_A.x - a_B.x, a_A.y - a_B.y, a_A.z - a_B.z};
}
inline CVector3 Scaled(const CVector3& a_V, float a_fScale) {
    return {a_V.x * a_fScale, a_V.y * a_fScale, a_V.z * a_fScale};
}
inline float Dot(const CVector3& a_A, const CVector3& a_B) { return a_A.x * a_B.x + a_A.y * a_B.y + a_A.z * a_B.z; }
inline CVector3 Cross(const CVector3& a_A, const CVector3& a_B) {
    return {a_A.y * a_B.z - a_A.z * a_B.y, a_A.z * a_B.x - a_A.x * a_B.z, a_A.x * a_B.y - a_A.y * a_B.x};
}
inline float Length(const CVector3& a_V) { return std::sqrt(Dot(a_V, a_V)); }
// Unit length; a zero vector stays zero.
inline CVector3 Unit(const CVector3& a_V) {
    const float fLength = Length(a_V);
    return fLength > 0.0f ? Scaled(a_V, 1.0f / fLength) : CVector3{0.0f, 0.0f, 0.0f};
}
// The vector turned about the unit axis by the angle (radians, right-handed).
inline CVector3 Rotated(const CVector3& a_V, const CVector3& a_Axis, float a_fAngle) {
    const float c = std::cos(a_fAngle), s = std::sin(a_fAngle);
    return Plus(Plus(Scaled(a_V, c), Scaled(Cross(a_Axis, a_V), s)), Scaled(a_Axis, Dot(a_Axis, a_V) * (1.0f - c)));
}
// A heading change turns a direction the same way: +x toward +z.
inline CVector3 TurnedAboutVertical(const CVector3& a_V, float a_fAngle) {
    const float c = std::cos(a_fAngle), s = std::sin(a_fAngle);
    return {a_V.x * c - a_V.z * s, a_V.y, a_V.x * s + a_V.z * c};
}

}  // namespace hero_locomotion
