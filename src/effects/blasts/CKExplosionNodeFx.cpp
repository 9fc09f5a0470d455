/*
 * Runs an explosion from the data it is given. Start resets the node and waits; the owner then
 * places it and names the instigator, and Explode starts the clock, the sound, the vibration and
 * the quake. Each Update of an active node first checks for the end, then advances the time, fires
 * the entries that have come due and grows the collision sphere; End hands the sphere back and
 * marks the node idle. Entry i of the node and sub-effect i of the data belong together: the entry
 * holds the accessor and the fired mark, the data the delay and the parameters.
 */
#include "effects/blasts/CKExplosionNodeFx.h"

#include <algorithm>

#include "cameras/sectors/CKQuakeCameraLauncher.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/arcs/ArcNodeLooks.h"
#include "effects/blasts/BlastSphere.h"
#include "effects/blasts/CKExplosionFxData.h"
#include "effects/blasts/CKShockWaveNodeFx.h"
#include "effects/interfaces/CKProjectileInterfaces.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "effects/service/CKSrvFx.h"
#include "effects/sparks/CKSparkFxData.h"

K_REGISTER_CLASS(CKExplosionNodeFx);

namespace {

constexpr const char* kExplosionNodeRecord = "explosion node";
// After the entries: the flag byte and the quake launcher.
constexpr int64_t kExplosionNodeTailBytes = 1 + 4;
// Each debris piece starts this much higher than the one before.
constexpr float kDebrisStep = 0.1f;

CVector3 ExplosionPosition(const CMatrix* a_pMatrix) {
    return a_pMatrix ? a_pMatrix->m_Pos : CVector3{0.0f, 0.0f, 0.0f};
}

// These two kinds store a reference after the kind, so their entries take 8 bytes in the record
// and the others 4. LoadFields, SaveFields and Notify all go by this test.
bool ExplosionEntryHasAccessor(int32_t a_i32Kind) {
    return a_i32Kind == CKExplosionSubEffect::KIND_PARTICLES || a_i32Kind == CKExplosionSubEffect::KIND_DEBRIS;
}

}  // namespace

CKExplosionNodeFx::~CKExplosionNodeFx() { FreeMatrix(); }

void CKExplosionNodeFx::FreeMatrix() {
    if (m_pMatrix) CMatrix::Destroy(m_pMatrix);
    m_pMatrix = nullptr;
}

// ---------------------------------------------------------------- record

int CKExplosionNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKNodeFx3d::Load(a_pStream, a_iKind);
    // A second load reuses the matrix. The pointers below are set while the node is in use and are
    // not in the record, so they start empty.
    if (!m_pMatrix) m_pMatrix = CMatrix::Create();
    m_fElapsed = 0.0f;
    m_pFxData = nullptr;
    m_pExplosionData = nullptr;
    m_pSphere = nullptr;
    m_pInstigator = nullptr;
    return iResult;
}

int CKExplosionNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < 4 + kExplosionNodeTailBytes)
        return RefuseRecord(a_pStream, kExplosionNodeRecord, "the record ends inside its fields");
    const int32_t i32Count = a_pStream->ReadI32();
    // Every entry takes 4 bytes at least.
    if (i32Count < 0 || i32Count > (a_pStream->Remaining() - kExplosionNodeTailBytes) / 4)
        return RefuseRecord(a_pStream, kExplosionNodeRecord, "%d entries cannot stand in the %lld bytes left",
                            int(i32Count), static_cast<long long>(a_pStream->Remaining()));
    // Read aside: a refused record leaves the entries as they were.
    CKArray<CKExplosionEntry> staged;
    if (i32Count > 0 && !staged.Allocate(uint32_t(i32Count)))
        return RefuseRecord(a_pStream, kExplosionNodeRecord, "no memory for %d entries", int(i32Count));
    for (int32_t i = 0; i < i32Count; ++i) {
        CKExplosionEntry entry;
        entry.m_i32Kind = a_pStream->ReadI32();
        if (entry.m_i32Kind < 0 || entry.m_i32Kind >= CKExplosionSubEffect::KIND_COUNT)
            return RefuseRecord(a_pStream, kExplosionNodeRecord, "entry %d is of kind %d, not 0 to %d", int(i),
                                int(entry.m_i32Kind), int(CKExplosionSubEffect::KIND_COUNT - 1));
        if (ExplosionEntryHasAccessor(entry.m_i32Kind)) {
            if (a_pStream->Remaining() < 4 + kExplosionNodeTailBytes)
                return RefuseRecord(a_pStream, kExplosionNodeRecord, "entry %d runs past the record", int(i));
            entry.m_pObject =
                entry.m_i32Kind == CKExplosionSubEffect::KIND_PARTICLES
                    ? StreamReadRecordRef<CKSrvFxParticlesAccessor>(a_pStream, kExplosionNodeRecord,
                                                                    "particles accessor")
                    : StreamReadKindRef(a_pStream, CKProjectileAccessorInterface::kClassId, kExplosionNodeRecord,
                                  "projectile accessor");
            if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
        }
        staged.Append(entry);  // within the block allocated above
    }
    // The count test reckoned 4 bytes an entry, so references can eat into the tail. With 13 bytes
    // left and 2 entries, the first a burst, that entry leaves 13 - 8 = 5 and the second one's
    // kind leaves 1, which is refused here.
    if (a_pStream->Remaining() < kExplosionNodeTailBytes)
        return RefuseRecord(a_pStream, kExplosionNodeRecord, "the record ends inside its flag byte and quake launcher");
    const uint8_t ui8Flags = a_pStream->ReadU8();
    auto* pQuake = StreamReadRecordRef<CKQuakeCameraLauncher>(a_pStream, kExplosionNodeRecord, "quake launcher");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    MoveArrayStorage(m_aEntries, staged);
    m_ui8Flags = ui8Flags;
    m_pQuakeLauncher = pQuake;
    return 1;
}

void CKExplosionNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    a_pStream->WriteI32(int32_t(m_aEntries.Count()));
    for (const CKExplosionEntry& entry : m_aEntries) {
        a_pStream->WriteI32(entry.m_i32Kind);
        if (ExplosionEntryHasAccessor(entry.m_i32Kind)) StreamWriteObjectRef(a_pStream, entry.m_pObject);
    }
    a_pStream->WriteU8(m_ui8Flags);
    StreamWriteObjectRef(a_pStream, m_pQuakeLauncher);
}

int CKExplosionNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (const CKExplosionEntry& entry : m_aEntries)
        if (ExplosionEntryHasAccessor(entry.m_i32Kind) && entry.m_pObject) entry.m_pObject->Notify(a_iCode);
    if (m_pQuakeLauncher) m_pQuakeLauncher->Notify(a_iCode);
    return CKNodeFx3d::Notify(a_iCode);
}

void CKExplosionNodeFx::Release() {
    FreeArrayStorage(m_aEntries);
    m_aEntries.m_ui32Count = m_aEntries.m_ui32Capacity = 0;
    FreeMatrix();
    m_pQuakeLauncher = nullptr;
    m_pSphere = nullptr;
    m_pInstigator = nullptr;
    m_pSource = nullptr;
    m_pLaunchArg = nullptr;
    CKNodeFx3d::Release();
}

int CKExplosionNodeFx::SetFxData(CKFxDataInterface* a_pData) {
    // The typed pointer is null for data of another class, and Start then ends the node at once
    // instead of readying it.
    m_pExplosionData = dynamic_cast<CKExplosionFxData*>(a_pData);
    return CKNodeFx3d::SetFxData(a_pData);
}

uint32_t CKExplosionNodeFx::GetPlayedCount() const {
    // Entries and sub-effects come from separate records and may differ in number; the smaller
    // count keeps both indexes in range. With 3 entries and 5 sub-effects, the last two
    // sub-effects are not played.
    return m_pExplosionData ? std::min(m_aEntries.Count(), m_pExplosionData->GetSubEffectCount()) : 0;
}

// ---------------------------------------------------------------- steering

void CKExplosionNodeFx::SetTransform(const CMatrix* a_pMatrix, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner) && a_pMatrix && m_pMatrix) m_pMatrix->Copy(a_pMatrix);
}

void CKExplosionNodeFx::SetPosition(const CVector3* a_pPosition, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner) && a_pPosition && m_pMatrix) MatrixSetPos(m_pMatrix, a_pPosition);
}

void CKExplosionNodeFx::SetDirection(const CVector3* a_pDirection, void* a_pOwner) {
    // Changes the axes and leaves the position. A direction of (0, 0, 1) gives right (1, 0, 0) and
    // up (0, 1, 0).
    if (!IsOwnedBy(a_pOwner) || !a_pDirection || !m_pMatrix) return;
    CVector3 at = *a_pDirection;
    Vector3Normalize(&at);
    CVector3 right, up;
    // The cross product with world up shrinks to nothing as the direction nears the vertical,
    // hence the limit of 0.99 on y.
    if (at.y > -0.99f && at.y < 0.99f) {
        const CVector3 worldUp{0.0f, 1.0f, 0.0f};
        Vector3Cross(&right, &worldUp, &at);
        Vector3Cross(&up, &at, &right);
    } else {
        // Nearly vertical: x is the reference instead.
        const CVector3 worldRight{1.0f, 0.0f, 0.0f};
        Vector3Cross(&up, &at, &worldRight);
        Vector3Cross(&right, &up, &at);
    }
    m_pMatrix->m_Right = right;
    m_pMatrix->m_Up = up;
    m_pMatrix->m_At = at;
    // The axes were written directly, so the matrix's note of its type and of being the identity
    // no longer holds and is cleared.
    m_pMatrix->m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
}

void CKExplosionNodeFx::SetInstigator(CKObject* a_pInstigator, void* a_pOwner) {
    // Explode arms the sphere only when an instigator is set, and Start clears it, so this call
    // belongs between the two.
    if (IsOwnedBy(a_pOwner)) m_pInstigator = a_pInstigator;
}

void CKExplosionNodeFx::SetHitKind(uint8_t a_ui8Kind, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_ui8HitKind = a_ui8Kind;
}

void CKExplosionNodeFx::SetHitFlags(uint32_t a_ui32Flags, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_ui16HitFlags = static_cast<uint16_t>(a_ui32Flags);
}

// ---------------------------------------------------------------- life

void CKExplosionNodeFx::Start() {
    // Takes the node out of idle but not into kActive: Update does nothing until Explode sets that
    // bit.
    m_ui8Flags = uint8_t((m_ui8Flags & ~kIdle) | kOwned);
    if (m_pMatrix) m_pMatrix->SetIdentity();
    m_pSource = nullptr;
    m_pLaunchArg = nullptr;
    if (!m_pExplosionData) {
        End();
        return;
    }
    // A node is started idle, so it holds no sphere; one left over would never go back.
    blast_sphere::GiveBack(m_pSphere);
    m_pSphere = nullptr;
    m_pInstigator = nullptr;
    m_ui8Flags &= ~kActive;
    m_fDuration = m_pExplosionData->m_fDuration;
}

void CKExplosionNodeFx::End() {
    blast_sphere::GiveBack(m_pSphere);
    m_pSphere = nullptr;
    const CKVibrationData* pVibration = m_pExplosionData ? m_pExplosionData->m_pVibration : nullptr;
    // A timed vibration is left to run; an untimed one is stopped under the key that Explode gave
    // it.
    if (pVibration && !pVibration->m_ui8Timed)
        if (CKInput* pInput = CKInput::Get()) pInput->StopVibration(OwnKey(), pVibration->m_ui8Key);
    m_ui8Flags = uint8_t((m_ui8Flags & ~(kOwned | kActive)) | kIdle);
    m_pInstigator = nullptr;
}

void CKExplosionNodeFx::Explode(void* a_pOwner, void* a_pLaunchArg, CKObject* a_pSource) {
    if (!IsOwnedBy(a_pOwner) || !m_pExplosionData) return;
    CKExplosionFxData& data = *m_pExplosionData;
    m_ui8Flags |= kActive;
    m_pSource = a_pSource;
    m_pLaunchArg = a_pLaunchArg;
    const CVector3 position = ExplosionPosition(m_pMatrix);
    CKSoundDictionaryID* pSounds = data.m_pSoundList;
    if (CKSound* pSound = pSounds && pSounds->m_ppSounds && pSounds->m_ui32Count ? pSounds->m_ppSounds[0] : nullptr) {
        pSound->SetPosition(position);
        pSound->m_ui32Flags |= CKSound::MULTI_INSTANCE;
        pSound->SetLoop(false);
        pSound->Play(0.0f);
    }
    m_fElapsed = 0.0f;
    m_fRadius = blast_sphere::kStartRadius;
    // Passing m_pSphere lets a second Explode before the end re-arm the sphere already held
    // instead of taking another. When the pool has none the pointer stays null and the blast goes
    // on without a sphere.
    if (m_pInstigator)
        m_pSphere = blast_sphere::Arm(m_pSphere, position, m_pInstigator, m_ui8HitKind, m_ui16HitFlags);
    const uint32_t ui32Played = GetPlayedCount();
    for (uint32_t i = 0; i < ui32Played; ++i) {
        CKExplosionEntry& entry = m_aEntries[i];
        // Clears the mark left by an earlier blast. Elapsed time is 0 here, so delays of 0 or less
        // fire now and the rest wait for FireDue.
        entry.m_ui8Fired = 0;
        const CKExplosionSubEffect& subEffect = data.GetSubEffect(i);
        if (subEffect.m_fDelay <= m_fElapsed) Fire(entry, subEffect);
    }
    if (data.m_pVibration)
        if (CKInput* pInput = CKInput::Get()) {
            // Has to precede StartVibration: End stops the vibration by this same key.
            data.m_pVibration->m_pOwner = OwnKey();
            pInput->StartVibration(data.m_pVibration);
        }
    if (m_pQuakeLauncher) m_pQuakeLauncher->Launch();
}

bool CKExplosionNodeFx::AllFired() const {
    // With nothing to play this is true, and the duration alone decides the end.
    const uint32_t ui32Played = GetPlayedCount();
    for (uint32_t i = 0; i < ui32Played; ++i)
        if (!m_aEntries[i].m_ui8Fired) return false;
    return true;
}

void CKExplosionNodeFx::FireDue() {
    const uint32_t ui32Played = GetPlayedCount();
    for (uint32_t i = 0; i < ui32Played; ++i) {
        CKExplosionEntry& entry = m_aEntries[i];
        const CKExplosionSubEffect& subEffect = m_pExplosionData->GetSubEffect(i);
        if (!entry.m_ui8Fired && subEffect.m_fDelay <= m_fElapsed) Fire(entry, subEffect);
    }
}

void CKExplosionNodeFx::GrowSphere(float a_fStep) {
    if (!m_pInstigator || !m_pSphere) return;
    const CKExplosionFxData& data = *m_pExplosionData;
    // The test uses the radius reached so far: with a maximum of 5 and a margin of 0.5, the sphere
    // stops hitting once it is above 4.5.
    if (data.m_fMaxRadius - data.m_fRadiusMargin < m_fRadius) {
        // Near its full size it stops hitting; it stays taken until the end.
        m_pSphere->m_ui8Flags &= ~CKBoundingVolume::kFlagWanted;
        return;
    }
    // Covers a share of the distance left, so growth slows toward the maximum. From 0.1 with a
    // maximum of 5, a rate of 2 and a step of 0.1: 0.1 + 4.9 * 2 * 0.1 = 1.08, then 1.08 + 3.92 *
    // 0.2 = 1.864.
    const float fRadius = m_fRadius + (data.m_fMaxRadius - m_fRadius) * data.m_fGrowthRate * a_fStep;
    blast_sphere::Follow(m_pSphere, ExplosionPosition(m_pMatrix), fRadius);
    m_fRadius = std::min(fRadius, data.m_fMaxRadius);
}

void CKExplosionNodeFx::Update(CKTimer* a_pFrame) {
    if (!(m_ui8Flags & kActive)) return;
    // Both conditions are needed: with a duration of 1 second and a delay of 2, the blast lasts
    // until the late sub-effect has fired. Checking before the time moves lets the last step still
    // fire and grow, and the end comes an Update later. The null test also covers FireDue and
    // GrowSphere, which use the data unchecked.
    if (!m_pExplosionData || (m_fElapsed >= m_fDuration && AllFired())) {
        End();
        return;
    }
    const float fStep = arc_looks::FrameStep(a_pFrame);
    m_fElapsed += fStep;
    FireDue();
    GrowSphere(fStep);
}

// ---------------------------------------------------------------- sub-effects

void CKExplosionNodeFx::Fire(CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect) {
    // Marked before anything is tried, so an entry whose accessor is missing or that finds no idle
    // node still counts as fired; otherwise AllFired would stay false and the blast would not end.
    a_Entry.m_ui8Fired = 1;
    switch (a_SubEffect.m_i32Kind) {
        case CKExplosionSubEffect::KIND_PARTICLES: FireBurst(a_Entry, a_SubEffect); break;
        case CKExplosionSubEffect::KIND_DEBRIS: FireDebris(a_Entry, a_SubEffect); break;
        default: FireEffect(a_SubEffect); break;
    }
}

void CKExplosionNodeFx::FireBurst(const CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect) {
    CKObject* pObject = a_Entry.m_pObject;
    if (!pObject || !pObject->IsKindOf(CKSrvFxParticlesAccessor::kClassId)) return;
    CKParticlesCpnt* pCpnt = static_cast<CKSrvFxParticlesAccessor*>(pObject)->GetParticlesCpnt();
    if (!pCpnt) return;
    const CVector3 position = ExplosionPosition(m_pMatrix);
    const CVector3 direction = m_pMatrix ? m_pMatrix->m_At : CVector3{0.0f, 0.0f, 1.0f};
    pCpnt->Emit(&position, &direction, &a_SubEffect.m_Params);
}

void CKExplosionNodeFx::FireDebris(const CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect) {
    auto* pAccessor = dynamic_cast<CKProjectileAccessorInterface*>(a_Entry.m_pObject);
    CKProjectileTypeInterface* pType = pAccessor ? pAccessor->Get() : nullptr;
    if (!pType) return;
    const bool bRelative = (m_pExplosionData->m_ui8DataFlags & CKExplosionFxData::kDebrisRelative) && m_pMatrix;
    const CVector3& dir = a_SubEffect.m_vDirection;
    const CVector3& var = a_SubEffect.m_vDirectionVariation;
    for (int32_t i = 0; i < a_SubEffect.m_i32Count; ++i) {
        const float fRz = CKVisualRandom::NextSigned();
        const float fRy = CKVisualRandom::NextSigned();
        const float fRx = CKVisualRandom::NextSigned();
        CVector3 direction{dir.x + fRx * var.x, dir.y + fRy * var.y, dir.z + fRz * var.z};
        Vector3Normalize(&direction);
        // Turned after the variation has been added, so the spread turns with the blast too.
        if (bRelative) m_pMatrix->TransformVectors(&direction, &direction, 1);
        CVector3 start = ExplosionPosition(m_pMatrix);
        // Heights count along world y, even for a turned blast: piece 0 starts 0.1 above it and
        // piece 9 starts 1.0 above.
        start.y += kDebrisStep * float(i + 1);
        const float fSpeed = a_SubEffect.m_fSpeed + CKVisualRandom::NextSigned() * a_SubEffect.m_fSpeedVariation;
        if (m_pSource)
            pType->LaunchFrom(&start, &direction, fSpeed, m_pOwner, m_pSource, m_pLaunchArg);
        else
            pType->Launch(&start, &direction, fSpeed, m_pOwner, m_pLaunchArg);
    }
}

void CKExplosionNodeFx::FireEffect(const CKExplosionSubEffect& a_SubEffect) {
    if (a_SubEffect.m_i32Kind == CKExplosionSubEffect::KIND_SPARK && a_SubEffect.m_pEffect && m_pMatrix) {
        // The load let only spark data stand in this kind.
        CMatrix* pPlacement = static_cast<CKSparkFxData*>(a_SubEffect.m_pEffect)->m_pPlacement;
        // The placement belongs to the spark data, not to the node, and is written before the node
        // is borrowed.
        if (pPlacement) pPlacement->Copy(m_pMatrix);
    }
    // No idle node for the data: the sub-effect is skipped.
    CKFxNodeInterface* pNode = BorrowFxNode(a_SubEffect.m_pEffect, OwnKey(), true);
    if (!pNode) return;
    if (a_SubEffect.m_i32Kind == CKExplosionSubEffect::KIND_SHOCK_WAVE)
        if (auto* pWave = dynamic_cast<CKShockWaveNodeFx*>(pNode)) {
            if (m_pMatrix) {
                // The wave is placed before Trigger sets it off, under the key it was borrowed
                // with.
                pWave->SetOrientation(&m_pMatrix->m_Up, OwnKey());
                pWave->SetPosition(&m_pMatrix->m_Pos, OwnKey());
            }
            pWave->Trigger(OwnKey());
        }
    // No pointer to the node is kept, so End leaves the nodes of fired sub-effects alone.
    pNode->Release(OwnKey());
}
