#pragma once
// A value that moves toward its target at a constant speed, updated once per frame.

struct CLinearApproach {
    float m_fTarget;
    float m_fSpeed;  // units per second, positive
    float m_fValue;

    // Answers the new value; it stops exactly on the target.
    float Update(float a_fDt);
};
