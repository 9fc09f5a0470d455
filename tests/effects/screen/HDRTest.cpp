// The global HDR node played through its data: plain requests on the default record,
// stacked requests on the stack record, the post-rendering effect's glow switch and the
// record it draws, the blends after a while, and the node's end.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/screen/ScreenFxFixture.h"

namespace screenfxtest {

using namespace testdata;

class HDR : public ScreenFx {
protected:
    void SetUp() override {
        ScreenFx::SetUp();
        ASSERT_TRUE(LoadData(m_WarmData, HDRFxDataRecord(REF_GLOW_WARM, 1.0f)));
        ASSERT_TRUE(LoadData(m_ColdData, HDRFxDataRecord(REF_GLOW_COLD, 1.0f)));
    }
    static float Distance(const CColor& a_A, const CColor& a_B) { return CKColourBlendState::Distance(a_A, a_B); }
    // The colour a_fFraction of the way from a_From to a_To, truncated.
    static CColor Between(const CColor& a_From, const CColor& a_To, float a_fFraction) {
        auto channel = [a_fFraction](uint8_t a, uint8_t b) { return uint8_t(float(a) + (float(b) - float(a)) * a_fFraction); };
        return CColor{channel(a_From.r, a_To.r), channel(a_From.g, a_To.g), channel(a_From.b, a_To.b),
                      channel(a_From.a, a_To.a)};
    }

    CKHDRFxData m_WarmData, m_ColdData;
};

TEST_F(HDR, APlainRequestWithTime0TakesTheTargetAtOnceAndLeavesTheBlendStopped) {
    EXPECT_EQ(Send(m_WarmData, CKFxData::kMsgPlay, 0.0f), 0);
    EXPECT_FALSE(m_HDR.IsIdle()) << "the play message starts the idle node";
    EXPECT_EQ(m_HDR.GetPlainData(), &m_WarmData);
    EXPECT_EQ(m_HDR.m_pOwner, static_cast<void*>(static_cast<CKObject*>(&m_WarmData)));
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kWarm));
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    EXPECT_EQ(DefaultGlow()->m_ui32BlendMode, 2u) << "the two further values come with the target";
    EXPECT_EQ(DefaultGlow()->m_ui8Mode, 1);
    EXPECT_EQ(m_HDR.m_f32DefaultIntensityRate, 0.0f);
    EXPECT_EQ(m_HDR.m_f32DefaultColourRate, 0.0f);
    Frame(0.1f);
    EXPECT_TRUE(HDROn());
    EXPECT_EQ(PostRendering()->m_pHDRData, DefaultGlow());
    Run(5.0f);
    EXPECT_FALSE(m_HDR.IsIdle()) << "it stays on its target until told otherwise";
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
}

// From white at 0 to the warm glow at 2.0 in 2 seconds: after 1 second half way in
// intensity and colour, and there after 2.
TEST_F(HDR, APlainRequestBlendsColourAndIntensityOverItsTime) {
    EXPECT_EQ(Send(m_WarmData, CKFxData::kMsgPlay, 2.0f), 0);
    EXPECT_FLOAT_EQ(m_HDR.m_f32DefaultIntensityRate, 1.0f);
    EXPECT_FLOAT_EQ(m_HDR.m_f32DefaultColourRate, Distance(kWarm, kWhite) / 2.0f / 255.0f);
    Run(1.0f, 0.125f);
    EXPECT_FLOAT_EQ(DefaultGlow()->m_fAlpha, 1.0f);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, Between(kWhite, kWarm, 0.5f), 1));
    Run(1.125f, 0.125f);  // a last step may land a hair short of the colour
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kWarm));
    EXPECT_EQ(m_HDR.m_f32DefaultIntensityRate, 0.0f) << "arrived: the blend stops";
    EXPECT_EQ(m_WarmData.m_f32Time, 2.0f) << "the message's time is the one in use";
    // A message without its parameter keeps the time in use.
    EXPECT_EQ(m_ColdData.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_EQ(m_ColdData.m_f32Time, 1.0f);
    EXPECT_EQ(m_HDR.GetPlainData(), &m_ColdData);
}

// The default record keeps blending along its own colour line while a stacked request
// blends the stack record along another: each blend has its own colour.
TEST_F(HDR, TheDefaultAndTheStackBlendsMoveTheirColoursApart) {
    EXPECT_EQ(Send(m_WarmData, CKFxData::kMsgPlay, 2.0f), 0);
    Run(1.0f, 0.125f);
    const CColor halfWarm = DefaultGlow()->m_Colour;
    EXPECT_EQ(Send(m_ColdData, CKHDRFxData::kMsgPlayStacked, 2.0f), 0);
    EXPECT_EQ(m_HDR.GetStackCount(), 1u);
    Run(1.0f, 0.125f);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kWarm, 1)) << "the default blend went on to its own target";
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    EXPECT_TRUE(ColourIs(StackGlow()->m_Colour, Between(halfWarm, kCold, 0.5f), 2)) << "half way from the picture drawn";
    EXPECT_EQ(PostRendering()->m_pHDRData, StackGlow()) << "drawn while a stacked request is pending";
    Run(1.125f, 0.125f);
    EXPECT_TRUE(ColourIs(StackGlow()->m_Colour, kCold));
    EXPECT_EQ(StackGlow()->m_fAlpha, kColdIntensity);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kWarm));
}

// Two owners push; the newest is drawn; removing it heads the stack record back to the
// older request; removing the last hands the picture back to the default record.
TEST_F(HDR, StackedRequestsArePushedThenRemovedInTurn) {
    int iOwnerA = 0, iOwnerB = 0;
    m_WarmData.m_f32Time = 0.0f;
    m_WarmData.m_ui8PlayFlags = CKHDRFxData::kStacked;
    m_ColdData.m_f32Time = 1.0f;
    m_ColdData.m_ui8PlayFlags = CKHDRFxData::kStacked;
    ASSERT_EQ(BorrowFxNode(&m_WarmData, &iOwnerA, false), static_cast<CKFxNodeInterface*>(&m_HDR));
    EXPECT_TRUE(ColourIs(StackGlow()->m_Colour, kWarm)) << "time 0: at once";
    EXPECT_EQ(StackGlow()->m_fAlpha, kWarmIntensity);
    ASSERT_EQ(BorrowFxNode(&m_ColdData, &iOwnerB, false), static_cast<CKFxNodeInterface*>(&m_HDR));
    ASSERT_EQ(m_HDR.GetStackCount(), 2u);
    EXPECT_EQ(m_HDR.GetStackFront()->m_pData, &m_ColdData) << "newest at the front";
    Run(1.125f, 0.125f);
    EXPECT_TRUE(ColourIs(StackGlow()->m_Colour, kCold));
    EXPECT_EQ(PostRendering()->m_pHDRData, StackGlow());

    // An entry of another owner is not removed.
    m_HDR.RemoveStacked(&m_ColdData, &iOwnerA);
    EXPECT_EQ(m_HDR.GetStackCount(), 2u);
    m_HDR.RemoveStacked(&m_ColdData, &iOwnerB);
    ASSERT_EQ(m_HDR.GetStackCount(), 1u);
    EXPECT_EQ(m_HDR.GetStackFront()->m_pData, &m_WarmData);
    EXPECT_FLOAT_EQ(m_HDR.m_f32StackIntensityRate, kWarmIntensity - kColdIntensity);
    Run(0.5f, 0.125f);
    EXPECT_FLOAT_EQ(StackGlow()->m_fAlpha, 1.5f) << "half way back to the older request";
    Run(0.625f, 0.125f);
    EXPECT_TRUE(ColourIs(StackGlow()->m_Colour, kWarm));
    EXPECT_EQ(StackGlow()->m_fAlpha, kWarmIntensity);
    EXPECT_EQ(PostRendering()->m_pHDRData, StackGlow());

    // The last one, with time 0: the default record takes the stack record's look, so the
    // picture does not jump, and keeps it.
    m_HDR.RemoveStacked(&m_WarmData, &iOwnerA);
    EXPECT_EQ(m_HDR.GetStackCount(), 0u);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kWarm));
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    Frame(0.1f);
    EXPECT_EQ(PostRendering()->m_pHDRData, DefaultGlow());
    EXPECT_TRUE(HDROn());
    EXPECT_FALSE(m_HDR.IsIdle());
}

// Removing the last stacked request over a time, with no plain request: the default record
// fades from the stack's look to nothing and the node ends, switching the glow off.
TEST_F(HDR, TheLastStackedRequestRemovedOverATimeFadesOutAndEnds) {
    EXPECT_EQ(Send(m_WarmData, CKHDRFxData::kMsgPlayStacked, 0.0f), 0);
    Frame(0.1f);
    EXPECT_TRUE(HDROn());
    EXPECT_EQ(Send(m_WarmData, CKHDRFxData::kMsgRemoveStacked, 2.0f), 0);
    EXPECT_EQ(m_HDR.GetStackCount(), 0u);
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    Run(1.0f, 0.125f);
    EXPECT_FLOAT_EQ(DefaultGlow()->m_fAlpha, 1.0f);
    EXPECT_TRUE(HDROn());
    Run(1.125f, 0.125f);
    EXPECT_TRUE(m_HDR.IsIdle());
    EXPECT_FALSE(HDROn());
    EXPECT_EQ(DefaultGlow()->m_fAlpha, 0.0f);
}

// 0x1B01 stops the default blend toward nothing at the rate given, reaching white too, and
// the node ends; a rate of 0 leaves the intensity where it is and the node running.
TEST_F(HDR, StopDefaultFadesToNothingAndEnds) {
    EXPECT_EQ(Send(m_WarmData, CKFxData::kMsgPlay, 0.0f), 0);
    Frame(0.1f);
    EXPECT_EQ(Send(m_WarmData, CKHDRFxData::kMsgStopDefault, 1.0f), 0);
    EXPECT_EQ(m_HDR.GetPlainData(), nullptr);
    EXPECT_EQ(m_HDR.m_pOwner, nullptr);
    Run(1.0f, 0.125f);
    EXPECT_FLOAT_EQ(DefaultGlow()->m_fAlpha, 1.0f);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, Between(kWarm, kWhite, 0.5f), 1)) << "the colour goes with it";
    EXPECT_FALSE(m_HDR.IsIdle());
    Run(1.125f, 0.125f);
    EXPECT_TRUE(m_HDR.IsIdle());
    EXPECT_FALSE(HDROn());

    EXPECT_EQ(Send(m_WarmData, CKFxData::kMsgPlay, 0.0f), 0);
    Frame(0.1f);
    EXPECT_EQ(Send(m_WarmData, CKHDRFxData::kMsgStopDefault, 0.0f), 0);
    Run(3.0f);
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kWarmIntensity);
    EXPECT_FALSE(m_HDR.IsIdle()) << "never arrives: runs until the service resets it";
    m_Service.StopRunning();
    EXPECT_TRUE(m_HDR.IsIdle());
    EXPECT_FALSE(HDROn());
}

// A stop while stacked requests are pending takes the stack record into the default one.
TEST_F(HDR, StopDefaultWithAPendingStackStartsFromTheStacksLook) {
    EXPECT_EQ(Send(m_ColdData, CKHDRFxData::kMsgPlayStacked, 0.0f), 0);
    Frame(0.1f);
    EXPECT_EQ(Send(m_ColdData, CKHDRFxData::kMsgStopDefault, 0.5f), 0);
    EXPECT_EQ(m_HDR.GetStackCount(), 0u);
    EXPECT_TRUE(ColourIs(DefaultGlow()->m_Colour, kCold));
    EXPECT_EQ(DefaultGlow()->m_fAlpha, kColdIntensity);
    Frame(0.1f);
    EXPECT_EQ(PostRendering()->m_pHDRData, DefaultGlow());
    Run(2.5f);
    EXPECT_TRUE(m_HDR.IsIdle());
}

}  // namespace screenfxtest
