#include "devices/input/blocks/InputBlockLoad.h"

#include <cstdarg>

#include "core/runtime/CoreUtilities.h"

namespace {
constexpr size_t kTextSize = 384;
thread_local char t_szLastError[kTextSize] = {};
thread_local uint32_t t_ui32Refusals = 0;
}  // namespace

int RefuseInputRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szText[kTextSize];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    FormatBounded(t_szLastError, sizeof(t_szLastError), "K_Err: %s record at offset %ld: %s", a_szRecord,
                  a_pStream ? static_cast<long>(a_pStream->Tell()) : 0L, szText);
    if (a_pStream) a_pStream->SetReadError();
    ++t_ui32Refusals;
    return RefuseData(kInputBlockLoadFailed, t_szLastError);
}

uint32_t InputRefusalCount() { return t_ui32Refusals; }

bool InputRecordIntact(CKStream* a_pStream, const char* a_szRecord, uint32_t a_ui32Before) {
    if (!a_pStream->HasReadError()) return true;
    if (t_ui32Refusals == a_ui32Before) RefuseInputRecord(a_pStream, a_szRecord, "the record is cut short");
    return false;
}

const char* LastInputBlockLoadError() { return t_szLastError; }

void ClearLastInputBlockLoadError() { t_szLastError[0] = 0; }

CKObject* ReadInputKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField) {
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    // Without a resolver the word is raw: it names nothing that could be used here.
    const bool bUsable = a_pStream->GetReferenceResolver() && !a_pStream->HasReadError();
    if (!bUsable || !pObject || pObject->IsKindOf(a_ui32ClassId)) return bUsable ? pObject : nullptr;
    RefuseInputRecord(a_pStream, a_szRecord, "the %s reference names an object of category %u, class %u, not of class %u",
                      a_szField, pObject->GetCategory(), pObject->GetClassIndex(), a_ui32ClassId);
    return nullptr;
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
