// The display: the view it sets on the main camera, the clip planes, gamma through the
// window's ramp, projections, the video-mode change and the "Loading" thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GraphicsFixture.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/math/CColor.h"
#include "core/math/CVector2.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKThreads.h"
#include "platform/real/RealClock.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitRaster.h"
#include "support/core/FakeManagers.h"

namespace graphicstest {
namespace {

// Checks the display against the null platform's window and GPU, which record what was sent to
// them. Most tests change a setting through Display() and read the result back from the main
// camera, the gamma ramp or the last draw call. Where a call is expected to do nothing, a value
// planted beforehand or a counter shows whether it wrote. The video-mode and device tests edit
// m_Record or the GPU's caps first and then apply the mode or start the graphics again. The last
// test runs a second thread and puts back the platform objects it swapped.
class DisplayTest : public GraphicsFixture {
protected:
    // The two values are half the width and half the height seen at depth 1. As a pair they can be
    // compared in one check, exactly, which suits the planted 9.0.
    std::pair<float, float> ViewWindow() {
        float af[2];
        Display()->GetViewWindow(af);
        return {af[0], af[1]};
    }
};

TEST_F(DisplayTest, TheFieldOfViewIsAppliedOnlyWhenItChangesUnlessForced) {
    // The third argument forces the write, the fourth asks for the fixed 4:3 view.
    Display()->SetFieldOfView(70.0f, 0, 1, 1);
    KitCameraSetViewWindow(g_pMainCamera, 9.0f, 9.0f);  // shows whether the next call writes
    // A change of 0.0005 degrees counts as none: neither the camera nor the remembered angle
    // moves. The same angle, forced, writes both.
    Display()->SetFieldOfView(70.0005f, 0, 0, 1);
    EXPECT_EQ(ViewWindow(), std::make_pair(9.0f, 9.0f));
    EXPECT_FLOAT_EQ(Display()->GetLastFieldOfView(), 70.0f);
    Display()->SetFieldOfView(70.0005f, 0, 1, 1);
    EXPECT_NE(ViewWindow().first, 9.0f);
    EXPECT_FLOAT_EQ(Display()->GetLastFieldOfView(), 70.0005f);
    EXPECT_FLOAT_EQ(Display()->GetViewSettings(0).m_fFieldOfView, 70.0005f);
}

TEST_F(DisplayTest, AWideFrameSeesMoreToTheSidesWithTheFixedFourByThreeView) {
    m_Record.m_i32Width = 1280;
    m_Record.m_i32Height = 720;
    ASSERT_EQ(m_pGraphic->ApplyVideoMode(), 1);
    ASSERT_EQ(Display()->GetFrameBuffer()->m_ui32Width, 1280u);
    Display()->SetFieldOfView(70.0f, 0, 1, 1);
    // Half of 70 degrees has the tangent 0.7002. With the 4:3 view the height stays that of a 4:3
    // frame, 0.7002 x 3/4 = 0.5251, and the width grows to 0.5251 x 16/9 = 0.9336. Without it the
    // width keeps 0.7002 and the height shrinks.
    EXPECT_NEAR(ViewWindow().first, 0.9336f, 0.0001f);
    EXPECT_NEAR(ViewWindow().second, 0.5251f, 0.0001f);
    Display()->SetFieldOfView(70.0f, 0, 1, 0);
    EXPECT_NEAR(ViewWindow().first, 0.7002f, 0.0001f);
    EXPECT_NEAR(ViewWindow().second, 0.7002f * 0.5625f, 0.0001f);
    EXPECT_FLOAT_EQ(Display()->GetAspect().m_fFrameAspect, 1280.0f / 720.0f);
}

TEST_F(DisplayTest, AnUnchangedSizeKeepsTheRastersAndTheView) {
    KitRaster* pFrame = Display()->GetFrameBuffer();
    KitRaster* pDepth = Display()->GetDepthBuffer();
    // A planted window that a new view setup would overwrite; finding it again shows that the call
    // left the camera alone.
    KitCameraSetViewWindow(g_pMainCamera, 9.0f, 9.0f);
    EXPECT_EQ(m_pGraphic->ApplyVideoMode(), 1);
    EXPECT_EQ(Display()->GetFrameBuffer(), pFrame);
    EXPECT_EQ(Display()->GetDepthBuffer(), pDepth);
    EXPECT_EQ(ViewWindow(), std::make_pair(9.0f, 9.0f));
}

TEST_F(DisplayTest, ClipPlanesAreClamped) {
    struct Case {
        float far;
        // The far plane is at least 1 and the near plane at most 0.99, so near stays in front of
        // far. With nearFromFar the near plane is a thousandth of the far one: 500 gives 0.5, 2000
        // would give 2 and is cut to 0.99. The near argument then has no effect.
        uint8_t nearFromFar;
        float near;
        float wantFar, wantNear;
    } cases[] = {
        {0.5f, 0, 0.2f, 1.0f, 0.2f},
        {2000.0f, 1, 0.0f, 2000.0f, 0.99f},
        {500.0f, 1, 0.0f, 500.0f, 0.5f},
        {50.0f, 0, 3.0f, 50.0f, 0.99f},
    };
    for (const Case& c : cases) {
        Display()->SetClipPlanes(c.far, c.nearFromFar, 0, c.near);
        EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pMainCamera), c.wantFar) << c.far;
        EXPECT_FLOAT_EQ(KitCameraGetNearClipPlane(g_pMainCamera), c.wantNear) << c.far;
        EXPECT_FLOAT_EQ(Display()->GetViewSettings(0).m_fFarClip, c.wantFar) << c.far;
    }
}

TEST_F(DisplayTest, GammaWritesTheRampFromItsExponent) {
    ASSERT_TRUE(Display()->HasDesktopGamma());
    const uint16_t* ramp = Null().window.m_aui16GammaRamp;
    EXPECT_TRUE(Display()->SetGamma(1.0f));
    // 257 stretches 8 bits over 16: 255 x 257 = 65535.
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(ramp[i], i * 257, 1) << "identity at " << i;
    // 3 is above the range and is stored as 2.
    EXPECT_TRUE(Display()->SetGamma(3.0f));
    EXPECT_FLOAT_EQ(Display()->GetGamma(), 2.0f);
    // Exponent 1/6: pow(128/255, 1/6) x 65535 and the ends.
    EXPECT_EQ(ramp[0], 0);
    EXPECT_NEAR(ramp[128], 58423, 2);
    EXPECT_EQ(ramp[255], 65535);
    // The ramp is three runs of 256 entries, red, green and blue, and all three get the same
    // curve.
    EXPECT_EQ(ramp[256 + 128], ramp[128]) << "green";
    EXPECT_EQ(ramp[512 + 128], ramp[128]) << "blue";
    EXPECT_TRUE(Display()->SetGamma(0.5f));
    // For 0.5 the exponent is 1 / 0.505, about 1.98, which darkens the middle: entry 128 falls to
    // about 16740 from 32896 at gamma 1.
    EXPECT_NEAR(ramp[128], std::pow(128 * 0.003921569f, 1.0f / (0.5f * 0.99f + 0.01f)) * 65535.0f, 1.0f);
}

TEST_F(DisplayTest, TheDeviceRampStandsInForTheDesktopsAndWithoutEitherNothingChanges) {
    Display()->SetGamma(1.5f);
    Null().window.m_bCanSetGamma = false;
    // The way gamma is set is chosen here, so the changed window ability shows after this call.
    Display()->InitGamma();
    EXPECT_FALSE(Display()->HasDesktopGamma());
    EXPECT_TRUE(Display()->HasDeviceGamma()) << "the device has full-screen gamma";
    EXPECT_TRUE(Display()->SetGamma(0.5f));
    EXPECT_FLOAT_EQ(Display()->GetGamma(), 0.5f);

    // The graphics are shut down and started again so that the changed GPU caps are taken up. The
    // window still refuses gamma, which leaves neither way.
    m_pGraphic->Shutdown();
    Null().gpu.m_Caps.fullScreenGamma = false;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    EXPECT_FALSE(Display()->CanSetGamma());
    // Counts writes to the window's ramp, so that a refused SetGamma can be shown to have touched
    // nothing.
    const int iSets = Null().window.m_iRampSets;
    EXPECT_FALSE(Display()->SetGamma(0.7f));
    EXPECT_FLOAT_EQ(Display()->GetGamma(), 1.0f) << "the stored value stays";
    EXPECT_EQ(Null().window.m_iRampSets, iSets);
}

TEST_F(DisplayTest, ShutdownGivesTheDesktopItsRampBack) {
    // Copied before the first SetGamma, all 3 x 256 entries, as the ramp itself is about to be
    // overwritten.
    uint16_t saved[768];
    std::copy_n(Null().window.m_aui16GammaRamp, 768, saved);
    Display()->SetGamma(2.0f);
    EXPECT_NE(Null().window.m_aui16GammaRamp[128], saved[128]);
    m_pGraphic->Shutdown();
    EXPECT_TRUE(std::equal(saved, saved + 768, Null().window.m_aui16GammaRamp));
}

// The main camera stands at the origin looking along +z; its x grows to the screen's left
// and its y upward, and the view window spans the screen at depth 1.
TEST_F(DisplayTest, APointInTheCameraPlaneIsDividedByATinyDepth) {
    float window[2];
    Display()->GetViewWindow(window);
    ASSERT_GT(window[0], 0.0f);
    float out[2];
    const CVector3 inPlane{1.0f, 2.0f, 0.0f};
    ASSERT_EQ(Display()->ProjectToScreen(&inPlane, out, 0), out);
    // Depth 0 is replaced by 0.000001, so the result is huge but finite instead of a division by
    // zero. The signs are negative because camera x and y grow towards the screen's left and top,
    // where screen coordinates fall.
    EXPECT_FLOAT_EQ(out[0], -0.5f / window[0] / 0.000001f);
    EXPECT_FLOAT_EQ(out[1], -1.0f / window[1] / 0.000001f);
    const CVector3 ahead{1.0f, 2.0f, 4.0f};
    // With the last argument 1 the result is in pixels, with 0 in fractions of the screen. Here x
    // / depth is 1/4, and half of that over the window's half width is taken from the centre, 0.5.
    Display()->ProjectToScreen(&ahead, out, 1);
    EXPECT_NEAR(out[0], (0.5f - 0.125f / window[0]) * 640.0f, 1e-3f);
    EXPECT_NEAR(out[1], (0.5f - 0.25f / window[1]) * 480.0f, 1e-3f);
    // The view axis is the screen's centre; the view window's corner is the screen's.
    const CVector3 axis{0.0f, 0.0f, 7.0f}, corner{-3.0f * window[0], 3.0f * window[1], 3.0f};
    Display()->ProjectToScreen(&axis, out, 1);
    EXPECT_NEAR(out[0], 320.0f, 1e-3f);
    EXPECT_NEAR(out[1], 240.0f, 1e-3f);
    Display()->ProjectToScreen(&corner, out, 0);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f) << "the right edge";
    EXPECT_NEAR(out[1], 0.0f, 1e-5f) << "the top";
}

TEST_F(DisplayTest, AScreenPointGivesARayFromTheNearToTheFarPlane) {
    float corners[8][3];
    KitCameraGetFrustumCorners(g_pMainCamera, corners);
    CVector3 start, direction;
    const CVector2 topLeft{0.0f, 0.0f};
    Display()->ScreenToWorldRay(&topLeft, &start, &direction);
    // Corners 0 to 3 lie on the near plane and 4 to 7 on the far plane in the same order; 0 and 4
    // are the screen's top left.
    EXPECT_FLOAT_EQ(start.x, corners[0][0]);
    EXPECT_FLOAT_EQ(start.z, corners[0][2]);
    // The direction is not of unit length: added to the start it ends on the far plane.
    EXPECT_FLOAT_EQ(start.x + direction.x, corners[4][0]);
    EXPECT_FLOAT_EQ(start.z + direction.z, corners[4][2]);
    const CVector2 middle{320.0f, 240.0f};
    Display()->ScreenToWorldRay(&middle, &start, &direction);
    // The screen's centre falls on the mean of the four near corners.
    EXPECT_NEAR(start.x, (corners[0][0] + corners[1][0] + corners[2][0] + corners[3][0]) / 4, 1e-5f);
    EXPECT_NEAR(start.y, (corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1]) / 4, 1e-5f);
}

TEST_F(DisplayTest, TheScreenQuadIsAStripOrAFanAroundTheCentreAndLeavesTheStatesAsTheyWere) {
    const CColor corner{10, 20, 30, 40}, centre{200, 210, 220, 230};
    const uintptr_t uDepthTest = KitRenderStateGet(KIT_RS_ZTESTENABLE);
    // The quads are drawn between the camera's begin and end of update.
    ASSERT_NE(KitCameraBeginUpdate(g_pMainCamera), nullptr);
    // Reads a vertex of the latest draw out of the recorded bytes. Copying it avoids treating a
    // byte buffer as an array of vertices.
    auto vertex = [&](int a_i) {
        KitIm2DVertex v;
        std::memcpy(&v, Null().gpu.m_LastVertices.data() + a_i * sizeof(KitIm2DVertex), sizeof(v));
        return v;
    };
    const int iDraws = Null().gpu.m_iDraws;
    Display()->DrawScreenQuad(0, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, 100.0f, 50.0f, &corner, &centre, nullptr);
    ASSERT_EQ(Null().gpu.m_iDraws, iDraws + 1);
    EXPECT_EQ(Null().gpu.m_LastCall.primitive, platform::GpuPrimitive::TriangleStrip);
    EXPECT_EQ(Null().gpu.m_LastCall.vertexCount, 4u);
    EXPECT_EQ(Null().gpu.m_LastState.shade, platform::GpuShade::Flat);
    EXPECT_FALSE(Null().gpu.m_LastState.depthTest);
    EXPECT_TRUE(Null().gpu.m_LastState.blend);
    EXPECT_FLOAT_EQ(vertex(0).x, 640.0f) << "the strip starts at corner 1";
    EXPECT_FLOAT_EQ(vertex(1).x, 0.0f);
    EXPECT_FLOAT_EQ(vertex(0).u, 1.0f);
    // The left edge samples half a texel in, for a width of 640.
    EXPECT_FLOAT_EQ(vertex(1).u, 0.5f / 640.0f);
    EXPECT_FLOAT_EQ(vertex(0).rhw, 1.0f / KitCameraGetNearClipPlane(g_pMainCamera));
    EXPECT_EQ(vertex(0).rgba[3], 40);

    Display()->DrawScreenQuad(1, KIT_BLEND_ONE, KIT_BLEND_ZERO, 100.0f, 50.0f, &corner, &centre, nullptr);
    EXPECT_EQ(Null().gpu.m_LastCall.primitive, platform::GpuPrimitive::TriangleFan);
    // Six vertices: the centre, the four corners and the first corner again to close the fan.
    EXPECT_EQ(Null().gpu.m_LastCall.vertexCount, 6u);
    EXPECT_EQ(Null().gpu.m_LastState.shade, platform::GpuShade::Gouraud);
    EXPECT_FALSE(Null().gpu.m_LastState.vertexAlpha) << "one and zero: no vertex alpha";
    EXPECT_FLOAT_EQ(vertex(0).x, 100.0f);
    EXPECT_EQ(vertex(0).rgba[0], 200);
    EXPECT_FLOAT_EQ(vertex(0).u, 100.0f / 640.0f * (1.0f - 0.5f / 640.0f));
    EXPECT_FLOAT_EQ(vertex(1).x, 640.0f);
    EXPECT_FLOAT_EQ(vertex(5).x, 640.0f) << "the fan closes on corner 1";
    KitCameraEndUpdate(g_pMainCamera);

    // The draws switched the depth test off; its old value and a state depth of 0 show that what
    // was pushed was popped again.
    EXPECT_EQ(KitRenderStateGet(KIT_RS_ZTESTENABLE), uDepthTest);
    EXPECT_EQ(Renderer()->GetRenderStateDepth(), 0);
}

TEST_F(DisplayTest, TheLoadingThreadStartsOnceAndIsJoinedWhenStopped) {
    platform::RealClock clock;
    platform::Clock* pSavedClock = platform::Get().clock;
    // The clock and the input below are locals of this test, so both pointers must be put back
    // before it returns. The checks are EXPECTs, which let it run on to that cleanup after a
    // failure.
    platform::Get().clock = &clock;
    testdata::FakeInput input;  // its pads serviced by the "Loading" thread
    CKYellowPages::SetInput(&input);
    SetWindowActive(true);
    const int32_t i32Threads = GetRunningThreadCount();
    const int iPresents = Null().gpu.m_iPresents;

    Display()->StopLoadingThread();  // nothing to stop
    Display()->StartLoadingThread(0);
    // The second start finds the thread running and adds none, hence one more thread and not two.
    Display()->StartLoadingThread(0);
    EXPECT_EQ(GetRunningThreadCount(), i32Threads + 1);
    EXPECT_TRUE(Display()->IsLoadingThreadRunning());
    // Waits for two serviced passes, but gives up after 500 sleeps of 2 ms so that a stuck thread
    // fails the checks instead of hanging the run.
    for (int i = 0; i < 500 && input.m_iPadsForwarded.load() < 2; ++i) SleepMs(2);
    Display()->StopLoadingThread();

    EXPECT_FALSE(Display()->IsLoadingThreadRunning());
    EXPECT_EQ(GetRunningThreadCount(), i32Threads);
    EXPECT_GE(input.m_iPadsIdle.load(), 2);
    EXPECT_GE(input.m_iPadsForwarded.load(), 2);
    // Each pass presents, and the thread's last two frames are black.
    EXPECT_GE(Null().gpu.m_iPresents, iPresents + 4);
    EXPECT_EQ(Null().gpu.m_LastClear.r, 0);
    EXPECT_EQ(Null().gpu.m_LastClear.a, 255);
    // The main thread draws again.
    RenderFrame();
    EXPECT_GT(Null().gpu.m_iPresents, iPresents + 4);

    SetWindowActive(false);
    CKYellowPages::SetInput(nullptr);
    platform::Get().clock = pSavedClock;
}

}  // namespace
}  // namespace graphicstest
