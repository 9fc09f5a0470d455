#include "graphics/scene/SceneLoadErrors.h"

#include <cstdarg>
#include <cstdio>

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"

namespace {

constexpr size_t kTextSize = 320;
thread_local char t_szLastError[kTextSize] = {};

// "K_Err: <record><where>: <what>", kept, printed and handed to the error hook.
void Report(const char* a_szRecord, const char* a_szWhere, const char* a_szFormat, va_list a_Args) {
    char szWhat[kTextSize];
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, a_Args);
    FormatBounded(t_szLastError, sizeof(t_szLastError), "K_Err: %s%s: %s", a_szRecord, a_szWhere, szWhat);
    std::fprintf(stderr, "%s\n", t_szLastError);
    ReportKErr(kSceneLoadFailed, t_szLastError);
}

}  // namespace

int RefuseRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szWhere[48];
    FormatBounded(szWhere, sizeof(szWhere), " record at offset %ld", a_pStream ? static_cast<long>(a_pStream->Tell()) : 0L);
    va_list args;
    va_start(args, a_szFormat);
    Report(a_szRecord, szWhere, a_szFormat, args);
    va_end(args);
    if (a_pStream) a_pStream->SetReadError();
    return kSceneLoadFailed;
}

void ReportSceneFault(const char* a_szRecord, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    Report(a_szRecord, "", a_szFormat, args);
    va_end(args);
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
