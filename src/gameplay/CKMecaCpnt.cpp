/*
 * Reads one object reference into a local and keeps it only when the stream reports no error, so a
 * refused record leaves m_pObject as it was.
 */
#include "gameplay/CKMecaCpnt.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKMecaCpnt);

int CKMecaCpnt::Load(CKStream* a_pStream, int) {
    CKObject* pObject = nullptr;
    StreamReadRef(a_pStream, &pObject);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "mechanism component", "short read");
    m_pObject = pObject;
    return 1;
}
