/*
 * Runs the language screen's idle clock and its done button; both ways out raise the same flag on
 * the game manager, and the settings are committed when the page closes.
 */
#include "game/menus/CKY6MenuLanguage.h"

#include "core/objects/CKClassRegistry.h"
#include "devices/input/CKInput.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKY6MenuLanguage);

uint8_t CKY6MenuLanguage::Update(int a_iMode, uint8_t) {
    CKY6GameManager* pGame = GetGame();
    switch (a_iMode) {
        case FRAME_OPEN:
            // Opening starts the count afresh, so idle time from an earlier showing does not carry
            // over.
            m_fIdleTime = 0.0f;
            break;
        case FRAME_UPDATE: {
            m_fIdleTime += FrameTime();
            if (m_fIdleTime > kIdleLimit && pGame) pGame->m_ui32Flags2 |= CKY6GameManager::FLAG2_START_SCREEN_DONE;
            const CKInput* pInput = CKInput::Get();
            if (pInput && (pInput->GetActivityFlags() & kAnyDeviceActivity)) m_fIdleTime = 0.0f;
            break;
        }
        case FRAME_CLOSE:
            if (pGame) pGame->CommitSettings();
            break;
        default:
            break;
    }
    return GetResult();
}

void CKY6MenuLanguage::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    // Only the done button's press in phase 1 gets through; other buttons have no effect here.
    if (a_iPhase != 1 || a_ui8State != CKInterfaceButton::STATE_PRESSED || a_ui8Index != kDoneButton) return;
    if (CKY6GameManager* pGame = GetGame()) pGame->m_ui32Flags2 |= CKY6GameManager::FLAG2_START_SCREEN_DONE;
}
