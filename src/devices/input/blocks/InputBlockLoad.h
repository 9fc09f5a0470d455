#pragma once
// Refusals of bad input-graph records. A count past its bound or past the record, a
// reference that names the wrong kind of object, or a player index past the two players
// refuses the record with a "K_Err: <record> record at offset <n>: <what>" text under the
// input module's damaged-data code (CKILError); the stream is marked so that the reader
// of the file stops, and the object keeps what it held before the refused record.
#include <cstdint>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKObject.h"
#include "devices/input/CKILError.h"

// The input module's code of an input-graph record that could not be loaded.
constexpr int kInputBlockLoadFailed = IL_ERR_DAMAGED_DATA;

// Bounds of what one record may hold.
constexpr uint32_t kMaxInputAnchorLinks = 1024;
constexpr uint32_t kMaxInputForbiddenActions = 256;
constexpr uint32_t kMaxInputChildren = 1024;
constexpr uint32_t kMaxInputRootBlocks = 4096;

// Refuses under kInputBlockLoadFailed through the loading reporter; answers that code.
int RefuseInputRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// The last refusal text on this thread (empty when none), and its reset.
inline const char* LastInputBlockLoadError() { return LastRecordError(); }
inline void ClearLastInputBlockLoadError() { ClearLastRecordError(); }

// True when the stream is unmarked. A stream marked by a short read since a_ui32Before
// (RecordRefusalCount when the record began) is refused as cut short now.
bool InputRecordIntact(CKStream* a_pStream, const char* a_szRecord, uint32_t a_ui32Before);

// A u32 count of elements of a_ui32ElementSize bytes each that must stay within a_ui32Max
// and within the record. False (and the record refused) otherwise.
bool ReadInputCount(CKStream* a_pStream, uint32_t& a_ui32Count, uint32_t a_ui32Max, uint32_t a_ui32ElementSize,
                    const char* a_szRecord, const char* a_szField);
