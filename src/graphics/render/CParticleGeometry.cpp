/*
 * Loads, bounds and draws particle geometry in two forms: an atomic carrying an emitter ring, or a
 * particle tank read directly from the stream. Load picks the form from the record's flags, and
 * the later methods tell them apart by the atomic's particle plugin slot. Blend factors follow the
 * geometry's transparency mode and go to whichever tank is in use, the emitter's or the atomic's
 * own. The kLocalSphere flag ties loading to drawing: with it, PrepareDraw takes the stored sphere
 * as the world sphere and leaves the node out.
 */
#include "graphics/render/CParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/scene/SceneLock.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CParticleGeometry);

namespace {

constexpr const char* kParticleRecord = "particle geometry";
// A bit of the atomic's m_ui32InterpolatorFlags, cleared here once the bounding sphere has been
// settled.
constexpr uint32_t kParticleSphereDirty = 0x2;

// Gives null for a null atomic, an atomic without a ring or an empty ring, so callers need one
// test.
ParticleEmitter* FirstEmitter(const KitAtomic* a_pAtomic) {
    const ParticleEmitterRing* pRing =
        a_pAtomic ? static_cast<const ParticleEmitterRing*>(a_pAtomic->m_Plugins.Get(kParticlePluginId)) : nullptr;
    return pRing ? pRing->m_pFirst : nullptr;
}

}  // namespace

CParticleGeometry::CParticleGeometry() : m_ui32ParticleMask(0) {}

// The answer is 1 on every path, even for a refused record; a failure shows in the atomic having
// been destroyed. Kinds other than 0 read nothing.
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
        if (IsParticleSystem()) KitAtomicSetRenderCallBack(m_pAtomic, KitParticleSystemAtomicRender);
        // Called for its side effect: it prepares the first emitter's tank now, with its blend
        // factors and reach sphere, and the returned geometry is dropped.
        GetRwGeometry();
        return 1;
    }
    if (!LoadTank(a_pStream)) DestroyAtomic();
    return 1;
}

// Checks the counts and the announced size before creating anything. A false return can still
// leave a created atomic in m_pAtomic, which Load then destroys.
bool CParticleGeometry::LoadTank(CKStream* a_pStream) {
    const uint32_t ui32DataFlags = a_pStream->ReadU32();
    const uint32_t ui32Count = a_pStream->ReadU32();
    const uint32_t ui32Max = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kParticleRecord, "the particle tank's counts are cut short");
        return false;
    }
    if (ui32DataFlags & ~uint32_t(KIT_PRT_ALL)) {
        RefuseRecord(a_pStream, kParticleRecord, "particle tank data flags 0x%08x name unknown kinds", ui32DataFlags);
        return false;
    }
    if (ui32Max > kKitParticleTankMaxCount) {
        RefuseRecord(a_pStream, kParticleRecord, "a particle tank of %u particles, more than %u", ui32Max,
                     kKitParticleTankMaxCount);
        return false;
    }
    if (ui32Count > ui32Max) {
        RefuseRecord(a_pStream, kParticleRecord, "particle tank count %u past its maximum %u", ui32Count, ui32Max);
        return false;
    }
    // Everything the mask announces must be in the stream before anything is made.
    uint64_t ui64Needed = 16;
    // Kinds 0 to 8 hold one value per particle, sized by the maximum and not the live count; later
    // kinds hold one value for the whole tank. The starting 16 bytes are the bounding sphere. With
    // a maximum of 100, a 12-byte array adds 1200, giving 1216. The 64-bit sum keeps large counts
    // from wrapping.
    for (uint32_t i = 0; i < kKitParticleKinds; ++i)
        if (m_ui32ParticleMask & (1u << i)) ui64Needed += uint64_t(i < 9 ? ui32Max : 1) * KitParticleDataSize(i);
    if (int64_t(ui64Needed) > a_pStream->Remaining()) {
        RefuseRecord(a_pStream, kParticleRecord, "particle tank data of %llu bytes (mask 0x%08x, %u particles), %lld left",
                     static_cast<unsigned long long>(ui64Needed), m_ui32ParticleMask, ui32Max,
                     static_cast<long long>(a_pStream->Remaining()));
        return false;
    }
    m_pAtomic = KitParticleTankAtomicCreate(ui32DataFlags, ui32Max);
    KitParticleTank* pTank = GetParticleTank();
    if (!pTank) {
        RefuseRecord(a_pStream, kParticleRecord, "no memory for a particle tank of %u particles", ui32Max);
        return false;
    }
    pTank->m_ui32Count = ui32Count;
    pTank->m_ui32Flags |= KIT_PRT_TANK_STREAMED;
    a_pStream->ReadExact(m_pAtomic->m_afBoundingSphere, 16);
    // The sphere serves as local and world sphere alike, matching the kLocalSphere flag set at the
    // end.
    std::memcpy(m_pAtomic->m_afWorldBoundingSphere, m_pAtomic->m_afBoundingSphere, 16);

    bool bArrays = false;
    // Data lies in the stream in rising bit order, so the kinds must be visited in this order. A
    // mask with none of the kTankDataBits reads no kind data at all.
    for (uint32_t i = 0; i < kKitParticleKinds && (m_ui32ParticleMask & kTankDataBits); ++i) {
        const uint32_t ui32Kind = 1u << i;
        if (!(m_ui32ParticleMask & ui32Kind)) continue;
        const uint32_t ui32Size = KitParticleDataSize(i);
        if (i >= 9) {
            // The buffer bounds a constant's size: no kind from 9 up may exceed 64 bytes.
            uint8_t aui8Value[64];
            a_pStream->ReadExact(aui8Value, int32_t(ui32Size));
            KitParticleTankSetConstant(pTank, ui32Kind, aui8Value);
            continue;
        }
        uint8_t* pArray = KitParticleTankLock(pTank, ui32Kind);
        if (!pArray) {
            // The tank has no such array: its bytes are passed over to keep the stream in step.
            a_pStream->Skip(int32_t(ui32Max * ui32Size));
            continue;
        }
        bArrays = true;
        if (ui32Kind == KIT_PRT_MATRIX) {
            static_assert(sizeof(CMatrix) == 64, "a particle matrix is 64 bytes");
            // Matrices go through CMatrix's own reader one at a time, while the other arrays are
            // read as raw bytes.
            for (uint32_t p = 0; p < ui32Max; ++p) {
                CMatrix matrix;
                matrix.Read(a_pStream);
                std::memcpy(pArray + size_t(p) * 64, &matrix, 64);
            }
        } else {
            a_pStream->ReadExact(pArray, int32_t(ui32Max * ui32Size));
        }
    }
    // One unlock closes all the locks taken in the loop.
    if (bArrays) UnlockParticles();
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    if (pTexture) KitMaterialSetTexture(KitParticleTankGetMaterial(pTank), pTexture);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kParticleRecord, "the particle tank's data is cut short");
        return false;
    }
    m_ui32Flags |= kLocalSphere;
    ApplyBlendToTank(pTank);
    return true;
}

void CParticleGeometry::Release() {
    SceneLock lock;
    CGeometry::Release();
}

bool CParticleGeometry::IsParticleSystem() const {
    return m_pAtomic && m_pAtomic->m_Plugins.Get(kParticlePluginId) != nullptr;
}

KitParticleTank* CParticleGeometry::GetParticleTank() const { return KitAtomicGetParticleTank(m_pAtomic); }

void CParticleGeometry::ApplyBlendToTank(KitParticleTank* a_pTank) {
    if (!a_pTank) return;
    const uint32_t ui32Mode = GetTransparencyMode();
    // The table holds the first factors in entries 0 to 3 and the second factors four further on:
    // mode 2 takes entries 2 and 6. Mode 0 passes false as the last argument.
    KitParticleTankSetBlend(a_pTank, s_ai32BlendFactors[ui32Mode], s_ai32BlendFactors[ui32Mode + 4], ui32Mode != 0);
    a_pTank->m_ui32Flags |= KIT_PRT_TANK_BLEND_SET;
}

// A list marked kListFixed is kept, but the blend factors and the sphere flag are still refreshed.
void CParticleGeometry::ChooseRenderList() {
    if (!(m_ui32Flags & kListFixed))
        SetListFromTable(GetTransparencyMode() == 2 ? COLUMN_ADDITIVE_PARTICLES : COLUMN_PARTICLES);
    if (IsParticleSystem()) {
        // The sphere follows the node; the emitter's tank takes the factors.
        m_ui32Flags &= ~kLocalSphere;
        if (ParticleEmitter* pEmitter = FirstEmitter(m_pAtomic)) ApplyBlendToTank(pEmitter->m_pTank);
    } else if (KitParticleTank* pTank = GetParticleTank()) {
        m_ui32Flags |= kLocalSphere;
        ApplyBlendToTank(pTank);
    }
}

// Works from the standard emitter's settings, not from live particles. Variations count by their
// absolute value, so the sphere covers the extreme case. Example: box (2, 2, 1) gives 1.5, speed 4
// with variation 1 over life 2 gives 10, force 10 gives 20 and size 0.5 adds itself: radius about
// 32.
void CParticleGeometry::SetReachSphere() {
    ParticleEmitter* pEmitter = FirstEmitter(m_pAtomic);
    const ParticleStandardEmitter* pStd = pEmitter ? ParticleEmitterStandard(pEmitter) : nullptr;
    if (!pStd) return;
    // Where a particle can get: the box, plus the fastest flight over the longest life,
    // plus the force's pull over it.
    const CVector3 box{pStd->m_afEmitterSize[0], pStd->m_afEmitterSize[1], pStd->m_afEmitterSize[2]};
    const CVector3 force{pStd->m_afForce[0], pStd->m_afForce[1], pStd->m_afForce[2]};
    // A negative life is held at zero, which drops the flight and force terms.
    const float fLife = std::max(0.0f, pStd->m_fParticleLife + std::fabs(pStd->m_fParticleLifeVar));
    const float fSpeed = std::fabs(pStd->m_fInitSpeed) + std::fabs(pStd->m_fInitSpeedVar);
    float* pfSphere = m_pAtomic->m_afBoundingSphere;
    std::memcpy(pfSphere, pStd->m_afPosition, 12);
    pfSphere[3] = 0.5f * FastSqrt(Vector3LengthSquared(&box)) + fSpeed * fLife +
                  0.5f * FastSqrt(Vector3LengthSquared(&force)) * fLife * fLife +
                  std::max(pStd->m_afDefaultSize[0], pStd->m_afDefaultSize[1]);
    // The local sphere has changed, so the world sphere derived from it must be worked out again.
    m_pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}

void CParticleGeometry::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = true;
    *a_pui8Alpha = 255;
    *a_pbAlphaTested = false;
    *a_piMode = static_cast<int>(GetTransparencyMode());
}

// Fog can be switched off here but not on: it stays on if it already was and the geometry allows
// it. Culling is off for the draw and ends as back-face culling whatever it was before, while fog
// returns to its saved value.
void CParticleGeometry::Draw(CKTimer*) {
    if (!m_pAtomic) return;
    const uintptr_t uFog = KitRenderStateGet(KIT_RS_FOGENABLE);
    KitRenderStateSet(KIT_RS_FOGENABLE, (uFog && (m_ui32Flags & kFogAllowed)) ? 1 : 0);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
    KitAtomicRender(m_pAtomic);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_BACK);
    KitRenderStateSet(KIT_RS_FOGENABLE, uFog);
}

// Without kLocalSphere, as for particle systems, the base class does the work. Otherwise the
// stored sphere is copied over unchanged, as the tank's positions are not moved by the node.
const float* CParticleGeometry::PrepareDraw(CNode* a_pNode) {
    if (!(m_ui32Flags & kLocalSphere) || !m_pAtomic) return CGeometry::PrepareDraw(a_pNode);
    std::memcpy(m_pAtomic->m_afWorldBoundingSphere, m_pAtomic->m_afBoundingSphere, sizeof(float) * 4);
    m_pAtomic->m_ui32InterpolatorFlags &= ~kParticleSphereDirty;
    m_pAtomic->m_ui8Private &= ~0x1u;
    return m_pAtomic->m_afWorldBoundingSphere;
}

KitGeometry* CParticleGeometry::GetRwGeometry() {
    if (!m_pAtomic) return nullptr;
    if (!IsParticleSystem()) return m_pAtomic->m_pGeometry;
    ParticleEmitter* pEmitter = FirstEmitter(m_pAtomic);
    if (!pEmitter) return nullptr;
    // The tank is prepared on first need, and blend and sphere are set just that once. If
    // preparation fails, the tank stays null and the next call tries again.
    if (!pEmitter->m_pTank && ParticleEmitterPrepare(pEmitter)) {
        ApplyBlendToTank(pEmitter->m_pTank);
        SetReachSphere();
    }
    return pEmitter->m_pTank ? pEmitter->m_pTank->m_pGeometry : nullptr;
}

// Only a tank with a count of zero is empty; geometry without a tank answers true.
bool CParticleGeometry::HasContent() {
    KitParticleTank* pTank = GetParticleTank();
    return !pTank || pTank->m_ui32Count != 0;
}

void CParticleGeometry::UnlockParticles() { KitParticleTankUnlock(GetParticleTank()); }

// Fits the sphere to the live particles, not the tank's maximum. The centre is the middle of their
// bounding box and the radius the farthest distance from it, plus 1, times 1.1. Particles at x = 0
// and x = 4 give centre 2 and radius (2 + 1) * 1.1 = 3.3.
void CParticleGeometry::UpdateBounds() {
    KitParticleTank* pTank = GetParticleTank();
    if (!pTank) return;
    float* pfSphere = m_pAtomic->m_afBoundingSphere;
    // An empty tank gets a zero sphere and returns before the lock, since the code below reads the
    // first position unconditionally.
    if (!pTank->m_ui32Count) {
        pfSphere[0] = pfSphere[1] = pfSphere[2] = pfSphere[3] = 0.0f;
        m_pAtomic->m_ui32InterpolatorFlags &= ~kParticleSphereDirty;
        return;
    }
    const uint8_t* pPositions = KitParticleTankLock(pTank, KIT_PRT_POSITION);
    if (!pPositions) return;
    const uint32_t ui32Count = pTank->m_ui32Count;
    CVector3 low, high;
    std::memcpy(&low, pPositions, 12);
    high = low;
    for (uint32_t i = 1; i < ui32Count; ++i) {
        float af[3];
        std::memcpy(af, pPositions + size_t(i) * 12, 12);
        low = {std::min(low.x, af[0]), std::min(low.y, af[1]), std::min(low.z, af[2])};
        high = {std::max(high.x, af[0]), std::max(high.y, af[1]), std::max(high.z, af[2])};
    }
    const CVector3 centre{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    float fLargestSq = 0.0f;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        float af[3];
        std::memcpy(af, pPositions + size_t(i) * 12, 12);
        const CVector3 offset{af[0] - centre.x, af[1] - centre.y, af[2] - centre.z};
        fLargestSq = std::max(fLargestSq, Vector3LengthSquared(&offset));
    }
    pfSphere[0] = centre.x;
    pfSphere[1] = centre.y;
    pfSphere[2] = centre.z;
    pfSphere[3] = (FastSqrt(fLargestSq) + 1.0f) * 1.1f;
    UnlockParticles();
    m_pAtomic->m_ui32InterpolatorFlags &= ~kParticleSphereDirty;
}
