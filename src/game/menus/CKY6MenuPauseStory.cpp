/*
 * Handles the story pause page, where play resumes alone, as a pair or unchanged, or ends in the
 * front end. Those choices act in phase 2 of a press, while the options button acts in phase 1.
 * The manager's m_bTwoPlayers links the two halves: the buttons write it, and GetSelectedButton
 * reads it to preselect the matching one.
 */
#include "game/menus/CKY6MenuPauseStory.h"

#include "core/objects/CKClassRegistry.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKY6MenuPauseStory);

uint8_t CKY6MenuPauseStory::GetSelectedButton(int) {
    CKY6GameManager* pGame = GetGame();
    if (!pGame) return kOnePlayerButton;
    // In an event without the contest bit the one-player button is preselected even if
    // m_bTwoPlayers is set.
    if (!(pGame->m_ui32Flags2 & CKY6GameManager::FLAG2_CONTEST_MODE) && pGame->IsEventMode()) return kOnePlayerButton;
    return pGame->m_bTwoPlayers ? kTwoPlayersButton : kOnePlayerButton;
}

uint8_t CKY6MenuPauseStory::Update(int a_iMode, uint8_t) {
    // Repeated at each update, so a disabling made elsewhere does not last.
    if (a_iMode == FRAME_UPDATE)
        if (CKInterfaceWidget* pWidget = GetWidget(kTwoPlayersButton)) pWidget->SetDisabled(false);
    return GetResult();
}

void CKY6MenuPauseStory::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_ui8State != CKInterfaceButton::STATE_PRESSED) return;
    CKY6GameManager* pGame = GetGame();
    if (!pGame) return;
    if (a_iPhase == 2) {
        switch (a_ui8Index) {
            case kOnePlayerButton:
                pGame->m_bTwoPlayers = 0;
                pGame->RequestMainState(CKCommonGameManager::MAIN_PLAY);
                break;
            case kResumeButton:
                // Resuming keeps the number of players; the other two play buttons set it before
                // they ask for play.
                pGame->RequestMainState(CKCommonGameManager::MAIN_PLAY);
                break;
            case kTwoPlayersButton:
                pGame->m_bTwoPlayers = 1;
                pGame->RequestMainState(CKCommonGameManager::MAIN_PLAY);
                break;
            case kQuitButton:
                if (AskYesNo(pGame->GetManagerText(kQuitQuestionText))) pGame->ReturnToFrontEnd();
                break;
            default:
                break;
        }
    } else if (a_iPhase == 1 && a_ui8Index == kOptionsButton) {
        pGame->SetNextMenu(pGame->GetReturnMenu());
    }
}
