// The time counter: advances by whole periods at once, its loop limit, subtractions, its
// messages and queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scripting/counters/CounterFixture.h"

namespace timecountertest {

using countertest::Ask;
using countertest::CounterWorld;
using Events = std::vector<std::string>;

// Drives a CKTimeCounter through Advance, HandleMessage, Reset and its queries, then compares its
// time, loop count, running state and fired events. The tests write m_fTime and m_ui32Loops
// directly to reach a starting state and read the same fields back afterwards. Fired hands over
// the events since it was last asked, so each check covers only the steps in between. Values such
// as 2.75 and 0.25 are exact in binary, which is why the times can be compared for equality.
class TimeCounterTest : public CounterWorld {};

// The add lands on 0.5 + 2.75 = 3.25, which is three periods of 1.0 and a rest of 0.25. The loop
// count grows by three, but the wrap event fires once for the whole step, so a listener can't
// count loops by counting events.
TEST_F(TimeCounterTest, AnAdvanceFiresOneWrapHoweverManyPeriodsPass) {
    CKTimeCounter* pCounter = MakeTime(1.0f);
    pCounter->m_fTime = 0.5f;
    float fAmount = 2.75f;
    EXPECT_EQ(pCounter->HandleMessage(CKCounter::kMsgAdd, &fAmount), 0);
    EXPECT_EQ(Fired(pCounter), (Events{"wrap"}));
    EXPECT_EQ(pCounter->m_ui32Loops, 3u);
    EXPECT_EQ(pCounter->m_fTime, 0.25f);
    EXPECT_FALSE(pCounter->IsRunning()) << "the add message does not start it";

    // Advance moves the time although the counter was never started; the running flag doesn't gate
    // a direct call.
    pCounter->Advance(0.5f);
    EXPECT_EQ(pCounter->m_fTime, 0.75f);
    EXPECT_TRUE(Fired(pCounter).empty()) << "short of the period";
    pCounter->Advance(0.25f);
    EXPECT_EQ(pCounter->m_fTime, 0.0f) << "exactly the period wraps";
    EXPECT_EQ(pCounter->m_ui32Loops, 4u);
    EXPECT_EQ(Fired(pCounter), (Events{"wrap"}));
}

// Reaching the limit leaves the time at the full period instead of wrapping it to 0, clears the
// running flag and fires wrap before finish.
TEST_F(TimeCounterTest, TheLimitsLoopHoldsThePeriodAndStops) {
    struct Case {
        const char* name;
        uint32_t limit, loops;
        float time, amount;
        float timeAfter;
        uint32_t loopsAfter;
        bool runningAfter;
        Events fired;
    };
    // With a period of 2.0, the second case reaches 1.0 + 9.0 = 10.0, five periods, but the count
    // is cut at 3. The third reaches 6.5, so three periods pass, 0.5 remains and 1 + 3 = 4 loops
    // stay under 5. A limit of 0 means the loops are unbounded.
    const Case cases[] = {
        {"the first period of a limit of one", 1, 0, 0.5f, 1.5f, 2.0f, 1, false, {"wrap", "finish"}},
        {"several periods reach the limit at once", 3, 1, 1.0f, 9.0f, 2.0f, 3, false, {"wrap", "finish"}},
        {"periods short of the limit", 5, 1, 1.0f, 5.5f, 0.5f, 4, true, {"wrap"}},
        {"a finished counter stays", 2, 2, 2.0f, 5.0f, 2.0f, 2, true, {}},
        {"no limit", 0, 7, 1.5f, 0.5f, 0.0f, 8, true, {"wrap"}},
    };
    for (const Case& c : cases) {
        CKTimeCounter* pCounter = MakeTime(2.0f, c.limit);
        pCounter->m_ui32Loops = c.loops;
        pCounter->m_fTime = c.time;
        // Set for every case, so a stop shows as a change. The counter that had already finished
        // therefore stays running: it ignores the advance entirely and does not stop or fire a
        // second time.
        pCounter->SetRunning(true);
        pCounter->Advance(c.amount);
        EXPECT_EQ(pCounter->m_fTime, c.timeAfter) << c.name;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << c.name;
        EXPECT_EQ(pCounter->IsRunning(), c.runningAfter) << c.name;
        EXPECT_EQ(Fired(pCounter), c.fired) << c.name;
    }
}

// The periods passed are counted, never stepped through one by one.
TEST_F(TimeCounterTest, AnyAdvanceEndsAtOnce) {
    // The shortest period with a huge advance gives far more periods than 32 bits hold. The count
    // must saturate rather than roll over, and the rest must still fall in the range from 0 up to,
    // but not including, the period.
    CKTimeCounter* pUnlimited = MakeTime(CKTimeCounter::kMinimumPeriod);
    pUnlimited->Advance(1.0e30f);
    EXPECT_EQ(pUnlimited->m_ui32Loops, UINT32_MAX) << "the loop count stays at its top";
    EXPECT_GE(pUnlimited->m_fTime, 0.0f);
    EXPECT_LT(pUnlimited->m_fTime, CKTimeCounter::kMinimumPeriod);
    EXPECT_EQ(Fired(pUnlimited), (Events{"wrap"}));
    pUnlimited->Advance(1.0f);
    EXPECT_EQ(pUnlimited->m_ui32Loops, UINT32_MAX);
    EXPECT_EQ(Fired(pUnlimited), (Events{"wrap"})) << "it still wraps";

    // A limit close to the top of the 32-bit range is also met in one step. This holds as long as
    // 1.0e9 contains at least 4000000000 minimum periods, so that constant may not exceed 0.25.
    CKTimeCounter* pLimited = MakeTime(CKTimeCounter::kMinimumPeriod, 4000000000u);
    pLimited->Advance(1.0e9f);
    EXPECT_EQ(pLimited->m_ui32Loops, 4000000000u);
    EXPECT_EQ(pLimited->m_fTime, CKTimeCounter::kMinimumPeriod);
    EXPECT_EQ(Fired(pLimited), (Events{"wrap", "finish"}));

    // 0.1 has no exact binary form, so the count for 100.05 may be off by one. What must hold is
    // that loops times period plus the rest gives back the whole advance.
    CKTimeCounter* pTenth = MakeTime(0.1f);
    pTenth->Advance(100.05f);
    EXPECT_NEAR(static_cast<double>(pTenth->m_ui32Loops), 1000.0, 1.0);
    EXPECT_LT(pTenth->m_fTime, 0.1f);
    EXPECT_NEAR(pTenth->m_fTime + 0.1f * static_cast<float>(pTenth->m_ui32Loops), 100.05f, 1e-3f);

    // The largest float, a whole number of periods.
    CKTimeCounter* pHuge = MakeTime(1.0f);
    // The added 0.5 is far below the precision of the largest float and vanishes in the sum, so
    // the rest is exactly 0.
    pHuge->m_fTime = 0.5f;
    pHuge->Advance(std::numeric_limits<float>::max());
    EXPECT_EQ(pHuge->m_ui32Loops, UINT32_MAX);
    EXPECT_EQ(pHuge->m_fTime, 0.0f);
}

// A subtraction borrows at most one loop, however large the amount, and never fires an event, not
// even when it crosses a period boundary backwards.
TEST_F(TimeCounterTest, SubtractionsTakeOneLoopBackAndFireNothing) {
    struct Case {
        const char* name;
        uint32_t loops;
        float time, amount;
        float timeAfter;
        uint32_t loopsAfter;
    };
    // The period is 2.0. From 0.5, taking 1.0 gives -0.5; with a loop to borrow this becomes 1.5
    // and the loops drop from 2 to 1, without one it stops at 0. Taking 9.0 gives -8.5, still -6.5
    // after the borrow, so the time is held at 0. Landing exactly on 0 borrows nothing.
    const Case cases[] = {
        {"within the period", 2, 1.5f, 0.5f, 1.0f, 2},
        {"down to 0", 2, 1.5f, 1.5f, 0.0f, 2},
        {"below 0 with no loop", 0, 0.5f, 1.0f, 0.0f, 0},
        {"below 0 carries from the period", 2, 0.5f, 1.0f, 1.5f, 1},
        {"a deficit longer than the period stops at 0", 2, 0.5f, 9.0f, 0.0f, 1},
        {"from a finished counter's period", 3, 2.0f, 0.5f, 1.5f, 3},
    };
    for (const Case& c : cases) {
        CKTimeCounter* pCounter = MakeTime(2.0f, 3);
        pCounter->m_ui32Loops = c.loops;
        pCounter->m_fTime = c.time;
        float fAmount = c.amount;
        EXPECT_EQ(pCounter->HandleMessage(CKCounter::kMsgSubtract, &fAmount), 0) << c.name;
        EXPECT_EQ(pCounter->m_fTime, c.timeAfter) << c.name;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << c.name;
        EXPECT_TRUE(Fired(pCounter).empty()) << c.name;
    }
}

// HandleMessage answers 0 when the message was applied, 1 when a time counter has no use for it,
// and 2 when the amount is unusable. Answers 1 and 2 leave the state as it was.
TEST_F(TimeCounterTest, MessagesAnswerWhetherTheyApply) {
    struct Case {
        uint16_t message;
        int answer;
        float timeAfter;
        uint32_t loopsAfter;
        bool runningAfter;
    };
    // Each case starts from time 1.5, 3 loops, stopped; the add and the subtract get 0.25.
    const Case cases[] = {
        {CKCounter::kMsgToInitial, 0, 0.0f, 3, false},     {CKCounter::kMsgToMinimum, 1, 1.5f, 3, false},
        {CKCounter::kMsgToMaximum, 1, 1.5f, 3, false},     {CKCounter::kMsgClearLoops, 0, 1.5f, 0, false},
        {CKCounter::kMsgReset, 0, 0.0f, 0, false},         {CKCounter::kMsgStart, 0, 1.5f, 3, true},
        {CKCounter::kMsgRestart, 0, 0.0f, 3, true},        {CKCounter::kMsgResetAndStart, 0, 0.0f, 0, true},
        {CKCounter::kMsgAdd, 0, 1.75f, 3, false},          {CKCounter::kMsgSubtract, 0, 1.25f, 3, false},
        {0x210D, 1, 1.5f, 3, false},
    };
    // One counter serves all cases, so time, loops and running flag are written anew before each
    // message.
    CKTimeCounter* pCounter = MakeTime(2.0f);
    for (const Case& c : cases) {
        pCounter->m_fTime = 1.5f;
        pCounter->m_ui32Loops = 3;
        pCounter->SetRunning(false);
        float fAmount = 0.25f;
        EXPECT_EQ(pCounter->HandleMessage(c.message, &fAmount), c.answer) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_fTime, c.timeAfter) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << std::hex << c.message;
        EXPECT_EQ(pCounter->IsRunning(), c.runningAfter) << std::hex << c.message;
    }
    // The stops, from a running counter.
    const Case stops[] = {
        {CKCounter::kMsgStop, 0, 1.5f, 3, false},
        {CKCounter::kMsgStopAtZero, 0, 0.0f, 3, false},
        {CKCounter::kMsgStopAndReset, 0, 0.0f, 0, false},
    };
    for (const Case& c : stops) {
        pCounter->m_fTime = 1.5f;
        pCounter->m_ui32Loops = 3;
        pCounter->SetRunning(true);
        EXPECT_EQ(pCounter->HandleMessage(c.message, nullptr), c.answer) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_fTime, c.timeAfter) << std::hex << c.message;
        EXPECT_EQ(pCounter->m_ui32Loops, c.loopsAfter) << std::hex << c.message;
        EXPECT_FALSE(pCounter->IsRunning()) << std::hex << c.message;
    }
    // An amount that is missing or no number is refused.
    pCounter->m_fTime = 1.5f;
    float fNaN = std::numeric_limits<float>::quiet_NaN();
    float fInfinite = std::numeric_limits<float>::infinity();
    // A NaN or infinite amount would stay in the time for good, since no later finite add or
    // subtract can bring it back to a number in range. The time is read after all six calls and
    // must still be 1.5.
    for (uint16_t ui16Message : {CKCounter::kMsgAdd, CKCounter::kMsgSubtract}) {
        EXPECT_EQ(pCounter->HandleMessage(ui16Message, nullptr), 2);
        EXPECT_EQ(pCounter->HandleMessage(ui16Message, &fNaN), 2);
        EXPECT_EQ(pCounter->HandleMessage(ui16Message, &fInfinite), 2);
    }
    EXPECT_EQ(pCounter->m_fTime, 1.5f);
    EXPECT_TRUE(Fired(pCounter).empty());
}

TEST_F(TimeCounterTest, QueriesReadTheLiveState) {
    CKTimeCounter* pCounter = MakeTime(2.0f, 3);
    struct Case {
        uint32_t id;
        uint32_t selector;
        uint32_t kind;
        double value;
    };
    // Value is a double for every kind, so one comparison serves flags, integers and floats; the
    // kind is checked separately.
    auto check = [&](const char* a_szState, std::initializer_list<Case> a_Cases) {
        for (const Case& c : a_Cases) {
            const countertest::QueryAnswer answer = Ask(pCounter, c.id, c.selector);
            EXPECT_EQ(answer.result, 0) << a_szState << " id " << c.id;
            EXPECT_EQ(answer.kind, c.kind) << a_szState << " id " << c.id;
            EXPECT_EQ(answer.value, c.value) << a_szState << " id " << c.id;
        }
    };
    constexpr uint32_t kBool = CKQueryBinding::PREDICATE, kInt = CKQueryBinding::INTEGER;
    constexpr uint32_t kFloat = CKQueryBinding::FLOAT;
    // Id 6 compares the loop count with the selector: it holds for the count itself and fails for
    // the next number up.
    check("stopped at 0", {{1, 0, kFloat, 0.0}, {2, 0, kInt, 0}, {3, 0, kBool, 0}, {4, 0, kBool, 0}, {5, 0, kBool, 1},
                           {6, 0, kBool, 1}, {6, 1, kBool, 0}});
    pCounter->SetRunning(true);
    // 5.5 is two periods of 2.0 and a rest of 1.5, still one loop short of the limit of 3.
    pCounter->Advance(5.5f);
    check("running", {{1, 0, kFloat, 1.5}, {2, 0, kInt, 2}, {3, 0, kBool, 1}, {4, 0, kBool, 0}, {5, 0, kBool, 0},
                      {6, 2, kBool, 1}, {6, 3, kBool, 0}});
    // 1.5 + 1.0 passes the period for the third time, so the limit holds the time at 2.0 and
    // running turns false as finished turns true.
    pCounter->Advance(1.0f);
    check("finished", {{1, 0, kFloat, 2.0}, {2, 0, kInt, 3}, {3, 0, kBool, 0}, {4, 0, kBool, 1}, {6, 3, kBool, 1}});
    for (uint32_t ui32Id : {7u, 8u, 0u}) {
        EXPECT_EQ(Ask(pCounter, ui32Id).result, 1) << "id " << ui32Id;
        EXPECT_EQ(Ask(pCounter, ui32Id).kind, 99u) << "id " << ui32Id;
    }
    EXPECT_EQ(Ask(pCounter, 1, 0, 1).result, 1) << "a kind other than 0 binds nothing";
}

// The counter is started first so that the stop is visible: Reset clears the running flag as well
// as time and loops.
TEST_F(TimeCounterTest, ResetGivesTimeZeroNoLoopsStopped) {
    CKTimeCounter* pCounter = MakeTime(2.0f);
    pCounter->m_fTime = 1.0f;
    pCounter->m_ui32Loops = 4;
    pCounter->SetRunning(true);
    pCounter->Reset();
    EXPECT_EQ(pCounter->m_fTime, 0.0f);
    EXPECT_EQ(pCounter->m_ui32Loops, 0u);
    EXPECT_FALSE(pCounter->IsRunning());
}

}  // namespace timecountertest
