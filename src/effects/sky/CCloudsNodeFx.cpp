/*
 * Simulates up to 100 clouds in a square centred on the camera and turned with the wind, and
 * writes them as particles into a tank borrowed from its geometry. Load fills m_Target, Enable
 * copies it into m_Current and places the clouds, and each running Update then blends, adjusts the
 * counts, drifts and rewrites the tank. Slots below m_ui32TargetCount live on, while those from
 * there to m_ui32ActiveCount only fade out, so the target count never exceeds the active one.
 */
#include "effects/sky/CCloudsNodeFx.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/scene/NeverCulledSphere.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CCloudsNodeFx);

namespace {

constexpr const char* kCloudsRecord = "cloud layer node";
constexpr float kCloudsPi = 3.14159265f;


// Cosine ease from 0 to 1, slow at both ends: 0.25 gives about 0.146, 0.5 gives 0.5, 0.75 about
// 0.854.
float CloudsEase(float a_fT) { return (1.0f - std::cos(kCloudsPi * a_fT)) * 0.5f; }

uint8_t CloudsByte(float a_f) {
    if (!(a_f > 0.0f)) return 0;  // NaN too
    return a_f >= 255.0f ? 255 : static_cast<uint8_t>(a_f);
}

// Worked in double, since a float cannot hold every 32-bit count. The fraction is dropped: 10
// towards 20 with a share of 0.25 gives 12.
uint32_t CloudsMixCount(uint32_t a_ui32From, uint32_t a_ui32To, float a_fA) {
    const double d = (1.0 - a_fA) * double(a_ui32From) + double(a_fA) * double(a_ui32To);
    if (!(d > 0.0)) return 0;
    return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
}

CColor CloudsMixColour(const CColor& a_From, const CColor& a_To, float a_fA) {
    auto mix = [a_fA](uint8_t f, uint8_t t) { return CloudsByte((1.0f - a_fA) * float(f) + a_fA * float(t)); };
    return {mix(a_From.r, a_To.r), mix(a_From.g, a_To.g), mix(a_From.b, a_To.b), mix(a_From.a, a_To.a)};
}

}  // namespace

CCloudsNodeFx::CCloudsNodeFx()
    : m_pGeometry(nullptr), m_aClouds{}, m_Current(), m_Target(), m_BlendTo(), m_fRange(0.0f), m_fFadeRate(0.0f),
      m_ui32TargetCount(0), m_ui32ActiveCount(0), m_fBlendProgress(1.0f), m_fBlendRate(0.0f), m_ui8CloudFlags(0),
      m_pTank(nullptr) {}

// ---------------------------------------------------------------- record

int CCloudsNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    // All values are read into locals and checked first, so a refusal leaves the fields of this
    // class untouched.
    const float fRange = a_pStream->ReadF32();
    const float fFadeRate = a_pStream->ReadF32();
    CCloudsParams target;
    target.Read(a_pStream);
    CParticleGeometry* pGeometry = nullptr;
    StreamReadRef(a_pStream, &pGeometry);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kCloudsRecord, "cut short, or a geometry that is no particle geometry");
    // Both divide the drift: the fade starts wind speed / fade rate before the edge, and a
    // cloud's colour runs over twice the range.
    if (!(fRange > 0.0f) || !std::isfinite(fRange))
        return RefuseRecord(a_pStream, kCloudsRecord, "range %g, not a number above 0", double(fRange));
    if (!(fFadeRate > 0.0f) || !std::isfinite(fFadeRate))
        return RefuseRecord(a_pStream, kCloudsRecord, "fade rate %g, not a number above 0", double(fFadeRate));
    if (const char* szFault = target.Fault())
        return RefuseRecord(a_pStream, kCloudsRecord, "%s (%u clouds)", szFault, target.m_ui32CloudCount);

    m_fRange = fRange;
    m_fFadeRate = fFadeRate;
    m_Target = target;
    m_pGeometry = pGeometry;
    m_ui8CloudFlags = 0;
    // Only m_Target takes the record's colours here; the other two sets keep theirs until a whole
    // set is copied over them.
    m_Current.CopyShapeFrom(m_Target);
    m_BlendTo.CopyShapeFrom(m_Target);
    // A progress of 1 means that no blend is running, and StepBlend returns at once.
    m_fBlendProgress = 1.0f;
    m_fBlendRate = 0.0f;
    return 1;
}

int CCloudsNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fRange);
    a_pStream->WriteF32(m_fFadeRate);
    m_Target.Write(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pGeometry);
    return 1;
}

int CCloudsNodeFx::AfterLoad(int a_iKind) {
    CNodeFx::AfterLoad(a_iKind);
    // Cleared first, so the early returns below leave Update no tank from an earlier load.
    m_pTank = nullptr;
    if (!m_pGeometry) return 1;
    KitParticleTank* pTank = KitAtomicGetParticleTank(m_pGeometry->GetAtomic());
    if (!pTank || (pTank->m_ui32DataFlags & kTankArrays) != kTankArrays) {
        // The layer stays, drawing nothing: the level goes on without its clouds.
        ReportRecordFault(kCloudsRecord, "its geometry has no particle tank with positions, colours, sizes and texture corners");
        return 1;
    }
    m_pTank = pTank;
    pTank->m_ui32Count = 0;
    // The particles are written in world space: the tank draws under no frame.
    KitAtomicSetFrame(m_pGeometry->GetAtomic(), nullptr);
    SetNeverCulledSphere(m_pGeometry, kSphereRadius);
    return 1;
}

void CCloudsNodeFx::Release() {
    m_pTank = nullptr;
    m_pGeometry = nullptr;
    CNodeFx::Release();
}

// ---------------------------------------------------------------- operations

void CCloudsNodeFx::Enable(bool a_bOn) {
    if (a_bOn) {
        m_Current = m_Target;
        m_fBlendProgress = 1.0f;
        m_fBlendRate = 0.0f;
        const uint32_t n = m_Current.m_ui32CloudCount < kMaxClouds ? m_Current.m_ui32CloudCount : kMaxClouds;
        m_ui32TargetCount = m_ui32ActiveCount = n;
        for (uint32_t i = 0; i < n; ++i) SpawnCloud(i, false, true);
        SetFrozen(false);
        m_ui8CloudFlags |= kLayerOn;
    } else {
        SetFrozen(true);
        m_ui8CloudFlags &= static_cast<uint8_t>(~kLayerOn);
    }
}

void CCloudsNodeFx::SetParameters(const CCloudsParams& a_Params) {
    if (a_Params.Fault()) return;
    // No cloud is placed here: FollowCount meets the new count in the next running Update. The
    // progress of 1 drops a blend under way, which would otherwise overwrite the set.
    m_Target = m_Current = a_Params;
    m_fBlendProgress = 1.0f;
}

void CCloudsNodeFx::BlendTo(const CCloudsParams& a_Params, float a_fTime) {
    if (a_Params.Fault()) return;
    m_BlendTo = a_Params;
    // A finished blend stands at 1, so the new one starts at 0. One interrupted at 0.3 restarts at
    // 0.7, and since the rate counts the whole way, a time of 10 s then leaves 3 s to run.
    const float fProgress = 1.0f - m_fBlendProgress;
    m_fBlendProgress = fProgress > 0.0f ? fProgress : 0.0f;
    m_fBlendRate = 1.0f / (a_fTime > 0.01f ? a_fTime : 0.01f);
}

// Rewrites the whole slot in the wind's frame, whose first coordinate runs downwind. The height
// offset is fixed here, so a blended height spread shows only in clouds placed later, whereas
// WriteTank applies the particle spreads afresh each time.
void CCloudsNodeFx::SpawnCloud(uint32_t a_ui32Index, bool a_bAtEdge, bool a_bVisible) {
    if (a_ui32Index >= kMaxClouds) return;
    CCloud& cloud = m_aClouds[a_ui32Index];
    const int64_t i64Var = m_Current.m_ui32ParticlesPerCloudVar;
    // Base count plus a random offset, in 64 bits because the record's counts are not bounded.
    // Base 6 with variation 3: a draw of 0 gives 6 + 0 - 3 = 3, one of 16384 gives 6 and one of
    // 32767 gives 8. The result is then held to 1..10.
    const int64_t i64Count =
        int64_t(m_Current.m_ui32ParticlesPerCloud) + ((i64Var * int64_t(CKVisualRandom::Next()) * 2) >> 15) - i64Var;
    cloud.m_ui32ParticleCount =
        i64Count < 1 ? 1u : i64Count > int64_t(CCloud::kMaxParticles) ? CCloud::kMaxParticles : uint32_t(i64Count);
    cloud.m_fOpacity = a_bVisible ? 1.0f : 0.0f;
    cloud.m_afCentre[0] = a_bAtEdge ? -m_fRange : CKVisualRandom::NextSigned() * m_fRange;
    cloud.m_afCentre[1] = CKVisualRandom::NextSigned() * m_Current.m_fHeightSpread;
    cloud.m_afCentre[2] = CKVisualRandom::NextSigned() * m_fRange;
    for (CCloudParticle& particle : cloud.m_aParticles) {
        for (float& f : particle.m_afOffset) f = CKVisualRandom::NextSigned();
        particle.m_fSizeFactor = CKVisualRandom::NextSigned();
        particle.m_fU = 0.5f * float((CKVisualRandom::Next() >> 14) & 3);
        particle.m_fV = 0.5f * float((CKVisualRandom::Next() >> 14) & 3);
    }
}

// ---------------------------------------------------------------- per frame

void CCloudsNodeFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen() || !a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !IsEnabled()) return;
    const float fDt = a_pFrame->GetDelta(0);
    m_fTimeStep = fDt;
    // The order matters: the blend sets the count FollowCount compares, and Drift settles which
    // slots WriteTank writes.
    StepBlend(fDt);
    FollowCount();
    Drift(fDt);
    if (m_pTank) {
        WriteTank();
        CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera);
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}

// Moves m_Current towards m_BlendTo without keeping the starting values. Mixing by the covered
// share of the remaining way adds up to the ease: from 0 to 10, progress 0 to 0.5 has A = 0.5 and
// gives 5; progress 0.5 to 0.75 has A = 0.354 / 0.5 = 0.707 and gives 8.54, ten times the ease at
// 0.75.
void CCloudsNodeFx::StepBlend(float a_fDt) {
    if (!(m_fBlendProgress < 1.0f)) return;
    const float fOld = m_fBlendProgress;
    const float fNew = fOld + a_fDt * m_fBlendRate;
    const float fOldBase = m_Current.m_fBaseSize;
    if (fNew < 1.0f) {
        const float fOldEase = CloudsEase(fOld);
        const float fRest = 1.0f - fOldEase;
        // The share of what is left to go that this step covers; the whole of it when the
        // ease has (in floats) already arrived.
        const float A = fRest > 1e-6f ? (CloudsEase(fNew) - fOldEase) / fRest : 1.0f;
        CCloudsParams& c = m_Current;
        const CCloudsParams& t = m_BlendTo;
        float* apfCurrent[] = {&c.m_fHeight, &c.m_fHeightSpread, &c.m_fBaseSize, &c.m_fSizeSpread,
                               &c.m_fSpreadXZ, &c.m_fSpreadY, &c.m_fWindSpeed, &c.m_fWindAngle};
        const float afTarget[] = {t.m_fHeight, t.m_fHeightSpread, t.m_fBaseSize, t.m_fSizeSpread,
                                  t.m_fSpreadXZ, t.m_fSpreadY, t.m_fWindSpeed, t.m_fWindAngle};
        for (int i = 0; i < 8; ++i) *apfCurrent[i] = (1.0f - A) * *apfCurrent[i] + A * afTarget[i];
        c.m_ui32CloudCount = CloudsMixCount(c.m_ui32CloudCount, t.m_ui32CloudCount, A);
        c.m_ui32ParticlesPerCloud = CloudsMixCount(c.m_ui32ParticlesPerCloud, t.m_ui32ParticlesPerCloud, A);
        c.m_ui32ParticlesPerCloudVar = CloudsMixCount(c.m_ui32ParticlesPerCloudVar, t.m_ui32ParticlesPerCloudVar, A);
        c.m_LeaveColour = CloudsMixColour(c.m_LeaveColour, t.m_LeaveColour, A);
        c.m_EnterColour = CloudsMixColour(c.m_EnterColour, t.m_EnterColour, A);
        m_fBlendProgress = fNew;
    } else {
        m_fBlendProgress = 1.0f;
        // Copying the set ends the blend on its exact values, which the truncating mixes of counts
        // and colours need not reach.
        m_Current = m_BlendTo;
    }
    const float fShift = m_Current.m_fBaseSize - fOldBase;
    for (uint32_t i = 0; i < m_ui32ActiveCount; ++i)
        for (CCloudParticle& particle : m_aClouds[i].m_aParticles) particle.m_fSizeFactor += fShift;
}

// Target 10 with active 14 means that four slots are fading out. A new count of 20 takes those
// four back and spawns slots 14 to 19; a new count of 12 takes back 10 and 11 and lets 12 and 13
// fade on.
void CCloudsNodeFx::FollowCount() {
    const uint32_t n = m_Current.m_ui32CloudCount < kMaxClouds ? m_Current.m_ui32CloudCount : kMaxClouds;
    if (n > m_ui32TargetCount) {
        // New clouds come in transparent where they are placed; slots still fading out are
        // taken back as they stand.
        if (m_ui32ActiveCount < n) {
            for (uint32_t i = m_ui32ActiveCount; i < n; ++i) SpawnCloud(i, false, false);
            m_ui32ActiveCount = n;
        }
        m_ui32TargetCount = n;
    } else if (n < m_ui32TargetCount) {
        m_ui32TargetCount = n;
    }
}

void CCloudsNodeFx::Drift(float a_fDt) {
    const float fWind = m_Current.m_fWindSpeed;
    const float fFade = a_fDt * m_fFadeRate;
    // A full fade takes 1 / rate seconds, in which the wind covers speed / rate units. With range
    // 1000, wind 20 and rate 0.5 it starts at 960 and ends as the cloud reaches 1000.
    const float fFadeOutAt = m_fRange - fWind / m_fFadeRate;
    for (uint32_t i = 0; i < m_ui32TargetCount; ++i) {
        CCloud& cloud = m_aClouds[i];
        cloud.m_afCentre[0] += a_fDt * fWind;
        if (cloud.m_afCentre[0] < fFadeOutAt) {
            cloud.m_fOpacity = cloud.m_fOpacity + fFade < 1.0f ? cloud.m_fOpacity + fFade : 1.0f;
            continue;
        }
        cloud.m_fOpacity -= fFade;
        if (cloud.m_fOpacity > 0.0f) continue;
        // Read before SpawnCloud resets the centre: a cloud that got to 1003 with a range of 1000
        // re-enters at -997, not at the edge itself.
        const float fOvershoot = cloud.m_afCentre[0] - m_fRange;
        SpawnCloud(i, true, false);
        cloud.m_afCentre[0] += fOvershoot;
    }
    uint32_t ui32Active = m_ui32TargetCount;
    // Surplus slots drift and fade but are not respawned. The active count ends just past the last
    // slot still visible: with target 3 and opacities 0, 0.2 and 0 in slots 3 to 5 it becomes 5,
    // and slot 3 stays in, written with alpha 0.
    for (uint32_t i = m_ui32TargetCount; i < m_ui32ActiveCount; ++i) {
        CCloud& cloud = m_aClouds[i];
        cloud.m_afCentre[0] += a_fDt * fWind;
        cloud.m_fOpacity = cloud.m_fOpacity - fFade > 0.0f ? cloud.m_fOpacity - fFade : 0.0f;
        if (cloud.m_fOpacity > 0.0f) ui32Active = i + 1;
    }
    m_ui32ActiveCount = ui32Active;
}

void CCloudsNodeFx::WriteTank() {
    const CCloudsParams& c = m_Current;
    const float ca = std::cos(c.m_fWindAngle), sa = std::sin(c.m_fWindAngle);
    CVector3 camera{0.0f, 0.0f, 0.0f};
    if (g_pCameraNode) camera = g_pCameraNode->GetWorldMatrix()->m_Pos;
    auto* pfPositions = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_POSITION));
    auto* pfSizes = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_SIZE));
    auto* pfCorners = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_UV2));
    uint8_t* pColours = KitParticleTankLock(m_pTank, KIT_PRT_COLOUR);
    // A tank smaller than the layer's thousand particles shows the first ones it holds.
    const uint32_t ui32Room = m_pTank->m_ui32MaxCount;
    const float fInvWidth = 1.0f / (2.0f * m_fRange);
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_ui32ActiveCount && n < ui32Room; ++i) {
        const CCloud& cloud = m_aClouds[i];
        // Turns the wind's frame about the vertical axis and moves it to the camera. At angle 0
        // the downwind coordinate becomes world Z, at a quarter turn world X.
        const float X = ca * cloud.m_afCentre[2] + sa * cloud.m_afCentre[0] + camera.x;
        const float Y = camera.y + c.m_fHeight + cloud.m_afCentre[1];
        const float Z = ca * cloud.m_afCentre[0] - sa * cloud.m_afCentre[2] + camera.z;
        // 0 at the entering edge, 0.5 in the middle and 1 at the leaving edge.
        const float t = (cloud.m_afCentre[0] + m_fRange) * fInvWidth;
        auto channel = [t](uint8_t leave, uint8_t enter) { return t * float(leave) + (1.0f - t) * float(enter); };
        // The opacity scales only the alpha: a mixed alpha of 200 at opacity 0.25 is written as
        // 50.
        const uint8_t aui8Colour[4] = {
            CloudsByte(channel(c.m_LeaveColour.r, c.m_EnterColour.r)),
            CloudsByte(channel(c.m_LeaveColour.g, c.m_EnterColour.g)),
            CloudsByte(channel(c.m_LeaveColour.b, c.m_EnterColour.b)),
            CloudsByte(float(CloudsByte(channel(c.m_LeaveColour.a, c.m_EnterColour.a))) * cloud.m_fOpacity)};
        for (uint32_t p = 0; p < cloud.m_ui32ParticleCount && n < ui32Room; ++p, ++n) {
            const CCloudParticle& particle = cloud.m_aParticles[p];
            if (pfPositions) {
                pfPositions[3 * n + 0] = X + particle.m_afOffset[0] * c.m_fSpreadXZ;
                pfPositions[3 * n + 1] = Y + particle.m_afOffset[1] * c.m_fSpreadY;
                pfPositions[3 * n + 2] = Z + particle.m_afOffset[2] * c.m_fSpreadXZ;
            }
            if (pfSizes) pfSizes[2 * n] = pfSizes[2 * n + 1] = c.m_fBaseSize + c.m_fSizeSpread * particle.m_fSizeFactor;
            if (pfCorners) {
                pfCorners[4 * n + 0] = particle.m_fU;
                pfCorners[4 * n + 1] = particle.m_fV;
                pfCorners[4 * n + 2] = particle.m_fU + 0.5f;
                pfCorners[4 * n + 3] = particle.m_fV + 0.5f;
            }
            if (pColours) std::memcpy(pColours + 4 * size_t(n), aui8Colour, 4);
        }
    }
    KitParticleTankUnlock(m_pTank);
    m_pTank->m_ui32Count = n;
}
