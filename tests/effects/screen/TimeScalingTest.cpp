// Time scaling played through its data: the curve followed in real time and written to the
// engine clock, 1.0 outside the keys, the end of the curve, re-targeting and ending.
#include <gtest/gtest.h>

#include "effects/screen/ScreenFxFixture.h"

namespace screenfxtest {

using namespace testdata;

class TimeScaling : public ScreenFx {
protected:
    void Load(CKTimeScalingFxData& a_Data, const TimeScalingDataSpec& a_Spec) {
        ASSERT_TRUE(LoadData(a_Data, TimeScalingDataRecord(a_Spec)));
    }
    float Scale() const { return m_Clock.m_fTimeScale; }
    CKTimeScalingFxData m_Data, m_Other;
};

TEST_F(TimeScaling, TheCurveAnswersBetweenItsKeysAnd1Elsewhere) {
    TimeScalingDataSpec spec;
    spec.keys = {{0.5f, 0.2f}, {1.0f, 0.4f}, {2.0f, 0.4f}};
    ASSERT_NO_FATAL_FAILURE(Load(m_Data, spec));
    const struct {
        float time, scale;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 0.2f}, {0.75f, 0.3f}, {1.5f, 0.4f}, {2.0f, 1.0f}, {5.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(m_Data.EvaluateScale(c.time), c.scale) << c.time;
    CKTimeScalingFxData empty;
    ASSERT_NO_FATAL_FAILURE(Load(empty, {0, 1.0f, 1, {}, -1}));
    EXPECT_EQ(empty.EvaluateScale(0.5f), 1.0f);
}

// Slow motion at 0.2 for a second, then back to 1 over the next: the curve runs on real
// time, so game frames of a fifth of their length change nothing of its pace.
TEST_F(TimeScaling, TheScaleIsWrittenToTheClockOnRealTimeAndPutBackAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Load(m_Data, TimeScalingDataSpec{}));
    EXPECT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    EXPECT_FALSE(m_TimeScaling.IsIdle());
    EXPECT_EQ(m_TimeScaling.GetScalingData(), &m_Data);
    for (int i = 0; i < 4; ++i) Frame(0.2f * 0.125f, 0.125f);
    EXPECT_FLOAT_EQ(Scale(), 0.2f);
    for (int i = 0; i < 8; ++i) Frame(0.2f * 0.125f, 0.125f);
    EXPECT_FLOAT_EQ(Scale(), 0.6f) << "half way back at 1.5 s of real time";
    for (int i = 0; i < 3; ++i) Frame(0.01f, 0.125f);
    EXPECT_FALSE(m_TimeScaling.IsIdle());
    Frame(0.01f, 0.125f);
    EXPECT_TRUE(m_TimeScaling.IsIdle()) << "2 s of real time: the curve is over";
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_EQ(m_TimeScaling.GetScalingData(), nullptr);
}

// Without EndAtCurveEnd the last scale computed stays: 1.0 when the duration lies beyond
// the last key, the curve's value there when it ends inside the keys.
TEST_F(TimeScaling, WithoutEndAtCurveEndTheLastScaleStays) {
    const struct {
        float duration, kept;
    } cases[] = {{3.0f, 1.0f}, {0.75f, 0.2f + 0.8f * (0.625f / 2.0f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        TimeScalingDataSpec spec;
        spec.flags = 0;
        spec.time = c.duration;
        spec.keys = {{0.0f, 0.2f}, {2.0f, 1.0f}};
        CKTimeScalingFxData data;
        ASSERT_NO_FATAL_FAILURE(Load(data, spec));
        EXPECT_EQ(Send(data, CKFxData::kMsgPlay), 0);
        for (int i = 0; i < 40; ++i) Frame(0.125f);
        EXPECT_FALSE(m_TimeScaling.IsIdle());
        EXPECT_FLOAT_EQ(Scale(), c.kept);
        EXPECT_EQ(Send(data, CKTimeScalingFxData::kMsgEnd), 0);
        EXPECT_TRUE(m_TimeScaling.IsIdle());
        EXPECT_EQ(Scale(), 1.0f);
    }
}

TEST_F(TimeScaling, PlayingAgainDoesNotRestartAndOnlyThePlayingDataEndsIt) {
    ASSERT_NO_FATAL_FAILURE(Load(m_Data, TimeScalingDataSpec{}));
    ASSERT_NO_FATAL_FAILURE(Load(m_Other, TimeScalingDataSpec{}));
    EXPECT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    for (int i = 0; i < 8; ++i) Frame(0.125f);
    EXPECT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    EXPECT_FLOAT_EQ(m_TimeScaling.m_f32Elapsed, 1.0f) << "re-targeted, not restarted";
    EXPECT_EQ(Send(m_Other, CKTimeScalingFxData::kMsgEnd), 0);
    EXPECT_FALSE(m_TimeScaling.IsIdle()) << "another data does not end it";
    // Another owner playing the same data takes the node; the data's own key no longer ends it.
    int iOwner = 0;
    ASSERT_EQ(BorrowFxNode(&m_Data, &iOwner, false), static_cast<CKFxNodeInterface*>(&m_TimeScaling));
    EXPECT_EQ(Send(m_Data, CKTimeScalingFxData::kMsgEnd), 0);
    EXPECT_FALSE(m_TimeScaling.IsIdle());
    m_TimeScaling.EndIfPlaying(&m_Data, &iOwner);
    EXPECT_TRUE(m_TimeScaling.IsIdle());
    EXPECT_EQ(Scale(), 1.0f);
    // After its end the play message starts the curve from 0 again.
    EXPECT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(m_TimeScaling.m_f32Elapsed, 0.0f);
    Frame(0.125f);
    EXPECT_FLOAT_EQ(Scale(), 0.2f);
    // A reset of the service ends it too, with the clock put back.
    m_Service.StopRunning();
    EXPECT_TRUE(m_TimeScaling.IsIdle());
    EXPECT_EQ(Scale(), 1.0f);
}

}  // namespace screenfxtest
