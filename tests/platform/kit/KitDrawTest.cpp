// Kit drawing on the null GPU: cameras, render states, immediate mode, atomics and the
// device copies of rasters and geometries, as the GPU receives them.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"
#include "KitTestQuad.h"

namespace {

using platform::GpuTextureFormat;

// The fixture resets the platform around its tests, so counts start from zero and can be compared
// with plain numbers, such as two draws for a quad.
platform::NullGpu& DrawGpu() { return platform::NullPlatform::Get().gpu; }

// A quad of two triangles, one material each; the second material textured.
struct Quad : KitTestQuad {
    // Runs round the square from the bottom left, so the two triangles share the diagonal from
    // corner 0 to corner 2.
    static constexpr float kPositions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Three corner indices, then the material's index. Different materials put the triangles in
    // separate meshes, so a quad takes two draws, and the last draw state is that of material 1.
    static constexpr KitTriangle kTriangles[2] = {{{0, 1, 2}, 0}, {{0, 2, 3}, 1}};

    explicit Quad(uint32_t a_ui32Format, KitRaster* a_pRaster = nullptr)
        : KitTestQuad(a_ui32Format, kPositions, kUv, kTriangles, 2) {
        uint8_t aColour[4] = {255, 128, 0, 200};
        // Only the first material is coloured. The second stays white, so a test can tell from the
        // colour which of the two was drawn last.
        std::memcpy(Material(0)->m_aui8Colour, aColour, 4);
        if (a_pRaster) Texture(1, a_pRaster, 0x3301);  // nearest, clamp both ways
    }
};

KitRaster* Dxt1Raster() {
    KitRaster* pRaster = KitRasterCreate(8, 8, 16, KIT_RASTER_565, KIT_D3D_DXT1, KIT_RASTER_COMPRESSED, 1);
    KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
    // The multiplier is odd, so the bytes do not repeat within 256 of them (11, 48, 85 and so on),
    // and a shifted or partial copy would not compare equal.
    for (uint32_t i = 0; i < pLevel->m_ui32Size; ++i) pLevel->m_pPixels[i] = uint8_t(i * 37 + 11);
    return pRaster;
}

class KitDrawTest : public testing::Test {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        // After the reset, which would undo it, and before the engine opens and starts on this
        // GPU. A test can change m_GpuCaps and run SetUp again to get another device.
        DrawGpu().m_Caps = m_GpuCaps;
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        // The address of an int stands for the window; the null platform needs no real one.
        ASSERT_TRUE(KitEngineOpen(&m_iWindow));
        ASSERT_TRUE(KitEngineStart());
        m_pRaster = KitRasterCreateTyped(640, 480, 32, KIT_RASTER_TYPE_CAMERA);
        m_pZRaster = KitRasterCreateTyped(640, 480, 0, KIT_RASTER_TYPE_ZBUFFER);
        m_pCamera = KitCameraCreate();
        m_pFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
    }
    void TearDown() override {
        // Called whether or not the test ended its update, so that no camera is current when it is
        // destroyed.
        KitCameraEndUpdate(m_pCamera);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pFrame);
        // Expecting success here also catches a test that leaves a sub-raster behind, since a
        // parent with sub-rasters refuses to go.
        EXPECT_TRUE(KitRasterDestroy(m_pRaster));
        EXPECT_TRUE(KitRasterDestroy(m_pZRaster));
        // Stop, close and term undo start, open and init in the opposite order, after the rasters
        // are gone.
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        platform::NullPlatform::Reset();
    }

    // Kept in the fixture and not in the GPU, so the choice survives the platform's reset.
    platform::GpuCaps m_GpuCaps = platform::NullGpu::DefaultCaps();
    int m_iWindow = 0;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
};

TEST_F(KitDrawTest, ACameraBeginsOnlyWithARasterTheContextAndNoOtherCameraCurrent) {
    KitCamera* pOther = KitCameraCreate();
    EXPECT_EQ(KitCameraBeginUpdate(pOther), nullptr) << "no raster";
    // Both cameras share the fixture's raster from here on, so the later refusal is due to the
    // other camera being current and not to a missing raster.
    KitCameraSetRaster(pOther, m_pRaster);
    KitEngineReleaseContext();
    EXPECT_EQ(KitCameraBeginUpdate(m_pCamera), nullptr) << "no context";
    ASSERT_TRUE(KitEngineMakeContextCurrent());
    ASSERT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera);
    EXPECT_EQ(KitCameraGetCurrent(), m_pCamera);
    EXPECT_EQ(KitCameraBeginUpdate(pOther), nullptr) << "another camera is current";
    KitCameraEndUpdate(m_pCamera);
    EXPECT_EQ(KitCameraGetCurrent(), nullptr);
    EXPECT_EQ(KitCameraBeginUpdate(pOther), pOther);
    // Destroyed in the middle of its update on purpose; a current camera left pointing at it would
    // dangle.
    KitCameraDestroy(pOther);
    EXPECT_EQ(KitCameraGetCurrent(), nullptr) << "a destroyed camera stops being current";
}

TEST_F(KitDrawTest, ClearsReachTheCamerasRectangle) {
    KitRaster* pSub = KitRasterCreateSub(m_pRaster, 10, 20, 100, 50);
    ASSERT_NE(pSub, nullptr);
    // 600 + 100 passes the parent's width of 640.
    EXPECT_EQ(KitRasterCreateSub(m_pRaster, 600, 0, 100, 10), nullptr) << "leaves the parent";
    EXPECT_FALSE(KitRasterDestroy(m_pRaster)) << "a parent goes after its sub-rasters";
    KitCameraSetRaster(m_pCamera, pSub);
    const uint8_t aColour[4] = {1, 2, 3, 4};
    // Both flags reach the GPU in one clear, and the viewport it leaves is the sub-raster's place
    // within its parent, as x, y, width and height.
    ASSERT_TRUE(KitCameraClear(m_pCamera, aColour, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
    EXPECT_EQ(DrawGpu().m_ui32LastClearFlags, platform::GPU_CLEAR_COLOUR | platform::GPU_CLEAR_DEPTH);
    EXPECT_EQ(DrawGpu().m_LastClear.b, 3);
    const int32_t aExpected[4] = {10, 20, 100, 50};
    EXPECT_TRUE(std::equal(aExpected, aExpected + 4, DrawGpu().m_aViewport));
    ASSERT_TRUE(KitCameraClear(m_pCamera, aColour, KIT_CAMERA_CLEAR_Z));
    EXPECT_EQ(DrawGpu().m_ui32LastClearFlags, platform::GPU_CLEAR_DEPTH);
    // The camera goes back to the parent first, so it does not hold the sub-raster when that is
    // destroyed.
    KitCameraSetRaster(m_pCamera, m_pRaster);
    EXPECT_TRUE(KitRasterDestroy(pSub));
    KitEngineReleaseContext();
    EXPECT_FALSE(KitCameraClear(m_pCamera, aColour, KIT_CAMERA_CLEAR_Z));
    // Without the context back, TearDown would run in a state other tests do not leave it in.
    EXPECT_TRUE(KitEngineMakeContextCurrent());
}

TEST_F(KitDrawTest, RenderStatesRefuseValuesOutOfRange) {
    // Most states come in pairs, with an accepted value and one just outside the range.
    // KIT_BLEND_ZERO is accepted and a plain 0 refused, so blend values do not start at 0, whereas
    // a cull mode of 0 is taken. Fog densities are passed as the bits of a float.
    struct Case {
        EKitRenderState state;
        uintptr_t value;
        bool accepted;
    } cases[] = {
        {KIT_RS_SRCBLEND, KIT_BLEND_ZERO, true},        {KIT_RS_SRCBLEND, 0, false},
        {KIT_RS_DESTBLEND, KIT_BLEND_INVDESTCOLOR, true}, {KIT_RS_DESTBLEND, 11, false},
        {KIT_RS_CULLMODE, 0, true},                     {KIT_RS_CULLMODE, 4, false},
        {KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS, true}, {KIT_RS_ALPHATESTFUNCTION, 9, false},
        {KIT_RS_ALPHATESTFUNCTIONREF, 255, true},       {KIT_RS_ALPHATESTFUNCTIONREF, 256, false},
        {KIT_RS_TEXTUREFILTER, 6, true},                {KIT_RS_TEXTUREFILTER, 7, false},
        {KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_BORDER, true}, {KIT_RS_TEXTUREADDRESSU, 0, false},
        {KIT_RS_FOGTYPE, KIT_FOG_EXPONENTIAL2, true},   {KIT_RS_FOGTYPE, 4, false},
        {KIT_RS_ZTESTENABLE, 1, true},                  {KIT_RS_ZTESTENABLE, 2, false},
        {KIT_RS_FOGDENSITY, std::bit_cast<uint32_t>(0.5f), true},
        {KIT_RS_FOGDENSITY, std::bit_cast<uint32_t>(-1.0f), false},
        {EKitRenderState(KIT_RS_COUNT), 0, false},
    };
    for (const Case& c : cases) {
        // Read first, so that a refused value can be shown to have changed nothing. For the last
        // case this also reads a state past the end of the list.
        uintptr_t before = KitRenderStateGet(c.state);
        EXPECT_EQ(KitRenderStateSet(c.state, c.value), c.accepted) << c.state << " = " << c.value;
        if (c.accepted)
            EXPECT_EQ(KitRenderStateGet(c.state), c.value) << c.state;
        else
            EXPECT_EQ(KitRenderStateGet(c.state), before) << c.state;
    }
    // The address state without a direction sets U and V together. The refused 0 for U alone came
    // later and did not disturb V.
    EXPECT_EQ(KitRenderStateGet(KIT_RS_TEXTUREADDRESSV), uintptr_t(KIT_ADDRESS_BORDER)) << "both ways";
    EXPECT_TRUE(KitDeviceRenderStateSet(KIT_D3DRS_FILLMODE, 2));
    // Refusals at the device level: a fill mode past the range, a comparison of 0 and an unknown
    // state number. The final read shows that the accepted 2 outlived them.
    EXPECT_FALSE(KitDeviceRenderStateSet(KIT_D3DRS_FILLMODE, 4));
    EXPECT_FALSE(KitDeviceRenderStateSet(KIT_D3DRS_ZFUNC, 0));
    EXPECT_FALSE(KitDeviceRenderStateSet(99, 1));
    EXPECT_EQ(KitDeviceRenderStateGet(KIT_D3DRS_FILLMODE), 2u);
}

TEST_F(KitDrawTest, NumberedStatesAreKeptAsSetUntilAReset) {
    // The last number allowed is kKitNumberedStates - 1. Past it a set is refused and a get
    // answers 0, even for UINT32_MAX.
    struct Case {
        uint32_t number;
        uintptr_t value;
        bool accepted;
    } cases[] = {{0, 5, true}, {20, 1, true}, {kKitNumberedStates - 1, 0xABCD, true},
                 {kKitNumberedStates, 1, false}, {UINT32_MAX, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(KitRenderStateGetNumbered(c.number), 0u) << "nothing set since the start: " << c.number;
        EXPECT_EQ(KitRenderStateSetNumbered(c.number, c.value), c.accepted) << c.number;
        EXPECT_EQ(KitRenderStateGetNumbered(c.number), c.accepted ? c.value : 0u) << c.number;
    }
    const uintptr_t uCull = KitRenderStateGet(KIT_RS_CULLMODE);
    // Uses the number that the cull mode has among the kit's own states, to show that the two are
    // stored apart.
    EXPECT_TRUE(KitRenderStateSetNumbered(uint32_t(KIT_RS_CULLMODE), KIT_CULL_FRONT));
    EXPECT_EQ(KitRenderStateGet(KIT_RS_CULLMODE), uCull) << "a number names no state of the kit's own";
    KitRenderStateReset();
    for (const Case& c : cases) EXPECT_EQ(KitRenderStateGetNumbered(c.number), 0u) << c.number;
}

TEST_F(KitDrawTest, AlphaBlendingFollowsVertexAlphaAndTheRastersAlpha) {
    KitRaster* pOpaque = KitRasterCreateTyped(4, 4, 32, KIT_RASTER_TYPE_TEXTURE | KIT_RASTER_888);
    KitRaster* pAlpha = KitRasterCreateTyped(4, 4, 32, KIT_RASTER_TYPE_TEXTURE | KIT_RASTER_8888);
    ASSERT_NE(pOpaque, nullptr);
    ASSERT_NE(pAlpha, nullptr);
    // The order matters, as the states carry over from step to step. Vertex alpha is switched off
    // second, so that the texture alone decides in the last two: a raster with alpha turns
    // blending on, one without turns it off.
    struct Step {
        EKitRenderState state;
        uintptr_t value;
        uint32_t blend;
    } steps[] = {
        {KIT_RS_VERTEXALPHAENABLE, 1, 1},
        {KIT_RS_VERTEXALPHAENABLE, 0, 0},
        {KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pAlpha), 1},
        {KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pOpaque), 0},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(KitRenderStateSet(step.state, step.value));
        // Blending is not set by any step; the kit works it out from the vertex alpha switch and
        // the texture.
        EXPECT_EQ(KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE), step.blend);
    }
    // The device state set past the kit holds until the kit's own states change it.
    EXPECT_TRUE(KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, 1));
    EXPECT_EQ(KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE), 1u);
    // The state holds the raster's address, so it is cleared before the rasters are destroyed.
    KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
    KitRasterDestroy(pOpaque);
    KitRasterDestroy(pAlpha);
}

TEST_F(KitDrawTest, TheRenderStatesReachTheGpuWithEveryDraw) {
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    const KitIm2DVertex aVertices[3] = {{0, 0, 0, 1, {255, 0, 0, 255}, 0, 0},
                                        {10, 0, 0, 1, {0, 255, 0, 255}, 1, 0},
                                        {0, 10, 0, 1, {0, 0, 255, 255}, 0, 1}};
    // Both 0 and KIT_CULL_NONE mean no culling. A draw follows each change because the GPU's
    // record of the state is that of the last draw.
    struct Case {
        uintptr_t cull;
        platform::GpuCull expect;
    } culls[] = {{0, platform::GpuCull::None},
                 {KIT_CULL_NONE, platform::GpuCull::None},
                 {KIT_CULL_BACK, platform::GpuCull::Back},
                 {KIT_CULL_FRONT, platform::GpuCull::Front}};
    for (const Case& c : culls) {
        ASSERT_TRUE(KitRenderStateSet(KIT_RS_CULLMODE, c.cull));
        ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aVertices, 3));
        EXPECT_EQ(DrawGpu().m_LastState.cull, c.expect) << "cull mode " << c.cull;
    }
    KitRenderStateSet(KIT_RS_SRCBLEND, KIT_BLEND_ONE);
    KitRenderStateSet(KIT_RS_DESTBLEND, KIT_BLEND_INVSRCCOLOR);
    KitRenderStateSet(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_GREATER);
    KitRenderStateSet(KIT_RS_ALPHATESTFUNCTIONREF, 200);
    KitRenderStateSet(KIT_RS_SHADEMODE, KIT_SHADE_FLAT);
    KitRenderStateSet(KIT_RS_FOGENABLE, 1);
    KitRenderStateSet(KIT_RS_FOGTYPE, KIT_FOG_EXPONENTIAL);
    // The bytes are alpha, red, green and blue from the top, which is why red is expected as 0x10
    // and blue as 0x30 further down.
    KitRenderStateSet(KIT_RS_FOGCOLOR, 0xFF102030u);
    KitRenderStateSet(KIT_RS_FOGDENSITY, std::bit_cast<uint32_t>(0.25f));
    KitDeviceRenderStateSet(KIT_D3DRS_ZFUNC, KIT_CMP_GREATEREQUAL);
    KitDeviceRenderStateSet(KIT_D3DRS_FILLMODE, 2);
    // The states above are only collected; this draw hands them all over at once.
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRIFAN, aVertices, 3));
    // A reference to the GPU's record, not a copy: the 3D draw further down overwrites what it
    // shows.
    const platform::GpuState& s = DrawGpu().m_LastState;
    EXPECT_EQ(s.srcBlend, platform::GpuBlend::One);
    EXPECT_EQ(s.dstBlend, platform::GpuBlend::InvSrcColor);
    EXPECT_EQ(s.alphaFunc, platform::GpuCompare::Greater);
    EXPECT_EQ(s.alphaRef, 200);
    EXPECT_EQ(s.shade, platform::GpuShade::Flat);
    EXPECT_EQ(s.depthFunc, platform::GpuCompare::GreaterEqual);
    EXPECT_EQ(s.fill, platform::GpuFill::Wire);
    EXPECT_TRUE(s.layout.screenSpace);
    EXPECT_FALSE(s.fog) << "screen vertices take no fog";
    EXPECT_EQ(DrawGpu().m_LastCall.primitive, platform::GpuPrimitive::TriangleFan);
    // The same states on a 3D draw keep the fog, its colour and its range.
    KitCameraSetFogDistance(m_pCamera, 3);
    KitCameraSetFarClipPlane(m_pCamera, 30);
    const KitIm3DVertex aVertex3D[3] = {};
    // All the vertices are zero, as just the state of the draw is looked at. Transform has to come
    // before the render call, and KitIm3DEnd closes the pair.
    ASSERT_TRUE(KitIm3DTransform(aVertex3D, 3, nullptr, 0));
    ASSERT_TRUE(KitIm3DRenderPrimitive(KIT_PRIM_TRILIST));
    KitIm3DEnd();
    EXPECT_TRUE(DrawGpu().m_LastState.fog);
    EXPECT_EQ(DrawGpu().m_LastState.fogType, platform::GpuFog::Exp);
    EXPECT_EQ(DrawGpu().m_LastState.fogColour.r, 0x10);
    EXPECT_EQ(DrawGpu().m_LastState.fogColour.b, 0x30);
    EXPECT_EQ(DrawGpu().m_LastState.fogDensity, 0.25f);
    EXPECT_EQ(DrawGpu().m_LastState.fogStart, 3.0f);
    EXPECT_EQ(DrawGpu().m_LastState.fogEnd, 30.0f);
    EXPECT_FALSE(DrawGpu().m_LastState.layout.screenSpace);
}

TEST_F(KitDrawTest, ImmediateVerticesReachTheGpuAndBadCallsAreRefused) {
    const KitIm2DVertex aVertices[3] = {{1, 2, 0.5f, 1, {9, 8, 7, 6}, 0.25f, 0.75f}, {}, {}};
    const uint16_t aIndices[3] = {0, 1, 2};
    // Index 3 is one past the three vertices.
    const uint16_t aBad[3] = {0, 1, 3};
    EXPECT_FALSE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aVertices, 3)) << "no camera";
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_TRUE(KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRILIST, aVertices, 3, aIndices, 3));
    // The GPU keeps the vertices as bytes, hence the sizes in bytes and the memcmp.
    ASSERT_EQ(DrawGpu().m_LastVertices.size(), sizeof(aVertices));
    EXPECT_EQ(std::memcmp(DrawGpu().m_LastVertices.data(), aVertices, sizeof(aVertices)), 0);
    EXPECT_EQ(DrawGpu().m_LastIndices, std::vector<uint16_t>(aIndices, aIndices + 3));
    // From here on each call is refused: a bad index, an unknown primitive, no vertices, and a 3D
    // draw without a transform before it. The count shows that none of them got through in part.
    int iDraws = DrawGpu().m_iDraws;
    EXPECT_FALSE(KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRILIST, aVertices, 3, aBad, 3));
    EXPECT_FALSE(KitIm2DRenderPrimitive(EKitPrimitive(7), aVertices, 3));
    EXPECT_FALSE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aVertices, 0));
    EXPECT_FALSE(KitIm3DRenderPrimitive(KIT_PRIM_TRILIST)) << "nothing transformed";
    EXPECT_EQ(DrawGpu().m_iDraws, iDraws);
    EXPECT_EQ(KitIm2DGetNearScreenZ(), 0.0f);
    EXPECT_EQ(KitIm2DGetFarScreenZ(), 1.0f);
}

TEST_F(KitDrawTest, AnAtomicIsInstancedOnceAndDrawnMeshByMeshWithItsMaterials) {
    Quad quad(KIT_GEOMETRY_MODULATE_COLOUR, Dxt1Raster());
    // Writing to the matrix directly tells the frame nothing, so the update has to be asked for
    // before the atomic's world matrix follows.
    quad.m_pFrame->m_Modelling.m_afPos[2] = 5;
    KitFrameUpdateObjects(quad.m_pFrame);
    EXPECT_EQ(KitAtomicRender(quad.m_pAtomic), nullptr) << "no camera update";
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_EQ(KitAtomicRender(quad.m_pAtomic), quad.m_pAtomic);
    // Two materials, two meshes, two draws out of one vertex buffer and one index buffer.
    EXPECT_EQ(DrawGpu().m_iDraws, 2);
    size_t buffers = DrawGpu().m_Buffers.size();
    EXPECT_EQ(buffers, 2u) << "vertices and indices";
    // The last mesh: the textured material, white, with its texture's filtering.
    const platform::GpuState& s = DrawGpu().m_LastState;
    EXPECT_NE(s.texture, 0u);
    EXPECT_EQ(s.filter, platform::GpuFilter::Nearest);
    EXPECT_EQ(s.addressU, platform::GpuAddress::Clamp);
    EXPECT_EQ(s.addressV, platform::GpuAddress::Clamp);
    // White gives 1.0; the first material's green of 128 would give about 0.5, so this also shows
    // which mesh came last.
    EXPECT_EQ(s.materialColour[1], 1.0f);
    // Element 14 is the third number of the fourth row, the z of the position set above.
    EXPECT_EQ(s.world[14], 5.0f) << "the frame's world matrix";
    EXPECT_FALSE(s.lighting);
    EXPECT_EQ(DrawGpu().m_LastCall.indexCount, 3u);
    // The second triangle's three indices follow the first's three in the shared index buffer.
    EXPECT_EQ(DrawGpu().m_LastCall.firstIndex, 3u);
    ASSERT_EQ(KitAtomicRender(quad.m_pAtomic), quad.m_pAtomic);
    EXPECT_EQ(DrawGpu().m_iDraws, 4);
    EXPECT_EQ(DrawGpu().m_Buffers.size(), buffers) << "instanced once";
    // A locked geometry does not draw; the unlock has it instanced again.
    ASSERT_TRUE(KitGeometryLock(quad.m_pGeometry, KIT_GEOMETRY_LOCK_VERTICES));
    EXPECT_EQ(KitAtomicRender(quad.m_pAtomic), nullptr);
    ASSERT_TRUE(KitGeometryUnlock(quad.m_pGeometry));
    // Unlocking frees the buffers at once; the new ones are not made until the next render.
    EXPECT_EQ(DrawGpu().m_Buffers.size(), 0u) << "the old copy is freed";
    ASSERT_EQ(KitAtomicRender(quad.m_pAtomic), quad.m_pAtomic);
    EXPECT_EQ(DrawGpu().m_Buffers.size(), buffers);
}

TEST_F(KitDrawTest, MaterialColourTintsLitOrModulatedGeometryOnly) {
    // The material's green of 128 comes through as 128 / 255, about 0.502, or as 1.0 where the
    // colour is not applied. The last case asks for light without having normals and falls back to
    // an unlit, untinted draw.
    struct Case {
        const char* name;
        uint32_t format;
        bool lit;
        float green;
    } cases[] = {
        {"unlit", 0, false, 1.0f},
        {"modulated", KIT_GEOMETRY_MODULATE_COLOUR, false, 128 / 255.0f},
        {"lit", KIT_GEOMETRY_LIGHT | KIT_GEOMETRY_NORMALS, true, 128 / 255.0f},
        {"lit without normals draws unlit", KIT_GEOMETRY_LIGHT, false, 1.0f},
    };
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    const float afAmbient[3] = {0.5f, 0.25f, 1.0f};
    KitDeviceSetAmbient(afAmbient);
    for (const Case& c : cases) {
        Quad quad(c.format);
        // Material 1, because its mesh is drawn last and its state is the one the GPU still holds.
        quad.m_pGeometry->m_Materials.m_ppMaterials[1]->m_aui8Colour[1] = 128;
        quad.m_pGeometry->m_Materials.m_ppMaterials[1]->m_fAmbient = 0.75f;
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic)) << c.name;
        EXPECT_EQ(DrawGpu().m_LastState.lighting, c.lit) << c.name;
        EXPECT_FLOAT_EQ(DrawGpu().m_LastState.materialColour[1], c.green) << c.name;
        if (c.lit) {
            EXPECT_EQ(DrawGpu().m_LastState.ambient[1], 0.25f) << c.name;
            EXPECT_EQ(DrawGpu().m_LastState.materialAmbient, 0.75f) << c.name;
            EXPECT_GE(DrawGpu().m_LastState.layout.normal, 0) << c.name;
        }
    }
}

TEST_F(KitDrawTest, DirectionalLightsReachLitDraws) {
    // One more than the device takes, so the same array serves for the refused call and for the
    // accepted one with two lights.
    KitDeviceLight aLights[kKitMaxDeviceLights + 1];
    aLights[1].m_afDirection[0] = -1;
    aLights[1].m_afColour[2] = 0.5f;
    EXPECT_FALSE(KitDeviceSetLights(aLights, kKitMaxDeviceLights + 1));
    // Null with a count is refused; null with a count of 0, further down, is the way to switch the
    // lights off.
    EXPECT_FALSE(KitDeviceSetLights(nullptr, 1));
    ASSERT_TRUE(KitDeviceSetLights(aLights, 2));
    Quad quad(KIT_GEOMETRY_LIGHT | KIT_GEOMETRY_NORMALS);
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(DrawGpu().m_LastState.lightCount, 2);
    EXPECT_EQ(DrawGpu().m_LastState.lights[1].direction[0], -1.0f);
    EXPECT_EQ(DrawGpu().m_LastState.lights[1].colour[2], 0.5f);
    // No new instancing is needed for this: the lights are read at the draw, so the same quad
    // comes out with none.
    ASSERT_TRUE(KitDeviceSetLights(nullptr, 0));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(DrawGpu().m_LastState.lightCount, 0);
}

TEST_F(KitDrawTest, NothingDrawsWithoutTheContext) {
    Quad quad(0);
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    // Released after the update has begun, so the camera is current and the missing context is the
    // only reason left to refuse.
    KitEngineReleaseContext();
    const KitIm2DVertex aVertices[3] = {};
    EXPECT_EQ(KitAtomicRender(quad.m_pAtomic), nullptr);
    EXPECT_FALSE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aVertices, 3));
    EXPECT_FALSE(KitCameraShowRaster(m_pCamera, nullptr, 0));
    EXPECT_EQ(DrawGpu().m_iDraws, 0);
    EXPECT_EQ(DrawGpu().m_iPresents, 0);
    EXPECT_TRUE(DrawGpu().m_Buffers.empty()) << "no upload either";
    ASSERT_TRUE(KitEngineMakeContextCurrent());
    EXPECT_TRUE(KitCameraShowRaster(m_pCamera, nullptr, 0));
    EXPECT_EQ(DrawGpu().m_iPresents, 1);
}

TEST_F(KitDrawTest, CompressedTexturesGoUpAsTheyAreWhereTheDeviceTakesThem) {
    for (bool bS3tc : {true, false}) {
        // The fixture is already up with the default device, so it is taken down and brought up
        // again with the changed capabilities. The quad lives inside the loop body and is gone
        // before the next round does this.
        TearDown();
        m_GpuCaps.s3tc = bS3tc;
        SetUp();
        KitRaster* pRaster = Dxt1Raster();
        Quad quad(0, pRaster);
        ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
        // Counted first, because the lookup with [] on the next line would quietly add an empty
        // texture for an unknown handle.
        ASSERT_EQ(DrawGpu().m_Textures.count(DrawGpu().m_LastState.texture), 1u);
        const platform::NullGpu::Texture& texture = DrawGpu().m_Textures[DrawGpu().m_LastState.texture];
        const KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
        if (bS3tc) {
            EXPECT_EQ(texture.format, GpuTextureFormat::DXT1);
            EXPECT_EQ(texture.data[0], std::vector<uint8_t>(pLevel->m_pPixels, pLevel->m_pPixels + pLevel->m_ui32Size));
        } else {
            EXPECT_EQ(texture.format, GpuTextureFormat::RGBA8);
            // Four bytes for each of the 8 x 8 pixels, 256 in all. Where the device lacks the
            // format, the upload has to equal the kit's own decoding.
            std::vector<uint8_t> decoded(8 * 8 * 4);
            ASSERT_TRUE(KitRasterDecodeRGBA8(pRaster, 0, 0, decoded.data()));
            EXPECT_EQ(texture.data[0], decoded);
        }
        KitCameraEndUpdate(m_pCamera);
    }
}

TEST_F(KitDrawTest, AChangedRasterGoesUpAgainAndAMipmappedOneGetsItsChain) {
    KitRaster* pRaster = KitRasterCreateTyped(8, 4, 32, KIT_RASTER_TYPE_TEXTURE | KIT_RASTER_8888 | KIT_RASTER_AUTOMIPMAP);
    ASSERT_NE(pRaster, nullptr);
    KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
    std::memset(pLevel->m_pPixels, 0x80, pLevel->m_ui32Size);
    Quad quad(0, pRaster);
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    platform::GpuTexture first = DrawGpu().m_LastState.texture;
    ASSERT_EQ(DrawGpu().m_Textures.count(first), 1u);
    // The levels are 8x4, 4x2, 2x1 and 1x1: each side is halved and stops at 1.
    EXPECT_EQ(DrawGpu().m_Textures[first].levels, 4) << "8x4 down to 1x1";
    // The smallest level is one pixel of four bytes. Averaging equal values keeps them, so 0x80
    // comes through all the way down.
    EXPECT_EQ(DrawGpu().m_Textures[first].data[3], std::vector<uint8_t>(4, 0x80));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(DrawGpu().m_LastState.texture, first) << "unchanged: no upload";
    pLevel->m_pPixels[0] = 0x10;
    // Writing to the pixels is not noticed by itself; this call makes the next draw upload them
    // again.
    KitRasterMarkChanged(pRaster);
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    EXPECT_EQ(DrawGpu().m_Textures.count(first), 0u) << "the old copy is freed";
    // Byte 0 is blue in the raster's memory, while the GPU's copy has red first, so the changed
    // byte turns up at index 2.
    EXPECT_EQ(DrawGpu().m_Textures[DrawGpu().m_LastState.texture].data[0][2], 0x10) << "red and blue swap places";
}

TEST_F(KitDrawTest, ARasterDestroyedOnAnotherThreadIsFreedAtTheNextDraw) {
    KitRaster* pRaster = Dxt1Raster();
    {
        // The second material gets a raster of its own, so two textures are up and one must remain
        // when the other goes.
        Quad quad(0, KitRasterCreateTyped(2, 2, 32, KIT_RASTER_TYPE_TEXTURE));
        KitTexture* pTexture = KitTextureCreate(pRaster);
        KitMaterialSetTexture(quad.m_pGeometry->m_Materials.m_ppMaterials[0], pTexture);
        ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
        EXPECT_EQ(DrawGpu().m_Textures.size(), 2u);
        // The material's texture goes on a loading thread.
        std::thread([&] { KitMaterialSetTexture(quad.m_pGeometry->m_Materials.m_ppMaterials[0], nullptr); }).join();
        // A device copy can be freed only with the context, so it waits here until the drawing
        // thread renders again.
        EXPECT_EQ(DrawGpu().m_Textures.size(), 2u) << "that thread had no context";
        ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
        EXPECT_EQ(DrawGpu().m_Textures.size(), 1u);
    }
}

TEST_F(KitDrawTest, DeviceCopiesOfAnEarlierStartAreMadeAgain) {
    Quad quad(0, Dxt1Raster());
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    // Stopping empties the GPU, but the raster and the geometry live on and still carry handles
    // from the earlier start.
    KitEngineStop();
    EXPECT_TRUE(DrawGpu().m_Textures.empty());
    ASSERT_TRUE(KitEngineStart());
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    ASSERT_TRUE(KitAtomicRender(quad.m_pAtomic));
    // One texture and two buffers, as after a first draw: the old handles were not trusted, and
    // nothing was made twice.
    EXPECT_EQ(DrawGpu().m_Textures.size(), 1u);
    EXPECT_EQ(DrawGpu().m_Buffers.size(), 2u);
}

TEST_F(KitDrawTest, CameraTextureRastersAreTargetsThatDrawAsTextures) {
    KitRaster* pTarget = KitRasterCreateTyped(64, 32, 32, KIT_RASTER_TYPE_CAMERA_TEXTURE);
    ASSERT_NE(pTarget, nullptr);
    KitCamera* pCamera = KitCameraCreate();
    KitCameraSetRaster(pCamera, pTarget);
    ASSERT_TRUE(KitCameraBeginUpdate(pCamera));
    EXPECT_EQ(DrawGpu().m_BoundTarget, pTarget->m_ui32DeviceTarget);
    ASSERT_EQ(DrawGpu().m_Targets.count(pTarget->m_ui32DeviceTarget), 1u);
    // The target gets a depth buffer of its own, although this camera was given no Z raster.
    EXPECT_TRUE(DrawGpu().m_Targets[pTarget->m_ui32DeviceTarget].depth);
    KitCameraEndUpdate(pCamera);
    ASSERT_TRUE(KitCameraBeginUpdate(m_pCamera));
    EXPECT_EQ(DrawGpu().m_BoundTarget, 0u) << "the camera raster is the window";
    // The state takes the raster's address as a number, so the raster must outlive the state; it
    // is cleared below before the raster is destroyed.
    ASSERT_TRUE(KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(pTarget)));
    const KitIm2DVertex aVertices[3] = {};
    ASSERT_TRUE(KitIm2DRenderPrimitive(KIT_PRIM_TRILIST, aVertices, 3));
    // Drawn straight from the target's colour texture, with no copy uploaded in between.
    EXPECT_EQ(DrawGpu().m_LastState.texture, DrawGpu().m_Targets[pTarget->m_ui32DeviceTarget].colour);
    const int32_t aRect[4] = {0, 0, 32, 16};
    // Copying a raster into another is counted as a blit and not as a draw.
    EXPECT_TRUE(KitRasterRenderRaster(m_pRaster, pTarget, aRect));
    EXPECT_EQ(DrawGpu().m_iBlits, 1);
    KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
    KitCameraDestroy(pCamera);
    EXPECT_TRUE(KitRasterDestroy(pTarget));
    // Destroying the raster frees its target at once, as this thread holds the context.
    EXPECT_TRUE(DrawGpu().m_Targets.empty());
}

}  // namespace
