#pragma once
// A flat segment from the origin (parameter 0) to origin + direction (parameter 1).
#include <cstdint>

#include "core/math/CVector2.h"

struct CSegment2D {
    CVector2 m_Origin;
    CVector2 m_Direction;

    // Parameters within [-0.00001, 1.00001] count as on a segment.
    static constexpr float kParameterTolerance = 0.00001f;

    // True when the two segments cross; a_pT is the parameter on this segment, a_pU on the
    // other. Parallel segments answer false. a_pT is stored first; when it is already
    // off this segment the answer is false and a_pU is not computed.
    bool Intersect(const CSegment2D* a_pOther, float* a_pT, float* a_pU) const;
    // 0, 1 or 2 crossings with the circle. With 1 the parameter is in a_pT1; with 2,
    // a_pT1 <= a_pT2.
    int32_t IntersectCircle(const CVector2* a_pCenter, float a_fRadius, float* a_pT1, float* a_pT2) const;
};
