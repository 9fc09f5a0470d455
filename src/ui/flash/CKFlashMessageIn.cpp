/*
 * Loads the list of events behind a movie message and fires them when the owning movie dispatches
 * it. The base record and the events are read into locals first, so a refused record leaves the
 * message as it was.
 */
#include "ui/flash/CKFlashMessageIn.h"

#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "ui/flash/CKFlashEventBase.h"

K_REGISTER_CLASS(CKFlashMessageIn);

CKFlashMessageIn::~CKFlashMessageIn() { FreeEvents(); }

int CKFlashMessageIn::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SBaseRecord base;
    const int iResult = ReadBaseRecord(a_pStream, &base);
    if (iResult != 1) return iResult;
    CKFlashEventBase** ppEvents = nullptr;
    uint32_t ui32Count = 0;
    if (!StreamReadRefList(a_pStream, &ppEvents, &ui32Count)) {
        // The base record was already read, so what it allocated must be given back before
        // refusing.
        DropBaseRecord(base);
        return RefuseRecord(a_pStream, "movie message", "the event list runs past the record or names no event");
    }
    KeepBaseRecord(base);
    FreeEvents();
    m_ppEvents = ppEvents;
    m_ui32EventCount = ui32Count;
    return 1;
}

void CKFlashMessageIn::Release() {
    FreeEvents();
    CKFlashMessageBase::Release();
}

void CKFlashMessageIn::Fire() {
    for (uint32_t i = 0; i < m_ui32EventCount; ++i)
        if (m_ppEvents[i]) m_ppEvents[i]->Fire();
}

void CKFlashMessageIn::FreeEvents() {
    // The events are references; only the array that lists them is freed.
    MemFree(m_ppEvents);
    m_ppEvents = nullptr;
    m_ui32EventCount = 0;
}
