/*
 * Steps a value toward its target from either side and cuts an overshoot back to the target
 * itself.
 */
#include "core/math/CLinearApproach.h"

float CLinearApproach::Update(float a_fDt) {
    if (m_fValue == m_fTarget) return m_fValue;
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
