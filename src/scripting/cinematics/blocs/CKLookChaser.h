#pragma once
// A direction that follows its target at a bounded speed: the facing of an actor walked
// along a path turns toward the path's tangent instead of snapping to it.
#include <cmath>

#include "core/math/CVector3.h"

struct CKLookChaser {
    CVector3 m_Target{0.0f, 0.0f, 1.0f};
    CVector3 m_Current{0.0f, 0.0f, 1.0f};
    float m_fSpeed = 0.0f;  // units per second

    // Moves the current point toward the target by frame time x speed; within one step it
    // lands on the target. Answers the current point.
    const CVector3* Update(float a_fFrameTime) {
        CVector3 delta;
        Vector3Subtract(&delta, &m_Target, &m_Current);
        const float fStep = a_fFrameTime * m_fSpeed;
        const float fLengthSq = Vector3LengthSquared(&delta);
        if (fLengthSq <= fStep * fStep) {
            m_Current = m_Target;
        } else if (fStep > 0.0f) {
            Vector3AddScaledInPlace(&m_Current, &delta, fStep / std::sqrt(fLengthSq));
        }
        return &m_Current;
    }
};
