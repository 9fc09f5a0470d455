#pragma once
// The result of a ray query: the nearest hit so far. While the objects are tested the
// distance holds the segment parameter (0 to 1) of that hit.
#include <cfloat>
#include <cstdint>

class CCollisionObject;

struct CCollisionHit {
    float m_fDistance;
    CCollisionObject* m_pObject;
    int32_t m_i32Index;  // the triangle hit
    uint8_t m_ui8Sector;

    // No hit: the far distance, no object, no triangle, sector 0.
    void Reset() {
        m_fDistance = FLT_MAX;
        m_pObject = nullptr;
        m_i32Index = -1;
        m_ui8Sector = 0;
    }
};
