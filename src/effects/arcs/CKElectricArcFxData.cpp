#include "effects/arcs/CKElectricArcFxData.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKElectricArcFxData);

CKElectricArcFxData::CKElectricArcFxData() { std::memset(&m_Fields, 0, sizeof(m_Fields)); }

void CKElectricArcFxData::Release() {
    FreeArrayStorage(m_aJitterKeys);
    m_aJitterKeys.m_ui32Capacity = m_aJitterKeys.m_ui32Count = 0;
}

bool CKElectricArcFxData::LoadFields(CKStream* a_pStream) {
    SFields fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.m_fLife = a_pStream->ReadF32();
    fields.m_fHalfWidth = a_pStream->ReadF32();
    fields.m_fJitter = a_pStream->ReadF32();
    fields.m_fReshapeInterval = a_pStream->ReadF32();
    fields.m_fBranchLength = a_pStream->ReadF32();
    fields.m_fBranchWidth = a_pStream->ReadF32();
    fields.m_fBranchJitter = a_pStream->ReadF32();
    fields.m_fLifeVariation = a_pStream->ReadF32();
    fields.m_ui8Frame = a_pStream->ReadU8();
    fields.m_fFadeInSpeed = a_pStream->ReadF32();
    fields.m_fFadeOutSpeed = a_pStream->ReadF32();
    fields.m_ui8DataFlags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "electric arc effect", "short read");
        return false;
    }
    // Read aside, so that a refused table leaves the record as it was.
    CKArray<SKey> keys;
    if (fields.m_ui8DataFlags & kFlagJitterCurve) {
        const int32_t i32Count = a_pStream->ReadI32();
        if (a_pStream->HasReadError() || i32Count < 0 ||
            !a_pStream->CheckCount(static_cast<uint32_t>(i32Count), sizeof(SKey))) {
            RefuseRecord(a_pStream, "electric arc effect", "%d offset keys do not fit the record", i32Count);
            return false;
        }
        const uint32_t ui32Count = static_cast<uint32_t>(i32Count);
        if (ui32Count && (!keys.Allocate(ui32Count) || !a_pStream->ReadF32s(&keys.Data()->m_fTime, ui32Count * 2))) {
            RefuseRecord(a_pStream, "electric arc effect", "%u offset keys could not be read", ui32Count);
            return false;
        }
        keys.m_ui32Count = ui32Count;
    }
    m_Fields = fields;
    MoveArrayStorage(m_aJitterKeys, keys);
    return true;
}

void CKElectricArcFxData::SaveFields(CKStream* a_pStream) {
    const SFields& f = m_Fields;
    a_pStream->WriteF32(f.m_fLife);
    a_pStream->WriteF32(f.m_fHalfWidth);
    a_pStream->WriteF32(f.m_fJitter);
    a_pStream->WriteF32(f.m_fReshapeInterval);
    a_pStream->WriteF32(f.m_fBranchLength);
    a_pStream->WriteF32(f.m_fBranchWidth);
    a_pStream->WriteF32(f.m_fBranchJitter);
    a_pStream->WriteF32(f.m_fLifeVariation);
    a_pStream->WriteU8(f.m_ui8Frame);
    a_pStream->WriteF32(f.m_fFadeInSpeed);
    a_pStream->WriteF32(f.m_fFadeOutSpeed);
    a_pStream->WriteU8(f.m_ui8DataFlags);
    if (!(f.m_ui8DataFlags & kFlagJitterCurve)) return;
    a_pStream->WriteI32(static_cast<int32_t>(m_aJitterKeys.Count()));
    for (const SKey& key : m_aJitterKeys) {
        a_pStream->WriteF32(key.m_fTime);
        a_pStream->WriteF32(key.m_fValue);
    }
}
