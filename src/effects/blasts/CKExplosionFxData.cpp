/*
 * Loads, saves and plays the data of an explosion. LoadFields reads the fixed head and then each
 * sub-effect through ExplosionReadSubEffect, checking sizes before it reads, and changes the
 * members once the entire record has passed. SaveFields writes the same layout back. A play
 * message goes through HandleMessage, which works out a matrix from a beacon or an object, to
 * PlayAt, which borrows a node, places it and calls Explode. From there the node keeps the time
 * and reads the sub-effects from here, so this object holds no state of a running blast.
 */
#include "effects/blasts/CKExplosionFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKHookRoot.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/blasts/CKExplosionNodeFx.h"
#include "effects/blasts/CKShockWaveFxData.h"
#include "effects/sparks/CKSparkFxData.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKExplosionFxData);

namespace {

constexpr const char* kExplosionDataRecord = "explosion data";
// Duration, margin, growth, maximum radius, sound list, vibration, flags, sub-effect count.
constexpr int64_t kExplosionHeadBytes = 4 * 4 + 4 + 4 + 1 + 4;
// The smallest sub-effect: kind, one reference, delay.
constexpr int64_t kExplosionSmallestSubEffect = 12;

// The bytes of a sub-effect's own fields, between its kind and its delay.
int64_t ExplosionFieldBytes(int32_t a_i32Kind) {
    // A burst takes 32 + 48 + 16 = 96 bytes, debris 12 + 24 = 36, and the other kinds one 4-byte
    // reference. The figures must change together with the reads in ExplosionReadBurst and
    // ExplosionReadSubEffect, because the length test there relies on them.
    switch (a_i32Kind) {
        case CKExplosionSubEffect::KIND_PARTICLES: return 8 * 4 + 4 * 12 + 4 * 4;
        case CKExplosionSubEffect::KIND_DEBRIS: return 3 * 4 + 2 * 12;
        default: return 4;
    }
}

CVector3 ExplosionReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

void ExplosionWriteVector(CKStream* a_pStream, const CVector3& a_V) {
    a_pStream->WriteF32(a_V.x);
    a_pStream->WriteF32(a_V.y);
    a_pStream->WriteF32(a_V.z);
}

// Kind 0's fields in file order; every parameter group applies.
void ExplosionReadBurst(CKStream* a_pStream, CKParticlesParams* a_pParams) {
    // The read order is the layout: the width and height variations come after the vectors, apart
    // from the sizes they vary, and ExplosionWriteBurst has to keep the same order.
    a_pParams->m_fInitSpeed = a_pStream->ReadF32();
    a_pParams->m_fInitSpeedVar = a_pStream->ReadF32();
    a_pParams->m_fStartWidth = a_pStream->ReadF32();
    a_pParams->m_fStartHeight = a_pStream->ReadF32();
    a_pParams->m_fEndWidth = a_pStream->ReadF32();
    a_pParams->m_fEndHeight = a_pStream->ReadF32();
    a_pParams->m_i32ParticlesPerEmission = a_pStream->ReadI32();
    a_pParams->m_i32ParticlesPerEmissionVar = a_pStream->ReadI32();
    a_pParams->m_vEmitterSize = ExplosionReadVector(a_pStream);
    a_pParams->m_vInitDirection = ExplosionReadVector(a_pStream);
    a_pParams->m_vInitDirectionVar = ExplosionReadVector(a_pStream);
    a_pParams->m_vForce = ExplosionReadVector(a_pStream);
    a_pParams->m_fStartWidthVar = a_pStream->ReadF32();
    a_pParams->m_fStartHeightVar = a_pStream->ReadF32();
    a_pParams->m_fEndWidthVar = a_pStream->ReadF32();
    a_pParams->m_fEndHeightVar = a_pStream->ReadF32();
    // The flags are not in the record; they are set here for every burst, which is why
    // ExplosionWriteBurst writes none.
    a_pParams->m_ui32Flags = CKExplosionSubEffect::kAllParams;
}

void ExplosionWriteBurst(CKStream* a_pStream, const CKParticlesParams& a_Params) {
    for (float f : {a_Params.m_fInitSpeed, a_Params.m_fInitSpeedVar, a_Params.m_fStartWidth, a_Params.m_fStartHeight,
                    a_Params.m_fEndWidth, a_Params.m_fEndHeight})
        a_pStream->WriteF32(f);
    a_pStream->WriteI32(a_Params.m_i32ParticlesPerEmission);
    a_pStream->WriteI32(a_Params.m_i32ParticlesPerEmissionVar);
    for (const CVector3* pV : {&a_Params.m_vEmitterSize, &a_Params.m_vInitDirection, &a_Params.m_vInitDirectionVar,
                               &a_Params.m_vForce})
        ExplosionWriteVector(a_pStream, *pV);
    for (float f : {a_Params.m_fStartWidthVar, a_Params.m_fStartHeightVar, a_Params.m_fEndWidthVar,
                    a_Params.m_fEndHeightVar})
        a_pStream->WriteF32(f);
}

// Reads sub-effect a_ui32Index (its kind already read) into a_pOut; false after refusing
// the record.
bool ExplosionReadSubEffect(CKStream* a_pStream, uint32_t a_ui32Index, CKExplosionSubEffect* a_pOut) {
    const int32_t i32Kind = a_pOut->m_i32Kind;
    // The kind is checked first because both the length lookup and the switch below would take an
    // unknown number for a plain effect reference.
    if (i32Kind < 0 || i32Kind >= CKExplosionSubEffect::KIND_COUNT) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "sub-effect %u is of kind %d, not 0 to %d", a_ui32Index,
                     int(i32Kind), int(CKExplosionSubEffect::KIND_COUNT - 1));
        return false;
    }
    // The extra 4 bytes are the delay: a debris sub-effect needs 36 + 4 = 40 bytes still in the
    // stream.
    if (a_pStream->Remaining() < ExplosionFieldBytes(i32Kind) + 4) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "sub-effect %u (kind %d) runs past the record", a_ui32Index,
                     int(i32Kind));
        return false;
    }
    switch (i32Kind) {
        case CKExplosionSubEffect::KIND_PARTICLES: ExplosionReadBurst(a_pStream, &a_pOut->m_Params); break;
        case CKExplosionSubEffect::KIND_DEBRIS:
            a_pOut->m_i32Count = a_pStream->ReadI32();
            a_pOut->m_fSpeed = a_pStream->ReadF32();
            a_pOut->m_fSpeedVariation = a_pStream->ReadF32();
            a_pOut->m_vDirection = ExplosionReadVector(a_pStream);
            a_pOut->m_vDirectionVariation = ExplosionReadVector(a_pStream);
            // The count drives the launch loop in the node's FireDebris, so it is bounded here: 0
            // passes and throws nothing, 1024 is the largest accepted.
            if (a_pOut->m_i32Count < 0 || a_pOut->m_i32Count > CKExplosionFxData::kMaxDebris) {
                RefuseRecord(a_pStream, kExplosionDataRecord, "sub-effect %u throws %d pieces of debris, not 0 to %d",
                             a_ui32Index, int(a_pOut->m_i32Count), int(CKExplosionFxData::kMaxDebris));
                return false;
            }
            break;
        case CKExplosionSubEffect::KIND_SHOCK_WAVE:
            // Its node is steered as a shock wave's.
            a_pOut->m_pEffect = StreamReadRecordRef<CKShockWaveFxData>(a_pStream, kExplosionDataRecord, "shock wave");
            break;
        case CKExplosionSubEffect::KIND_SPARK:
            // The blast writes its placement.
            a_pOut->m_pEffect = StreamReadRecordRef<CKSparkFxData>(a_pStream, kExplosionDataRecord, "sparks");
            break;
        default: a_pOut->m_pEffect = StreamReadRecordRef<CKFxData>(a_pStream, kExplosionDataRecord, "effect"); break;
    }
    a_pOut->m_fDelay = a_pStream->ReadF32();
    // The record was long enough: an error here is a reference refused.
    if (a_pStream->HasReadError()) return false;
    // With a NaN delay the node's test of delay against elapsed time would never be true, AllFired
    // would stay false and the blast would not end. A negative delay is finite, passes, and fires
    // at the blast itself.
    if (!std::isfinite(a_pOut->m_fDelay)) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "sub-effect %u's delay %g is no finite number", a_ui32Index,
                     double(a_pOut->m_fDelay));
        return false;
    }
    return true;
}

// The world matrix of the object's scene node (the object itself, or a hook's node); the
// identity when it has none.
void ExplosionObjectMatrix(CKObject* a_pObject, CMatrix* a_pOut) {
    a_pOut->SetIdentity();
    // Each cast follows its own class test. An object of neither class, a hook without a node and
    // a node without a frame all leave the identity, which puts the blast at the origin.
    CSGMovable* pNode = nullptr;
    if (a_pObject->IsKindOf(CSGMovable::kClassId))
        pNode = static_cast<CSGMovable*>(a_pObject);
    else if (a_pObject->IsKindOf(CKHookRoot::kClassId))
        pNode = static_cast<CKHookRoot*>(a_pObject)->m_pNode;
    if (pNode && pNode->GetFrame()) a_pOut->Copy(pNode->GetWorldMatrix());
}

}  // namespace

bool CKExplosionFxData::LoadFields(CKStream* a_pStream) {
    // This one test covers all 29 head bytes (four floats, two references, the flag byte and the
    // count), so a read error after them can only come from a refused reference.
    if (a_pStream->Remaining() < kExplosionHeadBytes) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "the record ends inside its %d bytes of fields",
                     int(kExplosionHeadBytes));
        return false;
    }
    const float fDuration = a_pStream->ReadF32();
    const float fRadiusMargin = a_pStream->ReadF32();
    const float fGrowthRate = a_pStream->ReadF32();
    const float fMaxRadius = a_pStream->ReadF32();
    auto* pSoundList = StreamReadRecordRef<CKSoundDictionaryID>(a_pStream, kExplosionDataRecord, "sound list");
    auto* pVibration = StreamReadRecordRef<CKVibrationData>(a_pStream, kExplosionDataRecord, "vibration");
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return false;  // refused by the reference reader
    // The node ends once elapsed time reaches the duration, and against NaN that comparison never
    // succeeds.
    if (!std::isfinite(fDuration)) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "the duration %g is no finite number", double(fDuration));
        return false;
    }
    // Dividing by the smallest sub-effect bounds the count before memory is asked for: with 100
    // bytes left, 100 / 12 allows 8, and a count of 9 is refused. Larger kinds that do not fit are
    // caught one by one in ExplosionReadSubEffect.
    if (i32Count < 0 || i32Count > a_pStream->Remaining() / kExplosionSmallestSubEffect) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "%d sub-effects cannot stand in the %lld bytes left",
                     int(i32Count), static_cast<long long>(a_pStream->Remaining()));
        return false;
    }
    // Read aside: a refused record leaves the sub-effects as they were.
    CKArray<CKExplosionSubEffect, 10> staged;
    if (i32Count > 0 && !staged.Allocate(uint32_t(i32Count))) {
        RefuseRecord(a_pStream, kExplosionDataRecord, "no memory for %d sub-effects", int(i32Count));
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) {
        // A new object each turn, so the fields of other kinds keep their defaults and not values
        // from the sub-effect before.
        CKExplosionSubEffect subEffect;
        subEffect.m_i32Kind = a_pStream->ReadI32();
        if (!ExplosionReadSubEffect(a_pStream, uint32_t(i), &subEffect)) return false;
        staged.Append(subEffect);  // within the block allocated above
    }
    // Nothing from here on can refuse the record, so all the members change together.
    m_fDuration = fDuration;
    m_fRadiusMargin = fRadiusMargin;
    m_fGrowthRate = fGrowthRate;
    m_fMaxRadius = fMaxRadius;
    m_pSoundList = pSoundList;
    m_pVibration = pVibration;
    m_ui8DataFlags = ui8Flags;
    MoveArrayStorage(m_aSubEffects, staged);
    return true;
}

void CKExplosionFxData::SaveFields(CKStream* a_pStream) {
    // Must follow LoadFields field for field: the count comes just before the sub-effects, and
    // each delay after the fields of its kind.
    for (float f : {m_fDuration, m_fRadiusMargin, m_fGrowthRate, m_fMaxRadius}) a_pStream->WriteF32(f);
    StreamWriteObjectRef(a_pStream, m_pSoundList);
    StreamWriteObjectRef(a_pStream, m_pVibration);
    a_pStream->WriteU8(m_ui8DataFlags);
    a_pStream->WriteI32(int32_t(m_aSubEffects.Count()));
    for (const CKExplosionSubEffect& subEffect : m_aSubEffects) {
        a_pStream->WriteI32(subEffect.m_i32Kind);
        switch (subEffect.m_i32Kind) {
            case CKExplosionSubEffect::KIND_PARTICLES: ExplosionWriteBurst(a_pStream, subEffect.m_Params); break;
            case CKExplosionSubEffect::KIND_DEBRIS:
                a_pStream->WriteI32(subEffect.m_i32Count);
                a_pStream->WriteF32(subEffect.m_fSpeed);
                a_pStream->WriteF32(subEffect.m_fSpeedVariation);
                ExplosionWriteVector(a_pStream, subEffect.m_vDirection);
                ExplosionWriteVector(a_pStream, subEffect.m_vDirectionVariation);
                break;
            default: StreamWriteObjectRef(a_pStream, subEffect.m_pEffect); break;
        }
        a_pStream->WriteF32(subEffect.m_fDelay);
    }
}

int CKExplosionFxData::Notify(int a_iCode) {
    const int iResult = CKFxData::Notify(a_iCode);
    if (a_iCode == 0) {
        if (m_pSoundList) m_pSoundList->Notify(0);
        if (m_pVibration) m_pVibration->Notify(0);
    }
    // Kinds from KIND_SHOCK_WAVE up are the ones that hold data in m_pEffect, so this test depends
    // on the order of the enum.
    for (const CKExplosionSubEffect& subEffect : m_aSubEffects)
        if (subEffect.m_i32Kind >= CKExplosionSubEffect::KIND_SHOCK_WAVE && subEffect.m_pEffect)
            subEffect.m_pEffect->Notify(a_iCode);
    return iResult;
}

void CKExplosionFxData::Release() {
    // The growth step of 10 stays: the next load starts a block of 10.
    FreeArrayStorage(m_aSubEffects);
    m_aSubEffects.m_ui32Count = m_aSubEffects.m_ui32Capacity = 0;
    m_pSoundList = nullptr;
    m_pVibration = nullptr;
    CKFxData::Release();
}

// Writes into the shock wave's own data, not into this object, so whatever reads that data
// afterwards sees the value. Further shock waves in the list are left as they are.
bool CKExplosionFxData::SetShockWaveValue(int32_t a_i32Value) {
    for (const CKExplosionSubEffect& subEffect : m_aSubEffects)
        if (subEffect.m_i32Kind == CKExplosionSubEffect::KIND_SHOCK_WAVE && subEffect.m_pEffect) {
            // The load let only shock wave data stand in this kind.
            static_cast<CKShockWaveFxData*>(subEffect.m_pEffect)->m_i32SphereValue = a_i32Value;
            return true;
        }
    return false;
}

void CKExplosionFxData::PlayAt(const CMatrix& a_Matrix) {
    // This object's own key is used for the borrow and for the calls after it; SetTransform and
    // Explode do nothing for a key that does not own the node.
    auto* pNode = dynamic_cast<CKExplosionNodeFx*>(BorrowFxNode(this, GetOwnerKey(), true));
    if (!pNode) return;
    // The matrix goes in before Explode, which reads the blast's position from it. No instigator
    // is set here, and Explode arms a collision sphere only for one; the null source makes debris
    // use Launch instead of LaunchFrom.
    pNode->SetTransform(&a_Matrix, GetOwnerKey());
    pNode->Explode(GetOwnerKey(), nullptr, nullptr);
    pNode->Release(GetOwnerKey());
}

int CKExplosionFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    // Other messages keep the base class's answer; for the two play messages, a missing or
    // unsuitable object plays nothing and adds 0.
    if (a_ui16Message != kMsgPlay && a_ui16Message != kMsgPlayOnObject) return iBase;
    CKObject* pObject = ObjectParam(a_pParam);
    if (!pObject) return CombineMessageResults(iBase, 0);
    CMatrix place;
    if (a_ui16Message == kMsgPlay) {
        if (!pObject->IsKindOf(CKMarkerBeacon::kClassId)) return CombineMessageResults(iBase, 0);
        const auto* pBeacon = static_cast<const CKMarkerBeacon*>(pObject);
        CQuaternion rotation{pBeacon->m_afSecond[0], pBeacon->m_afSecond[1], pBeacon->m_afSecond[2],
                             pBeacon->m_afSecond[3]};
        place.SetIdentity();
        // A rotation of (about) no length is none.
        const float fLengthSq =
            rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
        // The bounds are on the squared length, so 1e-6 stands for a length of 0.001. A rotation
        // of all zeros gives 0 and leaves the identity; a NaN fails both tests and does the same.
        if (fLengthSq > 1e-6f && fLengthSq < 1e30f) rotation.ToMatrix(&place);
        const CVector3 position{pBeacon->m_afFirst[0], pBeacon->m_afFirst[1], pBeacon->m_afFirst[2]};
        MatrixSetPos(&place, &position);
    } else {
        ExplosionObjectMatrix(pObject, &place);
    }
    PlayAt(place);
    return CombineMessageResults(iBase, 0);
}
