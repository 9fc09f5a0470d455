/*
 * Wraps angles into one turn and turns directions in the XZ plane. Both wraps pass through
 * BringNear first, which keeps their loops to about 64 rounds; BuildArcPoints sends one direction
 * through RotateAboutVertical again and again.
 */
#include "gameplay/AngleHelpers.h"

#include <cmath>

#include "core/math/MathConstants.h"

namespace {
// Far from the range a turn at a time takes too long, or forever once adding a turn no
// longer changes the float: such angles are first brought near with a remainder.
constexpr float kNearRange = 64.0f * kTwoPi;

float BringNear(float a_fAngle) {
    if (!std::isfinite(a_fAngle)) return 0.0f;
    // fmod keeps the sign of its input, so the result can still be negative; the caller's loops
    // finish the wrap.
    if (std::fabs(a_fAngle) > kNearRange) return std::fmod(a_fAngle, kTwoPi);
    return a_fAngle;
}
}  // namespace

float WrapAngle(float a_fAngle) {
    // The loops must stay in this order: a tiny negative angle plus a turn can round to exactly 2
    // pi, which the second loop takes to 0.
    a_fAngle = BringNear(a_fAngle);
    while (a_fAngle < 0.0f) a_fAngle += kTwoPi;
    while (a_fAngle >= kTwoPi) a_fAngle -= kTwoPi;
    return a_fAngle;
}

float WrapAngleSigned(float a_fAngle) {
    a_fAngle = BringNear(a_fAngle);
    while (a_fAngle < -kPi) a_fAngle += kTwoPi;
    while (a_fAngle >= kPi) a_fAngle -= kTwoPi;
    return a_fAngle;
}

float HeadingDelta(const CVector3* a_pA, const CVector3* a_pB) {
    return WrapAngle(a_pB->GetAngleAroundY() - a_pA->GetAngleAroundY());
}

void RotateAboutVertical(CVector3* a_pDirection, float a_fAngle) {
    if ((a_pDirection->x == 0.0f && a_pDirection->y == 0.0f && a_pDirection->z == 0.0f) || a_fAngle == 0.0f) return;
    const float fCos = std::cos(a_fAngle);
    const float fSin = std::sin(a_fAngle);
    // With an angle of pi/2, (1, 0, 0) becomes (0, 0, 1).
    const float fX = a_pDirection->x * fCos - a_pDirection->z * fSin;
    const float fZ = a_pDirection->x * fSin + a_pDirection->z * fCos;
    *a_pDirection = CVector3{fX, 0.0f, fZ};
    Vector3Normalize(a_pDirection);
}

void BuildArcPoints(const CVector3* a_pCentre, const CVector3* a_pStartDirection, float a_fStep, float a_fRadius,
                    CVector3* a_pPoints, uint8_t a_ui8Count, CVector3* a_pLastDirection) {
    CVector3 direction = *a_pStartDirection;
    for (uint8_t i = 0; i < a_ui8Count; ++i) {
        // The direction carries over between rounds: a step of 0.5 gives points at 0.5, 1.0 and
        // 1.5.
        RotateAboutVertical(&direction, a_fStep);
        a_pPoints[i] = CVector3{a_pCentre->x + a_fRadius * direction.x, a_pCentre->y,
                                a_pCentre->z + a_fRadius * direction.z};
    }
    if (a_pLastDirection) *a_pLastDirection = direction;
}
