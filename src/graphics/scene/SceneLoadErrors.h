#pragma once
// Refusals of bad scene data. A record read from a level file that names the wrong kind
// of object, an index the structures do not have, or a chain that would hang the passes
// is refused with a "K_Err: " text naming the record and the stream offset, reported
// through the core's error hook and on stderr, and the stream is marked so that the
// loader stops and releases the level.
#include <cstdint>

#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"

// The graphics module's code of a geometry that could not be loaded.
constexpr int kSceneLoadFailed = 0x10008;

// Answers kSceneLoadFailed.
int RefuseRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// A fault found after loading, where no stream is left to mark: the link is cut by the
// caller and reported here.
void ReportSceneFault(const char* a_szRecord, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
// The last text reported on this thread (empty when none), and its reset.
const char* LastSceneError();
void ClearLastSceneError();

// A stored object reference that must name an object of kind a_ui32ClassId (or none).
// Another kind refuses the record. A stream without a resolver holds raw words that name
// nothing here: they are passed over and the pointer stays null.
CKObject* ReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField);

template <class T>
T* ReadRecordRef(CKStream* a_pStream, const char* a_szRecord, const char* a_szField) {
    return static_cast<T*>(ReadKindRef(a_pStream, T::kClassId, a_szRecord, a_szField));
}

// Cuts a loop in a singly linked list (the node whose link closes it gets a null link).
// Answers whether there was one.
template <class T>
bool CutListLoop(T* a_pHead, T* T::*a_pNext) {
    T* pSlow = a_pHead;
    T* pFast = a_pHead;
    while (pFast && pFast->*a_pNext) {
        pSlow = pSlow->*a_pNext;
        pFast = (pFast->*a_pNext)->*a_pNext;
        if (pSlow == pFast) break;
    }
    if (!pFast || !(pFast->*a_pNext)) return false;
    // The loop starts where a walker from the head meets one from the meeting point.
    T* pStart = a_pHead;
    while (pStart != pSlow) {
        pStart = pStart->*a_pNext;
        pSlow = pSlow->*a_pNext;
    }
    T* pLast = pStart;
    while (pLast->*a_pNext != pStart) pLast = pLast->*a_pNext;
    pLast->*a_pNext = nullptr;
    return true;
}
