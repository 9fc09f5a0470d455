#pragma once
#include "core/math/CVector3.h"

// The maximum corner first, then the minimum corner.
struct CAxisAlignedBox {
    CVector3 m_Max;
    CVector3 m_Min;

    // Bounds included.
    bool ContainsPoint(const CVector3* a_pPoint) const {
        return a_pPoint->x >= m_Min.x && a_pPoint->x <= m_Max.x && a_pPoint->z >= m_Min.z &&
               a_pPoint->z <= m_Max.z && a_pPoint->y >= m_Min.y && a_pPoint->y <= m_Max.y;
    }
};
