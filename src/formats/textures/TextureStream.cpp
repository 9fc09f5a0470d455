/*
 * Resolves a stored texture name and mask to a texture, and writes such a reference back. Reading
 * puts the chunk's mipmap choice into the shared texture settings just for the lookup and restores
 * the earlier settings on both the failing and the normal path. Whether the lookup found a
 * texture, and whether anyone else holds it, decides if the extension is read or skipped. Writing
 * derives the struct word from the texture and its raster again.
 */
#include "formats/textures/TextureStream.h"

#include <cstring>

#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kNameBufferSize = 128;
constexpr uint32_t kNoAutoMipmaps = 0x10000;

}  // namespace

KitTexture* TextureStreamRead(BinStream* a_pStream, char* a_szNameOut, uint32_t a_ui32NameSize) {
    uint8_t abStruct[4];
    if (!kitfields::Struct(a_pStream, CHUNK_TEXTURE, abStruct, sizeof(abStruct))) return nullptr;
    // The low 16 bits hold filtering and addressing. A word of 0x0102 has an empty V nibble, so
    // the U nibble is copied up and it becomes 0x1102; a V that is stored stays.
    uint32_t ui32Word = kitfields::Le32(abStruct);
    // No V addressing stored: V follows U.
    if ((ui32Word & 0xF000) == 0) ui32Word |= (ui32Word & 0x0F00) << 4;

    KitTextureSettings saved = KitTextureGetSettings();
    KitTextureSettings settings;
    // Bit 16 matters only for a filter that uses mipmaps; for other filters the settings keep
    // their defaults.
    if (KitFilterUsesMipmaps(ui32Word & 0xFF)) {
        settings.m_bMipmapping = true;
        settings.m_bAutoMipmapping = (ui32Word & kNoAutoMipmaps) == 0;
    }
    KitTextureSetSettings(settings);

    char szName[kNameBufferSize], szMask[kNameBufferSize];
    if (!StringChunkRead(szName, kNameBufferSize, a_pStream) || !StringChunkRead(szMask, kNameBufferSize, a_pStream)) {
        KitTextureSetSettings(saved);
        return nullptr;
    }
    // Copied before the lookup so that the caller gets the name even if no texture is found.
    // strncpy leaves a cut name without a terminator, hence the explicit zero: a size of 8 gives
    // at most 7 characters. The size test also keeps size - 1 from wrapping.
    if (a_szNameOut && a_ui32NameSize) {
        std::strncpy(a_szNameOut, szName, a_ui32NameSize - 1);
        a_szNameOut[a_ui32NameSize - 1] = 0;
    }
    KitTexture* pTexture = KitTextureRead(szName, szMask);
    KitTextureSetSettings(saved);
    if (!pTexture) {
        // The extension is passed over even without a texture, so that the stream ends up behind
        // the chunk and the caller can go on.
        if (!ExtensionChunkSkip(KIT_KIND_TEXTURE, a_pStream)) return nullptr;
        // Most callers pass over a missing texture: the message is written only if read.
        KitErrorSetLater(KIT_MODULE_GRAPHICS, KIT_ERR_NO_TEXTURE, CHUNK_TEXTURE, BinStreamTell(a_pStream),
                         "no loaded dictionary holds the texture \"%s\"", szName);
        return nullptr;
    }
    // A texture this lookup made takes the chunk's filtering and plugin data; one that
    // already existed keeps its own.
    bool bRead;
    if (KitTextureRefCount(pTexture) == 1) {
        // Bit 16 is dropped here; TextureStreamWord works it out again from the raster.
        pTexture->m_ui32FilterAddressing = ui32Word & 0xFFFF;
        bRead = ExtensionChunkRead(KIT_KIND_TEXTURE, a_pStream, pTexture) != nullptr;
    } else {
        bRead = ExtensionChunkSkip(KIT_KIND_TEXTURE, a_pStream);
    }
    if (!bRead) {
        KitTextureDestroy(pTexture);
        return nullptr;
    }
    return pTexture;
}

uint32_t TextureStreamWord(const KitTexture* a_pTexture) {
    uint32_t ui32Word = a_pTexture->m_ui32FilterAddressing & 0xFFFF;
    if (a_pTexture->m_pRaster && !(a_pTexture->m_pRaster->m_ui32Format & KIT_RASTER_AUTOMIPMAP))
        ui32Word |= kNoAutoMipmaps;
    return ui32Word;
}

uint32_t TextureStreamSize(const KitTexture* a_pTexture) {
    // The four headers are those of the struct, the two strings and the extension; the 4 is the
    // struct's word.
    return 4 * kChunkHeaderSize + 4 + StringChunkSize(a_pTexture->m_szName) + StringChunkSize(a_pTexture->m_szMask) +
           ExtensionChunkSize(KIT_KIND_TEXTURE, a_pTexture);
}

KitTexture* TextureStreamWrite(KitTexture* a_pTexture, BinStream* a_pStream) {
    uint8_t abWord[4];
    uint32_t ui32Word = TextureStreamWord(a_pTexture);
    // Lowest byte first, whatever the host's byte order, to match Le32 in the reader.
    for (int i = 0; i < 4; ++i) abWord[i] = uint8_t(ui32Word >> (8 * i));
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_TEXTURE, TextureStreamSize(a_pTexture)) ||
        !BinStreamWriteChunkHeader(a_pStream, CHUNK_STRUCT, 4) || !BinStreamWrite(a_pStream, abWord, 4) ||
        !StringChunkWrite(a_pTexture->m_szName, a_pStream) || !StringChunkWrite(a_pTexture->m_szMask, a_pStream) ||
        !ExtensionChunkWrite(KIT_KIND_TEXTURE, a_pStream, a_pTexture))
        return nullptr;
    return a_pTexture;
}
