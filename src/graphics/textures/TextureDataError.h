#pragma once
// Refusing bad texture data: the text names the record and the stream offset where
// reading stopped, goes to the error-report hook with the graphics code, and stays
// readable as the last refusal of this thread. The stream is marked, so the reader of
// the whole file fails too.
#include <cstddef>
#include <cstdint>

class CKStream;

// "K_Err: <record>, offset <n>: <what>"; answers the code.
int RefuseTextureData(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
// The last refusal's text on this thread; empty when none.
const char* GetLastTextureDataError();
void ClearLastTextureDataError();

// Reads a record's 32-bit count of a_szWhat, each taking at least a_ui64MinBytes of the
// stream. A negative count, or one the rest of the stream cannot hold, is refused (false).
bool ReadTextureDataCount(CKStream* a_pStream, uint64_t a_ui64MinBytes, int a_iCode, const char* a_szRecord,
                          const char* a_szWhat, uint32_t* a_pui32Count);
