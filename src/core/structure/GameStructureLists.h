#pragma once
// The lists of the game structure: element pointers in CKArrays that grow 8 by 8, read
// as a 32-bit count followed by that many object references.
#include <cstdint>

#include "core/io/CKStreamRefs.h"
#include "core/memory/CKArray.h"

namespace gamelists {

constexpr uint32_t kStep = 8;

// Appends a counted list; answers the number read. A count that cannot fit what remains,
// an entry that names nothing or something of another kind, or a failed allocation marks
// the stream (the entries read so far stay, so an unload frees them). Without a resolver
// the entries name nothing and none is appended.
template <class T>
uint32_t ReadRefList(CKStream* a_pStream, CKArray<T*, kStep>& a_List) {
    uint32_t ui32Count = 0;
    if (!StreamReadRefCount(a_pStream, &ui32Count)) return 0;
    bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        T* pEntry = nullptr;
        StreamReadRef(a_pStream, &pEntry);
        if (a_pStream->HasReadError()) return i;
        if (!bResolved) continue;
        if (!pEntry || !a_List.Append(pEntry)) {
            a_pStream->SetReadError();
            return i;
        }
    }
    return ui32Count;
}

template <class T>
void WriteRefList(CKStream* a_pStream, const CKArray<T*, kStep>& a_List) {
    a_pStream->WriteU32(a_List.Count());
    for (T* pEntry : a_List) StreamWriteObjectRef(a_pStream, pEntry);
}

// Empty, with room for 8.
template <class T>
void Empty(CKArray<T, kStep>& a_List) {
    a_List.m_ui32Count = 0;
    if (a_List.Capacity() != kStep || !a_List.Data()) a_List.Reserve(kStep);
}

// Gives back 8 places when 8 or more are unused, never going below 8.
template <class T>
void Shrink(CKArray<T, kStep>& a_List) {
    if (a_List.Data() && a_List.Capacity() > kStep && a_List.Capacity() - a_List.Count() >= kStep)
        a_List.Reserve(a_List.Capacity() - kStep);
}

// Removes the entries the game file does not define (flag bit 0 clear), last first,
// counting a_ui32LevelCount down.
template <class T>
void DropLevelEntries(CKArray<T*, kStep>& a_List, uint32_t& a_ui32LevelCount, bool a_bShrink) {
    for (uint32_t i = a_List.Count(); i-- > 0;) {
        if (a_List[i]->IsDefinedByGame()) continue;
        a_List.RemoveAt(i);
        if (a_ui32LevelCount) --a_ui32LevelCount;
        if (a_bShrink) Shrink(a_List);
    }
}

// The number of entries, or of those whose bit 0 equals the filter.
template <class T>
uint32_t CountFiltered(const CKArray<T*, kStep>& a_List, const uint8_t* a_pFilter) {
    if (!a_pFilter) return a_List.Count();
    uint32_t ui32Count = 0;
    for (T* pEntry : a_List)
        if (pEntry->IsDefinedByGame() == ((*a_pFilter & 1u) != 0)) ++ui32Count;
    return ui32Count;
}

}  // namespace gamelists
