/*
 * Moves a value toward a target under separate acceleration and braking rates. Update measures the
 * distance and side, NextSpeed turns them into a signed speed, and Update then applies that speed
 * and cuts the move off at the target.
 */
#include "core/math/CBrakingApproach.h"

#include <cmath>

#include "core/runtime/CoreUtilities.h"

float CBrakingApproach::NextSpeed(float a_fAcceleration, float a_fDeceleration, float a_fMaxSpeed, float a_fSpeed,
                                  float a_fEndSpeed, float a_fDistance, bool a_bTargetBelow, float a_fDt) {
    const float a = a_fAcceleration, b = a_fDeceleration, vmax = a_fMaxSpeed, e = a_fEndSpeed;
    float v = a_fSpeed;
    // Inside the braking distance from full speed, the speed from which braking still
    // stops in time (plus a little so the value does arrive).
    float fAllowed = vmax;
    // Follows from v * v = 2 * b * distance. With vmax 10 and b 5, braking starts at distance 10;
    // at 2.5 the speed allowed is about 5.05.
    if (a_fDistance < vmax * vmax / (2.0f * b)) fAllowed = FastSqrt(2.0f * b * a_fDistance) + 0.01f * b;
    if (!a_bTargetBelow) {
        float fLimit = std::fmin(vmax, fAllowed + e);
        // A speed pointing away from the target is first shed at the braking rate; acceleration
        // applies once it points the right way.
        if (v < 0.0f)
            v = std::fmin(fLimit, v + a_fDt * b);
        else if (v <= fLimit)
            v = std::fmin(fLimit, v + a_fDt * a);
        else
            v = std::fmax(fLimit, v - a_fDt * b);
    } else {
        // Mirror image of the branch above: speeds toward the target are negative here, so the
        // limit is a lower bound.
        float fLimit = std::fmax(-vmax, e - fAllowed);
        if (v > 0.0f)
            v = std::fmax(fLimit, v - a_fDt * b);
        else if (v >= fLimit)
            v = std::fmax(fLimit, v - a_fDt * a);
        else
            v = std::fmin(fLimit, v + a_fDt * b);
    }
    return v;
}

float CBrakingApproach::Update(float a_fDt) {
    float fDistance = std::fabs(m_fValue - m_fTarget);
    if (fDistance == 0.0f && m_fSpeed == 0.0f && m_fEndSpeed == 0.0f) return m_fValue;
    bool bBelow = m_fTarget < m_fValue;
    m_fSpeed = NextSpeed(m_fAcceleration, m_fDeceleration, m_fMaxSpeed, m_fSpeed, m_fEndSpeed, fDistance, bBelow,
                         a_fDt);
    if (!bBelow)
        m_fValue = std::fmin(m_fTarget, m_fValue + a_fDt * m_fSpeed);
    else
        m_fValue = std::fmax(m_fTarget, m_fValue + a_fDt * m_fSpeed);
    return m_fValue;
}
