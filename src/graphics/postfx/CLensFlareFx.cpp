/*
 * Draws a light's flare as a row of additive quads in screen space. Update takes the light's world
 * position from the data record, projects it to pixels in m_afScreen and queues the effect if the
 * light passes the main camera's frustum test; Draw later builds the sprites from that stored
 * position. AfterLoad clears the record and the active flag, so both must be set again after a
 * load. The flares share one quad, which Draw refills for each element.
 */
#include "graphics/postfx/CLensFlareFx.h"

#include <algorithm>
#include <cmath>

#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CLensFlareFx);

namespace {

constexpr float kSpriteUnit = 64.0f;

// One quad for every sprite: only positions, texture coordinates and colour change per
// element; the depth values only when the near screen depth does.
struct FlareQuad {
    KitIm2DVertex m_aVertices[4] = {};
    float m_fNearZ = -1.0f;

    void SetDepth(float a_fNearZ, float a_fRhw) {
        if (a_fNearZ == m_fNearZ) return;
        m_fNearZ = a_fNearZ;
        for (KitIm2DVertex& vertex : m_aVertices) {
            vertex.z = a_fNearZ;
            vertex.rhw = a_fRhw;
        }
    }
};
FlareQuad g_Quad;

// The corners run round the quad, so the strip order 1, 0, 2, 3 forms triangles 1-0-2 and 0-2-3
// along one diagonal.
const uint16_t kStripIndices[4] = {1, 0, 2, 3};

// The direction's size scaled to 0 to 255, with fractions rounded up by the double subtraction:
// 0.5 gives 127.5, then 255 - 127 = 128.
uint8_t EdgeChannel(float a_fDirection) {
    return uint8_t(255 - int32_t(255.0f - std::min(255.0f, std::fabs(a_fDirection) * 255.0f)));
}

// Additive sprites.
void SetFlareStates(KitRaster* a_pTexture) {
    offscreen::SetSpriteStates(a_pTexture);
    // These follow SetSpriteStates so that they have the last word on blending and shading. Flat
    // shading loses nothing, as Draw gives the four corners one colour.
    offscreen::SetRenderState(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
    offscreen::SetRenderState(KIT_RS_DESTBLEND, KIT_BLEND_ONE);
    offscreen::SetRenderState(KIT_RS_SHADEMODE, KIT_SHADE_FLAT);
}

}  // namespace

CLensFlareFx::CLensFlareFx() : m_pData(nullptr), m_afScreen{0.0f, 0.0f}, m_afWorld{0.0f, 0.0f, 0.0f} {}

void CLensFlareFx::SetActive(uint8_t a_bActive) {
    if (a_bActive)
        m_ui32Flags |= kActive;
    else
        m_ui32Flags &= ~kActive;
}

int CLensFlareFx::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    if (a_iKind == 0) {
        m_ui32Flags &= ~kActive;
        m_pData = nullptr;
    }
    return 1;
}

void CLensFlareFx::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    if (!IsActive()) return;
    // Without a record the last world position stays in use.
    if (m_pData)
        for (int i = 0; i < 3; ++i) m_afWorld[i] = m_pData->m_afPosition[i];
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr) {
        const CVector3 world{m_afWorld[0], m_afWorld[1], m_afWorld[2]};
        pDisplay->ProjectToScreen(&world, m_afScreen, 1);
    }
    if (!g_pMainCamera) return;
    const float afSphere[4] = {m_afWorld[0], m_afWorld[1], m_afWorld[2], kLightRadius};
    if (KitCameraFrustumTestSphere(g_pMainCamera, afSphere) != 0) QueueIn(a_ppRenderLists, kPostList);
}

void CLensFlareFx::Draw(CKTimer*) {
    if (!m_pData || !m_pData->m_pElements) return;
    CRenderer* pRenderer = CRenderer::GetInstance();
    KitCamera* pCamera = KitCameraGetCurrent();
    KitRaster* pTarget = pCamera ? KitCameraGetRaster(pCamera) : nullptr;
    if (!pRenderer || !pTarget) return;
    const float fW = float(pTarget->m_ui32Width), fH = float(pTarget->m_ui32Height);
    if (fW <= 0.0f || fH <= 0.0f) return;
    KitRaster* pTexture = m_pData->m_pTexture ? m_pData->m_pTexture->m_pRaster : nullptr;
    const float fT = pTexture && pTexture->m_ui32Width ? float(pTexture->m_ui32Width) : fW;
    const float fCx = fW * 0.5f, fCy = fH * 0.5f;

    const float fDx = m_afScreen[0] - fCx, fDy = m_afScreen[1] - fCy;
    // Scaled by the half sizes, fL is 1 at the middle of a screen edge and about 1.41 in a corner;
    // fD is the same offset in pixels.
    const float fNx = fDx / fCx, fNy = fDy / fCy;
    const float fL = std::sqrt(fNx * fNx + fNy * fNy);
    const float fD = std::sqrt(fDx * fDx + fDy * fDy);
    // A light exactly at the centre has no direction; 0 avoids the division and gives black edge
    // colours.
    const float fDirX = fD != 0.0f ? fDx / fD : 0.0f, fDirY = fD != 0.0f ? fDy / fD : 0.0f;
    const uint8_t aui8Edge[3] = {EdgeChannel(fDirX), EdgeChannel(fDirY), EdgeChannel(fDirY)};
    // The edge tint is complete halfway out: fL 0.25 mixes half of it in, 0.5 and above the whole.
    const float fT2 = std::clamp(2.0f * fL, 0.0f, 1.0f);
    // A 256 texel texture on a 640 pixel target has its cells moved by 0.5 / 256; one wider than
    // the target is not moved.
    const float fHalfTexel = fT <= fW ? 0.5f / fT : 0.0f;

    const float fNear = g_pMainCamera ? KitCameraGetNearClipPlane(g_pMainCamera) : 1.0f;
    g_Quad.SetDepth(KitIm2DGetNearScreenZ(), 1.0f / (fNear > 0.0f ? fNear : 1.0f));

    pRenderer->PushRenderStates();
    SetFlareStates(pTexture);
    for (uint32_t e = 0; e < m_pData->m_ui8ElementCount; ++e) {
        const CLensFlareData::Element& element = m_pData->m_pElements[e];
        float fS = element.m_fSize * kSpriteUnit;
        if (element.GetSizeMode() == CLensFlareData::kSizeGrows)
            fS *= fL;
        else if (element.GetSizeMode() == CLensFlareData::kSizeShrinks)
            fS *= 1.0f - fL;
        // On a 640 by 480 target with the light at (480, 120), position -0.5 puts the sprite at
        // (240, 300), opposite the light.
        const float fX = fCx + fDx * element.m_fPosition, fY = fCy + fDy * element.m_fPosition;
        const float fU0 = element.m_fU + fHalfTexel, fV0 = element.m_fV + fHalfTexel;
        const float fU1 = fU0 + m_pData->m_fDu, fV1 = fV0 + m_pData->m_fDv;
        const float aafCorners[4][4] = {{fX - fS, fY - fS, fU0, fV0},
                                        {fX + fS, fY - fS, fU1, fV0},
                                        {fX + fS, fY + fS, fU1, fV1},
                                        {fX - fS, fY + fS, fU0, fV1}};
        uint8_t aui8Rgba[4];
        for (int c = 0; c < 3; ++c) {
            const uint8_t ui8Own = element.m_aui8Colour[c];
            aui8Rgba[c] = (element.m_ui8Flags & (1u << c))
                              ? uint8_t(int32_t((1.0f - fT2) * float(ui8Own) + fT2 * float(aui8Edge[c])))
                              : ui8Own;
        }
        // Alpha falls with distance but stops at 200: with an element alpha of 255, 10 pixels give
        // 229 and 100 pixels already give the floor.
        const float fFade = std::min(255.0f, float(element.m_aui8Colour[3]) * fD * 0.01f);
        aui8Rgba[3] = uint8_t(std::max(200, int32_t(255.0f - fFade)));
        for (int v = 0; v < 4; ++v) {
            KitIm2DVertex& vertex = g_Quad.m_aVertices[v];
            vertex.x = aafCorners[v][0];
            vertex.y = aafCorners[v][1];
            vertex.u = aafCorners[v][2];
            vertex.v = aafCorners[v][3];
            for (int c = 0; c < 4; ++c) vertex.rgba[c] = aui8Rgba[c];
        }
        KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRISTRIP, g_Quad.m_aVertices, 4, kStripIndices, 4);
    }
    pRenderer->PopRenderStates();
}
