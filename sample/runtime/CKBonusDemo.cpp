/*
 * Throws bonus bursts on a timer, or at once through Burst, which leaves the clock alone. Bind
 * keeps all three pointers or none, so testing the service alone is enough.
 */
#include "sample/runtime/CKBonusDemo.h"

#include <cmath>

#include "gameplay/bonus/CKSrvBonusBase.h"

void CKBonusDemo::Bind(CKSrvBonusBase* a_pService, const CKBonusData* a_pStar, const CKBonusData* a_pCone) {
    const bool bReady = a_pService && a_pStar && a_pCone;
    m_pService = bReady ? a_pService : nullptr;
    m_apData[SHAPE_STAR] = bReady ? a_pStar : nullptr;
    m_apData[SHAPE_CONE] = bReady ? a_pCone : nullptr;
    m_fClock = 0.0f;
    m_ui32Bursts = 0;
}

void CKBonusDemo::Update(float a_fDelta) {
    if (!m_pService || !m_bAutomatic) return;
    m_fClock += a_fDelta;
    if (m_fClock < kBurstSeconds) return;
    // A long frame still throws one burst: a clock at 9 s leaves 1 s.
    m_fClock = std::fmod(m_fClock, kBurstSeconds);
    Burst();
}

uint32_t CKBonusDemo::Burst() {
    if (!m_pService) return SHAPE_COUNT;
    // The count picks both shape and heading: after three bursts, 3 % 2 gives the cone, at 2.1
    // radians.
    const uint32_t ui32Shape = m_ui32Bursts % SHAPE_COUNT;
    const float fHeading = kTurnRadians * static_cast<float>(m_ui32Bursts);
    const CVector3 centre = GetSpot();
    const CVector3 base{centre.x, centre.y + kThrowHeight, centre.z};
    const CVector3 direction{std::sin(fHeading), 0.0f, std::cos(fHeading)};
    m_pService->DistributeBonus(m_apData[ui32Shape], &base, &direction, &centre);
    ++m_ui32Bursts;
    return ui32Shape;
}
