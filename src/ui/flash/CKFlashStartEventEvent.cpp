/*
 * Signals a stored event list when its movie message fires, passing itself along.
 */
#include "ui/flash/CKFlashStartEventEvent.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKFlashStartEventEvent);

int CKFlashStartEventEvent::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKFlashMessageIn* pOwner = nullptr;
    CKEventList events;
    // The list is read only behind a good owner reference. A failure of either read refuses the
    // record before a member has changed.
    if (ReadOwner(a_pStream, &pOwner)) events.Load(a_pStream, 0);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "movie event-list event",
                            "the event list runs past the record, or an owner that is not a movie message");
    m_pOwner = pOwner;
    m_Events = events;
    return 1;
}

void CKFlashStartEventEvent::Fire() { m_Events.Signal(this); }
