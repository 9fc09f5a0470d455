/*
 * Handles the story's game page. Opening it rolls the current profile back to the spare copy and
 * applies its game state; each frame then keeps the two-player button enabled, and OnButton turns
 * presses into a player count, a level reload or a menu change.
 */
#include "game/menus/CKY6MenuStory.h"

#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameState.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKY6MenuStory);

uint8_t CKY6MenuStory::Update(int a_iMode, uint8_t) {
    CKY6GameManager* pGame = GetGame();
    if (a_iMode == FRAME_OPEN) {
        // Progress made since the last save or level image is dropped here.
        CKY6Player* pProfile = pGame ? pGame->m_pCurrentPlayer : nullptr;
        if (pProfile) {
            // The copy has to come before Apply, or the world would get the state that is being
            // dropped. Without a spare copy the profile's present state is applied.
            if (pGame->m_pSparePlayer) pProfile->CopyFrom(pGame->m_pSparePlayer);
            if (pProfile->m_pGameState) pProfile->m_pGameState->Apply();
        }
    } else if (a_iMode == FRAME_UPDATE) {
        if (CKInterfaceWidget* pWidget = GetWidget(kTwoPlayersButton)) pWidget->SetDisabled(false);
    }
    return GetResult();
}

void CKY6MenuStory::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_iPhase != 1 || a_ui8State != CKInterfaceButton::STATE_PRESSED) return;
    CKY6GameManager* pGame = GetGame();
    if (!pGame) return;
    switch (a_ui8Index) {
        case kOnePlayerButton:
            pGame->m_bTwoPlayers = 0;
            break;
        case kOptionsButton:
            pGame->SetNextMenu(pGame->GetReturnMenu());
            break;
        case kMainMenuButton:
        case kSecondMainMenuButton:
            if (AskYesNo(pGame->GetManagerText(kMainMenuQuestionText))) SetNextMenu(pGame->GetMainMenu());
            break;
        case kTwoPlayersButton:
            // Set before the reload, so the level already comes up with two players.
            pGame->m_bTwoPlayers = 1;
            pGame->ReloadCurrentLevel();
            break;
        default:
            break;
    }
}
