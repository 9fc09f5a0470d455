#pragma once
// Counts read from texture records, checked before anything is sized by them; refusals go
// through the record reporter (core/loading/RecordErrors.h) with the texture codes.
#include <cstdint>

#include "core/loading/RecordErrors.h"

class CKStream;

// Reads a record's 32-bit count of a_szWhat, each taking at least a_ui64MinBytes of the
// stream. A negative count, or one the rest of the stream cannot hold, is refused (false).
bool ReadTextureDataCount(CKStream* a_pStream, uint64_t a_ui64MinBytes, int a_iCode, const char* a_szRecord,
                          const char* a_szWhat, uint32_t* a_pui32Count);
