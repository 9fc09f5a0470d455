// The quake and its updater seen from outside: records they load (and refuse), how the
// channels' curves feed the outputs, how a run ends, and the shake transform it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "gameplay/motion/CKQuakeCpnt.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "gameplay/motion/CKImpulsionCpnt.h"
#include "gameplay/motion/CKSinCurve2DCpnt.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGBranch.h"
#include "writers/gameplay/MotionRecords.h"
#include "writers/graphics/SpawnRecords.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using testdata::QuakeChannelSpec;
using testdata::RecordData;
using testdata::SinCurveRecord;

namespace quaketest {

// Drives a quake updater through hand-made records and reads the twelve floats it writes. A quake
// lists channels, each pairing a curve with a mask of outputs and the weights for them; the
// updater keeps one running state per channel, and Evaluate adds up weight times curve value,
// scaled by the intensity. The shake tests load with LoadQuake, call Start before Evaluate, and
// take most expected values from CurveAfter, which runs the same curve on a state of its own. The
// last tests turn the twelve floats into a matrix and need no quake loaded.
class QuakeTest : public testing::Test {
protected:
    // Records name other objects by their place in this table: 0 is the quake, 1 and 2 the curves,
    // 3 the impulsion. The channel specs and QuakeUpdaterRecord(0) count on this order.
    QuakeTest() { m_Resolver.m_Objects = {&m_Quake, &m_Curves[0], &m_Curves[1], &m_Impulsion}; }
    // Curve 0 is the sine of amplitude 1 over 1 s at 3 cycles a second, curve 1 the same
    // over a quarter second at 1 cycle a second.
    void LoadCurves() {
        // The three numbers are the duration, the cycles a second and the amplitude.
        ASSERT_TRUE(LoadRecord(&m_Curves[0], RecordData(SinCurveRecord({1.0f, 3.0f, 1.0f})), &m_Resolver));
        ASSERT_TRUE(LoadRecord(&m_Curves[1], RecordData(SinCurveRecord({0.25f, 1.0f, 1.0f})), &m_Resolver));
    }
    // An updater bound to a quake of the given duration and channels, all loaded from
    // their records.
    void LoadQuake(float a_fDuration, std::vector<QuakeChannelSpec> a_Channels = {}) {
        LoadCurves();
        ASSERT_TRUE(LoadRecord(&m_Quake, RecordData(testdata::QuakeRecord(a_fDuration, a_Channels)), &m_Resolver));
        ASSERT_TRUE(LoadRecord(&m_Updater, RecordData(testdata::QuakeUpdaterRecord(0)), &m_Resolver));
        // Comes after the updater's record, since the states are sized from the quake it is bound
        // to: two channels give two states, no quake gives none.
        ASSERT_EQ(m_Updater.AfterLoad(0), 1);
    }
    // The value curve a_iCurve answers after a_iSteps steps of a_fDelta from its start.
    float CurveAfter(int a_iCurve, int a_iSteps, float a_fDelta) {
        // A local state keeps this run apart from the updater's own states, so it can be called in
        // the middle of a shake. Stepping by the same delta as the updater keeps the elapsed times
        // equal.
        SSinCurveState state;
        CKSinCurve2DCpnt::StartState(&state);
        float fValue = 0.0f;
        for (int i = 0; i < a_iSteps; ++i) fValue = m_Curves[a_iCurve].Evaluate(a_fDelta, &state);
        return fValue;
    }
    CKQuakeCpnt m_Quake;
    CKSinCurve2DCpnt m_Curves[2];
    CKImpulsionCpnt m_Impulsion;
    CKQuakeCpntUpdater m_Updater;
    TableResolver m_Resolver;
    // Outputs 0 and 1 move along the base's right and up, 6 and 7 are added to 1 to give the x and
    // y scales. All zeros therefore mean no shake.
    std::array<float, 12> m_Out{};
};

TEST_F(QuakeTest, OneChannelShakesItsOutputUntilTheDurationThenStopsWithZeroOutputs) {
    // Mask 0x2 has bit 1 set, so the single weight 0.2 goes to output 1.
    LoadQuake(0.5f, {{1, 0x2, {0.2f, 0, 0, 0}}});
    EXPECT_FALSE(m_Updater.IsRunning()) << "idle after loading";
    EXPECT_FLOAT_EQ(m_Updater.GetQuakeDuration(), 0.5f);
    m_Updater.Start();
    float fLargest = 0.0f;
    // Steps of 1/16 s add up exactly in a float: seven reach 0.4375 s, still inside the half
    // second, and the eighth lands on 0.5 and ends the run.
    for (int i = 1; i <= 7; ++i) {
        // The filler shows that Evaluate writes all twelve outputs, also those no channel feeds,
        // instead of adding to what was there.
        m_Out.fill(7.0f);
        m_Updater.Evaluate(m_Out.data(), 0.0625f, 1.0f);
        ASSERT_TRUE(m_Updater.IsRunning()) << "elapsed " << i * 0.0625f;
        const float fExpected = 0.2f * std::sin(i * 0.0625f * 3.0f * 6.2831855f);
        EXPECT_NEAR(m_Out[1], fExpected, 1e-5f) << "step " << i;
        EXPECT_LE(std::fabs(m_Out[1]), 0.2f + 1e-6f);
        fLargest = std::max(fLargest, std::fabs(m_Out[1]));
        for (int k = 0; k < 12; ++k)
            if (k != 1) EXPECT_EQ(m_Out[k], 0.0f) << "output " << k;
    }
    // Guards against a shake that is merely small. At step 4 the curve is at 0.75 of a cycle, sine
    // -1, so the output reaches the full 0.2.
    EXPECT_GT(fLargest, 0.15f) << "the shake reaches near its weight";
    m_Updater.Evaluate(m_Out.data(), 0.0625f, 1.0f);
    EXPECT_FALSE(m_Updater.IsRunning()) << "the duration is reached";
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
    // Restarting begins from nothing elapsed and every curve from its start.
    m_Updater.Start();
    m_Updater.Evaluate(m_Out.data(), 0.0625f, 1.0f);
    EXPECT_TRUE(m_Updater.IsRunning());
    EXPECT_NEAR(m_Out[1], 0.2f * CurveAfter(0, 1, 0.0625f), 1e-6f);
    m_Updater.Stop();
    EXPECT_FALSE(m_Updater.IsRunning());
    EXPECT_EQ(m_Updater.m_States.m_pData[0].m_ui32Running, 0u) << "the curve's state is cleared";
}

TEST_F(QuakeTest, IntensityScalesTheOutputsAndZeroGivesZerosWhileTheShakeRuns) {
    LoadQuake(1.0f, {{1, 0x1, {1.0f, 0, 0, 0}}});
    m_Updater.Start();
    m_Out.fill(3.0f);
    m_Updater.Evaluate(m_Out.data(), 0.0625f, 0.0f);
    EXPECT_TRUE(m_Updater.IsRunning());
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
    m_Updater.Evaluate(m_Out.data(), 0.0625f, 2.0f);
    // Two steps, not one: the call with intensity 0 moved the curve on although it wrote zeros.
    // The sine is at 0.375 of a cycle, about 0.707, and intensity 2 makes it about 1.414.
    EXPECT_NEAR(m_Out[0], 2.0f * CurveAfter(0, 2, 0.0625f), 1e-6f);
    EXPECT_NE(m_Out[0], 0.0f);
}

TEST_F(QuakeTest, TwoChannelsFeedingOneOutputAddUpAndAnEndedCurveGivesZero) {
    // Weights are handed out in the order of the set bits, not by output number: mask 0x9 sets
    // bits 0 and 3, so 1.0 goes to output 0 and 2.0 to output 3.
    LoadQuake(1.0f, {{1, 0x1, {0.5f, 0, 0, 0}}, {2, 0x9, {1.0f, 2.0f, 0, 0}}});
    EXPECT_EQ(m_Updater.m_States.Count(), 2u) << "one state per channel";
    m_Updater.Start();
    // Three steps stay inside curve 1's quarter second. At the first, the curves give about 0.924
    // and 0.383, so output 0 is 0.462 + 0.383 = 0.845 and output 3 is 0.765.
    for (int i = 1; i <= 3; ++i) {
        m_Updater.Evaluate(m_Out.data(), 0.0625f, 1.0f);
        const float fFirst = CurveAfter(0, i, 0.0625f), fSecond = CurveAfter(1, i, 0.0625f);
        ASSERT_NE(fFirst, 0.0f);
        ASSERT_NE(fSecond, 0.0f);
        EXPECT_NEAR(m_Out[0], 0.5f * fFirst + fSecond, 1e-6f) << "step " << i;
        EXPECT_NEAR(m_Out[3], 2.0f * fSecond, 1e-6f) << "step " << i;
    }
    // The second curve's quarter second is over: only the first feeds output 0.
    m_Updater.Evaluate(m_Out.data(), 0.0625f, 1.0f);
    EXPECT_TRUE(m_Updater.IsRunning());
    EXPECT_EQ(m_Out[3], 0.0f);
    EXPECT_NEAR(m_Out[0], 0.5f * CurveAfter(0, 4, 0.0625f), 1e-6f);
}

TEST_F(QuakeTest, WithoutAQuakeNothingRuns) {
    // No record was loaded, so the updater has no quake. AfterLoad still reserves room for one
    // state but counts none.
    m_Updater.AfterLoad(0);
    EXPECT_EQ(m_Updater.m_States.Count(), 0u);
    EXPECT_EQ(m_Updater.m_States.Capacity(), 1u);
    m_Updater.Start();
    EXPECT_FALSE(m_Updater.IsRunning());
    m_Out.fill(1.0f);
    m_Updater.Evaluate(m_Out.data(), 0.1f, 1.0f);
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(m_Updater.GetQuakeDuration(), 0.0f);
}

TEST_F(QuakeTest, ChannelsThatDoNotHoldTogetherAreRefusedAndTheQuakeStaysAsItWas) {
    // A good load first, so that there is a duration, a channel and a curve pointer to find
    // unchanged after each refusal.
    LoadQuake(1.0f, {{1, 0x1, {1.0f, 0, 0, 0}}});
    struct Case {
        const char* name;
        std::vector<QuakeChannelSpec> channels;
        std::optional<int32_t> count;
    };
    // In the last case the first channel is valid and the second names the impulsion, so a refusal
    // halfway through the list must also leave the old channels in place.
    const Case cases[] = {{"negative count", {}, -2},
                          {"count past the record", {{1, 0x1, {1, 0, 0, 0}}}, 5},
                          {"a quake as a curve", {{0, 0x1, {1, 0, 0, 0}}}, std::nullopt},
                          {"an impulsion as a curve", {{2, 0x1, {1, 0, 0, 0}}, {3, 0x1, {1, 0, 0, 0}}}, std::nullopt}};
    for (const Case& c : cases) {
        // Clears the text of the previous case, which would otherwise satisfy the checks below.
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(&m_Quake, RecordData(testdata::QuakeRecord(2.0f, c.channels, c.count)), &m_Resolver))
            << c.name;
        const std::string error = LastRecordError();
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with this prefix.
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find("quake"), std::string::npos) << error;
        EXPECT_EQ(m_Quake.m_fDuration, 1.0f) << c.name;
        ASSERT_EQ(m_Quake.GetChannelCount(), 1u) << c.name;
        EXPECT_EQ(m_Quake.m_Channels.m_pData[0].m_pCurve, &m_Curves[0]) << c.name;
    }
}

TEST_F(QuakeTest, BuildMatrixOfZerosIsTheIdentity) {
    CMatrix out;
    out.m_Pos = {5, 5, 5};
    m_Updater.BuildMatrix(m_Out.data(), &out, nullptr);
    CMatrix identity;
    identity.SetIdentity();
    // The four vectors are compared bit for bit, so a negative zero would fail. The position set
    // to 5 beforehand shows that it is overwritten.
    EXPECT_EQ(0, std::memcmp(&out.m_Right, &identity.m_Right, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_Up, &identity.m_Up, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_At, &identity.m_At, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_Pos, &identity.m_Pos, sizeof(CVector3)));
}

TEST_F(QuakeTest, BuildMatrixTranslatesAlongTheBaseAndClampsTheScale) {
    CMatrix base;
    base.SetIdentity();
    base.m_Right = {0, 0, -1};  // turned a quarter about y
    base.m_At = {1, 0, 0};
    m_Out[0] = 2.0f;   // along the base's right
    m_Out[6] = -2.0f;  // x scale -1, clamped to 0.01
    m_Out[7] = 1.0f;   // y scale 2
    CMatrix out;
    m_Updater.BuildMatrix(m_Out.data(), &out, &base);
    // The move follows the base's right, 2 x (0, 0, -1) = (0, 0, -2). The scales stay on the
    // matrix's own axes: the base's turn does not show in them.
    EXPECT_FLOAT_EQ(out.m_Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(out.m_Pos.z, -2.0f);
    EXPECT_FLOAT_EQ(out.m_Right.x, 0.01f);
    EXPECT_FLOAT_EQ(out.m_Up.y, 2.0f);
    EXPECT_FLOAT_EQ(out.m_At.z, 1.0f);
    EXPECT_EQ(out.m_ui32Flags & (CMatrix::kTypeMask | CMatrix::kFlagIdentity), 0u) << "no longer orthonormal";
}

// The node carries the shake alone: its old matrix, place included, is gone.
TEST_F(QuakeTest, ApplyToNodeReplacesTheModellingMatrix) {
    CSGBranch node;
    CMatrix start = scenetest::Translation(9, 9, 9);
    node.SetMatrix(&start);
    CMatrix base = scenetest::Translation(1, 2, 3);
    base.m_Up = {0, 0, 1};
    m_Out[1] = 0.5f;  // along the base's up
    m_Updater.ApplyToNode(m_Out.data(), &node, &base);
    const CMatrix* pNow = node.GetModellingMatrix();
    // Half a unit along the base's up (0, 0, 1) gives (0, 0, 0.5). The base lends its directions
    // but not its place (1, 2, 3).
    EXPECT_FLOAT_EQ(pNow->m_Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(pNow->m_Pos.y, 0.0f);
    EXPECT_FLOAT_EQ(pNow->m_Pos.z, 0.5f);
    EXPECT_FLOAT_EQ(pNow->m_Right.x, 1.0f);
    m_Updater.ApplyToNode(m_Out.data(), nullptr, &base);  // no node: nothing to do
}

}  // namespace quaketest
