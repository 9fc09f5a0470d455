/*
 * Turns printf-style failure messages into one line of text kept per thread and passes it on. A
 * record refusal goes to RefuseData and marks the stream as failed, while a fault without a record
 * goes to stderr and ReportKErr. Both routes compose into the same thread-local buffer, so a later
 * failure on a thread replaces the text of an earlier one.
 */
#include "graphics/GraphicsLoadErrors.h"

#include <cstdarg>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"

namespace {

constexpr size_t kTextSize = 384;
thread_local char t_szLastError[kTextSize] = {};

// "K_Err: <what><where>: <text>", kept as this thread's last text.
void Compose(const char* a_szWhat, const char* a_szWhere, const char* a_szFormat, va_list a_Args) {
    // The message is formatted into a buffer of its own first, so an argument that points at the
    // kept text is read before that text is overwritten.
    char szText[kTextSize];
    VFormatBounded(szText, sizeof(szText), a_szFormat, a_Args);
    FormatBounded(t_szLastError, sizeof(t_szLastError), "K_Err: %s%s: %s", a_szWhat, a_szWhere, szText);
}

int Refuse(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, va_list a_Args) {
    char szWhere[48];
    FormatBounded(szWhere, sizeof(szWhere), " record at offset %ld",
                  a_pStream ? static_cast<long>(a_pStream->Tell()) : 0L);
    Compose(a_szRecord, szWhere, a_szFormat, a_Args);
    const int iCode = RefuseData(a_iCode, t_szLastError);
    // Callers that test HasReadError instead of the returned code see the refusal too.
    if (a_pStream) a_pStream->SetReadError();
    return iCode;
}

}  // namespace

int RefuseRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    const int iCode = Refuse(a_pStream, kSceneLoadFailed, a_szRecord, a_szFormat, args);
    va_end(args);
    return iCode;
}

int RefuseRecord(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    const int iCode = Refuse(a_pStream, a_iCode, a_szRecord, a_szFormat, args);
    va_end(args);
    return iCode;
}

void ReportGraphicsFault(const char* a_szWhat, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    Compose(a_szWhat, "", a_szFormat, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", t_szLastError);
    ReportKErr(kSceneLoadFailed, t_szLastError);
}

const char* LastGraphicsLoadError() { return t_szLastError; }

void ClearLastGraphicsLoadError() { t_szLastError[0] = 0; }
