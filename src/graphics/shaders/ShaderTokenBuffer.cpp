/*
 * Reads or skips the counted token block of a shader record, with one static buffer for the
 * tokens. Reading and skipping both go through ReadCount, so the size limit holds for either.
 */
#include "graphics/shaders/ShaderTokenBuffer.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"

namespace {

// Main thread only, as the shader manager is.
uint32_t g_aTokens[kShaderTokenBufferSize];

// The record's token count, or false (the stream marked) when it cannot be taken.
bool ReadCount(CKStream* a_pStream, uint32_t* a_pui32Count) {
    // Taken before the read, so that the message gives the offset of the count itself.
    const int32_t i32CountAt = a_pStream->Tell();
    uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return false;
    if (ui32Count > kShaderTokenBufferSize) {
        RefuseRecord(a_pStream, kShaderRecordTooLarge, "SHADER_RECORD_TOO_LARGE: shader",
                     "the count at offset %d is %u tokens, over the %u the buffer holds", i32CountAt, ui32Count,
                     kShaderTokenBufferSize);
        return false;
    }
    *a_pui32Count = ui32Count;
    return true;
}

}  // namespace

uint32_t* GetShaderTokenBuffer() { return g_aTokens; }

bool ReadShaderTokens(CKStream* a_pStream, uint32_t* a_pui32Count) {
    uint32_t ui32Count = 0;
    if (!ReadCount(a_pStream, &ui32Count)) return false;
    if (ui32Count && !a_pStream->ReadU32s(g_aTokens, ui32Count)) return false;
    *a_pui32Count = ui32Count;
    return true;
}

bool SkipShaderTokens(CKStream* a_pStream) {
    uint32_t ui32Count = 0;
    // The limit keeps the skip to at most 131072 * 4 = 524288 bytes, so neither the product nor
    // the cast can overflow.
    return ReadCount(a_pStream, &ui32Count) && a_pStream->Skip(static_cast<int32_t>(ui32Count * 4));
}
