/*
 * Converts a 2D brush to and from its stream chunk: a fixed little-endian record, followed by a
 * texture chunk when the record's last word is not zero. Reading fills the brush from the record,
 * then attaches the texture and adjusts its addressing; writing lays out the same offsets again,
 * so both sides have to change together. The size function supplies the length the writer puts in
 * the chunk header.
 */
#include <bit>
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitFieldReader.h"
#include "formats/textures/TextureStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kBrushRecordVersion = 1;
// Clamp in both directions, in the addressing bits of the texture's word.
constexpr uint32_t kClampAddressing = 0x3300;
constexpr uint32_t kAddressingMask = 0xFF00;

// Zero is refused by the first test. A power of two shares no bit with the number below it: 64 &
// 63 is 0, while 96 & 95 leaves 64.
bool PowerOfTwo(uint32_t a_ui32Value) { return a_ui32Value && !(a_ui32Value & (a_ui32Value - 1)); }

uint32_t WordAt(const uint8_t* a_pRecord, uint32_t a_ui32Offset) { return kitfields::Le32(a_pRecord + a_ui32Offset); }

}  // namespace

// Begins at the record itself, so the brush's chunk header must already be consumed. A false
// return can leave the brush partly filled; BrushStreamRead then destroys it.
bool BrushStreamReadInto(Brush2d* a_pBrush, BinStream* a_pStream) {
    uint8_t aui8Record[kBrush2dRecordSize];
    if (!BinStreamReadOrFail(a_pStream, aui8Record, sizeof(aui8Record))) return false;
    uint32_t ui32Version = WordAt(aui8Record, 0);
    if (ui32Version != kBrushRecordVersion) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_BRUSH2D, "brush record version %u, not 1", ui32Version);
        return false;
    }
    const uint8_t* pFloats = aui8Record + 4;
    for (Brush2dGroup& group : a_pBrush->m_aGroups) {
        for (int i = 0; i < 4; ++i) group.m_afColour[i] = kitfields::LeF32(pFloats + 4 * i);
        group.m_fU = kitfields::LeF32(pFloats + 16);
        group.m_fV = kitfields::LeF32(pFloats + 20);
        // Six floats make 24 bytes a group, so four groups starting at offset 4 end at 100, where
        // the flags word begins.
        pFloats += 24;
    }
    a_pBrush->m_ui32Flags = WordAt(aui8Record, 100);
    Brush2dSyncColour(a_pBrush);
    a_pBrush->m_fWidth = kitfields::LeF32(aui8Record + 104);
    if (WordAt(aui8Record, 108) == 0) return true;

    if (!BinStreamFindChunk(a_pStream, CHUNK_TEXTURE, nullptr, nullptr)) return false;
    KitTexture* pTexture = TextureStreamRead(a_pStream);
    // A name that resolves nowhere leaves the brush textured but without texture.
    if (!pTexture && KitLastErrorCode() != KIT_ERR_NO_TEXTURE) return false;
    // For a 640 by 512 raster the addressing bits are replaced and the rest of the word is kept:
    // 0x1102 becomes 0x3302.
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

// Counts the payload without the brush's own header; the header size added here belongs to the
// nested texture chunk.
uint32_t BrushStreamSize(const Brush2d* a_pBrush) {
    if (!a_pBrush || !a_pBrush->m_pTexture) return kBrush2dRecordSize;
    return kBrush2dRecordSize + kChunkHeaderSize + TextureStreamSize(a_pBrush->m_pTexture);
}

// Returns the brush it was given as the sign of success. After a failed write it returns null and
// does not take back what was already written.
Brush2d* BrushStreamWrite(Brush2d* a_pBrush, BinStream* a_pStream) {
    if (!a_pBrush) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_BRUSH2D, "no brush to write");
        return nullptr;
    }
    uint8_t aui8Record[kBrush2dRecordSize];
    kitfields::PutLe32(aui8Record, kBrushRecordVersion);
    uint8_t* pFloats = aui8Record + 4;
    for (const Brush2dGroup& group : a_pBrush->m_aGroups) {
        for (int i = 0; i < 4; ++i) kitfields::PutLe32(pFloats + 4 * i, std::bit_cast<uint32_t>(group.m_afColour[i]));
        kitfields::PutLe32(pFloats + 16, std::bit_cast<uint32_t>(group.m_fU));
        kitfields::PutLe32(pFloats + 20, std::bit_cast<uint32_t>(group.m_fV));
        pFloats += 24;
    }
    kitfields::PutLe32(aui8Record + 100, a_pBrush->m_ui32Flags);
    kitfields::PutLe32(aui8Record + 104, std::bit_cast<uint32_t>(a_pBrush->m_fWidth));
    // Follows the texture pointer, not the flags: a brush whose texture was not found gets 0 here,
    // while its flags word still carries BRUSH2D_TEXTURED.
    kitfields::PutLe32(aui8Record + 108, a_pBrush->m_pTexture ? 1 : 0);
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_BRUSH2D, BrushStreamSize(a_pBrush)) ||
        !BinStreamWrite(a_pStream, aui8Record, sizeof(aui8Record)))
        return nullptr;
    if (a_pBrush->m_pTexture && !TextureStreamWrite(a_pBrush->m_pTexture, a_pStream)) return nullptr;
    return a_pBrush;
}
