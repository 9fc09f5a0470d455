#include "graphics/shaders/ShaderTokenBuffer.h"

#include <cstdio>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"

namespace {

// Main thread only, as the shader manager is.
uint32_t g_aTokens[kShaderTokenBufferSize];

// The record's token count, or false (the stream marked) when it cannot be taken.
bool ReadCount(CKStream* a_pStream, uint32_t* a_pui32Count) {
    int32_t i32Offset = a_pStream->Tell();
    uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return false;
    if (ui32Count > kShaderTokenBufferSize) {
        char szText[160];
        FormatBounded(szText, sizeof(szText),
                      "K_Err: SHADER_RECORD_TOO_LARGE: the shader record at offset %d holds %u tokens, over %u",
                      i32Offset, ui32Count, kShaderTokenBufferSize);
        std::fprintf(stderr, "%s\n", szText);
        ReportKErr(kShaderRecordTooLarge, szText);
        a_pStream->SetReadError();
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
    return ReadCount(a_pStream, &ui32Count) && a_pStream->Skip(static_cast<int32_t>(ui32Count * 4));
}
