// The real 2D toolkit: paths, strokes, lines and text turned into immediate-mode 2D
// triangles on the bound camera's raster.
#include "platform/kit/2d/KitToolkit2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/2d/KitTessellate2d.h"
#include "platform/kit/2d/KitTextCache2d.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

using kit2d::Affine;
using kit2d::Point;

constexpr uint32_t kStackDepth = 64;
// Sub-paths of one path that are drawn, and points over all of them: a path past either
// draws no more.
constexpr uint32_t kMaxChain = 4096;
constexpr uint32_t kMaxPathPoints = 1u << 18;
// Outlines of one fill whose boxes are compared pair by pair; past this many they are
// filled all together.
constexpr uint32_t kMaxGroupedOutlines = 256;
// The most vertices one immediate draw takes (a whole number of triangles).
constexpr int32_t kBatchVertices = 65535;

Affine AffineOf(const KitMatrix& a_Matrix) {
    return {a_Matrix.m_afRight[0], a_Matrix.m_afRight[1], a_Matrix.m_afUp[0],
            a_Matrix.m_afUp[1],    a_Matrix.m_afPos[0],   a_Matrix.m_afPos[1]};
}

KitMatrix MatrixOf(const Affine& a_Affine) {
    KitMatrix m;
    m.m_afRight[0] = a_Affine.a, m.m_afRight[1] = a_Affine.b;
    m.m_afUp[0] = a_Affine.c, m.m_afUp[1] = a_Affine.d;
    m.m_afPos[0] = a_Affine.tx, m.m_afPos[1] = a_Affine.ty;
    return m;
}

uint8_t ChannelByte(float a_fValue) {
    if (!(a_fValue > 0.0f)) return 0;  // also not a number
    if (a_fValue >= 255.0f) return 255;
    return uint8_t(a_fValue + 0.5f);
}

// A rectangle in an object's own units over which a brush's patch is spread.
struct Box {
    float m_fX0 = 0.0f, m_fY0 = 0.0f, m_fX1 = 0.0f, m_fY1 = 0.0f;
};

// The brush's bilinear patch over a box, tinted: corner 0 at the bottom left, 1 bottom
// right, 2 top right, 3 top left (group C + D s along the bottom, A + B s along the top).
class Patch {
public:
    Patch(const Brush2d* a_pBrush, const Box& a_Box, const float* a_pMul, const float* a_pAdd) : m_pBrush(a_pBrush) {
        m_fX0 = a_Box.m_fX0, m_fY0 = a_Box.m_fY0;
        float fWidth = a_Box.m_fX1 - a_Box.m_fX0, fHeight = a_Box.m_fY1 - a_Box.m_fY0;
        m_fScaleX = fWidth > 0.0f ? 1.0f / fWidth : 0.0f;
        m_fScaleY = fHeight > 0.0f ? 1.0f / fHeight : 0.0f;
        for (int i = 0; i < 4; ++i) {
            m_afMul[i] = a_pMul ? a_pMul[i] : 1.0f;
            m_afAdd[i] = a_pAdd ? a_pAdd[i] : 0.0f;
        }
    }

    // Whether every vertex gets the same colour (the patch does not vary), and that colour.
    bool Solid(uint8_t a_aui8Rgba[4]) const {
        const Brush2dGroup* g = m_pBrush->m_aGroups;
        for (int i = 0; i < 4; ++i)
            if (g[1].m_afColour[i] != 0.0f || g[3].m_afColour[i] != 0.0f || g[0].m_afColour[i] != g[2].m_afColour[i])
                return false;
        std::memcpy(a_aui8Rgba, Vertex({m_fX0, m_fY0}, {0.0f, 0.0f}).rgba, 4);
        return true;
    }

    // A vertex at a point (own units) drawn at a pixel; the brush's coordinates unless
    // a_pUv gives others.
    KitIm2DVertex Vertex(Point a_Local, Point a_Pixel, const float* a_pUv = nullptr) const {
        float s = (a_Local.x - m_fX0) * m_fScaleX, t = (a_Local.y - m_fY0) * m_fScaleY;
        const Brush2dGroup* g = m_pBrush->m_aGroups;
        KitIm2DVertex vertex{a_Pixel.x, a_Pixel.y, KitIm2DGetNearScreenZ(), 1.0f, {}, 0.0f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            float fBottom = g[2].m_afColour[i] + g[3].m_afColour[i] * s;
            float fTop = g[0].m_afColour[i] + g[1].m_afColour[i] * s;
            vertex.rgba[i] = ChannelByte((fBottom + (fTop - fBottom) * t) * m_afMul[i] + m_afAdd[i]);
        }
        if (a_pUv) {
            vertex.u = a_pUv[0], vertex.v = a_pUv[1];
        } else {
            float fBottomU = g[2].m_fU + g[3].m_fU * s, fTopU = g[0].m_fU + g[1].m_fU * s;
            float fBottomV = g[2].m_fV + g[3].m_fV * s, fTopV = g[0].m_fV + g[1].m_fV * s;
            vertex.u = fBottomU + (fTopU - fBottomU) * t;
            vertex.v = fBottomV + (fTopV - fBottomV) * t;
        }
        return vertex;
    }

private:
    const Brush2d* m_pBrush;
    float m_fX0, m_fY0, m_fScaleX, m_fScaleY;
    float m_afMul[4], m_afAdd[4];
};

// The box around every finite node of a path's sub-paths.
Box BoundsOf(const Path2d* a_pPath) {
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    uint32_t ui32Chain = 0;
    for (const Path2d* pSub = a_pPath; pSub && ui32Chain < kMaxChain; pSub = pSub->m_pNext, ++ui32Chain) {
        if (!pSub->m_pNodes) continue;
        for (uint32_t i = 0; i < pSub->m_ui32NodeCount; ++i) {
            const Path2dNode& node = pSub->m_pNodes[i];
            if (!std::isfinite(node.m_fX) || !std::isfinite(node.m_fY)) continue;
            box.m_fX0 = std::fmin(box.m_fX0, node.m_fX), box.m_fX1 = std::fmax(box.m_fX1, node.m_fX);
            box.m_fY0 = std::fmin(box.m_fY0, node.m_fY), box.m_fY1 = std::fmax(box.m_fY1, node.m_fY);
        }
    }
    if (box.m_fX0 > box.m_fX1) box = Box{};
    return box;
}

// The brush's texture when it draws with one.
const KitTexture* TextureOf(const Brush2d* a_pBrush) {
    if (!(a_pBrush->m_ui32Flags & BRUSH2D_TEXTURED) || !a_pBrush->m_pTexture || !a_pBrush->m_pTexture->m_pRaster)
        return nullptr;
    return a_pBrush->m_pTexture;
}

// The render states the toolkit draws with, set for one draw and put back after it: the
// texture with its filtering and addressing, vertex alpha, no depth test or culling (the
// 2D layer lies over what is there). The blend is the caller's (SetBlend).
class DrawStates {
public:
    explicit DrawStates(const KitTexture* a_pTexture) {
        for (int i = 0; i < kCount; ++i) m_auSaved[i] = KitRenderStateGet(kStates[i]);
        m_ui32SavedBlend = KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE);
        KitRenderStateSet(KIT_RS_TEXTURERASTER, a_pTexture ? reinterpret_cast<uintptr_t>(a_pTexture->m_pRaster) : 0);
        KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 1);
        KitRenderStateSet(KIT_RS_ZTESTENABLE, 0);
        KitRenderStateSet(KIT_RS_ZWRITEENABLE, 0);
        KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
        if (a_pTexture) {
            // The texture's own filtering and addressing, where it names them (out-of-range
            // values are refused by the setter and leave the state as it was).
            uint32_t ui32Word = a_pTexture->m_ui32FilterAddressing;
            if (ui32Word & 0xFF) KitRenderStateSet(KIT_RS_TEXTUREFILTER, ui32Word & 0xFF);
            if ((ui32Word >> 8) & 0xF) KitRenderStateSet(KIT_RS_TEXTUREADDRESSU, (ui32Word >> 8) & 0xF);
            if ((ui32Word >> 12) & 0xF) KitRenderStateSet(KIT_RS_TEXTUREADDRESSV, (ui32Word >> 12) & 0xF);
        }
    }
    ~DrawStates() {
        for (int i = 0; i < kCount; ++i) KitRenderStateSet(kStates[i], m_auSaved[i]);
        KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, m_ui32SavedBlend);
    }
    DrawStates(const DrawStates&) = delete;
    DrawStates& operator=(const DrawStates&) = delete;

private:
    static constexpr int kCount = 8;
    static constexpr EKitRenderState kStates[kCount] = {
        KIT_RS_TEXTURERASTER, KIT_RS_VERTEXALPHAENABLE, KIT_RS_ZTESTENABLE,    KIT_RS_ZWRITEENABLE,
        KIT_RS_CULLMODE,      KIT_RS_TEXTUREFILTER,     KIT_RS_TEXTUREADDRESSU, KIT_RS_TEXTUREADDRESSV};
    uintptr_t m_auSaved[kCount] = {};
    uint32_t m_ui32SavedBlend = 0;
};

class RealToolkit final : public Kit2dToolkit {
public:
    bool SetCamera(KitCamera* a_pCamera) override {
        if (!a_pCamera) return false;
        m_pCamera = a_pCamera;
        return true;
    }
    KitCamera* GetCamera() override { return m_pCamera; }
    void SetViewWindow(const Kit2dView& a_View) override { m_View = a_View; }
    Kit2dView GetViewWindow() override { return m_View; }
    // The 2D layer is drawn over what is there, without a depth test: its depth changes nothing.
    void SetLayerDepth(float) override {}

    bool Push() override {
        if (m_ui32Depth == kStackDepth) return false;
        m_aStack[m_ui32Depth++] = m_Current;
        return true;
    }
    bool Pop() override {
        if (m_ui32Depth == 0) return false;
        m_Current = m_aStack[--m_ui32Depth];
        return true;
    }
    void SetIdentity() override { m_Current = Affine{}; }
    void Translate(float a_fX, float a_fY) override { Then({1, 0, 0, 1, a_fX, a_fY}); }
    void Scale(float a_fX, float a_fY) override { Then({a_fX, 0, 0, a_fY, 0, 0}); }
    void Rotate(float a_fDegrees) override {
        const float fRadians = a_fDegrees * 3.14159265358979f / 180.0f;
        const float c = std::cos(fRadians), s = std::sin(fRadians);
        Then({c, s, -s, c, 0, 0});
    }
    void Apply(const KitMatrix* a_pMatrix) override {
        if (a_pMatrix) Then(AffineOf(*a_pMatrix));
    }
    KitMatrix GetTransform() override { return MatrixOf(m_Current); }

    void SetBlend(EKitBlend a_eSource, EKitBlend a_eDestination) override {
        KitRenderStateSet(KIT_RS_SRCBLEND, a_eSource);
        KitRenderStateSet(KIT_RS_DESTBLEND, a_eDestination);
    }

    void FillPath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pColourMul,
                  const float* a_pColourAdd, EKit2dFillRule a_eRule) override {
        Affine toPixels;
        if (!a_pPath || !a_pBrush || !Target(&toPixels)) return;
        m_Vertices.clear();
        AddFill(a_pPath, a_pBrush, a_pColourMul, a_pColourAdd, toPixels,
                a_eRule == KIT2D_FILL_NON_ZERO ? kit2d::FillRule::kNonZero : kit2d::FillRule::kEvenOdd);
        Flush(TextureOf(a_pBrush), KIT_PRIM_TRILIST);
    }

    void StrokePath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pColourMul,
                    const float* a_pColourAdd) override {
        Affine toPixels;
        if (!a_pPath || !a_pBrush || !Target(&toPixels)) return;
        m_Vertices.clear();
        Patch patch(a_pBrush, BoundsOf(a_pPath), a_pColourMul, a_pColourAdd);
        // A band thinner than a pixel would miss whole runs of pixel centres: it is
        // widened to one pixel.
        float fHalfWidth = a_pBrush->m_fWidth * 0.5f;
        const float fPixelsPerUnit = std::sqrt(std::fabs(toPixels.a * toPixels.d - toPixels.b * toPixels.c));
        if (fHalfWidth > 0.0f && fPixelsPerUnit > 0.0f && fHalfWidth * fPixelsPerUnit < 0.5f)
            fHalfWidth = 0.5f / fPixelsPerUnit;
        uint32_t ui32Chain = 0, ui32Points = 0;
        for (const Path2d* pSub = a_pPath; pSub && ui32Chain < kMaxChain; pSub = pSub->m_pNext, ++ui32Chain) {
            if (!kit2d::FlattenSubPath(pSub->m_pNodes, pSub->m_ui32NodeCount, toPixels, &m_Points)) continue;
            if ((ui32Points += uint32_t(m_Points.size())) > kMaxPathPoints) break;
            kit2d::Stroke(m_Points.data(), uint32_t(m_Points.size()), pSub->m_bClosed != 0, fHalfWidth, &m_Band);
            for (Point point : m_Band) m_Vertices.push_back(patch.Vertex(point, toPixels.Map(point)));
        }
        Flush(TextureOf(a_pBrush), KIT_PRIM_TRILIST);
    }

    void DrawPolyline(const float* a_pPoints, uint32_t a_ui32Count, const uint8_t a_aui8Rgba[4], float) override {
        // The depth is the interface's: the 2D layer is drawn without a depth test.
        Affine toPixels;
        if (!a_pPoints || !a_aui8Rgba || a_ui32Count < 2 || a_ui32Count > kit2d::kMaxSubPathPoints ||
            !Target(&toPixels))
            return;
        m_Vertices.clear();
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            Point pixel = toPixels.Map({a_pPoints[2 * i], a_pPoints[2 * i + 1]});
            m_Vertices.push_back({pixel.x, pixel.y, KitIm2DGetNearScreenZ(), 1.0f,
                                  {a_aui8Rgba[0], a_aui8Rgba[1], a_aui8Rgba[2], a_aui8Rgba[3]}, 0.0f, 0.0f});
        }
        Flush(nullptr, KIT_PRIM_POLYLINE);
    }

    void DrawText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                  const Brush2d* a_pBrush, const float* a_pColourMul, const float* a_pColourAdd) override {
        Affine toPixels;
        if (!a_pFont || !a_pText || !a_pBrush || !std::isfinite(a_fHeight) || !Target(&toPixels)) return;
        m_Vertices.clear();
        const bool bBitmap = a_pFont->m_ui32Kind == FONT2D_BITMAP;
        if (!bBitmap && m_iBatch > 0 && !TextureOf(a_pBrush) &&
            DrawKeptText(a_pFont, a_pText, a_ui32Length, a_fHeight, a_pBrush, a_pColourMul, a_pColourAdd, toPixels))
            return;
        const KitTexture* pPage = nullptr;
        float fPen = 0.0f;
        for (uint32_t i = 0; i < a_ui32Length && a_pText[i]; ++i) {
            const Glyph2d* pGlyph = FontGlyphOf(a_pFont, a_pText[i]);
            if (!pGlyph) continue;
            // Glyph units (heights) to the text's: scaled by the height, the glyph moved
            // along the line and down by the baseline.
            Affine glyph{a_fHeight, 0, 0, a_fHeight, fPen * a_fHeight, -a_pFont->m_fBaseline * a_fHeight};
            Affine glyphToPixels = kit2d::Compose(glyph, toPixels);
            if (bBitmap) {
                const KitTexture* pGlyphPage = PageOf(a_pFont, pGlyph);
                if (pGlyphPage != pPage) {
                    Flush(pPage, KIT_PRIM_TRILIST);
                    pPage = pGlyphPage;
                }
                if (pPage) AddGlyphQuad(pGlyph, a_pBrush, a_pColourMul, a_pColourAdd, glyph, glyphToPixels);
            } else if (pGlyph->m_pPath) {
                AddFill(pGlyph->m_pPath, a_pBrush, a_pColourMul, a_pColourAdd, glyphToPixels);
            }
            fPen += pGlyph->m_fAdvance + a_pFont->m_fSpacing;
        }
        Flush(bBitmap ? pPage : TextureOf(a_pBrush), KIT_PRIM_TRILIST);
    }

    void BeginBatch() override {
        if (m_iBatch++ == 0) m_Text.BeginBatch();
    }
    void EndBatch() override {
        if (m_iBatch > 0 && --m_iBatch == 0) kitdevice::DrawHeld();
    }

    void Open(KitCamera* a_pCamera) {
        m_pCamera = a_pCamera;
        m_View = Kit2dView{};
        m_Current = Affine{};
        m_ui32Depth = 0;
        // What waits goes where it was drawn, before the kept text and its layers go.
        kitdevice::DrawHeld();
        m_iBatch = 0;
        m_Text.Close();
        m_bTextStates = false;
    }

    // Draws the vertices kept for a batch.
    static void DrawHeldVertices();

private:
    // The local transform applied first, then the current one.
    void Then(const Affine& a_Local) { m_Current = kit2d::Compose(a_Local, m_Current); }

    // The current transform on to the raster's pixels (top-left origin, pixel centres on
    // whole coordinates); false when nothing can be drawn: no bound camera, the camera not
    // being updated, no raster or an empty view.
    bool Target(Affine* a_pToPixels) const {
        if (!m_pCamera || KitCameraGetCurrent() != m_pCamera) return false;
        const KitRaster* pRaster = KitCameraGetRaster(m_pCamera);
        if (!pRaster || !pRaster->m_ui32Width || !pRaster->m_ui32Height) return false;
        if (!(m_View.m_fWidth > 0.0f) || !(m_View.m_fHeight > 0.0f) || !std::isfinite(m_View.m_fWidth) ||
            !std::isfinite(m_View.m_fHeight) || !std::isfinite(m_View.m_fX) || !std::isfinite(m_View.m_fY))
            return false;
        const float fWidth = float(pRaster->m_ui32Width), fHeight = float(pRaster->m_ui32Height);
        const float fScaleX = fWidth / m_View.m_fWidth, fScaleY = fHeight / m_View.m_fHeight;
        Affine view{fScaleX, 0, 0, -fScaleY, -m_View.m_fX * fScaleX - 0.5f, fHeight + m_View.m_fY * fScaleY - 0.5f};
        *a_pToPixels = kit2d::Compose(m_Current, view);
        return true;
    }

    static const KitTexture* PageOf(const Font2d* a_pFont, const Glyph2d* a_pGlyph) {
        const KitTexture* pPage = a_pGlyph->m_pPage;
        if (!pPage && a_pGlyph->m_i8Page >= 0 && uint32_t(a_pGlyph->m_i8Page) < kFont2dMaxPages)
            pPage = a_pFont->m_apPages[a_pGlyph->m_i8Page];
        return pPage && pPage->m_pRaster ? pPage : nullptr;
    }

    // A path's sub-paths as triangles, coloured by the brush over the path's box. Sub-paths
    // whose boxes overlap are filled together under the rule (a ring inside a ring is a
    // hole); one that lies apart from the others is cut by ear clipping, which gives fewer
    // triangles, unless it crosses itself.
    void AddFill(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd,
                 const Affine& a_ToPixels, kit2d::FillRule a_eRule = kit2d::FillRule::kEvenOdd) {
        Patch patch(a_pBrush, BoundsOf(a_pPath), a_pMul, a_pAdd);
        m_Points.clear();
        m_Outlines.clear();
        uint32_t ui32Chain = 0;
        for (const Path2d* pSub = a_pPath; pSub && ui32Chain < kMaxChain; pSub = pSub->m_pNext, ++ui32Chain) {
            if (!kit2d::FlattenSubPath(pSub->m_pNodes, pSub->m_ui32NodeCount, a_ToPixels, &m_SubPoints)) continue;
            if (m_Points.size() + m_SubPoints.size() > kMaxPathPoints) break;
            if (m_SubPoints.size() < 3) continue;
            m_Outlines.push_back({uint32_t(m_Points.size()), uint32_t(m_SubPoints.size())});
            m_Points.insert(m_Points.end(), m_SubPoints.begin(), m_SubPoints.end());
        }
        GroupOutlines();
        m_Triangles.clear();
        for (size_t uFirst = 0; uFirst < m_Order.size();) {
            size_t uEnd = uFirst + 1;
            while (uEnd < m_Order.size() && m_Groups[m_Order[uEnd]] == m_Groups[m_Order[uFirst]]) ++uEnd;
            m_GroupOutlines.clear();
            for (size_t i = uFirst; i < uEnd; ++i) m_GroupOutlines.push_back(m_Outlines[m_Order[i]]);
            uFirst = uEnd;
            const kit2d::Outline& outline = m_GroupOutlines.front();
            if (m_GroupOutlines.size() == 1 &&
                kit2d::Triangulate(&m_Points[outline.m_ui32First], outline.m_ui32Count, &m_Indices, &m_Scratch)) {
                for (uint32_t ui32Index : m_Indices) m_Triangles.push_back(m_Points[outline.m_ui32First + ui32Index]);
                continue;
            }
            kit2d::FillOutlines(m_Points.data(), m_GroupOutlines.data(), uint32_t(m_GroupOutlines.size()), a_eRule,
                                &m_Triangles, &m_Fill);
        }
        for (Point point : m_Triangles) m_Vertices.push_back(patch.Vertex(point, a_ToPixels.Map(point)));
    }

    // Gathers the outlines whose boxes overlap (through others too) into one group each:
    // m_Groups holds each outline's group (its first outline) and m_Order the outlines by
    // group, groups in the order of their first outline. Past kMaxGroupedOutlines they are
    // all one group.
    void GroupOutlines() {
        const uint32_t ui32Count = uint32_t(m_Outlines.size());
        m_Groups.resize(ui32Count);
        m_Order.resize(ui32Count);
        m_Boxes.resize(ui32Count);
        for (uint32_t i = 0; i < ui32Count; ++i) {
            m_Groups[i] = ui32Count > kMaxGroupedOutlines ? 0 : i;
            m_Order[i] = i;
            Box& box = m_Boxes[i];
            box = Box{INFINITY, INFINITY, -INFINITY, -INFINITY};
            const kit2d::Outline& outline = m_Outlines[i];
            for (uint32_t p = 0; p < outline.m_ui32Count; ++p) {
                const Point point = m_Points[outline.m_ui32First + p];
                box.m_fX0 = std::fmin(box.m_fX0, point.x), box.m_fX1 = std::fmax(box.m_fX1, point.x);
                box.m_fY0 = std::fmin(box.m_fY0, point.y), box.m_fY1 = std::fmax(box.m_fY1, point.y);
            }
        }
        if (ui32Count > kMaxGroupedOutlines) return;
        auto root = [this](uint32_t i) {
            while (m_Groups[i] != i) i = m_Groups[i] = m_Groups[m_Groups[i]];
            return i;
        };
        // Boxes that only touch along an edge or at a corner share no point inside.
        for (uint32_t i = 1; i < ui32Count; ++i)
            for (uint32_t j = 0; j < i; ++j) {
                const Box& a = m_Boxes[i];
                const Box& b = m_Boxes[j];
                if (a.m_fX0 < b.m_fX1 && b.m_fX0 < a.m_fX1 && a.m_fY0 < b.m_fY1 && b.m_fY0 < a.m_fY1) {
                    const uint32_t ri = root(i), rj = root(j);
                    if (ri != rj) m_Groups[std::max(ri, rj)] = std::min(ri, rj);
                }
            }
        for (uint32_t i = 0; i < ui32Count; ++i) m_Groups[i] = root(i);
        // By group, in outline order within one: a counting sort in kept buffers, as a
        // stable sort would ask the heap for a buffer every time.
        m_GroupStarts.assign(ui32Count + 1, 0);
        for (uint32_t i = 0; i < ui32Count; ++i) ++m_GroupStarts[m_Groups[i] + 1];
        for (uint32_t g = 0; g < ui32Count; ++g) m_GroupStarts[g + 1] += m_GroupStarts[g];
        for (uint32_t i = 0; i < ui32Count; ++i) m_Order[m_GroupStarts[m_Groups[i]]++] = i;
    }

    // A bitmap glyph: its box on the page over one glyph cell (its advance wide, one
    // height high), top-left coordinates at the top-left corner.
    void AddGlyphQuad(const Glyph2d* a_pGlyph, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd,
                      const Affine& a_Glyph, const Affine& a_GlyphToPixels) {
        const Point aCorners[4] = {{0, 0}, {a_pGlyph->m_fAdvance, 0}, {a_pGlyph->m_fAdvance, 1}, {0, 1}};
        const float aafUv[4][2] = {{a_pGlyph->m_fLeft, a_pGlyph->m_fBottom},
                                   {a_pGlyph->m_fRight, a_pGlyph->m_fBottom},
                                   {a_pGlyph->m_fRight, a_pGlyph->m_fTop},
                                   {a_pGlyph->m_fLeft, a_pGlyph->m_fTop}};
        Point aLocal[4];
        for (int i = 0; i < 4; ++i) aLocal[i] = a_Glyph.Map(aCorners[i]);
        Box box{aLocal[0].x, aLocal[0].y, aLocal[2].x, aLocal[2].y};
        if (box.m_fX0 > box.m_fX1) std::swap(box.m_fX0, box.m_fX1);
        if (box.m_fY0 > box.m_fY1) std::swap(box.m_fY0, box.m_fY1);
        Patch patch(a_pBrush, box, a_pMul, a_pAdd);
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int i : kOrder)
            m_Vertices.push_back(patch.Vertex(aLocal[i], a_GlyphToPixels.Map(aCorners[i]), aafUv[i]));
    }

    // Outline text in one solid, opaque colour, in a batch: drawn from the text cache's
    // layer when it was put there, put there when it is drawn again unchanged, else drawn
    // as its triangles. False when the cache cannot take it now (the caller draws it as
    // usual).
    bool DrawKeptText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                      const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd, const Affine& a_ToPixels) {
        kit2d::TextKey key;
        if (!Patch(a_pBrush, Box{}, a_pMul, a_pAdd).Solid(key.m_aui8Rgba) || key.m_aui8Rgba[3] != 255) return false;
        uint32_t ui32Length = 0;
        while (ui32Length < a_ui32Length && a_pText[ui32Length]) ++ui32Length;
        key.m_pFont = a_pFont;
        key.m_pText = a_pText;
        key.m_ui32Length = ui32Length;
        key.m_fHeight = a_fHeight;
        key.m_ToPixels = a_ToPixels;
        uint32_t ui32Entry = 0;
        // Finding it may make or free layers, which the states depend on.
        const kit2d::TextCache::EFound eFound = m_Text.Find(key, &ui32Entry);
        if (eFound == kit2d::TextCache::EFound::kNone || !TextStates()) return false;
        if (eFound != kit2d::TextCache::EFound::kInLayer) {
            AddText(a_pFont, a_pText, ui32Length, a_fHeight, a_pBrush, a_pMul, a_pAdd, a_ToPixels);
            if (eFound != kit2d::TextCache::EFound::kSeenBefore || !m_Text.Put(ui32Entry, m_Vertices)) {
                HoldText(key.m_aui8Rgba, &m_TextDirectHeld);
                return true;
            }
            m_Vertices.clear();
            if (!TextStates()) return false;  // put in a new layer
        }
        int32_t aiPixels[4];
        if (!m_abTextQuadState[m_Text.Place(ui32Entry, aiPixels)]) return false;
        HoldQuad(ui32Entry, key.m_aui8Rgba);
        return true;
    }

    // The states untextured text is drawn with, directly and from each layer of the text
    // cache, made again when the render states, the camera or the layers change (text
    // waiting with the states before is drawn first); false when text with them cannot be
    // kept: the blend mixes opaque text with what it covers, the alpha test refuses it, or
    // the fill is wire or points.
    bool TextStates() {
        const bool bSameSetting = m_bTextStates && m_pTextStatesCamera == KitCameraGetCurrent() &&
                                  m_ui32TextStatesLayers == m_Text.LayersRevision();
        if (bSameSetting && m_ui32TextStatesRevision == kitdevice::StatesRevision()) return m_bTextKeepable;
        platform::GpuState direct;
        {
            DrawStates states(nullptr);
            direct = kitdevice::Im2DState();
        }
        m_ui32TextStatesRevision = kitdevice::StatesRevision();
        // States set again as they were change nothing.
        if (bSameSetting && kitdevice::SameState(direct, m_TextDirectState)) return m_bTextKeepable;
        if (m_bTextHeld) kitdevice::DrawHeld();
        m_TextDirectState = direct;
        for (uint32_t i = 0; i < kit2d::TextCache::kMaxLayers; ++i)
            m_abTextQuadState[i] = m_Text.QuadState(i, m_TextDirectState, &m_aTextQuadStates[i]);
        m_bTextStates = true;
        m_pTextStatesCamera = KitCameraGetCurrent();
        m_ui32TextStatesLayers = m_Text.LayersRevision();
        const platform::GpuState& s = m_TextDirectState;
        // Opaque text drawn over a pixel must leave its colour there, whatever it covered:
        // then a layer, which keeps one colour a pixel, draws what the triangles drew (some
        // overlap), and text of one colour may be drawn in any order.
        const bool bReplaces = !s.blend ||
                               (s.srcBlend == platform::GpuBlend::SrcAlpha && s.dstBlend == platform::GpuBlend::InvSrcAlpha) ||
                               (s.srcBlend == platform::GpuBlend::One && s.dstBlend == platform::GpuBlend::Zero);
        const int iRef = s.alphaRef;
        bool bOpaquePasses = true;
        switch (s.alphaFunc) {
            case platform::GpuCompare::Never:
            case platform::GpuCompare::Less: bOpaquePasses = false; break;
            case platform::GpuCompare::Equal:
            case platform::GpuCompare::LessEqual: bOpaquePasses = iRef == 255; break;
            case platform::GpuCompare::Greater:
            case platform::GpuCompare::NotEqual: bOpaquePasses = iRef != 255; break;
            default: break;
        }
        m_bTextKeepable = bReplaces && bOpaquePasses && s.fill == platform::GpuFill::Solid && !s.texture;
        return m_bTextKeepable;
    }

    // A kept text's quad waits with the others of its layer; it joins the quad before it
    // when one quad over both draws them and nothing else.
    void HoldQuad(uint32_t a_ui32Entry, const uint8_t a_aui8Rgba[4]) {
        int32_t aiPixels[4], aiJoined[4];
        const uint32_t ui32Layer = m_Text.Place(a_ui32Entry, aiPixels);
        std::vector<KitIm2DVertex>& held = m_aTextHeld[ui32Layer];
        TextOpen& open = m_aTextOpen[ui32Layer];
        if (TextWaits(a_aui8Rgba, held, 6) && open.m_bOpen &&
            m_Text.CanJoin(open.m_ui32Last, open.m_aiPixels, a_ui32Entry, aiJoined)) {
            held.resize(held.size() - 6);
            m_Text.AddQuad(aiJoined, &held);
            std::memcpy(open.m_aiPixels, aiJoined, sizeof(aiJoined));
            open.m_ui32Last = a_ui32Entry;
            m_Text.List(a_ui32Entry);
            return;
        }
        m_Vertices.clear();
        m_Text.AddQuad(aiPixels, &m_Vertices);
        HoldText(a_aui8Rgba, &held);
        if (!m_bTextHeld) return;
        m_Text.List(a_ui32Entry);
        open.m_bOpen = true;
        std::memcpy(open.m_aiPixels, aiPixels, sizeof(aiPixels));
        open.m_ui32Last = a_ui32Entry;
    }

    // Whether text of the colour, a_uVertices more of it in a_List, may wait with what waits.
    bool TextWaits(const uint8_t a_aui8Rgba[4], const std::vector<KitIm2DVertex>& a_List, size_t a_uVertices) const {
        return m_bTextHeld && std::memcmp(m_aui8TextColour, a_aui8Rgba, 4) == 0 &&
               a_List.size() + a_uVertices <= size_t(kBatchVertices);
    }

    // Kept text waits while it is of one colour: opaque text of one colour may be drawn in
    // any order, so each layer's quads are drawn together, then the text drawn directly.
    void HoldText(const uint8_t a_aui8Rgba[4], std::vector<KitIm2DVertex>* a_pList) {
        if (m_Vertices.empty()) return;
        if (!m_Held.empty()) kitdevice::DrawHeld();
        if (m_bTextHeld && !TextWaits(a_aui8Rgba, *a_pList, m_Vertices.size())) kitdevice::DrawHeld();
        if (m_Vertices.size() > size_t(kBatchVertices)) {
            DrawAll(m_TextDirectState);  // too many to wait: text drawn directly
            return;
        }
        if (!m_bTextHeld) {
            m_bTextHeld = true;
            std::memcpy(m_aui8TextColour, a_aui8Rgba, 4);
            kitdevice::HoldDraw(&DrawHeldVertices);
        }
        if (a_pList != &m_TextDirectHeld) m_aTextOpen[a_pList - m_aTextHeld].m_bOpen = false;
        a_pList->insert(a_pList->end(), m_Vertices.begin(), m_Vertices.end());
        m_Vertices.clear();
    }

    // Draws the vertices built so far with a state made for them, and empties them.
    void DrawAll(const platform::GpuState& a_State) {
        const int32_t i32Total = int32_t(m_Vertices.size());
        for (int32_t i32First = 0; i32First < i32Total; i32First += kBatchVertices)
            kitdevice::DrawIm2D(a_State, KIT_PRIM_TRILIST, &m_Vertices[size_t(i32First)],
                                std::min(kBatchVertices, i32Total - i32First));
        m_Vertices.clear();
    }

    // A batch keeps triangles drawn with the same state and draws them together.
    void Hold(const platform::GpuState& a_State) {
        if (m_Vertices.empty()) return;
        if (m_bTextHeld) kitdevice::DrawHeld();
        if (!m_Held.empty() &&
            (m_Held.size() + m_Vertices.size() > size_t(kBatchVertices) || !kitdevice::SameState(m_HeldState, a_State)))
            kitdevice::DrawHeld();
        if (m_Vertices.size() > size_t(kBatchVertices)) {
            DrawAll(a_State);
            return;
        }
        if (m_Held.empty()) {
            m_HeldState = a_State;
            kitdevice::HoldDraw(&DrawHeldVertices);
        }
        m_Held.insert(m_Held.end(), m_Vertices.begin(), m_Vertices.end());
        m_Vertices.clear();
    }

    // Outline text's glyph paths as triangles.
    void AddText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                 const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd, const Affine& a_ToPixels) {
        float fPen = 0.0f;
        for (uint32_t i = 0; i < a_ui32Length && a_pText[i]; ++i) {
            const Glyph2d* pGlyph = FontGlyphOf(a_pFont, a_pText[i]);
            if (!pGlyph) continue;
            Affine glyph{a_fHeight, 0, 0, a_fHeight, fPen * a_fHeight, -a_pFont->m_fBaseline * a_fHeight};
            if (pGlyph->m_pPath) AddFill(pGlyph->m_pPath, a_pBrush, a_pMul, a_pAdd, kit2d::Compose(glyph, a_ToPixels));
            fPen += pGlyph->m_fAdvance + a_pFont->m_fSpacing;
        }
    }

    // Draws the vertices built so far and empties them.
    void Flush(const KitTexture* a_pTexture, EKitPrimitive a_ePrimitive) {
        if (m_Vertices.empty()) return;
        if (m_iBatch > 0 && a_ePrimitive == KIT_PRIM_TRILIST) {
            platform::GpuState state;
            {
                DrawStates states(a_pTexture);
                state = kitdevice::Im2DState();
            }
            Hold(state);
            return;
        }
        DrawStates states(a_pTexture);
        const int32_t i32Total = int32_t(m_Vertices.size());
        if (a_ePrimitive == KIT_PRIM_POLYLINE) {
            // Batches share their end point so the line stays whole.
            for (int32_t i32First = 0; i32First + 1 < i32Total; i32First += kBatchVertices - 1)
                KitIm2DRenderPrimitive(a_ePrimitive, &m_Vertices[size_t(i32First)],
                                       std::min(kBatchVertices, i32Total - i32First));
        } else {
            for (int32_t i32First = 0; i32First < i32Total; i32First += kBatchVertices)
                KitIm2DRenderPrimitive(a_ePrimitive, &m_Vertices[size_t(i32First)],
                                       std::min(kBatchVertices, i32Total - i32First));
        }
        m_Vertices.clear();
    }

    KitCamera* m_pCamera = nullptr;
    Kit2dView m_View;
    Affine m_Current;
    Affine m_aStack[kStackDepth];
    uint32_t m_ui32Depth = 0;
    // Working memory kept from call to call, so drawing allocates nothing once warmed up.
    std::vector<KitIm2DVertex> m_Vertices;
    std::vector<Point> m_Points;
    std::vector<Point> m_SubPoints;
    std::vector<Point> m_Band;
    std::vector<uint32_t> m_Indices;
    std::vector<uint32_t> m_Scratch;
    // A fill's outlines, their boxes and groups, and its triangles.
    std::vector<kit2d::Outline> m_Outlines;
    std::vector<kit2d::Outline> m_GroupOutlines;
    std::vector<Box> m_Boxes;
    std::vector<uint32_t> m_Groups;
    std::vector<uint32_t> m_Order;
    std::vector<uint32_t> m_GroupStarts;
    std::vector<Point> m_Triangles;
    kit2d::FillScratch m_Fill;
    // Batches: their depth, the triangles kept and their state.
    int m_iBatch = 0;
    std::vector<KitIm2DVertex> m_Held;
    platform::GpuState m_HeldState;
    kit2d::TextCache m_Text;
    bool m_bTextStates = false;
    uint32_t m_ui32TextStatesRevision = 0;
    const KitCamera* m_pTextStatesCamera = nullptr;
    uint32_t m_ui32TextStatesLayers = 0;
    bool m_bTextKeepable = false;
    platform::GpuState m_TextDirectState;
    platform::GpuState m_aTextQuadStates[kit2d::TextCache::kMaxLayers];
    bool m_abTextQuadState[kit2d::TextCache::kMaxLayers] = {};
    // Kept text waiting, all of one colour: quads, a list per layer, and triangles of text
    // drawn directly.
    std::vector<KitIm2DVertex> m_aTextHeld[kit2d::TextCache::kMaxLayers];
    std::vector<KitIm2DVertex> m_TextDirectHeld;
    // The quad at the end of a layer's list, open to join the next: its pixels and the
    // last text it draws.
    struct TextOpen {
        bool m_bOpen = false;
        int32_t m_aiPixels[4] = {};
        uint32_t m_ui32Last = 0;
    };
    TextOpen m_aTextOpen[kit2d::TextCache::kMaxLayers];
    bool m_bTextHeld = false;
    uint8_t m_aui8TextColour[4] = {};
};

RealToolkit& Real() {
    static RealToolkit s_Toolkit;
    return s_Toolkit;
}

void RealToolkit::DrawHeldVertices() {
    RealToolkit& toolkit = Real();
    if (!toolkit.m_Held.empty())
        kitdevice::DrawIm2D(toolkit.m_HeldState, KIT_PRIM_TRILIST, toolkit.m_Held.data(), int32_t(toolkit.m_Held.size()));
    toolkit.m_Held.clear();
    toolkit.m_Text.DrawPending(toolkit.m_TextDirectState);
    for (uint32_t i = 0; i < kit2d::TextCache::kMaxLayers; ++i) {
        std::vector<KitIm2DVertex>& held = toolkit.m_aTextHeld[i];
        toolkit.m_aTextOpen[i].m_bOpen = false;
        if (held.empty()) continue;
        toolkit.m_Text.Refresh(i);
        // One quad over all its text, when nothing else of the layer lies there: the
        // software rasteriser pays for every triangle on the drawing thread.
        int32_t aiCover[4];
        if (held.size() > 6 && toolkit.m_Text.ListedCover(i, aiCover)) {
            held.clear();
            toolkit.m_Text.AddQuad(aiCover, &held);
        }
        kitdevice::DrawIm2D(toolkit.m_aTextQuadStates[i], KIT_PRIM_TRILIST, held.data(), int32_t(held.size()));
        held.clear();
    }
    std::vector<KitIm2DVertex>& direct = toolkit.m_TextDirectHeld;
    if (!direct.empty())
        kitdevice::DrawIm2D(toolkit.m_TextDirectState, KIT_PRIM_TRILIST, direct.data(), int32_t(direct.size()));
    direct.clear();
    toolkit.m_Text.EndLists();
    toolkit.m_bTextHeld = false;
}

Kit2dToolkit* g_pInstalled = nullptr;
bool g_bOpen = false;

}  // namespace

Kit2dToolkit* Kit2dGet() { return g_pInstalled ? g_pInstalled : &Real(); }

void Kit2dInstall(Kit2dToolkit* a_pToolkit) { g_pInstalled = a_pToolkit; }

bool Kit2dOpen(KitCamera* a_pCamera) {
    Real().Open(a_pCamera);
    g_bOpen = a_pCamera != nullptr;
    return g_bOpen;
}

void Kit2dClose() {
    Real().Open(nullptr);
    g_bOpen = false;
}

bool Kit2dIsOpen() { return g_bOpen; }

Kit2dBatch::Kit2dBatch() : m_pToolkit(Kit2dGet()) { m_pToolkit->BeginBatch(); }
Kit2dBatch::~Kit2dBatch() { m_pToolkit->EndBatch(); }
