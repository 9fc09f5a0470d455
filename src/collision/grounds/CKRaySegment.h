#pragma once
// The segment of a ray query: the points origin + t * delta for t from 0 to 1.
#include "core/math/CVector3.h"

struct CKRaySegment {
    CVector3 m_Origin;
    CVector3 m_Delta;
};
