// The real 2D toolkit on the null GPU: its transform stack, the view's mapping to the
// raster, and the vertices, colours, coordinates and states of what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/2d/KitTessellate2d.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "support/platform/NullKit2dCamera.h"
#include "support/platform/RecordingToolkit2d.h"
#include "Kit2dObjects.h"

namespace kit2dtoolkit {

using namespace kit2dtest;

// This GPU object belongs to a singleton, so counts carry on within a test. Tests here take a draw
// count first and compare against it, not against zero.
platform::NullGpu& Gpu() { return platform::NullPlatform::Get().gpu; }

// The vertices of the last draw.
std::vector<KitIm2DVertex> LastVertices() { return testsupport::LastDrawnVertices(); }

// Starts inside out, so the first vertex taken in sets all four sides. With no vertices the sides
// stay infinite, and Spans then fails because an infinite difference is not below its tolerance.
struct Bounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};
// Covers a_Count vertices from a_First on: 12 and 6 take in the vertices 12 to 17, the third glyph
// box of a text. A start past the end gives the inside-out bounds.
Bounds BoundsOf(const std::vector<KitIm2DVertex>& a_Vertices, size_t a_First = 0, size_t a_Count = SIZE_MAX) {
    Bounds b;
    // The count is tested as i - a_First, not as i < a_First + a_Count, because that sum would
    // wrap with the default of SIZE_MAX and a start above zero.
    for (size_t i = a_First; i < a_Vertices.size() && i - a_First < a_Count; ++i) {
        b.x0 = std::min(b.x0, a_Vertices[i].x), b.x1 = std::max(b.x1, a_Vertices[i].x);
        b.y0 = std::min(b.y0, a_Vertices[i].y), b.y1 = std::max(b.y1, a_Vertices[i].y);
    }
    return b;
}

// Whether the vertices span the pixels x0 to x1 across and y0 to y1 down.
testing::AssertionResult Spans(const Bounds& b, float x0, float y0, float x1, float y1) {
    // A thousandth of a pixel absorbs the float rounding of the view mapping, yet still tells 9.5
    // from 10, so a lost half-pixel shift shows up.
    if (std::fabs(b.x0 - x0) < 1e-3f && std::fabs(b.y0 - y0) < 1e-3f && std::fabs(b.x1 - x1) < 1e-3f &&
        std::fabs(b.y1 - y1) < 1e-3f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "span " << b.x0 << "," << b.y0 << " to " << b.x1 << "," << b.y1 << " instead of "
                                       << x0 << "," << y0 << " to " << x1 << "," << y1;
}

// The vertex drawn at a pixel, or null.
const KitIm2DVertex* At(const std::vector<KitIm2DVertex>& a_Vertices, float x, float y) {
    // The first match wins, so a corner shared by two triangles answers with the earlier one. The
    // result points into the vector passed in; with a temporary such as LastVertices() it may be
    // used only within the same full expression.
    for (const KitIm2DVertex& v : a_Vertices)
        if (std::fabs(v.x - x) < 1e-3f && std::fabs(v.y - y) < 1e-3f) return &v;
    return nullptr;
}

// Compares the four bytes exactly, so the expected values in the tests must include the rounding
// to a whole byte.
testing::AssertionResult Colour(const KitIm2DVertex* a_pVertex, Rgba a_Expected) {
    // Takes the null that At returns for a missing vertex, which makes it a readable failure
    // instead of a crash.
    if (!a_pVertex) return testing::AssertionFailure() << "no vertex there";
    const uint8_t* c = a_pVertex->rgba;
    if (c[0] == a_Expected.r && c[1] == a_Expected.g && c[2] == a_Expected.b && c[3] == a_Expected.a)
        return testing::AssertionSuccess();
    // The casts to int matter: a uint8_t would be streamed as a character, not as a number.
    return testing::AssertionFailure() << "(" << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << "," << int(c[3])
                                       << ") instead of (" << int(a_Expected.r) << "," << int(a_Expected.g) << ","
                                       << int(a_Expected.b) << "," << int(a_Expected.a) << ")";
}

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// A 640 x 480 camera whose view is 64 x 48 units: ten pixels a unit.
class Kit2dToolkitTest : public testing::Test {
protected:
    // The raster of 640 x 480 pixels over a view of 64 x 48 units gives the ten pixels a unit that
    // the pixel values in the tests are worked out from.
    void SetUp() override {
        // When this fails, gtest skips the test body but still runs TearDown, with m_pToolkit
        // null.
        ASSERT_TRUE(m_Kit.Open(640, 480, {0, 0, 64, 48}));
        m_pCamera = m_Kit.m_pCamera;
        m_pToolkit = Kit2dGet();
    }
    void TearDown() override {
        // Drops the levels a test left pushed, as the test that compares with the recording
        // toolkit does. The null check covers a SetUp that stopped early.
        while (m_pToolkit && m_pToolkit->Pop()) {
        }
        // The kept objects are destroyed while the kit is still open; closing it comes last.
        for (Path2d* pPath : m_Paths) Path2dDestroy(pPath);
        for (Brush2d* pBrush : m_Brushes) Brush2dDestroy(pBrush);
        for (Font2d* pFont : m_Fonts) FontDestroy(pFont);
        m_Kit.Close();
    }

    // A failed ASSERT leaves only this helper, not the calling test. Drawing needs the update
    // begun here, and the tests in this fixture do not end it themselves.
    void Begin() { ASSERT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera); }
    // Hands the object to the fixture for TearDown to destroy, and returns the same pointer so
    // that creating it can sit inside a call. Don't keep an object twice, destroy it in the test
    // as well, or keep one that was given to a glyph or a shape.
    Path2d* Keep(Path2d* a_pPath) { return m_Paths.push_back(a_pPath), a_pPath; }
    Brush2d* Keep(Brush2d* a_pBrush) { return m_Brushes.push_back(a_pBrush), a_pBrush; }
    Font2d* Keep(Font2d* a_pFont) { return m_Fonts.push_back(a_pFont), a_pFont; }

    testsupport::NullKit2dCamera m_Kit;
    // The camera and toolkit pointers are borrowed: the fixture uses them but does not destroy
    // them.
    KitCamera* m_pCamera = nullptr;
    Kit2dToolkit* m_pToolkit = nullptr;
    std::vector<Path2d*> m_Paths;
    std::vector<Brush2d*> m_Brushes;
    std::vector<Font2d*> m_Fonts;
};

// Checks who answers Kit2dGet and what the camera binding is through a refused rebinding, a
// replacement toolkit, a close and a refused open.
TEST_F(Kit2dToolkitTest, TheRealToolkitAnswersUnlessATestInstalledItsOwn) {
    EXPECT_TRUE(Kit2dIsOpen());
    EXPECT_EQ(m_pToolkit->GetCamera(), m_pCamera);
    EXPECT_FALSE(m_pToolkit->SetCamera(nullptr));
    EXPECT_EQ(m_pToolkit->GetCamera(), m_pCamera) << "a null camera leaves the binding";
    {
        // The recording toolkit takes over on construction and gives way again at the end of this
        // scope, which is why it has a block of its own.
        testsupport::RecordingToolkit2d recording;
        EXPECT_EQ(Kit2dGet(), &recording);
    }
    EXPECT_EQ(Kit2dGet(), m_pToolkit);
    Kit2dClose();
    EXPECT_FALSE(Kit2dIsOpen());
    // The real toolkit's object can still be asked after the close; it just has no camera any
    // more.
    EXPECT_EQ(m_pToolkit->GetCamera(), nullptr);
    // Opening with a null camera is refused and leaves the toolkit closed.
    EXPECT_FALSE(Kit2dOpen(nullptr));
    EXPECT_FALSE(Kit2dIsOpen());
}

TEST_F(Kit2dToolkitTest, TheStackHoldsAtLeast32LevelsAndRefusesPastItsEnds) {
    EXPECT_FALSE(m_pToolkit->Pop()) << "empty";
    // Gives the bottom level a position of its own, so the pops at the end can be seen to bring
    // back (5, 6) and not the identity.
    m_pToolkit->Translate(5, 6);
    int iPushed = 0;
    // The limit of 1000 ends the loop even if Push were to accept without end; the check for fewer
    // than 1000 then reports it.
    while (iPushed < 1000 && m_pToolkit->Push()) {
        m_pToolkit->Translate(1, 0);
        ++iPushed;
    }
    EXPECT_GE(iPushed, 32);
    EXPECT_LT(iPushed, 1000);
    // A push keeps the current transform as the start of the new level, so the translations add
    // up: 32 pushes would give x = 5 + 32 = 37. The exact comparison holds because small whole
    // numbers are exact in a float.
    EXPECT_EQ(m_pToolkit->GetTransform().m_afPos[0], 5.0f + float(iPushed));
    int iPopped = 0;
    while (m_pToolkit->Pop()) ++iPopped;
    EXPECT_EQ(iPopped, iPushed);
    EXPECT_EQ(m_pToolkit->GetTransform().m_afPos[0], 5.0f);
    EXPECT_EQ(m_pToolkit->GetTransform().m_afPos[1], 6.0f);
}

// Points are rows multiplied from the left: m_afRight is where the x unit goes, m_afUp where the y
// unit goes, and m_afPos is added last. With right = (0, 1) the point (1, 0) lands on (0, 1). The
// third dimension is left out.
float MapX(const KitMatrix& m, float x, float y) { return x * m.m_afRight[0] + y * m.m_afUp[0] + m.m_afPos[0]; }
float MapY(const KitMatrix& m, float x, float y) { return x * m.m_afRight[1] + y * m.m_afUp[1] + m.m_afPos[1]; }

TEST_F(Kit2dToolkitTest, TransformsComposeOnTheRightAsTheRecordingToolkitComposesThem) {
    // Translate then scale scales about the translated origin; rotation is counter-clockwise.
    m_pToolkit->Translate(10, 0);
    // The newest transform acts on the point first: 1 x 2 + 10 = 12. Composed the other way round
    // it would be (1 + 10) x 2 = 22.
    m_pToolkit->Scale(2, 2);
    KitMatrix m = m_pToolkit->GetTransform();
    EXPECT_FLOAT_EQ(MapX(m, 1, 0), 12.0f);
    m_pToolkit->SetIdentity();
    // Rotate takes degrees. A quarter turn carries (1, 0) to (0, 1), checked with a tolerance
    // because the cosine of the angle in radians does not come out as an exact zero.
    m_pToolkit->Rotate(90);
    m = m_pToolkit->GetTransform();
    EXPECT_NEAR(MapX(m, 1, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(MapY(m, 1, 0), 1.0f, 1e-6f);
    m_pToolkit->SetIdentity();

    KitMatrix placed = Placement(3, -2, 0.5f, 4);
    // Makes y depend on x as well, so an Apply that took over just the scales and the position
    // would differ from the recording toolkit.
    placed.m_afRight[1] = 0.25f;
    Kit2dToolkit* pReal = m_pToolkit;
    testsupport::RecordingToolkit2d recording;
    // Both toolkits get the same calls through their own pointers, because Kit2dGet answers with
    // the recording one while it lives. The Push in the middle checks that composing goes on from
    // the pushed copy.
    for (Kit2dToolkit* pToolkit : {pReal, static_cast<Kit2dToolkit*>(&recording)}) {
        pToolkit->Translate(3, 4);
        pToolkit->Rotate(30);
        pToolkit->Push();
        pToolkit->Scale(2, -1);
        pToolkit->Apply(&placed);
        pToolkit->Translate(-1, 7);
    }
    // Done on the real toolkit alone, so a null that altered its matrix would show as a difference
    // below.
    pReal->Apply(nullptr);  // changes nothing
    KitMatrix real = pReal->GetTransform(), expected = recording.GetTransform();
    // Three points that are not in one line settle a flat affine map. These six include (0, 0),
    // (1, 0) and (0, 2), so matrices that agree on them agree everywhere in the plane.
    for (float x : {0.0f, 1.0f, -3.0f})
        for (float y : {0.0f, 2.0f}) {
            EXPECT_NEAR(MapX(real, x, y), MapX(expected, x, y), 1e-4f);
            EXPECT_NEAR(MapY(real, x, y), MapY(expected, x, y), 1e-4f);
        }
}

TEST_F(Kit2dToolkitTest, NothingIsDrawnWithoutABoundCameraBeingUpdatedOrWithAnEmptyView) {
    Path2d* pPath = Keep(RectPath(1, 1, 3, 2));
    Brush2d* pBrush = Keep(SolidBrush(kRed));
    // The count taken here is compared after each attempt, so a single unwanted draw shows at the
    // step that made it.
    int iDraws = Gpu().m_iDraws;
    m_pToolkit->FillPath(pPath, pBrush);
    EXPECT_EQ(Gpu().m_iDraws, iDraws) << "outside the camera's update";
    Begin();
    // A width of zero, and below a height that is not a number: neither leaves a view to map from,
    // and both fills must be dropped.
    m_pToolkit->SetViewWindow({0, 0, 0, 48});
    m_pToolkit->FillPath(pPath, pBrush);
    m_pToolkit->SetViewWindow({0, 0, 64, NAN});
    m_pToolkit->FillPath(pPath, pBrush);
    EXPECT_EQ(Gpu().m_iDraws, iDraws) << "an empty view";
    m_pToolkit->SetViewWindow({0, 0, 64, 48});
    m_pToolkit->FillPath(pPath, pBrush);
    // The same path and brush do draw with a proper view, which shows that the refusals above came
    // from the view and the missing update, not from the objects.
    EXPECT_EQ(Gpu().m_iDraws, iDraws + 1);
    Kit2dClose();
    m_pToolkit->FillPath(pPath, pBrush);
    EXPECT_EQ(Gpu().m_iDraws, iDraws + 1) << "closed";
}

// A view is its lower left corner and its size. Units grow upward and pixels downward, so a height
// y in the first view lands at 480 - 10y, less the half pixel that puts pixel centres on whole
// numbers.
TEST_F(Kit2dToolkitTest, TheViewMapsUpwardOntoTheRasterFromItsBottomLeft) {
    Path2d* pPath = Keep(RectPath(1, 1, 3, 2));
    Brush2d* pBrush = Keep(SolidBrush(kRed));
    Begin();
    // In the first case x 1 to 3 gives 10 to 30 and y 1 to 2 gives 470 to 460, each less 0.5. The
    // second moves the view's corner onto the rectangle's. The third shows 6.4 units across 640
    // pixels, so a hundred a unit: x becomes 99.5 to 299.5.
    struct Case {
        Kit2dView view;
        float x0, y0, x1, y1;  // pixels (centres on whole numbers)
    } cases[] = {{{0, 0, 64, 48}, 9.5f, 459.5f, 29.5f, 469.5f},
                 {{1, 1, 64, 48}, -0.5f, 469.5f, 19.5f, 479.5f},
                 {{0, 0, 6.4f, 4.8f}, 99.5f, 279.5f, 299.5f, 379.5f}};
    for (const Case& c : cases) {
        m_pToolkit->SetViewWindow(c.view);
        m_pToolkit->FillPath(pPath, pBrush);
        std::vector<KitIm2DVertex> vertices = LastVertices();
        // Two triangles with their corners written out, three vertices each.
        ASSERT_EQ(vertices.size(), 6u);
        EXPECT_TRUE(Spans(BoundsOf(vertices), c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(Gpu().m_LastCall.primitive, platform::GpuPrimitive::Triangles);
        EXPECT_TRUE(Gpu().m_LastState.layout.screenSpace);
    }
}

TEST_F(Kit2dToolkitTest, FillColoursComeFromTheBrushPatchOverThePathBoxTintedAndClamped) {
    // A triangle with its apex at the middle of the top of its box.
    Path2d* pPath = Keep(PathOf({{0, 0}, {2, 0}, {1, 1}}));
    // The colours run round the box from the bottom left: red, green at the bottom right, blue at
    // the top right, white at the top left.
    Brush2d* pBrush = Keep(BrushOf(kRed, kGreen, kBlue, kWhite));
    Begin();
    m_pToolkit->FillPath(pPath, pBrush);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_TRUE(Colour(At(vertices, -0.5f, 479.5f), kRed));
    EXPECT_TRUE(Colour(At(vertices, 19.5f, 479.5f), kGreen));
    // The apex lies in the middle of the top edge, so red and green are halfway between 255 and 0:
    // 127.5, rounded to 128.
    EXPECT_TRUE(Colour(At(vertices, 9.5f, 469.5f), Rgba{128, 128, 255, 255})) << "half way from white to blue";

    // Each channel is multiplied, then added to in steps of a byte, then clamped. At the red
    // corner 255 x 0.5 gives 128, 0 + 10 gives 10 and 255 - 55 gives 200; at the apex blue reaches
    // 510 and stops at 255.
    const float afMul[4] = {0.5f, 1.0f, 2.0f, 1.0f}, afAdd[4] = {0.0f, 10.0f, 0.0f, -55.0f};
    m_pToolkit->FillPath(pPath, pBrush, afMul, afAdd);
    vertices = LastVertices();
    EXPECT_TRUE(Colour(At(vertices, -0.5f, 479.5f), Rgba{128, 10, 0, 200}));
    EXPECT_TRUE(Colour(At(vertices, 9.5f, 469.5f), Rgba{64, 138, 255, 200})) << "blue clamped at 255";
    // A null multiplier leaves the colours as they are and the addition still applies: green 255 +
    // 10 stops at 255.
    m_pToolkit->FillPath(pPath, pBrush, nullptr, afAdd);
    EXPECT_TRUE(Colour(At(LastVertices(), 19.5f, 479.5f), Rgba{0, 255, 0, 200})) << "green clamped at 255";
}

TEST_F(Kit2dToolkitTest, ATexturedBrushDrawsItsTextureWithItsCoordinatesAndTheStatesComeBackAfter) {
    Rgba aPixels[4] = {kRed, kGreen, kBlue, kWhite};
    Path2d* pPath = Keep(RectPath(0, 0, 4, 2));
    Brush2d* pBrush = Keep(SolidBrush(kWhite));
    // In the same corner order as the brush's colours, from the bottom left round. The v
    // coordinate is 1 at the bottom and 0 at the top, so the texture's first row comes out on top.
    const float aafUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Brush2dSetUVs(pBrush, aafUv);
    Brush2dSetTexture(pBrush, TextureOf(2, 2, aPixels));
    Begin();
    // Taken before the fill, because the fill sets its own texture, culling, depth test and filter
    // for the draw and has to put these back afterwards.
    const uintptr_t uRaster = KitRenderStateGet(KIT_RS_TEXTURERASTER);
    const uintptr_t uCull = KitRenderStateGet(KIT_RS_CULLMODE), uZ = KitRenderStateGet(KIT_RS_ZTESTENABLE);
    const uintptr_t uFilter = KitRenderStateGet(KIT_RS_TEXTUREFILTER);
    const uint32_t ui32Blend = KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE);
    m_pToolkit->FillPath(pPath, pBrush);
    EXPECT_NE(Gpu().m_LastState.texture, 0u);
    EXPECT_EQ(Gpu().m_LastState.filter, platform::GpuFilter::Nearest) << "the texture's own filtering";
    EXPECT_EQ(Gpu().m_LastState.addressU, platform::GpuAddress::Clamp);
    // The toolkit paints flat and in order, so depth and culling are off for the draw whatever the
    // camera had; blending is on even with an opaque white brush.
    EXPECT_FALSE(Gpu().m_LastState.depthTest);
    EXPECT_EQ(Gpu().m_LastState.cull, platform::GpuCull::None);
    EXPECT_TRUE(Gpu().m_LastState.vertexAlpha);
    EXPECT_TRUE(Gpu().m_LastState.blend);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    // The 4 x 2 rectangle covers the pixels -0.5 to 39.5 across and 459.5 to 479.5 down.
    const KitIm2DVertex* pTopLeft = At(vertices, -0.5f, 459.5f);
    const KitIm2DVertex* pBottomRight = At(vertices, 39.5f, 479.5f);
    ASSERT_TRUE(pTopLeft && pBottomRight);
    EXPECT_EQ(pTopLeft->u, 0.0f);
    EXPECT_EQ(pTopLeft->v, 0.0f);
    EXPECT_EQ(pBottomRight->u, 1.0f);
    EXPECT_EQ(pBottomRight->v, 1.0f);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_TEXTURERASTER), uRaster);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_CULLMODE), uCull);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_ZTESTENABLE), uZ);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_TEXTUREFILTER), uFilter);
    // Read at the device level too, as the blending switch is a device state and a check of the
    // kit's states alone would miss it.
    EXPECT_EQ(KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE), ui32Blend);

    // Without the textured flag the texture stays unused.
    pBrush->m_ui32Flags &= ~BRUSH2D_TEXTURED;
    m_pToolkit->FillPath(pPath, pBrush);
    EXPECT_EQ(Gpu().m_LastState.texture, 0u);
}

TEST_F(Kit2dToolkitTest, TheBlendSetsTheSourceAndDestinationStates) {
    Begin();
    // The states change at once, before anything is drawn; the fill that follows then has to use
    // the pair and not one of its own.
    m_pToolkit->SetBlend(KIT_BLEND_ONE, KIT_BLEND_INVSRCCOLOR);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_SRCBLEND), uintptr_t(KIT_BLEND_ONE));
    EXPECT_EQ(KitRenderStateGet(KIT_RS_DESTBLEND), uintptr_t(KIT_BLEND_INVSRCCOLOR));
    m_pToolkit->FillPath(Keep(RectPath(0, 0, 1, 1)), Keep(SolidBrush(kRed)));
    EXPECT_EQ(Gpu().m_LastState.srcBlend, platform::GpuBlend::One);
    EXPECT_EQ(Gpu().m_LastState.dstBlend, platform::GpuBlend::InvSrcColor);
    // Ends on the ordinary alpha pair instead of leaving the test's pair set.
    m_pToolkit->SetBlend(KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA);
}

TEST_F(Kit2dToolkitTest, StrokesAndPolylinesFollowTheirPoints) {
    Path2d* pOpen = Keep(PathOf({{1, 1}, {5, 1}}, false));
    Brush2d* pBrush = Keep(SolidBrush(kGreen));
    // The width is in units and is split to both sides: the line at y = 1 gets a band from 0 to 2,
    // which is 479.5 up to 459.5 in pixels. Across it runs from 9.5 to 49.5, so the ends are not
    // lengthened.
    pBrush->m_fWidth = 2;
    Begin();
    m_pToolkit->StrokePath(pOpen, pBrush);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_TRUE(Spans(BoundsOf(vertices), 9.5f, 459.5f, 49.5f, 479.5f)) << "a unit above and below the line";
    // A band thinner than a pixel is drawn one pixel wide.
    pBrush->m_fWidth = 0.01f;
    m_pToolkit->StrokePath(pOpen, pBrush);
    // 0.01 units would be a tenth of a pixel. Widened to one pixel about the line at 469.5, the
    // band runs from 469 to 470.
    EXPECT_TRUE(Spans(BoundsOf(LastVertices()), 9.5f, 469.0f, 49.5f, 470.0f));
    pBrush->m_fWidth = 2;
    // Closed, the square's band has four joined sides.
    Path2d* pSquare = Keep(RectPath(1, 1, 5, 5));
    m_pToolkit->StrokePath(pSquare, pBrush);
    // Six vertices a side make 24 for four sides. Open, the side back to the start is missing and
    // three sides give 18.
    EXPECT_EQ(LastVertices().size(), 24u);
    pSquare->m_bClosed = 0;
    m_pToolkit->StrokePath(pSquare, pBrush);
    EXPECT_EQ(LastVertices().size(), 18u);

    // The points are x and y pairs, so six floats make three points, and the strip carries one
    // vertex for each of them.
    const float afLine[6] = {0, 0, 1, 1, 2, 0};
    const uint8_t aui8Colour[4] = {1, 2, 3, 4};
    m_pToolkit->DrawPolyline(afLine, 3, aui8Colour, 1.0f);
    EXPECT_EQ(Gpu().m_LastCall.primitive, platform::GpuPrimitive::LineStrip);
    vertices = LastVertices();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_TRUE(Colour(&vertices[1], Rgba{1, 2, 3, 4}));
    EXPECT_NEAR(vertices[1].x, 9.5f, 1e-3f);
    EXPECT_NEAR(vertices[1].y, 469.5f, 1e-3f);
    EXPECT_EQ(Gpu().m_LastState.texture, 0u);
}

TEST_F(Kit2dToolkitTest, BitmapTextDrawsAGlyphBoxPerCharacterFromTheBaselineAndSkipsWhatHasNoGlyph) {
    Font2d* pFont = Keep(BitmapFont());
    Brush2d* pBrush = Keep(SolidBrush(kBlue));
    const uint16_t aText[] = {'A', 'D', ' ', 'B', 0, 'C'};
    Begin();
    m_pToolkit->Translate(2, 3);
    m_pToolkit->DrawText(pFont, aText, 6, 10, pBrush);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    // Three boxes of six vertices. The space has a glyph and so a box; the C after the zero is not
    // reached, although the length of 6 covers it.
    ASSERT_EQ(vertices.size(), 18u) << "A, the space and B; D has no glyph and the text ends at its zero";
    // A: from the origin, a height high, a quarter of it under the baseline.
    EXPECT_TRUE(Spans(BoundsOf(vertices, 0, 6), 19.5f, 480 - 105 - 0.5f, 119.5f, 480 - 5 - 0.5f));
    const KitIm2DVertex* pTopLeft = At(vertices, 19.5f, 374.5f);
    ASSERT_NE(pTopLeft, nullptr);
    EXPECT_EQ(pTopLeft->u, 0.0f);
    EXPECT_EQ(pTopLeft->v, 0.0f);
    EXPECT_TRUE(Colour(pTopLeft, kBlue));
    // B after A (1 + spacing 0.125) and the space (0.5 + 0.125): 1.75 heights on.
    EXPECT_TRUE(Spans(BoundsOf(vertices, 12, 6), 194.5f, 374.5f, 294.5f, 474.5f));
    const KitIm2DVertex* pBottomRight = At(vertices, 294.5f, 474.5f);
    ASSERT_NE(pBottomRight, nullptr);
    EXPECT_EQ(pBottomRight->u, 0.5f);
    EXPECT_EQ(pBottomRight->v, 1.0f);
    EXPECT_NE(Gpu().m_LastState.texture, 0u);

    // (1.125 + 0.625 + 1.125) x 10 = 28.75. The spacing after the last glyph counts as well.
    EXPECT_FLOAT_EQ(Font2dGetStringWidthW(pFont, aText, 6, 10), 28.75f);
}

TEST_F(Kit2dToolkitTest, OutlineTextFillsEachGlyphPathScaledByTheHeightUnderTheBaseline) {
    Font2d* pFont = Keep(OutlineFont());
    Brush2d* pBrush = Keep(SolidBrush(kRed));
    const uint16_t aText[] = {'T', 'I', 'x'};
    Begin();
    m_pToolkit->Translate(10, 10);
    m_pToolkit->DrawText(pFont, aText, 3, 10, pBrush);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    // Three vertices for the triangle and six for the bar, all in one draw; the x has no glyph and
    // adds nothing.
    ASSERT_EQ(vertices.size(), 9u) << "the triangle and the bar";
    // With the origin at (10, 10) the glyph stands from 5 to 15 units, half its height under the
    // origin. It is one height wide, and the next glyph starts at 20 units, where this one ends.
    EXPECT_TRUE(Spans(BoundsOf(vertices, 0, 3), 99.5f, 480 - 150 - 0.5f, 199.5f, 480 - 50 - 0.5f));
    EXPECT_TRUE(Spans(BoundsOf(vertices, 3, 6), 199.5f, 480 - 150 - 0.5f, 224.5f, 480 - 50 - 0.5f));
}

// Gives the number of triangles over a pixel, so the tests can tell a hole (0) and a single fill
// (1) from an area painted twice (2), which a translucent brush would show.
int Cover(const std::vector<KitIm2DVertex>& a_Vertices, float x, float y) {
    return testsupport::TrianglesOver(a_Vertices, x, y);
}

// An outline font of one glyph, 'O': a unit square with a square hole (its inner sub-path
// running the same way as the outer one, or the other way), on the baseline.
Font2d* RingFont(bool a_bInnerReversed) {
    Font2d* pFont = Font2dCreate();
    pFont->m_ui32Drawing = FONT2D_DRAW_OUTLINE;
    // Puts the bottom of the glyph's box on the origin, so the pixels can be read straight off the
    // translation.
    pFont->m_fBaseline = 0.0f;
    Font2dSetGlyphCount(pFont, 1);
    pFont->m_pGlyphs[0].m_fAdvance = 1.0f;
    // The path is handed to the glyph and is not kept by the fixture; the same goes for the
    // sub-path added to it.
    pFont->m_pGlyphs[0].m_pPath = RectPath(0, 0, 1, 1);
    if (a_bInnerReversed)
        AddSubPath(pFont->m_pGlyphs[0].m_pPath, {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}});
    else
        AddSubPath(pFont->m_pGlyphs[0].m_pPath, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});
    // The map leads from a character code to an index into the glyphs, here to the only one.
    pFont->m_aui16LowMap[uint8_t('O')] = 0;
    return pFont;
}

// The hole takes the middle half of the glyph: pixels 125 to 175 across and 305 to 355 down. The
// probes at 110, 190, 290 and 370 lie between that hole and the glyph's edge, one on each side.
TEST_F(Kit2dToolkitTest, AGlyphsInnerSubPathCutsAHoleInItWhicheverWayItRuns) {
    Brush2d* pBrush = Keep(SolidBrush(kRed));
    const uint16_t aText[] = {'O'};
    Begin();
    // The glyph covers the pixels 100 to 200 across and 280 to 380 down.
    m_pToolkit->Translate(10, 10);
    for (bool bReversed : {false, true}) {
        SCOPED_TRACE(bReversed ? "inner reversed" : "inner the same way");
        // Each round makes its own font, and both live until TearDown.
        m_pToolkit->DrawText(Keep(RingFont(bReversed)), aText, 1, 10, pBrush);
        const std::vector<KitIm2DVertex> vertices = LastVertices();
        EXPECT_EQ(Cover(vertices, 150, 330), 0) << "the centre";
        for (float fRing : {110.0f, 190.0f})
            EXPECT_EQ(Cover(vertices, fRing, 330), 1) << "the ring at " << fRing;
        EXPECT_EQ(Cover(vertices, 150, 290), 1) << "the ring's top";
        EXPECT_EQ(Cover(vertices, 150, 370), 1) << "the ring's bottom";
        EXPECT_EQ(Cover(vertices, 90, 330), 0) << "outside";
        EXPECT_EQ(Cover(vertices, 150, 270), 0) << "outside";
    }
}

TEST_F(Kit2dToolkitTest, TheFillRuleDecidesWhatAnInnerSubPathRunningTheSameWayDoes) {
    Path2d* pRing = Keep(RectPath(0, 0, 4, 4));
    // Running the same way as the outer square, the inner one brings the winding at the centre to
    // 2: even, so a hole by the even-odd rule, but not zero, so filled by the other.
    AddSubPath(pRing, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    Brush2d* pBrush = Keep(SolidBrush(kGreen));
    Begin();
    // Pixels 0 to 40 across, 440 to 480 down; the centre at (20, 460).
    m_pToolkit->FillPath(pRing, pBrush);
    EXPECT_EQ(Cover(LastVertices(), 20, 460), 0) << "even-odd by default";
    EXPECT_EQ(Cover(LastVertices(), 5, 460), 1);
    m_pToolkit->FillPath(pRing, pBrush, nullptr, nullptr, KIT2D_FILL_NON_ZERO);
    // Covered once, though wound round twice: the rule picks the areas and each is painted a
    // single time.
    EXPECT_EQ(Cover(LastVertices(), 20, 460), 1) << "wound round twice";
    EXPECT_EQ(Cover(LastVertices(), 5, 460), 1);
    // Sub-paths apart are each filled; those that overlap are filled once, not twice.
    Path2d* pPair = Keep(RectPath(0, 0, 2, 2));
    // The first two squares share the area from (1, 1) to (2, 2). Its middle, (1.5, 1.5), is the
    // pixel (15, 465); the probes at (5, 475) and (25, 455) lie in just one of the two.
    AddSubPath(pPair, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    AddSubPath(pPair, {{5, 0}, {6, 0}, {6, 1}, {5, 1}});
    m_pToolkit->FillPath(pPair, pBrush, nullptr, nullptr, KIT2D_FILL_NON_ZERO);
    std::vector<KitIm2DVertex> vertices = LastVertices();
    EXPECT_EQ(Cover(vertices, 15, 465), 1) << "the overlap";
    EXPECT_EQ(Cover(vertices, 5, 475), 1);
    EXPECT_EQ(Cover(vertices, 25, 455), 1);
    EXPECT_EQ(Cover(vertices, 57, 474), 1) << "the square apart";
    m_pToolkit->FillPath(pPair, pBrush);
    EXPECT_EQ(Cover(LastVertices(), 15, 465), 0) << "even-odd: the overlap is left out";
}

// Needs no camera or toolkit, so it runs outside the fixture and destroys its font itself.
TEST(Kit2dStringWidth, SumsAdvanceAndSpacingOfTheGlyphsUpToTheLengthOrAZero) {
    Font2d* pFont = BitmapFont();
    // 0x4241 has the code of 'A' in its low byte. It must count as a character without a glyph; a
    // lookup by the low byte alone would add another 1.125.
    const uint16_t aText[] = {'A', 'B', ' ', 0x4241, 'C', 0, 'A'};
    // With a height of 1 the first five characters give 1.125 + 1.125 + 0.625 + 0 + 1.125 = 4. A
    // length of 7 gives the same, because the zero ends the text before the second A.
    struct Case {
        const Font2d* font;
        const uint16_t* text;
        uint32_t length;
        float height, width;
    } cases[] = {{pFont, aText, 0, 10, 0},        {pFont, aText, 1, 10, 11.25f},
                 {pFont, aText, 3, 2, 5.75f},     {pFont, aText, 5, 1, 4.0f},
                 {pFont, aText, 7, 1, 4.0f},     {nullptr, aText, 3, 10, 0},
                 {pFont, nullptr, 3, 10, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Font2dGetStringWidthW(c.font, c.text, c.length, c.height), c.width) << c.length;
    FontDestroy(pFont);
}

TEST_F(Kit2dToolkitTest, BadInputDrawsNothingOrWhatIsBoundedAndNeverCrashes) {
    Brush2d* pBrush = Keep(SolidBrush(kRed));
    Font2d* pFont = Keep(BitmapFont());
    const uint16_t aText[] = {'A'};
    Begin();
    int iDraws = Gpu().m_iDraws;
    // Too few points to enclose an area, a count that promises nodes that are not there, a
    // coordinate that is not a number, and no path at all.
    Path2d* pEmpty = Keep(Path2dCreate());
    Path2d* pOne = Keep(PathOf({{1, 1}}));
    Path2d* pTwo = Keep(PathOf({{1, 1}, {2, 2}}));
    Path2d* pNoNodes = Keep(Path2dCreate());
    pNoNodes->m_ui32NodeCount = 5;  // a count without nodes
    Path2d* pNan = Keep(PathOf({{1, 1}, {NAN, 2}, {3, 1}}));
    for (Path2d* pPath : {pEmpty, pOne, pTwo, pNoNodes, pNan, static_cast<Path2d*>(nullptr)}) {
        m_pToolkit->FillPath(pPath, pBrush);
        m_pToolkit->StrokePath(pPath, nullptr);
    }
    m_pToolkit->FillPath(Keep(RectPath(0, 0, 1, 1)), nullptr);
    m_pToolkit->DrawText(nullptr, aText, 1, 10, pBrush);
    m_pToolkit->DrawText(pFont, nullptr, 1, 10, pBrush);
    m_pToolkit->DrawText(pFont, aText, 1, 10, nullptr);
    m_pToolkit->DrawText(pFont, aText, 1, NAN, pBrush);
    const float afPoint[2] = {1, 1};
    const uint8_t aui8Colour[4] = {255, 255, 255, 255};
    m_pToolkit->DrawPolyline(afPoint, 1, aui8Colour, 1.0f);
    m_pToolkit->DrawPolyline(nullptr, 4, aui8Colour, 1.0f);
    // Makes the count agree with the missing nodes again before TearDown destroys the path.
    pNoNodes->m_ui32NodeCount = 0;
    EXPECT_EQ(Gpu().m_iDraws, iDraws);

    // A chain that loops back on itself is drawn a bounded number of times: its square
    // comes round an even number of times (nothing, by the even-odd rule), and is filled
    // once by the non-zero rule.
    Path2d* pLoop = Keep(RectPath(0, 0, 1, 1));
    pLoop->m_pNext = pLoop;
    m_pToolkit->FillPath(pLoop, pBrush);
    EXPECT_EQ(Gpu().m_iDraws, iDraws);
    m_pToolkit->FillPath(pLoop, pBrush, nullptr, nullptr, KIT2D_FILL_NON_ZERO);
    // The loop has to be opened again before the path is destroyed.
    pLoop->m_pNext = nullptr;
    EXPECT_EQ(Gpu().m_iDraws, iDraws + 1);
    EXPECT_EQ(LastVertices().size(), 6u);

    // A sub-path past the most points is refused; one just under it is drawn in batches.
    struct Case {
        uint32_t nodes;
        int draws;
    } cases[] = {{kit2d::kMaxSubPathPoints * 4, 0}, {60000, 3}};
    for (const Case& c : cases) {
        Path2d* pRound = Keep(Path2dCreate());
        ASSERT_TRUE(Path2dSetNodeCount(pRound, c.nodes));
        for (uint32_t i = 0; i < c.nodes; ++i) {
            // The points stand on a circle of radius 10, so the shape is convex and has no
            // crossings. The angle is worked out in double to keep neighbouring points evenly
            // apart.
            double dAngle = 2 * M_PI * i / c.nodes;
            pRound->m_pNodes[i].m_ui32Kind = i ? PATH2D_LINE : PATH2D_MOVE;
            pRound->m_pNodes[i].m_fX = float(20 + 10 * std::cos(dAngle));
            pRound->m_pNodes[i].m_fY = float(20 + 10 * std::sin(dAngle));
        }
        iDraws = Gpu().m_iDraws;
        m_pToolkit->FillPath(pRound, pBrush);
        EXPECT_EQ(Gpu().m_iDraws, iDraws + c.draws) << c.nodes;
    }
    // The rest after two full batches: 179994 - 131070 = 48924. It reads the last draw, so the
    // case of 60000 has to stay last in the table.
    EXPECT_EQ(LastVertices().size(), size_t(59998) * 3 - 2 * 65535);
}

TEST_F(Kit2dToolkitTest, ATreeDeeperThanTheStackLeavesTheStackAsItFoundIt) {
    Graphic2d* pRoot = Graphic2dCreate();
    Graphic2d* pScene = pRoot;
    // Builds a chain, not a wide tree: each scene gets a single child, and the pointer then steps
    // down into it, ending on the leaf that becomes the shape.
    for (int i = 0; i < 100; ++i) {
        pScene->m_ui32Kind = GRAPHIC2D_SCENE;
        Place(pScene, Placement(1, 0));
        ASSERT_TRUE(Graphic2dSetChildCount(pScene, 1));
        Graphic2dSortChildren(pScene);
        pScene = &pScene->m_pChildren[0];
    }
    // The path and brush go to the shape and are not kept by the fixture.
    MakeShape(pScene, RectPath(0, 0, 1, 1), SolidBrush(kRed));
    Place(pScene, Placement(0, 0));
    Begin();
    // A start away from the origin shows that rendering brings back the caller's own transform and
    // not the identity.
    m_pToolkit->Translate(-3, 0);
    Graphic2dRender(pRoot);
    EXPECT_FALSE(m_pToolkit->Pop()) << "every push popped";
    EXPECT_EQ(m_pToolkit->GetTransform().m_afPos[0], -3.0f);
    Graphic2dDestroy(pRoot);
}

}  // namespace kit2dtoolkit
