/*
 * Gives record loaders one way to fail and record writers one form for names. A refusal carries
 * the stream's current position, and a name is written without its ending zero.
 */
#include "devices/sound/SoundRecords.h"

#include <cstdint>
#include <cstring>

#include "core/io/CKStream.h"
#include "formats/KitError.h"

int RefuseSoundRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szWhat) {
    KitErrorSet(KIT_MODULE_AUDIO, KIT_ERR_BAD_DATA, 0, static_cast<uint64_t>(a_pStream->Tell()),
                "K_Err: %s record: %s", a_szRecord, a_szWhat);
    return 0;
}

void WriteSoundName(CKStream* a_pStream, const char* a_szName) {
    const uint16_t ui16Length = static_cast<uint16_t>(std::strlen(a_szName));
    a_pStream->WriteU16(ui16Length);
    a_pStream->Write(a_szName, ui16Length);
}
