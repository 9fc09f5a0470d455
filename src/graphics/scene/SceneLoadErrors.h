#pragma once
// Scene-record helpers over the record reporter (core/loading/RecordErrors.h): typed
// object references and cutting loops out of linked records.
#include <cstdint>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKObject.h"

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
