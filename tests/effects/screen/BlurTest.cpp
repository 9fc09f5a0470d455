// The blur played through its data: the post-rendering blur switched on with the data's
// record, the strength curve, the end of the curve, a blur replaced by another, and stops.
#include <gtest/gtest.h>

#include "effects/screen/ScreenFxFixture.h"

namespace screenfxtest {

using namespace testdata;

class Blur : public ScreenFx {
protected:
    void Load(CKBlurFxData& a_Data, int32_t a_i32Record, bool a_bAnimated) {
        BlurFxDataSpec spec;
        spec.blur = a_i32Record;
        if (a_bAnimated) {
            spec.flags = CKBlurFxData::kAnimated;
            spec.duration = 2.0f;
            spec.keys = {{0.0f, 0.0f}, {1.0f, 0.8f}, {1.5f, 0.4f}};
        }
        ASSERT_TRUE(LoadData(a_Data, BlurFxDataRecord(spec)));
    }
    CKBlurFxData m_A, m_B;
};

TEST_F(Blur, TheStrengthCurveAnswersBetweenItsKeysAndItsLastKeyElsewhere) {
    ASSERT_NO_FATAL_FAILURE(Load(m_A, REF_BLUR_A, true));
    const struct {
        float time, strength;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.4f}, {1.0f, 0.8f}, {1.25f, 0.6f}, {1.5f, 0.4f}, {3.0f, 0.4f}, {-1.0f, 0.4f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(m_A.EvaluateStrength(c.time), c.strength) << c.time;
}

TEST_F(Blur, AnAnimatedBlurPlaysItsCurveThenEndsAndSwitchesTheBlurOff) {
    ASSERT_NO_FATAL_FAILURE(Load(m_A, REF_BLUR_A, true));
    EXPECT_EQ(Send(m_A, CKFxData::kMsgPlay), 0);
    ASSERT_EQ(m_A.m_pNodeFx, static_cast<CKFxNodeInterface*>(&m_Blurs[0]));
    EXPECT_TRUE(m_Blurs[0].IsOwnedBy(&m_A));
    EXPECT_TRUE(BlurOn());
    EXPECT_EQ(PostRendering()->m_pBlurData, BlurRecord(0));
    Run(0.5f, 0.125f);
    EXPECT_FLOAT_EQ(BlurRecord(0)->m_fOpacity, 0.4f);
    Run(0.75f, 0.125f);
    EXPECT_FLOAT_EQ(BlurRecord(0)->m_fOpacity, 0.6f);
    Run(0.625f, 0.125f);
    EXPECT_FALSE(m_Blurs[0].IsIdle());
    EXPECT_TRUE(BlurOn());
    Frame(0.125f);
    EXPECT_TRUE(m_Blurs[0].IsIdle()) << "the duration is over";
    EXPECT_FALSE(BlurOn());
    // Still reserved by the data, which stops it and takes it again on its next play.
    EXPECT_TRUE(m_Blurs[0].IsOwnedBy(&m_A));
    EXPECT_EQ(Send(m_A, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(m_A.m_pNodeFx, static_cast<CKFxNodeInterface*>(&m_Blurs[0]));
    EXPECT_FALSE(m_Blurs[0].IsIdle());
    EXPECT_TRUE(BlurOn());
}

TEST_F(Blur, AStillBlurStaysUntilStopped) {
    ASSERT_NO_FATAL_FAILURE(Load(m_A, REF_BLUR_A, false));
    EXPECT_EQ(Send(m_A, CKFxData::kMsgPlay), 0);
    Run(10.0f, 0.5f);
    EXPECT_TRUE(BlurOn());
    EXPECT_FLOAT_EQ(BlurRecord(0)->m_fOpacity, 0.25f) << "its strength is the record's own";
    EXPECT_EQ(Send(m_A, CKBlurFxData::kMsgIgnored), 0);
    EXPECT_TRUE(BlurOn());
    EXPECT_EQ(Send(m_A, CKBlurFxData::kMsgStop), 0);
    EXPECT_FALSE(BlurOn());
    EXPECT_TRUE(m_Blurs[0].IsFree());
    EXPECT_EQ(m_A.m_pNodeFx, nullptr);
}

// A second blur takes the post-rendering effect; the first sees another record on its next
// update and ends without switching the blur off.
TEST_F(Blur, ABlurReplacedByAnotherEndsWithoutSwitchingTheBlurOff) {
    ASSERT_NO_FATAL_FAILURE(Load(m_A, REF_BLUR_A, false));
    ASSERT_NO_FATAL_FAILURE(Load(m_B, REF_BLUR_B, true));
    EXPECT_EQ(Send(m_A, CKFxData::kMsgPlay), 0);
    Frame(0.1f);
    EXPECT_EQ(Send(m_B, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(m_B.m_pNodeFx, static_cast<CKFxNodeInterface*>(&m_Blurs[1]));
    EXPECT_EQ(PostRendering()->m_pBlurData, BlurRecord(1));
    Frame(0.1f);
    EXPECT_TRUE(m_Blurs[0].IsIdle());
    EXPECT_FALSE(m_Blurs[1].IsIdle());
    EXPECT_TRUE(BlurOn()) << "the new blur keeps it";
    EXPECT_EQ(PostRendering()->m_pBlurData, BlurRecord(1));
    // Stopping the replaced one leaves the other's blur alone.
    EXPECT_EQ(Send(m_A, CKBlurFxData::kMsgStop), 0);
    EXPECT_TRUE(BlurOn());
    EXPECT_FALSE(m_Blurs[1].IsIdle());
}

TEST_F(Blur, ABlurWithoutARecordPlaysNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(m_A, kNoRef, false));
    EXPECT_EQ(Send(m_A, CKFxData::kMsgPlay), 0);
    EXPECT_TRUE(m_Blurs[0].IsIdle());
    EXPECT_FALSE(BlurOn());
    Frame(0.1f);
    EXPECT_FALSE(BlurOn());
}

}  // namespace screenfxtest
