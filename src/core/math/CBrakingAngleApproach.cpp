/*
 * Turns an angle toward its target along the shorter arc, taking the speed from the scalar braking
 * rule. Both angles are wrapped into one turn first, so the rest works on values from 0 up to 2
 * pi.
 */
#include "core/math/CBrakingAngleApproach.h"

#include <cmath>

#include "core/math/CBrakingApproach.h"
#include "core/math/MathConstants.h"

namespace {

inline float WrapAngle(float a_fAngle) {
    float f = std::fmod(a_fAngle, kTwoPi);
    return f < 0.0f ? f + kTwoPi : f;
}
}  // namespace

float CBrakingAngleApproach::Update(float a_fDt) {
    float fAngle = WrapAngle(m_fAngle);
    float fTarget = WrapAngle(m_fTargetAngle);
    float fDistance = std::fabs(fTarget - fAngle);
    if (fDistance > kPi) fDistance = std::fabs(fDistance - kTwoPi);
    if (fDistance == 0.0f && m_fSpeed == 0.0f && m_fEndSpeed == 0.0f) return fAngle;
    float fUp = fTarget - fAngle;
    if (fUp < 0.0f) fUp += kTwoPi;
    // An upward gap above half a turn means down is shorter: from 0.5 to 6.0 it is 5.5, so the
    // angle goes down by about 0.78.
    bool bBelow = fUp > kPi;
    m_fSpeed = CBrakingApproach::NextSpeed(m_fAcceleration, m_fDeceleration, m_fMaxSpeed, m_fSpeed, m_fEndSpeed,
                                           fDistance, bBelow, a_fDt);
    float fStep = a_fDt * m_fSpeed;
    m_fAngle = std::fabs(fStep) >= fDistance ? fTarget : fAngle + fStep;
    return m_fAngle;
}
