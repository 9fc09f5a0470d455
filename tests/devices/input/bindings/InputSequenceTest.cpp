// Command sequences: timed chains of binding states judged frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "support/devices/InputFakes.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputSequence.h"
#include "devices/input/bindings/CKInputSequenceSet.h"
#include "devices/input/bindings/CKInputSequenceStep.h"

namespace {

// Runs a set holding one command sequence over three bindings and checks the state byte it writes
// behind theirs. SequenceRig lays the step specs out as the arrays the sequence points into; its
// Frame supplies states and hold times, updates the set and returns that byte. The byte shows
// progress as 255 times the steps done over the step count, truncated: 127 after one of two, 85
// and 170 on the way through three, and 255 on the frame that completes the chain.
constexpr uint8_t kBindings = 3;

struct StepSpec {
    std::vector<CKInputCondition> required, cancel;
};

CKInputCondition Press(uint8_t a_ui8Binding) { return {a_ui8Binding, 1, 0.0f, 0}; }
// Met once the binding's hold time reaches a_fSeconds: with 1.0 asked, 0.8 is too short and 1.0 is
// enough.
CKInputCondition Hold(uint8_t a_ui8Binding, float a_fSeconds) { return {a_ui8Binding, 1, a_fSeconds, 0}; }
CKInputCondition Cancel(uint8_t a_ui8Binding) { return {a_ui8Binding, 0, 0.0f, 0}; }

// One sequence over three bindings; its state byte follows theirs.
class SequenceRig {
public:
    SequenceRig(const std::vector<StepSpec>& a_Steps, float a_fWindow) {
        // All conditions are gathered before any address is taken, because a growing vector moves
        // its elements and would leave the step pointers dangling.
        for (const StepSpec& s : a_Steps) {
            m_Conditions.insert(m_Conditions.end(), s.required.begin(), s.required.end());
            m_Conditions.insert(m_Conditions.end(), s.cancel.begin(), s.cancel.end());
        }
        m_Steps.resize(a_Steps.size());
        // Walks the conditions in the order they were added, required before cancel for each step,
        // so both loops must keep the same order.
        size_t c = 0;
        for (size_t i = 0; i < a_Steps.size(); ++i) {
            m_Steps[i].m_ui8RequiredCount = static_cast<uint8_t>(a_Steps[i].required.size());
            m_Steps[i].m_pRequired = m_Steps[i].m_ui8RequiredCount ? &m_Conditions[c] : nullptr;
            c += a_Steps[i].required.size();
            m_Steps[i].m_ui8CancelCount = static_cast<uint8_t>(a_Steps[i].cancel.size());
            // An empty list gets a null pointer; for the last step c may already equal the
            // vector's size, where indexing is not allowed.
            m_Steps[i].m_pCancel = m_Steps[i].m_ui8CancelCount ? &m_Conditions[c] : nullptr;
            c += a_Steps[i].cancel.size();
        }
        // The sequence receives the address of the rig's step storage, so m_Steps must not be
        // resized after this.
        m_Sequence.Init(static_cast<uint8_t>(m_Steps.size()), m_Steps.data(), a_fWindow, 1);
        m_Set.Init(1, &m_Sequence);
        m_Set.SetEnabled(1);
    }
    // The bindings' states and hold times this frame; answers the sequence's state.
    uint8_t Frame(float a_fTime, std::vector<uint8_t> a_States, std::vector<float> a_Holds = {0, 0, 0}) {
        for (uint8_t b = 0; b < kBindings; ++b) {
            m_aStates[b] = a_States[b];
            // The bindings are never updated here; their hold times are written directly, so a
            // case can claim any hold time at any moment.
            m_aBindings[b].m_fHoldTime = a_Holds[b];
        }
        m_Timer.At(a_fTime);
        m_Set.Update(m_aStates, m_aBindings, kBindings, &m_Timer);
        return m_aStates[kBindings];
    }

    std::vector<CKInputCondition> m_Conditions;
    std::vector<CKInputSequenceStep> m_Steps;
    CKInputSequence m_Sequence;
    CKInputSequenceSet m_Set;
    CKInputBinding m_aBindings[kBindings];
    // The extra byte, at index kBindings, is where the set puts the state of its sequence.
    uint8_t m_aStates[kBindings + 1] = {};
    inputtest::SetTimer m_Timer;
};

struct Frame {
    float t;
    std::vector<uint8_t> states;
    std::vector<float> holds;
    uint8_t expected;
};

TEST(InputSequenceTest, StepsAdvanceWithinTheirWindow) {
    const std::vector<StepSpec> twoSteps = {{{Press(0)}, {}}, {{Press(1)}, {}}};
    // While binding 2 is down the first step is not taken, even with binding 0 pressed; once it is
    // up, the same press counts.
    const std::vector<StepSpec> guarded = {{{Press(0)}, {Cancel(2)}}, {{Press(1)}, {}}};
    // Letting go after 0.8 seconds ends the attempt: the byte is still 127 on the release frame
    // and 0 on the next, at 0.4, before the window has run out.
    const std::vector<StepSpec> heldSecond = {{{Press(0)}, {}}, {{Hold(1, 1.0f)}, {}}};
    // On the first step an early release costs nothing, as there is no progress to lose; the step
    // is taken when the hold reaches 1.0.
    const std::vector<StepSpec> heldFirst = {{{Hold(0, 1.0f)}, {}}, {{Press(1)}, {}}};
    // A default condition names no binding, so pressing all three does not meet it.
    const std::vector<StepSpec> unreachable = {{{Press(0)}, {}}, {{CKInputCondition{}}, {}}};
    const std::vector<StepSpec> threeSteps = {{{Press(0)}, {}}, {{Press(1)}, {}}, {{Press(2)}, {}}};
    const std::vector<float> none = {0, 0, 0};
    struct Case {
        const char* name;
        const std::vector<StepSpec>* steps;
        std::vector<Frame> frames;
    } cases[] = {
        {"second step 0.2 s after the first",
         &twoSteps,
         {{0.0f, {255, 0, 0}, none, 127}, {0.1f, {0, 0, 0}, none, 127}, {0.2f, {0, 255, 0}, none, 255},
          {0.3f, {0, 0, 0}, none, 0}, {0.4f, {255, 0, 0}, none, 127}}},
        {"second step 0.6 s after the first",
         &twoSteps,
         {{0.0f, {255, 0, 0}, none, 127}, {0.5f, {0, 0, 0}, none, 127}, {0.6f, {0, 255, 0}, none, 0},
          {0.7f, {255, 0, 0}, none, 127}}},
        {"progress of three steps", &threeSteps,
         {{0.0f, {255, 0, 0}, none, 85}, {0.1f, {0, 255, 0}, none, 170}, {0.2f, {0, 0, 255}, none, 255}}},
        {"cancel pressed on the first step",
         &guarded,
         {{0.0f, {255, 0, 255}, none, 0}, {0.1f, {255, 0, 0}, none, 127}}},
        {"held step released early",
         &heldSecond,
         {{0.0f, {255, 0, 0}, none, 127}, {0.2f, {0, 255, 0}, {0, 0.8f, 0}, 127}, {0.3f, {0, 0, 0}, none, 127},
          {0.4f, {0, 0, 0}, none, 0}}},
        {"held step kept long enough",
         &heldSecond,
         {{0.0f, {255, 0, 0}, none, 127}, {0.3f, {0, 255, 0}, {0, 1.0f, 0}, 255}}},
        {"held first step released early keeps waiting",
         &heldFirst,
         {{0.0f, {255, 0, 0}, {0.8f, 0, 0}, 0}, {0.1f, {0, 0, 0}, none, 0}, {0.2f, {255, 0, 0}, {1.0f, 0, 0}, 127}}},
        {"a condition without binding is never met",
         &unreachable,
         {{0.0f, {255, 0, 0}, none, 127}, {0.1f, {255, 255, 255}, none, 127}, {0.2f, {255, 255, 255}, none, 127}}},
    };
    for (const Case& c : cases) {
        // Each step has 0.5 seconds after the one before. At exactly 0.5 the sequence still waits
        // with 127; at 0.6 it drops to 0 although the right binding is pressed, and a new press of
        // the first starts it again.
        SequenceRig rig(*c.steps, 0.5f);
        for (const Frame& f : c.frames)
            EXPECT_EQ(rig.Frame(f.t, f.states, f.holds), f.expected) << c.name << " at " << f.t;
    }
}

TEST(InputSequenceTest, DisablingASequenceHalfwayResetsIt) {
    SequenceRig rig({{{Press(0)}, {}}, {{Press(1)}, {}}}, 0.5f);
    EXPECT_EQ(rig.Frame(0.0f, {255, 0, 0}), 127);
    // Disabling takes the sequence back to its first step at once, without waiting for an update.
    rig.m_Set.SetSequenceEnabled(0, 0);
    EXPECT_EQ(rig.m_Sequence.m_ui8CurrentStep, 0);
    EXPECT_EQ(rig.Frame(0.1f, {0, 255, 0}), 0);
    rig.m_Set.SetSequenceEnabled(0, 1);
    // Binding 1 would have completed the chain had the progress survived; now only binding 0 can
    // move it on.
    EXPECT_EQ(rig.Frame(0.2f, {0, 255, 0}), 0) << "the first step again";
    rig.m_Set.SetEnabled(0);
    // A marker value: binding 0 is pressed in the next frame, so a running set would replace the 9
    // with 127.
    rig.m_aStates[kBindings] = 9;
    EXPECT_EQ(rig.Frame(0.3f, {255, 0, 0}), 9) << "a disabled set does nothing";
}

TEST(InputSequenceTest, ASequenceWithoutStepsIsDisabled) {
    CKInputSequence sequence;
    CKInputSequenceStep step;
    // The enable argument is 1 and the step pointer is valid, but a count of zero overrules both:
    // the sequence is disabled and keeps no steps, and Advance answers 0.
    sequence.Init(0, &step, 1.0f, 1);
    EXPECT_EQ(sequence.m_bEnabled, 0);
    EXPECT_EQ(sequence.m_pSteps, nullptr);
    EXPECT_EQ(sequence.Advance(), 0);
}

}  // namespace
