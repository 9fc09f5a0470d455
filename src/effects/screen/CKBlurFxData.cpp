/*
 * Loads, saves and plays the settings of a screen blur. LoadFields parses a record into locals and
 * fills the members only once the checks have passed. HandleMessage borrows a node on play and
 * keeps it, so that a later message can stop it with the same owner key. While an animated blur
 * runs, its node calls EvaluateStrength for the opacity to show.
 */
#include "effects/screen/CKBlurFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/CBlurData.h"

K_REGISTER_CLASS(CKBlurFxData);

namespace {
constexpr const char* kBlurDataRecord = "blur effect";
}  // namespace

int CKBlurFxData::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKFxData::Load(a_pStream, a_iKind);
    m_pNodeFx = nullptr;
    return iResult;
}

int CKBlurFxData::Notify(int a_iCode) {
    CKFxData::Notify(a_iCode);
    if (a_iCode == 0 && m_pBlurData) m_pBlurData->Notify(a_iCode);
    return 1;
}

void CKBlurFxData::Release() {
    if (m_pBlurData) m_pBlurData->Release();
    m_pBlurData = nullptr;
    m_lBlurKeys.Free();
}

int CKBlurFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    void* pKey = GetOwnerKey();
    switch (a_ui16Message) {
        case kMsgPlay:
        case kMsgStop:
            // Play and stop share this step: the old node is stopped and forgotten before a new
            // one is borrowed, so the data holds one node at most.
            if (m_pNodeFx) {
                m_pNodeFx->Stop(pKey);
                m_pNodeFx = nullptr;
            }
            if (a_ui16Message == kMsgPlay) m_pNodeFx = BorrowFxNode(this, pKey, true);
            return CombineMessageResults(iBase, 0);
        case kMsgIgnored: return CombineMessageResults(iBase, 0);
        default: return iBase;
    }
}

float CKBlurFxData::EvaluateStrength(float a_fTime) const {
    float fValue = 0.0f;
    if (m_lBlurKeys.Interpolate(a_fTime, &fValue)) return fValue;
    // Without keys there is no last entry to index, so an empty curve gives 0.
    return m_lBlurKeys.Count() ? m_lBlurKeys[m_lBlurKeys.Count() - 1].m_f32Value : 0.0f;
}

bool CKBlurFxData::LoadFields(CKStream* a_pStream) {
    CKObject* pRecord = nullptr;
    StreamReadObjectRef(a_pStream, &pRecord);
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const uint8_t ui8Count = a_pStream->ReadU8();
    const float fDuration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kBlurDataRecord, "the record ends before its keys");
        return false;
    }
    if (pRecord && !pRecord->IsKindOf(CBlurData::kClassId)) {
        RefuseRecord(a_pStream, kBlurDataRecord, "the blur reference names an object of category %u, class %u",
                     pRecord->GetCategory(), pRecord->GetClassIndex());
        return false;
    }
    if ((ui8Flags & kAnimated) && ui8Count == 0) {
        RefuseRecord(a_pStream, kBlurDataRecord, "an animated blur without strength keys");
        return false;
    }
    CKFxTimeKeys keys;
    if (!keys.Read(a_pStream, ui8Count, kBlurDataRecord)) return false;
    // The static cast relies on the class check above. A null reference passes that check and is
    // kept; the node then ends as soon as it starts.
    m_pBlurData = static_cast<CBlurData*>(pRecord);
    m_ui8BlurFlags = ui8Flags;
    m_f32Duration = fDuration;
    MoveArrayStorage(m_lBlurKeys, keys);
    return true;
}

void CKBlurFxData::SaveFields(CKStream* a_pStream) {
    StreamWriteObjectRef(a_pStream, m_pBlurData);
    a_pStream->WriteU8(m_ui8BlurFlags);
    // The count is a single byte, as LoadFields reads it, so 255 keys are the most a record can
    // state.
    a_pStream->WriteU8(static_cast<uint8_t>(m_lBlurKeys.Count()));
    a_pStream->WriteF32(m_f32Duration);
    m_lBlurKeys.Write(a_pStream);
}
