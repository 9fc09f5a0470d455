/*
 * Formats a caller's message into a local 256-byte buffer and passes it to the core's record
 * reporters.
 */
#include "collision/CollisionLoadErrors.h"

#include <cstdarg>

#include "core/loading/RecordErrors.h"
#include "core/runtime/CoreUtilities.h"

int RefuseCollisionRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szText[256];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign inside it is not taken as a format
    // again.
    return RefuseRecord(a_pStream, kCollisionLoadFailed, a_szRecord, "%s", szText);
}

void ReportCollisionFault(const char* a_szWhat, const char* a_szFormat, ...) {
    char szText[256];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    ReportRecordFault(a_szWhat, "%s", szText);
}
