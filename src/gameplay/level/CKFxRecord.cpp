#include "gameplay/level/CKFxRecord.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"

bool CKFxRecord::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return true;
    a_pStream->ReadU32();
    const uint8_t ui8Variant = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "effect", "the record ends inside its prefix");
        return false;
    }
    if (!LoadFields(a_pStream)) return false;
    m_ui8Variant = ui8Variant;
    return true;
}

void CKFxRecord::Save(CKStream* a_pStream, int a_iKind) const {
    if (a_iKind != 0) return;
    a_pStream->WriteU32(kTag);
    a_pStream->WriteU8(m_ui8Variant);
    SaveFields(a_pStream);
}
