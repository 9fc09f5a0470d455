// The state machine record: the order of exit and enter, what each handler is told and
// sees, the per-frame step, and changes asked for from inside a handler.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/objects/CKStateMachine.h"
#include "core/runtime/CKTimer.h"

namespace {

constexpr uint8_t kNone = CKStateMachine::kNoState;
constexpr uint8_t kStates = 4;

// A frame whose time never moves. The handlers log whether a timer was passed, not what it says.
class FixedTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

// One handler call: whose handler, the phase, the other state, the machine's current
// state during the call and whether a frame came with it.
struct Call {
    uint8_t state;
    int32_t phase;
    uint8_t other;
    uint8_t current;
    bool frame;
    // Compares every field, so an expected sequence also pins down the current state and the frame
    // of each call.
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& a_Out, const Call& a_Call) {
    static const char* const s_apPhases[] = {"update", "enter", "exit"};
    // The phase value indexes the names directly, so their order must follow the phase constants
    // and the phase must lie between 0 and 2.
    return a_Out << s_apPhases[a_Call.phase] << " " << int(a_Call.state) << " other " << int(a_Call.other)
                 << " current " << int(a_Call.current) << (a_Call.frame ? "" : " no frame");
}

std::string Describe(const std::vector<Call>& a_Calls) {
    std::ostringstream out;
    for (const Call& c : a_Calls) out << "[" << c << "] ";
    return out.str();
}

// The owner: logs every call, answers m_aui8Next on update, and may ask for a change
// from inside a phase of a state.
struct Owner {
    CKStateMachine m_Machine;
    std::vector<Call> m_Calls;
    // By default each state answers itself, so a step runs the update and changes nothing.
    uint8_t m_aui8Next[kStates] = {0, 1, 2, 3};
    // (state, phase) -> the state to change to from inside that call.
    std::map<std::pair<uint8_t, int32_t>, uint8_t> m_ChangeFrom;
    CKTimer* m_pFrame = nullptr;
    uint8_t m_ui8Start = kNone;

    template <uint8_t N>
    static uint8_t Handle(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
        // The state number is a template argument, because the machine calls plain function
        // pointers and does not tell a handler which state it serves. The call is logged before
        // any change is made, so nested calls appear after the one that caused them.
        auto* p = static_cast<Owner*>(a_pOwner);
        p->m_Calls.push_back({N, a_i32Phase, a_ui8Other, p->m_Machine.m_ui8Current, a_pFrame != nullptr});
        auto it = p->m_ChangeFrom.find({N, a_i32Phase});
        if (it != p->m_ChangeFrom.end()) {
            const uint8_t ui8To = it->second;
            // The entry is removed before the change, which may call this same handler again. With
            // {2, enter} asking for 2, an entry left in place would ask again on each new enter
            // and never end. The target is copied first because erasing invalidates the iterator.
            p->m_ChangeFrom.erase(it);
            p->m_Machine.ChangeState(p, a_pFrame, ui8To);
        }
        // Enter and exit answer a state the machine must not act on.
        return a_i32Phase == CKStateMachine::PHASE_UPDATE ? p->m_aui8Next[N] : uint8_t(3 - N);
    }
    // Static, so the table outlives every owner whose machine was given it.
    static constexpr CKStateMachine::Handler s_apHandlers[kStates] = {&Handle<0>, &Handle<1>, &Handle<2>, &Handle<3>};

    Owner() { m_Machine.Install(s_apHandlers, kStates); }
    // Sets the state directly, with no enter call, so a test can begin anywhere, even in a state
    // without a handler. m_ui8Start lets Balanced count that missing enter.
    void Start(uint8_t a_ui8State) {
        m_Machine.m_ui8Current = m_ui8Start = a_ui8State;
        m_Calls.clear();
    }
    void Change(uint8_t a_ui8State) { m_Machine.ChangeState(this, m_pFrame, a_ui8State); }
    void Step() { m_Machine.Update(this, m_pFrame); }

    // Every state entered as often as it was left, but the current one, entered once
    // more; the state the machine started in counts as entered.
    ::testing::AssertionResult Balanced() const {
        // For 0 -> 1 -> 3 the counts are 1 - 1 for state 0, 1 - 1 for state 1 and 1 for state 3,
        // the current one. An emptied machine must end with zeros throughout, as no state index
        // equals kNone.
        int aiOpen[256] = {};
        if (m_ui8Start < kStates) aiOpen[m_ui8Start] = 1;
        for (const Call& c : m_Calls) {
            if (c.phase == CKStateMachine::PHASE_ENTER) ++aiOpen[c.state];
            if (c.phase == CKStateMachine::PHASE_EXIT) --aiOpen[c.state];
        }
        for (int s = 0; s < kStates; ++s) {
            const int iWanted = s == m_Machine.m_ui8Current ? 1 : 0;
            if (aiOpen[s] != iWanted)
                return ::testing::AssertionFailure() << "state " << s << " entered minus left " << aiOpen[s]
                                                     << ", wanted " << iWanted << ": " << Describe(m_Calls);
        }
        return ::testing::AssertionSuccess();
    }
};

constexpr int32_t U = CKStateMachine::PHASE_UPDATE;
constexpr int32_t E = CKStateMachine::PHASE_ENTER;
constexpr int32_t X = CKStateMachine::PHASE_EXIT;

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override { m_Owner.m_pFrame = &m_Frame; }
    FixedTimer m_Frame;
    Owner m_Owner;
};

TEST_F(StateMachineTest, ChangeStateExitsTheOldStateThenEntersTheNewOne) {
    struct Case {
        const char* what;
        uint8_t from, to, end;
        std::vector<Call> calls;
    };
    // During the exit the machine still shows the old state; during the enter it already shows the
    // new one. A number without a handler counts as none on either side, so from 200 there is no
    // exit and the enter is told 255.
    const Case cases[] = {
        {"from none: only the enter, other 255, already current", kNone, 1, 1, {{1, E, kNone, 1, true}}},
        {"to none: only the exit, other 255, still current", 1, kNone, kNone, {{1, X, kNone, 1, true}}},
        {"to itself: exit then enter, each told that same state",
         2,
         2,
         2,
         {{2, X, 2, 2, true}, {2, E, 2, 2, true}}},
        {"between two states", 0, 3, 3, {{0, X, 3, 0, true}, {3, E, 0, 3, true}}},
        {"from none to none: nothing", kNone, kNone, kNone, {}},
        {"to a state without a handler: taken for none", 1, kStates, kNone, {{1, X, kNone, 1, true}}},
        {"from a state without a handler: taken for none", 200, 0, 0, {{0, E, kNone, 0, true}}},
    };
    for (const Case& c : cases) {
        m_Owner.Start(c.from);
        m_Owner.Change(c.to);
        EXPECT_EQ(m_Owner.m_Calls, c.calls) << c.what << ": " << Describe(m_Owner.m_Calls);
        EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, c.end) << c.what;
    }
}

TEST_F(StateMachineTest, TheStepRunsTheUpdateAndChangesOnlyToAnotherState) {
    struct Case {
        const char* what;
        uint8_t from, answer, end;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {"answers itself: no exit, no enter", 1, 1, 1, {{1, U, 1, 1, true}}},
        {"answers another", 1, 2, 2, {{1, U, 1, 1, true}, {1, X, 2, 1, true}, {2, E, 1, 2, true}}},
        {"answers none: left empty", 3, kNone, kNone, {{3, U, 3, 3, true}, {3, X, kNone, 3, true}}},
        {"empty: nothing runs", kNone, 0, kNone, {}},
        {"answers a state without a handler: left empty", 0, 9, kNone, {{0, U, 0, 0, true}, {0, X, kNone, 0, true}}},
    };
    for (const Case& c : cases) {
        m_Owner.Start(c.from);
        // kNone has no slot in the table of answers, so it must not be used as an index here or in
        // the reset below.
        if (c.from != kNone) m_Owner.m_aui8Next[c.from] = c.answer;
        m_Owner.Step();
        EXPECT_EQ(m_Owner.m_Calls, c.calls) << c.what << ": " << Describe(m_Owner.m_Calls);
        EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, c.end) << c.what;
        // The owner is shared by all the cases, so the state goes back to answering itself before
        // the next one.
        if (c.from != kNone) m_Owner.m_aui8Next[c.from] = c.from;
    }
}

TEST_F(StateMachineTest, AnEmptiedMachineStaysEmptyUntilAskedAgain) {
    m_Owner.Start(2);
    m_Owner.m_aui8Next[2] = kNone;
    for (int i = 0; i < 3; ++i) m_Owner.Step();
    // The two calls are the update and the exit of the first step. The other two steps find the
    // machine empty and run nothing.
    EXPECT_EQ(m_Owner.m_Calls.size(), 2u) << Describe(m_Owner.m_Calls);
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, kNone);
    m_Owner.Change(0);
    m_Owner.Step();
    EXPECT_EQ(m_Owner.m_Calls.back(), (Call{0, U, 0, 0, true}));
}

TEST_F(StateMachineTest, AChangeAskedForFromAnEnterEndsInTheStateAskedFor) {
    // 0 -> 1, whose enter asks for 3.
    m_Owner.Start(0);
    m_Owner.m_ChangeFrom[{1, E}] = 3;
    m_Owner.Change(1);
    const std::vector<Call> once = {{0, X, 1, 0, true}, {1, E, 0, 1, true}, {1, X, 3, 1, true}, {3, E, 1, 3, true}};
    EXPECT_EQ(m_Owner.m_Calls, once) << Describe(m_Owner.m_Calls);
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, 3);
    EXPECT_TRUE(m_Owner.Balanced());

    // A chain, started by the step: 0 answers 1, whose enter asks for 2, whose enter
    // asks for none.
    m_Owner.Start(0);
    m_Owner.m_aui8Next[0] = 1;
    m_Owner.m_ChangeFrom[{1, E}] = 2;
    m_Owner.m_ChangeFrom[{2, E}] = kNone;
    m_Owner.Step();
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, kNone) << Describe(m_Owner.m_Calls);
    EXPECT_TRUE(m_Owner.Balanced());
    // The six calls are update and exit of 0, enter and exit of 1, enter and exit of 2. Each state
    // that was entered is left again, although the changes were asked for from inside the enters.
    EXPECT_EQ(m_Owner.m_Calls.size(), 6u) << Describe(m_Owner.m_Calls);

    // An enter that asks for its own state is left and entered again, once.
    m_Owner.Start(kNone);
    m_Owner.m_ChangeFrom[{2, E}] = 2;
    m_Owner.Change(2);
    const std::vector<Call> again = {{2, E, kNone, 2, true}, {2, X, 2, 2, true}, {2, E, 2, 2, true}};
    EXPECT_EQ(m_Owner.m_Calls, again) << Describe(m_Owner.m_Calls);
    EXPECT_TRUE(m_Owner.Balanced());
}

TEST_F(StateMachineTest, AChangeAnUpdateMakesItselfStandsWhenItAnswersItsOwnState) {
    m_Owner.Start(0);
    m_Owner.m_ChangeFrom[{0, U}] = 2;
    m_Owner.Step();
    // The update moves the machine to 2 and then answers 0. That answer is measured against the
    // state whose update ran, not the current one, so it means no change and the machine stays in
    // 2.
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, 2) << Describe(m_Owner.m_Calls);
    EXPECT_TRUE(m_Owner.Balanced());

    // Answering another state as well: that answer is the last word.
    m_Owner.Start(0);
    m_Owner.m_ChangeFrom[{0, U}] = 2;
    m_Owner.m_aui8Next[0] = 3;
    m_Owner.Step();
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, 3) << Describe(m_Owner.m_Calls);
    // Here 3 differs from 0, so a second change follows the first. It leaves from 2, the state the
    // machine is really in, which is why the enter is told 2.
    EXPECT_EQ(m_Owner.m_Calls.back(), (Call{3, E, 2, 3, true}));
}

TEST_F(StateMachineTest, LeavingAndForcingAStateOutsideTheFrame) {
    m_Owner.Start(1);
    m_Owner.m_Machine.Leave(&m_Owner, &m_Frame);
    EXPECT_EQ(m_Owner.m_Calls, (std::vector<Call>{{1, X, kNone, 1, true}}));
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, kNone);
    m_Owner.m_Machine.Leave(&m_Owner, &m_Frame);
    EXPECT_EQ(m_Owner.m_Calls.size(), 1u) << "an empty machine has nothing to leave";

    m_Owner.Start(1);
    m_Owner.m_Machine.ForceState(&m_Owner, 1);
    // Forcing the current state runs exit and enter, each told none, where ChangeState would tell
    // each the state itself. No timer is passed, so the handlers must cope with a null frame.
    EXPECT_EQ(m_Owner.m_Calls, (std::vector<Call>{{1, X, kNone, 1, false}, {1, E, kNone, 1, false}}))
        << Describe(m_Owner.m_Calls);

    m_Owner.Start(kNone);
    m_Owner.m_Machine.ForceState(&m_Owner, 3);
    EXPECT_EQ(m_Owner.m_Calls, (std::vector<Call>{{3, E, kNone, 3, false}}));

    m_Owner.Start(3);
    m_Owner.m_Machine.ForceState(&m_Owner, kNone);
    EXPECT_EQ(m_Owner.m_Calls, (std::vector<Call>{{3, X, kNone, 3, false}}));
    EXPECT_EQ(m_Owner.m_Machine.m_ui8Current, kNone);
}

TEST_F(StateMachineTest, AMachineWithoutHandlersCallsNothing) {
    CKStateMachine machine;
    EXPECT_EQ(machine.m_ui8Current, kNone) << "a machine starts empty";
    // Without a table even state 0 has no handler. A change therefore ends in none whatever state
    // is asked for, and an update has nothing to run.
    machine.m_ui8Current = 0;
    machine.ChangeState(&m_Owner, &m_Frame, 1);
    EXPECT_EQ(machine.m_ui8Current, kNone);
    machine.m_ui8Current = 0;
    machine.Update(&m_Owner, &m_Frame);
    EXPECT_TRUE(m_Owner.m_Calls.empty());
}

}  // namespace
