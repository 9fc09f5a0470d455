// The timed blocks across frames: action windows and holds, stick quarter turns, the
// sequence's progress and its restore on failure, and the position blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputBlockFixture.h"
#include "devices/input/blocks/actions/CKInputBlockDoubleAction.h"
#include "devices/input/blocks/actions/CKInputBlockSingleAction.h"
#include "devices/input/blocks/actions/CKInputBlockStickCircleAction.h"
#include "devices/input/blocks/positions/PS2_CKInputBlockPosition.h"
#include "devices/input/blocks/positions/REV_CKInputBlockPosition.h"
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"

using namespace testdata;

namespace {

// All below 10, and so clear of the stick commands, which start at action 10.
constexpr int32_t kOwn = 3, kSecond = 4, kOther = 5;

class TimingTest : public InputGraphTest {
protected:
    // Runs the block's frames; each frame's character: S succeeded, F failed, . neither.
    std::string Run(CKInputBlockAction* block, const std::vector<float>& steps,
                    const std::function<void(size_t)>& setInputs) {
        std::string results;
        for (size_t i = 0; i < steps.size(); ++i) {
            // Inputs are set before the frame is stepped, so a result belongs to the inputs of the
            // same index.
            setInputs(i);
            Step(steps[i]);
            results += block->HasSucceeded() ? 'S' : block->HasFailed() ? 'F' : '.';
        }
        return results;
    }
};

struct ActionCase {
    const char* what;
    // In seconds: the wait before input counts, the time allowed for the press, how long it must
    // be held, and how long a success lasts before it turns into a failure (0 for no such end).
    float startDelay, window, holdTime, successHold;
    uint8_t flags;
    std::vector<int32_t> forbidden;
    // Per frame: time step, own action's state byte, another action's state byte. A
    // finished block is no longer updated, so its last result keeps reading.
    std::vector<std::array<float, 3>> frames;
    std::string expected;
    // Held time as a percentage of the hold time, cut to a whole number and not capped at 100. Two
    // held frames of 0.25 against 0.3 give 166. In the early release the frame of the release
    // counts too: 0.2 of 0.3 gives 66.
    int32_t progress;
};

TEST_F(TimingTest, SingleActionWindowsHoldsAndResults) {
    const uint8_t kOnHold = CKInputBlockAction::kSucceedOnHold, kExcl = CKInputBlockAction::kExclusive;
    // The window closes only once its time is exceeded: four frames of 0.25 reach 1.0 without
    // failing, and the fifth fails. In the delay case the second frame, at 0.75, ends the delay of
    // 0.5 and is already charged to the window. Otherwise the third frame would stand at 0.375 of
    // 0.5 and not fail.
    const ActionCase cases[] = {
        {"success when released after the hold", 0.5f, 1.0f, 0.3f, 0.0f, 0, {},
         {{0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 255, 0}, {0.25f, 255, 0}, {0.25f, 0, 0}}, ".....S", 166},
        {"released before the hold time", 0.0f, 1.0f, 0.3f, 0.0f, 0, {}, {{0.1f, 255, 0}, {0.1f, 0, 0}}, ".F", 66},
        {"nothing pressed in the window", 0.0f, 1.0f, 0.3f, 0.0f, 0, {},
         {{0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}}, "....F", 0},
        {"the frame ending the delay counts in the window", 0.5f, 0.5f, 0.3f, 0.0f, 0, {},
         {{0.375f, 0, 0}, {0.375f, 0, 0}, {0.375f, 0, 0}}, "..F", 0},
        {"succeed on hold while still held", 0.0f, 1.0f, 0.5f, 0.0f, kOnHold, {},
         {{0.25f, 255, 0}, {0.25f, 255, 0}}, ".S", 100},
        {"success hold then failure", 0.0f, 1.0f, 0.25f, 2.0f, kOnHold, {},
         {{0.25f, 255, 0}, {1.0f, 255, 0}, {1.0f, 0, 0}, {1.0f, 0, 0}}, "S.FF", 100},
        {"forbidden action in the window", 0.0f, 1.0f, 0.3f, 0.0f, 0, {-1, kOther},
         {{0.1f, 0, 0}, {0.1f, 0, 255}}, ".F", 0},
        {"a forbidden action at half strength is not pressed", 0.0f, 1.0f, 0.3f, 0.0f, 0, {kOther},
         {{0.1f, 0, 127}, {0.1f, 0, 127}}, "..", 0},
        {"another action is harmless when not exclusive", 0.0f, 1.0f, 0.3f, 0.0f, 0, {},
         {{0.1f, 0, 255}, {0.1f, 0, 255}}, "..", 0},
        {"exclusive: another action fails", 0.0f, 1.0f, 0.3f, 0.0f, kExcl, {}, {{0.1f, 0, 0}, {0.1f, 0, 255}}, ".F", 0},
        {"exclusive: another action while holding fails", 0.0f, 1.0f, 0.3f, 0.0f, kExcl, {},
         {{0.1f, 255, 0}, {0.1f, 255, 255}}, ".F", 0},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new block for each case, so no timer or result carries over. The old ones stay in
        // memory until TearDown but are stopped at the end of their case.
        auto* block = Block<CKInputBlockSingleAction>();
        block->SetAction(kOwn);
        block->SetStartDelay(c.startDelay);
        block->SetWindow(c.window);
        block->SetHoldTime(c.holdTime);
        block->SetSuccessHold(c.successHold);
        block->SetSucceedOnHold(c.flags & kOnHold);
        block->SetExclusive(c.flags & kExcl);
        block->SetForbiddenActions(c.forbidden);
        // Started directly, not through the anchor. The settings are in place before this call.
        block->Start();
        std::vector<float> steps;
        for (const auto& f : c.frames) steps.push_back(f[0]);
        const std::string results = Run(block, steps, [&](size_t i) {
            // Both states are written in each frame, which also wipes what the last frame of the
            // case before left in the shared source.
            m_Source.states[0][kOwn] = uint8_t(c.frames[i][1]);
            m_Source.states[0][kOther] = uint8_t(c.frames[i][2]);
        });
        EXPECT_EQ(results, c.expected);
        EXPECT_EQ(block->GetProgress(), c.progress);
        // Finds the last frame with a result, because the outputs keep it through later frames
        // without one. For "S.FF" that is F; for ".." there is none, and both outputs must read 0.
        const char last = c.expected.find_last_not_of('.') == std::string::npos ? '.' : c.expected[c.expected.find_last_not_of('.')];
        // The outputs hold the last result; a finished block has left the service.
        EXPECT_EQ(block->GetSuccessAnchor()->GetValue(), last == 'S' ? 1 : 0);
        EXPECT_EQ(block->GetFailureAnchor()->GetValue(), last == 'F' ? 1 : 0);
        // A success with a hold time is left out, since such a block keeps running until the hold
        // has ended.
        if (last == 'F' || (last == 'S' && c.successHold == 0.0f)) {
            EXPECT_FALSE(block->IsEnabled());
        }
        // Stop has to clear the results as well, including those of a block that had already
        // finished by itself.
        block->Stop();
        EXPECT_FALSE(block->GetSuccessAnchor()->GetValue() || block->GetFailureAnchor()->GetValue());
    }
}

TEST_F(TimingTest, DoubleActionNeedsBothAndExcludesOnlyItsOwn) {
    struct Case {
        const char* what;
        bool exclusive;
        // In the released case only the first action goes up in the last frame, and that is enough
        // to end the hold with success. In the last case the first action alone does no harm; the
        // third one causes the failure.
        std::vector<std::array<uint8_t, 3>> frames;  // first, second, other
        std::string expected;
    };
    const Case cases[] = {
        {"one of the two is not enough", false, {{255, 0, 0}, {255, 0, 0}}, ".."},
        {"both held, then released", false, {{255, 255, 0}, {255, 255, 0}, {0, 255, 0}}, "..S"},
        {"exclusive: both own actions are no wrong input", true, {{255, 255, 0}, {255, 255, 0}, {0, 0, 0}}, "..S"},
        {"exclusive: a third action fails", true, {{255, 0, 0}, {255, 0, 255}}, ".F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* block = Block<CKInputBlockDoubleAction>();
        block->SetActions(kOwn, kSecond);
        block->SetMinState(128);
        block->SetMaxState(255);
        block->SetWindow(1.0f);
        // Shorter than one frame of 0.125, so the hold time is met within the first frames. The
        // window of 1.0 is longer than any of the runs, so it plays no part.
        block->SetHoldTime(0.1f);
        block->SetExclusive(c.exclusive);
        block->Start();
        const std::string results = Run(block, std::vector<float>(c.frames.size(), 0.125f), [&](size_t i) {
            m_Source.states[0][kOwn] = c.frames[i][0];
            m_Source.states[0][kSecond] = c.frames[i][1];
            m_Source.states[0][kOther] = c.frames[i][2];
        });
        EXPECT_EQ(results, c.expected);
        block->Stop();
    }
}

// The state byte and the analogue value are two separate ways to satisfy a block, and IsPressed
// asks for neither limit.
TEST_F(TimingTest, AnalogueValuesAndThePressedLook) {
    auto* block = Block<CKInputBlockSingleAction>();
    block->SetAction(kOwn);
    block->SetMinState(200);
    block->SetMaxState(255);
    m_Source.states[0][kOwn] = 100;
    // The byte of 100 lies below the minimum of 200, so only this value can satisfy the block, and
    // only after analogue input has been accepted.
    m_Source.values[0][kOwn] = 0.4f;
    EXPECT_FALSE(block->IsInputSatisfied());
    EXPECT_TRUE(block->IsPressed());  // whatever the analogue bit
    block->SetAnalogAccepted(true);
    EXPECT_TRUE(block->IsInputSatisfied());
    // Player 1 reads its own states.
    block->SetPlayerOne(false);
    // The states were set for player 0 only, and the other player's row is still zero.
    EXPECT_FALSE(block->IsPressed());
}

// A turn is a step between neighbouring quadrants, and the first quadrant only marks where the
// count begins. Clockwise runs 2, 0, 1, 3 and back to 2. Success comes when the stick is let go,
// not when the count is reached.
TEST_F(TimingTest, StickCircleCountsQuarterTurnsInOneDirection) {
    // Quadrants: 0 down-left, 1 up-left, 2 down-right, 3 up-right; -1 the stick at rest.
    struct Case {
        const char* what;
        int32_t stick, direction;
        std::vector<int> quadrants;
        std::string expected;
        // Clockwise steps count up and the others down, so a full count the other way is -2 and
        // not 2. Compared only for rows that end in success.
        int turns;
    };
    // In the jump from 2 to 1 both axes change at once, which is no quarter turn in either
    // direction and fails. With both directions allowed, 2 to 0 and back gives +1 and -1, so
    // letting go at 0 brings neither success nor failure.
    const Case cases[] = {
        {"clockwise half turn", 0, 0, {2, 0, 1, -1}, "...S", 2},
        {"counter-clockwise step when clockwise only", 0, 0, {2, 3}, ".F", 0},
        {"jump across the centre", 0, 0, {2, 1}, ".F", 0},
        {"counter-clockwise only", 0, 1, {2, 3, 1, -1}, "...S", -2},
        {"clockwise step when counter-clockwise only", 0, 1, {2, 0}, ".F", 0},
        {"both directions cancel out", 0, 2, {2, 0, 2, -1}, "....", 0},
        {"staying in a quadrant", 0, 0, {2, 2, 2, 2}, "....", 0},
        {"second stick", 1, 0, {2, 0, 1, -1}, "...S", 2},
        {"a stick value past 1 holds no quadrant", 2, 0, {2, 0, 1, 3, 2}, ".....", 0},
    };
    // Commands of each quadrant: left 0 / right 1 with up 2 / down 3.
    const int commands[4][2] = {{0, 3}, {0, 2}, {1, 3}, {1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* block = Block<CKInputBlockStickCircleAction>();
        block->SetStick(c.stick);
        block->SetDirection(c.direction);
        block->SetRequiredTurns(2);
        // The longest row takes five frames of 0.125, 0.625 in all, so neither this time nor the
        // hold time can run out and decide a case.
        block->SetWindow(1.0f);
        block->SetHoldTime(1.0f);
        block->Start();
        // The second stick's commands follow the first's, 4 to 7 instead of 0 to 3. For the stick
        // value 2 the first stick is moved, which the block must not react to.
        const int stickBase = c.stick == 1 ? 4 : 0;
        const std::string results = Run(block, std::vector<float>(c.quadrants.size(), 0.125f), [&](size_t i) {
            // Clears both sticks before the new quadrant is set. Otherwise the commands of the
            // last one would stay down, and left and right could be held together.
            for (int k = 0; k < 8; ++k) m_Source.SetCommand(k, 0);
            if (c.quadrants[i] >= 0)
                for (int k : commands[c.quadrants[i]]) m_Source.SetCommand(stickBase + k, 255);
        });
        EXPECT_EQ(results, c.expected);
        if (c.expected.back() == 'S') {
            EXPECT_EQ(block->GetTurnCounter(), c.turns);
        }
        if (c.stick == 2) {
            // Five frames without a quadrant neither fail the block nor finish it; it goes on
            // waiting in its hold state.
            EXPECT_EQ(block->GetState(), CKInputBlockAction::STATE_HOLD);
        }
        block->Stop();
    }
}

TEST_F(TimingTest, PromptGlyphs) {
    auto* block = Block<CKInputBlockSingleAction>();
    // With no prompt code and no glyph for its action, a block falls back to 63, the question
    // mark.
    EXPECT_EQ(block->GetPromptGlyph(), 63);
    block->SetPromptCode(3100, false);
    // Worked out as (24 + 3100 - 3072) x 2 = 52 x 2 = 104.
    EXPECT_EQ(block->GetPromptGlyph(), 104);
    block->SetPromptCode(-1, false);
    block->SetAction(kOwn);
    EXPECT_EQ(block->GetPromptGlyph(), 63);  // no map glyph from this source
}

// ---- the sequence ----

class SequenceTest : public InputGraphTest {
protected:
    // A sequence of three single actions with steps 0, 1 and 2 chained by their anchors.
    void SetUp() override {
        InputGraphTest::SetUp();
        m_pSequence = Block<CKInputBlockSequential>();
        for (int i = 0; i < 3; ++i) {
            auto* step = Block<CKInputBlockSingleAction>(m_pSequence);
            step->SetAction(kOwn + i);
            step->SetWindow(10.0f);
            // Less than the 0.125 frames used below. Together with success on hold, one frame with
            // the right action pressed completes a step.
            step->SetHoldTime(0.1f);
            step->SetSucceedOnHold(true);
            step->SetStepIndex(i, false);
            // The sequence's started output starts step 0, and each success starts the next step.
            // The previous step is read from m_apSteps, so the array has to be filled in order.
            Connect(i == 0 ? m_pSequence->GetStartedAnchor() : m_apSteps[i - 1]->GetSuccessAnchor(), step->GetStartAnchor());
            // Any step that fails brings down the whole sequence.
            Connect(step->GetFailureAnchor(), m_pSequence->GetChildFailureAnchor());
            m_apSteps[i] = step;
        }
        // Only the last step reports success to the sequence; the ones before it just pass the run
        // along.
        Connect(m_apSteps[2]->GetSuccessAnchor(), m_pSequence->GetChildSuccessAnchor());
    }
    void Press(int step) {
        // Any step outside 0 to 2, such as -1, releases all three. The third action is also
        // kOther, so a test that wants kOther down must set it after this call.
        for (int i = 0; i < 3; ++i) m_Source.states[0][kOwn + i] = i == step ? 255 : 0;
    }
    CKInputBlockSequential* m_pSequence = nullptr;
    CKInputBlockSingleAction* m_apSteps[3] = {};
};

TEST_F(SequenceTest, ProgressGrowsStepByStepToSuccess) {
    m_pSequence->Start();
    EXPECT_EQ(m_pSequence->GetStepCount(), 3);
    EXPECT_TRUE(m_apSteps[0]->IsEnabled());
    EXPECT_EQ(m_pSequence->GetCurrentStepIndex(), 0);
    // Three steps of equal weight, so each success adds a third.
    const float expected[] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        Press(i);
        // The finished step starts its successor through the anchors, and the successor is ready
        // for its own action in the next frame.
        Step(0.125f);
        EXPECT_NEAR(m_pSequence->GetProgress(), expected[i], 1e-6f) << i;
    }
    EXPECT_TRUE(m_pSequence->HasSucceeded());
    EXPECT_EQ(m_pSequence->GetSuccessAnchor()->GetValue(), 1);
    // Without a success hold the sequence leaves the service as soon as it has succeeded.
    EXPECT_FALSE(m_pSequence->IsEnabled());
    Step(0.125f);  // results last one update; a finished sequence is not updated
    EXPECT_TRUE(m_pSequence->HasSucceeded());
}

TEST_F(SequenceTest, ForbiddenInputFailsAndRestoresTheProgressOfStart) {
    // Set before Start, which makes it the value that a failure goes back to.
    m_pSequence->SetProgress(0.25f);
    // The -1 is an empty place in the list and must not be taken for an action.
    m_pSequence->SetForbiddenActions({-1, kOther});
    m_pSequence->Start();
    Press(0);
    Step(0.125f);
    // The finished step has raised the progress well above 0.25, so the restore below has
    // something to undo.
    EXPECT_GT(m_pSequence->GetProgress(), 0.5f);
    // Set after Press, which would have cleared it. Step 2 uses the same action but is not running
    // yet, so the failure comes from the sequence's own forbidden list.
    m_Source.states[0][kOther] = 255;
    Step(0.125f);
    EXPECT_TRUE(m_pSequence->HasFailed());
    EXPECT_EQ(m_pSequence->GetFailureAnchor()->GetValue(), 1);
    EXPECT_FLOAT_EQ(m_pSequence->GetProgress(), 0.25f);
}

TEST_F(SequenceTest, ACommittedProgressSurvivesAFailure) {
    m_pSequence->Start();
    Press(0);
    Step(0.125f);
    // Setting the progress during the run also replaces the value saved at the start. The failure
    // then returns to 0.5 and not to 0.
    m_pSequence->SetProgress(0.5f);
    // The running step fails: its window runs out.
    Press(-1);
    // Longer than the step's window of 10 seconds. The step fails, its failure anchor reaches the
    // sequence, and the sequence fails with it.
    Step(20.0f);
    EXPECT_TRUE(m_pSequence->HasFailed());
    EXPECT_FLOAT_EQ(m_pSequence->GetProgress(), 0.5f);
}

TEST_F(SequenceTest, SuccessHoldEndsInFailureWithTheSavedProgress) {
    // Keeps the sequence running after its success. Once the time is up it turns into a failure,
    // so the success must be used within 1.5 seconds.
    m_pSequence->SetSuccessHold(1.5f);
    m_pSequence->Start();
    for (int i = 0; i < 3; ++i) {
        Press(i);
        Step(0.125f);
    }
    EXPECT_TRUE(m_pSequence->HasSucceeded());
    EXPECT_TRUE(m_pSequence->IsEnabled());
    EXPECT_EQ(m_pSequence->GetState(), CKInputBlockSequential::STATE_SUCCESS_HOLD);
    Step(1.0f);
    // After 1.0 of the 1.5 seconds neither result reads true: the success was reported for one
    // update, though the hold goes on.
    EXPECT_FALSE(m_pSequence->HasSucceeded() || m_pSequence->HasFailed());
    // Brings the hold to exactly 1.5, which is enough to end it.
    Step(0.5f);
    EXPECT_TRUE(m_pSequence->HasFailed());
    EXPECT_EQ(m_pSequence->GetSuccessAnchor()->GetValue(), 0);
    EXPECT_EQ(m_pSequence->GetFailureAnchor()->GetValue(), 1);
    // No progress was set before Start, so the saved value is 0 and the three completed steps are
    // lost.
    EXPECT_FLOAT_EQ(m_pSequence->GetProgress(), 0.0f);
}

TEST_F(SequenceTest, StopStopsTheChildrenAndClearsEverything) {
    m_pSequence->Start();
    CKOutputAnchor* stopped = m_pSequence->GetStoppedAnchor();
    CKInputAnchor* watcher = In(nullptr);
    // Linked after Start, so what the watcher sees can only come from Stop.
    Connect(stopped, watcher);
    m_pSequence->Stop();
    // Step 0 was started through the sequence's started output. Stop has to reach it too, or it
    // would go on running without its sequence.
    EXPECT_FALSE(m_apSteps[0]->IsEnabled());
    EXPECT_EQ(m_pSequence->m_pEnabledChildren, nullptr);
    EXPECT_EQ(m_pSequence->GetState(), CKInputBlockSequential::STATE_IDLE);
    EXPECT_EQ(m_pSequence->GetCurrentActionBlock(), nullptr);
    // The stopped output was pulsed: the linked input went up and down again.
    EXPECT_EQ(stopped->GetValue(), 0);
    EXPECT_EQ(watcher->GetValue(), 0);
    // The value alone cannot show the pulse, since it is 0 before and after. The change mark
    // proves that the last set moved it from 1 to 0.
    EXPECT_TRUE(watcher->HasChanged());
}

TEST_F(SequenceTest, ARootAnswersForItsLatestChildSequence) {
    auto* root = Block<CKInputBlockSequential>();
    auto* a = Block<CKInputBlockSequential>(root);
    auto* b = Block<CKInputBlockSequential>(root);
    a->SetRateFactor(2.0f);
    b->SetRateFactor(3.0f);
    // Nothing links the root to its children here, so each child is started by hand.
    root->Start();
    a->Start();
    EXPECT_EQ(root->GetActiveChildSequence(), a);
    b->Start();
    // The latest child to start takes over, although the first is still running.
    EXPECT_EQ(root->GetActiveChildSequence(), b);
    EXPECT_FLOAT_EQ(root->GetRateFactor(), 3.0f);
    b->SetProgress(0.75f);
    EXPECT_FLOAT_EQ(root->GetProgress(), 0.75f);
    root->SetProgress(0.5f);  // reaches the child first
    EXPECT_FLOAT_EQ(b->GetProgress(), 0.5f);
    // Success is raised on the child's anchor without a frame. The root answers with the result of
    // its active child and needs no success of its own.
    b->m_pChildSuccessAnchor->SetValue(1);
    EXPECT_TRUE(root->HasSucceeded());
    EXPECT_FALSE(a->HasSucceeded());
}

TEST_F(SequenceTest, StepsAndPromptBlocksAreFoundThroughTheTree) {
    auto* inner = Block<CKInputBlockSequential>(m_pSequence);
    auto* hidden = Block<CKInputBlockSingleAction>(inner);
    // Shares step 1 with a block of the outer sequence, one level further down.
    hidden->SetStepIndex(1, false);
    hidden->SetPromptCode(3100, false);
    m_apSteps[1]->SetPromptCode(-1, false);  // step 1 has the "?" glyph here
    uint16_t glyph = 0;
    // The outer block for step 1 has no glyph to show, so the search goes past it and finds the
    // one in the nested sequence.
    EXPECT_EQ(m_pSequence->FindBlockForStep(1, &glyph), hidden);
    EXPECT_EQ(glyph, 104);
    EXPECT_EQ(m_pSequence->FindBlockForStep(7, &glyph), nullptr);
    int32_t count = 0;
    m_pSequence->ComputeStepCount(&count, 0);
    // Four blocks, but two share step 1, so the count is not the number of blocks.
    EXPECT_EQ(count, 3);
    hidden->SetStepIndex(5, false);
    count = 0;
    m_pSequence->ComputeStepCount(&count, 0);
    // The count is the highest index plus one, 5 + 1 = 6, although nothing uses steps 3 and 4.
    EXPECT_EQ(count, 6);

    m_apSteps[0]->SetPromptCode(3080, false);
    m_pSequence->Start();
    glyph = 0;
    EXPECT_EQ(m_pSequence->GetCurrentPromptBlock(&glyph), m_apSteps[0]);
    EXPECT_EQ(glyph, (24 + 3080 - 3072) * 2);
    m_pSequence->Stop();
    glyph = 1;
    EXPECT_EQ(m_pSequence->GetCurrentPromptBlock(&glyph), nullptr);
    // When nothing runs, the caller's glyph is left as it was, so the returned pointer has to be
    // checked before the glyph is used.
    EXPECT_EQ(glyph, 1);
}

// A sequence shows a prompt code only while its children share one, and -1 otherwise. Codes set on
// the sequence itself go down to the children.
TEST_F(SequenceTest, PromptCodesAgreeUpwards) {
    auto* root = Block<CKInputBlockSequential>();
    auto* a = Block<CKInputBlockSequential>(root);
    auto* b = Block<CKInputBlockSequential>(root);
    a->SetPromptCode(3090, true);
    EXPECT_EQ(root->GetPromptCode(), -1);  // b still differs
    b->SetPromptCode(3090, true);
    EXPECT_EQ(root->GetPromptCode(), 3090);
    b->SetPromptCode(3091, true);
    EXPECT_EQ(root->GetPromptCode(), -1);
    // A sequence hands its prompt settings down to its children.
    root->SetPromptBlinking(true);
    EXPECT_TRUE(a->IsPromptBlinking());
    root->SetPromptCode(3095, false);
    // The child had 3091 of its own before, so a code handed down replaces what was there.
    EXPECT_EQ(b->GetPromptCode(), 3095);
}

// ---- position blocks ----

class PositionTest : public InputGraphTest {};

// The step is state x speed x time in pixels, divided by the screen size. To the right that is 255
// x 1.0 x 0.1 = 25.5 pixels, and 25.5 / 800 = 0.031875 on top of the centre at 0.5.
TEST_F(PositionTest, CommandsMoveThePositionWithinTheScreen) {
    struct Case {
        const char* what;
        int command;
        float seconds;
        float x, y;
    };
    // Ten seconds would be 2550 pixels, more than three screen widths, so those cases show the
    // limits at 0 and 1.
    const Case cases[] = {
        {"right for a tenth of a second", 1, 0.1f, 0.531875f, 0.5f},
        {"held right stops at the edge", 1, 10.0f, 1.0f, 0.5f},
        {"held left stops at the edge", 0, 10.0f, 0.0f, 0.5f},
        {"up grows y", 2, 0.1f, 0.5f, 0.5f + 25.5f / 600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* block = Block<PS2_CKInputBlockPosition>();
        block->SetSpeed(1.0f);
        block->Start();
        block->m_afScreenSize[0] = 800.0f;  // no display in this suite
        block->m_afScreenSize[1] = 600.0f;
        EXPECT_FLOAT_EQ(block->GetPosition()[0], 0.5f);
        m_Source.SetCommand(c.command, 255);
        Step(c.seconds);
        // Released at once, because the source is shared and the command would move the next
        // case's block as well.
        m_Source.SetCommand(c.command, 0);
        EXPECT_NEAR(block->GetPosition()[0], c.x, 1e-5f);
        EXPECT_NEAR(block->GetPosition()[1], c.y, 1e-5f);
        block->Stop();
        // After Stop both coordinates read -1, which lies outside the screen range of 0 to 1 and
        // so cannot be mistaken for a place on it.
        EXPECT_EQ(block->GetPosition()[0], -1.0f);
        EXPECT_EQ(block->GetPosition()[1], -1.0f);
    }
}

TEST_F(PositionTest, SequencesReadTheRunningPositionBlock) {
    auto* root = Block<CKInputBlockSequential>();
    auto* rev = Block<REV_CKInputBlockPosition>(root);
    root->Start();
    rev->Start();
    Step(1.0f);
    EXPECT_EQ(root->GetCurrentPositionBlock(), rev);
    // With no input the block stays at the centre, even after a full second.
    EXPECT_FLOAT_EQ(root->GetCurrentPosition()[0], 0.5f);
    EXPECT_FLOAT_EQ(root->GetCurrentPosition()[1], 0.5f);
    rev->Stop();
    // With no running position block the sequence answers 0, 0. This differs from the stopped
    // block itself, which reads -1.
    EXPECT_EQ(root->GetCurrentPosition()[0], 0.0f);
    EXPECT_EQ(root->GetCurrentPosition()[1], 0.0f);
}

// Once consumed, a pointer position stays hidden until the cursor has clearly moved away from it.
TEST_F(PositionTest, PointerPositionAndItsConsumption) {
    auto* block = Block<WIN32_CKInputBlockPosition>();
    block->SetUsePointer(true);
    m_Source.hasPointer = true;
    m_Source.pointer[0] = -1.0f;
    m_Source.pointer[1] = -1.0f;
    block->Start();
    Step(0.1f);  // outside the window
    EXPECT_EQ(block->GetPosition()[0], -1.0f);
    struct Frame {
        float x, y;  // the cursor
        bool consume;
        float expectedX, expectedY;
    };
    // The second frame consumes 0.25, 0.75. A drift of 0.005 on each axis in the third is too
    // small and still reads -1, while 0.02 on one axis in the fourth is enough to bring the
    // position back.
    const Frame frames[] = {
        {0.25f, 0.75f, false, 0.25f, 0.75f},  {0.25f, 0.75f, true, -1.0f, -1.0f},
        {0.255f, 0.745f, false, -1.0f, -1.0f}, {0.25f, 0.77f, false, 0.25f, 0.77f},
        {0.3f, 0.2f, false, 0.3f, 0.2f},
    };
    for (const Frame& f : frames) {
        m_Source.pointer[0] = f.x;
        m_Source.pointer[1] = f.y;
        Step(0.1f);
        // Consumed after the step, so the position disappears at once in the same frame and not
        // with the next update.
        if (f.consume) block->ConsumePosition();
        EXPECT_FLOAT_EQ(block->GetPosition()[0], f.expectedX) << f.x << "," << f.y;
        EXPECT_FLOAT_EQ(block->GetPosition()[1], f.expectedY) << f.x << "," << f.y;
    }
    block->Stop();
    EXPECT_EQ(block->GetPosition()[0], -1.0f);
}

}  // namespace
