/*
 * Builds, transforms and tests boxes held as a minimum and a maximum corner. An empty box is
 * inverted, its minimum at the largest float and its maximum at the lowest, so that the first
 * point added sets both corners. The segment test looks for a separating axis, first among the
 * box's axes and then among their cross products with the segment.
 */
#include "core/math/CAxisAlignedBox.h"

#include <cfloat>
#include <cmath>

#include "core/math/CMatrix.h"

const CVector3 CAxisAlignedBox::EmptyMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
const CVector3 CAxisAlignedBox::EmptyMin = {FLT_MAX, FLT_MAX, FLT_MAX};
// The corners are given by position, the maximum first.
const CAxisAlignedBox CAxisAlignedBox::Empty = {{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};

namespace {
inline float Component(const CVector3* a_pV, int a_i) { return a_i == 0 ? a_pV->x : (a_i == 1 ? a_pV->y : a_pV->z); }

inline float& Component(CVector3* a_pV, int a_i) { return a_i == 0 ? a_pV->x : (a_i == 1 ? a_pV->y : a_pV->z); }

// The segment's extent on one axis against the box's.
inline bool SeparatedOnAxis(float a_fOrigin, float a_fDelta, float a_fMin, float a_fMax) {
    float fEnd = a_fOrigin + a_fDelta;
    float fLow = a_fDelta < 0.0f ? fEnd : a_fOrigin;
    float fHigh = a_fDelta < 0.0f ? a_fOrigin : fEnd;
    // Strict comparisons: a segment that just touches a face is not separated.
    return fHigh < a_fMin || fLow > a_fMax;
}

// The axis delta x (unit axis) for the coordinate pair (a, b), everything doubled.
inline bool SeparatedOnCross(float a_fDa, float a_fDb, float a_fMa, float a_fMb, float a_fEa, float a_fEb) {
    return std::fabs(a_fDa * a_fMb - a_fDb * a_fMa) > a_fEa * std::fabs(a_fDb) + a_fEb * std::fabs(a_fDa);
}
}  // namespace

void CAxisAlignedBox::AddPoints(const CVector3* a_pPoints, int32_t a_i32Count) {
    for (int32_t i = 0; i < a_i32Count; ++i) {
        const CVector3& p = a_pPoints[i];
        // Both sides are tested for each point, not one or the other, because the first point in
        // an empty box has to set both.
        if (p.x < m_Min.x) m_Min.x = p.x;
        if (p.x > m_Max.x) m_Max.x = p.x;
        if (p.y < m_Min.y) m_Min.y = p.y;
        if (p.y > m_Max.y) m_Max.y = p.y;
        if (p.z < m_Min.z) m_Min.z = p.z;
        if (p.z > m_Max.z) m_Max.z = p.z;
    }
}

void CAxisAlignedBox::SetFromCenter(const CVector3* a_pCenter, const CVector3* a_pHalfExtents) {
    CVector3 aCorners[2];
    Vector3Add(&aCorners[0], a_pCenter, a_pHalfExtents);
    Vector3Subtract(&aCorners[1], a_pCenter, a_pHalfExtents);
    // Going through AddPoints keeps the corners in order even for a negative extent: centre 5 and
    // extent -2 give 3 to 7.
    SetEmpty();
    AddPoints(aCorners, 2);
}

void CAxisAlignedBox::SetTransformed(const CAxisAlignedBox* a_pBox, const CMatrix* a_pMatrix) {
    // Copied first, so a_pBox may be this box.
    const CAxisAlignedBox box = *a_pBox;
    const CVector3* aRows[3] = {&a_pMatrix->m_Right, &a_pMatrix->m_Up, &a_pMatrix->m_At};
    CAxisAlignedBox result;
    for (int i = 0; i < 3; ++i) {
        float fMin = Component(&a_pMatrix->m_Pos, i);
        float fMax = fMin;
        for (int j = 0; j < 3; ++j) {
            float fRow = Component(aRows[j], i);
            float fA = fRow * Component(&box.m_Min, j);
            float fB = fRow * Component(&box.m_Max, j);
            // Each product adds its smaller end to the minimum and its larger to the maximum, so
            // the eight corners need not be transformed. On one axis, a factor of -2 on 1 to 3
            // gives -2 and -6; with position 10 the result is 4 to 8.
            fMin += fA < fB ? fA : fB;
            fMax += fA < fB ? fB : fA;
        }
        Component(&result.m_Min, i) = fMin;
        Component(&result.m_Max, i) = fMax;
    }
    *this = result;
}

void CAxisAlignedBox::ClampPoint(const CVector3* a_pPoint, CVector3* a_pOut) const {
    // Worked on in a copy, so a_pOut may be the same vector as a_pPoint.
    CVector3 p = *a_pPoint;
    for (int i = 0; i < 3; ++i) {
        float& f = Component(&p, i);
        if (f < Component(&m_Min, i)) f = Component(&m_Min, i);
        if (f > Component(&m_Max, i)) f = Component(&m_Max, i);
    }
    *a_pOut = p;
}

// Shared faces count as inside, so a box is inside itself.
bool CAxisAlignedBox::IsInside(const CAxisAlignedBox* a_pOther) const {
    return m_Max.x <= a_pOther->m_Max.x && m_Max.y <= a_pOther->m_Max.y && m_Max.z <= a_pOther->m_Max.z &&
           m_Min.x >= a_pOther->m_Min.x && m_Min.y >= a_pOther->m_Min.y && m_Min.z >= a_pOther->m_Min.z;
}

// a_pDelta is the whole way from the origin to the segment's end, not a unit direction.
bool CAxisAlignedBox::IntersectsSegment(const CVector3* a_pOrigin, const CVector3* a_pDelta) const {
    const CVector3& o = *a_pOrigin;
    const CVector3& d = *a_pDelta;
    if (SeparatedOnAxis(o.x, d.x, m_Min.x, m_Max.x)) return false;
    if (SeparatedOnAxis(o.z, d.z, m_Min.z, m_Max.z)) return false;
    if (SeparatedOnAxis(o.y, d.y, m_Min.y, m_Max.y)) return false;
    // Twice the midpoint offset from the box centre, against the full extents.
    CVector3 e = {m_Max.x - m_Min.x, m_Max.y - m_Min.y, m_Max.z - m_Min.z};
    CVector3 m = {2.0f * o.x + d.x - (m_Max.x + m_Min.x), 2.0f * o.y + d.y - (m_Max.y + m_Min.y),
                  2.0f * o.z + d.z - (m_Max.z + m_Min.z)};
    if (SeparatedOnCross(d.y, d.z, m.y, m.z, e.y, e.z)) return false;
    if (SeparatedOnCross(d.z, d.x, m.z, m.x, e.z, e.x)) return false;
    // Catches a segment that passes a corner though its extents overlap the box. For a box from 0
    // to 2 in x and y and a segment from (1, 4) to (4, 1), d is (3, -3), m is (3, 3) and e is (2,
    // 2): 18 is greater than 12, so it misses.
    if (SeparatedOnCross(d.x, d.y, m.x, m.y, e.x, e.y)) return false;
    return true;
}
