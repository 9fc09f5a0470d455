/*
 * Runs a ground wave frame by frame: the owner's setters supply path, speeds and sphere, Start
 * switches the emitters on, and Update moves a point, finds the ground under it and puts the
 * emitters there. Two flags steer Update: m_bPathSet lets the wave travel, and m_bDone turns later
 * updates into a wait for the last particles. StopEmitters sets m_bDone, and End clears the path,
 * so a replay needs both Start and a new SetPath. Particle sizes are blended from the data
 * object's start and end sets by the distance covered.
 */
#include "effects/ground/CKTrailShockWaveNodeFx.h"

#include <algorithm>
#include <cstring>

#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/ground/CKTrailShockWaveFxData.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/scene/CSGBranch.h"
#include "platform/kit/particles/KitParticle.h"

K_REGISTER_CLASS(CKTrailShockWaveNodeFx);

namespace {

constexpr const char* kShockWaveNodeRecord = "trail shock wave node";
// Three references of 4 bytes and one float, 16 bytes in all.
constexpr int64_t kShockWaveFieldBytes = 3 * 4 + 4;
// The ground under the wave: walkable grounds (bit 0), not those of bit 3.
constexpr CKCollisionFilter kShockWaveFilter{0.0f, 0.0f, 1u, 8u};

float ShockWaveLerp(float a_fFrom, float a_fTo, float a_fT) { return a_fFrom + (a_fTo - a_fFrom) * a_fT; }

}  // namespace

CKTrailShockWaveNodeFx::CKTrailShockWaveNodeFx() : m_Filter(kShockWaveFilter) {}

int CKTrailShockWaveNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < kShockWaveFieldBytes)
        return RefuseRecord(a_pStream, kShockWaveNodeRecord, "the record ends inside its %d bytes of fields",
                            int(kShockWaveFieldBytes));
    // The references go into locals first, so a record refused halfway leaves the members as they
    // were.
    CParticlesNodeFx* apEmitters[kEmitters];
    for (CParticlesNodeFx*& pEmitter : apEmitters)
        pEmitter = StreamReadRecordRef<CParticlesNodeFx>(a_pStream, kShockWaveNodeRecord, "emitter");
    const float fUnused = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    std::copy(apEmitters, apEmitters + kEmitters, m_apEmitters);
    m_f32Unused = fUnused;
    return 1;
}

void CKTrailShockWaveNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    for (CParticlesNodeFx* pEmitter : m_apEmitters) StreamWriteObjectRef(a_pStream, pEmitter);
    a_pStream->WriteF32(m_f32Unused);
}

int CKTrailShockWaveNodeFx::AfterLoad(int a_iKind) {
    m_pSphere = nullptr;
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKTrailShockWaveNodeFx::Release() {
    std::fill(m_apEmitters, m_apEmitters + kEmitters, nullptr);
    m_pSphere = nullptr;
    CKNodeFx3d::Release();
}

// Null when no data is attached or it is of another class; Update then leaves the wave where it
// is.
const CKTrailShockWaveFxData* CKTrailShockWaveNodeFx::GetWaveData() const {
    return dynamic_cast<const CKTrailShockWaveFxData*>(m_pFxData);
}

void CKTrailShockWaveNodeFx::SetPath(const CVector3* a_pStart, const CVector3* a_pTarget, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner) || !a_pStart || !a_pTarget) return;
    // The current point restarts with the start point, so the distance travelled, and with it the
    // size blend, begins at 0.
    m_vStart = m_vCurrent = *a_pStart;
    m_vTarget = *a_pTarget;
    m_bPathSet = 1;
}

void CKTrailShockWaveNodeFx::SetSpeeds(float a_fMaxSpeed, float a_fAccel, float a_fSpeed, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // Nothing is clamped here: the next Travel adds the acceleration to this speed and then
    // applies the bound.
    m_f32MaxSpeed = a_fMaxSpeed;
    m_f32Accel = a_fAccel;
    m_f32Speed = a_fSpeed;
}

void CKTrailShockWaveNodeFx::SetCollisionSphere(CKDynBSphereProjectile* a_pSphere, void* a_pOwner) {
    // The wave only holds the sphere until StopEmitters detaches it and hands it back to the
    // collision service.
    if (IsOwnedBy(a_pOwner)) m_pSphere = a_pSphere;
}

void CKTrailShockWaveNodeFx::Start() {
    m_ui8Flags &= ~kIdle;
    // A wave that stopped once would otherwise end again as soon as its particles die, and
    // emit nothing: its emitters were switched off then.
    m_bDone = 0;
    for (CParticlesNodeFx* pEmitter : m_apEmitters)
        if (pEmitter) {
            // End flushes the emitters and StopEmitters turns emission off, so each play has to
            // switch both states back on.
            pEmitter->SetFrozen(false);
            pEmitter->SetEmitting(true);
        }
}

void CKTrailShockWaveNodeFx::StopEmitters() {
    for (CParticlesNodeFx* pEmitter : m_apEmitters)
        if (pEmitter) pEmitter->SetEmitting(false);
    // The sphere leaves its parent before it is freed, so the scene keeps no child that the
    // service has taken back. Clearing the pointer makes a second call harmless: Update stops the
    // emitters first, and End later calls this again.
    if (m_pSphere) {
        if (m_pSphere->m_pParent) m_pSphere->m_pParent->RemoveChild(m_pSphere);
        CKSrvCollision::FreeProjectileSphere(m_pSphere);
        m_pSphere = nullptr;
    }
    m_bDone = 1;
}

// Reached from Update once no particle is left, or called directly to cut a play short; in the
// second case StopEmitters has not run yet, so it is called here, before the flush.
void CKTrailShockWaveNodeFx::End() {
    m_ui8Flags |= kIdle;
    StopEmitters();
    for (CParticlesNodeFx* pEmitter : m_apEmitters)
        if (pEmitter) pEmitter->Flush();
    // The next play runs the path its owner gives it.
    m_bPathSet = 0;
}

void CKTrailShockWaveNodeFx::Travel(float a_fDelta) {
    // The speed changes before the step is taken. With speed 4, acceleration 2, top speed 5 and a
    // delta of 1, the sum 6 is cut to 5 and the point moves 5 units. With a negative acceleration
    // the same member is a floor: speed 6 and acceleration -2 give 4, raised to 5.
    m_f32Speed += m_f32Accel * a_fDelta;
    m_f32Speed = m_f32Accel >= 0.0f ? std::min(m_f32Speed, m_f32MaxSpeed) : std::max(m_f32Speed, m_f32MaxSpeed);
    CVector3 toTarget;
    Vector3Subtract(&toTarget, &m_vTarget, &m_vCurrent);
    // The return value serves as the distance left, while the vector itself becomes the unit
    // direction used for the step.
    const float fRemaining = Vector3Normalize(&toTarget);
    const float fStep = m_f32Speed * a_fDelta;
    // A step past the target lands exactly on it. Update compares the two points to detect
    // arrival, so overshooting would make the wave swing around its target without stopping.
    if (fStep > fRemaining)
        m_vCurrent = m_vTarget;
    else
        Vector3AddScaledInPlace(&m_vCurrent, &toTarget, fStep);
}

void CKTrailShockWaveNodeFx::PlaceEmitters(const CKTrailShockWaveFxData& a_Data, const CVector3& a_Position, float a_fT) {
    for (uint32_t i = 0; i < kEmitters; ++i) {
        CParticlesNodeFx* pEmitter = m_apEmitters[i];
        // An emitter slot may be empty; its index still selects its own pair of sets, so the other
        // emitters keep theirs.
        if (!pEmitter) continue;
        pEmitter->SetPosition(&a_Position);
        const float* pfStart = a_Data.m_aStart[i].m_af32Values;
        const float* pfEnd = a_Data.m_aEnd[i].m_af32Values;
        if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(pEmitter->m_pEmitter)) {
            float afSizes[CKShockWaveSizeSet::kSizeValues];
            // Each value is blended by itself: from 2 to 6 at a_fT 0.25 gives 3.
            for (uint32_t k = 0; k < CKShockWaveSizeSet::kSizeValues; ++k)
                afSizes[k] = ShockWaveLerp(pfStart[k], pfEnd[k], a_fT);
            static_assert(sizeof(ParticleSizeProperty) == sizeof(afSizes), "the size block's eight values");
            // The eight floats overwrite the emitter's size block as a whole, so their order in
            // the data sets must match that block. The radius is updated afterwards because it has
            // to follow the new sizes.
            std::memcpy(pSizes, afSizes, sizeof(afSizes));
            pEmitter->UpdateParticleRadius();
        }
        if (ParticleStandardEmitter* pStd = pEmitter->GetStandard())
            for (uint32_t k = 0; k < 2; ++k) {
                // Entries 8 and 9 of each set, after the eight sizes, go to bytes 76 and 80 of the
                // block; the last write ends at byte 84, the bound asserted below.
                const float fValue = ShockWaveLerp(pfStart[CKShockWaveSizeSet::kSizeValues + k],
                                                   pfEnd[CKShockWaveSizeSet::kSizeValues + k], a_fT);
                static_assert(sizeof(ParticleStandardEmitter) >= 84, "the block holds both offsets");
                std::memcpy(reinterpret_cast<uint8_t*>(pStd) + kStandardValueOffsets[k], &fValue, 4);
            }
    }
}

void CKTrailShockWaveNodeFx::Update(CKTimer* a_pFrame) {
    if (m_bDone) {
        // One live particle in any emitter postpones the end to a later frame.
        for (CParticlesNodeFx* pEmitter : m_apEmitters)
            if (pEmitter && pEmitter->GetLiveCount() != 0) return;
        End();
        return;
    }
    const CKTrailShockWaveFxData* pData = GetWaveData();
    // Nothing to run until the owner gives the path.
    if (!m_bPathSet || !pData || !a_pFrame) return;
    // At the target the point stays put, but the ground lookup and the placing below still run.
    if (VectorsDiffer(&m_vCurrent, &m_vTarget)) Travel(a_pFrame->GetDelta(0));
    srv_collision::FindGround(&m_Filter, &m_Contact, &m_vCurrent, 1);
    // Any other contact state means there is no usable ground under the point: the wave stops
    // here, and its emitters stay where the previous frame put them.
    if (m_Contact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE && m_Contact.m_i32State != CKGroundContact::STATE_SNAP) {
        StopEmitters();
        return;
    }
    CVector3 position;
    m_Contact.GetWorldPoint(&position);
    CVector3 travelled;
    // The distance is measured in a straight line from the start to the travelling point, not to
    // the ground contact. With a full distance of 10, a point 4 units away gives 0.4.
    Vector3Subtract(&travelled, &m_vCurrent, &m_vStart);
    // The load refused a full distance that is not above 0; past it the end sets hold.
    const float fT = std::clamp(Vector3Length(&travelled) / pData->m_f32FullDistance, 0.0f, 1.0f);
    PlaceEmitters(*pData, position, fT);
    // Arrival is tested after the placing, so the emitters reach the target before they stop.
    if (!VectorsDiffer(&m_vCurrent, &m_vTarget)) StopEmitters();
}
