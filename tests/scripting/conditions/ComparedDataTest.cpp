// Operands: constants of every parameter type, queries bound after loading, events that
// mark their trigger, and the records refused.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "scripting/ScriptRig.h"

namespace compareddatatest {

using scripttest::QueryTarget;
using scripttest::ScriptRig;
using testdata::ComparedDataSpec;

// Checks a compared operand by loading it from a built record and reading it back as an int, a
// float, a byte or a pointer. A constant has its value as soon as the record is read, while a
// query or event operand also needs AfterLoad(0), which binds the target's getter or lowers the
// event. Every test sets up its own ScriptRig, so no state passes between them except the last
// record error, which the refusal tests clear. Records name objects by the numbers below, and 99
// is used for a reference that maps to nothing.
constexpr int32_t REF_DATA = 1, REF_TARGET = 2, REF_TRIGGER = 3, REF_OTHER = 4;

TEST(ComparedDataConstants, EachParameterTypeFillsTheValue) {
    struct Case {
        const char* name;
        ComparedDataSpec spec;
        int32_t asInt;
        // The lowest byte of the value, not a normalised 0 or 1: -2 is 0xFFFFFFFE and gives 0xFE,
        // while 1.0f is 0x3F800000 and gives 0.
        uint8_t asBool;
        // What the load must consume: 8 bytes ahead of the value, then 1 for a byte, 4 for an int
        // or a float, and none for type 4.
        int32_t recordBytes;
    };
    ComparedDataSpec noValue = testdata::IntConstant(5);
    noValue.paramType = 4;
    ComparedDataSpec modeThree = testdata::IntConstant(-9);
    modeThree.mode = 3;
    for (const Case& c : {Case{"a byte in all four bytes", testdata::ByteConstant(1), 0x01010101, 1, 9},
                          Case{"an int", testdata::IntConstant(-2), -2, 0xFE, 12},
                          Case{"a float's bits", testdata::FloatConstant(1.0f), 0x3F800000, 0, 12},
                          Case{"mode 3 is a constant", modeThree, -9, 0xF7, 12},
                          Case{"a type past 3 reads no value", noValue, 0, 0, 8}}) {
        ScriptRig rig;
        auto* pData = rig.Add<CKComparedData>(REF_DATA);
        int32_t i32End = -1;
        ASSERT_TRUE(scenetest::LoadRecord(pData, testdata::RecordData(testdata::ComparedDataRecord(c.spec)),
                                          &rig.m_Resolver, 0, &i32End))
            << c.name;
        EXPECT_EQ(i32End, c.recordBytes) << c.name;
        EXPECT_EQ(pData->GetMode(), CKComparedData::MODE_CONSTANT) << c.name;
        EXPECT_EQ(pData->GetInt(), c.asInt) << c.name;
        EXPECT_EQ(pData->GetBool(), c.asBool) << c.name << ": the first value byte";
    }
}

TEST(ComparedDataConstants, AnObjectKeepsItsWholePointer) {
    ScriptRig rig;
    auto* pObject = rig.Add<scripttest::MessageTarget>(REF_OTHER);
    auto* pData = rig.Make<CKComparedData>(REF_DATA, testdata::ComparedDataRecord(testdata::ObjectConstant(REF_OTHER)));
    EXPECT_EQ(pData->GetValueObject(), pObject);
    // Compared at full pointer width: an address cut to 32 bits would fail here on a 64-bit build.
    EXPECT_EQ(pData->GetObjectWord(), reinterpret_cast<uintptr_t>(pObject));
    // The pointer's bits read as a float may well be a NaN: compare the bits.
    EXPECT_EQ(std::bit_cast<uint32_t>(pData->GetFloat()), std::bit_cast<uint32_t>(pData->GetFloat()))
        << "reading twice changes nothing";
}

TEST(ComparedDataQuery, TheGetterIsBoundAfterLoadingAndReadAsTheOperandsType) {
    struct Case {
        const char* name;
        uint32_t query;
        bool bound;
        int32_t asInt;
        float asFloat;
        // The low byte of the integer reading: -2.75 reads as -2 and so gives 0xFE, and 0x100
        // gives 0 although the answer is not zero.
        uint8_t asBool;
    };
    for (const Case& c : {Case{"a predicate", QueryTarget::kPredicate, true, 1, 1.0f, 1},
                          Case{"an integer", QueryTarget::kInteger, true, 0x100, 256.0f, 0},
                          Case{"a float", QueryTarget::kFloat, true, -2, -2.75f, 0xFE},
                          Case{"an id the target does not answer", 99, false, 0, 0.0f, 0}}) {
        ScriptRig rig;
        auto* pTarget = rig.Add<QueryTarget>(REF_TARGET);
        pTarget->m_bFlag = true;
        pTarget->m_i32Value = 0x100;
        pTarget->m_fValue = -2.75f;
        auto* pData = rig.Make<CKComparedData>(
            REF_DATA, testdata::ComparedDataRecord(testdata::QueryOperand(1, REF_TARGET, c.query, 5)));
        EXPECT_FALSE(pData->HasGetter()) << c.name << ": not before the after-load step";
        EXPECT_EQ(pData->GetInt(), 0) << c.name;
        pData->AfterLoad(1);
        EXPECT_FALSE(pData->HasGetter()) << c.name << ": kind 1 binds nothing";
        pData->AfterLoad(0);
        EXPECT_EQ(pData->HasGetter(), c.bound) << c.name;
        EXPECT_EQ(pData->GetInt(), c.asInt) << c.name;
        EXPECT_EQ(pData->GetFloat(), c.asFloat) << c.name;
        EXPECT_EQ(pData->GetBool(), c.asBool) << c.name;
        // One call each for GetInt, GetFloat and GetBool: the answer is fetched anew on every
        // read, and the read before binding never reached the target.
        EXPECT_EQ(pTarget->m_iCalls, c.bound ? 3 : 0) << c.name;
    }
}

TEST(ComparedDataQuery, ANullTargetHasNoGetter) {
    ScriptRig rig;
    auto* pData =
        rig.Make<CKComparedData>(REF_DATA, testdata::ComparedDataRecord(testdata::QueryOperand(1, 99, QueryTarget::kInteger)));
    // An unmapped target is no refusal, unlike an event's missing trigger: the query stays unbound
    // and reads as 0.
    pData->AfterLoad(0);
    EXPECT_FALSE(pData->HasGetter());
    EXPECT_EQ(pData->GetInt(), 0);
}

TEST(ComparedDataEvent, AfterLoadLowersItAndASignalMarksItsTrigger) {
    ScriptRig rig;
    auto* pTrigger = rig.Add<CKTrigger>(REF_TRIGGER);
    ComparedDataSpec spec = testdata::EventOperand(REF_TRIGGER, true);
    // Bits 0 and 1 are both set, so the step after loading must clear the first and leave the
    // second.
    spec.eventFlags = 0x03;
    auto* pData = rig.Make<CKComparedData>(REF_DATA, testdata::ComparedDataRecord(spec));
    EXPECT_EQ(pData->EventFlags(), 0x03);
    pData->AfterLoad(0);
    EXPECT_EQ(pData->EventFlags(), 0x02) << "lowered, still latched";
    EXPECT_EQ(EventOperand(pData), pData) << "an event list sees it as an operand";
    pData->MarkTriggerDirty();
    EXPECT_EQ(pTrigger->m_ui8Dirty, 1);
    pData->Raise();
    EXPECT_EQ(pData->GetBool(), 1);
}

TEST(ComparedDataEvent, AnEventWithoutATriggerIsRefused) {
    // 99 maps to nothing and REF_OTHER to an object that is not a trigger; each has its own error
    // text.
    for (int32_t i32Trigger : {99, REF_OTHER}) {
        ScriptRig rig;
        rig.Add<scripttest::MessageTarget>(REF_OTHER);
        auto* pData = rig.Add<CKComparedData>(REF_DATA);
        EXPECT_FALSE(rig.Load(pData, testdata::ComparedDataRecord(testdata::EventOperand(i32Trigger))));
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("compared data record"), std::string::npos) << error;
        EXPECT_NE(error.find(i32Trigger == 99 ? "names no trigger" : "category 12, class 2401"), std::string::npos) << error;
        EXPECT_EQ(pData->GetValueObject(), nullptr);
        pData->MarkTriggerDirty();  // nothing to mark
        // The error text outlives the rig, and a leftover one could satisfy the next case.
        ClearLastRecordError();
    }
}

TEST(ComparedDataRecord, ARecordThatEndsEarlyIsRefused) {
    for (const ComparedDataSpec& spec : {testdata::IntConstant(1), testdata::QueryOperand(1, REF_TARGET, 1)}) {
        ScriptRig rig;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::ComparedDataRecord(spec));
        // Two bytes off the 12-byte int record leave 10, which is past the 8 leading bytes but
        // inside the value.
        bytes.resize(bytes.size() - 2);
        CKComparedData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, bytes, &rig.m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find("ends before its value"), std::string::npos) << LastRecordError();
        ClearLastRecordError();
    }
}

}  // namespace compareddatatest
