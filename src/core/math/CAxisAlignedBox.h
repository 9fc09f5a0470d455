#pragma once
#include <cstdint>

#include "core/math/CVector3.h"

struct CMatrix;

// The maximum corner first, then the minimum corner.
struct CAxisAlignedBox {
    CVector3 m_Max;
    CVector3 m_Min;

    // Maximum at the lowest float, minimum at the highest: adding any point sets both.
    static const CAxisAlignedBox Empty;
    static const CVector3 EmptyMax;
    static const CVector3 EmptyMin;

    void SetEmpty() { *this = Empty; }

    // Bounds included.
    bool ContainsPoint(const CVector3* a_pPoint) const {
        return a_pPoint->x >= m_Min.x && a_pPoint->x <= m_Max.x && a_pPoint->z >= m_Min.z &&
               a_pPoint->z <= m_Max.z && a_pPoint->y >= m_Min.y && a_pPoint->y <= m_Max.y;
    }

    // Grows the box to take in a_i32Count points (packed, 12 bytes apart).
    void AddPoints(const CVector3* a_pPoints, int32_t a_i32Count);
    void SetFromCenter(const CVector3* a_pCenter, const CVector3* a_pHalfExtents);
    // The box around a_pBox carried by the matrix. a_pBox may be this box.
    void SetTransformed(const CAxisAlignedBox* a_pBox, const CMatrix* a_pMatrix);
    void ClampPoint(const CVector3* a_pPoint, CVector3* a_pOut) const;
    // True when this box lies within the other, bounds included.
    bool IsInside(const CAxisAlignedBox* a_pOther) const;
    // True when the segment from a_pOrigin to a_pOrigin + a_pDelta touches the box.
    bool IntersectsSegment(const CVector3* a_pOrigin, const CVector3* a_pDelta) const;
};
