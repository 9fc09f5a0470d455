/*
 * Holds the vector constants and the out-of-line CVector3 work: length through FastSqrt, range
 * tests and angles about the axes. The range tests reject on single-axis differences before
 * comparing squared distances, so they need no square root. The four angle getters all go through
 * one helper and differ only in the pair of components they pass.
 */
#include "core/math/CVector3.h"

#include <cmath>

#include "core/math/MathConstants.h"
#include "core/runtime/CoreUtilities.h"

// Built from literals alone, so these are set before any dynamic initialisation of other globals
// runs.
const CVector3 CVector3::Zero = {0.0f, 0.0f, 0.0f};
const CVector3 CVector3::One = {1.0f, 1.0f, 1.0f};
const CVector3 CVector3::XAxis = {1.0f, 0.0f, 0.0f};
const CVector3 CVector3::YAxis = {0.0f, 1.0f, 0.0f};
const CVector3 CVector3::ZAxis = {0.0f, 0.0f, 1.0f};
const CVector3 CVector3::NegXAxis = {-1.0f, 0.0f, 0.0f};
const CVector3 CVector3::NegYAxis = {0.0f, -1.0f, 0.0f};
const CVector3 CVector3::NegZAxis = {0.0f, 0.0f, -1.0f};

float Vector3Length(const CVector3* a_pV) { return FastSqrt(Vector3LengthSquared(a_pV)); }

float Vector3Normalize(CVector3* a_pV) {
    float fLength = Vector3Length(a_pV);
    if (fLength == 0.0f) return 0.0f;
    a_pV->x /= fLength;
    a_pV->y /= fLength;
    a_pV->z /= fLength;
    return fLength;
}

// The bound is inclusive: differences 3, 0, 4 are within radius 5. Differences 4, 0, 4 pass each
// axis test but fail at the end, 32 against 25. A negative radius is rejected by the first test.
bool CVector3::IsWithinDistance(const CVector3* a_pOther, float a_fRadius) const {
    float fDx = std::fabs(x - a_pOther->x);
    if (fDx > a_fRadius) return false;
    float fDz = std::fabs(z - a_pOther->z);
    if (fDz > a_fRadius) return false;
    float fDy = std::fabs(y - a_pOther->y);
    if (fDy > a_fRadius) return false;
    return a_fRadius * a_fRadius >= fDx * fDx + fDy * fDy + fDz * fDz;
}

// The :: is needed because the member name hides the free function.
float CVector3::DistanceXZ(const CVector3* a_pOther) const { return ::DistanceXZ(*this, *a_pOther); }

bool CVector3::IsWithinDistanceXZ(const CVector3* a_pOther, float a_fRadius) const {
    float fDx = std::fabs(x - a_pOther->x);
    if (fDx > a_fRadius) return false;
    float fDz = std::fabs(z - a_pOther->z);
    if (fDz > a_fRadius) return false;
    return a_fRadius * a_fRadius >= fDx * fDx + fDz * fDz;
}

// The two radius arguments must agree: one drives the axis tests, the other the final comparison.
bool CVector3::IsWithinDistanceSq(const CVector3* a_pOther, float a_fRadius, float a_fRadiusSq) const {
    float fDx = std::fabs(x - a_pOther->x);
    if (fDx > a_fRadius) return false;
    float fDz = std::fabs(z - a_pOther->z);
    if (fDz > a_fRadius) return false;
    float fDy = std::fabs(y - a_pOther->y);
    if (fDy > a_fRadius) return false;
    return fDx * fDx + fDy * fDy + fDz * fDz <= a_fRadiusSq;
}

bool CVector3::IsWithinDistanceXZSq(const CVector3* a_pOther, float a_fRadius, float a_fRadiusSq) const {
    float fDx = std::fabs(x - a_pOther->x);
    if (fDx > a_fRadius) return false;
    float fDz = std::fabs(z - a_pOther->z);
    if (fDz > a_fRadius) return false;
    return fDx * fDx + fDz * fDz <= a_fRadiusSq;
}

namespace {

// Angle of the pair (a, b) measured from the a axis toward the b axis. a_bZeroVector
// tells the whole vector is zero; when only the pair is zero the vector lies on the
// remaining axis and the pair is used as it is, which gives pi/2.
float AngleOfPair(float a_fA, float a_fB, bool a_bZeroVector) {
    if (a_bZeroVector) return 0.0f;
    float fLength = FastSqrt(a_fA * a_fA + a_fB * a_fB);
    if (fLength != 0.0f) {
        a_fA /= fLength;
        a_fB /= fLength;
    }
    // Rounding in the length can push the ratio past 1 or -1, where acos would give NaN.
    if (a_fA >= 1.0f) return 0.0f;
    if (a_fA <= -1.0f) return kPi;
    float fAngle = std::acos(a_fA);
    // acos covers only 0 to pi, so a negative b takes the other half of the circle: the pair (0,
    // -2) gives 3*pi/2.
    return a_fB >= 0.0f ? fAngle : kTwoPi - fAngle;
}
}  // namespace

float CVector3::GetAngleAroundX() const { return AngleOfPair(y, z, x == 0.0f && y == 0.0f && z == 0.0f); }
// A vertical vector such as (0, 1, 0) has no heading and answers pi/2, not 0.
float CVector3::GetAngleAroundY() const { return AngleOfPair(x, z, x == 0.0f && y == 0.0f && z == 0.0f); }
float CVector3::GetAngleAroundYFromZ() const { return AngleOfPair(z, x, x == 0.0f && y == 0.0f && z == 0.0f); }
float CVector3::GetAngleAroundZ() const { return AngleOfPair(x, y, x == 0.0f && y == 0.0f && z == 0.0f); }
