// The letterbox bands of a scene: their opening and closing by mode (cut, fade, slide,
// screen fade) and their step each frame. The band and fade objects and the colour they
// are drawn in belong to the cinematic service, which every scene shares.
#include "core/interfaces/CKManager2dInterface.h"
#include "core/runtime/CKTimer.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"

float CKCinematicScene::GetBandHeight() const { return m_fBandSize; }

void CKCinematicScene::PlaceBands(float a_fOffset) {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (!pService) return;
    const float h = GetBandHeight();
    if (CKObject2dInterface* pTop = pService->GetBand(0)) {
        pTop->SetElementSize(1.5f, h);
        pTop->SetPosition(0.5f, 1.0f - h / 2.0f + a_fOffset);
    }
    if (CKObject2dInterface* pBottom = pService->GetBand(1)) {
        pBottom->SetElementSize(1.5f, h);
        pBottom->SetPosition(0.5f, h / 2.0f - a_fOffset);
    }
}

void CKCinematicScene::SetBandsColour(const CColor& a_Colour) {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (!pService) return;
    for (int i = 0; i < 2; ++i)
        if (CKObject2dInterface* pBand = pService->GetBand(i)) pBand->SetElementColour(a_Colour);
}

void CKCinematicScene::SetFadeScreenColour(const CColor& a_Colour) {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (CKObject2dInterface* pScreen = pService ? pService->GetFadeScreen() : nullptr)
        pScreen->SetElementColour(a_Colour);
}

void CKCinematicScene::BeginOpening() {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (!pService) return;
    const float h = GetBandHeight();
    const CColor opaque = BandColourWithAlpha(255);
    switch (GetOpeningMode()) {
        case TRANSITION_CUT:
            PlaceBands(0.0f);
            SetBandsColour(opaque);
            pService->SetCurrentColour(opaque);
            pService->ShowBands();
            break;
        case TRANSITION_FADE: {
            m_ui8CurrentAlpha = 0;
            const CColor clear = BandColourWithAlpha(0);
            PlaceBands(0.0f);
            SetBandsColour(clear);
            m_fRate = 255.0f / m_fOpeningFadeTime;
            pService->ShowBands();
            pService->m_TargetColour = opaque;
            pService->SetCurrentColour(clear);
            pService->m_fFadeSpeed = m_fRate / 255.0f;
            break;
        }
        case TRANSITION_SLIDE: {
            m_fSlideOffset = h;
            m_fRate = h / m_fOpeningSlideTime;
            m_BandColour.a = 255;
            CKObject2dInterface* pTop = pService->GetBand(0);
            if (pService->AreBandsShown() && pTop) {
                // Another scene's bands are on screen: slide on from where they stand.
                float fX = 0.0f, fY = 0.0f;
                pTop->GetPosition(&fX, &fY);
                m_fSlideOffset = fY - (1.0f - h / 2.0f);
                pService->CompleteClosings();
            }
            PlaceBands(m_fSlideOffset);
            SetBandsColour(m_BandColour);
            pService->ShowBands();
            pService->SetCurrentColour(m_BandColour);
            pService->m_TargetColour = m_BandColour;
            break;
        }
        case TRANSITION_SCREEN_FADE:
            PlaceBands(0.0f);
            SetBandsColour(opaque);
            SetFadeScreenColour(opaque);
            m_ui8CurrentAlpha = 255;
            m_fRate = 510.0f / m_fScreenFadeTime;
            pService->SetCurrentColour(opaque);
            pService->m_TargetColour = BandColourWithAlpha(0);
            pService->m_fFadeSpeed = m_fRate / 255.0f;
            pService->ShowFadeScreen();
            pService->ShowBands();
            break;
    }
    m_ui8Transitions |= kOpeningRunning;
}

void CKCinematicScene::BeginClosing() {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    m_ui8Transitions |= kClosingRunning;
    const float h = GetBandHeight();
    switch (GetClosingMode()) {
        case TRANSITION_CUT:
            PlaceBands(0.0f);
            SetBandsColour(m_BandColour);
            m_EndList.Signal(this);
            break;
        case TRANSITION_FADE:
            m_BandColour.a = 255;
            m_ui8CurrentAlpha = 255;
            SetBandsColour(m_BandColour);
            PlaceBands(0.0f);
            m_fRate = 255.0f / m_fClosingFadeTime;
            if (pService) {
                pService->SetCurrentColour(m_BandColour);
                pService->m_TargetColour = BandColourWithAlpha(0);
                pService->m_fFadeSpeed = m_fRate / 255.0f;
            }
            m_EndList.Signal(this);
            break;
        case TRANSITION_SLIDE:
            m_BandColour.a = 255;
            SetBandsColour(m_BandColour);
            m_fSlideOffset = 0.0f;
            PlaceBands(0.0f);
            m_fRate = h / m_fClosingSlideTime;
            m_EndList.Signal(this);
            break;
        case TRANSITION_SCREEN_FADE:
            // The end list waits for the screen to be covered.
            m_BandColour.a = 0;
            m_ui8CurrentAlpha = 0;
            SetFadeScreenColour(m_BandColour);
            m_fRate = 510.0f / m_fScreenFadeTime;
            if (pService) {
                pService->SetCurrentColour(m_BandColour);
                pService->m_TargetColour = BandColourWithAlpha(255);
                pService->m_fFadeSpeed = m_fRate / 255.0f;
                pService->ShowFadeScreen();
            }
            break;
    }
}

void CKCinematicScene::EndClosing() {
    m_ui16State &= uint16_t(~(kStatePlaying | kStateStopIssued));
    m_ui8Transitions &= uint8_t(~kClosingRunning);
}

void CKCinematicScene::UpdateTransitions(CKTimer* a_pFrame) {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (!pService) return;
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    pService->StepColour(fDt);
    const bool bSettled = pService->IsColourSettled();
    const bool bKeep = (m_ui16State & kStateKeepOverlays) != 0;
    if (m_ui8Transitions & kOpeningRunning) {
        switch (GetOpeningMode()) {
            case TRANSITION_CUT: m_ui8Transitions &= uint8_t(~kOpeningRunning); break;
            case TRANSITION_FADE:
                if (bSettled) m_ui8Transitions &= uint8_t(~kOpeningRunning);
                SetBandsColour(pService->m_CurrentColour);
                break;
            case TRANSITION_SLIDE:
                m_fSlideOffset -= fDt * m_fRate;
                if (m_fSlideOffset <= 0.0f) {
                    m_fSlideOffset = 0.0f;
                    m_ui8Transitions &= uint8_t(~kOpeningRunning);
                }
                PlaceBands(m_fSlideOffset);
                break;
            case TRANSITION_SCREEN_FADE:
                if (bSettled) m_ui8Transitions &= uint8_t(~kOpeningRunning);
                SetFadeScreenColour(pService->m_CurrentColour);
                break;
        }
        return;
    }
    if (!(m_ui8Transitions & kClosingRunning)) return;
    switch (GetClosingMode()) {
        case TRANSITION_CUT:
            EndClosing();
            if (!bKeep) pService->HideBands();
            pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
            break;
        case TRANSITION_FADE:
            if (bSettled) {
                m_ui8CurrentAlpha = 255;
                EndClosing();
                pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
                if (!bKeep) pService->HideBands();
            }
            SetBandsColour(pService->m_CurrentColour);
            break;
        case TRANSITION_SLIDE: {
            const float h = GetBandHeight();
            m_fSlideOffset += fDt * m_fRate;
            if (m_fSlideOffset >= h) {
                m_fSlideOffset = 0.0f;
                EndClosing();
                pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
                if (!bKeep) pService->HideBands();
            }
            PlaceBands(m_fSlideOffset);
            break;
        }
        case TRANSITION_SCREEN_FADE:
            if (bSettled) {
                EndClosing();
                m_EndList.Signal(this);
                pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
                m_BandColour.a = m_ui8CurrentAlpha;
                if (!bKeep) {
                    pService->HideBands();
                    pService->HideFadeScreen();
                }
            }
            SetFadeScreenColour(pService->m_CurrentColour);
            break;
    }
}

void CKCinematicScene::CompleteClosing() {
    if (!IsPlaying() || !HasBands() || !IsClosing()) return;
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    switch (GetClosingMode()) {
        case TRANSITION_FADE: m_ui8CurrentAlpha = 255; break;
        case TRANSITION_SLIDE: m_fSlideOffset = 0.0f; break;
        case TRANSITION_SCREEN_FADE:
            EndClosing();
            m_EndList.Signal(this);
            if (pService) pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
            m_BandColour.a = m_ui8CurrentAlpha;
            return;
        default: break;
    }
    EndClosing();
    if (pService) pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
}
