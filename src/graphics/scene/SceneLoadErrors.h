#pragma once
// Scene-record helpers over the record reporter (core/loading/RecordErrors.h): cutting
// loops out of linked records. Typed references are core's (core/io/CKStreamRefs.h).
#include <cstdint>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKObject.h"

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
