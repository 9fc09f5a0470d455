// The pad of a self-led hero: actions, stick, speed class, wanted direction and speed.
#include <algorithm>

#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

void CKHkY6HeroBase::ClearPadInput(bool a_bKeepStatus17) {
    if (m_pui8PadActions && m_pGroup) std::fill_n(m_pui8PadActions, m_pGroup->GetPadActionCount(), uint8_t(0));
    m_i16StickX = m_i16StickY = 0;
    m_RawStick = m_StickDirection = {0.0f, 0.0f, 0.0f};
    m_ui8StickMagnitude = 0;
    m_ui8PadSpeedClass = 0;
    m_afAnalogValues[0] = m_afAnalogValues[1] = 0.0f;
    SetFlag(STATUS, 29, false);
    SetFlag(HOLD, 20, false);
    SetFlag(HOLD, 21, false);
    SetFlag(EXTRA, 21, false);
    SetFlag(EXTRA, 20, false);
    if (!a_bKeepStatus17) SetFlag(STATUS, 17, false);
}

// Placeholders until the pad lands.
void CKHkY6Hero::ReadPadInput() {}
void CKHkY6Hero::UpdateStick() {}
