/*
 * Drives the engine clock from the data given by the last Play. Play only stores the data and
 * owner, Start zeroes the elapsed time, and Update advances it and writes the sampled scale. End
 * drops the data and restores the clock.
 */
#include "effects/screen/CKTimeScalingNodeFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/screen/CKTimeScalingFxData.h"

K_REGISTER_CLASS(CKTimeScalingNodeFx);

namespace {

void TimeScalingWriteClock(float a_fScale) {
    if (CKClock* pClock = CKYellowPages::GetClock()) pClock->m_fTimeScale = a_fScale;
}

}  // namespace

int CKTimeScalingNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

int CKTimeScalingNodeFx::AfterLoad(int a_iKind) {
    if (a_iKind == 0) m_pFxData = nullptr;
    return CKNodeFx3d::AfterLoad(a_iKind);
}

const CKTimeScalingFxData* CKTimeScalingNodeFx::GetScalingData() const {
    return dynamic_cast<const CKTimeScalingFxData*>(m_pFxData);
}

int CKTimeScalingNodeFx::Play(CKFxDataInterface* a_pData, void* a_pOwner) {
    m_pFxData = a_pData;
    m_pPlayOwner = a_pOwner;
    return 1;
}

void CKTimeScalingNodeFx::Start() {
    CKNodeFx3d::Start();
    m_f32Elapsed = 0.0f;
    m_f32Scale = 1.0f;
}

void CKTimeScalingNodeFx::Update(CKTimer* a_pFrame) {
    const CKTimeScalingFxData* pData = GetScalingData();
    // Data of another type counts as none here, because GetScalingData casts dynamically.
    if (!pData) {
        End();
        return;
    }
    // Real time: the scale this node sets does not slow its own curve.
    m_f32Elapsed += a_pFrame ? a_pFrame->GetDelta(1) : 0.0f;
    if (m_f32Elapsed < pData->m_f32Time) {
        m_f32Scale = pData->EvaluateScale(m_f32Elapsed);
    } else if (pData->EndsAtCurveEnd()) {
        End();
        return;
    }
    // Past the duration without kEndAtCurveEnd the last sampled scale is held: with a time of 2.0
    // and updates at 1.98 and 2.01, the value from 1.98 is written again.
    TimeScalingWriteClock(m_f32Scale);
}

void CKTimeScalingNodeFx::End() {
    CKNodeFx3d::End();
    Freeze();
    m_pFxData = nullptr;
    TimeScalingWriteClock(1.0f);
}

void CKTimeScalingNodeFx::EndIfPlaying(const CKTimeScalingFxData* a_pData, const void* a_pOwner) {
    // Without the m_pFxData test, a null a_pData would match a node that has no data.
    if (m_pFxData && GetScalingData() == a_pData && m_pPlayOwner == a_pOwner) End();
}
