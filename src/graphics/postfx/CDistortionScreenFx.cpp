/*
 * Plays a distortion over time: SetData restarts the clock and sets the active bit, and each Draw
 * advances the clock and has the data object render that moment. When Render answers that the
 * duration is over, the effect lets go of its data and anchor. Both are borrowed pointers that
 * nothing here deletes.
 */
#include "graphics/postfx/CDistortionScreenFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/postfx/CDistortionScreenData.h"

K_REGISTER_CLASS(CDistortionScreenFx);

CDistortionScreenFx::CDistortionScreenFx() : m_fElapsed(0.0f), m_pAnchor(nullptr), m_pData(nullptr) {}

void CDistortionScreenFx::SetData(CDistortionScreenData* a_pData) {
    m_fElapsed = 0.0f;
    if (a_pData) {
        m_pData = a_pData;
        m_ui32Flags |= kActive;
    } else {
        m_ui32Flags &= ~kActive;
    }
}

void CDistortionScreenFx::Reset() {
    m_fElapsed = 0.0f;
    m_ui32Flags &= ~kActive;
    m_pData = nullptr;
    m_pAnchor = nullptr;
}

int CDistortionScreenFx::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CDistortionScreenFx::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    // A load of kind 0 ends a running distortion, dropping the pointers along with the clock and
    // flags.
    if (a_iKind == 0) {
        m_ui32Flags &= ~(kActive | kHold);
        m_fElapsed = 0.0f;
        m_pAnchor = nullptr;
        m_pData = nullptr;
    }
    return 1;
}

void CDistortionScreenFx::Draw(CKTimer* a_pFrame) {
    // A timer that is not running skips the drawing too; a null timer draws without advancing the
    // clock.
    if (a_pFrame && a_pFrame->GetState() != CKTimer::RUNNING) return;
    // Unscaled game time: slow motion does not slow the distortion.
    if (a_pFrame) m_fElapsed += a_pFrame->GetDelta(1);
    if (!m_pData) return;
    // With a duration of 2, an elapsed time of 1.9 still draws, while 2.0 ends the effect.
    if (!m_pData->Render(m_fElapsed, m_pAnchor)) {
        m_ui32Flags &= ~kActive;
        m_pData = nullptr;
        m_pAnchor = nullptr;
    }
}
