/*
 * Drives the level's shared post-rendering blur from one data record. Start points the effect at
 * that record and raises the blur flag, Update writes the curve's strength into the record's
 * opacity, and End lowers the flag and freezes the node. The effect's record pointer marks who
 * holds the blur: Update and End compare it with their own before they act.
 */
#include "effects/screen/CKBlurNodeFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/screen/CKBlurFxData.h"
#include "effects/screen/LevelPostRendering.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CPostRenderingFx.h"

K_REGISTER_CLASS(CKBlurNodeFx);

int CKBlurNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

const CKBlurFxData* CKBlurNodeFx::GetBlurData() const { return dynamic_cast<const CKBlurFxData*>(m_pFxData); }

bool CKBlurNodeFx::HoldsTheBlur() const {
    const CKBlurFxData* pData = GetBlurData();
    const CPostRenderingFx* pPost = GetLevelPostRendering();
    return pData && pData->m_pBlurData && pPost && pPost->m_pBlurData == pData->m_pBlurData;
}

void CKBlurNodeFx::Start() {
    CKNodeFx3d::Start();
    const CKBlurFxData* pData = GetBlurData();
    CPostRenderingFx* pPost = GetLevelPostRendering();
    if (!pData || !pData->m_pBlurData || !pPost) {
        // Nothing to blur with: idle again at once.
        End();
        return;
    }
    pPost->m_ui32Flags |= CPostRenderingFx::kBlurOn;
    // Overwriting the pointer displaces a node that plays another record: its next Update finds
    // the mismatch and ends it.
    pPost->m_pBlurData = pData->m_pBlurData;
    m_f32Elapsed = 0.0f;
}

void CKBlurNodeFx::Update(CKTimer* a_pFrame) {
    const CKBlurFxData* pData = GetBlurData();
    if (!HoldsTheBlur()) {
        End();
        return;
    }
    if (!pData->IsAnimated()) return;
    m_f32Elapsed += a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    // With a duration of 2 s, a frame at 1.9 s still writes an opacity; the frame that reaches 2 s
    // only ends the node.
    if (m_f32Elapsed < pData->m_f32Duration) {
        pData->m_pBlurData->m_fOpacity = pData->EvaluateStrength(m_f32Elapsed);
        return;
    }
    End();
}

void CKBlurNodeFx::End() {
    m_ui8Flags |= kIdle;
    if (HoldsTheBlur())
        if (CPostRenderingFx* pPost = GetLevelPostRendering()) pPost->m_ui32Flags &= ~CPostRenderingFx::kBlurOn;
    Freeze();
}
