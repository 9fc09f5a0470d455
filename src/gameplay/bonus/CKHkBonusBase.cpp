/*
 * Streams a bonus's pool link as one object reference and refuses a record whose link cannot be
 * read.
 */
#include "gameplay/bonus/CKHkBonusBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"

int CKHkBonusBase::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pPoolLink);
    return 1;
}

void CKHkBonusBase::LoadPoolLink(CKStream* a_pStream) {
    CKHkBonusBase* pLink = nullptr;
    StreamReadRef(a_pStream, &pLink);
    // A failed read leaves the earlier link in place; Load then finds the error on the stream.
    if (!a_pStream->HasReadError()) m_pPoolLink = pLink;
}

int CKHkBonusBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    LoadPoolLink(a_pStream);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "bonus", "short read, or a pool link to something other than a bonus");
    return 1;
}
