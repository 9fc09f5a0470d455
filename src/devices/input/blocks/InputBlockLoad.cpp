/*
 * Shared checks for loading input records, which turn a bad read into one refusal with a readable
 * reason. Callers note RecordRefusalCount before reading and hand it to InputRecordIntact
 * afterwards.
 */
#include "devices/input/blocks/InputBlockLoad.h"

#include <cstdarg>

#include "core/loading/RecordErrors.h"
#include "core/runtime/CoreUtilities.h"

int RefuseInputRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szText[384];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it isn't taken as a format
    // again.
    return RefuseRecord(a_pStream, kInputBlockLoadFailed, a_szRecord, "%s", szText);
}

bool InputRecordIntact(CKStream* a_pStream, const char* a_szRecord, uint32_t a_ui32Before) {
    if (!a_pStream->HasReadError()) return true;
    // An unchanged count means that nobody has given a reason yet: with 5 before and 5 now the
    // short record is reported, with 6 the earlier message stands.
    if (RecordRefusalCount() == a_ui32Before) RefuseInputRecord(a_pStream, a_szRecord, "the record is cut short");
    return false;
}

bool ReadInputCount(CKStream* a_pStream, uint32_t& a_ui32Count, uint32_t a_ui32Max, uint32_t a_ui32ElementSize,
                    const char* a_szRecord, const char* a_szField) {
    a_ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        RefuseInputRecord(a_pStream, a_szRecord, "the record is cut short before the %s count", a_szField);
        return false;
    }
    if (a_ui32Count > a_ui32Max) {
        RefuseInputRecord(a_pStream, a_szRecord, "%s count %u is past the limit of %u", a_szField, a_ui32Count, a_ui32Max);
        return false;
    }
    if (!a_pStream->CheckCount(a_ui32Count, a_ui32ElementSize)) {
        RefuseInputRecord(a_pStream, a_szRecord, "%u %s run past the end of the record", a_ui32Count, a_szField);
        return false;
    }
    return true;
}
