/*
 * Builds a 2D font from a stream: fixed fields, an optional code map, the low-code map, then the
 * glyphs in one of two forms. Outline glyphs may each bring a path chunk, while bitmap glyphs name
 * a page by index and the pages are looked up by name in a texture dictionary. The stream is read
 * strictly forward, so each step must consume exactly its own bytes for the next to start in the
 * right place. A failure at any step discards the whole font.
 */
#include <bit>
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDReadHelpers.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kOutlineGlyphHasPath = 5;
constexpr uint32_t kPageNameSize = 32;
// The three head words and the closing word of a glyph without a path: 12 + 4 bytes.
constexpr uint32_t kOutlineGlyphMinSize = 16;
// Five floats and one page byte: 20 + 1.
constexpr uint32_t kBitmapGlyphSize = 21;

// The font's fixed fields, in stream order.
struct FontFields {
    uint32_t m_ui32Version = 0;
    uint32_t m_ui32Kind = 0;
    float m_fHeight = 0;
    float m_fBaseline = 0;
    float m_fSpacing = 0;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32CodeBase = 0;
    uint32_t m_ui32GlyphCount = 0;
    uint32_t m_ui32CodeMapLength = 0;
};
// Nine fields of four bytes each; ReadFontFields decodes them at fixed offsets, so a new field
// changes both.
constexpr uint32_t kFontFieldsSize = 36;

bool ReadFontFields(BinStream* a_pStream, FontFields* a_pFields) {
    uint8_t aui8Record[kFontFieldsSize];
    if (!BinStreamReadOrFail(a_pStream, aui8Record, sizeof(aui8Record))) return false;
    a_pFields->m_ui32Version = kitfields::Le32(aui8Record);
    a_pFields->m_ui32Kind = kitfields::Le32(aui8Record + 4);
    a_pFields->m_fHeight = kitfields::LeF32(aui8Record + 8);
    a_pFields->m_fBaseline = kitfields::LeF32(aui8Record + 12);
    a_pFields->m_fSpacing = kitfields::LeF32(aui8Record + 16);
    a_pFields->m_ui32Flags = kitfields::Le32(aui8Record + 20);
    a_pFields->m_ui32CodeBase = kitfields::Le32(aui8Record + 24);
    a_pFields->m_ui32GlyphCount = kitfields::Le32(aui8Record + 28);
    a_pFields->m_ui32CodeMapLength = kitfields::Le32(aui8Record + 32);
    return true;
}

// 16-bit code map entries, read through BinStreamReadOrFail in runs.
bool ReadCodes(BinStream* a_pStream, uint16_t* a_pOut, uint32_t a_ui32Count) {
    // Holds 128 codes of two bytes. A count of 300 is read in runs of 128, 128 and 44, and a count
    // of 0 reads nothing.
    uint8_t aui8Run[256];
    for (uint32_t ui32Done = 0; ui32Done < a_ui32Count;) {
        uint32_t ui32Run = a_ui32Count - ui32Done < 128 ? a_ui32Count - ui32Done : 128;
        if (!BinStreamReadOrFail(a_pStream, aui8Run, ui32Run * 2)) return false;
        for (uint32_t i = 0; i < ui32Run; ++i) a_pOut[ui32Done + i] = kitfields::Le16(aui8Run + 2 * i);
        ui32Done += ui32Run;
    }
    return true;
}

// Expects m_pGlyphs to be allocated for m_ui32GlyphCount entries. The first head word is read but
// not used.
bool OutlineGlyphsRead(Font2d* a_pFont, BinStream* a_pStream) {
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        uint32_t aui32Head[3];
        if (!ReadValues(a_pStream, aui32Head, 3)) return false;
        glyph.m_fAdvance = std::bit_cast<float>(aui32Head[1]);
        if (aui32Head[2] == kOutlineGlyphHasPath) {
            uint32_t ui32Unused;
            if (!BinStreamFindChunk(a_pStream, CHUNK_PATH2D, nullptr, nullptr)) return false;
            glyph.m_pPath = PathStreamRead(a_pStream);
            // A glyph with a path has one more word behind the path chunk, besides the closing
            // word that each glyph has. Both must be consumed, or the next glyph's head would be
            // read from the wrong offset.
            if (!glyph.m_pPath || !ReadWord(a_pStream, &ui32Unused)) return false;
        }
        uint32_t ui32Unused;
        if (!ReadWord(a_pStream, &ui32Unused)) return false;
    }
    return true;
}

// Works in three passes because the stream puts the page count and names behind the glyphs: glyph
// records first, then the pages, then the link from each glyph to its page. Names are looked up in
// whichever dictionary is current, which FontBodyRead sets beforehand.
bool BitmapPagesRead(Font2d* a_pFont, BinStream* a_pStream) {
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        uint8_t aui8Record[kBitmapGlyphSize];
        if (!BinStreamReadOrFail(a_pStream, aui8Record, sizeof(aui8Record))) return false;
        glyph.m_fLeft = kitfields::LeF32(aui8Record);
        glyph.m_fTop = kitfields::LeF32(aui8Record + 4);
        glyph.m_fRight = kitfields::LeF32(aui8Record + 8);
        glyph.m_fBottom = kitfields::LeF32(aui8Record + 12);
        glyph.m_fAdvance = kitfields::LeF32(aui8Record + 16);
        // The page byte is signed, so 200 becomes -56 and is refused in the last pass.
        glyph.m_i8Page = static_cast<int8_t>(aui8Record[20]);
    }
    uint32_t ui32Pages;
    if (!ReadWord(a_pStream, &ui32Pages)) return false;
    // The count comes from the file and bounds the writes into m_apPages, so it is checked before
    // the first page is stored.
    if (ui32Pages > kFont2dMaxPages) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FONT2D, "%u font pages, at most %u", ui32Pages, kFont2dMaxPages);
        return false;
    }
    for (uint32_t i = 0; i < ui32Pages; ++i) {
        char szName[kPageNameSize];
        if (!BinStreamReadOrFail(a_pStream, szName, sizeof(szName))) return false;
        // The name is used as a C string below, so its 32 bytes must contain a terminator; that
        // leaves at most 31 characters.
        if (!std::memchr(szName, 0, sizeof(szName))) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FONT2D, "unterminated name of font page %u", i);
            return false;
        }
        KitTexDictionary* pDictionary = KitTexDictionaryGetCurrent();
        KitTexture* pPage = pDictionary ? KitTexDictionaryFind(pDictionary, szName) : nullptr;
        if (!pPage || !pPage->m_pRaster) {
            BinStreamFail(a_pStream, KIT_ERR_NO_TEXTURE, CHUNK_FONT2D, "font page \"%s\" %s", szName,
                          pPage ? "has no raster" : "not found");
            return false;
        }
        // Each page slot takes its own reference, so a texture named by two slots is counted
        // twice.
        KitTextureAddRef(pPage);
        a_pFont->m_apPages[i] = pPage;
    }
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        // The sign is tested before the cast to unsigned. With 0 pages no index passes, so such a
        // font loads only if it has no glyphs.
        if (glyph.m_i8Page < 0 || static_cast<uint32_t>(glyph.m_i8Page) >= ui32Pages) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FONT2D, "glyph %u on page %d of %u", i, glyph.m_i8Page,
                          ui32Pages);
            return false;
        }
        // The glyph takes no reference of its own; it relies on the one held by the font's page
        // slot.
        glyph.m_pPage = a_pFont->m_apPages[glyph.m_i8Page];
    }
    return true;
}

bool FontBodyRead(Font2d* a_pFont, BinStream* a_pStream) {
    FontFields fields;
    if (!ReadFontFields(a_pStream, &fields)) return false;
    // Only the top byte counts: 0x01000000 is accepted and 0x00FFFFFF is refused.
    if ((fields.m_ui32Version >> 24) < 1) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_VERSION, CHUNK_FONT2D, "font stream version 0x%08X", fields.m_ui32Version);
        return false;
    }
    // Any kind other than 0 is treated as an outline font.
    a_pFont->m_ui32Kind = fields.m_ui32Kind == 0 ? FONT2D_BITMAP : FONT2D_OUTLINE;
    a_pFont->m_fHeight = fields.m_fHeight;
    a_pFont->m_fBaseline = fields.m_fBaseline;
    a_pFont->m_fSpacing = fields.m_fSpacing;
    a_pFont->m_ui32Flags = fields.m_ui32Flags;
    a_pFont->m_ui32CodeBase = fields.m_ui32CodeBase;
    // The length is signed in the file: 0 or less has no code map.
    if (static_cast<int32_t>(fields.m_ui32CodeMapLength) > 0) {
        uint32_t ui32Length = fields.m_ui32CodeMapLength;
        if (!CountFits(a_pStream, ui32Length, 2, CHUNK_FONT2D, "code map entries")) return false;
        if (!Font2dSetCodeMapLength(a_pFont, ui32Length)) {
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FONT2D, "no memory for %u code map entries", ui32Length);
            return false;
        }
        if (!ReadCodes(a_pStream, a_pFont->m_pCodeMap, ui32Length)) return false;
    }
    // This map has a fixed length and is present in the stream whether or not a code map came
    // before it.
    if (!ReadCodes(a_pStream, a_pFont->m_aui16LowMap, kFont2dLowCodes)) return false;
    bool bBitmap = a_pFont->m_ui32Kind == FONT2D_BITMAP;
    uint32_t ui32GlyphSize = bBitmap ? kBitmapGlyphSize : kOutlineGlyphMinSize;
    // The count is checked against the smallest size a glyph can take in this form, before memory
    // is requested for it.
    if (!CountFits(a_pStream, fields.m_ui32GlyphCount, ui32GlyphSize, CHUNK_FONT2D, "glyphs")) return false;
    if (!Font2dSetGlyphCount(a_pFont, fields.m_ui32GlyphCount)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FONT2D, "no memory for %u glyphs", fields.m_ui32GlyphCount);
        return false;
    }
    if (!bBitmap) {
        if (!OutlineGlyphsRead(a_pFont, a_pStream)) return false;
        // The drawing mode is set only once the glyphs have been read completely; the bitmap
        // branch does the same.
        a_pFont->m_ui32Drawing = FONT2D_DRAW_OUTLINE;
        return true;
    }
    // Page names resolve in the fonts' own dictionary, made current for the look-up.
    KitTexDictionary* pPrevious = KitTexDictionaryGetCurrent();
    KitTexDictionarySetCurrent(FontGetTextureDictionary());
    // The result is kept instead of returned at once, so that the previous dictionary is made
    // current again after a failure too.
    bool bOk = BitmapPagesRead(a_pFont, a_pStream);
    KitTexDictionarySetCurrent(pPrevious);
    if (bOk) a_pFont->m_ui32Drawing = FONT2D_DRAW_BITMAP;
    return bOk;
}

}  // namespace

// The caller owns the returned font. On failure the partly read font is destroyed here and null is
// returned.
Font2d* FontStreamRead(BinStream* a_pStream) {
    Font2d* pFont = Font2dCreate();
    if (!pFont) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FONT2D, "no memory for a font");
        return nullptr;
    }
    if (!FontBodyRead(pFont, a_pStream)) {
        FontDestroy(pFont);
        return nullptr;
    }
    return pFont;
}
