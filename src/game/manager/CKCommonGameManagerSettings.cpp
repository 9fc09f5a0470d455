// The common layer's part of the settings: pads, gamma, display mode and multisampling,
// and what the pages' widgets edit and start through the manager.
#include <cstring>

#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGameStructure.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputPad.h"
#include "game/manager/CKCommonGameManager.h"
#include "game/structure/CKY6Player.h"
#include "graphics/CKGraphic.h"
#include "graphics/interfaces/CKDisplayInterface.h"
#include "ui/pages/CKInterfaceButtonDouble.h"
#include "ui/pages/CKMenuBase.h"

// Carries settings blocks to the pads, the display and the graphics device, and writes back into
// the block what the devices accepted, so that it describes the real state. The pages work on
// m_EditedSettings, which the reset methods fill with defaults and the widgets read, replace or
// step through; the apply overloads without a block use it too. m_AppliedSettings serves to find
// the players who lose a controller when a pad is removed. Each change of a pad is followed by
// SelectPlayerScheme, which keeps the players' bindings in step with their controllers.
void CKCommonGameManager::ApplySettingsBlock(SSettingsBlock* a_pBlock, bool) {
    CKInput* pInput = CKInput::Get();
    // Settings read back at start-up bring their own pads.
    if (GetMainState() == MAIN_STARTUP && m_i32SavedLanguage != -1 && pInput) {
        SelectInputScheme(3);
        SelectPlayerScheme(0, a_pBlock->m_aaui8PadGuid[0], true);
        SelectPlayerScheme(1, a_pBlock->m_aaui8PadGuid[1], true);
    }
    CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay();
    // The block holds gamma with 0.5 as its neutral value: 0.5 + 0.5 sets 1.0 on the display.
    // Where gamma cannot be set, the block goes back to 0.5 so that it does not promise another
    // value.
    if (pDisplay && pDisplay->CanSetGamma())
        pDisplay->SetGamma(a_pBlock->m_fGamma + 0.5f);
    else
        a_pBlock->m_fGamma = 0.5f;
    CKGraphic* pGraphic = CKGraphic::Get();
    // With no current video mode (-1) the whole mode section is skipped, and the block keeps its
    // size and depth.
    if (pGraphic && pGraphic->GetCurrentVideoMode() != -1) {
        int32_t i32Found = -1;
        // Width, height and depth must all match. The search goes downwards and stops at the first
        // match, so of two equal modes the one with the higher index is taken.
        for (int32_t i = pGraphic->GetLastVideoModeIndex() - 1; i >= 0 && i32Found < 0; --i) {
            int32_t i32Width = 0, i32Height = 0, i32Depth = 0;
            if (pGraphic->GetVideoModeInfo(i, &i32Width, &i32Height, &i32Depth) && i32Width == a_pBlock->m_i32Width &&
                i32Height == a_pBlock->m_i32Height && i32Depth == a_pBlock->m_i32Depth)
                i32Found = i;
        }
        if (i32Found >= 0) {
            m_i32DisplayMode = i32Found;
        } else {
            // The mode is gone: the block follows the default one.
            m_i32DisplayMode = m_i32DefaultDisplayMode;
            pGraphic->GetVideoModeInfo(m_i32DisplayMode, &a_pBlock->m_i32Width, &a_pBlock->m_i32Height,
                                       &a_pBlock->m_i32Depth);
        }
        pGraphic->SetVideoMode(m_i32DisplayMode);
    }
    ApplyEditedMultiSampling(a_pBlock);
    ApplyPadAssignment(a_pBlock);
}

void CKCommonGameManager::ApplyEditedMultiSampling() { ApplyEditedMultiSampling(&m_EditedSettings); }

// Brings the level into the device's range before setting it: with 4 levels a stored 6 becomes 3.
// If the device refuses the level, the block records 0.
void CKCommonGameManager::ApplyEditedMultiSampling(SSettingsBlock* a_pBlock) {
    CKGraphic* pGraphic = CKGraphic::Get();
    if (!pGraphic) return;
    const uint32_t ui32Levels = pGraphic->GetMultiSampleLevelCount();
    // Must come before the upper limit: cast to unsigned, -1 would be huge and would end up as the
    // highest level instead of 0.
    if (a_pBlock->m_i32MultiSample < 0) a_pBlock->m_i32MultiSample = 0;
    if (ui32Levels > 0 && static_cast<uint32_t>(a_pBlock->m_i32MultiSample) >= ui32Levels)
        a_pBlock->m_i32MultiSample = static_cast<int32_t>(ui32Levels - 1);
    if (!pGraphic->SetMultiSampling(1, static_cast<uint32_t>(a_pBlock->m_i32MultiSample)))
        a_pBlock->m_i32MultiSample = 0;
}

void CKCommonGameManager::ApplyPadAssignment() { ApplyPadAssignment(&m_EditedSettings); }

// Settles pad 0 first and pad 1 after it, which also makes a swap work. With A on pad 0, B on pad
// 1 and a block asking for B and A, pad 1 is released, pad 0 takes B, and pad 1 then differs from
// A and takes it.
void CKCommonGameManager::ApplyPadAssignment(SSettingsBlock* a_pBlock) {
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    uint8_t(&aaGuid)[2][SSettingsBlock::kGuidSize] = a_pBlock->m_aaui8PadGuid;
    if (!CKInputPad::GuidEquals(pInput->GetPadGuid(0), aaGuid[0])) {
        // A controller serves one pad at a time.
        if (CKInputPad::GuidEquals(pInput->GetPadGuid(1), aaGuid[0])) pInput->AssignPad(1, 0);
        pInput->AssignPadByGuid(0, aaGuid[0]);
    }
    SelectPlayerScheme(0, aaGuid[0], true);
    if (!CKInputPad::GuidEquals(pInput->GetPadGuid(1), aaGuid[1])) pInput->AssignPadByGuid(1, aaGuid[1]);
    SelectPlayerScheme(1, aaGuid[1], true);
    // Read back because a wanted controller may not be there: the block then names what each pad
    // really holds.
    std::memcpy(aaGuid[0], pInput->GetPadGuid(0), SSettingsBlock::kGuidSize);
    std::memcpy(aaGuid[1], pInput->GetPadGuid(1), SSettingsBlock::kGuidSize);
    // Comes last, when both pads are settled, so that no state from the former assignment is taken
    // for input from the new one.
    pInput->ClearAllStates();
}

void CKCommonGameManager::SelectPlayerScheme(int a_iPlayer, const uint8_t* a_pPadGuid, bool a_bApplying) {
    // Scheme 3 is for settings being applied, scheme 1 for a reset. For a player without a
    // controller, scheme 0 is then laid over it; SelectControlScheme limits that one to the
    // buttons and directions the pad reports.
    SelectControlScheme(a_iPlayer, a_bApplying ? 3 : 1);
    if (CKInputPad::IsNullGuid(a_pPadGuid)) SelectControlScheme(a_iPlayer, 0);
}

void CKCommonGameManager::SelectInputScheme(int32_t a_i32Scheme) {
    if (CKInput* pInput = CKInput::Get()) pInput->SetControlScheme(a_i32Scheme);
}

void CKCommonGameManager::OnPadRemoved(const CKInputPad* a_pPad) {
    CKInput* pInput = CKInput::Get();
    if (!pInput || !a_pPad) return;
    // Kept aside: unbinding the pad's slot clears the pad's own.
    uint8_t aui8Guid[SSettingsBlock::kGuidSize];
    std::memcpy(aui8Guid, a_pPad->GetControllerGuid(), sizeof(aui8Guid));
    const uint8_t* pGuid = aui8Guid;
    // A null identifier would match each player who has no controller, so it must not reach the
    // comparisons below.
    if (CKInputPad::IsNullGuid(pGuid)) return;
    // Whose pad it was, before the base forgets it.
    bool abTold[kMaxPads] = {};
    for (int iPlayer = 0; iPlayer < kMaxPads; ++iPlayer)
        abTold[iPlayer] = CKInputPad::GuidEquals(GetPlayerPadGuid(iPlayer), pGuid);
    CKGameManagerBase::OnPadRemoved(a_pPad);
    for (int iPlayer = 0; iPlayer < kMaxPads; ++iPlayer) {
        const uint8_t* pApplied = m_AppliedSettings.m_aaui8PadGuid[iPlayer];
        // The base has dealt with its own record; this looks at the applied settings, which may
        // name the controller for another player. That player's pad is released and the scheme
        // selected again.
        if (!CKInputPad::GuidEquals(pApplied, pGuid)) continue;
        pInput->AssignPad(static_cast<uint32_t>(iPlayer), 0);
        SelectPlayerScheme(iPlayer, pApplied, true);
        abTold[iPlayer] = true;
    }
    // Done after both pads are settled, so that the widgets read the final assignment.
    for (int iPlayer = 0; iPlayer < kMaxPads; ++iPlayer)
        if (abTold[iPlayer]) ShowPadChoices(iPlayer);
}

// Lets the pad buttons on visible pages read their value again. Each player has a button kind of
// his own, so the other player's button is left alone; without a menu table the loop does not run.
void CKCommonGameManager::ShowPadChoices(int a_iPlayer) {
    const uint8_t ui8Kind = a_iPlayer == 0 ? CKInterfaceButtonDouble::KIND_PAD1 : CKInterfaceButtonDouble::KIND_PAD2;
    CKMenuBase** ppMenus = GetMenuTable();
    for (int i = ppMenus ? GetMenuCount() - 1 : -1; i >= 0; --i) {
        CKMenuBase* pPage = ppMenus[i];
        if (!pPage || !pPage->IsVisible()) continue;
        for (CKInterfaceWidget* pWidget : pPage->m_apWidgets) {
            auto* pButton = dynamic_cast<CKInterfaceButtonDouble*>(pWidget);
            if (pButton && pButton->HasItems() && pButton->GetKind() == ui8Kind) pButton->ReadOptionValue();
        }
    }
}

void CKCommonGameManager::ResetPadSettings() {
    ResetPlayerControls(0);
    ResetPlayerControls(1);
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    // The pads are listed anew first, because the choice counts below depend on it.
    pInput->EnumeratePads();
    // Choice 0 means no controller, so a count of 3 stands for two of them: player 0 gets choice 1
    // and player 1 choice 2. With a count of 2 only player 0 is assigned, and pad 1 keeps what it
    // had.
    if (pInput->GetPadChoiceCount() > 1) pInput->AssignPad(0, 1);
    if (pInput->GetPadChoiceCount() > 2) pInput->AssignPad(1, 2);
    std::memcpy(m_EditedSettings.m_aaui8PadGuid[0], pInput->GetPadGuid(0), SSettingsBlock::kGuidSize);
    std::memcpy(m_EditedSettings.m_aaui8PadGuid[1], pInput->GetPadGuid(1), SSettingsBlock::kGuidSize);
    SelectInputScheme(1);
    SelectPlayerScheme(0, m_EditedSettings.m_aaui8PadGuid[0], false);
    SelectPlayerScheme(1, m_EditedSettings.m_aaui8PadGuid[1], false);
}

void CKCommonGameManager::ResetDisplaySettings() {
    m_EditedSettings.m_fGamma = 0.5f;
    m_EditedSettings.m_i32MultiSample = 0;
    CKGraphic* pGraphic = CKGraphic::Get();
    // 0xFFFF marks a default mode that is not known yet. The first reset takes the current mode as
    // the default, and later resets return to it even if the player has changed the mode since.
    if (m_i32DefaultDisplayMode == 0xFFFF) m_i32DefaultDisplayMode = pGraphic ? pGraphic->GetCurrentVideoMode() : -1;
    m_i32DisplayMode = m_i32DefaultDisplayMode;
    // Copies the mode's size and depth into the edited block, because ApplySettingsBlock finds a
    // mode by these values and not by its index.
    if (m_i32DisplayMode != -1 && pGraphic)
        pGraphic->GetVideoModeInfo(m_i32DisplayMode, &m_EditedSettings.m_i32Width, &m_EditedSettings.m_i32Height,
                                   &m_EditedSettings.m_i32Depth);
}

void CKCommonGameManager::ResetEditedSettings(bool a_bWithLanguage) {
    ResetPadSettings();
    ResetDisplaySettings();
    CKGameManagerBase::ResetEditedSettings(a_bWithLanguage);
}

// ------------------------------------------------------------------ what the widgets use

void CKCommonGameManager::EnterSpawnPoint(CKObject* a_pSpawnPoint) {
    // A null spawn point means a fresh start of the current level. The profile's state is applied
    // before the reload, so that the level comes up with it.
    if (!a_pSpawnPoint) {
        // The level starts again from the profile's progress.
        if (m_pCurrentPlayer && m_pCurrentPlayer->m_pGameState) m_pCurrentPlayer->m_pGameState->Apply();
        ReloadCurrentLevel();
        return;
    }
    auto* pSpawnPoint = dynamic_cast<CKGameSpawnPoint*>(a_pSpawnPoint);
    if (!pSpawnPoint) return;
    // Within the current level only the current spawn point is moved and nothing is loaded; a
    // point of another level, or of none, goes through GoToSpawnPoint.
    if (pSpawnPoint->m_pGameLevel && pSpawnPoint->m_pGameLevel->m_i32LevelNumber == GetCurrentLevelNumber()) {
        if (m_pGameStructure) m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
        return;
    }
    GoToSpawnPoint(pSpawnPoint);
}

bool CKCommonGameManager::GetEditedSettings(uint8_t a_aui8Block[kSettingsBlockSize]) {
    // Ties the size the widgets use to the size of the stored form, so that a change to one of
    // them alone stops the build.
    static_assert(kSettingsBlockSize == SSettingsBlock::kSize);
    m_EditedSettings.Write(a_aui8Block);
    return true;
}

// Replaces the whole edited block but touches no device; the apply methods do that.
void CKCommonGameManager::SetEditedSettings(const uint8_t a_aui8Block[kSettingsBlockSize]) {
    m_EditedSettings.Read(a_aui8Block);
}

bool CKCommonGameManager::GetDisplayModeSize(int32_t a_i32Mode, int32_t* a_pi32Width, int32_t* a_pi32Height) {
    CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic();
    // The depth is asked for only because the call needs a place for it, and is then dropped.
    int32_t i32Depth = 0;
    return pGraphic && pGraphic->GetVideoModeInfo(a_i32Mode, a_pi32Width, a_pi32Height, &i32Depth);
}

uint32_t CKCommonGameManager::GetMultiSampleLevelCount() {
    CKGraphic* pGraphic = CKGraphic::Get();
    return pGraphic ? pGraphic->GetMultiSampleLevelCount() : 0;
}

void CKCommonGameManager::StepPadChoice(int a_iPlayer, bool a_bBackward) {
    // Any number above 0 means the second player, so 1 - iPlayer is always the other one, whose
    // choice is handed over as well.
    const int iPlayer = a_iPlayer > 0 ? 1 : 0;
    CyclePad(m_EditedSettings.m_aaui8PadGuid[iPlayer], m_EditedSettings.m_aaui8PadGuid[1 - iPlayer], a_bBackward);
}

// The opposite way to ApplyPadAssignment: the controller the pad holds now replaces the edited
// choice. Without an input manager the choice stays as it is.
void CKCommonGameManager::ReadPadChoice(int a_iPlayer) {
    const int iPlayer = a_iPlayer > 0 ? 1 : 0;
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    std::memcpy(m_EditedSettings.m_aaui8PadGuid[iPlayer], pInput->GetPadGuid(static_cast<uint32_t>(iPlayer)),
                SSettingsBlock::kGuidSize);
}

CKObject* CKCommonGameManager::GetSpeakerModeText(int32_t a_i32Index) {
    // The texts follow the speaker table's order (its entries 2 and 3 are swapped).
    if (!m_pTexts || a_i32Index < 0 || a_i32Index >= SSettingsBlock::kSpeakerCount) return nullptr;
    const uint32_t ui32Text = static_cast<uint32_t>(kSpeakerTable[a_i32Index]);
    // Without a text array the object holds a single text, which then serves for each valid index.
    // With an array, a table entry beyond its count gives null.
    if (!m_pTexts->m_ppTexts) return m_pTexts->m_pSingleText;
    return ui32Text < m_pTexts->m_ui32Count ? m_pTexts->m_ppTexts[ui32Text] : nullptr;
}
