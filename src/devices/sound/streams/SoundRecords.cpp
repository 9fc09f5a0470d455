/*
 * Turns a bad sound record into one error text, given both to the kit's error and to the core's
 * refusal, and writes names as a length followed by bytes without a terminator.
 */
#include "devices/sound/streams/SoundRecords.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"
#include "formats/KitError.h"

int RefuseSoundData(CKStream* a_pStream, uint32_t a_ui32KitCode, uint32_t a_ui32ChunkType, const char* a_szFormat,
                    ...) {
    char szWhat[200];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, args);
    va_end(args);
    char szText[220];
    // At most 199 characters plus the prefix's 7 fit the 220 bytes.
    FormatBounded(szText, sizeof(szText), "K_Err: %s", szWhat);
    // Passing the text through "%s" keeps percent signs from a file name from being read as
    // formats.
    KitErrorSet(KIT_MODULE_AUDIO, a_ui32KitCode, a_ui32ChunkType, static_cast<uint64_t>(a_pStream->Tell()), "%s", szText);
    RefuseData(kSoundRecordRefused, szText);
    return 0;
}

int RefuseSoundRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szWhat) {
    return RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "%s record: %s", a_szRecord, a_szWhat);
}

void WriteSoundName(CKStream* a_pStream, const char* a_szName) {
    const uint16_t ui16Length = static_cast<uint16_t>(std::strlen(a_szName));
    a_pStream->WriteU16(ui16Length);
    a_pStream->Write(a_szName, ui16Length);
}
