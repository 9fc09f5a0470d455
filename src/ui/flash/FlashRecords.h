#pragma once
// Reading the interface movies' records: typed object references and counted reference
// lists, checked against what is left of the stream before anything is allocated.
#include <cstdint>

#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/structure/GameStructureLists.h"

namespace flashrecords {

// A reference of kind T: null without a resolver, a marked stream for another kind.
using gamelists::ReadRef;

// A 32-bit count and that many references of kind T into a new array (null for a count
// of 0). False, with nothing allocated, when the count cannot fit what remains of the
// stream, the memory runs out or an entry is of another kind; the stream is then marked.
template <class T>
bool ReadRefArray(CKStream* a_pStream, T*** a_pppOut, uint32_t* a_pui32Count) {
    *a_pppOut = nullptr;
    *a_pui32Count = 0;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4)) return false;
    if (ui32Count == 0) return true;
    T** ppArray = static_cast<T**>(MemCalloc(ui32Count, sizeof(T*)));
    if (!ppArray) {
        a_pStream->SetReadError();
        return false;
    }
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) ReadRef(a_pStream, &ppArray[i]);
    if (a_pStream->HasReadError()) {
        MemFree(ppArray);
        return false;
    }
    *a_pppOut = ppArray;
    *a_pui32Count = ui32Count;
    return true;
}

}  // namespace flashrecords
