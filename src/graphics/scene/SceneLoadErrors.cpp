#include "graphics/scene/SceneLoadErrors.h"

#include <cstdarg>
#include <cstdio>

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"

namespace {

constexpr size_t kTextSize = 320;
thread_local char t_szLastError[kTextSize] = {};

void Report(const char* a_szText) {
    StrCopyBounded(t_szLastError, a_szText, sizeof(t_szLastError));
    std::fprintf(stderr, "%s\n", a_szText);
    ReportKErr(kSceneLoadFailed, t_szLastError);
}

}  // namespace

int RefuseRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szWhat[kTextSize];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, args);
    va_end(args);
    char szText[kTextSize];
    FormatBounded(szText, sizeof(szText), "K_Err: %s record at offset %ld: %s", a_szRecord,
                  a_pStream ? static_cast<long>(a_pStream->Tell()) : 0L, szWhat);
    Report(szText);
    if (a_pStream) a_pStream->SetReadError();
    return kSceneLoadFailed;
}

void ReportSceneFault(const char* a_szRecord, const char* a_szFormat, ...) {
    char szWhat[kTextSize];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, args);
    va_end(args);
    char szText[kTextSize];
    FormatBounded(szText, sizeof(szText), "K_Err: %s: %s", a_szRecord, szWhat);
    Report(szText);
}

const char* LastSceneError() { return t_szLastError; }

void ClearLastSceneError() { t_szLastError[0] = 0; }

CKObject* ReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField) {
    if (!a_pStream->GetReferenceResolver()) {
        a_pStream->Skip(4);
        return nullptr;
    }
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    if (a_pStream->HasReadError()) return nullptr;
    if (pObject && !pObject->IsKindOf(a_ui32ClassId)) {
        RefuseRecord(a_pStream, a_szRecord, "the %s reference names an object of category %u, class %u, not of class %u",
                     a_szField, pObject->GetCategory(), pObject->GetClassIndex(), a_ui32ClassId);
        return nullptr;
    }
    return pObject;
}
