// The kit drawing through the real GL device, headless: pictures read back from the
// window after the camera's raster is shown.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/platform/GoldenPicture.h"
#include "KitTestQuad.h"
#include "platform/real/RealDeviceTestEnvironment.h"
#include "support/platform/Sanitizers.h"

namespace {

// Answers 0 to whatever message arrives. The tests look only at pixels, so the window needs no
// behaviour of its own.
intptr_t QuietKitProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

// One pixel in the byte order ReadPixels delivers. Rasters store blue first, so code that fills
// them swaps red and blue.
struct Rgba {
    uint8_t r, g, b, a;
};

// A texture raster of 8888 pixels given as red, green, blue, alpha, rows top first.
KitRaster* TextureOf(int a_iWidth, int a_iHeight, const std::vector<Rgba>& a_Pixels) {
    // The raster passes to the caller: the tests either register it with KeepTexture or hand it to
    // a FacingQuad.
    KitRaster* pRaster = KitRasterCreateTyped(a_iWidth, a_iHeight, 32, KIT_RASTER_TYPE_TEXTURE | KIT_RASTER_8888);
    KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
    for (int y = 0; y < a_iHeight; ++y)
        for (int x = 0; x < a_iWidth; ++x) {
            // a_Pixels must hold at least width times height entries; nothing here checks it.
            const Rgba& c = a_Pixels[size_t(y * a_iWidth + x)];
            // Rows are stepped by the level's own pitch, which need not equal width times 4.
            uint8_t* p = pLevel->m_pPixels + y * pLevel->m_ui32Pitch + x * 4;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
        }
    return pRaster;
}

// Screen vertices of a rectangle in pixels, as a strip facing the viewer (counter-clockwise
// as seen), with texture coordinates.
void ScreenRect(KitIm2DVertex a_aOut[4], float a_fX0, float a_fY0, float a_fX1, float a_fY1, Rgba a_Colour,
                float a_fU0 = 0, float a_fV0 = 0, float a_fU1 = 1, float a_fV1 = 1) {
    // The corners go top left, bottom left, top right, bottom right. With y running down, the
    // first three turn counter-clockwise as seen, so the strip survives back-face culling.
    const float afX[4] = {a_fX0, a_fX0, a_fX1, a_fX1}, afY[4] = {a_fY0, a_fY1, a_fY0, a_fY1};
    // Same corner order as the positions. Coordinates outside 0 to 1 are allowed and bring the
    // texture addressing mode into play.
    const float afU[4] = {a_fU0, a_fU0, a_fU1, a_fU1}, afV[4] = {a_fV0, a_fV1, a_fV0, a_fV1};
    for (int i = 0; i < 4; ++i)
        a_aOut[i] = KitIm2DVertex{afX[i], afY[i], 0.0f, 1.0f, {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a}, afU[i], afV[i]};
}

// Gives each test a 64 x 64 window, a started engine on the real GPU and a camera 5 units in front
// of the origin. A test calls Begin, sets render states, draws, then calls Shot and checks single
// pixels with At and Near. Begin comes before the states and the draws, and Shot closes the update
// that Begin opened. TearDown undoes SetUp roughly in reverse.
class KitRealDrawTest : public testing::Test {
protected:
    // Side of the window, of both camera rasters and of the read-back. The pixel positions written
    // out in the tests assume 64.
    static constexpr int kSize = 64;

    // Runs once before the suite's first test, so the headless choice is made before a window or
    // GL context exists.
    static void SetUpTestSuite() { UseHeadlessDevices(); }

    void SetUp() override {
        // Under ThreadSanitizer only fixtures that start threads of their own run. The virtual
        // call works here because SetUp runs after construction, so a derived answer is seen.
        if (testsupport::kUnderThreadSanitizer && !StartsThreads()) {
            // GoogleTest calls TearDown even after a skip. The flag tells it that nothing was set
            // up.
            m_bSkipped = true;
            GTEST_SKIP() << testsupport::kSingleThreadedGpuTest;
        }
        ASSERT_TRUE(m_Windows.RegisterClass("KitDraw", &QuietKitProc));
        m_pWindow = m_Windows.Create("KitDraw", "kit", kSize, kSize, false);
        ASSERT_NE(m_pWindow, nullptr);
        // The old device is remembered before it is replaced, so that TearDown can put it back.
        m_pSavedGpu = platform::Get().gpu;
        platform::Get().gpu = &m_Gpu;
        // The engine goes through init, open and start in this order, after the GPU is installed
        // and the window exists. TearDown runs stop, close and term.
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        ASSERT_TRUE(KitEngineOpen(m_pWindow));
        ASSERT_TRUE(KitEngineStart());
        m_pRaster = KitRasterCreateTyped(kSize, kSize, 32, KIT_RASTER_TYPE_CAMERA);
        m_pZRaster = KitRasterCreateTyped(kSize, kSize, 0, KIT_RASTER_TYPE_ZBUFFER);
        m_pCamera = KitCameraCreate();
        m_pCameraFrame = KitFrameCreate();
        // The camera looks along +z, so from z = -5 an object at the origin lies at view depth 5.
        // The fog and size figures in the tests rest on that distance.
        m_pCameraFrame->m_Modelling.m_afPos[2] = -5;
        // m_Modelling was written directly, so the frame has to be told. The tests do the same
        // whenever they move a quad.
        KitFrameUpdateObjects(m_pCameraFrame);
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
        // A half-width of 0.5 per unit of depth shows 2 * 0.5 * 5 = 5 units at the origin, or 64 /
        // 5 = 12.8 pixels per unit. A side of 2 is then 25.6 pixels wide, from 19.2 to 44.8.
        KitCameraSetViewWindow(m_pCamera, 0.5f, 0.5f);
        KitCameraSetNearClipPlane(m_pCamera, 0.1f);
        KitCameraSetFarClipPlane(m_pCamera, 100.0f);
    }

    // A fixture whose tests start threads overrides this to stay active under ThreadSanitizer.
    virtual bool StartsThreads() const { return false; }

    void TearDown() override {
        if (m_bSkipped) return;
        // The render state holds the raster's address, so it is cleared before the textures are
        // destroyed.
        KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
        // A failed ASSERT can leave a test between Begin and Shot with the update still open; this
        // closes it. After a normal Shot it is simply a second end.
        KitCameraEndUpdate(m_pCamera);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        KitRasterDestroy(m_pRaster);
        KitRasterDestroy(m_pZRaster);
        // Kept textures go while the engine is still running, after the state that could name one
        // of them was cleared.
        for (KitRaster* pRaster : m_Textures) KitRasterDestroy(pRaster);
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        // m_Gpu dies with the fixture, so the platform must not go on pointing at it. The swap
        // waits until the engine has been terminated.
        platform::Get().gpu = m_pSavedGpu;
        // The window outlives the engine opened on it, and its class can be unregistered only once
        // no window uses it.
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("KitDraw");
    }

    // Clears to the colour and begins the camera's update.
    void Begin(Rgba a_Clear) {
        const uint8_t aColour[4] = {a_Clear.r, a_Clear.g, a_Clear.b, a_Clear.a};
        // Depth is cleared along with the colour, so a test that calls Begin in a loop is not
        // hidden behind the previous picture's depth values.
        ASSERT_TRUE(KitCameraClear(m_pCamera, aColour, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
        ASSERT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera);
    }

    // Ends the update, shows the raster and reads the window back (bottom row first).
    std::vector<uint8_t> Shot() {
        // Drawing has to be finished before the raster is shown, and shown before the window is
        // read.
        KitCameraEndUpdate(m_pCamera);
        EXPECT_TRUE(KitCameraShowRaster(m_pCamera, m_pWindow, 0));
        // A pixel the read does not fill comes out as 205 in each channel, which matches none of
        // the flat colours the tests expect.
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    // The pixel at x, y from the top left.
    static Rgba At(const std::vector<uint8_t>& a_Pixels, int x, int y) {
        // The read-back starts with the bottom row, so y is flipped: y = 0 picks row 63, at byte
        // 63 * 64 * 4 = 16128.
        const uint8_t* p = a_Pixels.data() + (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Compares red, green and blue by their largest difference and ignores alpha, which is why
    // many expected colours carry an alpha of 0. With the default tolerance (126, 0, 127) still
    // passes for (128, 0, 127), leaving room for rounding on the device.
    static testing::AssertionResult Near(Rgba a_Actual, Rgba a_Expected, int a_iTolerance = 2) {
        int d = std::max({std::abs(a_Actual.r - a_Expected.r), std::abs(a_Actual.g - a_Expected.g),
                          std::abs(a_Actual.b - a_Expected.b)});
        if (d <= a_iTolerance) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "(" << int(a_Actual.r) << "," << int(a_Actual.g) << "," << int(a_Actual.b)
                                           << ") instead of (" << int(a_Expected.r) << "," << int(a_Expected.g) << ","
                                           << int(a_Expected.b) << ")";
    }

    // The four quarters of the facing quad (which spans pixels 19 to 44 of the view).
    static testing::AssertionResult Quarters(const std::vector<uint8_t>& a_Pixels, Rgba a_TopLeft, Rgba a_TopRight,
                                             Rgba a_BottomLeft, Rgba a_BottomRight) {
        const Rgba aExpected[4] = {a_TopLeft, a_TopRight, a_BottomLeft, a_BottomRight};
        for (int i = 0; i < 4; ++i) {
            // i % 2 picks the column and i / 2 the row, so i = 2 reads (25, 38), the bottom left.
            // For a 2 x 2 texture these points lie close to the texel centres at 25.6 and 38.4,
            // where a neighbour's colour has the least influence.
            testing::AssertionResult near = Near(At(a_Pixels, i % 2 ? 38 : 25, i / 2 ? 38 : 25), aExpected[i]);
            if (!near) return near << " in quarter " << i;
        }
        return testing::AssertionSuccess();
    }

    // Hands the raster to TearDown and returns it, so a creation call can be wrapped in place. The
    // test must not destroy it as well.
    KitRaster* KeepTexture(KitRaster* a_pRaster) {
        m_Textures.push_back(a_pRaster);
        return a_pRaster;
    }

    // Declared before m_Gpu, which is built on it. Members are destroyed in reverse order, so the
    // GPU goes first.
    platform::RealWindow m_Windows;
    platform::RealGpu m_Gpu{m_Windows};
    platform::Gpu* m_pSavedGpu = nullptr;
    void* m_pWindow = nullptr;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    // Set when SetUp skipped the test; TearDown then touches nothing.
    bool m_bSkipped = false;
    KitFrame* m_pCameraFrame = nullptr;
    std::vector<KitRaster*> m_Textures;
};

// kGrey serves as a background that differs from the pure colours, so an undrawn pixel cannot pass
// for a drawn one.
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255}, kGrey{40, 40, 40, 255};

// A textured quad of side 2 at the origin, facing the camera at z = -5, with its texture
// upright as seen from there.
struct FacingQuad : KitTestQuad {
    // The camera's right vector points to the screen's left: +x is drawn on the left.
    static constexpr float kPositions[4][3] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    // Paired with kPositions by index: corner (1, 1) is drawn at the top left and therefore takes
    // (0, 0), the texture's first row and column.
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Counter-clockwise as the camera sees them.
    static constexpr KitTriangle kTriangles[2] = {{{0, 2, 1}, 0}, {{0, 3, 2}, 0}};

    // A null raster leaves the quad untextured. Format flags such as lighting and normals go on to
    // the base class.
    explicit FacingQuad(KitRaster* a_pRaster, uint32_t a_ui32Format = 0, uint32_t a_ui32Filter = 0x1101)
        : KitTestQuad(a_ui32Format, kPositions, kUv, kTriangles, 1) {
        if (a_pRaster) Texture(0, a_pRaster, a_ui32Filter);
    }
};

// Four different texels show a flip, a mirroring or a swap of channels at once. The second half
// then checks that the quad has only one visible side.
TEST_F(KitRealDrawTest, ATexturedQuadShowsItsTextureUprightAndUnmirrored) {
    FacingQuad quad(TextureOf(2, 2, {kRed, kGreen, kBlue, kWhite}));
    Begin(kGrey);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    std::vector<uint8_t> pixels = Shot();
    // The quad spans 2 of the 5 units the view shows at its depth: pixels 19 to 44.
    EXPECT_TRUE(Quarters(pixels, kRed, kGreen, kBlue, kWhite));
    // Both points lie outside the quad, whose left edge is near pixel 19, so they must keep the
    // clear colour.
    EXPECT_TRUE(Near(At(pixels, 5, 5), kGrey));
    EXPECT_TRUE(Near(At(pixels, 17, 32), kGrey));
    // Row 32 lies on the seam between the upper and lower texels, so either left-hand colour is
    // accepted. The point is that column 21 is already inside the quad.
    EXPECT_TRUE(Near(At(pixels, 21, 32), kRed) || Near(At(pixels, 21, 32), kBlue));
    // Turning the quad half round about y shows its back, which back-face culling removes.
    quad.m_pFrame->m_Modelling.m_afRight[0] = -1;
    // Negating both the x and the z axis is a true half turn. Negating one alone would mirror the
    // quad instead.
    quad.m_pFrame->m_Modelling.m_afAt[2] = -1;
    KitFrameUpdateObjects(quad.m_pFrame);
    // The new clear removes the first picture, so grey at the centre proves that the back was not
    // drawn.
    Begin(kGrey);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    pixels = Shot();
    EXPECT_TRUE(Near(At(pixels, 32, 32), kGrey));
}

TEST_F(KitRealDrawTest, ADxt1TextureDecodesOnTheDevice) {
    // The test needs the device to take compressed data; without that support it fails here rather
    // than on odd pixels.
    ASSERT_TRUE(m_Gpu.Caps().s3tc) << "Mesa offers S3TC";
    // 8x8: four 4x4 blocks, red where the colour index is 0 and blue where it is 1.
    KitRaster* pRaster = KitRasterCreate(8, 8, 16, KIT_RASTER_565, KIT_D3D_DXT1, KIT_RASTER_COMPRESSED, 1);
    KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
    // Both blocks hold the same colour pair and differ only in their index bytes.
    const uint8_t aRedBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
    const uint8_t aBlueBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
    // Blocks are stored row by row, 8 bytes each: 0 and 1 on top, 2 and 3 below. Red in 0 and 3
    // gives a diagonal, hence red, blue, blue, red in the quarters.
    for (int b = 0; b < 4; ++b) std::memcpy(pLevel->m_pPixels + b * 8, (b == 0 || b == 3) ? aRedBlock : aBlueBlock, 8);
    FacingQuad quad(pRaster);
    Begin(kGrey);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_TRUE(Quarters(Shot(), kRed, kBlue, kBlue, kRed));
}

TEST_F(KitRealDrawTest, AlphaTestDiscardsWhatFailsTheReference) {
    // Only the alpha values, 0 and 200, matter to the test; the colours tell which half was drawn.
    Rgba clear{0, 0, 0, 0}, solid{255, 255, 0, 200};
    KitRaster* pRaster = KeepTexture(TextureOf(2, 1, {clear, solid}));
    // The comparison is texel alpha against the reference. GREATER with 200 is strict, so the
    // texel of exactly 200 is dropped too, while EQUAL with 200 keeps only that one.
    struct Case {
        uintptr_t function, reference;
        bool leftShows, rightShows;
    } cases[] = {{KIT_CMP_ALWAYS, 0, true, true},
                 {KIT_CMP_GREATER, 100, false, true},
                 {KIT_CMP_GREATER, 200, false, false},
                 {KIT_CMP_LESS, 100, true, false},
                 {KIT_CMP_EQUAL, 200, false, true}};
    for (const Case& c : cases) {
        Begin(kBlue);
        KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pRaster));
        KitRenderStateSet(KIT_RS_TEXTUREFILTER, KIT_FILTER_NEAREST);
        // With blending off, a texel that passes replaces the background whatever its alpha.
        // Otherwise the left texel, with alpha 0, could pass the test and still leave blue behind.
        KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, 0);
        KitRenderStateSet(KIT_RS_ALPHATESTFUNCTION, c.function);
        KitRenderStateSet(KIT_RS_ALPHATESTFUNCTIONREF, c.reference);
        KitIm2DVertex aQuad[4];
        ScreenRect(aQuad, 0, 0, kSize, kSize, kWhite);
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
        std::vector<uint8_t> pixels = Shot();
        // Column 10 falls in the left texel and column 50 in the right one. Blue means that the
        // pixel was discarded.
        EXPECT_TRUE(Near(At(pixels, 10, 30), c.leftShows ? Rgba{0, 0, 0, 0} : kBlue)) << c.function << " " << c.reference;
        EXPECT_TRUE(Near(At(pixels, 50, 30), c.rightShows ? Rgba{255, 255, 0, 0} : kBlue)) << c.function << " " << c.reference;
    }
}

// A 2 x 2 cube whose every face and texel has a colour of its own.
Rgba CubeTexel(uint32_t a_ui32Face, uint32_t a_ui32Column, uint32_t a_ui32Row) {
    // Red tells the face, green the column and blue the row: face 3, column 1, row 0 gives (140,
    // 220, 60). The 24 colours differ by far more than Near's tolerance, so a wrong lookup cannot
    // pass.
    return {uint8_t(40 * a_ui32Face + 20), uint8_t(a_ui32Column ? 220 : 40), uint8_t(a_ui32Row ? 200 : 60), 255};
}
KitRaster* TexelCube() {
    KitRaster* pRaster = KitRasterCreate(2, 2, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, KIT_RASTER_CUBE, 1);
    for (uint32_t f = 0; f < 6; ++f) {
        // For a cube the second argument selects the face; each face is filled through its own
        // level.
        KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, f, 0);
        for (uint32_t row = 0; row < 2; ++row)
            for (uint32_t column = 0; column < 2; ++column) {
                const Rgba c = CubeTexel(f, column, row);
                uint8_t* p = pLevel->m_pPixels + row * pLevel->m_ui32Pitch + column * 4;
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            }
    }
    return pRaster;
}

// Aims one normal at each of the 24 texels and expects that texel's colour, which pins down the
// order of the faces and the direction of rows and columns on each.
TEST_F(KitRealDrawTest, ACubeTextureIsLookedUpAlongTheViewSpaceNormal) {
    KitRaster* pCube = KeepTexture(TexelCube());
    ASSERT_NE(pCube, nullptr);
    // Per face: its axis, then the directions its columns and rows run toward.
    struct Face {
        float axis[3], columns[3], rows[3];
    } faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t column = 0; column < 2; ++column) {
            for (uint32_t row = 0; row < 2; ++row) {
                // The camera looks along +z from z = -5: view space is world space moved.
                float afNormal[3];
                // Steps 0.4 off the face's axis toward the wanted texel, which lands at 0.3 or 0.7
                // across the face, well inside a texel. For face 0, column 1, row 0 the normal is
                // (1, 0.4, -0.4).
                for (int k = 0; k < 3; ++k)
                    afNormal[k] = faces[f].axis[k] + 0.4f * (column ? 1.0f : -1.0f) * faces[f].columns[k] +
                                  0.4f * (row ? 1.0f : -1.0f) * faces[f].rows[k];
                KitIm3DVertex aQuad[4];
                const float afCorner[4][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
                // All four corners share the normal, so the whole quad looks up one texel. Its own
                // texture coordinates stay 0.
                for (int v = 0; v < 4; ++v)
                    aQuad[v] = KitIm3DVertex{{afCorner[v][0], afCorner[v][1], 0},
                                             {afNormal[0], afNormal[1], afNormal[2]},
                                             {255, 255, 255, 255},
                                             0,
                                             0};
                Begin(kGrey);
                KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pCube));
                KitRenderStateSet(KIT_RS_TEXTUREFILTER, KIT_FILTER_NEAREST);
                // The quad is only a carrier for the normal, so its winding should not matter.
                KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
                // Transform, render and end belong together: the render call names no vertices and
                // draws those given here.
                ASSERT_TRUE(KitIm3DTransform(aQuad, 4, nullptr, KIT_IM3D_VERTEXXYZ | KIT_IM3D_VERTEXUV));
                ASSERT_TRUE(KitIm3DRenderPrimitive(KIT_PRIM_TRISTRIP));
                KitIm3DEnd();
                std::vector<uint8_t> pixels = Shot();
                EXPECT_TRUE(Near(At(pixels, 32, 32), CubeTexel(f, column, row)))
                    << "face " << f << ", column " << column << ", row " << row;
            }
        }
    }
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_BACK);
}

// Draws red with alpha 128 over blue, so each pair of factors leaves its own mark. SRCALPHA with
// INVSRCALPHA gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127; DESTCOLOR with ZERO
// multiplies red by blue and gives black.
TEST_F(KitRealDrawTest, BlendModesMixSourceAndDestination) {
    struct Case {
        uintptr_t source, destination;
        Rgba expect;
    } cases[] = {
        {KIT_BLEND_ONE, KIT_BLEND_ZERO, {255, 0, 0, 0}},
        {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, {128, 0, 127, 0}},
        {KIT_BLEND_SRCALPHA, KIT_BLEND_ONE, {128, 0, 255, 0}},
        {KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR, {0, 0, 255, 0}},
        {KIT_BLEND_ONE, KIT_BLEND_ONE, {255, 0, 255, 0}},
        {KIT_BLEND_DESTCOLOR, KIT_BLEND_ZERO, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Begin(kBlue);
        // Blending has to be enabled for the two factors below to count; the end of the test shows
        // the same quad without it.
        KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 1);
        KitRenderStateSet(KIT_RS_SRCBLEND, c.source);
        KitRenderStateSet(KIT_RS_DESTBLEND, c.destination);
        KitIm2DVertex aQuad[4];
        ScreenRect(aQuad, 0, 0, kSize, kSize, Rgba{255, 0, 0, 128});
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
        std::vector<uint8_t> pixels = Shot();
        EXPECT_TRUE(Near(At(pixels, 32, 32), c.expect)) << c.source << "/" << c.destination;
    }
    // Without alpha blending the source replaces the destination.
    Begin(kBlue);
    KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 0);
    KitIm2DVertex aQuad[4];
    ScreenRect(aQuad, 0, 0, kSize, kSize, Rgba{255, 0, 0, 128});
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
    // The alpha of 128 no longer weighs in, so the result is full red and not a mix.
    EXPECT_TRUE(Near(At(Shot(), 32, 32), kRed));
}

TEST_F(KitRealDrawTest, CullModesOfTheEngineKeepOrDropEachWinding) {
    // On screen (y down) the first triangle turns clockwise, a back face; the second the other way.
    const KitIm2DVertex aClockwise[3] = {{8, 8, 0, 1, {255, 0, 0, 255}, 0, 0},
                                         {56, 8, 0, 1, {255, 0, 0, 255}, 0, 0},
                                         {8, 56, 0, 1, {255, 0, 0, 255}, 0, 0}};
    // Swapping the last two corners reverses the winding and leaves the covered area the same.
    const KitIm2DVertex aCounter[3] = {aClockwise[0], aClockwise[2], aClockwise[1]};
    // The same two windings in the world: +x is drawn on the left, so x then y turns clockwise.
    const KitIm3DVertex aWorldClockwise[3] = {{{0, 0, 0}, {0, 0, 0}, {0, 255, 0, 255}, 0, 0},
                                              {{2, 0, 0}, {0, 0, 0}, {0, 255, 0, 255}, 0, 0},
                                              {{0, 2, 0}, {0, 0, 0}, {0, 255, 0, 255}, 0, 0}};
    const KitIm3DVertex aWorldCounter[3] = {aWorldClockwise[0], aWorldClockwise[2], aWorldClockwise[1]};
    // The mode 0 is expected to act like KIT_CULL_NONE and keep both windings.
    struct Case {
        uintptr_t cull;
        bool clockwiseShows, counterShows;
    } cases[] = {{0, true, true}, {KIT_CULL_NONE, true, true}, {KIT_CULL_BACK, false, true}, {KIT_CULL_FRONT, true, false}};
    for (const Case& c : cases) {
        // Passes 0 and 1 draw in screen space, 2 and 3 in the world; the even ones turn clockwise.
        // Both paths must agree on which side is the front.
        for (int pass = 0; pass < 4; ++pass) {
            Begin(kBlack);
            KitRenderStateSet(KIT_RS_CULLMODE, c.cull);
            bool bClockwise = pass % 2 == 0;
            if (pass < 2) {
                ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, bClockwise ? aClockwise : aCounter, 3));
            } else {
                ASSERT_TRUE(KitIm3DTransform(bClockwise ? aWorldClockwise : aWorldCounter, 3, nullptr, 0));
                ASSERT_TRUE(KitIm3DRenderPrimitive(KIT_PRIM_TRILIST));
                KitIm3DEnd();
            }
            std::vector<uint8_t> pixels = Shot();
            // Screen triangles cover the top left; world ones the pixels left of and above the centre.
            Rgba seen = pass < 2 ? At(pixels, 16, 16) : At(pixels, 28, 28);
            // At 12.8 pixels per unit, pixel (28, 28) is about 0.27 units left of and above the
            // centre, well inside the world triangle. Whatever is not black there counts as drawn.
            bool bShows = !Near(seen, kBlack);
            EXPECT_EQ(bShows, bClockwise ? c.clockwiseShows : c.counterShows)
                << "cull " << c.cull << (pass < 2 ? " screen" : " world") << (bClockwise ? " clockwise" : " counter");
        }
    }
}

// Each expected colour is light colour times the cosine of the angle, plus ambient. A light at a
// right angle or from behind adds nothing, and sums stop at 255.
TEST_F(KitRealDrawTest, LitGeometryTakesAmbientAndDirectionalLightByItsAngle) {
    FacingQuad quad(nullptr, KIT_GEOMETRY_LIGHT | KIT_GEOMETRY_NORMALS);  // facing the camera
    // Multiplied by the device's ambient of 0.4 this gives 0.2, or 51 of 255, the constant in each
    // expected colour.
    quad.Material()->m_fAmbient = 0.5f;
    // The direction is the way the light travels, so +z strikes the face turned toward -z. In the
    // second case the cosine is 0.6: red is 0.5 * 0.6 * 255 = 76.5, written as 77, plus 51.
    struct Case {
        float direction[3];
        Rgba expect;
    } cases[] = {
        {{0, 0, 1}, {128 + 51, 64 + 51, 255, 0}},       // straight onto the face, plus half the ambient
        {{0, -0.8f, 0.6f}, {77 + 51, 38 + 51, 153 + 51, 0}},  // at 0.6 of full
        {{1, 0, 0}, {51, 51, 51, 0}},                     // grazing: the ambient only
        {{0, 0, -1}, {51, 51, 51, 0}},                    // from behind
    };
    const float afAmbient[3] = {0.4f, 0.4f, 0.4f};
    KitDeviceSetAmbient(afAmbient);
    for (const Case& c : cases) {
        KitDeviceLight light;
        std::memcpy(light.m_afDirection, c.direction, sizeof(c.direction));
        light.m_afColour[0] = 0.5f;
        light.m_afColour[1] = 0.25f;
        light.m_afColour[2] = 1.0f;
        ASSERT_TRUE(KitDeviceSetLights(&light, 1));
        Begin(kBlack);
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
        EXPECT_TRUE(Near(At(Shot(), 32, 32), c.expect)) << c.direction[0] << "," << c.direction[1] << "," << c.direction[2];
    }
    // Takes the light off the device again once the cases are done.
    KitDeviceSetLights(nullptr, 0);
}

TEST_F(KitRealDrawTest, FogFadesToItsColourWithTheViewDepth) {
    FacingQuad quad(nullptr);  // white, 5 units in front of the camera
    // Linear fog runs from this distance to the far plane. At depth 5 it keeps (8 - 5) / (8 - 2) =
    // 0.5 of the quad's colour.
    KitCameraSetFogDistance(m_pCamera, 2.0f);
    KitCameraSetFarClipPlane(m_pCamera, 8.0f);
    // The exponential types depend on density times depth, 0.2 * 5 = 1. Both keep e^-1, since
    // squaring 1 changes nothing, so the two cases share one figure.
    struct Case {
        uintptr_t type;
        float density;
        float keep;  // the share of the quad's own colour
    } cases[] = {{KIT_FOG_LINEAR, 1.0f, 0.5f},
                 {KIT_FOG_EXPONENTIAL, 0.2f, 0.36787944f},
                 {KIT_FOG_EXPONENTIAL2, 0.2f, 0.36787944f}};
    for (const Case& c : cases) {
        Begin(kBlack);
        KitRenderStateSet(KIT_RS_FOGENABLE, 1);
        KitRenderStateSet(KIT_RS_FOGTYPE, c.type);
        KitRenderStateSet(KIT_RS_FOGCOLOR, 0xFF00FF00u);
        // Render states are integers, so the float travels as its bit pattern; a plain conversion
        // would turn 0.2 into 0.
        KitRenderStateSet(KIT_RS_FOGDENSITY, std::bit_cast<uint32_t>(c.density));
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
        std::vector<uint8_t> pixels = Shot();
        // Rounds to the nearest byte: 0.5 gives 128 and 0.3679 gives 94. Green stays at 255
        // because the white quad and the green fog both have it in full.
        uint8_t ui8Keep = uint8_t(255 * c.keep + 0.5f);
        EXPECT_TRUE(Near(At(pixels, 32, 32), Rgba{ui8Keep, 255, ui8Keep, 0}, 3)) << "fog type " << c.type;
    }
    KitRenderStateSet(KIT_RS_FOGENABLE, 0);
}

TEST_F(KitRealDrawTest, FiltersAndAddressingFollowTheRenderStates) {
    KitRaster* pRaster = KeepTexture(TextureOf(2, 2, {kRed, kGreen, kRed, kGreen}));
    // Across the screen u runs from -1 to 2: u = -1 + 3x / 64 at the centre of column x.
    const int aiColumns[6] = {6, 18, 26, 38, 46, 58};
    // Column 6 has u of about -0.70. Wrapping makes that 0.30, red; mirroring makes it 0.70,
    // green; clamping holds it at the red edge; border shows blue.
    struct Case {
        uintptr_t address;
        Rgba expect[6];
    } cases[] = {
        {KIT_ADDRESS_WRAP, {kRed, kGreen, kRed, kGreen, kRed, kGreen}},
        {KIT_ADDRESS_CLAMP, {kRed, kRed, kRed, kGreen, kGreen, kGreen}},
        {KIT_ADDRESS_MIRROR, {kGreen, kRed, kRed, kGreen, kGreen, kRed}},
        {KIT_ADDRESS_BORDER, {kBlue, kBlue, kRed, kGreen, kBlue, kBlue}},
    };
    for (const Case& c : cases) {
        Begin(kBlack);
        KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pRaster));
        KitRenderStateSet(KIT_RS_TEXTUREFILTER, KIT_FILTER_NEAREST);
        KitRenderStateSet(KIT_RS_TEXTUREADDRESS, c.address);
        // Set in each case, though only border addressing should let this blue show.
        KitRenderStateSet(KIT_RS_BORDERCOLOR, 0xFF0000FFu);
        KitIm2DVertex aQuad[4];
        // u runs from -1 to 2, so the texture's own range covers the middle third and the
        // addressing mode decides the thirds on either side.
        ScreenRect(aQuad, 0, 0, kSize, kSize, kWhite, -1, 0, 2, 1);
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
        std::vector<uint8_t> pixels = Shot();
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(Near(At(pixels, aiColumns[i], 32), c.expect[i])) << "address " << c.address << " column " << aiColumns[i];
    }
    // Between the two texels, linear filtering mixes them and nearest picks one.
    for (uintptr_t filter : {uintptr_t(KIT_FILTER_NEAREST), uintptr_t(KIT_FILTER_LINEAR)}) {
        Begin(kBlack);
        KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pRaster));
        KitRenderStateSet(KIT_RS_TEXTUREFILTER, filter);
        KitRenderStateSet(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
        KitIm2DVertex aQuad[4];
        ScreenRect(aQuad, 0, 0, kSize, kSize, kWhite);
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
        // Column 31 has u of about 0.49, just left of the seam: nearest picks pure red, while
        // linear mixes red and green almost half and half.
        Rgba middle = At(Shot(), 31, 32);
        // The wide band accepts a device's own filter precision and still rejects a pure texel,
        // whose channels are 0 or 255.
        bool bMixed = middle.r > 60 && middle.r < 200 && middle.g > 60 && middle.g < 200;
        EXPECT_EQ(bMixed, filter == KIT_FILTER_LINEAR) << int(middle.r) << "," << int(middle.g);
    }
}

TEST_F(KitRealDrawTest, ACameraTextureDrawsIntoItsTargetAndShowsAsATexture) {
    // Half the window's side, so the target's size cannot be mistaken for the window's when it is
    // drawn or copied.
    KitRaster* pTarget = KeepTexture(KitRasterCreateTyped(32, 32, 32, KIT_RASTER_TYPE_CAMERA_TEXTURE));
    KitCamera* pCamera = KitCameraCreate();
    KitCameraSetRaster(pCamera, pTarget);
    const uint8_t aClear[4] = {0, 0, 0, 255};
    ASSERT_TRUE(KitCameraClear(pCamera, aClear, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
    ASSERT_TRUE(KitCameraBeginUpdate(pCamera));
    KitIm2DVertex aTop[4], aBottom[4];
    // Coordinates are in the target's pixels. Red across the top, green at the lower left and
    // black at the lower right form a picture that changes if it is flipped either way.
    ScreenRect(aTop, 0, 0, 32, 16, kRed);
    ScreenRect(aBottom, 0, 16, 16, 32, kGreen);
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aTop, 4));
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aBottom, 4));
    // The target's update ends before the window camera begins its own and samples the raster.
    KitCameraEndUpdate(pCamera);
    // Drawn as a texture over the whole window, the picture keeps its way up.
    Begin(kGrey);
    KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pTarget));
    KitRenderStateSet(KIT_RS_TEXTUREFILTER, KIT_FILTER_NEAREST);
    KitIm2DVertex aQuad[4];
    ScreenRect(aQuad, 0, 0, kSize, kSize, kWhite);
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
    std::vector<uint8_t> pixels = Shot();
    EXPECT_TRUE(Near(At(pixels, 10, 10), kRed));
    EXPECT_TRUE(Near(At(pixels, 50, 10), kRed));
    EXPECT_TRUE(Near(At(pixels, 10, 50), kGreen));
    EXPECT_TRUE(Near(At(pixels, 50, 50), kBlack));
    // Copied into the window's lower right quarter, the same.
    Begin(kGrey);
    // The copy is made outside a camera update, so the one opened by Begin is ended first; here
    // Begin serves only for its grey clear.
    KitCameraEndUpdate(m_pCamera);
    // Left, top, width and height, all 32. Window pixel (40, 36) is therefore target pixel (8, 4),
    // red, and (36, 60) is (4, 28), green.
    const int32_t aRect[4] = {32, 32, 32, 32};
    ASSERT_TRUE(KitRasterRenderRaster(m_pRaster, pTarget, aRect));
    ASSERT_TRUE(KitCameraShowRaster(m_pCamera, m_pWindow, 0));
    std::vector<uint8_t> copied(kSize * kSize * 4);
    ASSERT_TRUE(m_Gpu.ReadPixels(0, 0, kSize, kSize, copied.data()));
    EXPECT_TRUE(Near(At(copied, 10, 10), kGrey));
    EXPECT_TRUE(Near(At(copied, 40, 36), kRed));
    EXPECT_TRUE(Near(At(copied, 36, 60), kGreen));
    EXPECT_TRUE(Near(At(copied, 60, 60), kBlack));
    // Only the camera goes here; its raster was registered with KeepTexture and waits for
    // TearDown.
    KitCameraDestroy(pCamera);
}

// A camera texture below 32 bits keeps colour only: the alpha cleared or blended into it
// is dropped, and it draws as opaque; a 32-bit one keeps its alpha.
TEST_F(KitRealDrawTest, ACameraTextureBelow32BitsDrawsOpaqueWhateverAlphaWentIn) {
    for (uint32_t ui32Depth : {24u, 32u}) {
        KitRaster* pTarget = KeepTexture(KitRasterCreateTyped(16, 16, ui32Depth, KIT_RASTER_TYPE_CAMERA_TEXTURE));
        KitCamera* pCamera = KitCameraCreate();
        KitCameraSetRaster(pCamera, pTarget);
        // Red with an alpha of 0: invisible when blended if the alpha is kept, solid if it is
        // dropped.
        const uint8_t aClear[4] = {255, 0, 0, 0};
        ASSERT_TRUE(KitCameraClear(pCamera, aClear, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
        // The clear alone fills the target, with no update begun. The raster outlives this camera
        // and is sampled below.
        KitCameraDestroy(pCamera);
        Begin(kBlue);
        KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 1);
        KitRenderStateSet(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
        KitRenderStateSet(KIT_RS_DESTBLEND, KIT_BLEND_INVSRCALPHA);
        KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pTarget));
        KitIm2DVertex aQuad[4];
        ScreenRect(aQuad, 0, 0, kSize, kSize, kWhite);
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aQuad, 4));
        KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
        KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 0);
        // At 24 bits the texture reads as opaque and covers the blue with red; at 32 bits its
        // alpha of 0 leaves the blue untouched.
        EXPECT_TRUE(Near(At(Shot(), 32, 32), ui32Depth == 24 ? kRed : kBlue)) << ui32Depth << " bits";
    }
}

// Same set-up as its base, but kept active under ThreadSanitizer because its test starts threads
// itself.
class KitRealThreadTest : public KitRealDrawTest {
protected:
    bool StartsThreads() const override { return true; }
};

// The "Loading" thread's hand-over: the main thread lets the context go, the other thread
// takes it, draws and presents, and gives it back.
TEST_F(KitRealThreadTest, AnotherThreadDrawsOnceTheContextIsHandedOver) {
    // Written by the other threads and read only after join, which orders the accesses without a
    // lock.
    bool bRefusedWhileHeld = false, bDrew = false;
    // While the main thread holds the context, another thread can neither take it nor begin an
    // update. The second call is tried only if the first was refused, as it should be.
    std::thread([&] { bRefusedWhileHeld = !KitEngineMakeContextCurrent() && !KitCameraBeginUpdate(m_pCamera); }).join();
    EXPECT_TRUE(bRefusedWhileHeld);
    KitEngineReleaseContext();
    std::thread([&] {
        // Leaving early keeps bDrew false, so a failed hand-over shows up in the check after the
        // join.
        if (!KitEngineMakeContextCurrent()) return;
        const uint8_t aRed[4] = {255, 0, 0, 255};
        bDrew = KitCameraClear(m_pCamera, aRed, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z) &&
                KitCameraShowRaster(m_pCamera, m_pWindow, 0);
        // The thread must let go before it ends, or the main thread could not take the context
        // back.
        KitEngineReleaseContext();
    }).join();
    EXPECT_TRUE(bDrew);
    // The main thread needs the context again both for the read below and for TearDown's destroy
    // calls.
    ASSERT_TRUE(KitEngineMakeContextCurrent());
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    ASSERT_TRUE(m_Gpu.ReadPixels(0, 0, kSize, kSize, pixels.data()));
    EXPECT_TRUE(Near(At(pixels, 32, 32), kRed));
}

TEST_F(KitRealDrawTest, UnchangedStateIsNotSentAgain) {
    FacingQuad quad(TextureOf(2, 2, {kRed, kGreen, kBlue, kWhite}));
    Begin(kGrey);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    // The first draw has sent all the state it needs, so this count is the baseline for the draws
    // below.
    uint64_t ui64After = m_Gpu.StateChanges();
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(m_Gpu.StateChanges(), ui64After) << "the same draw again sends nothing new";
    quad.Material()->m_aui8Colour[0] = 10;
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(m_Gpu.StateChanges(), ui64After) << "an unlit, unmodulated geometry ignores its colour";
    // This state does reach the device, so the next draw raises the count by exactly one, which
    // also shows that the counter is live.
    KitRenderStateSet(KIT_RS_ZWRITEENABLE, 0);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(m_Gpu.StateChanges(), ui64After + 1) << "one depth mask";
    KitRenderStateSet(KIT_RS_ZWRITEENABLE, 1);
    // Called only to end the update and present; the picture itself is not checked.
    Shot();
}

// A scene with lighting, vertex colours, fog and screen quads, kept as a golden picture.
TEST_F(KitRealDrawTest, ASceneMatchesItsGoldenPicture) {
    FacingQuad lit(TextureOf(2, 2, {kWhite, kGreen, kBlue, kRed}), KIT_GEOMETRY_LIGHT | KIT_GEOMETRY_NORMALS, 0x1102);
    uint8_t aColour[4] = {255, 200, 120, 255};
    std::memcpy(lit.Material()->m_aui8Colour, aColour, 4);
    // Times the scene's ambient this gives 0.8 * 0.9 = 0.72 for red. The test sets no directional
    // light.
    lit.Material()->m_fAmbient = 0.8f;
    // +x is drawn on the left, so this quad moves left and the far one, at x = -1, moves right.
    lit.m_pFrame->m_Modelling.m_afPos[0] = 0.8f;
    KitFrameUpdateObjects(lit.m_pFrame);
    FacingQuad far(nullptr);
    far.m_pFrame->m_Modelling.m_afPos[0] = -1.0f;
    far.m_pFrame->m_Modelling.m_afPos[2] = 3.0f;
    KitFrameUpdateObjects(far.m_pFrame);
    const float afAmbient[3] = {0.9f, 0.8f, 0.7f};
    KitDeviceSetAmbient(afAmbient);
    // The quads lie at depths 5 and 8, both between the fog's start at 4 and the far plane at 12,
    // so both are tinted, the far one more.
    KitCameraSetFogDistance(m_pCamera, 4.0f);
    KitCameraSetFarClipPlane(m_pCamera, 12.0f);
    Begin(Rgba{20, 30, 60, 255});
    KitRenderStateSet(KIT_RS_FOGENABLE, 1);
    KitRenderStateSet(KIT_RS_FOGCOLOR, 0xFF806040u);
    ASSERT_TRUE(KitAtomicRender(far.m_pAtomic));
    ASSERT_TRUE(KitAtomicRender(lit.m_pAtomic));
    // Fog ends here so that the screen-space fan keeps its own colours.
    KitRenderStateSet(KIT_RS_FOGENABLE, 0);
    // A gradient fan over the lower band, blended.
    KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 1);
    // The fan is an overlay and must not be hidden by the depth the quads left behind.
    KitRenderStateSet(KIT_RS_ZTESTENABLE, 0);
    // From the centre to the left and then the right upper corner the fan turns clockwise on
    // screen, which back-face culling would drop.
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
    const KitIm2DVertex aFan[5] = {{32, 56, 0, 1, {255, 255, 255, 200}, 0, 0},
                                   {0, 48, 0, 1, {255, 0, 0, 100}, 0, 0},
                                   {64, 48, 0, 1, {0, 0, 255, 100}, 0, 0},
                                   {64, 64, 0, 1, {0, 255, 0, 255}, 0, 0},
                                   {0, 64, 0, 1, {255, 255, 0, 255}, 0, 0}};
    // Vertex 0 is the hub. Repeating index 1 at the end closes the ring, so six indices make four
    // triangles: 0-1-2, 0-2-3, 0-3-4 and 0-4-1.
    const uint16_t aIndices[6] = {0, 1, 2, 3, 4, 1};
    ASSERT_TRUE(KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRIFAN, aFan, 5, aIndices, 6));
    KitRenderStateSet(KIT_RS_ZTESTENABLE, 1);
    KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 0);
    std::vector<uint8_t> pixels = Shot();
    // The pixels go in as Shot returns them, bottom row first, so the stored picture has to use
    // the same row order.
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", kSize, kSize, pixels.data(), 2));
}

}  // namespace
