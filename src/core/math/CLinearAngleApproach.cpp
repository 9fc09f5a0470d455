/*
 * Turns an angle by a fixed step per update along the shorter arc, wrapping at either end of the
 * turn and landing when less than a step remains.
 */
#include "core/math/CLinearAngleApproach.h"

#include "core/math/MathConstants.h"

float CLinearAngleApproach::Update(float a_fDt) {
    if (m_fAngle == m_fTargetAngle) return m_fAngle;
    float fStep = a_fDt * m_fSpeed;
    float fDiff = m_fTargetAngle - m_fAngle;
    // From 6.0 to 0.5 the difference -5.5 becomes about 0.78, so the angle turns upward through
    // zero.
    if (fDiff < 0.0f) fDiff += kTwoPi;
    if (fDiff <= kPi) {
        if (fDiff < fStep) {
            m_fAngle = m_fTargetAngle;
        } else {
            m_fAngle += fStep;
            if (m_fAngle >= kTwoPi) m_fAngle -= kTwoPi;
        }
    } else {
        if (kTwoPi - fDiff < fStep) {
            m_fAngle = m_fTargetAngle;
        } else {
            m_fAngle -= fStep;
            if (m_fAngle < 0.0f) m_fAngle += kTwoPi;
        }
    }
    return m_fAngle;
}
