// Placement, ground and navigation: where a hero may stand and how it is put there.
#include "core/objects/CKYellowPages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FlatUnit;

uint8_t CKHkY6HeroBase::GetSpeedClassOfSpeed(float a_fSpeed) const {
    uint8_t ui8Class = 0;
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    for (uint8_t i = 0; i < ui8Count; ++i) {
        const CKHeroSpeedClass& c = m_pSpeedClasses[i];
        if (c.m_ui8EnabledCopy && !c.m_ui8Disabled && a_fSpeed >= c.m_afSlopeSpeeds[0]) ui8Class = i;
    }
    return ui8Class;
}

bool CKHkY6HeroBase::PlaceHero(const CVector3* a_pPosition, const CVector3* a_pHeading, bool a_bTellHolder,
                               bool a_bCheckGround, int16_t, bool a_bKeepMotionState) {
    // The ground check belongs to the locomotion's ground probe.
    if (a_bCheckGround || !a_pPosition) return false;
    if (a_bTellHolder) NotifyHolderOfRelease();
    m_Position = *a_pPosition;
    m_GroundContact1.Reset();
    m_GroundContact2.Reset();
    if (a_pHeading) FlatUnit(*a_pHeading, &m_Facing);
    m_fHeading = m_Facing.GetAngleAroundY();
    m_fSpeed = 0.0f;
    m_fVerticalSpeed = 0.0f;
    SetFlag(CONTROL, 1, WasDrawnLastFrame());
    if (!IsSelfLed()) m_PathFollower.StartAt(&m_Position);
    for (CVector3& v : m_aPushOuts) v = {0.0f, 0.0f, 0.0f};
    SetFlag(MOTION, 18, false);
    SetFlag(MOTION, 21, false);
    SetFlag(HOLD, 7, false);
    SetFlag(HOLD, 18, false);
    if (!a_bKeepMotionState) LeaveRuleSet(m_MotionRules, ClockFrame());
    SetFlag(HOLD, 15, true);
    return true;
}

// Placeholders until the placement lands.
uint8_t CKHkY6Hero::SpeedClassForSpeed(float a_fSpeed) const { return GetSpeedClassOfSpeed(a_fSpeed); }
void CKHkY6Hero::KnockBack(const CVector3&, const CVector3&) {}
bool CKHkY6Hero::ReturnToLastGround() { return false; }
