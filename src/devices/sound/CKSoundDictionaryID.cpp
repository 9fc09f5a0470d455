/*
 * Reads a counted list of sound references from a stream and keeps it as a plain pointer array.
 * Load builds the new array aside and swaps it in after the trailing value has read without error,
 * so a refused record leaves the earlier list in place.
 */
#include "devices/sound/CKSoundDictionaryID.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"

K_REGISTER_CLASS(CKSoundDictionaryID);

CKSoundDictionaryID::~CKSoundDictionaryID() { Release(); }

void CKSoundDictionaryID::Release() {
    // Frees the pointer array and leaves the sounds themselves alone.
    delete[] m_ppSounds;
    m_ppSounds = nullptr;
    m_ui32Count = 0;
}

int CKSoundDictionaryID::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4)) {
        return RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "sound list: count %u exceeds the stream", ui32Count);
    }
    // An empty list is valid and keeps a null array.
    CKSound** ppSounds = ui32Count ? new (std::nothrow) CKSound*[ui32Count]() : nullptr;
    if (ui32Count && !ppSounds) return 0;
    for (uint32_t i = 0; i < ui32Count; ++i) StreamReadRef<CKSound>(a_pStream, &ppSounds[i]);
    const uint32_t ui32Value = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        delete[] ppSounds;
        return RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "sound list: bad sound reference or record cut short");
    }
    Release();
    m_ppSounds = ppSounds;
    m_ui32Count = ui32Count;
    m_ui32Value = ui32Value;
    return 1;
}
