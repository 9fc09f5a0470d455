/*
 * Builds a texture dictionary in memory from its chunk. The struct comes first and is checked for
 * its device and for a believable count before anything is allocated. The textures then follow one
 * after another, each with its own extension, and the dictionary's extension ends the chunk. The
 * stream only moves forward, so the reads must keep this order.
 */
#include "formats/textures/TexDictionaryStream.h"

#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// A native texture chunk's header, its struct's header and fixed fields, one level size,
// and the header of the texture's extension.
constexpr uint64_t kMinTextureBytes = 3 * kChunkHeaderSize + 88 + 4;

// Until KitTexDictionaryAddTexture the texture belongs to this function, so a failed extension
// destroys it here; after that it goes with the dictionary.
bool ReadTexture(BinStream* a_pStream, KitTexDictionary* a_pDictionary) {
    uint32_t ui32Size = 0, ui32Version = 0;
    if (!BinStreamFindChunk(a_pStream, CHUNK_NATIVE_TEXTURE, &ui32Size, &ui32Version)) return false;
    KitTexture* pTexture = nullptr;
    if (!NativeTextureStreamRead(a_pStream, &pTexture, ui32Size)) return false;
    if (!ExtensionChunkRead(KIT_KIND_TEXTURE, a_pStream, pTexture)) {
        KitTextureDestroy(pTexture);
        return false;
    }
    KitTexDictionaryAddTexture(a_pDictionary, pTexture);
    return true;
}

}  // namespace

KitTexDictionary* TexDictionaryStreamRead(BinStream* a_pStream) {
    uint8_t abStruct[4];
    if (!kitfields::Struct(a_pStream, CHUNK_TEXTURE_DICTIONARY, abStruct, sizeof(abStruct))) return nullptr;
    uint32_t ui32Count = kitfields::Le16(abStruct);
    uint16_t ui16Device = kitfields::Le16(abStruct + 2);
    // Another device's dictionary: its textures are laid out for that device.
    if (ui16Device != 0 && ui16Device != kKitDeviceId) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_TEXTURE_DICTIONARY,
                      "the dictionary is for device %u, not this one (%u)", ui16Device, kKitDeviceId);
        return nullptr;
    }
    // The minimum is 64 bits wide, so the product cannot wrap even for the largest count, 65535.
    if (ui32Count * kMinTextureBytes > BinStreamRemaining(a_pStream)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_TEXTURE_DICTIONARY, "%u textures cannot fit in the data",
                      ui32Count);
        return nullptr;
    }
    KitTexDictionary* pDictionary = KitTexDictionaryCreate();
    if (!pDictionary) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_TEXTURE_DICTIONARY, "no memory for the dictionary");
        return nullptr;
    }
    bool bRead = true;
    for (uint32_t i = 0; i < ui32Count && bRead; ++i) bRead = ReadTexture(a_pStream, pDictionary);
    // A failed texture ends the loop and also skips this extension read, as the stream no longer
    // stands at the dictionary's extension.
    if (!bRead || !ExtensionChunkRead(KIT_KIND_TEXTURE_DICTIONARY, a_pStream, pDictionary)) {
        KitTexDictionaryDestroy(pDictionary);
        return nullptr;
    }
    return pDictionary;
}
