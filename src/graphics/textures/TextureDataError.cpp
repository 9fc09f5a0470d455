#include "graphics/textures/TextureDataError.h"

#include <cstdarg>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"

namespace {

constexpr size_t kTextSize = 384;
thread_local char t_szLast[kTextSize] = {};

}  // namespace

int RefuseTextureData(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, ...) {
    long lOffset = a_pStream ? static_cast<long>(a_pStream->Tell()) : 0;
    int iPrefix = FormatBounded(t_szLast, sizeof(t_szLast), "K_Err: %s, offset %ld: ", a_szRecord, lOffset);
    if (iPrefix >= 0) {
        va_list args;
        va_start(args, a_szFormat);
        VFormatBounded(t_szLast + iPrefix, sizeof(t_szLast) - static_cast<size_t>(iPrefix), a_szFormat, args);
        va_end(args);
    }
    std::fprintf(stderr, "%s\n", t_szLast);
    if (a_pStream) a_pStream->SetReadError();
    return ReportKErr(a_iCode, t_szLast);
}

const char* GetLastTextureDataError() { return t_szLast; }

void ClearLastTextureDataError() { t_szLast[0] = 0; }

bool ReadTextureDataCount(CKStream* a_pStream, uint64_t a_ui64MinBytes, int a_iCode, const char* a_szRecord,
                          const char* a_szWhat, uint32_t* a_pui32Count) {
    int32_t i32Count = a_pStream->ReadI32();
    *a_pui32Count = 0;
    if (a_pStream->HasReadError() || i32Count < 0 ||
        !a_pStream->CheckCount(static_cast<uint64_t>(i32Count), a_ui64MinBytes)) {
        RefuseTextureData(a_pStream, a_iCode, a_szRecord, "%d %s cannot fit in the data", i32Count, a_szWhat);
        return false;
    }
    *a_pui32Count = static_cast<uint32_t>(i32Count);
    return true;
}
