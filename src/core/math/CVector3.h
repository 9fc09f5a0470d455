#pragma once
// Three floats with the rendering kit's vector layout, so vectors reach the kit as they are.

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
};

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

inline float Vector3Dot(const CVector3* a_pA, const CVector3* a_pB) {
    return a_pA->x * a_pB->x + a_pA->y * a_pB->y + a_pA->z * a_pB->z;
}

// The output may be one of the operands.
inline void Vector3Cross(CVector3* a_pOut, const CVector3* a_pA, const CVector3* a_pB) {
    float fX = a_pA->y * a_pB->z - a_pA->z * a_pB->y;
    float fY = a_pA->z * a_pB->x - a_pA->x * a_pB->z;
    float fZ = a_pA->x * a_pB->y - a_pA->y * a_pB->x;
    a_pOut->x = fX;
    a_pOut->y = fY;
    a_pOut->z = fZ;
}

inline float Vector3LengthSquared(const CVector3* a_pV) { return Vector3Dot(a_pV, a_pV); }

// Through FastSqrt, so lengths carry its precision.
float Vector3Length(const CVector3* a_pV);
// Answers the old length; a zero vector answers 0 and stays as it is.
float Vector3Normalize(CVector3* a_pV);

inline bool VectorsDiffer(const CVector3* a_pA, const CVector3* a_pB) {
    return a_pA->x != a_pB->x || a_pA->y != a_pB->y || a_pA->z != a_pB->z;
}
