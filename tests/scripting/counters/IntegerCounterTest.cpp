// The integer counter: adds and subtractions around its limits, its messages and queries.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scripting/counters/CounterFixture.h"

namespace integercountertest {

using countertest::Ask;
using countertest::CounterWorld;
using Events = std::vector<std::string>;

// Sends adds, subtractions and other messages to an integer counter and checks its value, its loop
// count and the lists it fires. An add that reaches the maximum counts a loop and returns to the
// minimum, except for the loop that meets the limit, which holds the maximum and finishes the
// counter; going below the minimum takes a loop back if there is one. A loop limit of 0 means no
// limit. MakeInteger resets each counter, and tests then often write the value and loops directly
// to start from a chosen state.
class IntegerCounterTest : public CounterWorld {};

TEST_F(IntegerCounterTest, AddsAndSubtractionsAtAndAroundTheLimits) {
    struct Case {
        const char* name;
        int32_t minimum, maximum;
        uint32_t limit;
        int32_t value;
        uint32_t loops;
        uint16_t message;
        // May be negative or as large as 32 bits allow. INT32_MAX - 1 plus INT32_MAX is -3 if kept
        // in 32 bits, which would look like a value below the maximum, so the limits must be
        // tested on the true sum.
        int32_t amount;
        // An add past the maximum drops the excess, 8 + 5 giving 0 rather than 3, whereas a time
        // counter carries it over.
        int32_t valueAfter;
        // Subtracting from the maximum takes back the loop that reached it: 10 with 2 loops less 1
        // is 9 with 1 loop. At 0 loops the count stays 0 instead of turning into 0xFFFFFFFF.
        uint32_t loopsAfter;
        Events fired;
    };
    constexpr uint16_t kAdd = CKCounter::kMsgAdd, kSub = CKCounter::kMsgSubtract;
    // An underflow with a loop to spend counts the deficit down from the maximum. 2 - 5 is 3 below
    // a minimum of 0, giving 10 - 3 = 7; 6 - 3 is 2 below a minimum of 5, giving 10 - 2 = 8.
    // Taking 50 from 2 leaves a deficit of 48, more than the range of 10, so the value stops at
    // the minimum, with the loop spent all the same.
    const Case cases[] = {
        {"below the maximum", 0, 10, 0, 8, 0, kAdd, 1, 9, 0, {}},
        {"a negative add", 0, 10, 0, 5, 0, kAdd, -3, 2, 0, {}},
        {"reaching the maximum wraps", 0, 10, 0, 9, 0, kAdd, 1, 0, 1, {"wrap"}},
        {"the excess beyond the maximum is dropped", 0, 10, 0, 8, 0, kAdd, 5, 0, 1, {"wrap"}},
        {"the limit's loop holds the maximum", 0, 10, 2, 9, 1, kAdd, 1, 10, 2, {"wrap", "finish"}},
        {"a limit of one from the start", 0, 10, 1, 0, 0, kAdd, 25, 10, 1, {"wrap", "finish"}},
        {"a finished counter ignores adds", 0, 10, 2, 10, 2, kAdd, 1, 10, 2, {}},
        {"loops past the limit ignore adds", 0, 10, 2, 3, 5, kAdd, 9, 3, 5, {}},
        {"a sum past the 32-bit range wraps", INT32_MIN, INT32_MAX, 0, INT32_MAX - 1, 0, kAdd, INT32_MAX, INT32_MIN, 1,
         {"wrap"}},
        {"a negative sum past the 32-bit range stops at its bottom", INT32_MIN, 10, 0, INT32_MIN + 1, 0, kAdd,
         INT32_MIN, INT32_MIN, 0, {}},
        {"down to the minimum", 0, 10, 0, 5, 0, kSub, 5, 0, 0, {}},
        {"leaving the maximum takes a loop back", 0, 10, 0, 10, 2, kSub, 1, 9, 1, {}},
        {"leaving the maximum with no loop keeps 0 loops", 0, 10, 0, 10, 0, kSub, 1, 9, 0, {}},
        {"a finished counter lowered from its maximum", 0, 10, 2, 10, 2, kSub, 3, 7, 1, {}},
        {"an underflow carries the deficit from the maximum", 0, 10, 0, 2, 1, kSub, 5, 7, 0, {"underflow"}},
        {"an underflow with no loop stops at the minimum", 0, 10, 0, 2, 0, kSub, 5, 0, 0, {"underflow"}},
        {"the deficit counts from a minimum above 0", 5, 10, 0, 6, 1, kSub, 3, 8, 0, {"underflow"}},
        {"a deficit longer than the range stops at the minimum", 0, 10, 0, 2, 1, kSub, 50, 0, 0, {"underflow"}},
        {"a difference past the 32-bit range underflows", INT32_MIN, 0, 0, INT32_MIN + 1, 0, kSub, INT32_MAX,
         INT32_MIN, 0, {"underflow"}},
        {"a negative subtraction past the 32-bit range stops at its top", 0, INT32_MAX, 0, 5, 0, kSub, INT32_MIN,
         INT32_MAX, 0, {}},
    };
    for (const Case& c : cases) {
        CKIntegerCounter* pCounter = MakeInteger(c.minimum, c.maximum, c.limit);
        pCounter->m_i32Value = c.value;
        pCounter->m_ui32Loops = c.loops;
        int32_t i32Amount = c.amount;
        EXPECT_EQ(pCounter->HandleMessage(c.message, &i32Amount), 0) << c.name;
        EXPECT_EQ(pCounter->m_i32Value, c.valueAfter) << c.name;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << c.name;
        EXPECT_EQ(Fired(pCounter), c.fired) << c.name;
    }
}

// A finished counter stays so until its loops are lowered.
TEST_F(IntegerCounterTest, AFinishedCounterCountsAgainOnceItsLoopsAreCleared) {
    CKIntegerCounter* pCounter = MakeInteger(0, 3, 1);
    int32_t i32Three = 3;
    pCounter->Add(3);
    EXPECT_EQ(Fired(pCounter), (Events{"wrap", "finish"}));
    pCounter->HandleMessage(CKCounter::kMsgAdd, &i32Three);
    EXPECT_TRUE(Fired(pCounter).empty());
    EXPECT_EQ(pCounter->HandleMessage(CKCounter::kMsgClearLoops, nullptr), 0);
    EXPECT_EQ(pCounter->m_i32Value, 3) << "clearing the loops leaves the value";
    // 3 + 3 passes the maximum again, so the cleared counter completes its one loop a second time.
    pCounter->HandleMessage(CKCounter::kMsgAdd, &i32Three);
    EXPECT_EQ(pCounter->m_ui32Loops, 1u);
    EXPECT_EQ(Fired(pCounter), (Events{"wrap", "finish"}));
}

TEST_F(IntegerCounterTest, MessagesAnswerWhetherTheyApply) {
    struct Case {
        uint16_t message;
        // 0 when the message is applied, 1 when an integer counter has no use for it, 2 when its
        // parameter is missing.
        int answer;
        int32_t valueAfter;
        uint32_t loopsAfter;
    };
    // Minimum -2, maximum 9, initial 4; each case starts from value 6 and 3 loops.
    const Case cases[] = {
        {CKCounter::kMsgToInitial, 0, 4, 3},      {CKCounter::kMsgToMinimum, 0, -2, 3},
        {CKCounter::kMsgToMaximum, 0, 9, 3},      {CKCounter::kMsgClearLoops, 0, 6, 0},
        {CKCounter::kMsgReset, 0, 4, 0},          {CKCounter::kMsgStart, 1, 6, 3},
        {CKCounter::kMsgRestart, 1, 6, 3},        {CKCounter::kMsgResetAndStart, 1, 6, 3},
        {CKCounter::kMsgStop, 1, 6, 3},           {CKCounter::kMsgStopAtZero, 1, 6, 3},
        {CKCounter::kMsgStopAndReset, 1, 6, 3},   {CKCounter::kMsgAdd, 2, 6, 3},
        {CKCounter::kMsgSubtract, 2, 6, 3},       {0x210D, 1, 6, 3},
        {0x20FF, 1, 6, 3},
    };
    CKIntegerCounter* pCounter = MakeInteger(-2, 9, 0, 4);
    for (const Case& c : cases) {
        // 6 and 3 loops match none of the values a message sets, so a change cannot go unseen.
        pCounter->m_i32Value = 6;
        pCounter->m_ui32Loops = 3;
        // No parameter: the add and the subtract refuse.
        EXPECT_EQ(pCounter->HandleMessage(c.message, nullptr), c.answer) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_i32Value, c.valueAfter) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << std::hex << c.message;
    }
    // Jumping to the maximum fires nothing and counts no loop; that takes an add.
    EXPECT_TRUE(Fired(pCounter).empty());
}

TEST_F(IntegerCounterTest, QueriesReadTheLiveState) {
    CKIntegerCounter* pCounter = MakeInteger(-2, 9, 3, 4);
    struct Case {
        uint32_t id;
        uint32_t selector;
        uint32_t kind;
        double value;
    };
    auto check = [&](const char* a_szState, std::initializer_list<Case> a_Cases) {
        for (const Case& c : a_Cases) {
            const countertest::QueryAnswer answer = Ask(pCounter, c.id, c.selector);
            EXPECT_EQ(answer.result, 0) << a_szState << " id " << c.id;
            EXPECT_EQ(answer.kind, c.kind) << a_szState << " id " << c.id;
            EXPECT_EQ(answer.value, c.value) << a_szState << " id " << c.id;
        }
    };
    constexpr uint32_t kBool = CKQueryBinding::PREDICATE, kInt = CKQueryBinding::INTEGER;
    // Id 8 compares the loops with the selector and holds when they are at least as many: 3 loops
    // give 1 for selector 3 and 0 for 4. The other ids here use selector 0.
    check("after the reset", {{1, 0, kInt, 4}, {2, 0, kInt, 0}, {3, 0, kBool, 0}, {4, 0, kBool, 0}, {5, 0, kBool, 1},
                              {6, 0, kBool, 0}, {7, 0, kBool, 1}, {8, 0, kBool, 1}, {8, 1, kBool, 0}});
    pCounter->m_i32Value = 9;
    pCounter->m_ui32Loops = 3;
    check("finished", {{1, 0, kInt, 9}, {2, 0, kInt, 3}, {3, 0, kBool, 0}, {4, 0, kBool, 1}, {5, 0, kBool, 0},
                       {6, 0, kBool, 1}, {7, 0, kBool, 0}, {8, 3, kBool, 1}, {8, 4, kBool, 0}});
    pCounter->m_i32Value = -2;
    pCounter->m_ui32Loops = 0xFFFFFFFFu;
    check("at the minimum", {{3, 0, kBool, 1}, {4, 0, kBool, 0}, {8, 0x80000000u, kBool, 1}});

    EXPECT_EQ(Ask(pCounter, 9).result, 1);
    EXPECT_EQ(Ask(pCounter, 9).kind, 99u) << "an unknown id binds nothing";
    EXPECT_EQ(Ask(pCounter, 1, 0, 1).result, 1) << "a kind other than 0 binds nothing";
    EXPECT_EQ(Ask(pCounter, 1, 0, 1).kind, 99u);
}

TEST_F(IntegerCounterTest, ResetGivesTheInitialValueAndNoLoops) {
    CKIntegerCounter* pCounter = MakeInteger(0, 10, 0, 3);
    // MakeInteger has already reset the counter, so the state is moved away first to give Reset
    // something to undo.
    pCounter->m_i32Value = 8;
    pCounter->m_ui32Loops = 5;
    pCounter->Reset();
    EXPECT_EQ(pCounter->m_i32Value, 3);
    EXPECT_EQ(pCounter->m_ui32Loops, 0u);
    EXPECT_TRUE(Fired(pCounter).empty());
}

}  // namespace integercountertest
