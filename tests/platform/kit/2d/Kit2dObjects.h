#pragma once
// Small 2D toolkit objects built by hand for the toolkit's tests: paths through points,
// brushes with corner colours, a bitmap font on a page texture, an outline font and
// object trees.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/2d/KitShape2d.h"
#include "platform/kit/textures/KitTexture.h"

namespace kit2dtest {

struct Xy {
    float x, y;
};

// A sub-path through the points: a move, then lines.
inline void FillSubPath(Path2d* a_pPath, std::initializer_list<Xy> a_Points, bool a_bClosed) {
    Path2dSetNodeCount(a_pPath, uint32_t(a_Points.size()));
    uint32_t i = 0;
    for (Xy point : a_Points) {
        Path2dNode& node = a_pPath->m_pNodes[i];
        node.m_ui32Kind = i == 0 ? PATH2D_MOVE : PATH2D_LINE;
        node.m_fX = point.x;
        node.m_fY = point.y;
        ++i;
    }
    a_pPath->m_bClosed = a_bClosed ? 1 : 0;
}

inline Path2d* PathOf(std::initializer_list<Xy> a_Points, bool a_bClosed = true) {
    Path2d* pPath = Path2dCreate();
    FillSubPath(pPath, a_Points, a_bClosed);
    return pPath;
}

// Adds a sub-path at the end of a chain.
inline void AddSubPath(Path2d* a_pHead, std::initializer_list<Xy> a_Points, bool a_bClosed = true) {
    Path2d* pLast = a_pHead;
    while (pLast->m_pNext) pLast = pLast->m_pNext;
    Path2d* pSub = Path2dCreate();
    FillSubPath(pSub, a_Points, a_bClosed);
    pSub->m_pHead = a_pHead;
    pLast->m_pNext = pSub;
}

inline Path2d* RectPath(float a_fX0, float a_fY0, float a_fX1, float a_fY1) {
    return PathOf({{a_fX0, a_fY0}, {a_fX1, a_fY0}, {a_fX1, a_fY1}, {a_fX0, a_fY1}});
}

struct Rgba {
    uint8_t r, g, b, a;
};

// Corner colours: bottom left, bottom right, top right, top left.
inline Brush2d* BrushOf(Rgba a_BottomLeft, Rgba a_BottomRight, Rgba a_TopRight, Rgba a_TopLeft) {
    Brush2d* pBrush = Brush2dCreate();
    const Rgba aCorners[4] = {a_BottomLeft, a_BottomRight, a_TopRight, a_TopLeft};
    uint8_t aui8Corners[4][4];
    for (int i = 0; i < 4; ++i) {
        aui8Corners[i][0] = aCorners[i].r, aui8Corners[i][1] = aCorners[i].g;
        aui8Corners[i][2] = aCorners[i].b, aui8Corners[i][3] = aCorners[i].a;
    }
    Brush2dSetColours(pBrush, aui8Corners);
    return pBrush;
}

inline Brush2d* SolidBrush(Rgba a_Colour) { return BrushOf(a_Colour, a_Colour, a_Colour, a_Colour); }

// A texture of 8888 pixels given as red, green, blue, alpha, rows top first; nearest
// filtering, clamped both ways.
inline KitTexture* TextureOf(int a_iWidth, int a_iHeight, const Rgba* a_pPixels) {
    KitRaster* pRaster = KitRasterCreateTyped(a_iWidth, a_iHeight, 32, KIT_RASTER_TYPE_TEXTURE | KIT_RASTER_8888);
    KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
    for (int y = 0; y < a_iHeight; ++y)
        for (int x = 0; x < a_iWidth; ++x) {
            const Rgba& c = a_pPixels[y * a_iWidth + x];
            uint8_t* p = pLevel->m_pPixels + y * pLevel->m_ui32Pitch + x * 4;
            p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        }
    KitTexture* pTexture = KitTextureCreate(pRaster);
    pTexture->m_ui32FilterAddressing = 0x3301;
    return pTexture;
}

// A page of four 8x8 cells: 'A' a ring (its middle 4x4 clear), 'B' its left half, 'C' its
// top half, and a clear cell for the space; every glyph one height wide but the space (a
// half). Baseline a quarter of the height, spacing an eighth.
constexpr int kPageWidth = 32, kPageHeight = 8;
inline bool PageOpaque(int x, int y) {
    int cell = x / 8, cx = x % 8;
    switch (cell) {
        case 0: return !(cx >= 2 && cx < 6 && y >= 2 && y < 6);
        case 1: return cx < 4;
        case 2: return y < 4;
        default: return false;
    }
}

inline Font2d* BitmapFont() {
    Rgba aPixels[kPageWidth * kPageHeight];
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            aPixels[y * kPageWidth + x] = PageOpaque(x, y) ? Rgba{255, 255, 255, 255} : Rgba{255, 255, 255, 0};
    Font2d* pFont = Font2dCreate();
    pFont->m_ui32Kind = FONT2D_BITMAP;
    pFont->m_ui32Drawing = FONT2D_DRAW_BITMAP;
    pFont->m_fBaseline = 0.25f;
    pFont->m_fSpacing = 0.125f;
    pFont->m_apPages[0] = TextureOf(kPageWidth, kPageHeight, aPixels);
    Font2dSetGlyphCount(pFont, 4);
    const char acCodes[4] = {'A', 'B', 'C', ' '};
    for (uint16_t g = 0; g < 4; ++g) {
        Glyph2d& glyph = pFont->m_pGlyphs[g];
        glyph.m_fAdvance = g == 3 ? 0.5f : 1.0f;
        glyph.m_pPage = pFont->m_apPages[0];
        glyph.m_fLeft = g * 0.25f;
        glyph.m_fRight = (g + 1) * 0.25f;
        glyph.m_fTop = 0.0f;
        glyph.m_fBottom = 1.0f;
        pFont->m_aui16LowMap[uint8_t(acCodes[g])] = g;
    }
    return pFont;
}

// An outline font whose 'T' is a triangle (0, 0), (0.5, 1), (1, 0) and whose 'I' is a
// bar 0.25 wide, both advancing by their widths; baseline 0.5, no spacing.
inline Font2d* OutlineFont() {
    Font2d* pFont = Font2dCreate();
    pFont->m_ui32Drawing = FONT2D_DRAW_OUTLINE;
    pFont->m_fBaseline = 0.5f;
    Font2dSetGlyphCount(pFont, 2);
    pFont->m_pGlyphs[0].m_fAdvance = 1.0f;
    pFont->m_pGlyphs[0].m_pPath = PathOf({{0, 0}, {0.5f, 1}, {1, 0}});
    pFont->m_pGlyphs[1].m_fAdvance = 0.25f;
    pFont->m_pGlyphs[1].m_pPath = RectPath(0, 0, 0.25f, 1);
    pFont->m_aui16LowMap[uint8_t('T')] = 0;
    pFont->m_aui16LowMap[uint8_t('I')] = 1;
    return pFont;
}

inline KitMatrix Placement(float a_fX, float a_fY, float a_fScaleX = 1.0f, float a_fScaleY = 1.0f) {
    KitMatrix m;
    m.m_afRight[0] = a_fScaleX;
    m.m_afUp[1] = a_fScaleY;
    m.m_afPos[0] = a_fX;
    m.m_afPos[1] = a_fY;
    return m;
}

// Makes an object visible, placed by a_Matrix.
inline void Place(Graphic2d* a_pObject, const KitMatrix& a_Matrix, int32_t a_i32Depth = 0) {
    a_pObject->m_Matrix = a_Matrix;
    a_pObject->m_i32Depth = a_i32Depth;
    Graphic2dSetVisible(a_pObject, true);
}

// A shape object of one node: the path filled with the brush (both taken over).
inline void MakeShape(Graphic2d* a_pObject, Path2d* a_pPath, Brush2d* a_pBrush) {
    a_pObject->m_ui32Kind = GRAPHIC2D_SHAPE;
    a_pObject->m_pShape = Shape2dCreate(1);
    a_pObject->m_pShape->m_pNodes[0].m_pPath = a_pPath;
    a_pObject->m_pShape->m_pNodes[0].m_pBrush = a_pBrush;
}

// A string object of one byte per character (the font is borrowed, the brush taken over).
inline void MakeString(Graphic2d* a_pObject, const std::string& a_Text, Font2d* a_pFont, float a_fHeight,
                       Brush2d* a_pBrush) {
    a_pObject->m_ui32Kind = GRAPHIC2D_STRING;
    a_pObject->m_pText = new char[a_Text.size() + 4]();
    std::memcpy(a_pObject->m_pText, a_Text.data(), a_Text.size());
    uint32_t ui32Units = 0;
    while (a_pObject->m_pText[2 * ui32Units] || a_pObject->m_pText[2 * ui32Units + 1]) ++ui32Units;
    a_pObject->m_ui32TextLength = ui32Units;
    a_pObject->m_fHeight = a_fHeight;
    a_pObject->m_pFont = a_pFont;
    a_pObject->m_pBrush = a_pBrush;
}

}  // namespace kit2dtest
