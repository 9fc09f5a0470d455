// The hero's animation: its channels, playing by index and the animation rule set.
#include <cmath>
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

bool CKHkY6HeroBase::AnimChannelReachesEnd(float a_fDelta) const {
    if (!m_pAnimChannels) return false;
    const CKHeroAnimChannel& channel = m_pAnimChannels[0];
    if (channel.m_i16Animation < 0 || !(channel.m_fDuration > 0.0f)) return false;
    return std::fmod(channel.m_fTime, channel.m_fDuration) + a_fDelta >= channel.m_fDuration;
}

void CKHkY6HeroBase::UpdateAnimationRules(CKTimer* a_pFrame) {
    // The holder drives the animation.
    if (TestFlag(HOLD, 1)) {
        LeaveRuleSet(m_AnimationRules, a_pFrame);
        return;
    }
    if (!m_AnimationRules.m_pRows) return;
    void* pOwner = static_cast<CKHkY6Hero*>(this);
    const uint8_t ui8Selected = SelectRule(m_AnimationRules, a_pFrame);
    SetFlag(MOTION, 13, false);
    if (ui8Selected != m_AnimationRules.GetCurrent())
        m_AnimationRules.m_Machine.ChangeState(pOwner, a_pFrame, ui8Selected);
    m_AnimationRules.m_Machine.Update(pOwner, a_pFrame);
    AfterAnimationRules(a_pFrame);
}

// Placeholders until the animation lands.
void CKHkY6Hero::PlayAnimationIndex(uint16_t, float, float) {}
void CKHkY6Hero::AdvanceAnimation(float) {}
void CKHkY6Hero::FinishAnimationLoop() {}
float CKHkY6Hero::GetMatchingAnimationTime(uint16_t) const { return 0.0f; }
float CKHkY6Hero::GetAnimationRateForSpeed(float a_fDelta, uint8_t, uint32_t) const { return a_fDelta; }
void CKHkY6Hero::PlayChannelAnimation(uint8_t, int32_t, float, float) {}
void CKHkY6Hero::AdvanceChannel(uint8_t, float) {}
void CKHkY6Hero::StopSecondaryChannels() {}
float CKHkY6Hero::GetAnimationTime() const { return 0.0f; }
float CKHkY6Hero::GetAnimationDuration() const { return 0.0f; }
float CKHkY6Hero::GetTableAnimationDuration(uint16_t) const { return 0.0f; }
