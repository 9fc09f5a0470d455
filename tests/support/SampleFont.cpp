/*
 * Builds an outline font from small character grids drawn in the source. SampleFontSpec walks the
 * grid table: each run of '#' in a row becomes a closed rectangle made by Rectangle, and the
 * rectangles of one grid form one glyph. The glyph is appended to the font, and its character
 * code, for a capital the lower-case code as well, is mapped to its place in the glyph list.
 * SampleFontChunk passes the finished spec to FontChunk for the bytes; nothing is cached, so each
 * call builds the font anew.
 */
#include "support/SampleFont.h"

#include <cstring>

namespace testdata {

namespace {

// Glyphs of five by seven cells, top row first; lower-case letters share the capitals.
struct GlyphRows {
    char m_cCode;
    // All seven rows must be given: a row left out would be a null pointer, which SampleFontSpec
    // hands to strlen. A row shorter than five cells just counts as blank at its right end.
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
// clang-format on

// One cell of the grid: a glyph is seven cells tall over the baseline, six wide with the gap.
constexpr float kCell = 1.0f / 8.0f;

PathSpec Rectangle(float a_fX0, float a_fY0, float a_fX1, float a_fY1) {
    PathSpec path;
    path.m_ui32Flags = 1;  // closed
    // The corners go round in order, (x0, y0), (x1, y0), (x1, y1), (x0, y1); swapping two would
    // make the outline cross itself.
    const float afX[4] = {a_fX0, a_fX1, a_fX1, a_fX0}, afY[4] = {a_fY0, a_fY0, a_fY1, a_fY1};
    for (int i = 0; i < 4; ++i) {
        PathNodeSpec node;
        // The first node has kind 0 and the three after it kind 1. The path is flagged closed, so
        // the first corner is not repeated as a fifth node.
        node.m_ui32Kind = i == 0 ? 0u : 1u;
        node.m_afValues[0] = afX[i];
        node.m_afValues[1] = afY[i];
        path.m_Nodes.push_back(node);
    }
    return path;
}

}  // namespace

FontSpec SampleFontSpec() {
    FontSpec font;
    font.m_ui32Kind = 1;  // outline
    // Eight cells of an eighth each, one more than the seven a glyph can fill.
    font.m_fHeight = 1.0f;
    font.m_fBaseline = 0.0f;
    font.m_fSpacing = 0.0f;
    for (const GlyphRows& glyph : kGlyphs) {
        // Each run of lit cells in a row is one filled rectangle.
        std::vector<PathSpec> runs;
        for (int r = 0; r < 7; ++r) {
            const char* szRow = glyph.m_aszRows[r];
            const size_t length = std::strlen(szRow);
            // The loop head has no step because both branches move c themselves: a blank cell by
            // one, a run to the cell after its end.
            for (size_t c = 0; c < length;) {
                if (szRow[c] != '#') {
                    ++c;
                    continue;
                }
                size_t end = c;
                while (end < length && szRow[end] == '#') ++end;
                // Rows are stored top first while y grows upward from the baseline, so row r spans
                // 6 - r to 7 - r cells: row 0 lies at 0.75 to 0.875, row 6 at 0 to 0.125. The top
                // row of A, lit in cells 1 to 3, spans x 0.125 to 0.5. Eighths are exact in a
                // float, so rectangles in neighbouring rows share the same edge value.
                runs.push_back(Rectangle(float(c) * kCell, float(6 - r) * kCell, float(end) * kCell, float(7 - r) * kCell));
                c = end;
            }
        }
        GlyphSpec spec;
        // Five cells of glyph and one of gap, 0.75 in all, the same for narrow signs and for the
        // space.
        spec.m_fAdvance = 6.0f * kCell;
        spec.m_bPath = !runs.empty();
        // front() needs at least one run. The space has none, so it gets no path and an empty
        // chain but keeps its advance.
        if (spec.m_bPath) spec.m_Path = runs.front();
        // Holds the first run too, although m_Path already has it.
        spec.m_Chain = runs;
        // The size before push_back is the index the glyph is about to get: 0 for A, 1 for B.
        const uint16_t ui16Index = uint16_t(font.m_Glyphs.size());
        font.m_Glyphs.push_back(spec);
        font.m_LowMap.push_back({uint8_t(glyph.m_cCode), ui16Index});
        // Adding 32 turns 'A' (65) into 'a' (97). Both codes share one index, so the 49 grids give
        // 49 glyphs but 75 map entries, which are not sorted by code: A, a, B, b and so on, then
        // the digits and signs.
        if (glyph.m_cCode >= 'A' && glyph.m_cCode <= 'Z') font.m_LowMap.push_back({uint8_t(glyph.m_cCode + 32), ui16Index});
    }
    return font;
}

Bytes SampleFontChunk() { return FontChunk(SampleFontSpec()); }

}  // namespace testdata
