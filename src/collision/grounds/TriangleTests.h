#pragma once
// The two triangle tests of the collision meshes, kept in one place so that the walk over
// every triangle and the triangle tree run the very same arithmetic, operation for
// operation: their answers must agree to the last bit.
#include <cstdint>

#include "collision/grounds/CKRaySegment.h"
#include "core/math/CVector3.h"

namespace triangle_tests {

// Below this a determinant counts as zero (or, with culling, as a back face).
constexpr float kParallel = 0.00001f;

// Whether the point lies over the triangle in the x-z plane: the three edge functions are
// at most zero (edges included).
inline bool HoldsXZ(const CVector3& a_V0, const CVector3& a_V1, const CVector3& a_V2, const CVector3& a_Point) {
    auto edge = [&a_Point](const CVector3& a, const CVector3& b) {
        return (b.x - a.x) * (a_Point.z - a.z) - (b.z - a.z) * (a_Point.x - a.x);
    };
    return edge(a_V0, a_V1) <= 0.0f && edge(a_V1, a_V2) <= 0.0f && edge(a_V2, a_V0) <= 0.0f;
}

// The segment test of one triangle: u within [a_fLow, a_fHigh], v at least a_fLow, u + v
// at most a_fHigh, t strictly between them. True with the segment parameter in *a_pT.
inline bool MeetsSegment(const CVector3& a_V0, const CVector3& a_V1, const CVector3& a_V2, const CKRaySegment& a_Ray,
                         uint8_t a_ui8Cull, float a_fLow, float a_fHigh, float* a_pT) {
    CVector3 e1, e2, p, s, q;
    Vector3Subtract(&e1, &a_V1, &a_V0);
    Vector3Subtract(&e2, &a_V2, &a_V0);
    Vector3Cross(&p, &a_Ray.m_Delta, &e2);
    const float fDet = Vector3Dot(&e1, &p);
    if (fDet < kParallel && (a_ui8Cull || fDet > -kParallel)) return false;
    const float fInv = 1.0f / fDet;
    Vector3Subtract(&s, &a_Ray.m_Origin, &a_V0);
    const float fU = Vector3Dot(&s, &p) * fInv;
    if (fU < a_fLow || fU > a_fHigh) return false;
    Vector3Cross(&q, &s, &e1);
    const float fV = Vector3Dot(&a_Ray.m_Delta, &q) * fInv;
    if (fV < a_fLow || fU + fV > a_fHigh) return false;
    const float fT = Vector3Dot(&e2, &q) * fInv;
    if (!(fT > a_fLow && fT < a_fHigh)) return false;
    *a_pT = fT;
    return true;
}

}  // namespace triangle_tests
