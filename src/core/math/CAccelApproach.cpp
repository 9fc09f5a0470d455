/*
 * Moves a value toward its target at a speed that is itself led toward a maximum.
 */
#include "core/math/CAccelApproach.h"

float CAccelApproach::Update(float a_fDt) {
    float fSpeedStep = a_fDt * m_fAcceleration;
    // The exact comparison works because the clamps below set the value to the target itself.
    if (m_fValue == m_fTarget) {
        m_fSpeed -= fSpeedStep;
        if (m_fSpeed < 0.0f) m_fSpeed = 0.0f;
        return m_fValue;
    }
    if (m_fSpeed < m_fMaxSpeed) {
        m_fSpeed += fSpeedStep;
        if (m_fSpeed > m_fMaxSpeed) m_fSpeed = m_fMaxSpeed;
    } else if (m_fSpeed > m_fMaxSpeed) {
        m_fSpeed -= fSpeedStep;
        if (m_fSpeed < m_fMaxSpeed) m_fSpeed = m_fMaxSpeed;
    }
    // Uses the speed just updated: from rest, with acceleration 4 and a_fDt 0.5, the speed becomes
    // 2 and the step 1.
    float fStep = a_fDt * m_fSpeed;
    if (m_fValue < m_fTarget) {
        m_fValue += fStep;
        if (m_fValue > m_fTarget) m_fValue = m_fTarget;
    } else {
        m_fValue -= fStep;
        if (m_fValue < m_fTarget) m_fValue = m_fTarget;
    }
    return m_fValue;
}
