#pragma once
// Three floats with the rendering kit's vector layout, so vectors reach the kit as they are.
//
// Two ways to write vector arithmetic: the value operators and functions below the struct,
// and the older pointer helpers (Vector3Add, ...). Each computes component by component in
// the order its comment gives, and nothing more, so a result does not depend on which form
// a caller picked.
#include <cmath>

// Three floats; y is up.
struct CVector3 {
    float x, y, z;

    static const CVector3 Zero;
    static const CVector3 One;
    static const CVector3 XAxis;
    static const CVector3 YAxis;
    static const CVector3 ZAxis;
    static const CVector3 NegXAxis;
    static const CVector3 NegYAxis;
    static const CVector3 NegZAxis;

    // Cheap rejections first: the absolute differences on x, z and y against the radius,
    // then the squared distance.
    bool IsWithinDistance(const CVector3* a_pOther, float a_fRadius) const;
    bool IsWithinDistanceXZ(const CVector3* a_pOther, float a_fRadius) const;
    // The distance to the other point seen from above.
    float DistanceXZ(const CVector3* a_pOther) const;
    // The caller passes the squared radius it already has.
    bool IsWithinDistanceSq(const CVector3* a_pOther, float a_fRadius, float a_fRadiusSq) const;
    bool IsWithinDistanceXZSq(const CVector3* a_pOther, float a_fRadius, float a_fRadiusSq) const;

    // Angles in [0, 2*pi); the zero vector gives 0.
    float GetAngleAroundX() const;       // from +Y toward +Z
    float GetAngleAroundY() const;       // from +X toward +Z (heading)
    float GetAngleAroundYFromZ() const;  // from +Z toward +X
    float GetAngleAroundZ() const;       // from +X toward +Y

    // Exact, component by component; -0 equals 0 and NaN equals nothing.
    bool operator==(const CVector3&) const = default;

    CVector3& operator+=(const CVector3& a_V) {
        x += a_V.x;
        y += a_V.y;
        z += a_V.z;
        return *this;
    }
    CVector3& operator-=(const CVector3& a_V) {
        x -= a_V.x;
        y -= a_V.y;
        z -= a_V.z;
        return *this;
    }
    CVector3& operator*=(float a_f) {
        x *= a_f;
        y *= a_f;
        z *= a_f;
        return *this;
    }
    // Divides each component: not the same bits as multiplying by the reciprocal.
    CVector3& operator/=(float a_f) {
        x /= a_f;
        y /= a_f;
        z /= a_f;
        return *this;
    }
};

inline CVector3 operator+(const CVector3& a_A, const CVector3& a_B) {
    return {a_A.x + a_B.x, a_A.y + a_B.y, a_A.z + a_B.z};
}
inline CVector3 operator-(const CVector3& a_A, const CVector3& a_B) {
    return {a_A.x - a_B.x, a_A.y - a_B.y, a_A.z - a_B.z};
}
inline CVector3 operator-(const CVector3& a_V) { return {-a_V.x, -a_V.y, -a_V.z}; }
inline CVector3 operator*(const CVector3& a_V, float a_f) { return {a_V.x * a_f, a_V.y * a_f, a_V.z * a_f}; }
inline CVector3 operator*(float a_f, const CVector3& a_V) { return {a_f * a_V.x, a_f * a_V.y, a_f * a_V.z}; }
inline CVector3 operator/(const CVector3& a_V, float a_f) { return {a_V.x / a_f, a_V.y / a_f, a_V.z / a_f}; }

// Summed left to right: (x*x' + y*y') + z*z'.
inline float Dot(const CVector3& a_A, const CVector3& a_B) { return a_A.x * a_B.x + a_A.y * a_B.y + a_A.z * a_B.z; }
// Right-handed: Cross(XAxis, YAxis) is ZAxis.
inline CVector3 Cross(const CVector3& a_A, const CVector3& a_B) {
    return {a_A.y * a_B.z - a_A.z * a_B.y, a_A.z * a_B.x - a_A.x * a_B.z, a_A.x * a_B.y - a_A.y * a_B.x};
}
inline float LengthSquared(const CVector3& a_V) { return Dot(a_V, a_V); }
inline float Length(const CVector3& a_V) { return std::sqrt(LengthSquared(a_V)); }
inline float DistanceSquared(const CVector3& a_A, const CVector3& a_B) { return LengthSquared(a_A - a_B); }
inline float Distance(const CVector3& a_A, const CVector3& a_B) { return Length(a_A - a_B); }

// a + (b - a) * t, so t = 0 gives a exactly.
inline CVector3 Lerp(const CVector3& a_A, const CVector3& a_B, float a_fT) {
    return {a_A.x + (a_B.x - a_A.x) * a_fT, a_A.y + (a_B.y - a_A.y) * a_fT, a_A.z + (a_B.z - a_A.z) * a_fT};
}

// The vector times the reciprocal of its length. A vector without a length (zero, too
// short for its square to register, or NaN) gives the zero vector.
inline CVector3 Normalized(const CVector3& a_V) {
    const float fLength = Length(a_V);
    return fLength > 0.0f ? a_V * (1.0f / fLength) : CVector3{0.0f, 0.0f, 0.0f};
}
// As Normalized, but a vector without a length answers false and leaves the output as it
// was. The output may be the input.
inline bool TryNormalize(const CVector3& a_V, CVector3* a_pOut) {
    const float fLength = Length(a_V);
    if (!(fLength > 0.0f)) return false;
    *a_pOut = a_V * (1.0f / fLength);
    return true;
}
// As Normalized, but a vector without a length is answered as it is, signs and all.
inline CVector3 NormalizedOrUnchanged(const CVector3& a_V) {
    CVector3 v = a_V;
    TryNormalize(v, &v);
    return v;
}

// Seen from above: y is left out, or zero in a vector answered.
inline CVector3 FlatXZ(const CVector3& a_V) { return {a_V.x, 0.0f, a_V.z}; }
inline float LengthSquaredXZ(const CVector3& a_V) { return a_V.x * a_V.x + a_V.z * a_V.z; }
inline float LengthXZ(const CVector3& a_V) { return std::sqrt(LengthSquaredXZ(a_V)); }
inline float DistanceSquaredXZ(const CVector3& a_A, const CVector3& a_B) {
    const float fDx = a_A.x - a_B.x, fDz = a_A.z - a_B.z;
    return fDx * fDx + fDz * fDz;
}
inline float DistanceXZ(const CVector3& a_A, const CVector3& a_B) { return std::sqrt(DistanceSquaredXZ(a_A, a_B)); }
// x and z divided by the length seen from above, y zero; the zero vector when there is no
// such length (a vertical vector among them).
inline CVector3 NormalizedXZ(const CVector3& a_V) {
    const float fLength = LengthXZ(a_V);
    return fLength > 0.0f ? CVector3{a_V.x / fLength, 0.0f, a_V.z / fLength} : CVector3{0.0f, 0.0f, 0.0f};
}
// As NormalizedXZ, but without a length answers false and leaves the output as it was.
// The output may be the input.
inline bool TryNormalizeXZ(const CVector3& a_V, CVector3* a_pOut) {
    const float fLength = LengthXZ(a_V);
    if (!(fLength > 0.0f)) return false;
    *a_pOut = CVector3{a_V.x / fLength, 0.0f, a_V.z / fLength};
    return true;
}
// The unit direction from one point to another seen from above; the horizontal difference
// as it is when it has no length (one point straight above the other).
inline CVector3 DirectionXZ(const CVector3& a_From, const CVector3& a_To) {
    CVector3 d{a_To.x - a_From.x, 0.0f, a_To.z - a_From.z};
    TryNormalizeXZ(d, &d);
    return d;
}

// All three exactly zero (either sign).
inline bool IsZero(const CVector3& a_V) { return a_V.x == 0.0f && a_V.y == 0.0f && a_V.z == 0.0f; }
inline bool IsFinite(const CVector3& a_V) {
    return std::isfinite(a_V.x) && std::isfinite(a_V.y) && std::isfinite(a_V.z);
}
// Each component within the tolerance (bounds included).
inline bool NearlyEqual(const CVector3& a_A, const CVector3& a_B, float a_fTolerance) {
    return std::fabs(a_A.x - a_B.x) <= a_fTolerance && std::fabs(a_A.y - a_B.y) <= a_fTolerance &&
           std::fabs(a_A.z - a_B.z) <= a_fTolerance;
}

// x, y and z in that order; answers the destination.
inline CVector3* Vector3Copy(CVector3* a_pOut, const CVector3* a_pV) {
    a_pOut->x = a_pV->x;
    a_pOut->y = a_pV->y;
    a_pOut->z = a_pV->z;
    return a_pOut;
}

// Answers a, not the output.
inline const CVector3* Vector3Add(CVector3* a_pOut, const CVector3* a_pA, const CVector3* a_pB) {
    a_pOut->x = a_pA->x + a_pB->x;
    a_pOut->y = a_pA->y + a_pB->y;
    a_pOut->z = a_pA->z + a_pB->z;
    return a_pA;
}

inline CVector3* Vector3AddInPlace(CVector3* a_pA, const CVector3* a_pB) {
    a_pA->x += a_pB->x;
    a_pA->y += a_pB->y;
    a_pA->z += a_pB->z;
    return a_pA;
}

inline void Vector3Subtract(CVector3* a_pOut, const CVector3* a_pA, const CVector3* a_pB) {
    a_pOut->x = a_pA->x - a_pB->x;
    a_pOut->y = a_pA->y - a_pB->y;
    a_pOut->z = a_pA->z - a_pB->z;
}

inline CVector3* Vector3SubtractInPlace(CVector3* a_pA, const CVector3* a_pB) {
    a_pA->x -= a_pB->x;
    a_pA->y -= a_pB->y;
    a_pA->z -= a_pB->z;
    return a_pA;
}

inline void Vector3Scale(CVector3* a_pOut, const CVector3* a_pV, float a_fScale) {
    a_pOut->x = a_pV->x * a_fScale;
    a_pOut->y = a_pV->y * a_fScale;
    a_pOut->z = a_pV->z * a_fScale;
}

inline CVector3* Vector3ScaleInPlace(CVector3* a_pV, float a_fScale) {
    a_pV->x *= a_fScale;
    a_pV->y *= a_fScale;
    a_pV->z *= a_fScale;
    return a_pV;
}

inline void Vector3AddScaled(CVector3* a_pOut, const CVector3* a_pA, const CVector3* a_pB, float a_fScale) {
    a_pOut->x = a_pA->x + a_pB->x * a_fScale;
    a_pOut->y = a_pA->y + a_pB->y * a_fScale;
    a_pOut->z = a_pA->z + a_pB->z * a_fScale;
}

inline void Vector3AddScaledInPlace(CVector3* a_pA, const CVector3* a_pB, float a_fScale) {
    a_pA->x += a_pB->x * a_fScale;
    a_pA->y += a_pB->y * a_fScale;
    a_pA->z += a_pB->z * a_fScale;
}

// The source comes first here.
inline CVector3* Vector3Negate(const CVector3* a_pV, CVector3* a_pOut) {
    a_pOut->x = -a_pV->x;
    a_pOut->y = -a_pV->y;
    a_pOut->z = -a_pV->z;
    return a_pOut;
}

inline float Vector3Dot(const CVector3* a_pA, const CVector3* a_pB) { return Dot(*a_pA, *a_pB); }

// The output may be one of the operands.
inline void Vector3Cross(CVector3* a_pOut, const CVector3* a_pA, const CVector3* a_pB) {
    *a_pOut = Cross(*a_pA, *a_pB);
}

inline float Vector3LengthSquared(const CVector3* a_pV) { return Vector3Dot(a_pV, a_pV); }

// Through FastSqrt, so lengths carry its precision.
float Vector3Length(const CVector3* a_pV);
// Answers the old length; a zero vector answers 0 and stays as it is.
float Vector3Normalize(CVector3* a_pV);

inline bool VectorsDiffer(const CVector3* a_pA, const CVector3* a_pB) {
    return a_pA->x != a_pB->x || a_pA->y != a_pB->y || a_pA->z != a_pB->z;
}
