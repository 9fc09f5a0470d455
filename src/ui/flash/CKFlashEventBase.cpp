/*
 * Reads and registers what the movie message events have in common, the reference back to the
 * owning message. A concrete event reads the owner through ReadOwner before its own fields and
 * keeps neither if the stream reports an error.
 */
#include "ui/flash/CKFlashEventBase.h"

#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "ui/flash/CKFlashMessageIn.h"

int CKFlashEventBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKFlashMessageIn* pOwner = nullptr;
    if (!ReadOwner(a_pStream, &pOwner))
        return RefuseRecord(a_pStream, "movie event", "short read or an owner that is not a movie message");
    m_pOwner = pOwner;
    return 1;
}

// The answer covers the stream as a whole, so an error left by an earlier read also makes it
// false.
bool CKFlashEventBase::ReadOwner(CKStream* a_pStream, CKFlashMessageIn** a_ppOwner) {
    StreamReadRef(a_pStream, a_ppOwner);
    return !a_pStream->HasReadError();
}

int CKFlashEventBase::Save(CKStream*, int) { return 1; }

int CKFlashEventBase::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}
