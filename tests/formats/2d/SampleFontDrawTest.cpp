// The sample interface's font read from its chunk and drawn by the real 2D toolkit on the
// null GPU: the letters with counters show them, and their strokes are filled once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TwoDTestStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "support/platform/NullKit2dCamera.h"
#include "sample/content/formats/SampleFont.h"

namespace {

// A 640 x 480 camera whose view is its pixels, y up: a glyph 80 pixels high is ten pixels
// a cell of the font's grid.
class SampleFontDrawTest : public KitReadTest {
protected:
    static constexpr float kHeight = 80.0f;
    static constexpr float kCell = kHeight / 8.0f;

    void SetUp() override {
        KitReadTest::SetUp();
        ASSERT_TRUE(m_Kit.Open(640, 480, {0, 0, 640, 480}));
        ASSERT_NE(OpenAt(testdata::SampleFontChunk(), CHUNK_FONT2D), nullptr);
        m_pFont = FontStreamRead(m_pStream);
        ASSERT_NE(m_pFont, nullptr) << KitLastError().m_szMessage;
        m_pBrush = Brush2dCreate();
        ASSERT_EQ(KitCameraBeginUpdate(m_Kit.m_pCamera), m_Kit.m_pCamera);
    }
    void TearDown() override {
        if (m_pBrush) Brush2dDestroy(m_pBrush);
        FontDestroy(m_pFont);
        m_Kit.Close();
        KitReadTest::TearDown();
    }

    // Draws one character with its glyph's bottom-left corner at the view's origin, and
    // answers the triangles drawn, in raster pixels.
    std::vector<KitIm2DVertex> Draw(char a_cCode) {
        const uint16_t aui16Text[1] = {uint16_t(uint8_t(a_cCode))};
        Kit2dGet()->DrawText(m_pFont, aui16Text, 1, kHeight, m_pBrush);
        return testsupport::LastDrawnVertices();
    }

    // How many triangles cover a point inside the cell in column a_iColumn and row a_iRow
    // of the grid (row 0 at the top, as the font draws its glyphs), off its diagonals.
    static int CellCover(const std::vector<KitIm2DVertex>& a_Vertices, int a_iColumn, int a_iRow) {
        // The view's units to the raster's pixels: half a pixel back, y down from the top.
        return testsupport::TrianglesOver(a_Vertices, (a_iColumn + 0.37) * kCell - 0.5,
                                          480.0 - (6 - a_iRow + 0.71) * kCell - 0.5);
    }

    testsupport::NullKit2dCamera m_Kit;
    Font2d* m_pFont = nullptr;
    Brush2d* m_pBrush = nullptr;
};

TEST_F(SampleFontDrawTest, LettersWithCountersShowThemAndFillTheirStrokesOnce) {
    // Each letter's rows of the grid as the font lays them out: every lit cell is covered
    // by exactly one triangle, every dark one (the counters among them) by none.
    struct Case {
        char code;
        const char* rows[7];
    } cases[] = {
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.code));
        const std::vector<KitIm2DVertex> vertices = Draw(c.code);
        ASSERT_FALSE(vertices.empty());
        for (int iRow = 0; iRow < 7; ++iRow)
            for (int iColumn = 0; iColumn < 5; ++iColumn)
                EXPECT_EQ(CellCover(vertices, iColumn, iRow), c.rows[iRow][iColumn] == '#' ? 1 : 0)
                    << "row " << iRow << ", column " << iColumn;
    }
}

}  // namespace
