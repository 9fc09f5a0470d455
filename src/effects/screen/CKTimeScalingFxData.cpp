/*
 * Plays, loads and saves a curve of time scales held as keys. The play message borrows a node for
 * this data and its owner key; the end message looks up the global node by class and ends it only
 * while it still plays this data for the same key. While playing, the node asks EvaluateScale for
 * the scale at its elapsed time.
 */
#include "effects/screen/CKTimeScalingFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/screen/CKTimeScalingNodeFx.h"

K_REGISTER_CLASS(CKTimeScalingFxData);

namespace {
constexpr const char* kTimeScalingDataRecord = "time scaling effect";
}  // namespace

int CKTimeScalingFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case kMsgPlay:
            BorrowFxNode(this, GetOwnerKey(), false);
            return CombineMessageResults(iBase, 0);
        case kMsgEnd:
            if (CKSrvFxInterface* pService = GetSrvFxInterface())
                if (auto* pNode = dynamic_cast<CKTimeScalingNodeFx*>(pService->FindGlobalNode(kNodeFxClassId)))
                    pNode->EndIfPlaying(this, GetOwnerKey());
            return CombineMessageResults(iBase, 0);
        default: return iBase;
    }
}

float CKTimeScalingFxData::EvaluateScale(float a_fTime) const {
    float fScale = 1.0f;
    return m_lScaleKeys.Interpolate(a_fTime, &fScale) ? fScale : 1.0f;
}

bool CKTimeScalingFxData::LoadFields(CKStream* a_pStream) {
    const float fTime = a_pStream->ReadF32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const uint8_t ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kTimeScalingDataRecord, "the record ends before its keys");
        return false;
    }
    // The keys go into a local array first and the fields change only once all of them are read,
    // so a refused record leaves this object as it was.
    CKFxTimeKeys keys;
    if (!keys.Read(a_pStream, ui8Count, kTimeScalingDataRecord)) return false;
    m_f32Time = fTime;
    m_ui8ScaleFlags = ui8Flags;
    MoveArrayStorage(m_lScaleKeys, keys);
    return true;
}

void CKTimeScalingFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_f32Time);
    a_pStream->WriteU8(m_ui8ScaleFlags);
    a_pStream->WriteU8(static_cast<uint8_t>(m_lScaleKeys.Count()));
    m_lScaleKeys.Write(a_pStream);
}
