#pragma once
// A value that speeds up toward a maximum speed on its way to the target, and whose
// speed dies down once it is there.

struct CAccelApproach {
    float m_fTarget;
    float m_fMaxSpeed;
    float m_fSpeed;  // magnitude
    float m_fAcceleration;
    float m_fValue;

    // Answers the new value; it never passes the target.
    float Update(float a_fDt);
};
