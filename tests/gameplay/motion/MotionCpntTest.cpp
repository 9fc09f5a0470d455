// The motion parameter components seen from outside: what they load from their records
// (and refuse), and how a sine curve runs a state over its duration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "gameplay/motion/CKCurve2DCpnt.h"
#include "gameplay/motion/CKImpulsionCpnt.h"
#include "gameplay/motion/CKSinCurve2DCpnt.h"
#include "graphics/SceneTestSupport.h"
#include "writers/gameplay/MotionRecords.h"

using scenetest::LoadRecord;
using testdata::Curve2DRecord;
using testdata::ImpulsionRecord;
using testdata::RecordData;
using testdata::SinCurveRecord;
using testdata::SinCurveSpec;

namespace motiontest {

constexpr float kPi = 3.14159265f;

// True only when the load fails and the stored error starts with "K_Err"; `rfind(..., 0) == 0` is
// a prefix test. The record name is checked by a separate EXPECT, so a wrong name fails the test
// without changing the result. The error is cleared first because a message left by an earlier
// load could otherwise satisfy both checks.
bool Refused(CKObject* a_pObject, const testdata::Record& a_Record, const char* a_szRecord) {
    ClearLastRecordError();
    const bool bLoaded = LoadRecord(a_pObject, RecordData(a_Record), nullptr);
    const std::string error = LastRecordError();
    EXPECT_NE(error.find(a_szRecord), std::string::npos) << error;
    return !bLoaded && error.rfind("K_Err", 0) == 0;
}

TEST(MotionCpnt, IdentitiesAndKinds) {
    const std::pair<CKObject*, uint32_t> table[] = {{scenetest::Create<CKImpulsionCpnt>(), 2054},
                                                     {scenetest::Create<CKSinCurve2DCpnt>(), 2182},
                                                     {scenetest::Create<CKCurve2DCpnt>(), 23238}};
    for (const auto& [pObject, ui32Id] : table) {
        ASSERT_NE(pObject, nullptr) << ui32Id;
        // Each component must answer to its own id and also to 6 and 12, which all three share.
        // The check after this one makes sure IsKindOf does not simply accept every id.
        EXPECT_TRUE(pObject->IsKindOf(ui32Id) && pObject->IsKindOf(6) && pObject->IsKindOf(12)) << ui32Id;
        EXPECT_FALSE(pObject->IsKindOf(class_ids::CKQuakeCpnt.Id())) << ui32Id;
        // The table holds raw pointers, so the loop frees each object once its checks are done.
        delete pObject;
    }
}

TEST(MotionCpnt, ImpulsionLoadsSixValuesAndAByte) {
    CKImpulsionCpnt impulsion;
    int32_t i32End = 0;
    ASSERT_TRUE(LoadRecord(&impulsion, RecordData(ImpulsionRecord({1, 2, 3, 4, 5, 0xFFFFFFFF}, 0x7F)), nullptr, 0,
                           &i32End));
    // Six 4-byte values and one byte make 6 * 4 + 1 = 25, so the load must consume exactly that
    // much, with no padding after the last byte.
    EXPECT_EQ(i32End, 25);
    EXPECT_EQ(impulsion.m_aui32Values[0], 1u);
    EXPECT_EQ(impulsion.m_aui32Values[5], 0xFFFFFFFFu);
    EXPECT_EQ(impulsion.m_ui8Byte, 0x7F);
}

// ---------------------------------------------------------------- sine curve

class SinCurveTest : public testing::Test {
protected:
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    void Load(const SinCurveSpec& a_Spec) { ASSERT_TRUE(LoadRecord(&m_Curve, RecordData(SinCurveRecord(a_Spec)), nullptr)); }
    CKSinCurve2DCpnt m_Curve;
    // Zeroed, so m_ui32Running is 0 and Evaluate does not advance the state until StartState has
    // been called.
    SSinCurveState m_State{};
};

TEST_F(SinCurveTest, QuarterTurnsGiveThreeZeroMinusThreeThenStopsAtItsDuration) {
    Load({1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}}});
    CKSinCurve2DCpnt::StartState(&m_State);
    // With frequency 2, a step of 0.125 turns the phase by 2 * pi * 2 * 0.125 = pi / 2. The sine
    // therefore runs 1, 0, -1, 0 and the amplitude 3 scales it. Seven steps reach elapsed 0.875,
    // still inside the duration of 1.
    const float expected[] = {3, 0, -3, 0, 3, 0, -3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(m_Curve.Evaluate(0.125f, &m_State), expected[i], 1e-5f) << "step " << i + 1;
        EXPECT_NEAR(m_State.m_fPhase, (i + 1) * kPi / 2, 1e-5f);
    }
    // The eighth step brings elapsed to the duration itself, which already counts as the end: the
    // answer is 0, the state stops running and the phase is reset.
    EXPECT_EQ(m_Curve.Evaluate(0.125f, &m_State), 0.0f) << "elapsed 1.0";
    EXPECT_EQ(m_State.m_ui32Running, 0u);
    EXPECT_EQ(m_State.m_fPhase, 0.0f);
}

TEST_F(SinCurveTest, AFallingAmplitudeCurveFadesTheOscillation) {
    Load({1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}}});
    CKSinCurve2DCpnt::StartState(&m_State);
    // The peaks, at elapsed 0.125, 0.375, 0.625, 0.875.
    const float peaks[] = {2.625f, -1.875f, 1.125f, -0.375f};
    // The amplitude is sampled after the step is added: at elapsed 0.125 the curve gives 0.875,
    // and 3 * 0.875 = 2.625. Every second step lands on a zero of the sine, whatever the amplitude
    // is.
    for (float fPeak : peaks) {
        EXPECT_NEAR(m_Curve.Evaluate(0.125f, &m_State), fPeak, 1e-5f);
        EXPECT_NEAR(m_Curve.Evaluate(0.125f, &m_State), 0.0f, 1e-5f);
    }
}

TEST_F(SinCurveTest, AStateNotRunningAnswersItsLastValueWithoutAdvancing) {
    Load({1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}}});
    // Not running, elapsed 0.25, phase 1.0, last value 1.5. The non-zero values make any advance
    // or reset visible.
    m_State = {0, 0.25f, 1.0f, 1.5f};
    EXPECT_EQ(m_Curve.Evaluate(0.125f, &m_State), 1.5f);
    EXPECT_EQ(m_State.m_fElapsed, 0.25f);
    CKSinCurve2DCpnt::StartState(&m_State);
    m_Curve.Evaluate(0.125f, &m_State);
    // ClearState also drops the last value, so the stopped state now answers 0 and not the 3 that
    // the step before produced.
    CKSinCurve2DCpnt::ClearState(&m_State);
    EXPECT_EQ(m_Curve.Evaluate(0.125f, &m_State), 0.0f);
    EXPECT_EQ(m_State.m_fElapsed, 0.0f);
    EXPECT_EQ(m_State.m_fPhase, 0.0f);
}

TEST_F(SinCurveTest, CurvesThatStayAtZero) {
    struct Case {
        const char* name;
        SinCurveSpec spec;
        // Whether the state is still running after one step. A duration of zero or less ends it at
        // once, while a missing key curve only makes the output 0 and lets time go on.
        bool runsOn;
    };
    const Case cases[] = {{"duration 0", {0.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}}}, false},
                          {"negative duration", {-1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}}}, false},
                          {"no frequency keys", {1.0f, 2.0f, 3.0f, {}, {{0.0f, 1.0f}}}, true},
                          {"no amplitude keys", {1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {}}, true}};
    for (const Case& c : cases) {
        CKSinCurve2DCpnt curve;
        ASSERT_TRUE(LoadRecord(&curve, RecordData(SinCurveRecord(c.spec)), nullptr)) << c.name;
        // The fixture's state is shared by all cases and the first two leave it stopped, so it has
        // to be started again for each curve.
        CKSinCurve2DCpnt::StartState(&m_State);
        EXPECT_EQ(curve.Evaluate(0.125f, &m_State), 0.0f) << c.name;
        EXPECT_EQ(m_State.m_ui32Running != 0, c.runsOn) << c.name;
    }
}

TEST_F(SinCurveTest, AnEmptyCurveInTheRecordKeepsTheKeysItHad) {
    Load({1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}, {1.0f, 0.5f}}, {{0.0f, 2.0f}}});
    // Only the frequency keys are missing here. The duration and the amplitude keys are replaced,
    // while the two frequency keys of the first load stay.
    Load({4.0f, 5.0f, 6.0f, {}, {{0.0f, 7.0f}}});
    EXPECT_EQ(m_Curve.m_fDuration, 4.0f);
    EXPECT_EQ(m_Curve.m_FrequencyCurve.Count(), 2u);
    EXPECT_EQ(m_Curve.m_AmplitudeCurve.Evaluate(0.5f), 7.0f);
}

// ---------------------------------------------------------------- two-dimensional curve

TEST(Curve2D, EvaluatesLinearAndCatmullRomThroughTheKeys) {
    const testdata::MotionKeys keys{{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}, {3.0f, 4.0f}};
    struct Case {
        int32_t kind;
        float x, y;
    };
    // Catmull-Rom halfway between the values 2 and 0, with 0 before and 4 after:
    // (1.125 * 2 - 0.125 * 4) / 2. Kind 5 is neither and answers 0.
    const Case cases[] = {{0, 0.5f, 1.0f}, {0, 2.5f, 2.0f}, {0, 1.0f, 2.0f}, {0, 9.0f, 4.0f},
                          {2, 1.5f, 0.875f}, {2, 1.0f, 2.0f}, {2, 3.0f, 4.0f}, {5, 1.5f, 0.0f}};
    // Linear at 2.5 lies halfway between 0 and 4, giving 2. Past the last key, at 9, the curve
    // holds the last value, 4. Both kinds return the key's own value when asked exactly at a key.
    for (const Case& c : cases) {
        CKCurve2DCpnt curve;
        ASSERT_TRUE(LoadRecord(&curve, RecordData(Curve2DRecord(c.kind, keys)), nullptr));
        EXPECT_EQ(curve.GetKind(), static_cast<uint32_t>(c.kind));
        EXPECT_NEAR(curve.Evaluate(c.x), c.y, 1e-5f) << "kind " << c.kind << " at " << c.x;
    }
}

TEST(Curve2D, CapacityGrowsInStepsOfTwentyAndReleaseEmptiesIt) {
    CKCurve2DCpnt curve;
    testdata::MotionKeys keys;
    // 21 keys are one more than the first block of 20 holds, so the second load has to grow the
    // capacity to 40.
    for (int i = 0; i < 21; ++i) keys.emplace_back(float(i), 1.0f);
    ASSERT_TRUE(LoadRecord(&curve, RecordData(Curve2DRecord(0, {{0.0f, 1.0f}, {1.0f, 3.0f}})), nullptr));
    EXPECT_EQ(curve.m_Curve.m_Curve.Capacity(), 20u);
    ASSERT_TRUE(LoadRecord(&curve, RecordData(Curve2DRecord(0, keys)), nullptr));
    EXPECT_EQ(curve.GetKeyCount(), 21u);
    EXPECT_EQ(curve.m_Curve.m_Curve.Capacity(), 40u);
    curve.Release();
    EXPECT_EQ(curve.GetKeyCount(), 0u);
    EXPECT_EQ(curve.Evaluate(3.0f), 0.0f);
}

// ---------------------------------------------------------------- refusals

TEST(MotionCpnt, CountsTheRecordCannotHoldAreRefusedAndNothingChanges) {
    const SinCurveSpec good{1.0f, 2.0f, 3.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}}};
    SinCurveSpec frequencyPast = good, amplitudePast = good, amplitudeNegative = good;
    // Setting a count overrides the number written to the record while the keys stay as they are,
    // so this one claims 1000 keys and holds one.
    frequencyPast.frequencyCount = 1000;
    amplitudePast.duration = 9.0f;
    amplitudePast.amplitudeCount = 2;
    // The frequency keys are valid and differ from the good ones. If they were stored before the
    // amplitude count was checked, the count of 1 and value of 1.0 expected below would no longer
    // hold.
    amplitudeNegative.frequencyKeys = {{0.0f, 5.0f}, {1.0f, 6.0f}};
    amplitudeNegative.amplitudeCount = -1;
    for (const SinCurveSpec& bad : {frequencyPast, amplitudePast, amplitudeNegative}) {
        CKSinCurve2DCpnt curve;
        ASSERT_TRUE(LoadRecord(&curve, RecordData(SinCurveRecord(good)), nullptr));
        EXPECT_TRUE(Refused(&curve, SinCurveRecord(bad), "sine curve"));
        EXPECT_EQ(curve.m_fDuration, 1.0f);
        EXPECT_EQ(curve.m_FrequencyCurve.Count(), 1u);
        EXPECT_EQ(curve.m_FrequencyCurve.Evaluate(0.0f), 1.0f);
    }
    // Two keys are written each time: 3 is just one too many, -4 is negative, and 0x7FFFFFFF would
    // overflow 32 bits once multiplied by the size of a key.
    for (const std::optional<int32_t> count : {std::optional<int32_t>(3), std::optional<int32_t>(-4),
                                               std::optional<int32_t>(0x7FFFFFFF)}) {
        CKCurve2DCpnt curve;
        ASSERT_TRUE(LoadRecord(&curve, RecordData(Curve2DRecord(0, {{0.0f, 1.0f}})), nullptr));
        EXPECT_TRUE(Refused(&curve, Curve2DRecord(2, {{0.0f, 5.0f}, {1.0f, 6.0f}}, count), "2D curve")) << *count;
        // The refused record carries kind 2, so a kind still at 0 shows that it was not stored
        // ahead of the count check.
        EXPECT_EQ(curve.GetKind(), 0u);
        EXPECT_EQ(curve.GetKeyCount(), 1u);
    }
    CKImpulsionCpnt impulsion;
    // Two of the six values, 8 bytes where 25 are needed. The first value could be read, yet it
    // must still be 0 afterwards and not 1, so nothing may be stored until the whole record is
    // known to fit.
    EXPECT_TRUE(Refused(&impulsion, [](testdata::ByteWriter& out) { out.U32(1).U32(2); }, "impulsion"));
    EXPECT_EQ(impulsion.m_aui32Values[0], 0u);
}

}  // namespace motiontest
