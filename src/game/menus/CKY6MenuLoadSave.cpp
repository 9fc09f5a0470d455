/*
 * Runs the page where a profile slot is picked for a new game, a load or a save. GetMode derives
 * the purpose from the manager's flags, and OnOpen uses it to decide which slot buttons can be
 * used. From then on m_i32Selected drives the page: OnButton moves it, RefreshSummary draws the
 * profile it points at, and a press or the slot command copies it to the manager's current slot.
 * Step runs on each frame update, firing a delayed trigger and naming the next page once the movie
 * raises its commit flag. Slot profiles are read through UsedSlot, so an index without a used slot
 * is harmless.
 */
#include "game/menus/CKY6MenuLoadSave.h"

#include <cstdio>

#include "core/loc/CKLocText.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGameStructure.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKY6MenuLoadSave);

namespace {

// The spawn point's linked object names it: a localised text, when there is one.
CKLocText* NameOf(const CKGameSpawnPoint* a_pSpawnPoint) {
    // The cast gives null for a missing link and for a linked object of another class alike;
    // ShowProfile then falls back to kNoNameText.
    return a_pSpawnPoint ? dynamic_cast<CKLocText*>(a_pSpawnPoint->m_pLinkedObject) : nullptr;
}

}  // namespace

// The flags are read again at each call, so the mode follows the manager while the page is open.
// If several slot bits are set the first test wins: empty slots before used ones, used ones before
// all.
CKY6MenuLoadSave::EMode CKY6MenuLoadSave::GetMode() const {
    const CKY6GameManager* pGame = GetGame();
    const uint32_t ui32Flags = pGame ? pGame->m_ui32Flags2 : 0;
    if (ui32Flags & CKY6GameManager::FLAG2_SLOTS_EMPTY) return MODE_NEW_GAME;
    if (ui32Flags & CKY6GameManager::FLAG2_SLOTS_USED) return MODE_LOAD;
    if (ui32Flags & CKY6GameManager::FLAG2_SLOTS_ALL) return MODE_SAVE;
    return MODE_NONE;
}

// Accepts any index: kNoSelection (255) fails the range test and gives null, which is how "nothing
// selected" ends in an empty summary.
CKY6Player* CKY6MenuLoadSave::UsedSlot(int32_t a_i32Slot) const {
    const CKY6GameManager* pGame = GetGame();
    if (!pGame || a_i32Slot < 0 || a_i32Slot >= kSlotCount) return nullptr;
    CKY6Player* pProfile = pGame->m_pSlotPlayers[a_i32Slot];
    return pProfile && pProfile->m_bSlotInUse ? pProfile : nullptr;
}

uint8_t CKY6MenuLoadSave::Update(int a_iMode, uint8_t) {
    if (a_iMode == FRAME_OPEN)
        OnOpen();
    else if (a_iMode == FRAME_UPDATE)
        Step();
    return GetResult();
}

void CKY6MenuLoadSave::OnOpen() {
    // Slot 0 counts as selected before any button event arrives, so the RefreshSummary call below
    // has a slot to show.
    m_i32Selected = 0;
    m_bChoice2 = m_bSlotAction = m_bBack = m_bTriggerPending = 0;
    const EMode eMode = GetMode();
    if (eMode != MODE_NONE) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            CKInterfaceWidget* pWidget = GetWidget(static_cast<uint32_t>(i));
            if (!pWidget) continue;
            const bool bInUse = UsedSlot(i) != nullptr;
            // With slots 0 and 2 in use, a new game leaves 1, 3 and 4 enabled, a load leaves 0 and
            // 2, and a save leaves all five.
            pWidget->SetDisabled(eMode == MODE_NEW_GAME ? bInUse : eMode == MODE_LOAD ? !bInUse : false);
        }
    }
    ShowLink(LINK_LOAD_ONLY, eMode == MODE_LOAD);
    ShowLink(LINK_NOT_LOAD, eMode != MODE_LOAD);
    RefreshSummary();
    if (CTextBox2d* pTitle = GetLinkTextBox(LINK_TITLE)) {
        // The title the data gives is kept before the page first changes it.
        if (!m_pTitleText) m_pTitleText = pTitle->GetLocText();
        if (eMode == MODE_LOAD)
            pTitle->SetText("");
        else
            pTitle->SetLocText(m_pTitleText);
    }
}

void CKY6MenuLoadSave::Step() {
    CKY6GameManager* pGame = GetGame();
    // While a trigger waits, the slot command is not looked at. A page without a movie has no
    // transition to wait for and triggers at the next update.
    if (m_bTriggerPending) {
        if (!m_pFlashUI || m_pFlashUI->GetOpenState() != CKFlashUI::STATE_TRANSITION) {
            TriggerNow();
            m_bTriggerPending = 0;
        }
    } else if (pGame && GetMode() != MODE_LOAD && IsJustPressed(kSlotCommand) && UsedSlot(m_i32Selected)) {
        // The command can come without a press of the slot's button, so the current slot is
        // written here too, from the selection.
        m_bSlotAction = 1;
        pGame->m_i32CurrentSlot = m_i32Selected;
    }
    if (pGame && IsMessageFlagSet(kCommitFlag)) {
        // Play is tested first: during play the rest menu follows even when the way back was
        // taken, and m_bBack matters only outside play.
        const uint8_t ui8Next = pGame->GetMainState() == CKCommonGameManager::MAIN_PLAY ? kRestMenu
                                : m_bBack                                             ? pGame->GetMainMenu()
                                                                                      : kStoryMenu;
        pGame->SetNextMenu(ui8Next);
    }
}

void CKY6MenuLoadSave::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_iPhase != 1) return;
    // A disabled button still moves the selection, so in new game mode the player can read the
    // profile in a used slot without being able to choose it.
    if (a_ui8State == CKInterfaceButton::STATE_SELECTED || a_ui8State == CKInterfaceButton::STATE_DISABLED_SELECTED) {
        m_i32Selected = a_ui8Index < kSlotCount ? a_ui8Index : kNoSelection;
        RefreshSummary();
    } else if (a_ui8State == CKInterfaceButton::STATE_PRESSED) {
        if (a_ui8Index < kSlotCount) {
            m_i32Selected = a_ui8Index;
            if (CKY6GameManager* pGame = GetGame()) pGame->m_i32CurrentSlot = a_ui8Index;
        } else {
            // The way back leaves the manager's current slot as it was; only the page's own
            // selection is dropped.
            m_bBack = 1;
            m_i32Selected = kNoSelection;
        }
    }
}

void CKY6MenuLoadSave::RefreshSummary() {
    if (const CKY6Player* pProfile = UsedSlot(m_i32Selected)) {
        ShowProfile(*pProfile);
        return;
    }
    // The loop covers links 0 to 10 and stops before LINK_TITLE (11), so the title and the two
    // mode links are not overwritten.
    for (uint32_t i = 0; i < kSummaryLinks; ++i) SetLinkString(i, kEmptySummary);
}

// Writes each of the eleven summary links, so nothing of the slot shown before stays on the page.
// A link added to the summary has to be filled here and counted in kSummaryLinks.
void CKY6MenuLoadSave::ShowProfile(const CKY6Player& a_Profile) {
    const CKGameState* pState = a_Profile.m_pGameState;
    // Without a spawn point of its own the game goes on where the game's first state starts.
    const CKGameSpawnPoint* pSpawn = pState ? pState->m_pSpawnPoint : nullptr;
    const CKY6GameManager* pGame = GetGame();
    if (!pSpawn && pGame && pGame->m_ui32GameStateCount && pGame->m_pGameStates && pGame->m_pGameStates[0])
        pSpawn = pGame->m_pGameStates[0]->m_pSpawnPoint;
    if (!SetLinkText(LINK_LOCATION, NameOf(pSpawn))) SetLinkString(LINK_LOCATION, kNoNameText);

    char szText[64];
    const uint32_t ui32Done = pState ? pState->CountCompletedModules() : 0;
    const uint32_t ui32Total =
        pState && pState->m_pGameStructure ? pState->m_pGameStructure->CountScoredModules() : 0;
    // Nothing to finish counts as nothing done.
    const float fCompletion = ui32Total ? 100.0f * static_cast<float>(ui32Done) / static_cast<float>(ui32Total) : 0.0f;
    // Rounded to a whole number, not cut: 2 modules done of 3 give 66.67 and show as "67/100".
    std::snprintf(szText, sizeof(szText), "%.0f/100", static_cast<double>(fCompletion));
    SetLinkString(LINK_COMPLETION, szText);

    // The play time is in seconds, and fractions are cut. For 3725.9 the hours are 3725 / 3600 =
    // 1, the minutes 125 / 60 = 2 and the seconds 5, shown as "1 : 2 : 5" without leading zeros.
    const float fTime = a_Profile.m_fPlayTime;
    const int iHours = static_cast<int>(fTime) / 3600;
    const int iMinutes = static_cast<int>(fTime - 3600.0f * static_cast<float>(iHours)) / 60;
    const int iSeconds = static_cast<int>(fTime - 3600.0f * static_cast<float>(iHours) - 60.0f * static_cast<float>(iMinutes));
    std::snprintf(szText, sizeof(szText), "%d : %d : %d", iHours, iMinutes, iSeconds);
    SetLinkString(LINK_PLAY_TIME, szText);

    auto number = [&](uint32_t a_ui32Link, int32_t a_i32Value) {
        std::snprintf(szText, sizeof(szText), "%d", static_cast<int>(a_i32Value));
        SetLinkString(a_ui32Link, szText);
    };
    number(LINK_COINS, a_Profile.m_i32Coins);
    number(LINK_COINS_TOTAL, a_Profile.m_i32CoinsTotal);
    number(LINK_ENEMIES, a_Profile.m_i32EnemiesBeaten);
    int32_t i32Freed = 0, i32Total = 0;
    a_Profile.CountProgress(&i32Freed, &i32Total);
    std::snprintf(szText, sizeof(szText), "%d / %d ", static_cast<int>(i32Freed), static_cast<int>(i32Total));
    SetLinkString(LINK_BIRDS, szText);
    number(LINK_BEST, a_Profile.m_i32Best);
    number(LINK_SKILL_B, a_Profile.GetSkillB());
    number(LINK_SKILL_A, a_Profile.GetSkillA());
    number(LINK_START_LIVES, a_Profile.m_ui8StartLives);
}

// During play this only raises a flag, and Step fires the element in a later frame update; in the
// other states the element fires within this call.
void CKY6MenuLoadSave::TriggerElement() {
    CKY6GameManager* pGame = GetGame();
    if (pGame && pGame->GetMainState() == CKCommonGameManager::MAIN_PLAY)
        m_bTriggerPending = 1;
    else
        TriggerNow();
}

void CKY6MenuLoadSave::TriggerNow() {
    if (HasElement(0)) GetElements()[0]->Trigger();
}
