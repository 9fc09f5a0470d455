// Comparators: the table of operators by the left operand's type, NaN, the left type
// governing how the right operand is read, the event operands they lower, and the record.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "scripting/ScriptRig.h"

namespace comparatortest {

using scripttest::ScriptRig;
using testdata::ComparedDataSpec;

// The operands are records of their own, which the comparator names by reference, so they must be
// in the rig before a comparator is loaded.
constexpr int32_t REF_LEFT = 1, REF_RIGHT = 2, REF_COMPARATOR = 3, REF_OBJECT_A = 4, REF_OBJECT_B = 5,
                  REF_TRIGGER = 6, REF_TARGET = 7;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The index into expected is the operator number written to the record, so the order of the array
// must not change.
struct OperatorCase {
    const char* name;
    ComparedDataSpec left, right;
    // By operator: <=, <, >=, >, ==, !=, 6, 7.
    std::array<bool, 8> expected;
};

void PrintTo(const OperatorCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class ComparatorTable : public testing::TestWithParam<OperatorCase> {};

TEST_P(ComparatorTable, EachOperatorByTheLeftType) {
    const OperatorCase& c = GetParam();
    ScriptRig rig;
    // Both objects are added for every case, though only the object rows refer to them; they must
    // exist before the operand records are loaded.
    rig.Add<scripttest::MessageTarget>(REF_OBJECT_A);
    rig.Add<scripttest::MessageTarget>(REF_OBJECT_B);
    rig.Make<CKComparedData>(REF_LEFT, testdata::ComparedDataRecord(c.left));
    rig.Make<CKComparedData>(REF_RIGHT, testdata::ComparedDataRecord(c.right));
    for (uint32_t op = 0; op < 8; ++op) {
        // A new comparator for each operator, over the same two operands, so nothing can carry
        // over from the operator before.
        CKComparator comparator;
        ASSERT_TRUE(rig.Load(&comparator, testdata::ComparatorRecord({op, REF_LEFT, REF_RIGHT})));
        EXPECT_EQ(comparator.Evaluate(), c.expected[op]) << "operator " << op;
    }
}

// Operators 6 and 7 are false in every row, even where the operands are equal, so they are filled
// in here and not in the table.
constexpr std::array<bool, 8> Row(bool le, bool lt, bool ge, bool gt, bool eq, bool ne) {
    return {le, lt, ge, gt, eq, ne, false, false};
}
constexpr bool T = true, F = false;

// Bytes and objects have no order: <= and >= are false even for equal operands, and only == and !=
// can be true. Bytes are compared as they are, so 2 and 1 differ although both are nonzero. With a
// NaN on either side only != is true. In the mixed rows the left type decides how the right bits
// are read: the int 1 meets 1.0f as 1065353216 and is less, while 1.0f meets the int 1 as a tiny
// positive float and is greater.
INSTANTIATE_TEST_SUITE_P(
    Types, ComparatorTable,
    testing::Values(
        OperatorCase{"int_less", testdata::IntConstant(1), testdata::IntConstant(2), Row(T, T, F, F, F, T)},
        OperatorCase{"int_equal", testdata::IntConstant(2), testdata::IntConstant(2), Row(T, F, T, F, T, F)},
        OperatorCase{"int_signed", testdata::IntConstant(-1), testdata::IntConstant(1), Row(T, T, F, F, F, T)},
        OperatorCase{"float_greater", testdata::FloatConstant(1.5f), testdata::FloatConstant(0.5f), Row(F, F, T, T, F, T)},
        OperatorCase{"float_equal", testdata::FloatConstant(0.25f), testdata::FloatConstant(0.25f), Row(T, F, T, F, T, F)},
        OperatorCase{"float_nan_left", testdata::FloatConstant(kNaN), testdata::FloatConstant(1.0f), Row(F, F, F, F, F, T)},
        OperatorCase{"float_nan_right", testdata::FloatConstant(1.0f), testdata::FloatConstant(kNaN), Row(F, F, F, F, F, T)},
        OperatorCase{"bool_same", testdata::ByteConstant(1), testdata::ByteConstant(1), Row(F, F, F, F, T, F)},
        OperatorCase{"bool_differ", testdata::ByteConstant(0), testdata::ByteConstant(1), Row(F, F, F, F, F, T)},
        OperatorCase{"bool_bytes_not_truth", testdata::ByteConstant(2), testdata::ByteConstant(1), Row(F, F, F, F, F, T)},
        OperatorCase{"object_same", testdata::ObjectConstant(REF_OBJECT_A), testdata::ObjectConstant(REF_OBJECT_A),
                     Row(F, F, F, F, T, F)},
        OperatorCase{"object_differ", testdata::ObjectConstant(REF_OBJECT_A), testdata::ObjectConstant(REF_OBJECT_B),
                     Row(F, F, F, F, F, T)},
        // 1.0f is 0x3F800000 read as an int.
        OperatorCase{"int_left_reads_float_bits", testdata::IntConstant(1), testdata::FloatConstant(1.0f),
                     Row(T, T, F, F, F, T)},
        OperatorCase{"int_left_equal_to_float_bits", testdata::IntConstant(0x3F800000), testdata::FloatConstant(1.0f),
                     Row(T, F, T, F, T, F)},
        // The int 1 read as a float is the smallest denormal.
        OperatorCase{"float_left_reads_int_bits", testdata::FloatConstant(1.0f), testdata::IntConstant(1),
                     Row(F, F, T, T, F, T)}),
    [](const testing::TestParamInfo<OperatorCase>& info) { return std::string(info.param.name); });

// The left operand asks the target for its value. Type 0 reads it as a bool, 1 as an int and 2 as
// a float, and the operators used are 4 for ==, 1 for < and 3 for >. For the bool type only the
// low byte counts: 0x100 has a low byte of 0 and equals the constant 0, while 2 keeps its 2 and
// does not equal 1.
TEST(ComparatorQuery, EachOperandIsReadOnceAndABoolGetterCountsItsLowByte) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t query;
        int32_t value;
        ComparedDataSpec right;
        uint32_t op;
        bool expected;
    };
    for (const Case& c : {
             Case{"an int of 0x100 reads false", 0, scripttest::QueryTarget::kInteger, 0x100, testdata::ByteConstant(0), 4, true},
             Case{"an int of 2 is not the bool 1", 0, scripttest::QueryTarget::kInteger, 2, testdata::ByteConstant(1), 4, false},
             Case{"a predicate reads one", 0, scripttest::QueryTarget::kPredicate, 1, testdata::ByteConstant(1), 4, true},
             Case{"an int getter below the constant", 1, scripttest::QueryTarget::kInteger, -5, testdata::IntConstant(0), 1, true},
             Case{"an int getter above the constant", 1, scripttest::QueryTarget::kInteger, 7, testdata::IntConstant(0), 1, false},
             Case{"a float getter", 2, scripttest::QueryTarget::kFloat, 3, testdata::FloatConstant(2.5f), 3, true},
         }) {
        ScriptRig rig;
        auto* pTarget = rig.Add<scripttest::QueryTarget>(REF_TARGET);
        // The target holds the same value in all three forms, so the query in the operand picks
        // which one is read. For 3 these are the int 3, a true flag and 3.0f, and 3.0f > 2.5f
        // holds.
        pTarget->m_i32Value = c.value;
        pTarget->m_bFlag = c.value != 0;
        pTarget->m_fValue = static_cast<float>(c.value);
        rig.Make<CKComparedData>(REF_LEFT, testdata::ComparedDataRecord(testdata::QueryOperand(c.type, REF_TARGET, c.query, 77)));
        rig.Make<CKComparedData>(REF_RIGHT, testdata::ComparedDataRecord(c.right));
        auto* pComparator = rig.Make<CKComparator>(REF_COMPARATOR, testdata::ComparatorRecord({c.op, REF_LEFT, REF_RIGHT}));
        rig.AfterLoad();
        EXPECT_EQ(pComparator->Evaluate(), c.expected) << c.name;
        // One call in total: AfterLoad must not call the getter, and Evaluate must keep the value
        // it read instead of asking again.
        EXPECT_EQ(pTarget->m_iCalls, 1) << c.name;
        EXPECT_EQ(pTarget->m_ui32LastSelector, 77u) << c.name << ": the selector reaches the getter";
    }
}

// Two events on the same trigger, one latched and one not, go through each of the comparator's
// passes to show which passes lower which event.
TEST(ComparatorEvents, ResetLowersEventsAndActivateOnlyUnlatchedOnes) {
    ScriptRig rig;
    rig.Add<CKTrigger>(REF_TRIGGER);
    auto* pLatched = rig.Make<CKComparedData>(REF_LEFT, testdata::ComparedDataRecord(testdata::EventOperand(REF_TRIGGER, true)));
    auto* pUnlatched = rig.Make<CKComparedData>(REF_RIGHT, testdata::ComparedDataRecord(testdata::EventOperand(REF_TRIGGER)));
    auto* pComparator = rig.Make<CKComparator>(REF_COMPARATOR, testdata::ComparatorRecord({4, REF_LEFT, REF_RIGHT}));
    struct Step {
        const char* name;
        void (CKComparator::*pass)();
        bool latchedRaised, unlatchedRaised;
    };
    // The three resetting passes lower both events. Activate lowers only the unlatched one, so a
    // latched event raised earlier survives it. OnStopRunning and Deactivate touch neither.
    for (const Step& step : {Step{"Reset", &CKComparator::Reset, false, false},
                             Step{"OnResetToInitial", &CKComparator::OnResetToInitial, false, false},
                             Step{"OnPlaceFromState", &CKComparator::OnPlaceFromState, false, false},
                             Step{"Activate", &CKComparator::Activate, true, false},
                             Step{"OnStopRunning", &CKComparator::OnStopRunning, true, true},
                             Step{"Deactivate", &CKComparator::Deactivate, true, true}}) {
        // Both are raised again before each pass, so a step does not depend on what the one before
        // it lowered.
        pLatched->Raise();
        pUnlatched->Raise();
        (pComparator->*step.pass)();
        EXPECT_EQ(pLatched->IsSignalled(), step.latchedRaised) << step.name;
        EXPECT_EQ(pUnlatched->IsSignalled(), step.unlatchedRaised) << step.name;
    }
    pLatched->Raise();
    pUnlatched->Raise();
    EXPECT_TRUE(pComparator->Evaluate()) << "two raised bool events are equal";
    // With only the latched event still raised, the operands are a true and a false bool, and
    // operator 4 finds them unequal.
    pUnlatched->Lower();
    EXPECT_FALSE(pComparator->Evaluate());
}

TEST(ComparatorRecord, ItSavesWhatItLoadsAndRefusesMissingOperands) {
    ScriptRig rig;
    rig.Make<CKComparedData>(REF_LEFT, testdata::ComparedDataRecord(testdata::IntConstant(3)));
    rig.Make<CKComparedData>(REF_RIGHT, testdata::ComparedDataRecord(testdata::IntConstant(4)));
    rig.Add<scripttest::MessageTarget>(REF_OBJECT_A);
    // The operands are crossed on purpose: the left one is REF_RIGHT with 4, the right one
    // REF_LEFT with 3. Operator 3 then gives 4 > 3, which would turn false if loading swapped the
    // two.
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::ComparatorRecord({3, REF_RIGHT, REF_LEFT}));
    CKComparator comparator;
    ASSERT_TRUE(scenetest::LoadRecord(&comparator, bytes, &rig.m_Resolver));
    EXPECT_TRUE(comparator.Evaluate()) << "4 > 3";
    testdata::MapRefWriter writer(rig.m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&comparator, &writer), bytes);

    struct Case {
        int32_t left, right;
        const char* error;
    };
    // Reference 99 belongs to no object and gives null, which is reported for the left and the
    // right side separately. REF_OBJECT_A does resolve, but to an object that is no operand, so
    // the message names its category and class.
    for (const Case& c : {Case{99, REF_RIGHT, "the left operand is null"}, Case{REF_LEFT, 99, "the right operand is null"},
                          Case{REF_LEFT, REF_OBJECT_A, "the right operand is an object of category 12, class 2401"}}) {
        CKComparator refused;
        EXPECT_FALSE(rig.Load(&refused, testdata::ComparatorRecord({4, c.left, c.right})));
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("comparator record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // In the last two cases the left operand was good, and it still may not be kept once the
        // right one is refused.
        EXPECT_EQ(refused.m_pLeft, nullptr);
        // Without operands the comparator answers false and must not try to read them; an empty
        // combiner of mode 0, by contrast, answers true.
        EXPECT_FALSE(refused.Evaluate());
        ClearLastRecordError();
    }
}

}  // namespace comparatortest
