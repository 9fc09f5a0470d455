/*
 * Solves segment crossings for the parameter along the direction, then accepts it only within a
 * small tolerance of 0 to 1. Both tests share that check, so a touch at an endpoint survives
 * rounding.
 */
#include "core/math/CSegment2D.h"

#include "core/runtime/CoreUtilities.h"

namespace {
inline bool OnSegment(float a_fT) {
    return a_fT >= -CSegment2D::kParameterTolerance && a_fT <= 1.0f + CSegment2D::kParameterTolerance;
}
}  // namespace

bool CSegment2D::Intersect(const CSegment2D* a_pOther, float* a_pT, float* a_pU) const {
    const CVector2& d = m_Direction;
    const CVector2& e = a_pOther->m_Direction;
    // Cross product of the directions; zero when parallel, collinear overlap included, or when a
    // segment has no length. Directions (2, 0) and (0, 2) give k = 4.
    float k = d.x * e.y - d.y * e.x;
    if (k == 0.0f) return false;
    float wx = a_pOther->m_Origin.x - m_Origin.x;
    float wy = a_pOther->m_Origin.y - m_Origin.y;
    *a_pT = (wx * e.y - wy * e.x) / k;
    if (!OnSegment(*a_pT)) return false;
    *a_pU = (wx * d.y - wy * d.x) / k;
    return OnSegment(*a_pU);
}

int32_t CSegment2D::IntersectCircle(const CVector2* a_pCenter, float a_fRadius, float* a_pT1, float* a_pT2) const {
    const CVector2& d = m_Direction;
    if (d.x == 0.0f && d.y == 0.0f) return 0;
    float fx = m_Origin.x - a_pCenter->x;
    float fy = m_Origin.y - a_pCenter->y;
    float qa = d.x * d.x + d.y * d.y;
    float qb = 2.0f * (d.x * fx + d.y * fy);
    float qc = fx * fx + fy * fy - a_fRadius * a_fRadius;
    float t1, t2;
    if (qa != 0.0f) {
        float fDiscriminant = qb * qb - 4.0f * qa * qc;
        if (fDiscriminant < 0.0f) return 0;
        float s = FastSqrt(fDiscriminant);
        // qa is positive, so t1 is the larger root. From (-2, 0) along (4, 0), a unit circle at
        // the origin gives 0.75 and 0.25, swapped below.
        t1 = (s - qb) / (2.0f * qa);
        t2 = (-qb - s) / (2.0f * qa);
    } else if (qb != 0.0f) {
        // A direction so short that its square vanished: the equation is linear.
        t1 = t2 = -qc / qb;
    } else if (qc == 0.0f) {
        t1 = t2 = 0.0f;
    } else {
        return 0;
    }
    if (!OnSegment(t1)) {
        if (!OnSegment(t2)) return 0;
        *a_pT1 = t2;
        *a_pT2 = t2;
        return 1;
    }
    *a_pT1 = t1;
    *a_pT2 = t2;
    // With one crossing, a_pT2 holds the root off the segment.
    if (!OnSegment(t2)) return 1;
    if (t2 < t1) {
        *a_pT1 = t2;
        *a_pT2 = t1;
    }
    return 2;
}
