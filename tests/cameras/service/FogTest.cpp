// The fog values the renderer asks for: the defaults without a camera, the current
// camera's fog data, and the values blended from the previous camera's during a blend.
#include <utility>

#include "BlendFixture.h"

namespace blendtest {
namespace {

// One snapshot of what the service answers through its seven fog getters, so a test can compare
// the whole state in one call. The tests fill it with plain braces, so the order of the fields is
// part of its use: both colours first, then the five numbers in the order of value 1 to value 5 in
// the fog data.
struct FogReadings {
    CColor main, second;
    float mainDistance, mainDensity, secondDistance, farDistance, secondDensity;
};

FogReadings Read(CKSrvCamera& a_Service) {
    FogReadings r;
    a_Service.GetMainFogColor(&r.main);
    a_Service.GetFogColor(&r.second);
    r.mainDistance = a_Service.GetMainFogDistance();
    r.mainDensity = a_Service.GetMainFogDensity();
    r.secondDistance = a_Service.GetSecondFogDistance();
    r.farDistance = a_Service.GetFarDistance();
    r.secondDensity = a_Service.GetSecondFogDensity();
    return r;
}

// Channels are compared exactly, with no tolerance, so a mix that rounds where it should truncate
// is caught.
void ExpectColour(const CColor& a_Actual, const CColor& a_Expected, const char* a_pWhat) {
    EXPECT_EQ(a_Actual.r, a_Expected.r) << a_pWhat;
    EXPECT_EQ(a_Actual.g, a_Expected.g) << a_pWhat;
    EXPECT_EQ(a_Actual.b, a_Expected.b) << a_pWhat;
    EXPECT_EQ(a_Actual.a, a_Expected.a) << a_pWhat;
}

// Colours must match exactly, the numbers to within float rounding. The label is printed with each
// failure because the reported line lies in this helper and not in the calling test.
void ExpectReadings(const FogReadings& a_Actual, const FogReadings& a_Expected, const char* a_pWhat) {
    ExpectColour(a_Actual.main, a_Expected.main, a_pWhat);
    ExpectColour(a_Actual.second, a_Expected.second, a_pWhat);
    EXPECT_FLOAT_EQ(a_Actual.mainDistance, a_Expected.mainDistance) << a_pWhat;
    EXPECT_FLOAT_EQ(a_Actual.mainDensity, a_Expected.mainDensity) << a_pWhat;
    EXPECT_FLOAT_EQ(a_Actual.secondDistance, a_Expected.secondDistance) << a_pWhat;
    EXPECT_FLOAT_EQ(a_Actual.farDistance, a_Expected.farDistance) << a_pWhat;
    EXPECT_FLOAT_EQ(a_Actual.secondDensity, a_Expected.secondDensity) << a_pWhat;
}

// Gives both cameras of the fixture their own fog data but makes neither current: each test does
// that itself, directly or through StartBlend.
class FogQueries : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        // The values name their fields: 1x for value 1, 5x for value 5.
        SetFog(&m_PreviousFog, {200, 100, 0, 255}, {0, 0, 0, 255}, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f);
        // Each number lies an even step from the previous camera's, so half way is a whole number
        // of its own (10 and 12 give 11, 50 and 60 give 55) and a getter that reads the wrong
        // field shows.
        SetFog(&m_CurrentFog, {0, 100, 200, 255}, {100, 200, 50, 255}, 12.0f, 24.0f, 36.0f, 48.0f, 60.0f);
        m_Previous.m_pFogDatas = &m_PreviousFog;
        m_Current.m_pFogDatas = &m_CurrentFog;
    }
    // Takes the two colours first, then the values. As the readings show, value 1 is the main
    // distance, 2 the main density, 3 the second distance, 4 the far distance and 5 the second
    // density.
    static void SetFog(CKCameraFogDatas* a_pFog, CColor a_Main, CColor a_Second, float a_f1, float a_f2, float a_f3,
                       float a_f4, float a_f5) {
        a_pFog->m_Colour1 = a_Main;
        a_pFog->m_fValue1 = a_f1;
        a_pFog->m_fValue2 = a_f2;
        a_pFog->m_Colour2 = a_Second;
        a_pFog->m_fValue3 = a_f3;
        a_pFog->m_fValue4 = a_f4;
        a_pFog->m_fValue5 = a_f5;
    }
    CKCameraFogDatas m_PreviousFog;
    CKCameraFogDatas m_CurrentFog;
};

TEST_F(FogQueries, DefaultsWithoutACurrentCamera) {
    const FogReadings defaults = {CColor::White, CColor::White, 0.01f, 0.01f, 0.01f, 100.0f, 100.0f};
    ExpectReadings(Read(Service()), defaults, "no camera");
    // A blend flag left without a camera changes nothing.
    Service().m_ui32Flags |= CKSrvCamera::kBlending;
    ExpectReadings(Read(Service()), defaults, "no camera, blending");
}

// Without the blending flag the answers come straight from the current camera's data;
// StartFogBlend need not have run.
TEST_F(FogQueries, CurrentCamerasFogOutsideABlend) {
    Service().m_pCurrentCamera = &m_Current;
    ExpectReadings(Read(Service()), {{0, 100, 200, 255}, {100, 200, 50, 255}, 12.0f, 24.0f, 36.0f, 48.0f, 60.0f},
                   "current");
}

TEST_F(FogQueries, BlendMovesFromThePreviousCamerasFog) {
    StartBlend({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 2.0f, CKSrvCamera::kCurveLinear);
    // With false the blend begins at the previous camera's values; with true, as in the take-over
    // test below, it keeps the values already reached.
    Service().StartFogBlend(false);
    ExpectReadings(Read(Service()), {{200, 100, 0, 255}, {0, 0, 0, 255}, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f},
                   "at the start");
    // Half the blend: every value half way, the colours mixed half and half (truncated).
    Service().m_fBlendElapsed = 1.0f;
    // The elapsed time has to be set first: the colours are mixed by elapsed over duration, while
    // the numbers move by the time passed in. The main distance goes 10 + (12 - 10) / 2 x 1 = 11,
    // red 200 x 1/2 = 100.
    Service().UpdateFogBlend(1.0f);
    ExpectReadings(Read(Service()), {{100, 100, 100, 255}, {50, 100, 25, 255}, 11.0f, 22.0f, 33.0f, 44.0f, 55.0f},
                   "half way");
    // The values never pass the current camera's.
    Service().m_fBlendElapsed = 2.0f;
    // Five seconds at 1 per second would carry the main distance from 11 to 16; it has to stop at
    // 12.
    Service().UpdateFogBlend(5.0f);
    ExpectReadings(Read(Service()), {{0, 100, 200, 255}, {100, 200, 50, 255}, 12.0f, 24.0f, 36.0f, 48.0f, 60.0f},
                   "at the end");
}

TEST_F(FogQueries, ColoursTruncateTheirMix) {
    StartBlend({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 3.0f, CKSrvCamera::kCurveLinear);
    Service().StartFogBlend(false);
    Service().m_fBlendElapsed = 1.0f;
    // A step of zero is enough here, since the colours depend only on the elapsed time, 1 of 3
    // seconds.
    Service().UpdateFogBlend(0.0f);
    CColor main;
    Service().GetMainFogColor(&main);
    // 200 x 2/3 = 133.3, 200 x 1/3 = 66.7: both cut down.
    EXPECT_EQ(main.r, 133);
    // Blue is the telling channel: rounding would give 67, while red is 133 either way.
    EXPECT_EQ(main.b, 66);
}

TEST_F(FogQueries, BlendThatTakesOverGoesOnFromWhereTheValuesAre) {
    StartBlend({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 2.0f, CKSrvCamera::kCurveLinear);
    Service().StartFogBlend(false);
    Service().m_fBlendElapsed = 1.0f;
    Service().UpdateFogBlend(1.0f);
    ASSERT_FLOAT_EQ(Service().GetMainFogDistance(), 11.0f);
    // Back to the first camera before the end.
    std::swap(Service().m_pPreviousCamera, Service().m_pCurrentCamera);
    Service().m_fBlendElapsed = 0.0f;
    // The swap made the camera with 12 the previous one, so starting afresh would jump from 11 to
    // 12.
    Service().StartFogBlend(true);
    EXPECT_FLOAT_EQ(Service().GetMainFogDistance(), 11.0f);
    // The rate is (10 - 12) / 2 = -1 per second, so one second takes 11 to 10. A rate made from
    // the remaining difference would reach only 10.5.
    Service().UpdateFogBlend(1.0f);
    // At the rate of the whole difference over the new blend's time.
    EXPECT_FLOAT_EQ(Service().GetMainFogDistance(), 10.0f);
}

TEST_F(FogQueries, CutTakesTheCurrentCamerasFogAtOnce) {
    StartBlend({0, 0, 0}, {0, 0, 1}, {5, 0, 0}, {5, 0, 1}, 0.0f, CKSrvCamera::kCurveCut);
    // No update follows: with a duration of zero, StartFogBlend alone has to bring the final
    // values.
    Service().StartFogBlend(false);
    ExpectReadings(Read(Service()), {{0, 100, 200, 255}, {100, 200, 50, 255}, 12.0f, 24.0f, 36.0f, 48.0f, 60.0f},
                   "cut");
}

}  // namespace
}  // namespace blendtest
