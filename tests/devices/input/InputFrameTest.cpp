// The input manager across frames, with fake devices behind it: polling, state bytes,
// action maps and groups, the blocked branch and the activity reported to the game.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "support/core/RecordingManager2d.h"
#include "support/devices/InputFakes.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "support/core/FakeManagers.h"
#include "writers/devices/InputRecords.h"

using namespace testdata;

namespace {

class ActivityGameManager : public FakeGameManager {
public:
    // The tests expect class 0 for a pad and class 2 for both the keyboard and the mouse. The
    // order of the reports is kept, since it is compared too.
    void ReportDeviceActivity(int a_iClass, int a_iControl) override { m_Reports.emplace_back(a_iClass, a_iControl); }
    std::vector<std::pair<int, int>> m_Reports;
};

constexpr uint8_t kKey = 3, kGroupKey = 5, kPadControl = 4, kMouseButton = 7;

// Group 0: a pulse key (command 0), a continuous pad control (1), a mouse button (2) and a
// sequence of the key then the mouse button (command 3). Group 1: a continuous key (0).
InputMappingSpec FrameSpec() {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.mice = 1;
    spec.keyboards = 1;
    spec.mapHashes = {HashString("IKCommonGameManager")};
    spec.groups = 2;
    spec.bindings = {
        InputBindingSpec().Alt(1, kInputKeyboard, kKey),
        InputBindingSpec().Alt(0, kInputPad, kPadControl).Continuous(),
        InputBindingSpec().Alt(2, kInputMouse, kMouseButton),
        InputBindingSpec().Alt(1, kInputKeyboard, kGroupKey).Continuous(),
    };
    InputSequenceSpec sequence;
    sequence.timeWindow = 1.0f;
    // The steps name bindings 0 and 2, so pressing the key starts the sequence and the mouse
    // button finishes it. At 0.1 s a frame, the steps used here fit well within the window of 1 s.
    sequence.steps = {InputStepSpec{{{0, 1, 0.0f}}, {}}, InputStepSpec{{{2, 1, 0.0f}}, {}}};
    spec.sequences = {sequence};
    // One map with two groups needs two entries of binding and sequence counts: group 0 has three
    // bindings and one sequence, group 1 has one binding.
    spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{3, 1}, {1, 0}};
    spec.groupBindings = std::vector<std::vector<uint8_t>>{{0, 1, 2}, {3}};
    spec.groupSequences = std::vector<std::vector<uint8_t>>{{0}, {}};
    return spec;
}

class InputFrameTest : public ::testing::Test {
protected:
    // The managers and the factory are registered before Init and Load, because the devices are
    // made through the factory while the mapping loads. The pad, mouse and map pointers can
    // therefore be fetched only at the end, and the fixture merely borrows them.
    void SetUp() override {
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetManager2d(&m_2d);
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(InputMappingBytes(FrameSpec()));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        // With four bindings the state bytes 0 to 3 belong to them and byte 4 to the sequence.
        ASSERT_EQ(m_Input.GetBindingCount(), 4);
        m_pPad = m_Factory.m_Pads.at(0);
        m_pMouse = m_Factory.m_Mice.at(0);
        m_pGame = m_Input.GetActionMap(0, 0);
        m_pSecond = m_Input.GetActionMap(0, 1);
    }
    // The queue is taken out of the yellow pages before it is deleted, and the input manager shuts
    // down while the factory and managers are still registered. The registered pointers lead into
    // this fixture, so they are cleared before it goes away. Without a call of Block the queue is
    // null and the delete does nothing.
    void TearDown() override {
        CKYellowPages::SetTrcQueue(nullptr);
        delete m_pQueue;
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetManager2d(nullptr);
        CKYellowPages::SetGameManager(nullptr);
    }
    // Only delivers the message; the command states change in the next Frame.
    void Key(uint8_t a_ui8Key, bool a_bDown) { m_Input.OnKeyMessage(a_ui8Key, 0, a_bDown ? 1 : 0); }
    void Frame() {
        m_fTime += 0.1f;
        m_Timer.At(m_fTime);
        m_Input.BeginFrame(&m_Timer);
    }
    // Binding commands come first and sequence commands after them, so for the game map the last
    // entry is the sequence.
    std::vector<uint8_t> States(CKActionMap* a_pMap) {
        std::vector<uint8_t> states;
        for (uint32_t c = 0; c < a_pMap->GetCommandCount(); ++c) states.push_back(a_pMap->GetCommandState(c));
        return states;
    }
    // Call it at most once per test, since TearDown deletes only the queue that was made last.
    void Block() {
        // Posted while the queue is off, the message waits there; allowed, it blocks.
        m_pQueue = new CKTrcQueue();
        m_pQueue->m_bEnabled = 0;
        m_pQueue->Post(200, 1, nullptr, nullptr, 0);
        m_pQueue->m_bEnabled = 1;
        m_pQueue->m_bSystemMessagesAllowed = 1;
        CKYellowPages::SetTrcQueue(m_pQueue);
        ASSERT_TRUE(m_pQueue->GetBlockingState());
    }

    ActivityGameManager m_Game;
    testdata::RecordingManager2d m_2d;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    inputtest::SetTimer m_Timer;
    float m_fTime = 0.0f;
    inputtest::FakePad* m_pPad = nullptr;
    inputtest::FakeMouse* m_pMouse = nullptr;
    CKActionMap* m_pGame = nullptr;
    CKActionMap* m_pSecond = nullptr;
    CKTrcQueue* m_pQueue = nullptr;
};

// The sequence shows 127 after the first of its two steps and holds it in the next frame, reaches
// 255 when the mouse button comes, and is back at 0 one frame later.
TEST_F(InputFrameTest, DevicesBecomeCommandStatesFrameByFrame) {
    struct Step {
        bool keyDown;
        uint8_t pad, mouse;
        std::vector<uint8_t> game;  // commands 0-3 of the game map
    } steps[] = {
        {false, 0, 0, {0, 0, 0, 0}},
        {true, 200, 0, {255, 200, 0, 127}},  // the key starts the sequence
        {true, 90, 0, {0, 90, 0, 127}},      // a pulse is one frame
        {true, 90, 128, {0, 90, 128, 255}},  // the mouse button completes it
        {false, 0, 0, {0, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        // The down message is repeated while the key is held, and the pulse command still fires
        // only in the first of those frames.
        Key(kKey, s.keyDown);
        m_pPad->m_aNext[kPadControl] = s.pad;
        m_pMouse->m_aNext[kMouseButton] = s.mouse;
        Frame();
        EXPECT_EQ(States(m_pGame), s.game) << m_fTime;
    }
    // These are the first three entries of the log, so they show the order within the first frame.
    EXPECT_EQ(m_Factory.m_Log.calls[0], "pad.Poll") << "pads first, then the mouse and the keyboard";
    EXPECT_EQ(m_Factory.m_Log.calls[1], "mouse.Poll");
    EXPECT_EQ(m_Factory.m_Log.calls[2], "keyboard.Poll");
}

TEST_F(InputFrameTest, ActivityIsReportedPerDeviceFromTheLastControlDown) {
    m_pPad->m_aNext[2] = 101;
    // Controls 2 and 4 are both above 100, and the report names only the higher index, 4.
    m_pPad->m_aNext[kPadControl] = 150;
    m_pPad->m_aNext[20] = 100;  // not above 100
    Frame();
    EXPECT_EQ(m_Input.GetActivityFlags(), CKInput::kPadActivity);
    EXPECT_EQ(m_Game.m_Reports, (std::vector<std::pair<int, int>>{{0, kPadControl}}));

    m_Game.m_Reports.clear();
    // Clears the pad's values, so that only the keyboard and the mouse count as active in the next
    // frame.
    m_pPad->ResetValues();
    Key(kKey, true);
    Key(kGroupKey, true);
    m_pMouse->m_aNext[1] = 11;
    m_pMouse->m_aNext[9] = 10;  // not above 10
    Frame();
    EXPECT_EQ(m_Input.GetActivityFlags(), CKInput::kKeyboardMouseActivity);
    // Keys 3 and 5 are down and the later one, 5, is reported. Mouse control 1 at 11 is over its
    // limit of 10 and follows as a second report of the same class.
    EXPECT_EQ(m_Game.m_Reports, (std::vector<std::pair<int, int>>{{2, kGroupKey}, {2, 1}}));

    Key(kKey, false);
    Key(kGroupKey, false);
    m_pMouse->m_aNext[1] = 0;
    Frame();
    EXPECT_EQ(m_Input.GetActivityFlags(), 0);
}

TEST_F(InputFrameTest, AGroupSwitchedOffIsSilentAndComesBackWithoutFiringAHeldKey) {
    m_Input.SetControlScheme(3);  // alternative 4 shows the user's keys
    EXPECT_EQ(m_2d.m_Changes, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}}));
    EXPECT_EQ(m_Input.GetControlScheme(), 3);
    Key(kGroupKey, true);
    Frame();
    // The second frame shows that a continuous command stays at 255 while held, where a pulse
    // would have dropped to 0.
    Frame();
    EXPECT_EQ(States(m_pSecond), std::vector<uint8_t>{255});
    EXPECT_TRUE(m_Input.IsActionGroupEnabled(1));

    EXPECT_TRUE(m_Input.SetActionGroupEnabled(1, false));
    EXPECT_EQ(States(m_pSecond), std::vector<uint8_t>{0}) << "at once";
    EXPECT_FALSE(m_Input.IsActionGroupEnabled(1));
    // One bit stands for each group: with bit 1 cleared only bit 0 is left.
    EXPECT_EQ(m_Input.GetGroupEnabledMask(), 1u);
    Frame();
    EXPECT_EQ(States(m_pSecond), std::vector<uint8_t>{0});

    EXPECT_TRUE(m_Input.SetActionGroupEnabled(1, true));
    Frame();
    EXPECT_EQ(States(m_pSecond), std::vector<uint8_t>{0}) << "the held key waits for a change";
    // The release needs a frame of its own; without one between the two messages the manager would
    // see no change of the key.
    Key(kGroupKey, false);
    Frame();
    Key(kGroupKey, true);
    Frame();
    EXPECT_EQ(States(m_pSecond), std::vector<uint8_t>{255});

    // The mapping has groups 0 and 1 only, so 2 is refused and reads as disabled.
    EXPECT_FALSE(m_Input.SetActionGroupEnabled(2, false));
    EXPECT_FALSE(m_Input.IsActionGroupEnabled(2));
}

TEST_F(InputFrameTest, SwitchingAGroupOffResetsItsSequences) {
    Key(kKey, true);
    Frame();
    // The key has completed the first step, so there is progress to lose. The binding's state is
    // cleared inside the call, while the sequence is checked after the next frame.
    ASSERT_EQ(m_pGame->GetCommandState(3), 127);
    m_Input.SetActionGroupEnabled(0, false);
    EXPECT_EQ(m_pGame->GetCommandState(0), 0);
    Frame();
    EXPECT_EQ(m_pGame->GetCommandState(3), 0);
}

TEST_F(InputFrameTest, WhileBlockedNothingIsPolledAndTheMotorsStopOnce) {
    Key(kKey, true);
    m_pPad->m_aNext[kPadControl] = 200;
    Frame();
    const std::vector<uint8_t> before = States(m_pGame);
    Block();
    // Empties the log so that the counts below cover just the two blocked frames: one motor stop
    // for the whole block, but one idle call per frame.
    m_Factory.m_Log.calls.clear();
    m_pPad->m_aNext[kPadControl] = 50;
    Frame();
    Frame();
    EXPECT_TRUE(m_Input.IsBlocked());
    // The states freeze instead of clearing, so even the pulse command keeps the 255 it had when
    // the block began.
    EXPECT_EQ(States(m_pGame), before);
    EXPECT_EQ(m_Factory.m_Log.Count("pad.Poll") + m_Factory.m_Log.Count("keyboard.Poll"), 0);
    EXPECT_EQ(m_Factory.m_Log.Count("pad.StopMotors"), 1);
    EXPECT_EQ(m_Factory.m_Log.Count("pad.Idle"), 2);
    EXPECT_EQ(m_Input.GetActivityFlags(), CKInput::kPadActivity | CKInput::kKeyboardMouseActivity)
        << "activity is still reported";

    // Without a queue nothing blocks any more, and the next frame picks up the 50 that was set on
    // the pad during the block.
    CKYellowPages::SetTrcQueue(nullptr);
    Frame();
    EXPECT_FALSE(m_Input.IsBlocked());
    EXPECT_EQ(m_pGame->GetCommandState(1), 50);
}

TEST_F(InputFrameTest, ActivationAndLevelStartClearEveryState) {
    Key(kKey, true);
    Key(kGroupKey, true);
    m_pPad->m_aNext[kPadControl] = 200;
    Frame();
    ASSERT_EQ(m_pGame->GetCommandState(1), 200);
    // Activation clears the command states, the pad's values and the key values gathered from
    // messages.
    m_Input.SetApplicationActive(true);
    EXPECT_EQ(States(m_pGame), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(m_pPad->m_aCurrent[kPadControl], 0);
    EXPECT_EQ(m_Factory.m_Keyboards[0]->m_aui8MessageValues[kKey], 0);

    // The key has to be sent again, because activation has wiped the earlier message.
    Key(kGroupKey, true);
    Frame();
    ASSERT_EQ(m_pSecond->GetCommandState(0), 255);
    m_Input.ResetToInitial();
    EXPECT_EQ(m_pSecond->GetCommandState(0), 0);
    m_Input.StopRunning();
    // Byte 4 is the state of the sequence, which follows the four bindings.
    EXPECT_EQ(m_Input.GetStateByte(4), 0);
}

}  // namespace
