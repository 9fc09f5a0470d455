// Fonts of the 2D toolkit: both glyph kinds, the code maps and the string width.
#include "TwoDTestStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

// Builds font chunks from a FontSpec, reads them with FontStreamRead and checks the resulting font
// or the error left behind. Read opens the chunk and hands the stream to the reader, so a test can
// still ask the stream afterwards how much was consumed. Bitmap fonts also need a page dictionary,
// which MakePages installs as the global font dictionary before the read. That dictionary and the
// font list outlive a single font, so TearDown resets both between tests.
class FontStreamTest : public KitReadTest {
protected:
    void TearDown() override {
        // The list and the dictionary pointer are global, so they are cleared here before the next
        // test can find fonts or pages of this one.
        FontListClose();
        FontSetTextureDictionary(nullptr);
        KitReadTest::TearDown();
    }
    Font2d* Read(const FontSpec& a_Spec) {
        // A null result means either that the chunk could not be opened or that the reader refused
        // it; KitLastError tells more.
        if (!OpenAt(FontChunk(a_Spec), CHUNK_FONT2D)) return nullptr;
        return FontStreamRead(m_pStream);
    }
    // The fonts' page dictionary with textures "p0" and "p1" (the second without raster).
    void MakePages() {
        m_pPages = KitTexDictionaryCreate();
        KitTexture* pPage0 = KitTextureCreate(KitRasterCreate(16, 16, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
        KitTextureSetName(pPage0, "p0");
        KitTexDictionaryAddTexture(m_pPages, pPage0);
        KitTexture* pPage1 = KitTextureCreate(nullptr);
        // The texture without a raster is filed under "bare", the name BrokenFontsFail asks for to
        // get a page that is found but cannot be used.
        KitTextureSetName(pPage1, "bare");
        KitTexDictionaryAddTexture(m_pPages, pPage1);
        FontSetTextureDictionary(m_pPages);
    }
    static FontSpec BitmapFont() {
        FontSpec spec;
        // Kind 0 makes the reader resolve page names, so MakePages has to run before a font from
        // this spec can be read.
        spec.m_ui32Kind = 0;
        spec.m_Glyphs = {GlyphSpec{}, GlyphSpec{}};
        spec.m_Pages = {"p0"};
        spec.m_LowMap = {{'A', 0}, {'B', 1}};
        return spec;
    }

    KitTexDictionary* m_pPages = nullptr;
};

TEST_F(FontStreamTest, VersionWordNeedsATopByte) {
    struct Case {
        uint32_t version;
        bool ok;
    } cases[] = {{0x00FFFFFF, false}, {0x01000000, true}, {0x03000001, true}};
    // Only the top byte decides: 0x00FFFFFF is the largest version with that byte zero and
    // 0x01000000 the smallest with it set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FontSpec spec;
        spec.m_ui32Version = c.version;
        Font2d* pFont = Read(spec);
        EXPECT_EQ(pFont != nullptr, c.ok);
        if (!c.ok) ExpectFailure(KIT_ERR_BAD_VERSION);
        // The refused versions pass null here, which FontDestroy accepts.
        FontDestroy(pFont);
    }
}

TEST_F(FontStreamTest, OutlineGlyphsAndStringWidths) {
    FontSpec spec;
    spec.m_fSpacing = 0.25f;
    GlyphSpec withPath, plain;
    withPath.m_bPath = true;
    withPath.m_fAdvance = 1.0f;
    plain.m_fAdvance = 0.5f;
    spec.m_Glyphs = {withPath, plain};
    // A low map entry may name a glyph the font lacks; the font still loads, and the character
    // then counts as having no glyph.
    spec.m_LowMap = {{'A', 0}, {'B', 1}, {'C', 7}};  // glyph 7 does not exist
    Font2d* pFont = Read(spec);
    ASSERT_NE(pFont, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pFont->m_ui32Kind, uint32_t(FONT2D_OUTLINE));
    EXPECT_EQ(pFont->m_ui32Drawing, uint32_t(FONT2D_DRAW_OUTLINE));
    ASSERT_EQ(pFont->m_ui32GlyphCount, 2u);
    EXPECT_EQ(pFont->m_ui32GlyphCapacity, 32u);
    ASSERT_NE(pFont->m_pGlyphs[0].m_pPath, nullptr);
    EXPECT_EQ(pFont->m_pGlyphs[0].m_pPath->m_ui32NodeCount, 2u);
    // A tag other than 5: an advance and no path.
    EXPECT_EQ(pFont->m_pGlyphs[1].m_pPath, nullptr);
    EXPECT_EQ(pFont->m_pGlyphs[1].m_fAdvance, 0.5f);
    // No code map: codes above 127 have no glyph; a character without a glyph adds nothing.
    EXPECT_EQ(pFont->m_pCodeMap, nullptr);
    struct Case {
        const char* text;
        float width;
    } cases[] = {{"A", 2.5f}, {"AB", 4.0f}, {"AxC\xC8", 2.5f}, {"", 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FontGetStringWidth(pFont, c.text, 2.0f), c.width) << c.text;
    // Nothing is left over, so the nested path chunk was consumed in full along with the glyphs.
    EXPECT_EQ(BinStreamRemaining(m_pStream), 0u);
    FontDestroy(pFont);
}

TEST_F(FontStreamTest, WideFontsReadTwoBytesThroughTheCodeMap) {
    FontSpec spec;
    spec.m_ui32Flags = FONT2D_WIDE;
    spec.m_ui32CodeBase = 0x4240;
    // The map is indexed by code minus base: 0x4240 holds 0xFFFF, which stands for no glyph, and
    // 0x4241 holds glyph 1.
    spec.m_CodeMap = {0xFFFF, 1};
    spec.m_LowMap = {{'A', 0}};
    GlyphSpec narrow, wide;
    narrow.m_fAdvance = 1.0f;
    wide.m_fAdvance = 3.0f;
    spec.m_Glyphs = {narrow, wide};
    Font2d* pFont = Read(spec);
    ASSERT_NE(pFont, nullptr);
    ASSERT_EQ(pFont->m_ui32CodeMapLength, 2u);
    // 0x41 0x42 is the one character 0x4241.
    EXPECT_FLOAT_EQ(FontGetStringWidth(pFont, "AB\0", 1.0f), 3.0f);
    // The low byte comes first: 0x0041 goes through the low map to glyph 0 with advance 1, then
    // 0x4241 goes through the code map to glyph 1 with advance 3.
    EXPECT_FLOAT_EQ(FontGetStringWidth(pFont, "A\0AB\0", 1.0f), 4.0f);
    EXPECT_EQ(FontGlyphOf(pFont, 0x4240), nullptr);
    // Index 2 is one past the two map entries.
    EXPECT_EQ(FontGlyphOf(pFont, 0x4242), nullptr);
    FontDestroy(pFont);
}

TEST_F(FontStreamTest, BitmapFontsTakePagesFromTheFontDictionary) {
    MakePages();
    KitTexDictionary* pOther = KitTexDictionaryCreate();
    // A different, empty dictionary is made current, so the page can be found only through the
    // font dictionary. The read must also leave the current one as it was.
    KitTexDictionarySetCurrent(pOther);
    Font2d* pFont = Read(BitmapFont());
    ASSERT_NE(pFont, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(KitTexDictionaryGetCurrent(), pOther);
    EXPECT_EQ(pFont->m_ui32Drawing, uint32_t(FONT2D_DRAW_BITMAP));
    KitTexture* pPage = KitTexDictionaryFind(m_pPages, "p0");
    EXPECT_EQ(pFont->m_apPages[0], pPage);
    EXPECT_EQ(pFont->m_pGlyphs[1].m_pPage, pPage);
    EXPECT_EQ(pFont->m_pGlyphs[1].m_fRight, 1.0f);
    // One reference belongs to the dictionary and one to the font; the glyph's page pointer adds
    // none.
    EXPECT_EQ(KitTextureRefCount(pPage), 2);
    FontDestroy(pFont);
    EXPECT_EQ(KitTextureRefCount(pPage), 1);
}

TEST_F(FontStreamTest, BrokenFontsFail) {
    // The pages exist, so each broken bitmap font fails for its own defect and not for want of a
    // dictionary.
    MakePages();
    FontSpec fivePages = BitmapFont();
    fivePages.m_Pages = {"p0", "p0", "p0", "p0", "p0"};
    FontSpec badPage = BitmapFont();
    // One page is read, so index 0 is the only valid one and 1 is the first beyond it.
    badPage.m_Glyphs[1].m_i8Page = 1;
    FontSpec negativePage = BitmapFont();
    negativePage.m_Glyphs[0].m_i8Page = -1;
    FontSpec missing = BitmapFont();
    missing.m_Pages = {"nothere"};
    FontSpec bare = BitmapFont();
    bare.m_Pages = {"bare"};
    FontSpec unterminated = BitmapFont();
    unterminated.m_Pages = {std::string(32, 'x')};
    FontSpec manyGlyphs;
    manyGlyphs.m_i64GlyphCount = 0x10000000;
    FontSpec longMap;
    longMap.m_i64CodeMapLength = 0x7FFFFFFF;
    FontSpec missingPath;
    GlyphSpec pathGlyph;
    pathGlyph.m_bPath = true;
    missingPath.m_Glyphs = {pathGlyph};
    Bytes noPathBytes = FontChunk(missingPath);
    // The offset comes to 316 and holds for the layout FontChunk gives this spec; a change to the
    // spec or to the fields ahead of the path chunk moves it.
    noPathBytes[12 + 36 + 256 + 12] = 0x7F;  // tag 5, but the path chunk's type is another
    ExpectRefused(
        {
            {"five pages", FontChunk(fivePages), KIT_ERR_BAD_DATA},
            {"glyph on a page not read", FontChunk(badPage), KIT_ERR_BAD_DATA},
            {"glyph on page -1", FontChunk(negativePage), KIT_ERR_BAD_DATA},
            {"page name without texture", FontChunk(missing), KIT_ERR_NO_TEXTURE},
            {"page texture without raster", FontChunk(bare), KIT_ERR_NO_TEXTURE},
            {"unterminated page name", FontChunk(unterminated), KIT_ERR_BAD_DATA},
            {"glyphs beyond the bytes", FontChunk(manyGlyphs), KIT_ERR_BAD_DATA},
            {"code map beyond the bytes", FontChunk(longMap), KIT_ERR_BAD_DATA},
            {"path tag without a path chunk", noPathBytes, KIT_ERR_SHORT_READ},
        },
        CHUNK_FONT2D, [](BinStream* a_pStream) {
            Font2d* pFont = FontStreamRead(a_pStream);
            FontDestroy(pFont);
            return pFont != nullptr;
        });
    // Several of these fonts fail after "p0" was looked up. A count of 1 shows that the failed
    // reads gave back every reference they took.
    EXPECT_EQ(KitTextureRefCount(KitTexDictionaryFind(m_pPages, "p0")), 1);
}

TEST_F(FontStreamTest, FontListOwnsNamesAndClosesFonts) {
    Font2d* pFirst = Font2dCreate();
    Font2d* pSecond = Font2dCreate();
    std::string name = "Menu";
    FontRegisterName(pFirst, name.c_str());
    FontRegisterName(pSecond, "Small");
    // Changing the caller's string after registration shows that the list compares against its own
    // copy of the name.
    name = "Other";
    EXPECT_EQ(FontFind("Menu"), pFirst);
    EXPECT_EQ(FontFind("Other"), nullptr);
    FontUnregister(pSecond);
    EXPECT_EQ(FontFind("Small"), nullptr);
    EXPECT_EQ(FontListCount(), 1u);
    // Unregistering only takes the font off the list, so the caller still has to destroy it. The
    // first font stays listed and is left to FontListClose.
    FontDestroy(pSecond);
    FontListClose();
    EXPECT_EQ(FontListCount(), 0u);
    FontDestroy(nullptr);
}

}  // namespace
