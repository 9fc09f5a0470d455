#include "graphics/render/CParticleGeometry.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "graphics/scene/SceneLock.h"
#include "platform/kit/KitParticle.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/KitScene.h"

K_REGISTER_CLASS(CParticleGeometry);

CParticleGeometry::CParticleGeometry() : m_ui32ParticleMask(0) {}

int CParticleGeometry::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SceneLock lock;
    if (!LoadGeometryRecord(a_pStream)) return 1;
    m_ui32ParticleMask = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        DestroyAtomic();
        return 1;
    }
    if (!(m_ui32Flags & kNoAtomic)) {
        GetRwGeometry();
        return 1;
    }
    // The record goes on with a particle tank's data, which this engine cannot make yet:
    // refused rather than misread.
    RefuseRecord(a_pStream, "particle geometry", "a particle tank (data mask 0x%08x); particle tanks are not supported",
                 m_ui32ParticleMask);
    return 1;
}

void CParticleGeometry::Release() {
    SceneLock lock;
    CGeometry::Release();
}

bool CParticleGeometry::IsParticleSystem() const {
    return m_pAtomic && m_pAtomic->m_Plugins.Get(kParticlePluginId) != nullptr;
}

void CParticleGeometry::ChooseRenderList() {
    if (!(m_ui32Flags & kListFixed))
        SetListFromTable(GetTransparencyMode() == 2 ? COLUMN_ADDITIVE_PARTICLES : COLUMN_PARTICLES);
    // A particle system's sphere follows its node; its emitters' tanks take the blend
    // factors when they exist.
    if (IsParticleSystem()) m_ui32Flags &= ~kLocalSphere;
}

void CParticleGeometry::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = true;
    *a_pui8Alpha = 255;
    *a_pbAlphaTested = false;
    *a_piMode = static_cast<int>(GetTransparencyMode());
}

void CParticleGeometry::Draw(CKTimer*) {
    if (!m_pAtomic) return;
    const uintptr_t uFog = KitRenderStateGet(KIT_RS_FOGENABLE);
    KitRenderStateSet(KIT_RS_FOGENABLE, (uFog && (m_ui32Flags & kFogAllowed)) ? 1 : 0);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
    KitAtomicRender(m_pAtomic);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_BACK);
    KitRenderStateSet(KIT_RS_FOGENABLE, uFog);
}

const float* CParticleGeometry::PrepareDraw(CNode* a_pNode) {
    if (!(m_ui32Flags & kLocalSphere) || !m_pAtomic) return CGeometry::PrepareDraw(a_pNode);
    std::memcpy(m_pAtomic->m_afWorldBoundingSphere, m_pAtomic->m_afBoundingSphere, sizeof(float) * 4);
    m_pAtomic->m_ui32InterpolatorFlags &= ~0x2u;
    m_pAtomic->m_ui8Private &= ~0x1u;
    return m_pAtomic->m_afWorldBoundingSphere;
}

// A particle system's geometry is its emitter's tank, which this engine does not make yet.
KitGeometry* CParticleGeometry::GetRwGeometry() {
    if (!m_pAtomic || IsParticleSystem()) return nullptr;
    return m_pAtomic->m_pGeometry;
}

bool CParticleGeometry::HasContent() { return true; }

void CParticleGeometry::UnlockParticles() {}
