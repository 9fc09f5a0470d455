/*
 * Loads, saves and plays the look of a shock wave. Loading reads the whole record into locals and
 * commits it only after the last read has succeeded, so a refused record leaves the data as it
 * was; saving writes the same fields in the same order. The play message borrows a node, turns it,
 * places it at the marker beacon, triggers it and gives it back, and passes the same owner key in
 * each of these calls.
 */
#include "effects/blasts/CKShockWaveFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/math/CQuaternion.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/blasts/CKShockWaveNodeFx.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

K_REGISTER_CLASS(CKShockWaveFxData);

namespace {

constexpr const char* kShockWaveDataRecord = "shock wave data";

}  // namespace

// ---------------------------------------------------------------- data

CKShockWaveFxData::~CKShockWaveFxData() { FreeCurves(); }

// Runs from the destructor, from Release and before a load hands over new keys, so a curve can be
// freed more than once in its life.
void CKShockWaveFxData::FreeCurves() {
    m_HeightKeys.Free();
    m_RadiusKeys.Free();
    m_OpacityKeys.Free();
}

void CKShockWaveFxData::Release() {
    FreeCurves();
    CKFxData::Release();
}

int CKShockWaveFxData::AfterLoad(int a_iKind) {
    // These three fields are not in the record, so a kind 0 load has to set them itself.
    if (a_iKind == 0) {
        m_fRadiusScale = 1.0f;
        m_fHeightScale = 1.0f;
        m_i32SphereValue = 0;
    }
    return CKFxData::AfterLoad(a_iKind);
}

bool CKShockWaveFxData::LoadFields(CKStream* a_pStream) {
    const float fDuration = a_pStream->ReadF32();
    const float fUvSpeed = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kShockWaveDataRecord, "the record ends before its curves");
        return false;
    }
    // Update ends the wave when the elapsed time reaches the duration; that comparison stays false
    // for NaN and for infinity. Zero or a negative duration passes here and ends the wave at its
    // first update.
    if (!std::isfinite(fDuration)) {
        RefuseRecord(a_pStream, kShockWaveDataRecord, "the duration %g is no finite number", double(fDuration));
        return false;
    }
    // Read into new curves: a refused record leaves the old ones.
    CKFxKeyCurve aCurves[3];
    // The record's order, which differs from the members' order in the class: height is second
    // here.
    static const char* const kNames[3] = {"radius", "height", "opacity"};
    for (int i = 0; i < 3; ++i)
        if (!aCurves[i].Read(a_pStream, kShockWaveDataRecord, kNames[i])) {
            // Curves read before the failing one already hold keys, so all three are freed
            // whichever failed.
            for (CKFxKeyCurve& curve : aCurves) curve.Free();
            return false;
        }
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const float fMaxRadius = a_pStream->ReadF32();
    const float fGrowthRate = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        for (CKFxKeyCurve& curve : aCurves) curve.Free();
        RefuseRecord(a_pStream, kShockWaveDataRecord, "the record ends inside its flags and sphere growth");
        return false;
    }
    // Nothing below can fail. The old keys go first because the assignments overwrite the curves
    // that hold them.
    FreeCurves();
    m_fDuration = fDuration;
    m_fUvSpeed = fUvSpeed;
    m_RadiusKeys = aCurves[0];
    m_HeightKeys = aCurves[1];
    m_OpacityKeys = aCurves[2];
    m_ui8DataFlags = ui8Flags;
    m_fMaxRadius = fMaxRadius;
    m_fGrowthRate = fGrowthRate;
    return true;
}

void CKShockWaveFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteF32(m_fUvSpeed);
    m_RadiusKeys.Write(a_pStream);
    m_HeightKeys.Write(a_pStream);
    m_OpacityKeys.Write(a_pStream);
    a_pStream->WriteU8(m_ui8DataFlags);
    a_pStream->WriteF32(m_fMaxRadius);
    a_pStream->WriteF32(m_fGrowthRate);
}

int CKShockWaveFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message != kMsgPlay) return iBase;
    CKObject* pObject = ObjectParam(a_pParam);
    if (!pObject || !pObject->IsKindOf(CKMarkerBeacon::kClassId)) return CombineMessageResults(iBase, 0);
    const auto* pBeacon = static_cast<const CKMarkerBeacon*>(pObject);
    auto* pNode = dynamic_cast<CKShockWaveNodeFx*>(BorrowFxNode(this, GetOwnerKey(), true));
    if (!pNode) return CombineMessageResults(iBase, 0);
    CQuaternion rotation{pBeacon->m_afSecond[0], pBeacon->m_afSecond[1], pBeacon->m_afSecond[2],
                         pBeacon->m_afSecond[3]};
    CMatrix turn;
    turn.SetIdentity();
    // A rotation of (about) no length is none: the wave stands upright.
    const float fLengthSq =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // The lower bound refuses lengths up to 0.001. The upper one refuses infinity, and NaN fails
    // both comparisons. In these cases the turn stays the identity, whose up row (0, 1, 0)
    // SetOrientation takes as upright.
    if (fLengthSq > 1e-6f && fLengthSq < 1e30f) rotation.ToMatrix(&turn);
    const CVector3 position{pBeacon->m_afFirst[0], pBeacon->m_afFirst[1], pBeacon->m_afFirst[2]};
    pNode->SetOrientation(&turn.m_Up, GetOwnerKey());
    pNode->SetPosition(&position, GetOwnerKey());
    // No instigator is given here, and Trigger arms a collision sphere only when the node has one.
    pNode->Trigger(GetOwnerKey());
    pNode->Release(GetOwnerKey());
    return CombineMessageResults(iBase, 0);
}
