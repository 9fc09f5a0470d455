#pragma once
// A value that accelerates toward its target, never faster than the maximum speed, and
// brakes early enough to arrive with the end speed.

struct CBrakingApproach {
    float m_fAcceleration;
    float m_fDeceleration;
    float m_fMaxSpeed;
    float m_fValue;
    float m_fSpeed;  // signed
    float m_fTarget;
    float m_fEndSpeed;

    // Answers the new value; it never passes the target.
    float Update(float a_fDt);

    // The new signed speed for a target a_fDistance away, above the value or below it.
    // Shared with the angle version.
    static float NextSpeed(float a_fAcceleration, float a_fDeceleration, float a_fMaxSpeed, float a_fSpeed,
                           float a_fEndSpeed, float a_fDistance, bool a_bTargetBelow, float a_fDt);
};
