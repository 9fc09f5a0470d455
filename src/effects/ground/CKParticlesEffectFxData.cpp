/*
 * Turns play and stop messages into runs of a pooled particle effect. HandleMessage stores the
 * place or the target first and only then calls PlayNow, because the node reads both back from
 * this object when it starts. Plays that end by themselves go to the effect service and are
 * forgotten; an endless one is borrowed and remembered in m_pHeldNode until StopHeld. The
 * placement matrix is made on first need and reused by later plays.
 */
#include "effects/ground/CKParticlesEffectFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

K_REGISTER_CLASS(CKParticlesEffectFxData);

namespace {

constexpr const char* kParticlesEffectDataRecord = "particles effect data";

// The beacon's rotation as matrix rows; a rotation of (about) no length is none.
void ParticlesEffectBeaconMatrix(const CKMarkerBeacon& a_Beacon, CMatrix* a_pOut) {
    CQuaternion rotation{a_Beacon.m_afSecond[0], a_Beacon.m_afSecond[1], a_Beacon.m_afSecond[2], a_Beacon.m_afSecond[3]};
    const float fLengthSq = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                            rotation.w * rotation.w;
    // The bounds are on the squared length, so 1e-6 means a length of 0.001. A NaN fails both
    // comparisons and an overflow to infinity fails the second, so either ends in the identity.
    if (fLengthSq > 1e-6f && fLengthSq < 1e30f)
        rotation.ToMatrix(a_pOut);
    else
        a_pOut->SetIdentity();
}

}  // namespace

CKParticlesEffectFxData::~CKParticlesEffectFxData() { FreePlacement(); }

void CKParticlesEffectFxData::FreePlacement() {
    if (m_pPlacement) CMatrix::Destroy(m_pPlacement);
    // Clearing the pointer lets Release and the destructor both call this without destroying the
    // matrix twice.
    m_pPlacement = nullptr;
}

void CKParticlesEffectFxData::Release() {
    FreePlacement();
    m_pHeldNode = nullptr;
    m_pTarget = nullptr;
    CKFxData::Release();
}

bool CKParticlesEffectFxData::LoadFields(CKStream* a_pStream) {
    const float fDuration = a_pStream->ReadF32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kParticlesEffectDataRecord, "the record ends inside its duration and flags");
        return false;
    }
    // Members are written only after the error check, so a record cut short leaves the old values
    // in place.
    m_fDuration = fDuration;
    m_ui8DataFlags = ui8Flags;
    return true;
}

void CKParticlesEffectFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteU8(m_ui8DataFlags);
}

int CKParticlesEffectFxData::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        m_pHeldNode = nullptr;
        m_vPlacePosition = CVector3{0.0f, 0.0f, 0.0f};
        // A matrix left from an earlier load is reused, since making another would leak it.
        if (!m_pPlacement) m_pPlacement = CMatrix::Create();
        if (m_pPlacement) m_pPlacement->SetIdentity();
    }
    return CKFxData::AfterLoad(a_iKind);
}

void CKParticlesEffectFxData::StopHeld() {
    if (!m_pHeldNode) return;
    // The key must be the one PlayNow borrowed the node with.
    m_pHeldNode->Stop(GetOwnerKey());
    m_pHeldNode = nullptr;
}

void CKParticlesEffectFxData::PlayNow() {
    if (EndsByItself()) {
        if (CKSrvFxInterface* pService = GetSrvFxInterface()) pService->Play(this, GetOwnerKey());
        return;
    }
    // The old node is stopped before its pointer is overwritten; otherwise a second endless play
    // would leave the first with nothing here to end it.
    StopHeld();
    m_pHeldNode = BorrowFxNode(this, GetOwnerKey(), true);
}

void CKParticlesEffectFxData::SetPlayPosition(const CVector3* a_pPosition) {
    if (!a_pPosition) return;
    m_vPlacePosition = *a_pPosition;
    if (!m_pPlacement) m_pPlacement = CMatrix::Create();
    if (!m_pPlacement) return;
    // This drops the rotation an earlier beacon play may have left.
    m_pPlacement->SetIdentity();
    MatrixSetPos(m_pPlacement, &m_vPlacePosition);
}

int CKParticlesEffectFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case kMsgPlay: {
            CKObject* pObject = ObjectParam(a_pParam);
            // With any other parameter nothing is played, and a node already held keeps running.
            if (!pObject || !pObject->IsKindOf(CKMarkerBeacon::kClassId)) return CombineMessageResults(iBase, 0);
            const auto* pBeacon = static_cast<const CKMarkerBeacon*>(pObject);
            m_vPlacePosition = CVector3{pBeacon->m_afFirst[0], pBeacon->m_afFirst[1], pBeacon->m_afFirst[2]};
            if (!m_pPlacement) m_pPlacement = CMatrix::Create();
            if (m_pPlacement) {
                ParticlesEffectBeaconMatrix(*pBeacon, m_pPlacement);
                MatrixSetPos(m_pPlacement, &m_vPlacePosition);
            }
            PlayNow();
            return CombineMessageResults(iBase, 0);
        }
        case kMsgPlayOn:
            // The placement is left as it was, so the node applies the last one set, relative to
            // the target if it hangs there.
            if (CKObject* pTarget = ObjectParam(a_pParam)) {
                m_pTarget = pTarget;
                PlayNow();
            }
            return CombineMessageResults(iBase, 0);
        case kMsgStop:
            StopHeld();
            return CombineMessageResults(iBase, 0);
        default: return iBase;
    }
}
