// The real 2D toolkit drawing through the real GL device, headless: text, brushes on
// paths and an object tree compared with golden pictures, and a recorded drawing replayed
// into the real toolkit giving the picture of the drawing itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ForwardingPlatform.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "support/platform/GoldenPicture.h"
#include "support/platform/RecordingToolkit2d.h"
#include "support/platform/Sanitizers.h"
#include "Kit2dObjects.h"
#include "platform/real/RealDeviceTestEnvironment.h"

namespace kit2dpicture {

using namespace kit2dtest;

// Draws with the real 2D toolkit on a headless device and judges the pixels read back: against
// golden pictures, against a replay of recorded calls, and batched against unbatched. The fixture
// brings up window, engine, camera and toolkit in that order, and its Picture wraps a drawing in a
// clear, a camera update and a read. A counting device sits between engine and real device, so the
// batch tests can tell from the vertices drawn whether text was kept or drawn as triangles again.
// Those tests compare several frames in a row, since keeping text takes effect across batches.
intptr_t QuietProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kYellow{255, 220, 0, 255}, kCyan{0, 255, 255, 255}, kNavy{20, 30, 90, 255};

// The real device, counting the vertices it is given to draw.
class CountingGpu final : public platform::ForwardingGpu {
public:
    using ForwardingGpu::ForwardingGpu;
    // Counts before passing the call on, so a draw that fails is counted too.
    bool Draw(const platform::GpuState& a_State, const platform::GpuDrawCall& a_Call) override {
        // An indexed call is counted by its indices, not by the vertices they share.
        m_ui64Vertices += a_Call.indices ? a_Call.indexCount : a_Call.vertexCount;
        return m_Inner.Draw(a_State, a_Call);
    }
    // A running total that is never reset; users take the difference around a frame.
    uint64_t m_ui64Vertices = 0;
};

// A 96 x 64 camera whose view is its pixels: one unit a pixel, y up from the bottom.
class Kit2dPictureTest : public testing::Test {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    static void SetUpTestSuite() { UseHeadlessDevices(); }

    void SetUp() override {
        // GoogleTest runs TearDown even after a skip in SetUp, so the flag tells it that nothing
        // was opened.
        if (testsupport::kUnderThreadSanitizer) {
            m_bSkipped = true;
            GTEST_SKIP() << testsupport::kSingleThreadedGpuTest;
        }
        ASSERT_TRUE(m_Windows.RegisterClass("Kit2d", &QuietProc));
        m_pWindow = m_Windows.Create("Kit2d", "kit 2d", kWidth, kHeight, false);
        ASSERT_NE(m_pWindow, nullptr);
        // Swapped before the engine is initialised, so that the engine finds the counting device
        // from the start.
        m_pSavedGpu = platform::Get().gpu;
        platform::Get().gpu = &m_Counting;
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        ASSERT_TRUE(KitEngineOpen(m_pWindow));
        ASSERT_TRUE(KitEngineStart());
        m_pRaster = KitRasterCreateTyped(kWidth, kHeight, 32, KIT_RASTER_TYPE_CAMERA);
        m_pZRaster = KitRasterCreateTyped(kWidth, kHeight, 0, KIT_RASTER_TYPE_ZBUFFER);
        m_pCamera = KitCameraCreate();
        m_pFrame = KitFrameCreate();
        // The camera has its frame and both rasters before the toolkit is opened on it.
        KitCameraSetFrame(m_pCamera, m_pFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
        ASSERT_TRUE(Kit2dOpen(m_pCamera));
        // The window has the raster's size, so path coordinates can be read as pixels throughout
        // the tests.
        Kit2dGet()->SetViewWindow({0, 0, float(kWidth), float(kHeight)});
    }

    void TearDown() override {
        if (m_bSkipped) return;
        // Taken down from the top: the toolkit before the camera it was opened on, the camera
        // before the frame and rasters it refers to.
        Kit2dClose();
        KitCameraEndUpdate(m_pCamera);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pFrame);
        KitRasterDestroy(m_pRaster);
        KitRasterDestroy(m_pZRaster);
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        // Put back only after the engine has ended, and before the counting device, a member of
        // the fixture, is gone.
        platform::Get().gpu = m_pSavedGpu;
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("Kit2d");
    }

    // The picture of what a_Draw draws over a grey background (bottom row first).
    template <typename F>
    std::vector<uint8_t> Picture(F a_Draw) {
        // Covered and the background checks of the tests compare with this same 60, so the values
        // must change together.
        const uint8_t aGrey[4] = {60, 60, 60, 255};
        EXPECT_TRUE(KitCameraClear(m_pCamera, aGrey, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
        EXPECT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera);
        a_Draw();
        KitCameraEndUpdate(m_pCamera);
        EXPECT_TRUE(KitCameraShowRaster(m_pCamera, m_pWindow, 0));
        // A filler unlike the background, so that pixels a read left untouched would not pass for
        // an empty picture.
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0xCD);
        // Read through the real device after the raster is shown, past the counter.
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    // The pixel at x, y from the top left.
    static Rgba At(const std::vector<uint8_t>& a_Pixels, int x, int y) {
        // The data has its bottom row first, so y is flipped. With y given as kHeight - 44 = 20
        // this reads row 63 - 20 = 43, the pixel between 43 and 44 units up; the checks below use
        // that form.
        const uint8_t* p = a_Pixels.data() + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Counts pixels whose red, green or blue differs from the background; alpha plays no part.
    static size_t Covered(const std::vector<uint8_t>& a_Pixels) {
        size_t covered = 0;
        for (size_t p = 0; p < a_Pixels.size(); p += 4)
            covered += a_Pixels[p] != 60 || a_Pixels[p + 1] != 60 || a_Pixels[p + 2] != 60 ? 1 : 0;
        return covered;
    }

    // Declared in the order of dependence: the device is built on the windows and the counter on
    // the device, and they are destroyed the other way round.
    platform::RealWindow m_Windows;
    platform::RealGpu m_Gpu{m_Windows};
    CountingGpu m_Counting{m_Gpu};
    platform::Gpu* m_pSavedGpu = nullptr;
    void* m_pWindow = nullptr;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
    bool m_bSkipped = false;
};

// The channel that is furthest off decides and alpha is ignored: at a tolerance of 3, (60, 60, 63)
// passes for the grey and (60, 60, 64) does not.
testing::AssertionResult Near(Rgba a_Actual, Rgba a_Expected, int a_iTolerance = 3) {
    int d = std::max({std::abs(a_Actual.r - a_Expected.r), std::abs(a_Actual.g - a_Expected.g),
                      std::abs(a_Actual.b - a_Expected.b)});
    if (d <= a_iTolerance) return testing::AssertionSuccess();
    // The casts to int make the channels print as numbers; a uint8_t would stream as a character.
    return testing::AssertionFailure() << "(" << int(a_Actual.r) << "," << int(a_Actual.g) << "," << int(a_Actual.b)
                                       << ") instead of (" << int(a_Expected.r) << "," << int(a_Expected.g) << ","
                                       << int(a_Expected.b) << ")";
}

// Adds no terminating zero, so callers pass the size along with the data.
std::vector<uint16_t> Units(const char* a_szText) {
    std::vector<uint16_t> units;
    // Going through uint8_t keeps a byte above 127 from being sign-extended into a different unit.
    for (const char* p = a_szText; *p; ++p) units.push_back(uint8_t(*p));
    return units;
}

TEST_F(Kit2dPictureTest, TextOfABitmapAndAnOutlineFontMatchesItsGoldenPicture) {
    Font2d* pBitmap = BitmapFont();
    Font2d* pOutline = OutlineFont();
    Brush2d* pGradient = BrushOf(kRed, kYellow, kCyan, kWhite);
    Brush2d* pGreen = SolidBrush(kGreen);
    std::vector<uint8_t> pixels = Picture([&] {
        Kit2dToolkit* t = Kit2dGet();
        // The font's map is given entries for A, B, C and the space; D has none, so the line also
        // covers a character without a glyph of its own.
        std::vector<uint16_t> line = Units("AB CDA");
        t->Push();
        t->Translate(4, 40);
        t->DrawText(pBitmap, line.data(), uint32_t(line.size()), 16, pGradient);
        t->Pop();
        line = Units("CAB");
        // Red is halved and blue raised by 120, which sets this line's gradient apart from the one
        // above.
        const float afMul[4] = {0.5f, 1, 1, 1}, afAdd[4] = {0, 0, 120, 0};
        t->Push();
        t->Translate(4, 10);
        t->DrawText(pBitmap, line.data(), uint32_t(line.size()), 24, pGradient, afMul, afAdd);
        t->Pop();
        line = Units("TIT");
        t->Push();
        t->Translate(70, 16);
        t->DrawText(pOutline, line.data(), uint32_t(line.size()), 12, pGreen);
        t->Pop();
    });
    // 'A' is a ring: its middle shows the background, its edge the brush (red at the
    // bottom left of the glyph). The glyph cell runs from 4 to 20 across and from a quarter
    // of its height under the baseline (40 - 4) up to 52.
    EXPECT_TRUE(Near(At(pixels, 12, kHeight - 44), Rgba{60, 60, 60, 255})) << "the ring's hole";
    // The pixel's centre lies 1.5 of 16 units in from the left and 0.5 up, so red dominates with a
    // little yellow and white mixed in; the wide tolerance of 30 allows for the blend.
    EXPECT_TRUE(Near(At(pixels, 5, kHeight - 37), Rgba{250, 20, 5, 255}, 30)) << "the ring's bottom left";
    // This row lies between 33 and 34 up, below the cell's lower edge at 36.
    EXPECT_TRUE(Near(At(pixels, 12, kHeight - 34), Rgba{60, 60, 60, 255})) << "under the glyph cell";
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit2d_text", kWidth, kHeight, pixels.data(), 3));
    Brush2dDestroy(pGradient);
    Brush2dDestroy(pGreen);
    FontDestroy(pBitmap);
    FontDestroy(pOutline);
}

TEST_F(Kit2dPictureTest, BrushesOnFilledAndStrokedPathsMatchTheirGoldenPicture) {
    // A concave outline (an arrow) under a four-colour patch, an open zigzag stroked 3 wide,
    // a closed triangle stroked 2 wide, a textured square and a polyline.
    Path2d* pArrow = PathOf({{16, 4}, {40, 4}, {40, 16}, {52, 16}, {28, 40}, {4, 16}, {16, 16}});
    Brush2d* pPatch = BrushOf(kRed, kGreen, kBlue, kWhite);
    Path2d* pZigzag = PathOf({{56, 8}, {64, 24}, {72, 8}, {80, 24}, {90, 8}}, false);
    Brush2d* pYellow = SolidBrush(kYellow);
    pYellow->m_fWidth = 3;
    Path2d* pTriangle = PathOf({{58, 36}, {90, 36}, {74, 58}});
    Brush2d* pCyan = SolidBrush(kCyan);
    pCyan->m_fWidth = 2;
    Path2d* pSquare = RectPath(8, 44, 24, 60);
    Brush2d* pChecker = SolidBrush(kWhite);
    // One pair for each corner, from bottom left round to top left. The second value is 1 at the
    // bottom because texture rows run from the top, so the picture stands upright.
    const float aafUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Brush2dSetUVs(pChecker, aafUv);
    // Top row red and white, bottom row white and blue: the two opposite corners checked below
    // tell a flipped texture from an upright one.
    const Rgba aChecker[4] = {kRed, kWhite, kWhite, kBlue};
    Brush2dSetTexture(pChecker, TextureOf(2, 2, aChecker));
    std::vector<uint8_t> pixels = Picture([&] {
        Kit2dToolkit* t = Kit2dGet();
        t->FillPath(pArrow, pPatch);
        t->StrokePath(pZigzag, pYellow);
        t->StrokePath(pTriangle, pCyan);
        t->FillPath(pSquare, pChecker);
        // Four x, y pairs; the count passed below is of points, not of floats.
        const float afLine[8] = {30, 44, 50, 60, 50, 44, 30, 60};
        const uint8_t aui8White[4] = {255, 255, 255, 255};
        t->DrawPolyline(afLine, 4, aui8White, 1.0f);
    });
    // The patch spans the arrow's box (4 to 52 across, 4 to 40 up): red to green along
    // its bottom, white to blue along its top.
    EXPECT_TRUE(Near(At(pixels, 18, kHeight - 6), Rgba{178, 81, 11, 255}, 20)) << "the shaft's bottom left";
    // The pixel's centre (39.5, 4.5) is 35.5 / 48 = 0.74 across the patch and 0.5 / 36 up it, so
    // red is about 0.26 * 255 = 66 and green about 0.74 * 255 = 189.
    EXPECT_TRUE(Near(At(pixels, 39, kHeight - 5), Rgba{66, 189, 3, 255}, 20)) << "its bottom right";
    // The shaft starts at 16 across and the head at 16 up, so (8, 10) is outside both; a fill of
    // the convex hull would cover it.
    EXPECT_TRUE(Near(At(pixels, 8, kHeight - 11), Rgba{60, 60, 60, 255})) << "beside the shaft, under the head";
    // The head's left edge climbs from (4, 16) to (28, 40); at 10.5 across it is at 22.5, well
    // under this pixel.
    EXPECT_TRUE(Near(At(pixels, 10, kHeight - 30), Rgba{60, 60, 60, 255})) << "above the head's left edge";
    EXPECT_TRUE(Near(At(pixels, 12, kHeight - 56), kRed)) << "the texture's top left, upright";
    EXPECT_TRUE(Near(At(pixels, 20, kHeight - 48), kBlue)) << "its bottom right";
    EXPECT_TRUE(Near(At(pixels, 74, kHeight - 45), Rgba{60, 60, 60, 255})) << "inside the stroked triangle";
    // The base lies at 36 and the stroke is 2 wide, so it covers 35 to 37 and this row from 35 to
    // 36.
    EXPECT_TRUE(Near(At(pixels, 74, kHeight - 36), kCyan)) << "its base";
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit2d_paths", kWidth, kHeight, pixels.data(), 3));
    for (Path2d* pPath : {pArrow, pZigzag, pTriangle, pSquare}) Path2dDestroy(pPath);
    for (Brush2d* pBrush : {pPatch, pYellow, pCyan, pChecker}) Brush2dDestroy(pBrush);
}

// A scene in the middle of the view: a navy panel (depth 0), a star under a gradient
// (depth 2), a scene turned 30 degrees and scaled by 1.5 (depth 1), tinted bluish, with a
// bar and a stroked chevron, a half-transparent string (depth 3) and a hidden red shape.
struct Scene {
    Font2d* m_pFont = BitmapFont();
    Graphic2d* m_pRoot = Graphic2dCreate();

    Scene() {
        m_pRoot->m_ui32Kind = GRAPHIC2D_SCENE;
        // Half of 96 by 64, which puts the scene's origin at the centre of the view.
        Place(m_pRoot, Placement(48, 32));
        Graphic2dSetChildCount(m_pRoot, 5);
        Graphic2d* c = m_pRoot->m_pChildren;
        MakeShape(&c[0], RectPath(-46, -30, 46, 30), SolidBrush(kNavy));
        Place(&c[0], Placement(0, 0), 0);
        Path2d* pStar = Path2dCreate();
        Path2dSetNodeCount(pStar, 10);
        // Ten nodes 36 degrees apart, starting straight up, with the radius alternating between 20
        // for the points and 8 for the notches; node 0 is at (0, 20).
        for (uint32_t i = 0; i < 10; ++i) {
            double dAngle = M_PI / 2 + M_PI * i / 5, dRadius = i % 2 ? 8.0 : 20.0;
            pStar->m_pNodes[i].m_ui32Kind = i ? PATH2D_LINE : PATH2D_MOVE;
            pStar->m_pNodes[i].m_fX = float(dRadius * std::cos(dAngle));
            pStar->m_pNodes[i].m_fY = float(dRadius * std::sin(dAngle));
        }
        MakeShape(&c[1], pStar, BrushOf(kRed, kYellow, kWhite, kGreen));
        Place(&c[1], Placement(-22, 4), 2);
        c[2].m_ui32Kind = GRAPHIC2D_SCENE;
        KitMatrix turned = Placement(20, 6);
        // The scale is folded into the axes: 1.5 * cos 30 is about 1.299 and 1.5 * sin 30 is 0.75.
        const float fCos = 1.5f * std::cos(float(M_PI) / 6), fSin = 1.5f * std::sin(float(M_PI) / 6);
        turned.m_afRight[0] = fCos, turned.m_afRight[1] = fSin;
        // The up axis is the right axis turned a quarter further, so the scene turns without
        // shear, anticlockwise with y up.
        turned.m_afUp[0] = -fSin, turned.m_afUp[1] = fCos;
        Place(&c[2], turned, 1);
        // White becomes about (128, 128, 255): red and green are halved, while blue's 255 + 64
        // stops at 255.
        c[2].m_afColourMul[0] = c[2].m_afColourMul[1] = 0.5f;
        c[2].m_afColourAdd[2] = 64;
        Graphic2dSetChildCount(&c[2], 2);
        Graphic2d* g = c[2].m_pChildren;
        MakeShape(&g[0], RectPath(-10, -5, 10, 5), SolidBrush(kWhite));
        Place(&g[0], Placement(0, 0));
        g[1].m_ui32Kind = GRAPHIC2D_PATH;
        g[1].m_pPath = PathOf({{-10, -12}, {0, -6}, {10, -12}}, false);
        // Scaled by 2 inside a scene scaled by 1.5, so the two factors multiply to 3.
        Place(&g[1], Placement(0, 0, 2, 2));
        Graphic2dSortChildren(&c[2]);
        MakeString(&c[3], "ABA", m_pFont, 10, SolidBrush(kYellow));
        Place(&c[3], Placement(-40, -27), 3);
        c[3].m_afColourMul[3] = 0.5f;
        MakeShape(&c[4], RectPath(-50, -50, 50, 50), SolidBrush(kRed));
        // It gets a depth but no call of Place, so it stays hidden. Were it drawn, its 100 by 100
        // square would cover the whole view in red, on top of everything.
        c[4].m_i32Depth = 4;
        // Done last, once all five depths are set.
        Graphic2dSortChildren(m_pRoot);
    }
    ~Scene() {
        // The string borrows the font, so the tree goes first.
        Graphic2dDestroy(m_pRoot);
        FontDestroy(m_pFont);
    }
};

TEST_F(Kit2dPictureTest, ANestedSceneMatchesItsGoldenPicture) {
    Scene scene;
    std::vector<uint8_t> pixels = Picture([&] { Graphic2dRender(scene.m_pRoot); });
    EXPECT_TRUE(Near(At(pixels, 4, 4), kNavy)) << "the panel";
    // The bar's centre is at (48 + 20, 32 + 6) = (68, 38), which is 64 - 38 = 26 from the top.
    EXPECT_TRUE(Near(At(pixels, 68, 26), Rgba{128, 128, 255, 255})) << "the turned bar, white tinted bluish";
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit2d_scene", kWidth, kHeight, pixels.data(), 3));
}

// Replays recorded toolkit calls into another toolkit.
void Replay(const std::vector<testsupport::Recorded2dCall>& a_Calls, Kit2dToolkit* a_pToolkit) {
    // Goes through the calls in their recorded order. Paths, fonts, brushes and matrices are
    // passed on by the recorded pointers, so what was recorded must still exist; an operation not
    // listed here is skipped without notice.
    for (const testsupport::Recorded2dCall& call : a_Calls) {
        // What the arguments mean depends on the operation: a shift, a scale, an angle, two blend
        // factors, a fill rule, a width or a text height.
        const float* a = call.m_afArgs;
        const Brush2d* pBrush = static_cast<const Brush2d*>(call.m_pBrush);
        if (call.m_Op == "push") a_pToolkit->Push();
        else if (call.m_Op == "pop") a_pToolkit->Pop();
        else if (call.m_Op == "identity") a_pToolkit->SetIdentity();
        else if (call.m_Op == "translate") a_pToolkit->Translate(a[0], a[1]);
        else if (call.m_Op == "scale") a_pToolkit->Scale(a[0], a[1]);
        else if (call.m_Op == "rotate") a_pToolkit->Rotate(a[0]);
        else if (call.m_Op == "apply") a_pToolkit->Apply(static_cast<const KitMatrix*>(call.m_pObject));
        else if (call.m_Op == "blend") a_pToolkit->SetBlend(EKitBlend(a[0]), EKitBlend(a[1]));
        else if (call.m_Op == "fill")
            a_pToolkit->FillPath(static_cast<const Path2d*>(call.m_pObject), pBrush, call.m_afMul, call.m_afAdd,
                                 EKit2dFillRule(a[0]));
        else if (call.m_Op == "stroke")
            a_pToolkit->StrokePath(static_cast<const Path2d*>(call.m_pObject), pBrush, call.m_afMul, call.m_afAdd);
        else if (call.m_Op == "polyline")
            a_pToolkit->DrawPolyline(call.m_Points.data(), uint32_t(call.m_Points.size() / 2), call.m_aui8Rgba, a[0]);
        else if (call.m_Op == "text")
            a_pToolkit->DrawText(static_cast<const Font2d*>(call.m_pObject),
                                 reinterpret_cast<const uint16_t*>(call.m_Text.data()), uint32_t(call.m_Text.size()), a[0],
                                 pBrush, call.m_afMul, call.m_afAdd);
    }
}

TEST_F(Kit2dPictureTest, TheRealToolkitDrawsWhatTheRecordingToolkitRecorded) {
    Scene scene;
    std::vector<testsupport::Recorded2dCall> calls;
    {
        // Confined to this block so that the recorder is gone before the replay, when Kit2dGet
        // must answer the real toolkit.
        testsupport::RecordingToolkit2d recording;
        Graphic2dRender(scene.m_pRoot);
        const uint8_t aui8Line[4] = {255, 0, 255, 255};
        const float afLine[4] = {8, 50, 88, 58};
        recording.Push();
        recording.Rotate(10);
        recording.DrawPolyline(afLine, 2, aui8Line, 1.0f);
        recording.Pop();
        // A copy, as the list belongs to the recorder, which ends with the block.
        calls = recording.m_Calls;
    }
    // Guards against a nearly empty recording, whose replay would say little about the toolkit.
    ASSERT_GT(calls.size(), 10u);
    std::vector<uint8_t> replayed = Picture([&] { Replay(calls, Kit2dGet()); });
    // The same scene and the same line as were recorded, drawn without the detour.
    std::vector<uint8_t> direct = Picture([&] {
        Graphic2dRender(scene.m_pRoot);
        const uint8_t aui8Line[4] = {255, 0, 255, 255};
        const float afLine[4] = {8, 50, 88, 58};
        Kit2dGet()->Push();
        Kit2dGet()->Rotate(10);
        Kit2dGet()->DrawPolyline(afLine, 2, aui8Line, 1.0f);
        Kit2dGet()->Pop();
    });
    // More than 3072 of the 6144 pixels must differ from the background, since two blank pictures
    // would agree as well.
    EXPECT_GT(Covered(direct), size_t(kWidth * kHeight / 2));
    size_t differing = 0;
    for (size_t p = 0; p < direct.size(); p += 4)
        differing += direct[p] != replayed[p] || direct[p + 1] != replayed[p + 1] || direct[p + 2] != replayed[p + 2];
    // No tolerance: the same calls on the same device must give the same colours.
    EXPECT_EQ(differing, 0u);
}

// ---------------------------------------------------------------- batches

// An outline font with 'O' a sixteen-sided disc (many triangles), 'T' a triangle and 'I' a
// bar; baseline 0.25, spacing a tenth.
Font2d* RoundFont() {
    Font2d* pFont = Font2dCreate();
    pFont->m_ui32Drawing = FONT2D_DRAW_OUTLINE;
    pFont->m_fBaseline = 0.25f;
    pFont->m_fSpacing = 0.1f;
    Font2dSetGlyphCount(pFont, 3);
    Path2d* pDisc = Path2dCreate();
    Path2dSetNodeCount(pDisc, 16);
    for (uint32_t i = 0; i < 16; ++i) {
        pDisc->m_pNodes[i].m_ui32Kind = i ? PATH2D_LINE : PATH2D_MOVE;
        // The disc is centred at 0.45 with a radius of 0.4 across, so it runs from 0.05 to 0.85
        // and stays inside the advance of 0.9.
        pDisc->m_pNodes[i].m_fX = 0.45f + 0.4f * float(std::cos(M_PI * i / 8));
        pDisc->m_pNodes[i].m_fY = 0.5f + 0.45f * float(std::sin(M_PI * i / 8));
    }
    // PathOf closes its paths by default; this one is built node by node and needs it set.
    pDisc->m_bClosed = 1;
    // The page is null and the page coordinates are zero, since an outline glyph takes its shape
    // from the path.
    pFont->m_pGlyphs[0] = {0.9f, nullptr, 0, 0, 0, 0, pDisc, 0};
    pFont->m_pGlyphs[1] = {0.8f, nullptr, 0, 0, 0, 0, PathOf({{0, 0}, {0.4f, 1}, {0.8f, 0}}), 0};
    pFont->m_pGlyphs[2] = {0.3f, nullptr, 0, 0, 0, 0, RectPath(0, 0, 0.25f, 1), 0};
    pFont->m_aui16LowMap[uint8_t('O')] = 0;
    pFont->m_aui16LowMap[uint8_t('T')] = 1;
    pFont->m_aui16LowMap[uint8_t('I')] = 2;
    return pFont;
}

// A menu's frame: texts in two colours, some over others and over a panel drawn between
// them, and one under a gradient. The first three, white, lie at three corners.
struct Menu {
    // One line of the menu. The brush is borrowed from the Menu, and the characters are owned here
    // so that a test can change them in place.
    struct Text {
        std::vector<uint16_t> m_Units;
        float m_fX, m_fY, m_fHeight;
        Brush2d* m_pBrush;
        float m_afMul[4] = {1, 1, 1, 1};
        bool m_bShown = true;
        bool m_bAdded = false;  // blended by adding
    };
    Font2d* m_pFont = RoundFont();
    Brush2d* m_pWhite = SolidBrush(kWhite);
    Brush2d* m_pYellow = SolidBrush(kYellow);
    // The same white as m_pWhite but a brush of its own, so that one text can be recoloured
    // without the others.
    Brush2d* m_pOther = SolidBrush(kWhite);
    Brush2d* m_pGradient = BrushOf(kRed, kYellow, kCyan, kWhite);
    Brush2d* m_pPanel = SolidBrush(kNavy);
    // Lies under the fourth and fifth texts, which start at (44, 38) and (52, 40.25).
    Path2d* m_pPanelPath = RectPath(40, 24, 70, 50);
    EKitBlend m_aeBlend[2] = {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA};
    std::vector<Text> m_Texts;

    Menu() {
        // The order is both the drawing order and the index by which the tests pick a text to
        // change.
        m_Texts = {{Units("OTIO"), 3, 46, 14, m_pWhite},   {Units("TOI"), 4, 28, 12, m_pOther},
                   {Units("OIT"), 60, 6, 11, m_pWhite},    {Units("IOOT"), 44, 38, 13, m_pYellow},
                   {Units("OO"), 52, 40.25f, 10, m_pWhite}, {Units("TO"), 4, 8, 12, m_pGradient}};
    }
    ~Menu() {
        // The texts hold these brushes by pointer only, so each brush is destroyed once, here.
        for (Brush2d* pBrush : {m_pWhite, m_pYellow, m_pOther, m_pGradient, m_pPanel}) Brush2dDestroy(pBrush);
        Path2dDestroy(m_pPanelPath);
        FontDestroy(m_pFont);
    }

    void Draw() const {
        Kit2dToolkit* t = Kit2dGet();
        t->SetBlend(m_aeBlend[0], m_aeBlend[1]);
        for (size_t i = 0; i < m_Texts.size(); ++i) {
            const Text& text = m_Texts[i];
            // Tested before the check for hidden texts, so the panel is drawn even when the fourth
            // text is not.
            if (i == 3) t->FillPath(m_pPanelPath, m_pPanel);
            if (!text.m_bShown) continue;
            // Set for each text anew, so that one text's added blend does not carry over to the
            // next.
            t->SetBlend(m_aeBlend[0], text.m_bAdded ? KIT_BLEND_ONE : m_aeBlend[1]);
            t->Push();
            t->Translate(text.m_fX, text.m_fY);
            t->DrawText(m_pFont, text.m_Units.data(), uint32_t(text.m_Units.size()), text.m_fHeight, text.m_pBrush,
                        text.m_afMul);
            t->Pop();
        }
        // Puts back the usual alpha blend for whatever is drawn after the menu.
        t->SetBlend(KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA);
    }
};

// The same frame drawn in batches, one after the other, and drawn alone: the pictures agree.
// Answers the picture and the vertices the last batched frame drew.
template <typename F>
testing::AssertionResult BatchesDrawTheFrame(F a_Picture, const Menu& a_Menu, int a_iFrames, uint64_t* a_pui64Vertices,
                                             std::vector<uint8_t>* a_pPicture, CountingGpu* a_pCounting) {
    // The reference is drawn once without a batch; the menu is const here, so it holds for all the
    // batched frames that follow.
    const std::vector<uint8_t> alone = a_Picture([&] { a_Menu.Draw(); });
    for (int i = 0; i < a_iFrames; ++i) {
        const uint64_t ui64Before = a_pCounting->m_ui64Vertices;
        *a_pPicture = a_Picture([&] {
            // The batch ends with this lambda, before Picture ends the camera's update and reads
            // the pixels.
            Kit2dBatch batch;
            a_Menu.Draw();
        });
        *a_pui64Vertices = a_pCounting->m_ui64Vertices - ui64Before;
        size_t differing = 0;
        // Compares red, green and blue of each pixel and leaves out alpha.
        for (size_t p = 0; p < alone.size(); p += 4)
            differing += std::memcmp(&alone[p], &(*a_pPicture)[p], 3) != 0;
        // Stops at the first wrong frame, so the caller's picture and vertex count are then those
        // of that frame.
        if (differing) return testing::AssertionFailure() << differing << " pixels differ in batched frame " << i;
    }
    return testing::AssertionSuccess();
}

TEST_F(Kit2dPictureTest, TextKeptFromBatchToBatchDrawsThePictureItsTrianglesDrawAndNoStaleOne) {
    // Each change is made to a menu whose text is already kept, and tells whether it must show in
    // the picture.
    struct Case {
        const char* name;
        std::function<void(Menu&)> change;
        bool bVisible;  // the picture changes
    } cases[] = {
        {"nothing", [](Menu&) {}, false},
        {"characters changed in the text's own buffer", [](Menu& m) { m.m_Texts[0].m_Units[1] = 'O'; }, true},
        {"a text cut short by a zero in its buffer", [](Menu& m) { m.m_Texts[3].m_Units[2] = 0; }, true},
        {"the brush's colour changed in place",
         [](Menu& m) {
             // The brush stays the same object with other contents, so a text recognised by its
             // brush pointer alone would keep its old colour.
             const uint8_t aui8Cyan[4][4] = {{0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}};
             Brush2dSetColours(m.m_pOther, aui8Cyan);
         },
         true},
        {"a colour multiplier", [](Menu& m) { m.m_Texts[3].m_afMul[1] = 0.5f; }, true},
        {"the height", [](Menu& m) { m.m_Texts[0].m_fHeight = 15; }, true},
        {"a quarter of a pixel along", [](Menu& m) { m.m_Texts[4].m_fX += 0.25f; }, true},
        {"a glyph of the font made again",
         [](Menu& m) {
             Font2dSetGlyphCount(m.m_pFont, 3);
             // Only the O differs, a box in place of the disc; the other two glyphs are rebuilt
             // with the shapes they had.
             m.m_pFont->m_pGlyphs[0] = {0.9f, nullptr, 0, 0, 0, 0, RectPath(0, 0, 0.8f, 1), 0};
             m.m_pFont->m_pGlyphs[1] = {0.8f, nullptr, 0, 0, 0, 0, PathOf({{0, 0}, {0.4f, 1}, {0.8f, 0}}), 0};
             m.m_pFont->m_pGlyphs[2] = {0.3f, nullptr, 0, 0, 0, 0, RectPath(0, 0, 0.25f, 1), 0};
         },
         true},
        {"the font's baseline", [](Menu& m) { m.m_pFont->m_fBaseline = 0.1f; }, true},
        {"the font's spacing", [](Menu& m) { m.m_pFont->m_fSpacing = 0.2f; }, true},
        {"another font in the place of the first",
         [](Menu& m) {
             FontDestroy(m.m_pFont);
             m.m_pFont = RoundFont();
             m.m_pFont->m_pGlyphs[2].m_fAdvance = 0.5f;
         },
         true},
        {"a text drawn no more, among others of its colour", [](Menu& m) { m.m_Texts[1].m_bShown = false; }, true},
        {"texts drawn no more, last in the frame",
         [](Menu& m) { m.m_Texts[4].m_bShown = m.m_Texts[5].m_bShown = false; },
         true},
        {"a text of the colour of the one before it blended by adding",
         [](Menu& m) {
             // Dark, so that adding stays below 255 and can be told from covering: over the grey,
             // red becomes 60 + 40 = 100 in place of 40.
             const uint8_t aui8Dark[4][4] = {{40, 30, 20, 255}, {40, 30, 20, 255}, {40, 30, 20, 255}, {40, 30, 20, 255}};
             Brush2dSetColours(m.m_pWhite, aui8Dark);
             // Now the first two texts share a brush and differ in their blend, which must keep
             // them from being drawn as one.
             m.m_Texts[1].m_pBrush = m.m_pWhite;
             m.m_Texts[1].m_bAdded = true;
         },
         true},
        {"an added blend over glyphs that overlap, which text is not kept for",
         [](Menu& m) {
             m.m_aeBlend[1] = KIT_BLEND_ONE;
             // Pulls the glyphs back by 0.4 of the height, so neighbouring discs overlap. Where
             // they do, an added colour counts twice, which a single flat image of the text could
             // not reproduce.
             m.m_pFont->m_fSpacing = -0.4f;
             const uint8_t aui8Dark[4][4] = {{40, 30, 20, 255}, {40, 30, 20, 255}, {40, 30, 20, 255}, {40, 30, 20, 255}};
             Brush2dSetColours(m.m_pYellow, aui8Dark);
         },
         true},
    };
    for (const Case& c : cases) {
        // A new menu for each case, while the toolkit lives on through all of them; text kept for
        // an earlier, destroyed menu must not turn up in this one.
        Menu menu;
        uint64_t ui64First = 0, ui64Kept = 0;
        std::vector<uint8_t> before, after;
        // The generic lambda is needed because Picture is a member template and cannot be passed
        // as it is. This first batched frame gives the vertex count of text not yet kept.
        ASSERT_TRUE(BatchesDrawTheFrame([&](auto f) { return Picture(f); }, menu, 1, &ui64First, &before, &m_Counting))
            << c.name;
        ASSERT_TRUE(BatchesDrawTheFrame([&](auto f) { return Picture(f); }, menu, 3, &ui64Kept, &before, &m_Counting))
            << c.name;
        // Kept text is drawn as a few quads in place of its glyphs' triangles.
        EXPECT_LT(ui64Kept * 3, ui64First) << c.name;
        // Changed between batches without telling the toolkit, which has to notice by itself.
        c.change(menu);
        // The first of the four frames would show stale text; the later ones show whether the
        // changed text is right once it is kept in turn.
        EXPECT_TRUE(BatchesDrawTheFrame([&](auto f) { return Picture(f); }, menu, 4, &ui64Kept, &after, &m_Counting))
            << c.name;
        // Makes sure that the change really alters the picture, as otherwise agreement above would
        // prove nothing; the first case is the counterpart that alters nothing.
        EXPECT_EQ(before != after, c.bVisible) << c.name;
    }
}

TEST_F(Kit2dPictureTest, TextDrawnOnceInManyPlacesLeavesTheTextInUseKept) {
    // Beside the menu, 200 texts a frame each drawn in one frame only (a text moving): over
    // 24 frames more than the kept text's table takes (4096). What was drawn long ago goes,
    // the text in use stays kept, and the pictures are right.
    Menu menu;
    const std::vector<uint16_t> bar = Units("I");
    // Used for the unbatched and the batched picture of a frame alike, so both show the same
    // positions.
    auto draw = [&](int a_iFrame) {
        for (int i = 0; i < 200; ++i) {
            Kit2dGet()->Push();
            // Four rows of 50. The shift of 1/64 a frame adds up to 25/64 at most, less than the
            // 1.8 between neighbours, so no position comes back in a later frame: 24 frames give
            // 200 * 24 = 4800 different ones.
            Kit2dGet()->Translate(2.0f + float(i % 50) * 1.8f + float(a_iFrame) / 64.0f, 14.0f + float(i / 50) * 2.0f);
            Kit2dGet()->DrawText(menu.m_pFont, bar.data(), 1, 3, menu.m_pWhite);
            Kit2dGet()->Pop();
        }
        menu.Draw();
    };
    std::vector<uint64_t> vertices;
    for (int iFrame = 0; iFrame < 26; ++iFrame) {
        if (iFrame == 24) menu.m_Texts[1].m_bShown = false;  // what the layers hold is still known
        const std::vector<uint8_t> alone = Picture([&] { draw(iFrame); });
        // Taken after the unbatched picture, so that only the batched frame is counted.
        const uint64_t ui64Before = m_Counting.m_ui64Vertices;
        const std::vector<uint8_t> batched = Picture([&] {
            Kit2dBatch batch;
            draw(iFrame);
        });
        vertices.push_back(m_Counting.m_ui64Vertices - ui64Before);
        // Compares whole buffers, alpha included.
        EXPECT_TRUE(batched == alone) << "frame " << iFrame;
    }
    // The menu's text is drawn as triangles once, from a layer from the third frame on.
    EXPECT_LT(vertices[2] + 100, vertices[0]);
    // Ends before frame 24, where a text is hidden and the count may change. A higher count in
    // between would mean that the menu's text had been dropped and drawn as triangles again.
    for (size_t i = 3; i < 24; ++i) EXPECT_EQ(vertices[i], vertices[2]) << "frame " << i;
}

TEST_F(Kit2dPictureTest, PagesShownInTurnInTheSamePlacesDrawTheirOwnTextOnly) {
    // A page, another with other texts in the same places long enough for the first to go
    // out of use and out of the layers, then a third.
    Menu menu;
    // Replaces each character by the one at the same position in the second string. Every
    // character in use must occur in the first, since the result of strchr is used without a
    // check; the menu has only O, T and I.
    auto page = [&](const char* a_szFrom, const char* a_szTo) {
        for (Menu::Text& text : menu.m_Texts)
            for (uint16_t& unit : text.m_Units) unit = uint16_t(a_szTo[std::strchr(a_szFrom, char(unit)) - a_szFrom]);
    };
    for (int iFrame = 0; iFrame < 30; ++iFrame) {
        // The second page stays from frame 3 to frame 23, 21 frames in which the first page's
        // texts are not drawn.
        if (iFrame == 3) page("OTI", "TIO");
        // Not a return to the first page: OTIO became TIOT and now becomes TOIT.
        if (iFrame == 24) page("OTI", "ITO");
        uint64_t ui64Vertices = 0;
        std::vector<uint8_t> picture;
        // One batched frame at a time, each with its own unbatched reference, so the frame right
        // after a change of page is checked too.
        EXPECT_TRUE(BatchesDrawTheFrame([&](auto f) { return Picture(f); }, menu, 1, &ui64Vertices, &picture, &m_Counting))
            << "frame " << iFrame;
    }
}

TEST_F(Kit2dPictureTest, TextKeptInATextureCamerasPartDrawsThePictureItsTrianglesDraw) {
    // The camera draws into a part of a texture, 8 across and 5 down in it.
    KitRaster* pTexture = KitRasterCreateTyped(kWidth, kHeight, 32, KIT_RASTER_TYPE_CAMERA_TEXTURE);
    KitRaster* pPart = KitRasterCreateSub(pTexture, 8, 5, 80, 52);
    ASSERT_NE(pPart, nullptr);
    KitCameraSetRaster(m_pCamera, pPart);
    // The view keeps its 96 by 64 units on a part of 80 by 52 pixels, so a unit is no longer a
    // whole pixel.
    Kit2dGet()->SetViewWindow({0, 0, float(kWidth), float(kHeight)});
    Menu menu;
    uint64_t ui64First = 0, ui64Kept = 0;
    std::vector<uint8_t> picture;
    auto picture_of = [&](auto f) { return Picture(f); };
    EXPECT_TRUE(BatchesDrawTheFrame(picture_of, menu, 1, &ui64First, &picture, &m_Counting));
    EXPECT_TRUE(BatchesDrawTheFrame(picture_of, menu, 3, &ui64Kept, &picture, &m_Counting));
    EXPECT_LT(ui64Kept * 3, ui64First);
    // With text already kept in the part, one character changes and the following frames must show
    // it.
    menu.m_Texts[1].m_Units[0] = 'O';
    EXPECT_TRUE(BatchesDrawTheFrame(picture_of, menu, 3, &ui64Kept, &picture, &m_Counting));
    // The camera gets its own raster back before the part is destroyed, and the part goes before
    // the texture it lies in.
    KitCameraSetRaster(m_pCamera, m_pRaster);
    KitRasterDestroy(pPart);
    KitRasterDestroy(pTexture);
}

TEST_F(Kit2dPictureTest, WhatABatchHoldsIsDrawnInItsPlaceAmongOtherDraws) {
    // Between batched draws: a read of the camera's pixels, an immediate draw over some
    // text and under other, and the end of the camera's update before the batch ends.
    Menu menu;
    // Two magenta triangles in screen coordinates, with y down from the top, unlike the toolkit's
    // y up.
    const KitIm2DVertex aQuad[6] = {
        {20, 20, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0}, {60, 20, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0},
        {60, 40, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0}, {20, 20, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0},
        {60, 40, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0}, {20, 40, KitIm2DGetNearScreenZ(), 1, {255, 0, 255, 255}, 0, 0}};
    auto frame = [&](bool a_bBatched) {
        std::vector<uint8_t> midway(size_t(kWidth) * kHeight * 4, 0);
        std::vector<uint8_t> picture = Picture([&] {
            // Held by pointer so that one lambda serves both ways of drawing. It is destroyed at
            // the end of the lambda, after the camera's update has ended.
            std::unique_ptr<Kit2dBatch> pBatch(a_bBatched ? new Kit2dBatch : nullptr);
            menu.Draw();
            // What the batch has taken so far must already be in the target when it is read, or
            // the midway pixels would lack the text.
            EXPECT_TRUE(kitdevice::Device()->ReadTargetPixels(0, 0, 0, kWidth, kHeight, midway.data()));
            const uintptr_t uCull = KitRenderStateGet(KIT_RS_CULLMODE);
            // Without culling the winding of the quad does not matter; the former mode is put back
            // before more text is drawn.
            KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
            EXPECT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aQuad, 6));
            KitRenderStateSet(KIT_RS_CULLMODE, uCull);
            // Moves the text's baseline from 46 to 26 up, which is 38 from the top and so within
            // the quad's 20 to 40.
            menu.m_Texts[0].m_fY -= 20;  // over the quad
            menu.Draw();
            // Undone so that every call of the lambda starts from the same menu.
            menu.m_Texts[0].m_fY += 20;
            KitCameraEndUpdate(m_pCamera);
        });
        return std::make_pair(midway, picture);
    };
    const auto alone = frame(false);
    // Three frames, so that both text drawn as triangles and text already kept meet the
    // interruptions.
    for (int i = 0; i < 3; ++i) {
        const auto batched = frame(true);
        EXPECT_TRUE(batched.first == alone.first) << "frame " << i << ": the pixels read midway";
        EXPECT_TRUE(batched.second == alone.second) << "frame " << i;
    }
    // The quad (20 to 60 across, 20 to 40 down) shows, with text over it.
    int iQuad = 0, iOver = 0;
    // Starts a pixel inside the quad's top and left edges, and takes y from the top as the quad's
    // vertices do.
    for (int y = 21; y < 40; ++y)
        for (int x = 21; x < 60; ++x) {
            const Rgba pixel = At(alone.second, x, y);
            iQuad += pixel.r == 255 && pixel.g == 0 && pixel.b == 255;
            iOver += pixel.r == 255 && pixel.g == 255 && pixel.b == 255;
        }
    // Without these two counts, batched and unbatched pictures could agree while the quad or the
    // text over it was missing from both.
    EXPECT_GT(iQuad, 100);
    EXPECT_GT(iOver, 20);
}

}  // namespace kit2dpicture
