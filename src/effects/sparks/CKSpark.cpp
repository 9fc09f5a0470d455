/*
 * Loads and saves a spark's record, which is only the link to the next spark, and sets that link
 * only once the 4-byte reference has been read without error, so a refused record leaves the old
 * link alone.
 */
#include "effects/sparks/CKSpark.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSpark);

int CKSpark::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < 4) return RefuseRecord(a_pStream, "spark", "the record ends before its next spark");
    CKSpark* pNext = StreamReadRecordRef<CKSpark>(a_pStream, "spark", "next spark");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    m_pNext = pNext;
    return 1;
}

int CKSpark::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pNext);
    return 1;
}
