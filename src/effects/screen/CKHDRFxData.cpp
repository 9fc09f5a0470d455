/*
 * Holds the settings of a glow blend and passes play, stop and remove requests to the one global
 * CKHDRNodeFx. The time sent with a message is stored in m_f32Time before the node is called,
 * because the node reads it from this object. The loaded time is kept apart, so playing does not
 * change what SaveFields writes.
 */
#include "effects/screen/CKHDRFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "graphics/postfx/CHDRData.h"

K_REGISTER_CLASS(CKHDRFxData);

namespace {

constexpr const char* kHDRDataRecord = "HDR effect";

// Null when there is no effect service, no such node or one of another class; the stop and remove
// messages then change only the stored time.
CKHDRNodeFx* HDRGlobalNode() {
    CKSrvFxInterface* pService = GetSrvFxInterface();
    return pService ? dynamic_cast<CKHDRNodeFx*>(pService->FindGlobalNode(CKHDRFxData::kNodeFxClassId)) : nullptr;
}

}  // namespace

int CKHDRFxData::AfterLoad(int a_iKind) {
    if (a_iKind == 0) m_f32Time = m_f32LoadedTime;
    return CKFxData::AfterLoad(a_iKind);
}

// The base class's answer is dropped and 1 is returned for every code.
int CKHDRFxData::Notify(int a_iCode) {
    CKFxData::Notify(a_iCode);
    if (a_iCode == 0 && m_pHDRData) m_pHDRData->Notify(a_iCode);
    return 1;
}

void CKHDRFxData::PlayOnGlobalNode(float a_fTime, bool a_bStacked) {
    m_f32Time = a_fTime;
    // Changes only the stacked bit. It must be set before the node is borrowed, as
    // CKHDRNodeFx::Play branches on it.
    m_ui8PlayFlags = a_bStacked ? static_cast<uint8_t>(m_ui8PlayFlags | kStacked)
                                : static_cast<uint8_t>(m_ui8PlayFlags & ~kStacked);
    BorrowFxNode(this, GetOwnerKey(), false);
}

int CKHDRFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    const float fValue = a_pParam ? *static_cast<const float*>(a_pParam) : m_f32Time;
    switch (a_ui16Message) {
        case kMsgPlay:
        case kMsgPlayStacked:
            PlayOnGlobalNode(fValue, a_ui16Message == kMsgPlayStacked);
            return CombineMessageResults(iBase, 0);
        case kMsgStopDefault:
            m_f32Time = fValue;
            // Here the value is an intensity rate per second and not a time.
            if (CKHDRNodeFx* pNode = HDRGlobalNode()) pNode->StopDefault(fValue);
            return CombineMessageResults(iBase, 0);
        case kMsgRemoveStacked:
            m_f32Time = fValue;
            // Uses the same pair of data and owner key as PlayOnGlobalNode, since the node finds
            // the entry to remove by both.
            if (CKHDRNodeFx* pNode = HDRGlobalNode()) pNode->RemoveStacked(this, GetOwnerKey());
            return CombineMessageResults(iBase, 0);
        default: return iBase;
    }
}

bool CKHDRFxData::LoadFields(CKStream* a_pStream) {
    CKObject* pRecord = nullptr;
    StreamReadObjectRef(a_pStream, &pRecord);
    const float fTime = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kHDRDataRecord, "the record ends inside its glow reference or blend time");
        return false;
    }
    // An empty reference is accepted. The class is tested before the cast below, which does no
    // checking of its own.
    if (pRecord && !pRecord->IsKindOf(CHDRData::kClassId)) {
        RefuseRecord(a_pStream, kHDRDataRecord, "the glow reference names an object of category %u, class %u",
                     pRecord->GetCategory(), pRecord->GetClassIndex());
        return false;
    }
    m_pHDRData = static_cast<CHDRData*>(pRecord);
    m_f32LoadedTime = fTime;
    return true;
}

void CKHDRFxData::SaveFields(CKStream* a_pStream) {
    StreamWriteObjectRef(a_pStream, m_pHDRData);
    a_pStream->WriteF32(m_f32LoadedTime);
}
