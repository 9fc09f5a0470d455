/*
 * Adds up frame time while the notice is open, asks for the main menu when it may end, and hides
 * the pointers at each call.
 */
#include "game/menus/CKY6MenuNunchuk.h"

#include "core/objects/CKClassRegistry.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/2d/CObject2dBase.h"

K_REGISTER_CLASS(CKY6MenuNunchuk);

uint8_t CKY6MenuNunchuk::Update(int a_iMode, uint8_t) {
    CKY6GameManager* pGame = GetGame();
    if (a_iMode == FRAME_OPEN) {
        m_fTime = 0.0f;
    } else if (a_iMode == FRAME_UPDATE) {
        // At 0.5 s a press does nothing, at 2 s it ends the notice, and from 5 s no input is
        // needed. The time is added after this test, so the first update tests 0.
        if (m_fTime >= kMinimumTime &&
            (m_fTime >= kShownTime || IsMessageFlagSet(kCommitFlag) || IsJustPressed(kValidateCommand)) && pGame)
            SetNextMenu(pGame->GetMainMenu());
        m_fTime += FrameTime();
    }
    if (pGame)
        for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer)
            if (CObject2dBase* pSprite = pGame->GetPointerSprite(iPlayer)) pSprite->Hide();
    return GetResult();
}
