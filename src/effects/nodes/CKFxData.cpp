/*
 * Reads and writes an effect data record as a tag, a variant byte and the derived class's own
 * fields, and plays the data through the effect service when there is one.
 */
#include "effects/nodes/CKFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"

int CKFxData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->ReadU32();  // the tag says nothing the reader needs
    const uint8_t ui8Variant = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "effect data", "node class %d: the record is cut short", GetNodeFxClassId());
    if (!LoadFields(a_pStream)) return kSceneLoadFailed;
    // Stored only once LoadFields accepted the record, so a refused one keeps the old variant.
    m_ui8Variant = ui8Variant;
    return 1;
}

int CKFxData::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(kTag);
    a_pStream->WriteU8(m_ui8Variant);
    SaveFields(a_pStream);
    return 1;
}

int CKFxData::PlaySelf() {
    if (CKSrvFxInterface* pService = GetSrvFxInterface()) pService->Play(this, GetOwnerKey());
    return 0;
}
