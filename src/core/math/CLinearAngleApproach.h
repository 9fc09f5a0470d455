#pragma once
// An angle in [0, 2*pi) that turns toward its target at a constant angular speed, the
// short way round.

struct CLinearAngleApproach {
    float m_fTargetAngle;
    float m_fSpeed;  // radians per second, positive
    float m_fAngle;

    // Answers the new angle; it stops exactly on the target.
    float Update(float a_fDt);
};
