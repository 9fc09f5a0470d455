/*
 * Builds the sample outline font from character drawings and turns it into a font chunk.
 * SampleFontSpec walks two tables: the plain glyphs first, then accented letters put together from
 * a capital's rows and an extra row. Both go through the addGlyph lambda, which turns lit cells
 * into rectangles, appends one glyph and records its index for the codes that share it. Codes
 * below 0x80 and codes from 0xC0 up land in two separate maps.
 */
#include "sample/content/formats/SampleFont.h"

#include <cstring>

namespace testdata {

namespace {

// Glyphs of five by seven cells, top row first; lower-case letters share the capitals.
struct GlyphRows {
    char m_cCode;
    // Seven strings read with strlen, so none may be missing. Only '#' is a lit cell; blanks at
    // the end of a row change nothing, since the advance is fixed.
    const char* m_aszRows[7];
};
// clang-format off
const GlyphRows kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};
// French letters: an accent over the capital drawn a row shorter, or a cedilla under it.
struct AccentedGlyph {
    // Must be 0xE0 or more, so that the capital's code still falls at 0xC0 or over, where the code
    // map begins.
    uint8_t m_ui8Code;  // Latin-1, lower case; the capital (0x20 lower) takes the same glyph
    // Must be a code found in kGlyphs, whose rows SampleFontSpec copies for this letter.
    char m_cBase;
    const char* m_szAccent;  // the top row, or null for a cedilla
};
const AccentedGlyph kAccented[] = {
    {0xE0, 'A', " #   "}, {0xE2, 'A', " # # "}, {0xE7, 'C', nullptr}, {0xE8, 'E', " #   "},
    {0xE9, 'E', "   # "}, {0xEA, 'E', " # # "}, {0xEB, 'E', "## ##"}, {0xEE, 'I', " # # "},
    {0xEF, 'I', "## ##"}, {0xF4, 'O', " # # "}, {0xF9, 'U', " #   "}, {0xFB, 'U', " # # "},
};
// clang-format on

// One cell of the grid: a glyph is seven cells tall over the baseline, six wide with the gap.
constexpr float kCell = 1.0f / 8.0f;

// Makes a box from its left, bottom, right and top edges. The corners run counter-clockwise from
// the lower left, with y pointing up; the closed flag joins the last to the first, so no fifth
// node is given.
PathSpec Rectangle(float a_fX0, float a_fY0, float a_fX1, float a_fY1) {
    PathSpec path;
    path.m_ui32Flags = 1;  // closed
    const float afX[4] = {a_fX0, a_fX1, a_fX1, a_fX0}, afY[4] = {a_fY0, a_fY0, a_fY1, a_fY1};
    for (int i = 0; i < 4; ++i) {
        PathNodeSpec node;
        node.m_ui32Kind = i == 0 ? 0u : 1u;
        node.m_afValues[0] = afX[i];
        node.m_afValues[1] = afY[i];
        path.m_Nodes.push_back(node);
    }
    return path;
}

}  // namespace

// Glyphs are numbered in table order: the plain ones take indices 0 to 48, the accented ones 49 to
// 60. Both maps hold these indices, so they are filled in the same step that appends the glyph.
FontSpec SampleFontSpec() {
    FontSpec font;
    font.m_ui32Kind = 1;  // outline
    // Eight cells of 1/8: seven over the baseline and one under it.
    font.m_fHeight = 1.0f;
    font.m_fBaseline = 0.0f;
    font.m_fSpacing = 0.0f;
    // Rows 0 to 6 stand over the baseline, row 7 under it.
    // Codes under 128 take the low map, the Latin-1 letters from 0xC0 the code map.
    constexpr uint32_t kCodeBase = 0xC0;
    font.m_ui32CodeBase = kCodeBase;
    // One entry for each code from 0xC0 to 0xFF, 64 in all. Those still at 0xFFFF after both loops
    // have no glyph here, such as 0xD1.
    font.m_CodeMap.assign(0x100 - kCodeBase, 0xFFFF);
    // Adds one glyph and maps all the given codes to it. Codes must be under 0x80 or from 0xC0 up:
    // one between them would fall outside the code map.
    auto addGlyph = [&font](const char* const* a_pszRows, int a_iRowCount, std::initializer_list<uint8_t> a_Codes) {
        // Each run of lit cells in a row is one filled rectangle.
        std::vector<PathSpec> runs;
        for (int r = 0; r < a_iRowCount; ++r) {
            const char* szRow = a_pszRows[r];
            const size_t length = std::strlen(szRow);
            for (size_t c = 0; c < length;) {
                if (szRow[c] != '#') {
                    ++c;
                    continue;
                }
                // The run covers the cells from c up to, but not including, end. The second row of
                // 'A', "#   #", gives two runs: 0 to 1 and 4 to 5.
                size_t end = c;
                while (end < length && szRow[end] == '#') ++end;
                // Rows count downwards while y grows upwards, hence 6 - r and 7 - r: row 0 spans
                // 0.75 to 0.875, row 6 spans 0 to 0.125 and row 7 spans -0.125 to 0.
                runs.push_back(Rectangle(float(c) * kCell, float(6 - r) * kCell, float(end) * kCell, float(7 - r) * kCell));
                c = end;
            }
        }
        GlyphSpec spec;
        spec.m_fAdvance = 6.0f * kCell;
        // The space has no lit cell, so it has no path but still advances by 0.75.
        spec.m_bPath = !runs.empty();
        if (spec.m_bPath) spec.m_Path = runs.front();
        // The chain holds all the runs, including the first one, which is also m_Path.
        spec.m_Chain = runs;
        // Read before the push, while the size still equals the index the new glyph will get.
        const uint16_t ui16Index = uint16_t(font.m_Glyphs.size());
        font.m_Glyphs.push_back(spec);
        for (uint8_t ui8Code : a_Codes) {
            // The low map gets pairs in table order, not sorted by code; the code map is indexed
            // directly. So 0xE9 sets entry 0x29 and its capital 0xC9 sets entry 0x09, both to
            // glyph 53.
            if (ui8Code < 0x80)
                font.m_LowMap.push_back({ui8Code, ui16Index});
            else
                font.m_CodeMap[ui8Code - kCodeBase] = ui16Index;
        }
    };
    for (const GlyphRows& glyph : kGlyphs) {
        const auto ui8Code = uint8_t(glyph.m_cCode);
        // In ASCII a small letter lies 32 above its capital: 'A' is 65 and 'a' is 97.
        if (glyph.m_cCode >= 'A' && glyph.m_cCode <= 'Z')
            addGlyph(glyph.m_aszRows, 7, {ui8Code, uint8_t(ui8Code + 32)});
        else
            addGlyph(glyph.m_aszRows, 7, {ui8Code});
    }
    for (const AccentedGlyph& accented : kAccented) {
        const char* const* pszBase = nullptr;
        for (const GlyphRows& glyph : kGlyphs)
            if (glyph.m_cCode == accented.m_cBase) pszBase = glyph.m_aszRows;
        // An accented letter fills only seven of these, and the row count passed below keeps the
        // null eighth from being read.
        const char* aszRows[8] = {};
        if (accented.m_szAccent) {
            // The accent, then the capital without its third row.
            aszRows[0] = accented.m_szAccent;
            // r walks the capital's rows and o the new ones, giving the accent, then rows 0, 1, 3,
            // 4, 5 and 6. The letter keeps its feet on the baseline and is no taller than a plain
            // capital.
            for (int r = 0, o = 1; r < 7; ++r)
                if (r != 2) aszRows[o++] = pszBase[r];
        } else {
            // With a cedilla the capital keeps its full height, and the mark goes in as row 7,
            // under the baseline.
            for (int r = 0; r < 7; ++r) aszRows[r] = pszBase[r];
            aszRows[7] = "  #  ";
        }
        const int iRows = accented.m_szAccent ? 7 : 8;
        addGlyph(aszRows, iRows, {accented.m_ui8Code, uint8_t(accented.m_ui8Code - 0x20)});
    }
    return font;
}

Bytes SampleFontChunk() { return FontChunk(SampleFontSpec()); }

}  // namespace testdata
