#include "formats/KitError.h"

#include <cstdarg>
#include <cstdio>

namespace {
thread_local KitError t_LastError;
}

const KitError& KitLastError() { return t_LastError; }

void KitErrorClear() { t_LastError = KitError{}; }

void KitErrorSet(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                 const char* a_szFormat, ...) {
    KitError& error = t_LastError;
    error.m_ui32Module = a_ui32Module;
    error.m_ui32Code = a_ui32Code;
    error.m_ui32ChunkType = a_ui32ChunkType;
    error.m_ui64Offset = a_ui64Offset;
    int iUsed = std::snprintf(error.m_szMessage, sizeof(error.m_szMessage), "chunk 0x%X at offset %llu: ",
                              a_ui32ChunkType, static_cast<unsigned long long>(a_ui64Offset));
    if (iUsed < 0 || static_cast<size_t>(iUsed) >= sizeof(error.m_szMessage)) return;
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(error.m_szMessage + iUsed, sizeof(error.m_szMessage) - iUsed, a_szFormat, args);
    va_end(args);
}
