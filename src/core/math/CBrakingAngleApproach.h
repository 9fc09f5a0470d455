#pragma once
// The braking approach on angles: turns the short way round toward the target angle.

struct CBrakingAngleApproach {
    float m_fAcceleration;
    float m_fDeceleration;
    float m_fMaxSpeed;
    float m_fAngle;
    float m_fSpeed;  // signed
    float m_fTargetAngle;
    float m_fEndSpeed;

    // Answers the new angle. It is brought into [0, 2*pi) on the next update, not here.
    float Update(float a_fDt);
};
