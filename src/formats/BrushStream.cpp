/*
 * Reads and writes a 2D brush as one fixed-size record, followed by a texture chunk when the
 * record's last word says so. Reading starts at the chunk's data, so the caller has already passed
 * the brush header, while writing puts out that header itself. Both sides go through a byte buffer
 * with the same offsets, so a change to one must be made to the other. Failures are answered as
 * null or false.
 */
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/TextureStream.h"
#include "formats/TwoDStream.h"
#include "platform/kit/KitBrush2d.h"
#include "platform/kit/KitRaster.h"
#include "platform/kit/KitTexture.h"

namespace {

constexpr uint32_t kBrushRecordVersion = 1;
// Clamp in both directions, in the addressing bits of the texture's word.
constexpr uint32_t kClampAddressing = 0x3300;
constexpr uint32_t kAddressingMask = 0xFF00;

// Zero is refused first, since the bit test alone would accept it. 64 & 63 is 0 and passes; 96 &
// 95 leaves 64 and fails.
bool PowerOfTwo(uint32_t a_ui32Value) { return a_ui32Value && !(a_ui32Value & (a_ui32Value - 1)); }

uint32_t WordAt(const uint8_t* a_pRecord, uint32_t a_ui32Offset) {
    uint32_t ui32Value;
    std::memcpy(&ui32Value, a_pRecord + a_ui32Offset, 4);
    return ui32Value;
}

}  // namespace

bool BrushStreamReadInto(Brush2d* a_pBrush, BinStream* a_pStream) {
    uint8_t aui8Record[kBrush2dRecordSize];
    if (!BinStreamReadOrFail(a_pStream, aui8Record, sizeof(aui8Record))) return false;
    uint32_t ui32Version = WordAt(aui8Record, 0);
    if (ui32Version != kBrushRecordVersion) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_BRUSH2D, "brush record version %u, not 1", ui32Version);
        return false;
    }
    // Each group takes 24 bytes: four colour floats, then U and V. The flags at offset 100 leave
    // 96 bytes after the version, which is four groups.
    const uint8_t* pFloats = aui8Record + 4;
    for (Brush2dGroup& group : a_pBrush->m_aGroups) {
        std::memcpy(group.m_afColour, pFloats, 16);
        std::memcpy(&group.m_fU, pFloats + 16, 4);
        std::memcpy(&group.m_fV, pFloats + 20, 4);
        pFloats += 24;
    }
    a_pBrush->m_ui32Flags = WordAt(aui8Record, 100);
    Brush2dSyncColour(a_pBrush);
    std::memcpy(&a_pBrush->m_fWidth, aui8Record + 104, 4);
    if (WordAt(aui8Record, 108) == 0) return true;

    if (!BinStreamFindChunk(a_pStream, CHUNK_TEXTURE, nullptr, nullptr)) return false;
    KitTexture* pTexture = TextureStreamRead(a_pStream);
    // A name that resolves nowhere leaves the brush textured but without texture.
    if (!pTexture && KitLastError().m_ui32Code != KIT_ERR_NO_TEXTURE) return false;
    // A raster whose width or height is no power of two gets clamped addressing, and the bits
    // outside the mask stay as they were: 0x1102 becomes 0x3302. The texture object itself is
    // changed, so other holders of it see this too.
    if (pTexture && pTexture->m_pRaster &&
        (!PowerOfTwo(pTexture->m_pRaster->m_ui32Width) || !PowerOfTwo(pTexture->m_pRaster->m_ui32Height)))
        pTexture->m_ui32FilterAddressing = (pTexture->m_ui32FilterAddressing & ~kAddressingMask) | kClampAddressing;
    Brush2dSetTexture(a_pBrush, pTexture);
    a_pBrush->m_ui32Flags |= BRUSH2D_TEXTURED;
    return true;
}

Brush2d* BrushStreamRead(BinStream* a_pStream) {
    Brush2d* pBrush = Brush2dCreate();
    if (!pBrush) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_BRUSH2D, "no memory for a brush");
        return nullptr;
    }
    if (!BrushStreamReadInto(pBrush, a_pStream)) {
        Brush2dDestroy(pBrush);
        return nullptr;
    }
    return pBrush;
}

uint32_t BrushStreamSize(const Brush2d* a_pBrush) {
    if (!a_pBrush || !a_pBrush->m_pTexture) return kBrush2dRecordSize;
    return kBrush2dRecordSize + kChunkHeaderSize + TextureStreamSize(a_pBrush->m_pTexture);
}

Brush2d* BrushStreamWrite(Brush2d* a_pBrush, BinStream* a_pStream) {
    if (!a_pBrush) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_BRUSH2D, "no brush to write");
        return nullptr;
    }
    uint8_t aui8Record[kBrush2dRecordSize];
    uint32_t ui32Version = kBrushRecordVersion;
    std::memcpy(aui8Record, &ui32Version, 4);
    uint8_t* pFloats = aui8Record + 4;
    for (const Brush2dGroup& group : a_pBrush->m_aGroups) {
        std::memcpy(pFloats, group.m_afColour, 16);
        std::memcpy(pFloats + 16, &group.m_fU, 4);
        std::memcpy(pFloats + 20, &group.m_fV, 4);
        pFloats += 24;
    }
    // This word follows the texture pointer, not the flags, because the reader looks for a texture
    // chunk whenever it is not 0. A brush flagged as textured but holding no texture is written
    // with 0 here.
    uint32_t ui32TextureFollows = a_pBrush->m_pTexture ? 1 : 0;
    std::memcpy(aui8Record + 100, &a_pBrush->m_ui32Flags, 4);
    std::memcpy(aui8Record + 104, &a_pBrush->m_fWidth, 4);
    std::memcpy(aui8Record + 108, &ui32TextureFollows, 4);
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_BRUSH2D, BrushStreamSize(a_pBrush)) ||
        !BinStreamWrite(a_pStream, aui8Record, sizeof(aui8Record)))
        return nullptr;
    if (a_pBrush->m_pTexture && !TextureStreamWrite(a_pBrush->m_pTexture, a_pStream)) return nullptr;
    return a_pBrush;
}
