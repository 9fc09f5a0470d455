/*
 * Draws a particle tank over the surface of a geometry and fades it with the depth of that surface
 * from the camera. AfterLoad picks up the particle record from the geometry's material and puts
 * ParticleColours on the record's tank. Update does no more than queue the object; Draw then does
 * the work: it measures the depth, sets the kit's world and facing overrides, writes colour or
 * fade state into the tank and lets the particle geometry draw itself. The overrides must be
 * cleared after each draw, and the tank belongs to the record, so Draw sets its colour anew every
 * time.
 */
#include "graphics/render/CKSurfaceParticlesRendable.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CKSurfaceParticlesRendable);

namespace {

// These two bits live in different fields of the atomic: this one in m_ui32InterpolatorFlags, the
// next in m_ui8Private.
constexpr uint32_t kSurfaceSphereDirty = 0x2;
constexpr uint8_t kSurfaceWorldBoundsDirty = 0x1;

// Goes through the renderer when there is one, so that its push and pop of render states can cover
// the change; otherwise the kit state is set directly and the caller restores it.
void WriteSurfaceState(CRenderer* a_pRenderer, EKitRenderState a_eState, uintptr_t a_uValue) {
    if (a_pRenderer) a_pRenderer->WriteKitState(a_eState, a_uValue);
    else KitRenderStateSet(a_eState, a_uValue);
}

}  // namespace

CKSurfaceParticlesRendable::CKSurfaceParticlesRendable()
    : m_pSurface(nullptr), m_pSurfaceGeometry(nullptr), m_aui8Colour{255, 255, 255, 255} {}

void CKSurfaceParticlesRendable::Release() { m_pLightSet = nullptr; }

int CKSurfaceParticlesRendable::Notify(int) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// The order is the record layout that Load reads back: base record, geometry reference, then four
// colour bytes.
int CKSurfaceParticlesRendable::Save(CKStream* a_pStream, int a_iKind) {
    CRendable::Save(a_pStream, a_iKind);
    StreamWriteObjectRef(a_pStream, m_pSurfaceGeometry);
    a_pStream->Write(m_aui8Colour, 4);
    return 1;
}

int CKSurfaceParticlesRendable::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CRendable::Load(a_pStream, a_iKind);
    m_pSurfaceGeometry = StreamReadRecordRef<CGeometry>(a_pStream, "surface particles", "surface geometry");
    a_pStream->ReadExact(m_aui8Colour, 4);
    return 1;
}

int CKSurfaceParticlesRendable::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    CMaterial* pMaterial = m_pSurfaceGeometry ? m_pSurfaceGeometry->GetMaterial() : nullptr;
    // Without a geometry, a material or the flag the record stays null; TankGeometry then answers
    // null and Draw returns at once.
    m_pSurface = pMaterial && (pMaterial->m_ui32Flags & CMaterial::kSurfaceParticles) ? pMaterial->m_pEmitter : nullptr;
    // The particle geometry may have loaded after the material did.
    InstallColourRoutine(m_pSurface);
    return 1;
}

void CKSurfaceParticlesRendable::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    QueueIn(a_ppRenderLists, GetRenderList());
}

// One test for callers: a null record, an object of another class and a geometry without a tank
// all give null. The class check must come before the cast.
CParticleGeometry* CKSurfaceParticlesRendable::TankGeometry(const SurfaceParticleRecord* a_pRecord) {
    CKObject* pObject = a_pRecord ? a_pRecord->m_pParticleGeometry : nullptr;
    if (!pObject || !pObject->IsKindOf(CParticleGeometry::kClassId)) return nullptr;
    CParticleGeometry* pGeometry = static_cast<CParticleGeometry*>(pObject);
    return pGeometry->GetParticleTank() ? pGeometry : nullptr;
}

void CKSurfaceParticlesRendable::InstallColourRoutine(const SurfaceParticleRecord* a_pRecord) {
    if (CParticleGeometry* pGeometry = TankGeometry(a_pRecord))
        KitParticleTankSetColourRoutine(pGeometry->GetParticleTank(), &ParticleColours);
}

// Reads one colour per particle and writes it four times, moving a_pOut on by the stride for each
// corner, so the buffer must hold four vertices per particle.
void CKSurfaceParticlesRendable::ParticleColours(uint8_t* a_pOut, uint32_t a_ui32Stride, uint32_t a_ui32Count,
                                                 KitParticleTank* a_pTank) {
    const KitMaterial* pMaterial = KitParticleTankGetMaterial(a_pTank);
    const uint8_t aui8White[4] = {255, 255, 255, 255};
    const uint8_t* pTint = pMaterial ? pMaterial->m_aui8Colour : aui8White;
    // Without colours of their own the particles take the first constant colour word.
    const uint8_t* pIn = a_pTank->m_apArrays[1] ? a_pTank->m_apArrays[1] : a_pTank->m_aui8Colour;
    // A step of 0 makes the loop read the same constant colour for every particle.
    const uint32_t ui32InStride = a_pTank->m_apArrays[1] ? 4 : 0;
    for (uint32_t p = 0; p < a_ui32Count; ++p, pIn += ui32InStride) {
        // Both factors are bytes where 255 means one, so 128 times 128 gives 16384 / 255 = 64. The
        // division truncates.
        const uint32_t ui32Red = uint32_t(pIn[0]) * pTint[0] / 255u;
        const uint32_t ui32Green = uint32_t(pIn[1]) * pTint[1] / 255u;
        const uint32_t ui32Blue = uint32_t(pIn[2]) * pTint[2] / 255u;
        const uint32_t ui32Alpha = uint32_t(pIn[3]) * pTint[3] / 255u;
        // Alpha goes in the top byte, then red, green and blue: red 255, green 128, blue 0, alpha
        // 64 becomes 0x40FF8000.
        const uint32_t ui32Packed = (ui32Alpha << 24) | (ui32Red << 16) | (ui32Green << 8) | ui32Blue;
        for (int v = 0; v < 4; ++v, a_pOut += a_ui32Stride) std::memcpy(a_pOut, &ui32Packed, 4);
    }
}

// Rises from 0 at near to 255 at far. With near 10 and far 30, depth 15 gives 0.25 * 255 = 63.75,
// cut to 63. When near equals far one of the outer cases always applies, so the division by zero
// is not reached.
uint8_t CKSurfaceParticlesRendable::DissolveReference(float a_fDepth, float a_fNear, float a_fFar) {
    if (a_fDepth <= a_fNear) return 0;
    if (a_fDepth < a_fFar) return uint8_t((a_fDepth - a_fNear) / (a_fFar - a_fNear) * 255.0f);
    return 255;
}

// The mirror of DissolveReference: with near 10 and far 30, depth 15 gives 0.75 * 255 = 191.25,
// cut to 191.
uint8_t CKSurfaceParticlesRendable::AlphaFactor(float a_fDepth, float a_fNear, float a_fFar) {
    if (a_fDepth <= a_fNear) return 255;
    if (a_fDepth < a_fFar) return uint8_t((a_fFar - a_fDepth) / (a_fFar - a_fNear) * 255.0f);
    return 0;
}

// Widens the texture window around its centre as depth grows. At near it is 0 to 1; halfway to far
// fT is 0.5 and the window runs from about -0.5 to 1.5, so the picture takes up about half the
// quad's width. From far on it collapses to the single point 0.5.
void CKSurfaceParticlesRendable::ZoomWindow(float a_fDepth, float a_fNear, float a_fFar, float a_afWindow[4]) {
    float fLow = 0.0f, fHigh = 1.0f;
    if (a_fDepth >= a_fFar) {
        fLow = fHigh = 0.5f;
    } else if (a_fDepth > a_fNear) {
        const float fT = (a_fFar - a_fDepth) / (a_fFar - a_fNear);
        // The small addend keeps the quotient finite as fT approaches 0 just before far.
        const float fHalf = 0.5f / (fT + 0.0001f);
        fLow = 0.5f - fHalf;
        fHigh = 0.5f + fHalf;
    }
    a_afWindow[0] = a_afWindow[1] = fLow;
    a_afWindow[2] = a_afWindow[3] = fHigh;
}

void CKSurfaceParticlesRendable::Draw(CKTimer* a_pFrame) {
    CParticleGeometry* pParticles = TankGeometry(m_pSurface);
    KitAtomic* pSurfaceAtomic = m_pSurfaceGeometry ? m_pSurfaceGeometry->GetAtomic() : nullptr;
    KitCamera* pCamera = KitCameraGetCurrent() ? KitCameraGetCurrent() : g_pMainCamera;
    KitFrame* pCameraFrame = pCamera ? KitCameraGetFrame(pCamera) : nullptr;
    // A tank geometry is found only through a non-null m_pSurface, so after this test the record
    // can be used without another check.
    if (!pParticles || !pSurfaceAtomic || !pCameraFrame) return;
    const KitMatrix* pCameraLtm = KitFrameGetLTM(pCameraFrame);
    const float* pfSphere = pSurfaceAtomic->m_afWorldBoundingSphere;
    const KitMatrix surfaceLtm = pSurfaceAtomic->m_pFrame ? *KitFrameGetLTM(pSurfaceAtomic->m_pFrame) : KitMatrix{};

    float fDepth = 0.0f;
    // Depth along the camera's viewing axis, not straight distance: with a unit axis, a centre 20
    // ahead and 10 to the side gives 20. A centre behind the camera gives a negative depth, which
    // the fades treat as near.
    for (int i = 0; i < 3; ++i) fDepth += (pfSphere[i] - pCameraLtm->m_afPos[i]) * pCameraLtm->m_afAt[i];
    // Leaves before any override is set, so there is nothing to undo.
    if (fDepth > m_pSurface->m_fFar) return;

    KitAtomic* pAtomic = pParticles->GetAtomic();
    // A pending update runs before the sphere is replaced, so it cannot overwrite the copy made
    // next.
    if (pAtomic->m_ui32InterpolatorFlags & kSurfaceSphereDirty) pParticles->UpdateMorph();
    std::memcpy(pAtomic->m_afBoundingSphere, pfSphere, sizeof(float) * 4);
    // With the sphere bit cleared the copied sphere is not taken as stale, while the world bounds
    // are marked for renewal because they no longer match it.
    pAtomic->m_ui32InterpolatorFlags &= ~kSurfaceSphereDirty;
    pAtomic->m_ui8Private |= kSurfaceWorldBoundsDirty;

    // The quads are built in the surface's space: the world is the surface frame and the
    // camera's facing rows are carried into that space.
    KitParticleSetWorldOverride(&surfaceLtm);
    KitMatrix inverse;
    // Start from the camera's world axes, which remain in use if the surface matrix cannot be
    // inverted.
    float afRight[3] = {pCameraLtm->m_afRight[0], pCameraLtm->m_afRight[1], pCameraLtm->m_afRight[2]};
    float afUp[3] = {pCameraLtm->m_afUp[0], pCameraLtm->m_afUp[1], pCameraLtm->m_afUp[2]};
    if (KitMatrixInvert(&inverse, &surfaceLtm)) {
        KitMatrixTransformVector(&inverse, pCameraLtm->m_afRight, afRight);
        KitMatrixTransformVector(&inverse, pCameraLtm->m_afUp, afUp);
    }
    KitParticleSetFacing(afRight, afUp);

    KitParticleTank* pTank = pParticles->GetParticleTank();
    // The alpha fade below changes the tank's alpha, so the stored colour is put back before each
    // draw; the other modes would otherwise inherit a faded value.
    std::memcpy(pTank->m_aui8Colour, m_aui8Colour, 4);
    const float fNear = m_pSurface->m_fNear, fFar = m_pSurface->m_fFar;
    switch (m_pSurface->m_ui32FadeMode) {
        case FADE_DISSOLVE: {
            CRenderer* pRenderer = CRenderer::GetInstance();
            // Read before anything changes, because without a renderer there is no state stack and
            // these values are written back by hand.
            const uintptr_t uFunction = KitRenderStateGet(KIT_RS_ALPHATESTFUNCTION);
            const uintptr_t uReference = KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF);
            if (pRenderer) pRenderer->PushRenderStates();
            // Only pixels with alpha above the reference survive, so as the reference climbs with
            // depth more of each particle drops out, until at 255 none passes.
            WriteSurfaceState(pRenderer, KIT_RS_ALPHATESTFUNCTION, KIT_CMP_GREATER);
            WriteSurfaceState(pRenderer, KIT_RS_ALPHATESTFUNCTIONREF, DissolveReference(fDepth, fNear, fFar));
            pParticles->Draw(a_pFrame);
            if (pRenderer) {
                pRenderer->PopRenderStates();
            } else {
                KitRenderStateSet(KIT_RS_ALPHATESTFUNCTION, uFunction);
                KitRenderStateSet(KIT_RS_ALPHATESTFUNCTIONREF, uReference);
            }
            break;
        }
        case FADE_ALPHA:
            // Scales from the stored alpha, not the tank's, so the fade does not build up over
            // frames: 200 with factor 191 gives 38200 / 255 = 149.
            pTank->m_aui8Colour[3] = uint8_t(uint32_t(m_aui8Colour[3]) * AlphaFactor(fDepth, fNear, fFar) / 255u);
            pParticles->Draw(a_pFrame);
            break;
        case FADE_ZOOM: {
            float afWindow[4];
            ZoomWindow(fDepth, fNear, fFar, afWindow);
            KitParticleTankSetConstant(pTank, KIT_PRT_CONST_UV2, afWindow);
            pParticles->Draw(a_pFrame);
            break;
        }
        // A mode outside the enum draws without a fade, but the cut at far still applies.
        default:
            pParticles->Draw(a_pFrame);
            break;
    }
    // Neither override is tied to a tank, so left in place they would carry over to particles
    // drawn later.
    KitParticleSetFacing(nullptr, nullptr);
    KitParticleSetWorldOverride(nullptr);
}
