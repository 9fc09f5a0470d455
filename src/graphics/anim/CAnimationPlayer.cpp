/*
 * Adds key-frame animations to the cross-fade: Play fades to a new one, PlayBlend holds two at a
 * fixed weight, and Update keeps the outgoing one moving where the mode asks for it. A source that
 * is no key-frame controller is passed over, though the weight still changes.
 */
#include "graphics/anim/CAnimationPlayer.h"

#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"

CKAnmKeyFrameController* CAnimationPlayer::AsKeyFrame(CKAnmController* a_pSource) {
    if (!a_pSource || !a_pSource->IsKindOf(CKAnmKeyFrameController::kClassId)) return nullptr;
    return static_cast<CKAnmKeyFrameController*>(a_pSource);
}

CKAnmController* CAnimationPlayer::GetOutgoingSource() const {
    if (!m_pBlender) return nullptr;
    return m_ui32Current ? m_pBlender->m_pSourceA : m_pBlender->m_pSourceB;
}

uint32_t CAnimationPlayer::Play(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fFadeTime,
                                float a_fStartTime) {
    if (!m_pBlender) return kIdle;
    // Start has to run before SetAnimation: it captures the old pose and flips the sources. In the
    // other order the new animation would replace the one fading out.
    const uint32_t ui32Mode = Start(a_ui32Mode, a_fFadeTime);
    if (CKAnmKeyFrameController* pCurrent = AsKeyFrame(GetCurrentSource()))
        pCurrent->SetAnimation(a_pAnimation, a_fStartTime);
    return ui32Mode;
}

void CAnimationPlayer::PlayBlend(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                                 float a_fWeight) {
    if (!m_pBlender) return;
    if (CKAnmKeyFrameController* pA = AsKeyFrame(m_pBlender->m_pSourceA)) pA->SetAnimation(a_pA, a_fTimeA);
    if (CKAnmKeyFrameController* pB = AsKeyFrame(m_pBlender->m_pSourceB)) pB->SetAnimation(a_pB, a_fTimeB);
    SetFixedWeight(a_fWeight);
}

bool CAnimationPlayer::Update(float a_fTimeStep) {
    const bool bFading = CAnimationCrossFade::Update(a_fTimeStep);
    // Only the outgoing source's time is advanced here, and only while the fade runs.
    if (bFading && m_ui32Mode == kWhilePlaying)
        if (CKAnmKeyFrameController* pOld = AsKeyFrame(GetOutgoingSource())) pOld->m_fTime += a_fTimeStep;
    return bFading;
}
