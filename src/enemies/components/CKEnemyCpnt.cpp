/*
 * Loads an enemy's movement parameters in two steps: ReadPart fills a plain LoadedPart from the
 * stream, and CommitPart copies that into the component. Load joins the two, so the members change
 * only after the whole record has been read and accepted.
 */
#include "enemies/components/CKEnemyCpnt.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKEnemyCpnt);

CKEnemyCpnt::CKEnemyCpnt() : m_ui32Value(0) {}

bool CKEnemyCpnt::ReadPart(CKStream* a_pStream, const char* a_szRecord, LoadedPart* a_pOut) {
    a_pOut->m_ui32Value = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, a_szRecord, "the record ends before its first value");
        return false;
    }
    return CKHkMoveCpnt::ReadRecordValues(a_pStream, a_szRecord, a_pOut->m_afMove);
}

void CKEnemyCpnt::CommitPart(const LoadedPart& a_Part) {
    m_ui32Value = a_Part.m_ui32Value;
    m_MoveCpnt.SetRecordValues(a_Part.m_afMove);
}

int CKEnemyCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Kinds other than 0 read nothing and count as success.
    if (a_iKind != 0) return 1;
    LoadedPart part;
    if (!ReadPart(a_pStream, "enemy parameters", &part)) return kSceneLoadFailed;
    CommitPart(part);
    return 1;
}
