// The lens flare (projection, placement, colours and fading of its sprites) and the
// post-rendering chain (down-sampling, blur, glow and the renderable between them) on the
// null platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderList.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "graphics/GraphicsFixture.h"
#include "PostFxFixture.h"
#include "graphics/SceneTestSupport.h"

namespace flaretest {

using scenetest::LoadRecord;
using scenetest::RecordingLists;
using postfxtest::Bytes;
using scenetest::TestTimer;

// Checks the lens flare and the post-rendering chain by drawing them on the null platform and
// reading back what the last draw call left in its GPU record: draw count, vertices, indices and
// blend state. Records are built from specs, turned into bytes and loaded through the resolver,
// then the loaded objects are updated or drawn. Loading, AfterLoad, attaching the data records and
// drawing have to come in that order, because a load clears the data pointers. This fixture adds a
// user of the off-screen rasters and the drawing helpers, and PostRendering builds on it with a
// fully loaded effect.
class Flares : public postfxtest::PostFxFixture {
protected:
    // The base goes first, since it puts the graphics manager in the directory. The user
    // registered here needs no counterpart in this class: the base TearDown unregisters users
    // until none is left.
    void SetUp() override {
        PostFxFixture::SetUp();
        // A user of the off-screen rasters, as a level's p-buffer is.
        offscreen::RegisterUser();
    }
    // The texture is 4 texels wide: its half texel is 0.125.
    static KitIm2DVertex LastVertex(int a_i) {
        // The null GPU keeps the vertices of the last draw as raw bytes, so the index is scaled by
        // the vertex size and the bytes are copied out instead of being read through a cast
        // pointer. Only the last draw can be inspected, and a_i must lie below its vertex count.
        KitIm2DVertex vertex;
        std::memcpy(&vertex, Null().gpu.m_LastVertices.data() + a_i * sizeof(KitIm2DVertex), sizeof(vertex));
        return vertex;
    }
    // The effect drawn inside the main camera's update, as the post pass draws it.
    void DrawInMainCamera(CRendable* a_pEffect, CKTimer* a_pFrame = nullptr) {
        // A failed assertion here leaves only this helper, not the calling test, so nothing is
        // drawn and the caller's own checks still run.
        ASSERT_NE(KitCameraBeginUpdate(g_pMainCamera), nullptr);
        a_pEffect->Draw(a_pFrame);
        // An effect may switch to other cameras for its off-screen work, but has to make the main
        // camera current again before it returns. Otherwise the end of the update below would not
        // match the camera that is open.
        EXPECT_EQ(KitCameraGetCurrent(), g_pMainCamera) << "the main camera's update goes on after the effect";
        KitCameraEndUpdate(g_pMainCamera);
    }
};

// ---------------------------------------------------------------- lens flare

TEST_F(Flares, FlareDataFillsItsElementsFromTheEndAndTakesTheTexture) {
    CLensFlareData data;
    testdata::LensFlareDataSpec spec;
    spec.du = 0.5f;
    // Three elements with distinct positions show the order of filling: the stream's first, 0.1,
    // must land at index 2 and its last, 0.3, at index 0. The flags 0x8 and 0x10 select growing
    // and shrinking, and the middle element stays at index 1 either way.
    spec.elements = {{0.1f, 1.0f, 0, 0, {1, 2, 3, 4}, 0}, {0.2f, 2.0f, 0, 0, {5, 6, 7, 8}, 0x8}, {0.3f, 3.0f, 0, 0, {}, 0x10}};
    spec.position = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::LensFlareDataRecord(spec)), &m_Resolver)) << Refusal();
    ASSERT_EQ(data.m_ui8ElementCount, 3);
    EXPECT_FLOAT_EQ(data.m_pElements[2].m_fPosition, 0.1f);
    EXPECT_FLOAT_EQ(data.m_pElements[0].m_fPosition, 0.3f);
    EXPECT_EQ(data.m_pElements[1].GetSizeMode(), CLensFlareData::kSizeGrows);
    EXPECT_EQ(data.m_pElements[0].GetSizeMode(), CLensFlareData::kSizeShrinks);
    EXPECT_EQ(data.m_pElements[2].m_aui8Colour[3], 4);
    EXPECT_FLOAT_EQ(data.m_fDu, 0.5f);
    EXPECT_FLOAT_EQ(data.m_afPosition[2], 3.0f);
    EXPECT_EQ(data.m_pTexture, m_Resolver.m_pTexture);
    // Counted after the load, when the data already holds the reference the resolver added for it.
    // Release must give back exactly that one and leave the fixture's own, which its TearDown
    // destroys.
    const int32_t i32Refs = KitTextureRefCount(m_Resolver.m_pTexture);
    data.Release();
    EXPECT_EQ(KitTextureRefCount(m_Resolver.m_pTexture), i32Refs - 1);
    EXPECT_EQ(data.m_pElements, nullptr);
}

// One flare element and light position, with the sprite expected from them: centre and half size
// in pixels, and the colour shared by its four corners.
struct FlareCase {
    const char* name;
    float screenX, screenY;
    testdata::LensFlareElementSpec element;
    float centreX, centreY, halfSize;
    std::array<uint8_t, 4> rgba;
};

// The screen is 640 by 480: its centre is (320, 240) and the middle of its right edge
// (640, 240), where L = 1 and the edge colour is pure red.
TEST_F(Flares, SpritesArePlacedSizedAndTintedByWhereTheLightStands) {
    // A sprite sits at centre + position x (light - centre): with the light at x = 640, position
    // 0.5 gives 320 + 0.5 x 320 = 480 and -1 gives 0. Half the side is 64 x size, so 0.25 gives
    // 16. Growing multiplies that by L and shrinking by 1 - L, hence the zero sizes at the centre
    // and at the edge. Bits 0x1, 0x2 and 0x4 let red, green and blue move to the edge colour. The
    // record's fourth colour byte sets how far alpha fades at the edge: 0 leaves 255, 1 gives 251
    // and 255 gives 200.
    const FlareCase cases[] = {
        {"centre, all edge channels", 320, 240, {0.5f, 0.25f, 0.25f, 0.5f, {10, 20, 30, 255}, 0x7}, 320, 240, 16,
         {10, 20, 30, 255}},
        {"centre, growing", 320, 240, {0.5f, 0.25f, 0, 0, {10, 20, 30, 255}, 0x8}, 320, 240, 0, {10, 20, 30, 255}},
        {"right edge, all edge channels", 640, 240, {0.5f, 0.25f, 0, 0, {10, 20, 30, 255}, 0x7}, 480, 240, 16,
         {255, 0, 0, 200}},
        {"right edge, shrinking", 640, 240, {-1.0f, 0.5f, 0, 0, {10, 20, 30, 0}, 0x10}, 0, 240, 0, {10, 20, 30, 255}},
        {"right edge, growing, green only", 640, 240, {1.0f, 0.5f, 0, 0, {10, 20, 30, 1}, 0x2 | 0x8}, 640, 240, 32,
         {10, 0, 30, 251}},
    };
    for (const FlareCase& c : cases) {
        CLensFlareData data;
        testdata::LensFlareDataSpec spec;
        spec.elements = {c.element};
        ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::LensFlareDataRecord(spec)), &m_Resolver)) << Refusal();
        CLensFlareFx flare;
        flare.m_pData = &data;
        // The screen position is written directly, so Draw is tested without the projection that
        // Update would do.
        flare.m_afScreen[0] = c.screenX;
        flare.m_afScreen[1] = c.screenY;
        const int iDraws = Null().gpu.m_iDraws;
        DrawInMainCamera(&flare);
        ASSERT_EQ(Null().gpu.m_iDraws, iDraws + 1) << c.name;
        EXPECT_EQ(Null().gpu.m_LastCall.primitive, platform::GpuPrimitive::TriangleStrip);
        // The corners run around the quad, so the strip cannot take them in their stored order.
        // With 1, 0, 2, 3 its triangles are (1, 0, 2) and (0, 2, 3), which together cover the
        // whole square.
        EXPECT_EQ(Null().gpu.m_LastIndices, (std::vector<uint16_t>{1, 0, 2, 3})) << c.name;
        // Additive, flat, over everything.
        EXPECT_EQ(Null().gpu.m_LastState.srcBlend, platform::GpuBlend::SrcAlpha);
        EXPECT_EQ(Null().gpu.m_LastState.dstBlend, platform::GpuBlend::One);
        EXPECT_EQ(Null().gpu.m_LastState.shade, platform::GpuShade::Flat);
        EXPECT_FALSE(Null().gpu.m_LastState.depthTest);
        // Corner order of the stored vertices: top left, top right, bottom right, bottom left,
        // with y growing downwards.
        const float afSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int v = 0; v < 4; ++v) {
            const KitIm2DVertex vertex = LastVertex(v);
            EXPECT_FLOAT_EQ(vertex.x, c.centreX + afSigns[v][0] * c.halfSize) << c.name << " corner " << v;
            EXPECT_FLOAT_EQ(vertex.y, c.centreY + afSigns[v][1] * c.halfSize) << c.name << " corner " << v;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(vertex.rgba[k], c.rgba[k]) << c.name << " channel " << k;
        }
        // The texture cell, half a texel in (the 4-texel texture is narrower than the screen).
        EXPECT_FLOAT_EQ(LastVertex(0).u, c.element.u + 0.125f) << c.name;
        EXPECT_FLOAT_EQ(LastVertex(0).v, c.element.v + 0.125f) << c.name;
        // Corner 2 lies diagonally opposite corner 0, so the two together fix the whole cell. Both
        // are moved by the same half texel, which keeps the cell's extent at exactly du by dv.
        EXPECT_FLOAT_EQ(LastVertex(2).u, c.element.u + 0.125f + spec.du) << c.name;
        EXPECT_FLOAT_EQ(LastVertex(2).v, c.element.v + 0.125f + spec.dv) << c.name;
        EXPECT_FLOAT_EQ(LastVertex(0).z, KitIm2DGetNearScreenZ());
    }
}

// The first draw, with m_pData still null, must add no draw call; the second must add one for each
// element. The render state depth is compared around it because a state pushed and not popped
// would leak into whatever is drawn next.
TEST_F(Flares, EveryElementIsDrawnAndAFlareWithoutDataDrawsNothing) {
    CLensFlareData data;
    testdata::LensFlareDataSpec spec;
    spec.elements = {{0.5f, 0.25f, 0, 0, {}, 0}, {0.0f, 0.25f, 0, 0, {}, 0}, {1.0f, 0.25f, 0, 0, {}, 0}};
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::LensFlareDataRecord(spec)), &m_Resolver)) << Refusal();
    CLensFlareFx flare;
    flare.m_afScreen[0] = 400.0f;
    flare.m_afScreen[1] = 240.0f;
    int iDraws = Null().gpu.m_iDraws;
    DrawInMainCamera(&flare);
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws);
    flare.m_pData = &data;
    const int iDepth = Renderer()->GetRenderStateDepth();
    DrawInMainCamera(&flare);
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 3);
    EXPECT_EQ(Renderer()->GetRenderStateDepth(), iDepth);
    // The array's last element is the stream's first, drawn last, halfway to the light.
    EXPECT_FLOAT_EQ(LastVertex(0).x, 360.0f - 16.0f);
}

TEST_F(Flares, ALightInViewIsProjectedAndQueuedAndOneBehindTheCameraIsNot) {
    KitFrame* pFrame = KitCameraGetFrame(g_pMainCamera);
    ASSERT_NE(pFrame, nullptr);
    const KitMatrix* pCamera = KitFrameGetLTM(pFrame);
    CLensFlareData data;
    testdata::LensFlareDataSpec spec;
    // Ten units ahead of the camera and one to its right: in view, but off the axis, so the
    // projection has to do more than return the centre of the screen.
    for (int i = 0; i < 3; ++i)
        spec.position[i] = pCamera->m_afPos[i] + 10.0f * pCamera->m_afAt[i] + 1.0f * pCamera->m_afRight[i];
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::LensFlareDataRecord(spec)), &m_Resolver)) << Refusal();
    CLensFlareFx flare;
    // A bit unrelated to activity. It has to survive SetActive, which sets and clears only 0x100:
    // 0x1000 becomes 0x1100 and goes back to 0x1000.
    flare.m_ui32Flags = 0x1000;
    flare.m_pData = &data;
    RecordingLists lists;
    // Inactive: neither projected nor queued.
    flare.Update(lists.Get(), nullptr, g_pMainCamera, 0, 0.0f);
    EXPECT_EQ(lists.Total(), 0u);
    EXPECT_EQ(flare.m_afWorld[2], 0.0f);
    flare.SetActive(1);
    EXPECT_EQ(flare.m_ui32Flags, 0x1100u);
    flare.Update(lists.Get(), nullptr, g_pMainCamera, 0, 0.0f);
    // List 16 is the one the post-rendering effect queues itself in as well.
    EXPECT_EQ(lists.ListOf(&flare), 16);
    // Where the display projects the light, in pixels.
    const CVector3 light{spec.position[0], spec.position[1], spec.position[2]};
    // Filled with values off the screen, so a projection that wrote nothing could not pass for a
    // match.
    float afExpected[2] = {-1.0f, -1.0f};
    ASSERT_NE(Display()->ProjectToScreen(&light, afExpected, 1), nullptr);
    EXPECT_FLOAT_EQ(flare.m_afScreen[0], afExpected[0]);
    EXPECT_FLOAT_EQ(flare.m_afScreen[1], afExpected[1]);
    // Behind the camera.
    lists.Clear();
    // The position is changed in the loaded data itself, without a new load: Update reads it from
    // there each time, so the next call already sees the light behind the camera.
    for (int i = 0; i < 3; ++i) data.m_afPosition[i] = pCamera->m_afPos[i] - 10.0f * pCamera->m_afAt[i];
    flare.Update(lists.Get(), nullptr, g_pMainCamera, 0, 0.0f);
    EXPECT_EQ(lists.Total(), 0u);
    flare.SetActive(0);
    EXPECT_EQ(flare.m_ui32Flags, 0x1000u);
    // A level load leaves it off and without data.
    flare.SetActive(1);
    // AfterLoad drops the data pointer as well as the active bit, so a flare needs both set again
    // before it can be queued.
    flare.AfterLoad(0);
    EXPECT_FALSE(flare.IsActive());
    EXPECT_EQ(flare.m_pData, nullptr);
}

// ---------------------------------------------------------------- post-rendering

class PostRendering : public Flares {
protected:
    // Builds a loaded effect step by step. The first PrepareRasters sets up the off-screen rasters
    // for a 640 by 480 screen; AfterLoad then requests the blur and glow targets, and the second
    // call prepares those too. The data records are attached last because loading the effect
    // resets both pointers to null.
    void SetUp() override {
        Flares::SetUp();
        ASSERT_TRUE(offscreen::PrepareRasters(640, 480));
        // The records name objects by their index in this table: 0 is the updated renderable, 1
        // the drawn one. Index 2 is a blur data object, not a renderable, which the test of bad
        // records uses for a reference of the wrong type.
        m_Resolver.m_Objects = {&m_Updated, &m_Drawn, &m_Blur};
        testdata::PostRenderingSpec spec;
        spec.updated = 0;
        spec.drawn = 1;
        spec.blurLevel = 1;
        ASSERT_TRUE(LoadRecord(&m_Fx, Bytes(testdata::PostRenderingRecord(spec)), &m_Resolver)) << Refusal();
        // Taken just before AfterLoad, which adds the updated renderable to the renderer's list,
        // so tests can expect exactly one more.
        m_uRendablesBefore = Renderer()->GetRendables().Count();
        m_Fx.AfterLoad(0);
        ASSERT_TRUE(offscreen::PrepareRasters(640, 480));
        ASSERT_TRUE(LoadRecord(&m_Blur, Bytes(testdata::BlurDataRecord(m_BlurSpec)), nullptr)) << Refusal();
        ASSERT_TRUE(LoadRecord(&m_HDR, Bytes(testdata::HDRDataRecord(m_HDRSpec)), nullptr)) << Refusal();
        m_Fx.m_pBlurData = &m_Blur;
        m_Fx.m_pHDRData = &m_HDR;
        // The list of draws is shared by all fake renderables and outlives a test, so names left
        // by an earlier one must go.
        graphicstest::FakeRendable::Draws().clear();
    }
    // The effect is released first so that its targets are given back before the base checks that
    // no extra raster remains. The updated renderable is a member of this fixture, so the renderer
    // must not keep its pointer; the explicit removal also covers a test that loaded the effect
    // again with other renderables.
    void TearDown() override {
        m_Fx.Release();
        Renderer()->RemoveRendable(&m_Updated);
        Flares::TearDown();
    }

    graphicstest::FakeRendable m_Updated{"updated", 5};
    graphicstest::FakeRendable m_Drawn{"drawn", 5};
    CPostRenderingFx m_Fx;
    CBlurData m_Blur;
    CHDRData m_HDR;
    // The specs stay as members so that tests can compare results with the values that were
    // loaded, such as the inset step of a constant blur.
    testdata::BlurDataSpec m_BlurSpec;
    testdata::HDRDataSpec m_HDRSpec;
    size_t m_uRendablesBefore = 0;
};

TEST_F(PostRendering, LoadingKeepsTheRenderablesRequestsTheTwoTargetsAndGlowsFromLevelThree) {
    EXPECT_EQ(m_Fx.m_pUpdated, &m_Updated);
    EXPECT_EQ(m_Fx.m_pDrawn, &m_Drawn);
    EXPECT_EQ(m_Fx.m_ui32BlurLevel, 1u);
    EXPECT_EQ(m_Fx.m_ui32HDRLevel, 3u);
    ASSERT_EQ(offscreen::GetExtraRasterCount(), 2);
    ASSERT_NE(offscreen::GetExtraRaster(m_Fx.m_i32BlurTarget), nullptr);
    // Each level halves the width: 128 at level 1, 64 at level 2 and 32 at level 3. The blur works
    // at the level named in the record, the glow at level 3.
    EXPECT_EQ(offscreen::GetExtraRaster(m_Fx.m_i32BlurTarget)->m_ui32Width, 128u);
    EXPECT_EQ(offscreen::GetExtraRaster(m_Fx.m_i32HDRTarget)->m_ui32Width, 32u);
    EXPECT_EQ(m_Fx.m_afPreviousDirection[2], 1.0f);
    EXPECT_EQ(Renderer()->GetRendables().Count(), m_uRendablesBefore + 1);
    // Every load forgets the data records.
    testdata::PostRenderingSpec spec;
    ASSERT_TRUE(LoadRecord(&m_Fx, Bytes(testdata::PostRenderingRecord(spec)), &m_Resolver)) << Refusal();
    EXPECT_EQ(m_Fx.m_pBlurData, nullptr);
    EXPECT_EQ(m_Fx.m_pHDRData, nullptr);
}

TEST_F(PostRendering, ReleasedWithItsLevelItTakesItsUpdatedRenderableAndItsTargetsBack) {
    ASSERT_EQ(Renderer()->GetRendables().Count(), m_uRendablesBefore + 1);
    m_Fx.Release();
    EXPECT_EQ(Renderer()->GetRendables().Count(), m_uRendablesBefore);
    EXPECT_EQ(m_Fx.m_pUpdated, nullptr);
    EXPECT_EQ(m_Fx.m_pDrawn, nullptr);
    EXPECT_EQ(offscreen::GetExtraRasterCount(), 0);
    // Level after level, with or without a p-buffer, the requests never pile up.
    for (int i = 0; i < 2 * offscreen::kMaxExtraRasters; ++i) {
        // The default spec is loaded afresh in each round, since Release has cleared the
        // renderables and given the targets back. The rounds outnumber the available places, so
        // requests that were kept would soon find none free.
        testdata::PostRenderingSpec spec;
        ASSERT_TRUE(LoadRecord(&m_Fx, Bytes(testdata::PostRenderingRecord(spec)), &m_Resolver)) << Refusal();
        m_Fx.AfterLoad(0);
        ASSERT_EQ(offscreen::GetExtraRasterCount(), 2) << i;
        // A target is an index from 0 up, so a negative one would mean that the request was not
        // met.
        ASSERT_GE(m_Fx.m_i32BlurTarget, 0) << i;
        ASSERT_GE(m_Fx.m_i32HDRTarget, 0) << i;
        // Every second round calls AfterLoad twice. The second call must not leave the first
        // call's requests behind, or the single Release below could not bring the count back to 0.
        if (i % 2) m_Fx.AfterLoad(0);  // loaded again without a release in between
        m_Fx.Release();
        ASSERT_EQ(offscreen::GetExtraRasterCount(), 0) << i;
    }
}

TEST_F(PostRendering, ItUpdatesItsRenderableAndQueuesItselfOnlyWhileAPassIsOn) {
    RecordingLists lists;
    m_Fx.Update(lists.Get(), nullptr, g_pMainCamera, 0, 0.0f);
    EXPECT_EQ(lists.Total(), 0u);
    EXPECT_EQ(m_Updated.m_iUpdates, 0);
    // Each round switches on one reason to stay queued. The last value, 0, stands for the nested
    // renderable being active by itself, which is enough to queue the effect with none of its own
    // bits set.
    for (uint32_t ui32Bit : {CPostRenderingFx::kBlurOn, CPostRenderingFx::kHDROn, CPostRenderingFx::kKeepQueued, 0u}) {
        lists.Clear();
        // The mask removes the bit of the round before, so no round passes thanks to an earlier
        // reason.
        m_Fx.m_ui32Flags = (m_Fx.m_ui32Flags & ~0x700u) | ui32Bit;
        m_Drawn.m_ui32Flags = (m_Drawn.m_ui32Flags & ~0x100u) | (ui32Bit ? 0u : 0x100u);
        m_Fx.Update(lists.Get(), nullptr, g_pMainCamera, 0, 0.0f);
        EXPECT_EQ(lists.ListOf(&m_Fx), 16) << ui32Bit;
    }
    // One update for each of the four rounds. The idle call at the start must not reach the
    // updated renderable.
    EXPECT_EQ(m_Updated.m_iUpdates, 4);
}

// Alone, the blur from level 1 takes 7 draws and the squared glow 14, 21 together. Here the blur
// starts from the level 1 image that the glow needs anyway, which saves its 4 quads and leaves 17.
TEST_F(PostRendering, BlurAndGlowShareOneDownSamplingAndDrawAroundTheNestedRenderable) {
    m_HDR.m_ui8Mode = CHDRData::kModeSquare;
    m_Drawn.m_ui32Flags |= 0x100;
    m_Fx.m_ui32Flags |= CPostRenderingFx::kBlurOn | CPostRenderingFx::kHDROn;
    // Drawing the effect takes one screen copy user away, so one is added first and the count must
    // be back at 0 afterwards.
    Renderer()->AddScreenCopyUser();
    const int iDraws = Null().gpu.m_iDraws;
    const int iDepth = Renderer()->GetRenderStateDepth();
    DrawInMainCamera(&m_Fx);
    // Down to level 3 (3 levels of 4 quads), the blur's two fans, the squaring, the blur
    // composite and the glow composite.
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 12 + 2 + 1 + 1 + 1);
    EXPECT_EQ(graphicstest::FakeRendable::DrawnNames(), std::vector<std::string>{"drawn"});
    // The glow comes last: the squared level 3 in its blend mode (2), at half alpha.
    EXPECT_EQ(Null().gpu.m_LastState.srcBlend, platform::GpuBlend::SrcAlpha);
    EXPECT_EQ(Null().gpu.m_LastState.dstBlend, platform::GpuBlend::One);
    // Half alpha is cut, not rounded: 0.5 x 255 = 127.5 becomes 127.
    EXPECT_EQ(LastVertex(0).rgba[3], 127);
    EXPECT_FLOAT_EQ(LastVertex(1).x, 640.0f);
    // Both targets must be free of uses once the effect is drawn; a use left over would keep a
    // target occupied in the next frame.
    EXPECT_EQ(offscreen::GetExtraRasterUses(m_Fx.m_i32BlurTarget), 0);
    EXPECT_EQ(offscreen::GetExtraRasterUses(m_Fx.m_i32HDRTarget), 0);
    EXPECT_EQ(Renderer()->GetScreenCopyUsers(), 0);
    EXPECT_EQ(Renderer()->GetRenderStateDepth(), iDepth);
    // A constant blur draws at full strength with the data's step.
    EXPECT_FLOAT_EQ(m_Fx.GetBlurStrength(), 1.0f);
    EXPECT_FLOAT_EQ(m_Fx.GetBlurStep(), m_BlurSpec.insetStep);
}

TEST_F(PostRendering, EachPassAloneDrawsItsOwnShare) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t hdrMode;
        int draws;
        int drawnNested;
    };
    // The counts add up by step. Each level of down-sampling is 4 quads, so the blur takes 4, 2
    // fans and 1 composite, while the glow goes down three levels for 12 and adds 1 composite,
    // plus 1 draw when it squares. The nested renderable is a fake that only records its name, so
    // it adds nothing to the GPU's count.
    const Case cases[] = {
        {"blur from level 1", CPostRenderingFx::kBlurOn, 0, 4 + 2 + 1, 0},
        {"glow as it is", CPostRenderingFx::kHDROn, 0, 12 + 1, 0},
        {"glow squared", CPostRenderingFx::kHDROn, 1, 12 + 1 + 1, 0},
        {"only the nested renderable", CPostRenderingFx::kKeepQueued, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Flags, nested renderable and glow mode are all set anew in each round, because the same
        // effect is drawn throughout.
        m_Fx.m_ui32Flags = (m_Fx.m_ui32Flags & ~0x700u) | c.flags;
        m_Drawn.m_ui32Flags = (m_Drawn.m_ui32Flags & ~0x100u) | (c.drawnNested ? 0x100u : 0u);
        m_HDR.m_ui8Mode = c.hdrMode;
        graphicstest::FakeRendable::Draws().clear();
        const int iDraws = Null().gpu.m_iDraws;
        DrawInMainCamera(&m_Fx);
        EXPECT_EQ(Null().gpu.m_iDraws - iDraws, c.draws) << c.name;
        EXPECT_EQ(int(graphicstest::FakeRendable::Draws().size()), c.drawnNested) << c.name;
    }
    // Without filtered rectangle copies nothing at all happens.
    m_Fx.m_ui32Flags |= CPostRenderingFx::kBlurOn | CPostRenderingFx::kHDROn;
    // The fixture switched this capability on in its SetUp. With it off, Draw must give up before
    // its first draw call, even though both passes are on.
    m_pGraphic->SetCapsFlags(m_pGraphic->GetCapsFlags() & ~CKGraphic::kCapsFilteredStretch);
    const int iDraws = Null().gpu.m_iDraws;
    DrawInMainCamera(&m_Fx);
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws);
}

TEST_F(PostRendering, AMotionBlurFollowsTheCameraAndIsClearWhileItRests) {
    // Round factors keep the results easy to follow. With the opacity at 1, the alpha of the
    // composite is the strength itself, scaled to 255.
    m_Blur.m_ui8Mode = CBlurData::kModeCameraMotion;
    m_Blur.m_fForwardFactor = 0.05f;
    m_Blur.m_fForwardDivisor = 2.0f;
    m_Blur.m_fTurnFactor = 1.0f;
    m_Blur.m_fCentreShift = 0.1f;
    m_Blur.m_fOpacity = 1.0f;
    m_Fx.m_ui32Flags |= CPostRenderingFx::kBlurOn;
    KitFrame* pFrame = KitCameraGetFrame(g_pMainCamera);
    ASSERT_NE(pFrame, nullptr);
    TestTimer timer;
    timer.Set(0.0f, 0.1f);
    // Outside the blur the previous pose follows the camera.
    m_Fx.m_ui32Flags &= ~CPostRenderingFx::kBlurOn;
    RecordingLists lists;
    // With the blur off, Update stores the camera's present pose as the previous one. Without this
    // step the first draw would compare the camera with the pose left by loading, whose direction
    // is simply the z axis, and could see a turn that never happened.
    m_Fx.Update(lists.Get(), &timer, g_pMainCamera, 0, 0.0f);
    m_Fx.m_ui32Flags |= CPostRenderingFx::kBlurOn;

    DrawInMainCamera(&m_Fx, &timer);
    EXPECT_EQ(m_Fx.GetBlurStrength(), 0.0f);
    EXPECT_EQ(m_Fx.GetBlurStep(), 0.0f);
    EXPECT_EQ(LastVertex(0).rgba[3], 0) << "a camera at rest gives a clear composite";

    // One unit forward in 0.1 s: f = 0.05 x 10 = 0.5, strength 0.5 / 2, step 2 x 0.5.
    for (int i = 0; i < 3; ++i) pFrame->m_Modelling.m_afPos[i] += KitFrameGetLTM(pFrame)->m_afAt[i];
    // The modelling matrix was changed by hand, so the world matrix has to be brought up to date
    // before the effect reads the camera's pose from it.
    KitFrameUpdateObjects(pFrame);
    DrawInMainCamera(&m_Fx, &timer);
    EXPECT_NEAR(m_Fx.GetBlurStrength(), 0.25f, 1e-5f);
    EXPECT_NEAR(m_Fx.GetBlurStep(), 1.0f, 1e-5f);
    // Pure forward movement leaves the centre in the middle of the screen; only turning shifts it.
    EXPECT_FLOAT_EQ(m_Fx.GetBlurCentre()[0], 0.5f);
    // Strength 0.25 x opacity 1 x 255 = 63.75, cut to 63.
    EXPECT_EQ(LastVertex(0).rgba[3], 63);

    // Turning right: the centre leans against the turn and the strength is capped at 1.
    KitMatrix& modelling = pFrame->m_Modelling;
    // Copied by value because modelling refers to the live matrix, which the next loop changes.
    // The turn is measured as the difference between the two directions.
    const float afAt[3] = {modelling.m_afAt[0], modelling.m_afAt[1], modelling.m_afAt[2]};
    for (int i = 0; i < 3; ++i) modelling.m_afAt[i] += 0.05f * modelling.m_afRight[i];
    KitFrameUpdateObjects(pFrame);
    const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
    float fO = 0.0f;
    // The change of direction projected on the right axis. If the axes have unit length and reach
    // the world matrix unchanged, this is 0.05, or 0.5 per second over 0.1 s: the centre moves to
    // 0.5 - 0.1 x 0.5 = 0.45 and the strength is 0.5.
    for (int i = 0; i < 3; ++i) fO += (pLtm->m_afAt[i] - afAt[i]) * pLtm->m_afRight[i];
    DrawInMainCamera(&m_Fx, &timer);
    EXPECT_NEAR(m_Fx.GetBlurCentre()[0], 0.5f - 0.1f * fO * 10.0f, 1e-5f);
    EXPECT_LT(m_Fx.GetBlurCentre()[0], 0.5f);
    // Only the turn counts here: the draw before stored its own pose, so the earlier step forward
    // is not measured a second time.
    EXPECT_FLOAT_EQ(m_Fx.GetBlurStrength(), std::min(1.0f, std::fabs(fO * 10.0f)));
}

// ---------------------------------------------------------------- bad records

TEST_F(PostRendering, BadRecordsAreRefusedAndNothingIsHalfBuilt) {
    struct Case {
        const char* name;
        std::function<bool()> load;
        const char* prefix;
        const char* text;
        std::function<bool()> unchanged;
    };
    CLensFlareData flare;
    testdata::LensFlareDataSpec good;
    ASSERT_TRUE(LoadRecord(&flare, Bytes(testdata::LensFlareDataRecord(good)), &m_Resolver));
    // Taken with the good flare loaded. The resolver adds a reference whenever a texture is read,
    // so a refused record that got as far as its texture must give that reference back.
    const int32_t i32Refs = KitTextureRefCount(m_Resolver.m_pTexture);
    const std::vector<Case> cases = {
        {"flare elements past the record",
         [&] {
             testdata::LensFlareDataSpec spec;
             // The record claims 200 elements but does not carry them, so the count has to be
             // checked against the record's size before it is used.
             spec.elementCount = 200;
             return LoadRecord(&flare, Bytes(testdata::LensFlareDataRecord(spec)), &m_Resolver);
         },
         "K_Err: lens flare data record at offset", "200 elements",
         [&] { return flare.m_ui8ElementCount == 1 && KitTextureRefCount(m_Resolver.m_pTexture) == i32Refs; }},
        {"blur taps 0",
         [&] {
             testdata::BlurDataSpec spec;
             spec.tapCount = 0;
             return LoadRecord(&m_Blur, Bytes(testdata::BlurDataRecord(spec)), nullptr);
         },
         "K_Err: blur data record at offset", "tap count 0", [&] { return m_Blur.m_ui8TapCount == 3; }},
        {"blur taps 11",
         [&] {
             testdata::BlurDataSpec spec;
             spec.tapCount = 11;
             // A valid opacity that differs from the loaded 1.0. If it showed up in the object,
             // fields would have been stored before the tap count was checked. The alpha of 0.9 in
             // the HDR case serves the same purpose.
             spec.opacity = 0.25f;
             return LoadRecord(&m_Blur, Bytes(testdata::BlurDataRecord(spec)), nullptr);
         },
         "K_Err: blur data record at offset", "tap count 11", [&] { return m_Blur.m_fOpacity == 1.0f; }},
        {"blur blend mode 4",
         [&] {
             testdata::BlurDataSpec spec;
             spec.blendMode = 4;
             return LoadRecord(&m_Blur, Bytes(testdata::BlurDataRecord(spec)), nullptr);
         },
         "K_Err: blur data record at offset", "blend mode 4", [&] { return m_Blur.m_ui32BlendMode == 1; }},
        {"HDR blend mode 9",
         [&] {
             testdata::HDRDataSpec spec;
             spec.blendMode = 9;
             spec.alpha = 0.9f;
             return LoadRecord(&m_HDR, Bytes(testdata::HDRDataRecord(spec)), nullptr);
         },
         "K_Err: HDR data record at offset", "blend mode 9",
         [&] { return m_HDR.m_ui32BlendMode == 2 && m_HDR.m_fAlpha == 0.5f; }},
        {"blur level 4",
         [&] {
             testdata::PostRenderingSpec spec;
             spec.blurLevel = 4;
             return LoadRecord(&m_Fx, Bytes(testdata::PostRenderingRecord(spec)), &m_Resolver);
         },
         "K_Err: post-rendering effect record at offset", "blur level 4",
         [&] { return m_Fx.m_ui32BlurLevel == 1 && m_Fx.m_pUpdated == &m_Updated; }},
        {"a blur record as the drawn renderable",
         [&] {
             testdata::PostRenderingSpec spec;
             // Index 2 is the blur data object: the reference can be resolved, but its type is
             // wrong for something to be drawn.
             spec.drawn = 2;
             return LoadRecord(&m_Fx, Bytes(testdata::PostRenderingRecord(spec)), &m_Resolver);
         },
         "K_Err: post-rendering effect record at offset", "drawn renderable",
         [&] { return m_Fx.m_pDrawn == &m_Drawn; }},
    };
    for (const Case& c : cases) {
        // Cleared before each load, so the message checked below can only come from this case.
        ClearLastRecordError();
        EXPECT_FALSE(c.load()) << c.name;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the prefix.
        EXPECT_EQ(Refusal().rfind(c.prefix, 0), 0u) << c.name << ": " << Refusal();
        EXPECT_NE(Refusal().find(c.text), std::string::npos) << c.name << ": " << Refusal();
        EXPECT_TRUE(c.unchanged()) << c.name;
    }
}

// Four different bytes show that the channels keep the record's order, red first and alpha last.
// The same function also serves the blur data, whose green comes from the default spec.
TEST_F(PostRendering, TheDataColoursAreTheRecordsColours) {
    testdata::HDRDataSpec spec;
    spec.colour = {1, 2, 3, 4};
    ASSERT_TRUE(LoadRecord(&m_HDR, Bytes(testdata::HDRDataRecord(spec)), nullptr));
    const CColor colour = GetFxDataColour(m_HDR);
    EXPECT_EQ(colour.r, 1);
    EXPECT_EQ(colour.a, 4);
    EXPECT_EQ(GetFxDataColour(m_Blur).g, 255);
}

}  // namespace flaretest
