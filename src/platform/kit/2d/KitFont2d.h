#pragma once
// A two-dimensional font: a bitmap font (glyph boxes on up to four page textures) or an
// outline font (one path per glyph), with the glyph lookup by character code that text
// drawing and measuring rely on. Fonts may be listed by name in the toolkit's font list.
#include <cstdint>

struct KitTexture;
struct KitTexDictionary;
struct Path2d;

enum EFont2dKind : uint32_t { FONT2D_BITMAP = 0, FONT2D_OUTLINE = 1 };

enum EFont2dFlags : uint32_t {
    FONT2D_WIDE = 1u << 1,  // characters above 127: strings are two bytes per character
};

enum EFont2dDrawing : uint32_t { FONT2D_DRAW_NONE = 0, FONT2D_DRAW_BITMAP = 1, FONT2D_DRAW_OUTLINE = 2 };

constexpr uint32_t kFont2dMaxPages = 4;
constexpr uint32_t kFont2dLowCodes = 128;
constexpr uint16_t kFont2dNoGlyph = 0xFFFF;
constexpr uint32_t kFont2dGlyphStep = 32;

struct Glyph2d {
    float m_fAdvance = 0.0f;  // in heights; a bitmap glyph's width
    KitTexture* m_pPage = nullptr;
    float m_fLeft = 0.0f;  // box on the page, texture coordinates
    float m_fTop = 0.0f;
    float m_fRight = 0.0f;
    float m_fBottom = 0.0f;
    Path2d* m_pPath = nullptr;  // outline fonts
    int8_t m_i8Page = 0;
};

struct Font2d {
    uint32_t m_ui32Kind = FONT2D_OUTLINE;
    float m_fHeight = 1.0f;
    float m_fBaseline = 0.0f;
    float m_fSpacing = 0.0f;
    uint32_t m_ui32Flags = 0;
    KitTexture* m_apPages[kFont2dMaxPages] = {};
    uint16_t m_aui16LowMap[kFont2dLowCodes];
    uint32_t m_ui32CodeBase = 0;
    uint32_t m_ui32CodeMapLength = 0;
    uint16_t* m_pCodeMap = nullptr;
    uint32_t m_ui32GlyphCount = 0;
    uint32_t m_ui32GlyphCapacity = 0;
    Glyph2d* m_pGlyphs = nullptr;
    uint32_t m_ui32Drawing = FONT2D_DRAW_NONE;
};

// An outline font of height 1 with every code mapped to no glyph.
Font2d* Font2dCreate();
// Sizes the glyph array (capacity in steps of 32) to a_ui32Count cleared glyphs.
bool Font2dSetGlyphCount(Font2d* a_pFont, uint32_t a_ui32Count);
bool Font2dSetCodeMapLength(Font2d* a_pFont, uint32_t a_ui32Length);
// Frees the glyphs' paths, the glyph array and the code map, releases the pages and frees
// the font (taking it out of the font list). Null does nothing.
void FontDestroy(Font2d* a_pFont);
// Counts the changes of fonts' glyph arrays and code maps and the fonts destroyed: what
// keeps pictures of text keeps them while this stays the same.
uint32_t Font2dChanges();
// The glyph for a character code, or null.
const Glyph2d* FontGlyphOf(const Font2d* a_pFont, uint32_t a_ui32Code);
// Sum of advance + spacing over the characters up to a zero character, times the height.
float FontGetStringWidth(const Font2d* a_pFont, const char* a_szText, float a_fHeight);

// The toolkit's font list: it owns its copy of each name; FontListClose destroys every font.
bool FontRegisterName(Font2d* a_pFont, const char* a_szName);
void FontUnregister(Font2d* a_pFont);
Font2d* FontFind(const char* a_szName);
uint32_t FontListCount();
void FontListClose();

// The dictionary that bitmap fonts take their pages from (set by the 2D manager).
void FontSetTextureDictionary(KitTexDictionary* a_pDictionary);
KitTexDictionary* FontGetTextureDictionary();
