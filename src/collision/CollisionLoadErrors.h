#pragma once
// collision: the collision world (bounding volumes, collision objects, grounds and walls),
// the level's spatial trees, and later the path-finding service (pathfinding/) and paths
// (paths/).
//
// Refusals of bad collision data. The collision records go through the same reporter as
// the scene records their volumes hang in: "K_Err: <record> record at offset <n>: <what>",
// printed, handed to the core's error hook and kept as the thread's last refusal (see
// core/loading/RecordErrors.h), and the stream is marked so that the level reader stops
// and releases what it made. The code is the core's "object record not read" code, as the
// collision subsystem has no error class of its own.
#include <cstdint>

#include "core/io/CKStream.h"
#include "core/memory/CKArray.h"

constexpr int kCollisionLoadFailed = 0x20002;

// Refuses the record under kCollisionLoadFailed; answers that code.
int RefuseCollisionRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// A fault found after loading (a link cut out of a tree): "K_Err: <what>: <text>".
void ReportCollisionFault(const char* a_szWhat, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));

// Typed object references of the records: StreamReadRecordRef (core/io/CKStreamRefs.h).

// Sizes a record's array for a count read from the file, then reads its elements (whole
// 32-bit or 16-bit words). A count the stream cannot hold is refused; answers whether
// the elements were read.
template <class T, uint32_t D>
bool ReadCountedArray(CKStream* a_pStream, CKArray<T, D>& a_Array, uint32_t a_ui32Count, const char* a_szRecord,
                      const char* a_szWhat) {
    static_assert(sizeof(T) % 2 == 0, "elements are whole 16-bit words");
    if (!a_pStream->CheckCount(a_ui32Count, sizeof(T)) || !a_Array.SetCount(a_ui32Count)) {
        RefuseCollisionRecord(a_pStream, a_szRecord, "%u %s do not fit in what is left of the stream", a_ui32Count,
                              a_szWhat);
        return false;
    }
    if constexpr (sizeof(T) % 4 == 0)
        a_pStream->ReadArray32(a_Array.Data(), a_ui32Count * static_cast<uint32_t>(sizeof(T) / 4));
    else
        a_pStream->ReadArray16(a_Array.Data(), a_ui32Count * static_cast<uint32_t>(sizeof(T) / 2));
    return !a_pStream->HasReadError();
}

// Frees a record's array: no block, no capacity, no count.
template <class T, uint32_t D>
void ReleaseRecordArray(CKArray<T, D>& a_Array) {
    FreeArrayStorage(a_Array);
    a_Array.m_ui32Capacity = a_Array.m_ui32Count = 0;
}
