/*
 * Shows a filter's colour on a borrowed billboard and moves it each frame. Start copies the
 * colours and rate from the data into the blend state, and Update then runs in one of two modes
 * chosen by the fade timer: at 0 the colour steps toward its target, above 0 only the alpha falls.
 * FadeAway switches to the second mode, and both modes can finish in End.
 */
#include "effects/screen/CKFilterNode2dFx.h"

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/interfaces/CKBillboard2dInterface.h"
#include "effects/screen/CKFilterFxData.h"

K_REGISTER_CLASS(CKFilterNode2dFx);

const CKFilterFxData* CKFilterNode2dFx::GetFilterData() const { return dynamic_cast<const CKFilterFxData*>(m_pFxData); }

CKBillboard2dInterface* CKFilterNode2dFx::GetBillboard() const { return dynamic_cast<CKBillboard2dInterface*>(m_pNode); }

bool CKFilterNode2dFx::AcceptsNode(const CKObject* a_pNode) const {
    return dynamic_cast<const CKBillboard2dInterface*>(a_pNode) != nullptr;
}

void CKFilterNode2dFx::Start() {
    CKNodeFx2d::Start();
    const CKFilterFxData* pData = GetFilterData();
    CKBillboard2dInterface* pBillboard = GetBillboard();
    if (!pData || !pBillboard) {
        // Nothing to show: back to the pool at once.
        End();
        return;
    }
    // The brush is rebuilt only for a textured layer; the colour is set again further down, which
    // also covers a layer without a texture.
    if (KitTexture* pTexture = pData->GetTexture()) {
        pBillboard->SetBrushTexture(pTexture);
        pBillboard->SetBrushColour(pData->m_colStart);
        pBillboard->RebuildBrush();
    }
    m_ColourState.m_colTarget = pData->m_colEnd;
    m_ColourState.SetCurrent(pData->m_colStart);
    m_ColourState.m_f32Rate = pData->m_f32ColourRate;
    pBillboard->SetBillboardCentre(0.5f, 0.5f);
    pBillboard->SetBrushSize(1.0f, 1.0f);
    pBillboard->SetBrushColour(pData->m_colStart);
    pBillboard->SetBrushBlendMode(pData->m_ui8BlendMode);
    // A node can be started again after an earlier fade; a timer left above 0 would send Update
    // straight into the fade.
    m_f32FadeTimer = 0.0f;
    m_f32AlphaRate = 0.0f;
    Unfreeze();
}

void CKFilterNode2dFx::End() {
    CKNodeFx2d::End();
    if (CKBillboard2dInterface* pBillboard = GetBillboard())
        if (pBillboard->GetBrushTexture()) pBillboard->SetBrushTexture(nullptr);
    Freeze();
}

void CKFilterNode2dFx::Update(CKTimer* a_pFrame) {
    const CKFilterFxData* pData = GetFilterData();
    CKBillboard2dInterface* pBillboard = GetBillboard();
    if (!pData || !pBillboard) {
        End();
        return;
    }
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    // While it fades away only its alpha moves: the colour step would pull the alpha back
    // toward the end colour's.
    if (m_f32FadeTimer <= 0.0f) {
        m_ColourState.Step(fDt);
        pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
        // Without AutoEnd the layer stays in its end colour until it is stopped or faded.
        if (pData->IsAutoEnd() && m_ColourState.HasArrived()) {
            End();
            return;
        }
        return;
    }
    m_f32FadeTimer -= fDt;
    // The exact channel falls, so that the alpha reaches 0 when the time is up.
    float& fAlpha = m_ColourState.m_af32Channels[3];
    fAlpha -= fDt * m_f32AlphaRate;
    if (fAlpha < 0.0f) fAlpha = 0.0f;
    m_ColourState.m_colCurrent.a = static_cast<uint8_t>(fAlpha > 255.0f ? 255.0f : fAlpha);
    pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
    // The last frame may overshoot: with 0.01 s left and a delta of 0.02 s the timer turns
    // negative, the alpha is held at 0 and the node ends.
    if (m_f32FadeTimer <= 0.0f) End();
}

void CKFilterNode2dFx::FadeAway(float a_fSeconds, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    if (!(a_fSeconds > 0.0f)) {
        End();
        return;
    }
    m_f32FadeTimer = a_fSeconds;
    // The fall starts from the exact alpha at this moment, even halfway through a blend: 200 over
    // 2 s gives 100 units a second, so 150 remain after 0.5 s. The test above keeps the divisor
    // over 0.
    m_f32AlphaRate = m_ColourState.m_af32Channels[3] / a_fSeconds;
}
