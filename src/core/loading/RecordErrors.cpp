/*
 * Builds the error text for bad level data and passes it on. A refusal writes its text into a
 * buffer kept per thread, raises that thread's count, reports the text under a code and marks the
 * stream. A part that is only left out uses a local buffer instead, so the kept text, the count
 * and the stream's mark stay as they were.
 */
#include "core/loading/RecordErrors.h"

#include <cstdarg>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"

namespace {

constexpr size_t kTextSize = 384;
thread_local char t_szLastError[kTextSize] = {};
thread_local uint32_t t_ui32Refusals = 0;

// "K_Err: <what><where>: <text>" into a_szOut (kTextSize bytes).
void Compose(char* a_szOut, const char* a_szWhat, const char* a_szWhere, const char* a_szFormat, va_list a_Args) {
    // The message is formatted on its own first, so an argument may point into a_szOut, as
    // LastRecordError() does when a_szOut is the thread's buffer: it is read before the buffer is
    // overwritten.
    char szText[kTextSize];
    VFormatBounded(szText, sizeof(szText), a_szFormat, a_Args);
    FormatBounded(a_szOut, kTextSize, "K_Err: %s%s: %s", a_szWhat, a_szWhere, szText);
}

// "K_Err: <record> record at offset <n>: <text>" into a_szOut (kTextSize bytes).
void ComposeRecord(char* a_szOut, CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat,
                   va_list a_Args) {
    char szWhere[48];
    // The offset is the stream's position when the fault is reported, not the start of the record;
    // a null stream gives 0.
    FormatBounded(szWhere, sizeof(szWhere), " record at offset %ld",
                  a_pStream ? static_cast<long>(a_pStream->Tell()) : 0L);
    Compose(a_szOut, a_szRecord, szWhere, a_szFormat, a_Args);
}

// Kept as this thread's last text.
int Refuse(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, va_list a_Args) {
    ComposeRecord(t_szLastError, a_pStream, a_szRecord, a_szFormat, a_Args);
    ++t_ui32Refusals;
    const int iCode = RefuseData(a_iCode, t_szLastError);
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

void LeaveOutOfRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    // Not the thread's last refusal: the record is still being read.
    char szText[kTextSize];
    ComposeRecord(szText, a_pStream, a_szRecord, a_szFormat, args);
    va_end(args);
    LeaveOutData(kSceneLoadFailed, szText);
}

void ReportRecordFault(const char* a_szWhat, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    // The empty second part gives "K_Err: <what>: <text>". The kept text is replaced but the
    // refusal count is not raised, so a caller that compares counts does not take this for a
    // refused record.
    Compose(t_szLastError, a_szWhat, "", a_szFormat, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", t_szLastError);
    ReportKErr(kSceneLoadFailed, t_szLastError);
}

uint32_t RecordRefusalCount() { return t_ui32Refusals; }

const char* LastRecordError() { return t_szLastError; }

// Only the text is emptied. The count runs on, since readers compare its value before and after a
// call.
void ClearLastRecordError() { t_szLastError[0] = 0; }
