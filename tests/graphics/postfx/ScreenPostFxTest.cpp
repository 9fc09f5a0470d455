// The off-screen buffers (pyramid, extra rasters, the one frame copy per frame) and the
// screen post-effects (colour fade, distortion) on the null platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderList.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "graphics/GraphicsFixture.h"
#include "PostFxFixture.h"
#include "graphics/SceneTestSupport.h"

namespace postfxtest {

using scenetest::LoadRecord;
using scenetest::TestTimer;

// Both game-time channels advance by the same delta.
class FrameTimer : public TestTimer {
public:
    // Set receives one delta here, so the second channel is written by hand right after it.
    // Without that the two channels would disagree, and an effect reading the second one would not
    // see the step. The state defaults to running; the pause tests pass PAUSED together with a
    // delta that is not zero.
    void Step(float a_fDelta, uint32_t a_ui32State = RUNNING) {
        Set(0.0f, a_fDelta, a_ui32State);
        m_afDelta[1] = a_fDelta;
    }
};

// Calls the p-buffers' Update from inside the renderer's frame, as the scene does.
class PBufferHolder : public graphicstest::FakeRendable {
public:
    PBufferHolder() : FakeRendable("holder", 5) { m_bQueue = false; }
    void Update(CRenderList** a_ppLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iCull, float a_fMax) override {
        FakeRendable::Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
        // Twice: a p-buffer still queues itself once per frame.
        for (int i = 0; i < 2; ++i)
            for (CKPBuffer* p : m_PBuffers) p->Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
    }
    // Borrowed pointers: the fixture that loaded the p-buffers deletes them, so the holder has to
    // leave the renderer before that happens.
    std::vector<CKPBuffer*> m_PBuffers;
};

class PostFx : public PostFxFixture {
protected:
    // The p-buffers go before the base fixture tears down. Some tests have already called Release
    // on theirs and the delete still follows here, so Release must leave the object itself
    // allocated.
    void TearDown() override {
        for (CKPBuffer* p : m_PBuffers) delete p;
        m_PBuffers.clear();
        PostFxFixture::TearDown();
    }
    // The pointer is stored before the record is read, so a failed load is still deleted in
    // TearDown. A failure is reported with EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value; the caller gets the pointer either way.
    CKPBuffer* LoadPBuffer() {
        auto* p = new CKPBuffer();
        m_PBuffers.push_back(p);
        EXPECT_TRUE(LoadRecord(p, Bytes(testdata::PBufferRecord({})), &m_Resolver)) << LastRecordError();
        return p;
    }

    std::vector<CKPBuffer*> m_PBuffers;
};

// ---------------------------------------------------------------- off-screen buffers

TEST_F(PostFx, ThePyramidHalvesFromHalfTheLargestPowerOfTwoOfTheFrame) {
    // Each side is rounded down to a power of two and then halved, on its own. For 640 by 480 that
    // is 512 and 256, so level 0 is 256 by 128; for 800 by 600 both sides round to 512, so level 0
    // is square.
    struct Case {
        uint32_t w, h;
        uint32_t level0w, level0h;
    };
    const Case cases[] = {{1280, 1024, 512, 512}, {800, 600, 256, 256}, {640, 480, 256, 128}, {1024, 768, 512, 256}};
    // The rasters need a living p-buffer as their user. One serves all four sizes, since
    // PrepareRasters remakes the pyramid when the frame size changes.
    LoadPBuffer();
    for (const Case& c : cases) {
        ASSERT_TRUE(offscreen::PrepareRasters(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(offscreen::GetCachedWidth(), int32_t(c.w));
        for (int i = 0; i < offscreen::kPyramidLevels; ++i) {
            KitRaster* pLevel = offscreen::GetPyramidRaster(i);
            ASSERT_NE(pLevel, nullptr) << c.w << "x" << c.h << " level " << i;
            // Each level is half the one above, so a shift by the level number gives its size: at
            // 1280 by 1024, level 2 is 512 >> 2 = 128 on both sides.
            EXPECT_EQ(pLevel->m_ui32Width, c.level0w >> i) << c.w << "x" << c.h << " level " << i;
            EXPECT_EQ(pLevel->m_ui32Height, c.level0h >> i) << c.w << "x" << c.h << " level " << i;
            EXPECT_EQ(pLevel->m_ui32Type, KIT_RASTER_TYPE_CAMERA_TEXTURE);
        }
        // Level 0 is the screen copy of the effect materials and the level's named texture.
        EXPECT_EQ(Renderer()->GetScreenCopy(), offscreen::GetPyramidRaster(0));
        EXPECT_EQ(m_Resolver.m_pTexture->m_pRaster, offscreen::GetPyramidRaster(0));
    }
}

TEST_F(PostFx, ExtraRastersTakeTheirLevelsSizeAndKindAndFollowASizeChange) {
    LoadPBuffer();
    // Level -1 asks for the fixed 8 by 8 raster instead of a pyramid level's size. Both requests
    // come before PrepareRasters, so they are indices at first and get their rasters when the
    // sizes are known.
    const int32_t i32Small = offscreen::RequestExtraRaster(-1, offscreen::kKindPalettised);
    const int32_t i32Level2 = offscreen::RequestExtraRaster(2, 0);
    ASSERT_EQ(i32Small, 0);
    ASSERT_EQ(i32Level2, 1);
    ASSERT_TRUE(offscreen::PrepareRasters(1280, 1024));
    KitRaster* pSmall = offscreen::GetExtraRaster(i32Small);
    ASSERT_NE(pSmall, nullptr);
    EXPECT_EQ(pSmall->m_ui32Width, 8u);
    EXPECT_EQ(pSmall->m_ui32Height, 8u);
    EXPECT_TRUE(pSmall->m_ui32Format & KIT_RASTER_PAL8);
    ASSERT_NE(offscreen::GetExtraRaster(i32Level2), nullptr);
    // Level 0 is 512 wide at this frame size, so level 2 is 128. After the change to 800 by 600
    // level 0 is 256 wide and the same index gives a raster of 64.
    EXPECT_EQ(offscreen::GetExtraRaster(i32Level2)->m_ui32Width, 128u);
    ASSERT_TRUE(offscreen::PrepareRasters(800, 600));
    EXPECT_EQ(offscreen::GetExtraRaster(i32Level2)->m_ui32Width, 64u);
    // The last p-buffer takes the rasters along, not the requests: the next one brings them back.
    m_PBuffers.back()->Release();
    EXPECT_EQ(offscreen::GetExtraRaster(i32Level2), nullptr);
    EXPECT_EQ(offscreen::GetExtraRasterCount(), 2);
    LoadPBuffer();
    ASSERT_TRUE(offscreen::PrepareRasters(800, 600));
    ASSERT_NE(offscreen::GetExtraRaster(i32Small), nullptr);
    EXPECT_EQ(offscreen::GetExtraRaster(i32Level2)->m_ui32Width, 64u);
    // Releasing a p-buffer does not drop the requests, so the test that made them gives them back
    // itself.
    offscreen::ReleaseExtraRaster(i32Small);
    offscreen::ReleaseExtraRaster(i32Level2);
}

TEST_F(PostFx, TheSharedRastersLiveFromTheFirstPBufferToTheLast) {
    CKPBuffer* pFirst = LoadPBuffer();
    CKPBuffer* pSecond = LoadPBuffer();
    EXPECT_EQ(offscreen::GetUserCount(), 2);
    ASSERT_TRUE(offscreen::PrepareRasters(640, 480));
    // One user is left after this, so the pyramid and its texture have to survive.
    pFirst->Release();
    EXPECT_NE(offscreen::GetPyramidRaster(0), nullptr);
    EXPECT_EQ(offscreen::GetPBufferTexture(), m_Resolver.m_pTexture);
    // Read with one user remaining, so that the drop measured after the second Release is the one
    // that comes with the last user.
    const int32_t i32Refs = KitTextureRefCount(m_Resolver.m_pTexture);
    pSecond->Release();
    EXPECT_EQ(offscreen::GetUserCount(), 0);
    for (int i = 0; i < offscreen::kPyramidLevels; ++i) EXPECT_EQ(offscreen::GetPyramidRaster(i), nullptr);
    // -1 is the cached width while no rasters exist; it equals no real frame width.
    EXPECT_EQ(offscreen::GetCachedWidth(), -1);
    EXPECT_EQ(Renderer()->GetScreenCopy(), nullptr);
    // The module's reference is given back and the texture no longer shows the pyramid.
    EXPECT_EQ(KitTextureRefCount(m_Resolver.m_pTexture), i32Refs - 1);
    EXPECT_EQ(m_Resolver.m_pTexture->m_pRaster, nullptr);
}

TEST_F(PostFx, TheFrameIsCopiedOncePerFrameHoweverManyPBuffersAreQueued) {
    PBufferHolder holder;
    // The holder calls Update twice on both p-buffers, so four calls reach them in a frame. They
    // still have to end in one blit, and each p-buffer has to count one queueing per frame.
    holder.m_PBuffers = {LoadPBuffer(), LoadPBuffer()};
    Renderer()->AddRendable(&holder);
    // The device's blit counter keeps running, so the test compares differences from this point.
    const int iBlits = Null().gpu.m_iBlits;
    for (int i = 0; i < 3; ++i) RenderFrame();
    EXPECT_EQ(Null().gpu.m_iBlits - iBlits, 3);
    EXPECT_EQ(offscreen::GetCopyCount(), 3u);
    EXPECT_EQ(offscreen::GetLastCopyFrame(), Renderer()->GetFrameNumber());
    for (CKPBuffer* p : holder.m_PBuffers) EXPECT_EQ(p->GetQueueCount(), 3u);
    ASSERT_NE(offscreen::GetPyramidRaster(0), nullptr);
    // A level 0 width of 256 means the frame was at least 512 and less than 1024 pixels wide.
    EXPECT_EQ(offscreen::GetPyramidRaster(0)->m_ui32Width, 256u);

    // A device that cannot filter rectangle copies never copies the frame.
    m_pGraphic->SetCapsFlags(m_pGraphic->GetCapsFlags() & ~CKGraphic::kCapsFilteredStretch);
    RenderFrame();
    EXPECT_EQ(Null().gpu.m_iBlits - iBlits, 3);
    // The holder is a local variable, so the renderer must let go of it before the test returns.
    Renderer()->RemoveRendable(&holder);
}

TEST_F(PostFx, RequestsAndDrawingsOutsideTheirLimitsAreRefused) {
    CKPBuffer* pFirst = LoadPBuffer();
    // Fills the table. Indices are handed out in order from 0, and the ASSERT stops the test at
    // the first one that differs, because the refusals below depend on a full table.
    for (int i = 0; i < offscreen::kMaxExtraRasters; ++i) ASSERT_EQ(offscreen::RequestExtraRaster(0, 0), i);
    ClearLastRecordError();
    EXPECT_EQ(offscreen::RequestExtraRaster(0, 0), -1);
    EXPECT_EQ(offscreen::GetExtraRasterCount(), offscreen::kMaxExtraRasters);
    EXPECT_EQ(Refusal().rfind("K_Err: extra raster", 0), 0u) << Refusal();
    // Requests outlive the p-buffers and are given back by their owners; a freed index is
    // the next one given.
    pFirst->Release();
    LoadPBuffer();
    ASSERT_EQ(offscreen::GetExtraRasterCount(), offscreen::kMaxExtraRasters);
    // Freeing an index in the middle leaves a hole and the count does not fall, so the count is
    // not the number of requests still held. The next request fills the hole and gets index 1
    // back.
    offscreen::ReleaseExtraRaster(1);
    EXPECT_EQ(offscreen::GetExtraRasterCount(), offscreen::kMaxExtraRasters);
    EXPECT_EQ(offscreen::RequestExtraRaster(-1, 0), 1);
    // Goes from the last index down to the first; with no request left the count is 0 again.
    for (int i = offscreen::kMaxExtraRasters - 1; i >= 0; --i) offscreen::ReleaseExtraRaster(i);
    ASSERT_EQ(offscreen::GetExtraRasterCount(), 0);
    // A level outside the pyramid (-1 is the 8 by 8 raster) is refused with room to spare.
    for (int32_t i32Level : {-2, offscreen::kPyramidLevels, 0x7FFFFFFF}) {
        // Cleared in each round, so the text checked below belongs to this level and not to the
        // one before.
        ClearLastRecordError();
        EXPECT_EQ(offscreen::RequestExtraRaster(i32Level, 0), -1) << i32Level;
        EXPECT_NE(Refusal().find("pyramid level " + std::to_string(i32Level)), std::string::npos) << Refusal();
    }
    EXPECT_EQ(offscreen::GetExtraRasterCount(), 0);

    ASSERT_TRUE(offscreen::PrepareRasters(640, 480));
    KitRaster* pSource = offscreen::GetPyramidRaster(0);
    KitRaster* pTarget = offscreen::GetPyramidRaster(1);
    const float afCentre[2] = {0.5f, 0.5f};
    // Taken before the refused calls, so that any drawing they did would show in the comparison
    // after both loops.
    const int iDraws = Null().gpu.m_iDraws;
    // The values lie just outside the limits and below zero. Ten taps are accepted further down,
    // so 11 is the first count that is too many.
    for (int32_t i32Taps : {0, 11, -1}) {
        ClearLastRecordError();
        EXPECT_FALSE(offscreen::RadialBlur(pSource, pTarget, i32Taps, afCentre, 1.0f, 1.0f, 0.5f, 1.0f)) << i32Taps;
        EXPECT_EQ(Refusal().rfind("K_Err: radial blur", 0), 0u) << Refusal();
    }
    // Five targets are supplied so that a chain of five levels is refused for its length and not
    // for a missing raster. The last two entries merely repeat the first.
    KitRaster* apTargets[5] = {pTarget, offscreen::GetPyramidRaster(2), offscreen::GetPyramidRaster(3), pTarget, pTarget};
    for (int32_t i32Levels : {5, -1}) {
        ClearLastRecordError();
        EXPECT_FALSE(offscreen::DownsampleChain(pSource, apTargets, i32Levels)) << i32Levels;
        EXPECT_EQ(Refusal().rfind("K_Err: down-sampling chain", 0), 0u) << Refusal();
    }
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws);
    // Within their limits they draw: one fan for the first tap and one for the rest.
    EXPECT_TRUE(offscreen::RadialBlur(pSource, pTarget, 10, afCentre, 1.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 2);
    EXPECT_EQ(Null().gpu.m_LastCall.indexCount, 46u);
    EXPECT_TRUE(offscreen::DownsampleChain(pSource, apTargets, 3));
    // Two draws came from the blur and the chain adds four for each of its three levels, which
    // makes 14 in all.
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 2 + 3 * 4);
}

// ---------------------------------------------------------------- colour fade

CColor Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return CColor{r, g, b, a}; }

TEST_F(PostFx, FadeModeTwoGoesToTheTargetAndBackThenStopsUnlessHeld) {
    for (bool bHold : {false, true}) {
        CColorizedScreenFx fade;
        // List mode 0 and fade mode 2, from black to white in 1 s and back in 0.5 s. Alpha is 255
        // at both ends, so it has to stay there on every step.
        fade.Start(Colour(0, 0, 0, 255), 1, 0, 2, Colour(255, 255, 255, 255), 1.0f, 0.5f);
        // Flags are added with |= after Start, which keeps the other bits already in the word.
        if (bHold) fade.m_ui32Flags |= CColorizedScreenFx::kHold;
        fade.m_ui32Flags |= CColorizedScreenFx::kActive;
        FrameTimer timer;
        timer.Step(0.3f);
        // Each step moves 0.3 of the way out (1 s) and 0.6 of it back (0.5 s); the last
        // step of a leg lands on the goal's bytes.
        const uint8_t aui8Expected[] = {76, 153, 229, 255, 76, 0, 0, 0};
        bool bQueued = false;
        for (uint8_t ui8Expected : aui8Expected) {
            fade.Update(Renderer()->GetRenderLists(), &timer, nullptr, 0, 0.0f);
            // Queued in the post pass's list while it runs (list mode 0), once per frame.
            bQueued |= !Renderer()->GetRenderList(16)->IsEmpty();
            // Emptied after every step, so the next look at the list speaks for that step alone
            // and no pointer to the local fade is left behind.
            Renderer()->GetRenderList(16)->Discard();
            EXPECT_EQ(fade.m_CurrentColour.r, ui8Expected) << "hold " << bHold;
            EXPECT_EQ(fade.m_CurrentColour.b, ui8Expected) << "hold " << bHold;
            EXPECT_EQ(fade.m_CurrentColour.a, 255);
        }
        // The snap to the target left the exact channels where the last step put them.
        EXPECT_EQ(fade.IsActive(), bHold);
        // The goal began as the white target and was turned into the start colour for the way
        // back.
        EXPECT_EQ(fade.m_GoalColour.r, 0);
        EXPECT_TRUE(bQueued);
    }
}

TEST_F(PostFx, TheLastStepSnapsTheBytesWhileTheExactChannelsStay) {
    CColorizedScreenFx fade;
    // Red goes from 0 to 200 in 1 s. The first step of 0.9 s gives 180; the second passes the end
    // and sets the byte to 200, with the exact value left at 180.
    fade.Start(Colour(0, 0, 0, 0), 0, 2, 1, Colour(200, 100, 0, 0), 1.0f, 1.0f);
    fade.m_ui32Flags |= CColorizedScreenFx::kActive;
    FrameTimer timer;
    timer.Step(0.9f);
    // One frame: list mode 2 queues it in the overlay list, even on the frame it ends.
    auto frame = [&] {
        fade.Update(Renderer()->GetRenderLists(), &timer, nullptr, 0, 0.0f);
        const bool bQueued = !Renderer()->GetRenderList(17)->IsEmpty();
        Renderer()->GetRenderList(17)->Discard();
        return bQueued;
    };
    EXPECT_TRUE(frame());
    EXPECT_EQ(fade.m_CurrentColour.r, 180);
    EXPECT_TRUE(frame());
    EXPECT_EQ(fade.m_CurrentColour.r, 200);
    EXPECT_EQ(fade.m_CurrentColour.g, 100);
    EXPECT_FLOAT_EQ(fade.m_afExact[0], 180.0f);
    // Fade mode 1 without hold ends at the goal.
    EXPECT_TRUE(frame());
    EXPECT_FALSE(fade.IsActive());
    // The third frame ended the fade and still queued it; from the fourth on, an inactive fade
    // stays out of the list.
    EXPECT_FALSE(frame());
}

TEST_F(PostFx, APausedClockHoldsAFadeUnlessItRunsWhileStopped) {
    for (bool bRunWhileStopped : {false, true}) {
        CColorizedScreenFx fade;
        fade.Start(Colour(0, 0, 0, 255), 1, 0, 1, Colour(255, 0, 0, 255), 1.0f, 1.0f);
        fade.m_ui32Flags |= CColorizedScreenFx::kActive;
        if (bRunWhileStopped) fade.m_ui32Flags |= CColorizedScreenFx::kRunWhileStopped;
        FrameTimer timer;
        // The paused clock still reports a delta of 0.5, so a fade that looked at the delta alone
        // would move. With the run-while-stopped flag it does move, and 255 × 0.5 = 127.5 is cut
        // to 127.
        timer.Step(0.5f, CKTimer::PAUSED);
        fade.Update(Renderer()->GetRenderLists(), &timer, nullptr, 0, 0.0f);
        EXPECT_EQ(fade.m_CurrentColour.r, bRunWhileStopped ? 127 : 0);
        Renderer()->GetRenderList(16)->Discard();
    }
    // Fade mode 0 aims at the start colour and so stays there.
    CColorizedScreenFx still;
    still.Start(Colour(10, 20, 30, 40), 1, 0, 0, Colour(255, 0, 0, 255), 1.0f, 1.0f);
    EXPECT_EQ(still.m_GoalColour.r, 10);
}

TEST_F(PostFx, AFadeStartsFromItsDataRecordAndDrawsOneQuadOfItsColour) {
    CColorizedScreenData data;
    testdata::ColorFadeDataSpec spec;
    spec.start = {0, 0, 255, 128};
    spec.target = {255, 0, 0, 255};
    spec.blendMode = 2;
    spec.fadeMode = 2;
    spec.flags = 0x1 | 0x2 | 0x8;  // list mode 1, hold
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::ColorFadeDataRecord(spec)), nullptr)) << LastRecordError();
    CColorizedScreenFx fade;
    fade.StartFromData(&data);
    EXPECT_EQ(fade.GetListMode(), 1u);
    EXPECT_EQ(fade.GetFadeMode(), 2u);
    EXPECT_TRUE(fade.m_ui32Flags & CColorizedScreenFx::kHold);
    EXPECT_EQ(fade.m_ui32BlendMode, 2u);
    // List mode 1 comes last in its list in the refresh pass.
    EXPECT_EQ(fade.RefreshSortKey(1), 0);
    EXPECT_EQ(fade.m_fSortKey, 0.0f);
    EXPECT_EQ(fade.RefreshSortKey(2), 0);
    EXPECT_EQ(fade.m_fSortKey, 10000.0f);

    fade.m_ui32Flags |= CColorizedScreenFx::kActive;
    const int iDraws = Null().gpu.m_iDraws;
    // Draw is called outside the renderer's frame here, so the test opens and closes the camera
    // itself.
    ASSERT_NE(KitCameraBeginUpdate(Display()->GetMainCamera()), nullptr);
    fade.Draw(nullptr);
    KitCameraEndUpdate(Display()->GetMainCamera());
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 1);
    // Blend mode 2 adds the colour, weighted by its alpha, to what is on screen. The start alpha
    // of 128 adds about half of the blue.
    EXPECT_EQ(Null().gpu.m_LastState.srcBlend, platform::GpuBlend::SrcAlpha);
    EXPECT_EQ(Null().gpu.m_LastState.dstBlend, platform::GpuBlend::One);
}

// ---------------------------------------------------------------- distortion

TEST_F(PostFx, AGridOfTenGivesAHundredVerticesAnd206StripIndices) {
    CDistortionScreenData data;
    // The three sizes tested fit 2n(n−1) + 3(n−2) + 2. For 10 that is 180 + 24 + 2 = 206, for 3 it
    // is 12 + 3 + 2 = 17, and for 2 it is 4 + 0 + 2 = 6. The repeated indices make triangles
    // without area, which join the rows into one strip.
    ASSERT_EQ(data.m_ui32IndexCount, 206u);
    const uint16_t* p = data.m_pIndices;
    const std::vector<uint16_t> head(p, p + 27);
    const std::vector<uint16_t> expectedHead = {0,  10, 1,  11, 1,  11, 2,  12, 3,  13, 4,  14, 5, 15,
                                                6,  16, 7,  17, 8,  18, 9,  19, 19, 10, 10, 11, 20};
    EXPECT_EQ(head, expectedHead);
    EXPECT_EQ(p[205], 99);
    // Vertices are numbered 0 to 99, so an index of 100 or more would read past the vertex array.
    for (uint32_t i = 0; i < data.m_ui32IndexCount; ++i) EXPECT_LT(p[i], 100) << i;
    EXPECT_EQ(CDistortionScreenData::IndexCountFor(2), 6u);
    EXPECT_EQ(CDistortionScreenData::IndexCountFor(3), 17u);
}

TEST_F(PostFx, TheAmplitudeFollowsTheKeysAndOneKeyGivesNone) {
    CDistortionScreenData data;
    testdata::DistortionDataSpec spec;
    spec.keys = {{0.0f, 0.0f}, {1.0f, 0.4f}, {2.0f, 0.0f}};
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::DistortionDataRecord(spec)), nullptr)) << LastRecordError();
    // Halfway between the keys 0 and 0.4 the amplitude is 0.2, and halfway down from 0.4 to 0 it
    // is 0.2 again. A time of 3 lies past the last key and gives 0.
    EXPECT_FLOAT_EQ(data.Evaluate(0.5f), 0.2f);
    EXPECT_FLOAT_EQ(data.Evaluate(1.5f), 0.2f);
    EXPECT_EQ(data.Evaluate(0.0f), 0.0f);
    EXPECT_EQ(data.Evaluate(3.0f), 0.0f);
    spec.keys = {{0.0f, 1.0f}};
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::DistortionDataRecord(spec)), nullptr)) << LastRecordError();
    // A single key leaves no pair to interpolate between, so its value of 1 is not used at any
    // time.
    for (float t : {0.0f, 0.5f, 5.0f}) EXPECT_EQ(data.Evaluate(t), 0.0f) << t;
}

TEST_F(PostFx, BadScreenEffectRecordsAreRefusedAndLeaveTheOldValues) {
    struct Case {
        const char* name;
        testdata::DistortionDataSpec spec;
        const char* text;
    };
    std::vector<Case> cases;
    testdata::DistortionDataSpec spec;
    // One vertex per side encloses no cell; 2 is the smallest grid that makes a quad.
    spec.gridSize = 1;
    cases.push_back({"grid of 1", spec, "grid size 1"});
    spec.gridSize = 0;
    cases.push_back({"grid of 0", spec, "grid size 0"});
    spec = {};
    // The record claims the largest signed 32-bit count but carries just its default keys. The
    // count has to be checked against the bytes that are left before keys are read.
    spec.keyCount = 0x7FFFFFFF;
    cases.push_back({"key count past the record", spec, "keys do not fit"});
    for (const Case& c : cases) {
        CDistortionScreenData data;
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(&data, Bytes(testdata::DistortionDataRecord(c.spec)), nullptr)) << c.name;
        EXPECT_EQ(Refusal().rfind("K_Err: distortion data record at offset", 0), 0u) << c.name << ": " << Refusal();
        EXPECT_NE(Refusal().find(c.text), std::string::npos) << c.name << ": " << Refusal();
        // These are the values a new object starts with. Finding them unchanged shows that a
        // refused record did not write part of itself.
        EXPECT_EQ(data.m_ui8GridSize, 10) << c.name;
        EXPECT_EQ(data.m_ui32IndexCount, 206u) << c.name;
        EXPECT_EQ(data.m_ui32KeyCount, 2u) << c.name;
    }
    struct FadeCase {
        uint8_t blend, fade;
        const char* text;
    };
    // In each case the other mode is 1, so the refusal can come only from the value named in the
    // text.
    for (const FadeCase& c : {FadeCase{4, 1, "blend mode 4"}, FadeCase{1, 3, "fade mode 3"}}) {
        CColorizedScreenData data;
        testdata::ColorFadeDataSpec fadeSpec;
        fadeSpec.blendMode = c.blend;
        fadeSpec.fadeMode = c.fade;
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(&data, Bytes(testdata::ColorFadeDataRecord(fadeSpec)), nullptr)) << c.text;
        EXPECT_EQ(Refusal().rfind("K_Err: colour fade data record at offset", 0), 0u) << Refusal();
        EXPECT_NE(Refusal().find(c.text), std::string::npos) << Refusal();
        EXPECT_EQ(data.m_ui8BlendMode, 0);
        EXPECT_EQ(data.m_TargetColour.r, 0);
    }
}

TEST_F(PostFx, ADistortionDrawsItsGridThroughTheFrameCopyUntilItsDuration) {
    LoadPBuffer();
    // The distortion draws from level 0's copy of the frame, so the rasters must exist before its
    // first Draw.
    ASSERT_TRUE(offscreen::PrepareRasters(640, 480));
    CDistortionScreenData data;
    testdata::DistortionDataSpec spec;
    spec.duration = 1.0f;
    spec.keys = {{0.0f, 0.0f}, {1.0f, 0.5f}};
    ASSERT_TRUE(LoadRecord(&data, Bytes(testdata::DistortionDataRecord(spec)), nullptr));
    CDistortionScreenFx fx;
    fx.SetData(&data);
    EXPECT_TRUE(fx.IsActive());
    FrameTimer timer;
    KitCamera* pMain = Display()->GetMainCamera();
    // No Update is called in this test: Draw itself advances the elapsed time from the timer. An
    // ASSERT that fails in here leaves the lambda, not the test.
    auto draw = [&](float a_fDelta, uint32_t a_ui32State) {
        timer.Step(a_fDelta, a_ui32State);
        ASSERT_NE(KitCameraBeginUpdate(pMain), nullptr);
        fx.Draw(&timer);
        KitCameraEndUpdate(pMain);
    };
    const int iDraws = Null().gpu.m_iDraws;
    draw(0.5f, CKTimer::RUNNING);
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 1);
    EXPECT_EQ(Null().gpu.m_LastCall.indexCount, 206u);
    EXPECT_EQ(Null().gpu.m_LastCall.vertexCount, 100u);
    // At 0.5 s the amplitude is halfway between the keys 0 and 0.5.
    EXPECT_FLOAT_EQ(data.m_fAmplitude, 0.25f);
    // The corner vertex looks toward the centre and the centre vertex stays put, clear.
    EXPECT_GT(data.m_pVertices[0].u, 0.1f);
    EXPECT_FLOAT_EQ(data.m_pVertices[99].x, 640.0f);
    // A paused clock neither advances nor draws.
    draw(0.5f, CKTimer::PAUSED);
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 1);
    EXPECT_FLOAT_EQ(fx.m_fElapsed, 0.5f);
    // At the duration it ends and forgets its data.
    draw(0.5f, CKTimer::RUNNING);
    EXPECT_FALSE(fx.IsActive());
    EXPECT_EQ(fx.m_pData, nullptr);
    // 0.5 + 0.5 reaches the duration of 1 s, and the effect ends before it draws, so the count has
    // not moved since the first call.
    EXPECT_EQ(Null().gpu.m_iDraws, iDraws + 1);
}

}  // namespace postfxtest
