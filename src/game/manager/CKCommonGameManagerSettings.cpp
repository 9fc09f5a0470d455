// The common layer's part of the settings: pads, gamma, display mode and multisampling.
#include <cstring>

#include "core/interfaces/CKDisplayInterface.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKInputPad.h"
#include "game/manager/CKCommonGameManager.h"
#include "graphics/CKGraphic.h"

namespace {
CKInput* SettingsInput() { return dynamic_cast<CKInput*>(CKYellowPages::GetInput()); }
CKGraphic* Graphic() { return dynamic_cast<CKGraphic*>(CKYellowPages::GetGraphic()); }
}  // namespace

void CKCommonGameManager::ApplySettingsBlock(SSettingsBlock* a_pBlock, bool) {
    CKInput* pInput = SettingsInput();
    // Settings read back at start-up bring their own pads.
    if (GetMainState() == MAIN_STARTUP && m_i32SavedLanguage != -1 && pInput) {
        SelectInputScheme(3);
        SelectPlayerScheme(0, a_pBlock->m_aaui8PadGuid[0], true);
        SelectPlayerScheme(1, a_pBlock->m_aaui8PadGuid[1], true);
    }
    CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay();
    if (pDisplay && pDisplay->CanSetGamma())
        pDisplay->SetGamma(a_pBlock->m_fGamma + 0.5f);
    else
        a_pBlock->m_fGamma = 0.5f;
    CKGraphic* pGraphic = Graphic();
    if (pGraphic && pGraphic->GetCurrentVideoMode() != -1) {
        int32_t i32Found = -1;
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

void CKCommonGameManager::ApplyEditedMultiSampling(SSettingsBlock* a_pBlock) {
    CKGraphic* pGraphic = Graphic();
    if (!pGraphic) return;
    const uint32_t ui32Levels = pGraphic->GetMultiSampleLevelCount();
    if (a_pBlock->m_i32MultiSample < 0) a_pBlock->m_i32MultiSample = 0;
    if (ui32Levels > 0 && static_cast<uint32_t>(a_pBlock->m_i32MultiSample) >= ui32Levels)
        a_pBlock->m_i32MultiSample = static_cast<int32_t>(ui32Levels - 1);
    if (!pGraphic->SetMultiSampling(1, static_cast<uint32_t>(a_pBlock->m_i32MultiSample)))
        a_pBlock->m_i32MultiSample = 0;
}

void CKCommonGameManager::ApplyPadAssignment() { ApplyPadAssignment(&m_EditedSettings); }

void CKCommonGameManager::ApplyPadAssignment(SSettingsBlock* a_pBlock) {
    CKInput* pInput = SettingsInput();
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
    std::memcpy(aaGuid[0], pInput->GetPadGuid(0), SSettingsBlock::kGuidSize);
    std::memcpy(aaGuid[1], pInput->GetPadGuid(1), SSettingsBlock::kGuidSize);
    pInput->ClearAllStates();
}

void CKCommonGameManager::SelectPlayerScheme(int a_iPlayer, const uint8_t* a_pPadGuid, bool a_bApplying) {
    SelectControlScheme(a_iPlayer, a_bApplying ? 3 : 1);
    if (CKInputPad::IsNullGuid(a_pPadGuid)) SelectControlScheme(a_iPlayer, 0);
}

// The control schemes belong to the manager's action map, which brings the bindings of
// each scheme; until it comes, the input data's own scheme stays in force (switching to a
// scheme the data does not fill would leave the player without controls).
void CKCommonGameManager::SelectInputScheme(int32_t) {}

void CKCommonGameManager::ResetPadSettings() {
    ResetPlayerControls(0);
    ResetPlayerControls(1);
    CKInput* pInput = SettingsInput();
    if (!pInput) return;
    pInput->EnumeratePads();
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
    CKGraphic* pGraphic = Graphic();
    if (m_i32DefaultDisplayMode == 0xFFFF) m_i32DefaultDisplayMode = pGraphic ? pGraphic->GetCurrentVideoMode() : -1;
    m_i32DisplayMode = m_i32DefaultDisplayMode;
    if (m_i32DisplayMode != -1 && pGraphic)
        pGraphic->GetVideoModeInfo(m_i32DisplayMode, &m_EditedSettings.m_i32Width, &m_EditedSettings.m_i32Height,
                                   &m_EditedSettings.m_i32Depth);
}

void CKCommonGameManager::ResetEditedSettings(bool a_bWithLanguage) {
    ResetPadSettings();
    ResetDisplaySettings();
    CKGameManagerBase::ResetEditedSettings(a_bWithLanguage);
}
