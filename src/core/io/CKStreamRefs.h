#pragma once
// Object references in records: 32-bit words that the stream's reference resolver (the
// loading manager) turns into objects; -1 is the null reference. A stream without a
// resolver holds words that are no pointers on this 64-bit machine: every reader here
// still consumes the word, so later fields stay in place, and answers null. A reference
// read from a failed stream is null too.
#include <cstdint>
#include <type_traits>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"

class CKObject;

// One reference, of any kind.
CKObject* StreamReadResolvedRef(CKStream* a_pStream);

// One reference of kind T: an object of another kind is bad data, the stream is marked
// and the pointer null. Answers the bytes read, or the object.
bool StreamObjectIsKindOf(CKObject* a_pObject, uint32_t a_ui32ClassId);
template <class T>
int32_t StreamReadRef(CKStream* a_pStream, T** a_ppOut) {
    CKObject* p = nullptr;
    const int32_t i32Read = StreamReadObjectRef(a_pStream, &p);
    if (a_pStream->HasReadError()) {
        p = nullptr;
    } else if constexpr (!std::is_same_v<T, CKObject>) {
        if (p && !StreamObjectIsKindOf(p, T::kClassId)) {
            a_pStream->SetReadError();
            p = nullptr;
        }
    }
    *a_ppOut = static_cast<T*>(p);
    return i32Read;
}
template <class T>
T* StreamReadRef(CKStream* a_pStream) {
    T* p = nullptr;
    StreamReadRef(a_pStream, &p);
    return p;
}

// One reference of kind a_ui32ClassId, or none, into *a_ppOut. Another kind refuses the
// record through the loading reporter under a_iCode ("the <field> reference names an
// object of category c, class i, not of class k") and answers false with null. A cut
// stream answers true with null: the record's own check reports it.
bool StreamReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField,
                       CKObject** a_ppOut, int a_iCode = kSceneLoadFailed);
inline CKObject* StreamReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord,
                                   const char* a_szField, int a_iCode = kSceneLoadFailed) {
    CKObject* p = nullptr;
    StreamReadKindRef(a_pStream, a_ui32ClassId, a_szRecord, a_szField, &p, a_iCode);
    return p;
}
// The same for kind T: the object, or whether the record was kept.
template <class T>
T* StreamReadRecordRef(CKStream* a_pStream, const char* a_szRecord, const char* a_szField,
                       int a_iCode = kSceneLoadFailed) {
    return static_cast<T*>(StreamReadKindRef(a_pStream, T::kClassId, a_szRecord, a_szField, a_iCode));
}
template <class T>
bool StreamReadRecordRef(CKStream* a_pStream, const char* a_szRecord, const char* a_szField, T** a_ppOut,
                         int a_iCode = kSceneLoadFailed) {
    CKObject* p = nullptr;
    const bool bKept = StreamReadKindRef(a_pStream, T::kClassId, a_szRecord, a_szField, &p, a_iCode);
    *a_ppOut = static_cast<T*>(p);
    return bKept;
}

// a_ui32Count references of kind T, each as StreamReadRef (of any kind: read as one array
// through the resolver); the reading stops at the first failure. Answers whether the
// stream is still unmarked.
template <class T>
bool StreamReadRefs(CKStream* a_pStream, T** a_ppOut, uint32_t a_ui32Count) {
    if constexpr (std::is_same_v<T, CKObject>)
        StreamReadObjectRefs(a_pStream, a_ppOut, a_ui32Count);
    else
        for (uint32_t i = 0; i < a_ui32Count && !a_pStream->HasReadError(); ++i) StreamReadRef(a_pStream, &a_ppOut[i]);
    return !a_pStream->HasReadError();
}

// A counted list's 32-bit count into *a_pui32Count, which must stay within a_ui32Max and
// leave room in the stream for that many references; false, with the stream marked,
// otherwise.
bool StreamReadRefCount(CKStream* a_pStream, uint32_t* a_pui32Count, uint32_t a_ui32Max = UINT32_MAX);

// A counted list (StreamReadRefCount) into a new array from the engine heap (MemFree),
// null for none. False, with nothing kept (null, a count of 0) and the stream marked, when
// the count does not fit, the heap is full or an entry fails as in StreamReadRef.
template <class T>
bool StreamReadRefList(CKStream* a_pStream, T*** a_pppOut, uint32_t* a_pui32Count, uint32_t a_ui32Max = UINT32_MAX) {
    *a_pppOut = nullptr;
    *a_pui32Count = 0;
    uint32_t ui32Count = 0;
    if (!StreamReadRefCount(a_pStream, &ui32Count, a_ui32Max)) return false;
    if (ui32Count == 0) return true;
    T** ppArray = static_cast<T**>(MemCalloc(ui32Count, sizeof(T*)));
    if (!ppArray) {
        a_pStream->SetReadError();
        return false;
    }
    if (!StreamReadRefs(a_pStream, ppArray, ui32Count)) {
        MemFree(ppArray);
        return false;
    }
    *a_pppOut = ppArray;
    *a_pui32Count = ui32Count;
    return true;
}
