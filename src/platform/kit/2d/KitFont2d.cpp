/*
 * Stores fonts as glyph tables with code-to-glyph maps, measures text with them, and finds fonts
 * by registered name. A character code goes through the low map or the code map to a glyph index,
 * which FontGlyphOf checks before handing out a pointer into the table. Replacing a table or map,
 * or destroying a font, raises a shared change counter. The name list holds plain font pointers,
 * so FontDestroy takes the font off it before freeing it.
 */
#include "platform/kit/2d/KitFont2d.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

struct FontListEntry {
    Font2d* m_pFont;
    std::string m_szName;
};

// Built at the first call, so it is ready even for a caller that runs during static
// initialisation.
std::vector<FontListEntry>& FontList() {
    static std::vector<FontListEntry> s_List;
    return s_List;
}

KitTexDictionary* g_pFontDictionary = nullptr;
// Fonts may be read on another thread than the one that draws.
std::atomic<uint32_t> g_ui32FontChanges{0};

}  // namespace

Font2d* Font2dCreate() {
    Font2d* pFont = new (std::nothrow) Font2d();
    if (!pFont) return nullptr;
    for (uint16_t& ui16Glyph : pFont->m_aui16LowMap) ui16Glyph = kFont2dNoGlyph;
    return pFont;
}

// Replaces the table with empty glyphs; old ones are not carried over. The new table is allocated
// before the old is touched, so a false return leaves the font as it was.
bool Font2dSetGlyphCount(Font2d* a_pFont, uint32_t a_ui32Count) {
    // Rounds up to whole steps: with a step of 16, 17 glyphs would get room for 32. A count of 0
    // gives no table.
    uint32_t ui32Capacity = (a_ui32Count + kFont2dGlyphStep - 1) / kFont2dGlyphStep * kFont2dGlyphStep;
    Glyph2d* pGlyphs = nullptr;
    if (ui32Capacity) {
        pGlyphs = new (std::nothrow) Glyph2d[ui32Capacity]();
        if (!pGlyphs) return false;
    }
    // Pointers from FontGlyphOf die with the old table; the counter rises before it is freed.
    ++g_ui32FontChanges;
    for (uint32_t i = 0; i < a_pFont->m_ui32GlyphCount; ++i) Path2dDestroy(a_pFont->m_pGlyphs[i].m_pPath);
    delete[] a_pFont->m_pGlyphs;
    a_pFont->m_pGlyphs = pGlyphs;
    a_pFont->m_ui32GlyphCapacity = ui32Capacity;
    a_pFont->m_ui32GlyphCount = a_ui32Count;
    return true;
}

bool Font2dSetCodeMapLength(Font2d* a_pFont, uint32_t a_ui32Length) {
    uint16_t* pMap = nullptr;
    if (a_ui32Length) {
        // Entries start at 0, which is a glyph index, and not at kFont2dNoGlyph as in the low map,
        // so the caller must fill each one.
        pMap = new (std::nothrow) uint16_t[a_ui32Length]();
        if (!pMap) return false;
    }
    ++g_ui32FontChanges;
    delete[] a_pFont->m_pCodeMap;
    a_pFont->m_pCodeMap = pMap;
    a_pFont->m_ui32CodeMapLength = a_ui32Length;
    return true;
}

// Relaxed order yields just the number; it does not make another thread's font data visible.
uint32_t Font2dChanges() { return g_ui32FontChanges.load(std::memory_order_relaxed); }

void FontDestroy(Font2d* a_pFont) {
    if (!a_pFont) return;
    ++g_ui32FontChanges;
    FontUnregister(a_pFont);
    // A count of 0 allocates nothing, so this call cannot fail, and it destroys the glyph paths.
    Font2dSetGlyphCount(a_pFont, 0);
    delete[] a_pFont->m_pCodeMap;
    for (KitTexture* pPage : a_pFont->m_apPages)
        if (pPage) KitTextureDestroy(pPage);
    delete a_pFont;
}

// Codes below kFont2dLowCodes use the low map even if the code map covers them too. With base
// 0x3000 and length 10, the code map serves 0x3000 to 0x3009; testing against the base first keeps
// the subtraction from wrapping.
const Glyph2d* FontGlyphOf(const Font2d* a_pFont, uint32_t a_ui32Code) {
    uint32_t ui32Glyph = kFont2dNoGlyph;
    if (a_ui32Code < kFont2dLowCodes) {
        ui32Glyph = a_pFont->m_aui16LowMap[a_ui32Code];
    } else if (a_ui32Code >= a_pFont->m_ui32CodeBase && a_ui32Code - a_pFont->m_ui32CodeBase < a_pFont->m_ui32CodeMapLength) {
        ui32Glyph = a_pFont->m_pCodeMap[a_ui32Code - a_pFont->m_ui32CodeBase];
    }
    // A map entry beyond the glyphs read is no glyph either.
    if (ui32Glyph == kFont2dNoGlyph || ui32Glyph >= a_pFont->m_ui32GlyphCount) return nullptr;
    return &a_pFont->m_pGlyphs[ui32Glyph];
}

// Sums widths for height 1 and scales at the end. Advances 0.5 and 0.25 with spacing 0.125 add up
// to 1.0, so height 20 gives 20. Spacing also follows the last glyph, and a code without a glyph
// adds nothing.
float FontGetStringWidth(const Font2d* a_pFont, const char* a_szText, float a_fHeight) {
    if (!a_pFont || !a_szText) return 0.0f;
    const uint8_t* pText = reinterpret_cast<const uint8_t*>(a_szText);
    bool bWide = (a_pFont->m_ui32Flags & FONT2D_WIDE) != 0;
    float fWidth = 0.0f;
    for (;;) {
        uint32_t ui32Code = pText[0];
        if (bWide) {
            // Wide text stores the low byte first and ends at two zero bytes; one alone is no end,
            // as bytes 00 30 are code 0x3000.
            if (ui32Code == 0 && pText[1] == 0) break;
            ui32Code |= uint32_t(pText[1]) << 8;
            pText += 2;
        } else {
            if (ui32Code == 0) break;
            ++pText;
        }
        if (const Glyph2d* pGlyph = FontGlyphOf(a_pFont, ui32Code)) fWidth += pGlyph->m_fAdvance + a_pFont->m_fSpacing;
    }
    return fWidth * a_fHeight;
}

bool FontRegisterName(Font2d* a_pFont, const char* a_szName) {
    if (!a_pFont || !a_szName) return false;
    // Keeps one entry per font, so registering again renames it. Two fonts may share a name, and
    // FontFind then returns the one registered earlier.
    FontUnregister(a_pFont);
    FontList().push_back(FontListEntry{a_pFont, a_szName});
    return true;
}

void FontUnregister(Font2d* a_pFont) {
    std::vector<FontListEntry>& list = FontList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_pFont == a_pFont) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

Font2d* FontFind(const char* a_szName) {
    if (!a_szName) return nullptr;
    for (const FontListEntry& entry : FontList())
        if (entry.m_szName == a_szName) return entry.m_pFont;
    return nullptr;
}

uint32_t FontListCount() { return static_cast<uint32_t>(FontList().size()); }

// FontDestroy removes the last entry from the list, which is what ends the loop. Fonts without a
// registered name are not reached here.
void FontListClose() {
    std::vector<FontListEntry>& list = FontList();
    while (!list.empty()) FontDestroy(list.back().m_pFont);
    list.shrink_to_fit();
}

// Stores just the pointer; the dictionary stays the caller's to free.
void FontSetTextureDictionary(KitTexDictionary* a_pDictionary) { g_pFontDictionary = a_pDictionary; }

KitTexDictionary* FontGetTextureDictionary() { return g_pFontDictionary; }
