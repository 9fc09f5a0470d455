// The movement parameters' 116-byte record and the enemy parameters that embed it:
// what they read, write back and refuse, and the classes' identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKGroup.h"
#include "enemies/components/CKEnemyCpnt.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKHkMoveCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "graphics/SceneTestSupport.h"
#include "writers/enemies/EnemyCpntRecords.h"

namespace moverecordtest {

using testdata::ByteWriter;
using testdata::RecordData;

// Twenty-nine distinct values in record order, as a level would store them.
constexpr std::array<float, 29> kValues = {0.4f, 0.75f, 1.5f,  4.0f,  1.25f, 5.0f, 2.5f,  1.0f, 8.0f,  5.5f,
                                           3.0f, 6.0f,  4.5f,  2.25f, 0.1f,  0.6f, 1.0f,  1.5f, 1.125f, 4.25f,
                                           3.5f, 0.9f,  0.8f,  0.7f,  0.2f,  0.3f, 0.15f, 1.1f, 0.85f};

// The record has no header or count: 29 floats of 4 bytes make its 116 bytes.
std::vector<uint8_t> HandMadeMoveBytes() {
    ByteWriter out;
    for (float f : kValues) out.F32(f);
    return out.bytes;
}

// Repeats the numbers as literals in record order, so each line ties a field to its place in the
// record: the first float is the body radius, the last the landing fraction.
void ExpectValues(const CKHkMoveCpnt& a_Move) {
    EXPECT_EQ(a_Move.m_fBodyRadius, 0.4f);
    EXPECT_EQ(a_Move.m_fAvoidanceRadius, 0.75f);
    EXPECT_EQ(a_Move.m_fWalkRefSpeed, 1.5f);
    EXPECT_EQ(a_Move.m_fRunRefSpeed, 4.0f);
    EXPECT_EQ(a_Move.m_fStrafeRefSpeed, 1.25f);
    EXPECT_EQ(a_Move.m_fFastSpeed, 5.0f);
    EXPECT_EQ(a_Move.m_fNormalSpeed, 2.5f);
    EXPECT_EQ(a_Move.m_fSlowSpeed, 1.0f);
    EXPECT_EQ(a_Move.m_fFastAccel, 8.0f);
    EXPECT_EQ(a_Move.m_fNormalAccel, 5.5f);
    EXPECT_EQ(a_Move.m_fSlowAccel, 3.0f);
    EXPECT_EQ(a_Move.m_fFastTurnRate, 6.0f);
    EXPECT_EQ(a_Move.m_fNormalTurnRate, 4.5f);
    EXPECT_EQ(a_Move.m_fSlowTurnRate, 2.25f);
    EXPECT_EQ(a_Move.m_fMoveThreshold, 0.1f);
    EXPECT_EQ(a_Move.m_fFullSpeedThreshold, 0.6f);
    EXPECT_EQ(a_Move.m_fForwardTurnLimit, 1.0f);
    EXPECT_EQ(a_Move.m_fStrafeTurnLimit, 1.5f);
    EXPECT_EQ(a_Move.m_fArrivalRadius, 1.125f);
    EXPECT_EQ(a_Move.m_fRunDistance, 4.25f);
    EXPECT_EQ(a_Move.m_fRepathDistance, 3.5f);
    EXPECT_EQ(a_Move.m_fWallWeight, 0.9f);
    EXPECT_EQ(a_Move.m_fSeparationWeight, 0.8f);
    EXPECT_EQ(a_Move.m_fSeekWeight, 0.7f);
    EXPECT_EQ(a_Move.m_fTakeOffTime, 0.2f);
    EXPECT_EQ(a_Move.m_fRecoveryTime, 0.3f);
    EXPECT_EQ(a_Move.m_fFlightTimeScale, 0.15f);
    EXPECT_EQ(a_Move.m_fLeapHeight, 1.1f);
    EXPECT_EQ(a_Move.m_fLandingFraction, 0.85f);
}

TEST(EnemyComponentClasses, AnswerTheirIdentitiesAndAncestors) {
    struct Case {
        uint32_t id;
        std::vector<uint32_t> kinds;
        CKObject* object;
    };
    CKHkMoveCpnt move;
    CKEnemyCpnt enemy;
    CKY6EnemyCpnt tuning;
    CKEnemySectorCpnt visuals;
    // An identifier packs the category into its low six bits and the class index above them: 12300
    // = 192 x 64 + 12, 390 = 6 x 64 + 6, 2310 = 36 x 64 + 6 and 902 = 14 x 64 + 6. The getters
    // checked below return these parts.
    for (const Case& c : {Case{12300, {12300, 12}, &move}, Case{390, {390, 6, 12}, &enemy},
                          Case{2310, {2310, 390, 6, 12}, &tuning}, Case{902, {902, 6, 12}, &visuals}}) {
        for (uint32_t kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(kind)) << c.id << " is a " << kind;
        // A class that answered yes to everything would pass the line above; an unrelated class
        // has to be denied.
        EXPECT_FALSE(c.object->IsKindOf(CKGroup::kClassId)) << c.id;
    }
    EXPECT_EQ(CKHkMoveCpnt::kClassId, 12300u);
    EXPECT_EQ(move.GetCategory(), 12u);
    EXPECT_EQ(move.GetClassIndex(), 192u);
    EXPECT_EQ(enemy.GetCategory(), 6u);
    EXPECT_EQ(enemy.GetClassIndex(), 6u);
    EXPECT_EQ(tuning.GetClassIndex(), 36u);
    EXPECT_EQ(visuals.GetClassIndex(), 14u);
    // Sharing category 6 does not make one class the ancestor of another: 902 and 390 are siblings
    // here, while 2310 does descend from 390.
    EXPECT_FALSE(visuals.IsKindOf(CKEnemyCpnt::kClassId));
    EXPECT_FALSE(move.IsKindOf(CKComponent::kClassId));
}

TEST(MoveCpntRecord, ReadsTheTwentyNineValuesResetsItsStateAndWritesThemBack) {
    const std::vector<uint8_t> bytes = HandMadeMoveBytes();
    ASSERT_EQ(bytes.size(), 116u);
    testdata::MoveCpntSpec spec;
    // Both sides now carry the same values, so the comparison tests the writer's order and width
    // alone.
    std::copy(kValues.begin(), kValues.end(), spec.values.begin());
    EXPECT_EQ(RecordData(testdata::MoveCpntRecord(spec)), bytes) << "the shared writer writes the same bytes";

    CKHkMoveCpnt move;
    // Set to something other than the values a load leaves behind, so that the reset to state 0
    // and factor 1 can be seen.
    move.m_ui32MoveState = CKHkMoveCpnt::MOVE_RUN;
    move.m_fAnimFactor = 3.0f;
    scenetest::TableResolver resolver;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&move, bytes, &resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 116);
    ExpectValues(move);
    EXPECT_EQ(move.m_ui32MoveState, 0u);
    EXPECT_EQ(move.m_fAnimFactor, 1.0f);
    // Unlike the enemy parameters, which save nothing, this class writes its record back, byte for
    // byte as it was read.
    EXPECT_EQ(scenetest::SavedRecord(&move), bytes);

    // Other kinds read and write nothing.
    CKHkMoveCpnt other;
    ASSERT_TRUE(scenetest::LoadRecord(&other, bytes, &resolver, 1, &i32Read));
    EXPECT_EQ(i32Read, 0);
    // The record holds 0.4 here; the fresh object's 0 shows that a load of another kind succeeds
    // without taking anything.
    EXPECT_EQ(other.m_fBodyRadius, 0.0f);
    EXPECT_EQ(other.Save(nullptr, 4), 1) << "kind 4 touches no stream";
}

TEST(MoveCpntRecord, ARecordCutShortNotFiniteOrWithADivisorNotAboveZeroIsRefusedAndChangesNothing) {
    scenetest::TableResolver resolver;
    CKHkMoveCpnt move;
    ASSERT_TRUE(scenetest::LoadRecord(&move, HandMadeMoveBytes(), &resolver));
    // Has to come after the good load, which resets the state to 0. A refused load that still ran
    // the reset would lose this value.
    move.m_ui32MoveState = CKHkMoveCpnt::MOVE_WALK;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal;
    };
    std::vector<uint8_t> cut = HandMadeMoveBytes();
    // 113 bytes hold 28 whole floats and one byte of the last, so a reader that only counted whole
    // values or stopped early would be caught.
    cut.resize(113);
    std::vector<Case> cases = {{"cut short", cut, "cut short"}, {"empty", {}, "cut short"}};
    // The first, an inner and the last value, so the finite check has to cover the whole range;
    // NaN and infinity are both tried.
    for (int i : {0, 18, 28}) {
        testdata::MoveCpntSpec spec;
        spec.values[i] = i == 18 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
        cases.push_back({"not finite", RecordData(testdata::MoveCpntRecord(spec)), "not a finite number"});
    }
    // The reference speeds and the flight's time scale divide the animation's pace.
    for (int i : {testdata::kMvWalkRefSpeed, testdata::kMvRunRefSpeed, testdata::kMvStrafeRefSpeed,
                  testdata::kMvFlightTimeScale}) {
        // Zero alone would be caught by a test for "not 0"; the negative value demands "greater
        // than 0". Four divisors with two values each give eight rows.
        for (float fValue : {0.0f, -1.0f}) {
            testdata::MoveCpntSpec spec;
            spec.values[i] = fValue;
            cases.push_back({"a divisor not above 0", RecordData(testdata::MoveCpntRecord(spec)), "not above 0"});
        }
    }
    for (const Case& c : cases) {
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&move, c.bytes, &resolver)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("movement parameters"), std::string::npos) << error;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        // The bad specs start from the writer's sample values, whose landing fraction is 0.8 and
        // not the 0.85 loaded here, so values copied before the refusal would show.
        ExpectValues(move);
        EXPECT_EQ(move.m_ui32MoveState, uint32_t(CKHkMoveCpnt::MOVE_WALK)) << "nothing reset by a refusal";
    }
}

TEST(EnemyCpntRecord, ReadsItsValueThenTheMovementRecordAndSavesNothing) {
    ByteWriter out;
    out.U32(0xA1B2C3D4);
    // The movement record follows the first word directly, with no header of its own, which makes
    // 4 + 116 = 120 bytes.
    out.Raw(HandMadeMoveBytes());
    testdata::EnemyBaseCpntSpec spec;
    spec.value = 0xA1B2C3D4;
    std::copy(kValues.begin(), kValues.end(), spec.move.values.begin());
    ASSERT_EQ(RecordData(testdata::EnemyBaseCpntRecord(spec)), out.bytes);

    CKEnemyCpnt enemy;
    scenetest::TableResolver resolver;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&enemy, out.bytes, &resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 120);
    EXPECT_EQ(enemy.m_ui32Value, 0xA1B2C3D4u);
    ExpectValues(enemy.m_MoveCpnt);
    EXPECT_TRUE(scenetest::SavedRecord(&enemy).empty());
    EXPECT_EQ(enemy.Notify(0), 1);

    // Cut inside the movement record: refused under the enemy's record, nothing changed.
    std::vector<uint8_t> cut = out.bytes;
    // Changes the first word, which is still complete after the cut. If the reader stored it
    // before finding the movement record short, the value check below would fail.
    cut[0] = 1;
    // 60 bytes are the first word and 14 of the 29 floats.
    cut.resize(60);
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&enemy, cut, &resolver));
    EXPECT_NE(std::string(LastRecordError()).find("enemy parameters"), std::string::npos) << LastRecordError();
    EXPECT_EQ(enemy.m_ui32Value, 0xA1B2C3D4u);
    ExpectValues(enemy.m_MoveCpnt);
    // Cut before the first value.
    ClearLastRecordError();
    // Two bytes are less than the four of the first word, so the refusal comes before the movement
    // record is reached and must still name the enemy's record.
    EXPECT_FALSE(scenetest::LoadRecord(&enemy, {1, 2}, &resolver));
    EXPECT_NE(std::string(LastRecordError()).find("enemy parameters"), std::string::npos) << LastRecordError();
    EXPECT_EQ(enemy.m_ui32Value, 0xA1B2C3D4u);
}

}  // namespace moverecordtest
