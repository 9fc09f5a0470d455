/*
 * Reads and writes the common prefix of an effect record around the fields that each derived kind
 * supplies.
 */
#include "gameplay/level/CKFxRecord.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"

int CKFxRecord::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->ReadU32();
    const uint8_t ui8Variant = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "effect", "the record ends inside its prefix");
    if (!LoadFields(a_pStream)) return kSceneLoadFailed;
    // Kept only after the fields were accepted, so a refused record retains its old variant.
    m_ui8Variant = ui8Variant;
    return 1;
}

int CKFxRecord::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(kTag);
    a_pStream->WriteU8(m_ui8Variant);
    SaveFields(a_pStream);
    return 1;
}
