/*
 * Keeps one failure record per thread and fills it in one of two ways. KitErrorSet and
 * KitErrorSetV write the message at once; KitErrorSetLater stores the fields and a copy of the
 * text, and KitLastError writes the message when the record is first read. A pending format
 * pointer marks a message not yet written, so code that replaces or clears the record also has to
 * settle that pointer.
 */
#include "formats/KitError.h"

#include <cstdio>
#include <cstring>

namespace {

thread_local KitError t_LastError;

// What KitErrorSetLater keeps until the record is read.
struct PendingMessage {
    const char* m_szFormat = nullptr;  // null: the message is written
    char m_szText[128] = {};
};
thread_local PendingMessage t_Pending;

// Writes the "chunk ... at offset ...: " prefix; answers its length, or -1 when it filled the record.
int WritePrefix(KitError& a_Error) {
    // Type 0x6 at offset 40 gives "chunk 0x6 at offset 40: ", 24 characters, which leaves 232 of
    // the 256 bytes for the rest.
    int iUsed = std::snprintf(a_Error.m_szMessage, sizeof(a_Error.m_szMessage), "chunk 0x%X at offset %llu: ",
                              a_Error.m_ui32ChunkType, static_cast<unsigned long long>(a_Error.m_ui64Offset));
    return iUsed < 0 || static_cast<size_t>(iUsed) >= sizeof(a_Error.m_szMessage) ? -1 : iUsed;
}

void SetFields(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset) {
    KitError& error = t_LastError;
    error.m_ui32Module = a_ui32Module;
    error.m_ui32Code = a_ui32Code;
    error.m_ui32ChunkType = a_ui32ChunkType;
    error.m_ui64Offset = a_ui64Offset;
}

}  // namespace

const KitError& KitLastError() {
    PendingMessage& pending = t_Pending;
    if (pending.m_szFormat) {
        const char* szFormat = pending.m_szFormat;
        // Cleared first, so the message is written once and later calls answer the record as it
        // stands.
        pending.m_szFormat = nullptr;
        int iUsed = WritePrefix(t_LastError);
        if (iUsed >= 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(t_LastError.m_szMessage + iUsed, sizeof(t_LastError.m_szMessage) - iUsed, szFormat,
                          pending.m_szText);
#pragma GCC diagnostic pop
        }
    }
    return t_LastError;
}

uint32_t KitLastErrorCode() { return t_LastError.m_ui32Code; }

void KitErrorClear() {
    SetFields(0, KIT_ERR_NONE, 0, 0);
    t_LastError.m_szMessage[0] = 0;
    t_Pending.m_szFormat = nullptr;
}

void KitErrorSetV(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                  const char* a_szFormat, va_list a_Args) {
    // Without this, the next KitLastError would write an older pending message over the one set
    // here.
    t_Pending.m_szFormat = nullptr;
    SetFields(a_ui32Module, a_ui32Code, a_ui32ChunkType, a_ui64Offset);
    KitError& error = t_LastError;
    int iUsed = WritePrefix(error);
    if (iUsed < 0) return;
    std::vsnprintf(error.m_szMessage + iUsed, sizeof(error.m_szMessage) - iUsed, a_szFormat, a_Args);
}

void KitErrorSet(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                 const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    KitErrorSetV(a_ui32Module, a_ui32Code, a_ui32ChunkType, a_ui64Offset, a_szFormat, args);
    va_end(args);
}

void KitErrorSetLater(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                      const char* a_szFormat, const char* a_szText) {
    SetFields(a_ui32Module, a_ui32Code, a_ui32ChunkType, a_ui64Offset);
    PendingMessage& pending = t_Pending;
    // Only the pointer is kept, so the format must stay valid until the record is read or
    // replaced; a string literal does. The text is copied, so the caller's buffer may go.
    pending.m_szFormat = a_szFormat;
    size_t length = a_szText ? strnlen(a_szText, sizeof(pending.m_szText) - 1) : 0;
    if (length) std::memcpy(pending.m_szText, a_szText, length);
    pending.m_szText[length] = 0;
}
