#pragma once
// The one buffer that every shader record is read into before its shader is made: no
// record costs an allocation of its own.
#include <cstdint>

class CKStream;

constexpr uint32_t kShaderTokenBufferSize = 131072;
// A graphics code the module's texts leave undocumented: a shader record over the buffer.
constexpr int kShaderRecordTooLarge = 0x10100;

uint32_t* GetShaderTokenBuffer();

// A shader record's token count and its tokens, into the shared buffer. False when the
// stream ends first, or when the count is over the buffer: that is refused ("K_Err: ..."
// with the record's offset) and the stream is marked, so its reader stops.
bool ReadShaderTokens(CKStream* a_pStream, uint32_t* a_pui32Count);
// The same record passed over.
bool SkipShaderTokens(CKStream* a_pStream);
