/*
 * Reads a record's element count and refuses one that the remaining data cannot hold.
 */
#include "graphics/textures/TextureDataError.h"

#include "core/io/CKStream.h"

bool ReadTextureDataCount(CKStream* a_pStream, uint64_t a_ui64MinBytes, int a_iCode, const char* a_szRecord,
                          const char* a_szWhat, uint32_t* a_pui32Count) {
    int32_t i32Count = a_pStream->ReadI32();
    *a_pui32Count = 0;
    // The sign is tested before the cast, which would turn -1 into an enormous count.
    if (a_pStream->HasReadError() || i32Count < 0 ||
        !a_pStream->CheckCount(static_cast<uint64_t>(i32Count), a_ui64MinBytes)) {
        RefuseRecord(a_pStream, a_iCode, a_szRecord, "%d %s cannot fit in the data", i32Count, a_szWhat);
        return false;
    }
    *a_pui32Count = static_cast<uint32_t>(i32Count);
    return true;
}
