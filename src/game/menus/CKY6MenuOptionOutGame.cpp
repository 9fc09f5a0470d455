/*
 * Keeps a settings edit open for as long as the option pages are in use. Update begins the edit
 * when the page is entered from elsewhere, and the buttons then restore defaults, commit or
 * cancel. The double buttons hold their own copy of the values, so ReadOptionValues has to follow
 * a change made behind them.
 */
#include "game/menus/CKY6MenuOptionOutGame.h"

#include "core/objects/CKClassRegistry.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/pages/CKInterfaceButton.h"
#include "ui/pages/CKInterfaceButtonDouble.h"

K_REGISTER_CLASS(CKY6MenuOptionOutGame);

// A sub-page missing from this list would make Update begin a new edit on the way back from it.
bool CKY6MenuOptionOutGame::IsOptionSubPage(uint8_t a_ui8Menu) {
    switch (a_ui8Menu) {
        case 27: case 29: case 31: case 37: case 38: case 39: case 40: return true;
        default: return false;
    }
}

void CKY6MenuOptionOutGame::ReadOptionValues() {
    for (CKInterfaceWidget* pWidget : m_apWidgets)
        if (pWidget && pWidget->IsKindOf(CKInterfaceButtonDouble::kClassId))
            static_cast<CKInterfaceButtonDouble*>(pWidget)->ReadOptionValue();
}

uint8_t CKY6MenuOptionOutGame::Update(int a_iMode, uint8_t a_ui8Argument) {
    if (a_iMode == FRAME_OPEN && !IsOptionSubPage(a_ui8Argument)) {
        if (CKY6GameManager* pGame = GetGame()) pGame->BeginSettingsEdit();
        ReadOptionValues();
    }
    return GetResult();
}

void CKY6MenuOptionOutGame::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_iPhase != 1 || a_ui8State != CKInterfaceButton::STATE_PRESSED) return;
    CKY6GameManager* pGame = GetGame();
    if (!pGame) return;
    switch (a_ui8Index) {
        case kGraphicsButton:
            pGame->SetNextMenu(kGraphicsMenu);
            break;
        case kDefaultsButton:
            pGame->ResetSettingsToDefault();
            ReadOptionValues();
            break;
        case kAcceptButton:
            // The edit is committed before the save is requested. The page stays open, so a new
            // edit begins at once for further changes.
            pGame->CommitSettings();
            pGame->RequestSettingsSave();
            pGame->BeginSettingsEdit();
            break;
        case kCancelButton:
            // The applied settings are restored before leaving; the target then depends on whether
            // the menu was opened in the front end or inside a game.
            pGame->ReapplySettings();
            if (pGame->GetMainState() == CKCommonGameManager::MAIN_FRONT_END)
                SetNextMenu((pGame->m_ui32Flags2 & CKY6GameManager::FLAG2_STORY_MODE) ? kGameMenu
                                                                                      : pGame->GetMainMenu());
            else
                SetNextMenu(pGame->IsEventMode() ? kContestPauseMenu : kStoryPauseMenu);
            break;
        default:
            break;
    }
}
