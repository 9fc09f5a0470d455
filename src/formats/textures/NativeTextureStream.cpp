/*
 * Reads a native texture chunk into a raster and wraps that in a texture. The fixed header is
 * decoded first and DeviceTakes checks that its format fields agree; then the space needed for
 * palette, faces and levels is compared with the struct, and only after that is the raster
 * allocated. ReadLevel fills one level at a time and counts down the bytes left in the struct,
 * which bounds each stored size and tells how much surplus to skip at the end. The raster is
 * destroyed here unless a texture was made from it.
 */
#include "formats/KitFieldReader.h"
#include "formats/textures/TexDictionaryStream.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kHeaderSize = 88;

// The stored header after the platform word, filtering word and names.
struct NativeHeader {
    // Also carries the palette and mipmap bits, which decide the palette's size and whether the
    // stored level count is used.
    uint32_t m_ui32Format;
    uint32_t m_ui32D3DFormat;
    // Width and height are stored in 16 bits, so neither exceeds 65535.
    uint32_t m_ui32Width;
    uint32_t m_ui32Height;
    uint32_t m_ui32Depth;
    uint32_t m_ui32Levels;
    uint32_t m_ui32Type;
    // The compressed, automatic mipmap and cube bits; they must fit the two formats above.
    uint8_t m_ui8Flags;
};

bool Fail(BinStream* a_pStream, uint32_t a_ui32Code, const char* a_szWhat) {
    BinStreamFail(a_pStream, a_ui32Code, CHUNK_NATIVE_TEXTURE, "%s", a_szWhat);
    return false;
}

// The device takes what its Direct3D format can hold; anything else fails as a raster
// the device cannot create.
bool DeviceTakes(BinStream* a_pStream, const NativeHeader& a_Header) {
    KitD3DFormatInfo info = KitD3DFormatDescribe(a_Header.m_ui32D3DFormat);
    bool bPalette = (a_Header.m_ui32Format & (KIT_RASTER_PAL8 | KIT_RASTER_PAL4)) != 0;
    if (a_Header.m_ui32Type != kKitRasterTypeTexture) return Fail(a_pStream, KIT_ERR_BAD_DATA, "raster type is not texture");
    if (!info.m_ui32Bytes) return Fail(a_pStream, KIT_ERR_BAD_DATA, "a Direct3D format the device does not take");
    // The flag later tells ReadLevel whether rows may be padded, so it must not contradict the
    // format.
    if (bool(a_Header.m_ui8Flags & KIT_RASTER_COMPRESSED) != info.m_bCompressed)
        return Fail(a_pStream, KIT_ERR_BAD_DATA, "compressed flag and Direct3D format disagree");
    if ((a_Header.m_ui8Flags & KIT_RASTER_AUTO_MIPS) && !(a_Header.m_ui32Format & KIT_RASTER_AUTOMIPMAP))
        return Fail(a_pStream, KIT_ERR_BAD_DATA, "automatic mipmaps asked of a raster that makes none");
    // Compressed rasters return early: the stored depth and pixel format are not compared for
    // them.
    if (info.m_bCompressed) {
        if (bPalette) return Fail(a_pStream, KIT_ERR_BAD_DATA, "a compressed raster with a palette");
        return true;
    }
    uint32_t ui32Expected = KitD3DFormatOfRasterFormat(a_Header.m_ui32Format);
    if (!ui32Expected) {
        // No pixel format stored: the raster is made from the Direct3D format.
        if ((a_Header.m_ui8Flags & KIT_RASTER_CUBE) || a_Header.m_ui32D3DFormat == KIT_D3D_P8)
            return Fail(a_pStream, KIT_ERR_BAD_DATA, "raster format carries no pixel format");
    } else if (ui32Expected != a_Header.m_ui32D3DFormat) {
        return Fail(a_pStream, KIT_ERR_BAD_DATA, "raster format and Direct3D format disagree");
    }
    // A 4-bit palette raster states depth 4 whatever its Direct3D format takes; otherwise 4 bytes
    // per pixel, for example, call for a depth of 32.
    uint32_t ui32Depth = (a_Header.m_ui32Format & KIT_RASTER_PAL4) ? 4 : info.m_ui32Bytes * 8;
    if (a_Header.m_ui32Depth != ui32Depth) return Fail(a_pStream, KIT_ERR_BAD_DATA, "depth does not match the format");
    if ((a_Header.m_ui32Format & KIT_RASTER_PAL8) && (a_Header.m_ui32Format & KIT_RASTER_PAL4))
        return Fail(a_pStream, KIT_ERR_BAD_DATA, "two palette formats");
    return true;
}

// One level: its byte count, then its pixels; uncompressed rows may carry padding up to
// a multiple of 4 bytes, which is dropped.
bool ReadLevel(BinStream* a_pStream, KitRasterLevel* a_pLevel, bool a_bCompressed, uint32_t* a_pui32Left) {
    uint32_t ui32Count = 0;
    // The bytes left are tested first, so that a size word is not read from beyond the struct;
    // only that case needs its own message here.
    if (*a_pui32Left < 4 || !kitfields::U32(a_pStream, &ui32Count, CHUNK_NATIVE_TEXTURE, "level size")) {
        if (*a_pui32Left < 4) Fail(a_pStream, KIT_ERR_SHORT_READ, "level size past the struct");
        return false;
    }
    *a_pui32Left -= 4;
    // Must come before the subtraction below, which would otherwise wrap around.
    if (ui32Count > *a_pui32Left) return Fail(a_pStream, KIT_ERR_BAD_DATA, "level past the struct");
    *a_pui32Left -= ui32Count;
    if (ui32Count == a_pLevel->m_ui32Size)
        return kitfields::Bytes(a_pStream, a_pLevel->m_pPixels, ui32Count, CHUNK_NATIVE_TEXTURE, "level pixels");
    // The stored pitch follows from the byte count. With 3 rows of 6 bytes, 18 bytes are tight and
    // were taken above; 24 bytes give a pitch of 8, which is the most allowed, and each row then
    // drops 2 bytes.
    uint32_t ui32Pitch = ui32Count / a_pLevel->m_ui32Rows;
    uint32_t ui32MaxPitch = (a_pLevel->m_ui32Pitch + 3) & ~3u;
    // Compressed levels must match the expected size exactly. The remainder test refuses counts
    // that do not divide into equal rows.
    if (a_bCompressed || ui32Count % a_pLevel->m_ui32Rows || ui32Pitch < a_pLevel->m_ui32Pitch || ui32Pitch > ui32MaxPitch) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_NATIVE_TEXTURE, "level of %u bytes, %u expected", ui32Count,
                      a_pLevel->m_ui32Size);
        return false;
    }
    for (uint32_t y = 0; y < a_pLevel->m_ui32Rows; ++y)
        if (!kitfields::Bytes(a_pStream, a_pLevel->m_pPixels + y * a_pLevel->m_ui32Pitch, a_pLevel->m_ui32Pitch,
                              CHUNK_NATIVE_TEXTURE, "level row") ||
            !kitfields::Skip(a_pStream, ui32Pitch - a_pLevel->m_ui32Pitch, CHUNK_NATIVE_TEXTURE, "row padding"))
            return false;
    return true;
}

// The names are later handed on as C strings, so a zero has to lie within the name's field. A zero
// in the first byte passes as an empty name.
bool NameTerminated(const uint8_t* a_pName) {
    for (uint32_t i = 0; i < kKitTextureNameSize; ++i)
        if (!a_pName[i]) return true;
    return false;
}

}  // namespace

// On success the caller gets a new texture; on every failure the pointer stays null and the result
// is false.
bool NativeTextureStreamRead(BinStream* a_pStream, KitTexture** a_ppTexture, uint32_t a_ui32ChunkSize) {
    *a_ppTexture = nullptr;
    // The struct is read inside the chunk; the texture's extension may follow it there or
    // after the chunk.
    BinStreamChunkScope chunk(a_pStream, a_ui32ChunkSize);
    uint32_t ui32Size = 0;
    if (!kitfields::FindStruct(a_pStream, &ui32Size)) return false;
    // Also keeps the subtraction that computes the bytes left after the header from wrapping.
    if (ui32Size < kHeaderSize) return Fail(a_pStream, KIT_ERR_SHORT_READ, "struct too short for a native texture");
    uint8_t ab[kHeaderSize];
    if (!kitfields::Bytes(a_pStream, ab, kHeaderSize, CHUNK_NATIVE_TEXTURE, "native texture header")) return false;
    uint32_t ui32Platform = kitfields::Le32(ab);
    if (ui32Platform != kNativeTexturePlatform) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_NATIVE_TEXTURE, "platform %u, not %u", ui32Platform,
                      kNativeTexturePlatform);
        return false;
    }
    if (!NameTerminated(ab + 8) || !NameTerminated(ab + 40)) return Fail(a_pStream, KIT_ERR_BAD_DATA, "unterminated name");
    // The values are listed in the order of NativeHeader's members, so reordering those would mix
    // up the fields. Two 32-bit words, two 16-bit sizes and four single bytes fill offsets 72 to
    // 87.
    NativeHeader header{kitfields::Le32(ab + 72), kitfields::Le32(ab + 76), kitfields::Le16(ab + 80),
                        kitfields::Le16(ab + 82), ab[84], ab[85], ab[86], ab[87]};
    if (!DeviceTakes(a_pStream, header)) return false;

    // Without the mipmap bit the stored level count is ignored and one level is read.
    uint32_t ui32Levels = (header.m_ui32Format & KIT_RASTER_MIPMAP) ? header.m_ui32Levels : 1;
    // With automatic mipmaps the struct holds just the top level, whatever count it states.
    if (header.m_ui8Flags & KIT_RASTER_AUTO_MIPS) ui32Levels = 1;
    uint32_t ui32Faces = (header.m_ui8Flags & KIT_RASTER_CUBE) ? 6 : 1;
    uint64_t ui64Face = KitRasterBytesPerFace(header.m_ui32Width, header.m_ui32Height, header.m_ui32D3DFormat, ui32Levels);
    // A face size of zero marks dimensions or levels that cannot be used, and the faces of a cube
    // must be square.
    if (!ui64Face || ((header.m_ui8Flags & KIT_RASTER_CUBE) && header.m_ui32Width != header.m_ui32Height)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_NATIVE_TEXTURE, "raster %ux%u with %u levels", header.m_ui32Width,
                      header.m_ui32Height, ui32Levels);
        return false;
    }
    uint32_t ui32Left = ui32Size - kHeaderSize;
    // Palette size in bytes, zero for a raster without one.
    uint32_t ui32Palette = (header.m_ui32Format & KIT_RASTER_PAL8) ? 1024 : (header.m_ui32Format & KIT_RASTER_PAL4) ? 128 : 0;
    // Each level has a 4-byte size in front of its pixels. One face of 65536 bytes in one level
    // with an 8-bit palette needs 1024 + 65536 + 4 = 66564 bytes.
    if (ui32Palette + ui32Faces * (ui64Face + 4ull * ui32Levels) > ui32Left)
        return Fail(a_pStream, KIT_ERR_BAD_DATA, "pixels larger than the struct");

    KitRaster* pRaster = KitRasterCreate(header.m_ui32Width, header.m_ui32Height, header.m_ui32Depth, header.m_ui32Format,
                                         header.m_ui32D3DFormat, header.m_ui8Flags, ui32Levels);
    if (!pRaster) return Fail(a_pStream, KIT_ERR_NO_MEMORY, "no memory for the raster");
    bool bRead = kitfields::Bytes(a_pStream, pRaster->m_pPalette, ui32Palette, CHUNK_NATIVE_TEXTURE, "palette");
    ui32Left -= ui32Palette;
    bool bCompressed = (header.m_ui8Flags & KIT_RASTER_COMPRESSED) != 0;
    // Runs through the levels of all faces as one list: a cube with 3 levels reads 18.
    for (uint32_t i = 0; i < ui32Faces * ui32Levels && bRead; ++i)
        bRead = ReadLevel(a_pStream, &pRaster->m_pLevels[i], bCompressed, &ui32Left);
    if (bRead) bRead = kitfields::Skip(a_pStream, ui32Left, CHUNK_NATIVE_TEXTURE, "the struct's surplus");
    KitTexture* pTexture = bRead ? KitTextureCreate(pRaster) : nullptr;
    if (!pTexture) {
        // A failed read has been reported already, so only a failed texture creation adds an
        // error.
        if (bRead) Fail(a_pStream, KIT_ERR_NO_MEMORY, "no memory for the texture");
        KitRasterDestroy(pRaster);
        return false;
    }
    KitTextureSetName(pTexture, reinterpret_cast<const char*>(ab + 8));
    KitTextureSetMaskName(pTexture, reinterpret_cast<const char*>(ab + 40));
    // Only the low 16 bits of the filtering word are kept; 0x12345678 would become 0x5678.
    pTexture->m_ui32FilterAddressing = kitfields::Le32(ab + 4) & 0xFFFF;
    *a_ppTexture = pTexture;
    return true;
}
