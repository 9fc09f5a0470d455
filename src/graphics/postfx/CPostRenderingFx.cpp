/*
 * Runs the blur and glow passes over the reduced copies of the frame. Load and AfterLoad set up
 * the levels, the off-screen targets and the updated renderable; Load also drops both data
 * records, which have to be handed over again. Update queues the effect while one of its flags or
 * the drawn renderable is on, and otherwise just records the camera. Draw reduces the frame,
 * measures and renders the blur, squares the glow if asked, then reopens the camera and lays blur,
 * nested renderable and glow over the picture in that order.
 */
#include "graphics/postfx/CPostRenderingFx.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CColor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CPostRenderingFx);

namespace {

constexpr const char* kPostRenderingRecord = "post-rendering effect";

float Dot(const float a_afA[3], const float a_afB[3]) {
    return a_afA[0] * a_afB[0] + a_afA[1] * a_afB[1] + a_afA[2] * a_afB[2];
}

// Truncates and then clamps: 0.5 gives 127, 1.2 gives 255, a negative value 0.
uint8_t AlphaByte(float a_fAlpha) { return uint8_t(std::clamp(int32_t(a_fAlpha * 255.0f), 0, 255)); }

}  // namespace

CPostRenderingFx::CPostRenderingFx()
    : m_pDrawn(nullptr), m_pUpdated(nullptr), m_pBlurData(nullptr), m_ui32BlurLevel(0), m_i32BlurTarget(-1),
      m_afPreviousPosition{0.0f, 0.0f, 0.0f}, m_afPreviousDirection{0.0f, 0.0f, 1.0f}, m_pHDRData(nullptr),
      m_ui32HDRLevel(kGlowLevel), m_i32HDRTarget(-1), m_fBlurStrength(0.0f), m_fBlurStep(0.0f),
      m_afBlurCentre{0.5f, 0.5f} {}

int CPostRenderingFx::Load(CKStream* a_pStream, int a_iKind) {
    m_pBlurData = nullptr;
    m_pHDRData = nullptr;
    CRendable::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    CRendable* pUpdated = StreamReadRecordRef<CRendable>(a_pStream, kPostRenderingRecord, "updated renderable");
    CRendable* pDrawn = StreamReadRecordRef<CRendable>(a_pStream, kPostRenderingRecord, "drawn renderable");
    const uint32_t ui32BlurLevel = a_pStream->ReadU32();
    a_pStream->ReadU32();  // the glow always reads the deepest level
    if (a_pStream->HasReadError()) return 1;
    // Both references are already read but not stored, so a refused record leaves the members
    // below as they were.
    if (ui32BlurLevel >= uint32_t(offscreen::kPyramidLevels))
        return RefuseRecord(a_pStream, kPostRenderingRecord, "blur level %u is not one of 0 to %d", ui32BlurLevel,
                            offscreen::kPyramidLevels - 1),
               1;
    m_pUpdated = pUpdated;
    m_pDrawn = pDrawn;
    m_ui32BlurLevel = ui32BlurLevel;
    m_ui32HDRLevel = kGlowLevel;
    return 1;
}

// Its off-screen targets are the module's until given back.
CPostRenderingFx::~CPostRenderingFx() {
    offscreen::ReleaseExtraRaster(m_i32BlurTarget);
    offscreen::ReleaseExtraRaster(m_i32HDRTarget);
}

void CPostRenderingFx::Release() {
    offscreen::ReleaseExtraRaster(m_i32BlurTarget);
    offscreen::ReleaseExtraRaster(m_i32HDRTarget);
    m_i32BlurTarget = m_i32HDRTarget = -1;
    // Must come before the pointer is cleared. AfterLoad adds only the updated renderable to the
    // renderer, so the drawn one needs no removal.
    if (m_pUpdated)
        if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->RemoveRendable(m_pUpdated);
    m_pUpdated = nullptr;
    m_pDrawn = nullptr;
    m_pLightSet = nullptr;
}

int CPostRenderingFx::Notify(int a_iCode) {
    if (a_iCode == 0) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
        if (m_pUpdated) m_pUpdated->Notify(0);
    }
    return 1;
}

int CPostRenderingFx::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    // A second load gives back what the first asked for.
    offscreen::ReleaseExtraRaster(m_i32BlurTarget);
    offscreen::ReleaseExtraRaster(m_i32HDRTarget);
    m_i32BlurTarget = offscreen::RequestExtraRaster(int32_t(m_ui32BlurLevel), 0);
    m_i32HDRTarget = offscreen::RequestExtraRaster(int32_t(m_ui32HDRLevel), 0);
    for (float& f : m_afPreviousPosition) f = 0.0f;
    m_afPreviousDirection[0] = m_afPreviousDirection[1] = 0.0f;
    m_afPreviousDirection[2] = 1.0f;
    if (m_pUpdated)
        if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->AddRendable(m_pUpdated);
    return 1;
}

// On false the outputs are untouched, so FollowCamera then keeps the former pose. Right and up may
// be null, as FollowCamera passes them.
bool CPostRenderingFx::MainCameraPose(float a_afPosition[3], float a_afAt[3], float a_afRight[3], float a_afUp[3]) {
    KitFrame* pFrame = g_pMainCamera ? KitCameraGetFrame(g_pMainCamera) : nullptr;
    const KitMatrix* pMatrix = pFrame ? KitFrameGetLTM(pFrame) : nullptr;
    if (!pMatrix) return false;
    for (int i = 0; i < 3; ++i) {
        a_afPosition[i] = pMatrix->m_afPos[i];
        a_afAt[i] = pMatrix->m_afAt[i];
        if (a_afRight) a_afRight[i] = pMatrix->m_afRight[i];
        if (a_afUp) a_afUp[i] = pMatrix->m_afUp[i];
    }
    return true;
}

void CPostRenderingFx::FollowCamera() { MainCameraPose(m_afPreviousPosition, m_afPreviousDirection, nullptr, nullptr); }

void CPostRenderingFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    // kActive and kBlurOn are the same bit, 0x100; here it is read from the drawn renderable, not
    // from this object.
    const bool bDrawnOn = m_pDrawn && (m_pDrawn->m_ui32Flags & kActive);
    if ((m_ui32Flags & (kBlurOn | kHDROn | kKeepQueued)) || bDrawnOn) {
        // A CKPBuffer here queues the frame copy and adds the screen copy user that Draw takes off
        // again.
        if (m_pUpdated) m_pUpdated->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
        QueueIn(a_ppRenderLists, kPostList);
    } else {
        // Motion is measured from the frame before the blur starts.
        FollowCamera();
    }
}

void CPostRenderingFx::MeasureBlur(const CBlurData& a_Blur, CKTimer* a_pFrame) {
    // These values stand for the constant mode and also when there is no main camera.
    m_afBlurCentre[0] = m_afBlurCentre[1] = 0.5f;
    m_fBlurStrength = 1.0f;
    m_fBlurStep = a_Blur.m_fInsetStep;
    float afPosition[3], afAt[3], afRight[3], afUp[3];
    if (a_Blur.m_ui8Mode != CBlurData::kModeCameraMotion || !MainCameraPose(afPosition, afAt, afRight, afUp)) return;
    float afDp[3], afDa[3];
    for (int i = 0; i < 3; ++i) {
        afDp[i] = afPosition[i] - m_afPreviousPosition[i];
        afDa[i] = afAt[i] - m_afPreviousDirection[i];
    }
    const float fFrameTime = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    // Turns per-frame changes into rates per second. The floor of 0.01 s caps the factor at 100,
    // which is also what a null timer gives.
    const float fRate = 1.0f / std::max(fFrameTime, kMinFrameTime);
    const float fO = Dot(afDa, afRight) * fRate;
    const float fQ = Dot(afDa, afUp) * fRate;
    // At 0.02 s a change of 0.01 along the right vector is a rate of 0.5; with a centre shift of
    // 0.2 the centre moves from 0.5 to 0.4.
    m_afBlurCentre[0] = 0.5f - a_Blur.m_fCentreShift * fO;
    m_afBlurCentre[1] = 0.5f - a_Blur.m_fCentreShift * fQ;
    float fS = std::max(std::fabs(a_Blur.m_fTurnFactor * fO), std::fabs(a_Blur.m_fTurnFactor * fQ));
    const float fF = a_Blur.m_fForwardFactor * Dot(afDp, afAt) * fRate;
    // Computed before fS takes in the divided forward rate. With turn 0.3, forward 2 and divisor 4
    // the record's step is doubled, while the strength becomes max(0.3, 2 / 4) = 0.5.
    m_fBlurStep = a_Blur.m_fInsetStep * std::max(fS, std::fabs(fF));
    // A divisor of 0 leaves forward motion out of the strength.
    if (a_Blur.m_fForwardDivisor != 0.0f) fS = std::max(fS, std::fabs(fF / a_Blur.m_fForwardDivisor));
    m_fBlurStrength = std::min(fS, 1.0f);
}

void CPostRenderingFx::Draw(CKTimer* a_pFrame) {
    if (!(GetTextureCaps() & CKGraphic::kCapsFilteredStretch)) return;
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (!pRenderer) return;
    pRenderer->PushRenderStates();
    KitCamera* pCamera = KitCameraGetCurrent();
    if (pCamera) KitCameraEndUpdate(pCamera);

    CBlurData* pBlur = (m_ui32Flags & kBlurOn) ? m_pBlurData : nullptr;
    CHDRData* pHDR = (m_ui32Flags & kHDROn) ? m_pHDRData : nullptr;
    // One chain serves both passes: blur level 2 with glow level 3 fills levels 1 to 3. Blur level
    // 0 alone needs no reduction.
    const uint32_t ui32Deepest = std::max((m_ui32Flags & kBlurOn) ? m_ui32BlurLevel : 0u,
                                          (m_ui32Flags & kHDROn) ? m_ui32HDRLevel : 0u);
    if (ui32Deepest) {
        KitRaster* apTargets[offscreen::kPyramidLevels] = {};
        for (uint32_t i = 0; i < ui32Deepest; ++i) apTargets[i] = offscreen::GetPyramidRaster(int(i) + 1);
        offscreen::DownsampleChain(offscreen::GetPyramidRaster(0), apTargets, int32_t(ui32Deepest));
    }

    if (pBlur) MeasureBlur(*pBlur, a_pFrame);
    // Comes after MeasureBlur, which needs the previous pose; the other way round the motion would
    // measure as 0. It runs without a blur too, so a blur switched on later does not start from an
    // old pose.
    FollowCamera();
    if (pBlur) {
        offscreen::RaiseExtraRasterUse(m_i32BlurTarget);
        offscreen::RadialBlur(offscreen::GetPyramidRaster(int(m_ui32BlurLevel)),
                              offscreen::GetExtraRaster(m_i32BlurTarget), pBlur->m_ui8TapCount, m_afBlurCentre,
                              pBlur->m_fStartInset, m_fBlurStep, pBlur->m_fTapAlpha, pBlur->m_fCentreAlpha);
    }

    KitRaster* pGlow = offscreen::GetPyramidRaster(int(m_ui32HDRLevel));
    const bool bSquare = pHDR && pHDR->m_ui8Mode == CHDRData::kModeSquare;
    if (bSquare) {
        // The reduced frame multiplied by itself.
        offscreen::RaiseExtraRasterUse(m_i32HDRTarget);
        const CColor white{255, 255, 255, 255};
        KitRaster* pTarget = offscreen::GetExtraRaster(m_i32HDRTarget);
        // Source times source colour, with nothing kept of the target: a channel of 128 drops to
        // about 64 while 255 stays, so bright areas dominate.
        offscreen::DrawTexturedQuadInto(pTarget, pGlow, KIT_BLEND_SRCCOLOR, KIT_BLEND_ZERO, white, 1);
        pGlow = pTarget;
    }

    if (pCamera) KitCameraBeginUpdate(pCamera);
    if (pBlur) {
        CColor colour = GetFxDataColour(*pBlur);
        // Opacity 0.5 at strength 0.5 gives 0.25 * 255 = 63.75, so alpha 63.
        colour.a = AlphaByte(pBlur->m_fOpacity * m_fBlurStrength);
        // The mask keeps the table index in range; mode 2 takes its source factor from entry 2 and
        // its destination factor from entry 6.
        const uint32_t ui32Mode = pBlur->m_ui32BlendMode & 3;
        offscreen::DrawTexturedQuad(offscreen::GetExtraRaster(m_i32BlurTarget), uint32_t(s_ai32BlendFactors[ui32Mode]),
                                    uint32_t(s_ai32BlendFactors[4 + ui32Mode]), colour, 1);
        offscreen::LowerExtraRasterUse(m_i32BlurTarget);
    }
    // Drawn directly, not queued, so that it lies over the blur and under the glow.
    if (m_pDrawn && (m_pDrawn->m_ui32Flags & kActive)) m_pDrawn->Draw(a_pFrame);
    if (pHDR) {
        CColor colour = GetFxDataColour(*pHDR);
        colour.a = AlphaByte(pHDR->m_fAlpha);
        const uint32_t ui32Mode = pHDR->m_ui32BlendMode & 3;
        offscreen::DrawTexturedQuad(pGlow, uint32_t(s_ai32BlendFactors[ui32Mode]),
                                    uint32_t(s_ai32BlendFactors[4 + ui32Mode]), colour, 1);
        // bSquare is set only with pHDR, so the raise above meets its lowering here, once the glow
        // has been drawn from the target.
        if (bSquare) offscreen::LowerExtraRasterUse(m_i32HDRTarget);
    }
    pRenderer->LowerScreenCopyUsers();
    pRenderer->PopRenderStates();
}
