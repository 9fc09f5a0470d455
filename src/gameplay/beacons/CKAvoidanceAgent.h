#pragma once
// What a character registers with the avoidance service: its size, how readily it gives
// way, the node that gives its position, and the push the service sums for it each frame.
#include <cstdint>

#include "core/math/CVector3.h"

class CSGLeaf;

struct CKAvoidanceAgent {
    float m_fRadius = 0.0f;
    float m_fYield = 0.0f;
    CSGLeaf* m_pNode = nullptr;
    CVector3 m_vPush{0.0f, 0.0f, 0.0f};
    int32_t m_i32PushCount = 0;
};
