/*
 * Turns presses on the main menu's buttons into mode bits in the manager's m_ui32Flags2, which
 * other pages read, such as the load/save page in GetMode. Opening the page and each handled press
 * start with ResetPlayers, so a mode is built up from cleared bits. The video button works across
 * both entry points: OnButton locks the page while the video runs, and Update notices its end,
 * brings the menu video back and unlocks.
 */
#include "game/menus/CKY6MenuMain.h"

#include "core/objects/CKClassRegistry.h"
#include "devices/input/CKInput.h"
#include "devices/video/CKVideo.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/structure/CKY6Player.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKY6MenuMain);

// Searches the button's states from the highest index down and returns the first video set, so a
// lower state counts only when no higher one has a video. The class test must stay ahead of the
// static_cast, which checks nothing itself.
CKVideo* CKY6MenuMain::GetButtonVideo(uint32_t a_ui32Widget) const {
    CKInterfaceWidget* pWidget = GetWidget(a_ui32Widget);
    if (!pWidget || !pWidget->IsKindOf(CKInterfaceButton::kClassId)) return nullptr;
    auto* pButton = static_cast<CKInterfaceButton*>(pWidget);
    for (int iState = CKInterfaceButton::kStateCount; iState-- > 0;)
        for (const CKButtonStateRecord::SVideo& rVideo : pButton->m_aStates[iState].m_Videos)
            if (rVideo.m_pVideo) return rVideo.m_pVideo;
    return nullptr;
}

uint8_t CKY6MenuMain::Update(int a_iMode, uint8_t) {
    CKY6GameManager* pGame = GetGame();
    if (a_iMode == FRAME_OPEN) {
        ResetPlayers(pGame);
        if (pGame) pGame->m_i32LevelChange = 0;
    } else if (a_iMode == FRAME_UPDATE) {
        CKVideo* pVideo = GetButtonVideo(kVideoButton);
        // A null video counts as not playing, so Stop is reached only with a valid pointer, and a
        // locked page whose video is missing gets unlocked. After Stop, the unlocking waits for an
        // update that finds the video no longer playing.
        if (IsVideoPlaying(pVideo)) {
            if (pGame && pGame->IsFlashMenuInputActive()) pVideo->Stop();
        } else if (m_ui32Flags & FLAG_INPUT_LOCKED) {
            // The button's video is over: the menu video comes back and the page listens again.
            PlayBackgroundVideo();
            m_ui32Flags &= ~FLAG_INPUT_LOCKED;
        }
    }
    return GetResult();
}

void CKY6MenuMain::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_iPhase != 1 || a_ui8State != CKInterfaceButton::STATE_PRESSED) return;
    CKY6GameManager* pGame = GetGame();
    if (!pGame) return;
    // Has to come before the switch: it clears the story, contest and slot bits that the cases
    // then set.
    ResetPlayers(pGame);
    uint32_t& rFlags = pGame->m_ui32Flags2;
    switch (a_ui8Index) {
        case 0:
            rFlags |= CKY6GameManager::FLAG2_STORY_MODE | CKY6GameManager::FLAG2_SLOTS_EMPTY;
            if (CKY6Player* pProfile = pGame->m_pCurrentPlayer) {
                // The profile is emptied before the structure takes it over, and both happen
                // before NewGame, so the new game does not start from the old progress.
                pProfile->Reset();
                if (auto* pStructure = dynamic_cast<CKY6GameStructure*>(pGame->m_pGameStructure))
                    pStructure->ApplyProfile(pProfile);
            }
            pGame->NewGame();
            pGame->RequestSave(1, 0);
            break;
        case 1:
            // The load/save page opens in load mode.
            rFlags |= CKY6GameManager::FLAG2_STORY_MODE | CKY6GameManager::FLAG2_LOAD_FROM_MENUS |
                      CKY6GameManager::FLAG2_SLOTS_USED;
            break;
        case 2:
            pGame->SetNextMenu(pGame->GetReturnMenu());
            break;
        case 3:
            rFlags &= ~CKY6GameManager::FLAG2_STORY_MODE;
            rFlags |= CKY6GameManager::FLAG2_CONTEST_MODE;
            break;
        case 4:
        case 5:
            rFlags &= ~CKY6GameManager::FLAG2_STORY_MODE;
            break;
        case kVideoButton:
            rFlags &= ~CKY6GameManager::FLAG2_STORY_MODE;
            // The page is locked only if the button's video is already playing when the press
            // arrives; otherwise the background video carries on.
            if (IsVideoPlaying(GetButtonVideo(kVideoButton))) {
                // The page stays locked until the button's video is over.
                StopBackgroundVideo();
                m_ui32Flags |= FLAG_INPUT_LOCKED;
                // Wipes the press that started the video from the input states before Update asks
                // whether menu input should stop it.
                if (CKInput* pInput = CKInput::Get()) pInput->ClearAllStates();
            }
            break;
        case 7:
            if (AskYesNo(pGame->GetManagerText(kQuitQuestionText))) pGame->OnWindowClose();
            break;
        default:
            break;
    }
}
