/*
 * Recolours the whole crowd at Bind and again whenever the step moves on; clones keep their tint
 * in between.
 */
#include "sample/runtime/CKCrowdDemo.h"

#include "graphics/render/CCloneManager.h"

void CKCrowdDemo::Bind(CCloneManager* a_pManager) {
    m_pManager = a_pManager && a_pManager->GetTeam() ? a_pManager : nullptr;
    m_ui32Step = 0;
    m_fClock = 0.0f;
    Tint();
}

void CKCrowdDemo::Update(float a_fDelta) {
    if (!m_pManager || !(a_fDelta > 0.0f)) return;
    m_fClock += a_fDelta;
    if (m_fClock < kStepSeconds) return;
    // The surplus carries over: 1.6 s leaves 0.1 s, and a long frame's extra steps follow one per
    // Update.
    m_fClock -= kStepSeconds;
    m_ui32Step = (m_ui32Step + 1) % kPaletteSize;
    Tint();
}

// The shirt is the figure's last untextured material: the one an untextured tint takes.
void CKCrowdDemo::Tint() {
    if (!m_pManager) return;
    for (int32_t i = 0; i < m_pManager->GetCloneCount(); ++i)
        m_pManager->SetCloneElement(m_pManager->GetClone(i), nullptr, kPalette[ColourOf(i)]);
}
