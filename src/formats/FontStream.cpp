/*
 * Builds a 2D font from a stream: fixed fields, an optional code map, the low map, then the
 * glyphs. Glyphs are either outlines, each with an optional path chunk, or rectangles on texture
 * pages that are named after the glyph records. FontStreamRead creates the font and destroys it if
 * reading its body fails, so the helpers return false without undoing their work. Counts from the
 * file are checked against the stream before they size an allocation.
 */
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/TwoDReadHelpers.h"
#include "formats/TwoDStream.h"
#include "platform/kit/KitFont2d.h"
#include "platform/kit/KitPath2d.h"
#include "platform/kit/KitTexDictionary.h"
#include "platform/kit/KitTexture.h"

namespace {

constexpr uint32_t kOutlineGlyphHasPath = 5;
constexpr uint32_t kPageNameSize = 32;
// Three head words and one trailing word, for a glyph without a path: 3 * 4 + 4 = 16. A path only
// adds to this, so it serves as the lower bound when the glyph count is checked.
constexpr uint32_t kOutlineGlyphMinSize = 16;
constexpr uint32_t kBitmapGlyphSize = 21;

struct FontFields {
    uint32_t m_ui32Version;
    uint32_t m_ui32Kind;
    float m_fHeight;
    float m_fBaseline;
    float m_fSpacing;
    uint32_t m_ui32Flags;
    uint32_t m_ui32CodeBase;
    uint32_t m_ui32GlyphCount;
    uint32_t m_ui32CodeMapLength;
};

bool OutlineGlyphsRead(Font2d* a_pFont, BinStream* a_pStream) {
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        uint32_t aui32Head[3];
        if (!BinStreamReadOrFail(a_pStream, aui32Head, sizeof(aui32Head))) return false;
        std::memcpy(&glyph.m_fAdvance, &aui32Head[1], 4);
        // A glyph with a path has the path chunk and one more word before the trailing word that
        // ends each glyph. Both words have to be consumed, or the next glyph's head would be read
        // from the wrong place.
        if (aui32Head[2] == kOutlineGlyphHasPath) {
            uint32_t ui32Unused;
            if (!BinStreamFindChunk(a_pStream, CHUNK_PATH2D, nullptr, nullptr)) return false;
            glyph.m_pPath = PathStreamRead(a_pStream);
            if (!glyph.m_pPath || !ReadWord(a_pStream, &ui32Unused)) return false;
        }
        uint32_t ui32Unused;
        if (!ReadWord(a_pStream, &ui32Unused)) return false;
    }
    return true;
}

bool BitmapPagesRead(Font2d* a_pFont, BinStream* a_pStream) {
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        uint8_t aui8Record[kBitmapGlyphSize];
        if (!BinStreamReadOrFail(a_pStream, aui8Record, sizeof(aui8Record))) return false;
        std::memcpy(&glyph.m_fLeft, aui8Record, 4);
        std::memcpy(&glyph.m_fTop, aui8Record + 4, 4);
        std::memcpy(&glyph.m_fRight, aui8Record + 8, 4);
        std::memcpy(&glyph.m_fBottom, aui8Record + 12, 4);
        std::memcpy(&glyph.m_fAdvance, aui8Record + 16, 4);
        glyph.m_i8Page = static_cast<int8_t>(aui8Record[20]);
    }
    uint32_t ui32Pages;
    if (!ReadWord(a_pStream, &ui32Pages)) return false;
    // Checked before the loop, which stores one entry of m_apPages per page.
    if (ui32Pages > kFont2dMaxPages) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FONT2D, "%u font pages, at most %u", ui32Pages, kFont2dMaxPages);
        return false;
    }
    for (uint32_t i = 0; i < ui32Pages; ++i) {
        char szName[kPageNameSize];
        if (!BinStreamReadOrFail(a_pStream, szName, sizeof(szName))) return false;
        // The name needs its terminator within the 32 bytes, so at most 31 characters, because the
        // look-up and the message below take it as a C string.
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
        // The font takes a reference for each entry, so a page named twice is counted twice.
        KitTextureAddRef(pPage);
        a_pFont->m_apPages[i] = pPage;
    }
    // Glyph records come before the page list, so page numbers can be checked and turned into
    // pointers only now. With 2 pages, 0 and 1 pass while 2 fails; a stored byte 0xFF reads as -1
    // and fails as well.
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) {
        Glyph2d& glyph = a_pFont->m_pGlyphs[i];
        if (glyph.m_i8Page < 0 || static_cast<uint32_t>(glyph.m_i8Page) >= ui32Pages) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FONT2D, "glyph %u on page %d of %u", i, glyph.m_i8Page,
                          ui32Pages);
            return false;
        }
        glyph.m_pPage = a_pFont->m_apPages[glyph.m_i8Page];
    }
    return true;
}

bool FontBodyRead(Font2d* a_pFont, BinStream* a_pStream) {
    FontFields fields;
    static_assert(sizeof(fields) == 36, "the font's fields are read as they are stored");
    if (!BinStreamReadOrFail(a_pStream, &fields, sizeof(fields))) return false;
    // The top byte has to be at least 1: 0x01000000 passes, 0x00FFFFFF fails.
    if ((fields.m_ui32Version >> 24) < 1) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_VERSION, CHUNK_FONT2D, "font stream version 0x%08X", fields.m_ui32Version);
        return false;
    }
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
        // The length is positive as a signed number, so doubling it cannot overflow: 0x7FFFFFFF *
        // 2 is 0xFFFFFFFE.
        if (!BinStreamReadOrFail(a_pStream, a_pFont->m_pCodeMap, ui32Length * 2)) return false;
    }
    if (!BinStreamReadOrFail(a_pStream, a_pFont->m_aui16LowMap, sizeof(a_pFont->m_aui16LowMap))) return false;
    bool bBitmap = a_pFont->m_ui32Kind == FONT2D_BITMAP;
    uint32_t ui32GlyphSize = bBitmap ? kBitmapGlyphSize : kOutlineGlyphMinSize;
    if (!CountFits(a_pStream, fields.m_ui32GlyphCount, ui32GlyphSize, CHUNK_FONT2D, "glyphs")) return false;
    if (!Font2dSetGlyphCount(a_pFont, fields.m_ui32GlyphCount)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FONT2D, "no memory for %u glyphs", fields.m_ui32GlyphCount);
        return false;
    }
    if (!bBitmap) {
        if (!OutlineGlyphsRead(a_pFont, a_pStream)) return false;
        a_pFont->m_ui32Drawing = FONT2D_DRAW_OUTLINE;
        return true;
    }
    // Page names resolve in the fonts' own dictionary, made current for the look-up.
    KitTexDictionary* pPrevious = KitTexDictionaryGetCurrent();
    KitTexDictionarySetCurrent(FontGetTextureDictionary());
    // The result is kept rather than returned at once, so that the previous dictionary is made
    // current again after a failure too.
    bool bOk = BitmapPagesRead(a_pFont, a_pStream);
    KitTexDictionarySetCurrent(pPrevious);
    if (bOk) a_pFont->m_ui32Drawing = FONT2D_DRAW_BITMAP;
    return bOk;
}

}  // namespace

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
