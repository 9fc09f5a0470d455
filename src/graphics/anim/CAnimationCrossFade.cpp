/*
 * Drives the weight of a two-source blender, 0 showing source A and 1 source B, so that the newest
 * animation fades in over the other one. Start flips the current source and sets the clock; Update
 * then moves the weight until the time is used up, settles it and unfreezes the old source.
 * Without a blender both do nothing.
 */
#include "graphics/anim/CAnimationCrossFade.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "graphics/anim/CKBlenderController.h"

CAnimationCrossFade::CAnimationCrossFade()
    : m_pBlender(nullptr), m_fFadeTime(0.0f), m_fRemaining(0.0f), m_ui32Current(0), m_ui32Mode(kIdle) {}

CAnimationCrossFade::~CAnimationCrossFade() = default;

void CAnimationCrossFade::Attach(CKBlenderController* a_pBlender) {
    m_pBlender = a_pBlender;
    m_fFadeTime = 0.0f;
    m_fRemaining = 0.0f;
    m_ui32Current = 0;
}

void CAnimationCrossFade::Detach() { m_pBlender = nullptr; }

CKAnmController* CAnimationCrossFade::GetCurrentSource() const {
    if (!m_pBlender) return nullptr;
    return m_ui32Current ? m_pBlender->m_pSourceB : m_pBlender->m_pSourceA;
}

uint32_t CAnimationCrossFade::Start(uint32_t a_ui32Mode, float a_fFadeTime) {
    if (!m_pBlender) return kIdle;
    uint32_t ui32Mode = a_ui32Mode;
    // A fade under way has no single pose to keep playing: freeze the blend.
    if (m_pBlender->m_fWeight > 0.01f && m_pBlender->m_fWeight < 0.99f) ui32Mode = kFromFrozen;
    // A second Start before any time has passed finds the remaining time still equal to the full
    // one. It keeps the flip and the pose already captured, so the old pose is not lost by
    // flipping back.
    const bool bStartedThisStep = m_fRemaining == m_fFadeTime && m_fFadeTime != 0.0f && m_ui32Mode != kIdle;
    if (!bStartedThisStep) {
        if (ui32Mode != kWhilePlaying) {
            // The capture must come before the flip, while the current source is still the one to
            // fade out. If it fails, the mode becomes idle and the weight jumps straight to the
            // new source.
            CKAnmController* pCurrent = GetCurrentSource();
            if (!pCurrent || !pCurrent->CapturePose(m_pBlender, nullptr)) ui32Mode = kIdle;
        }
        m_ui32Current ^= 1u;
    }
    m_ui32Mode = ui32Mode;
    m_fFadeTime = m_fRemaining = a_fFadeTime;
    if (ui32Mode == kIdle) m_pBlender->m_fWeight = m_ui32Current ? 1.0f : 0.0f;
    return ui32Mode;
}

bool CAnimationCrossFade::Update(float a_fTimeStep) {
    if (m_ui32Mode == kIdle || !m_pBlender) return false;
    if (m_fRemaining > 0.0f) {
        m_fRemaining = std::max(0.0f, m_fRemaining - a_fTimeStep);
        // Remaining time above 0 implies a fade time above 0, so the division holds. With 0.2 left
        // of 0.5, x is 0.4: the weight is 0.6 when B is current and 0.4 when A is.
        const float x = m_fRemaining / m_fFadeTime;
        m_pBlender->m_fWeight = m_ui32Current ? 1.0f - x : x;
        return true;
    }
    // The step that reaches zero still answers true above, so this settling happens on the call
    // after it.
    m_ui32Mode = kIdle;
    m_pBlender->m_fWeight = m_ui32Current ? 1.0f : 0.0f;
    CKAnmController* pOld = m_ui32Current ? m_pBlender->m_pSourceA : m_pBlender->m_pSourceB;
    if (pOld) pOld->SetFlag(CKAnmController::kFlagFrozen, false);
    return false;
}

void CAnimationCrossFade::SetFixedWeight(float a_fWeight) {
    m_ui32Mode = kIdle;
    m_fFadeTime = m_fRemaining = 0.0f;
    m_ui32Current = 0;
    if (m_pBlender) m_pBlender->m_fWeight = a_fWeight;
}

int CAnimationCrossFade::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pBlender);
    return 1;
}

int CAnimationCrossFade::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKBlenderController* pBlender = StreamReadRecordRef<CKBlenderController>(a_pStream, "cross-fade", "blender");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    m_pBlender = pBlender;
    m_ui32Current = 0;
    m_ui32Mode = kIdle;
    if (m_pBlender) m_pBlender->m_fWeight = 0.0f;
    m_fFadeTime = m_fRemaining = 0.0f;
    return 1;
}
