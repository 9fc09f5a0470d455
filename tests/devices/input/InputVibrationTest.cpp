// Vibration requests across frames: what reaches the pads' motors, and when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/input/CKVibrationData.h"
#include "support/core/FakeManagers.h"
#include "InputRig.h"

using namespace testdata;
using Calls = std::vector<std::string>;

namespace {

// Steps a CKInput through simulated frames and compares the motor calls that two fake pads log
// with the calls expected. A test starts or stops requests on m_Input and then calls Frame, which
// sets the clock, begins an input frame and returns the motor calls logged since the last look.
// Requests are told apart by owner address and key, and the game manager's player count decides
// how far a request for every player reaches. The last test works without the rig and checks the
// byte record of CKVibrationData.
class PlayersGameManager : public FakeGameManager {
public:
    int GetPlayerCount() override { return m_iPlayers; }
    int m_iPlayers = 1;
};

// Only pad slots 0 and 1 exist, which is what makes slot 7 a missing one in the player test.
InputMappingSpec TwoPads() {
    InputMappingSpec spec;
    spec.pads = 2;
    spec.keyboards = 1;
    spec.mapHashes = {1};
    spec.bindings = {InputBindingSpec().Alt(1, kInputKeyboard, 3)};
    return spec;
}

class InputVibrationTest : public ::testing::Test {
protected:
    // The motor calls the pads received since the last look.
    Calls Motors() {
        Calls motors;
        for (const std::string& c : m_Factory.m_Log.calls)
            if (c.find("Motor") != std::string::npos) motors.push_back(c);
        // The whole log goes, not just the motor calls, so a test that counts other entries must
        // do so before it calls Motors or Frame.
        m_Factory.m_Log.calls.clear();
        return motors;
    }
    Calls Frame(float a_fSeconds) {
        m_Rig.FrameAt(a_fSeconds);
        return Motors();
    }

    PlayersGameManager m_Game;
    inputtest::FakeFactory m_Factory;
    // Members are built in declaration order, so the game manager and the factory must stand above
    // the rig that receives their addresses. Destruction runs in reverse, which keeps both alive
    // while the rig shuts the input down.
    InputRig m_Rig{TwoPads(), &m_Game, &m_Factory};
    CKInput& m_Input = m_Rig.input;
    int m_A = 0, m_B = 0;  // two owners
};

// The arguments are owner, key, player, motor and strength. A stopped motor gets StartMotor, a
// running one whose strength changes gets SetMotor, and one left without requests gets StopMotor.
TEST_F(InputVibrationTest, TheStrongestRequestDrivesEachMotorAndOnlyChangesAreSent) {
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_A, 0, 0, 0, 100), 1);
    EXPECT_EQ(Frame(0.1f), (Calls{"pad0.StartMotor 0 100"}));
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 0, 0, 0, 200), 1);
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 1, 0, 1, 50), 1) << "another key of the same owner";
    EXPECT_EQ(Frame(0.2f), (Calls{"pad0.SetMotor 0 200", "pad0.StartMotor 1 50"}));
    EXPECT_EQ(Frame(0.3f), Calls{}) << "nothing changed, nothing sent";
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 0, 0, 0, 10), 0) << "the same owner and key run already";
    // The three are A with key 0 and B with keys 0 and 1; the refused call added none.
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 3u);

    // With B's 200 gone, A's 100 is the strongest request left on motor 0, so the motor is turned
    // down and not stopped.
    EXPECT_EQ(m_Input.StopVibration(&m_B, 0), 1);
    EXPECT_EQ(Frame(0.4f), (Calls{"pad0.SetMotor 0 100"}));
    EXPECT_EQ(m_Input.StopVibration(&m_A, 0), 1);
    EXPECT_EQ(m_Input.StopVibration(&m_A, 0), 0);
    EXPECT_EQ(m_Input.StopVibration(&m_B, 1), 1);
    EXPECT_EQ(Frame(0.5f), (Calls{"pad0.StopMotor 0", "pad0.StopMotor 1"}));
}

TEST_F(InputVibrationTest, ATimedRequestEndsOnTheFirstUpdateAfterItsEnd) {
    // The clock is set before the start because the duration counts from the current time: 1.0 +
    // 0.5 gives an end at 1.5. The comparison is strict, so the frame at 1.5 sends nothing and the
    // one at 1.6 stops the motor.
    m_Rig.clock.Timer().At(1.0f);
    ASSERT_EQ(m_Input.StartTimedVibration(&m_A, 0, 1, 1, 80, 0.5f), 1);
    EXPECT_EQ(Frame(1.1f), (Calls{"pad1.StartMotor 1 80"}));
    EXPECT_EQ(Frame(1.5f), Calls{}) << "at its end time it still runs";
    EXPECT_EQ(Frame(1.6f), (Calls{"pad1.StopMotor 1"}));
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 0u);
}

TEST_F(InputVibrationTest, FiveRequestsRunAtMostAndATimedRestartUpdatesTheRunningOnes) {
    m_Rig.clock.Timer().At(2.0f);
    // Unlike continuous requests, timed ones with the same owner and key may run side by side, so
    // this loop takes three of the five places.
    for (uint8_t ui8Strength : {10, 20, 30}) EXPECT_EQ(m_Input.StartTimedVibration(&m_A, 0, 0, 0, ui8Strength, 1.0f), 1);
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 0, 0, 1, 5), 1);
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 1, 0, 1, 6), 1);
    EXPECT_EQ(m_Input.StartContinuousVibration(&m_B, 2, 0, 1, 7), 0) << "a sixth request";
    EXPECT_EQ(m_Input.StartTimedVibration(&m_A, 0, 0, 0, 40, 1.0f), 0) << "no node free";
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 5u);
    // Motor 0 would start at 30 had the refused call left the running requests alone. Motor 1
    // takes the larger of 5 and 6, and the refused 7 leaves no trace.
    EXPECT_EQ(Frame(2.1f), (Calls{"pad0.StartMotor 0 40", "pad0.StartMotor 1 6"}))
        << "the refused restart still gave the running ones its strength";
}

TEST_F(InputVibrationTest, PlayerTwoHundredFiftyFiveReachesThePadsOfThePlayersInTheGame) {
    struct Case {
        int players;
        Calls expected;
    } cases[] = {
        {1, {"pad0.StartMotor 0 90"}},
        {2, {"pad0.StartMotor 0 90", "pad1.StartMotor 0 90"}},
    };
    float fTime = 0.0f;
    for (const Case& c : cases) {
        m_Game.m_iPlayers = c.players;
        m_Input.StartContinuousVibration(&m_A, 0, CKInput::kEveryPlayer, 0, 90);
        EXPECT_EQ(Frame(fTime += 0.1f), c.expected) << c.players;
        m_Input.StopVibration(&m_A, 0);
        // This frame uses up the StopMotor calls, so the next case starts from silent motors and
        // an empty log. The time keeps growing across cases because they share one rig.
        Frame(fTime += 0.1f);
    }
    m_Input.StartContinuousVibration(&m_A, 0, 7, 0, 90);
    EXPECT_EQ(Frame(fTime += 0.1f), Calls{}) << "a missing pad slot drives nothing";
}

TEST_F(InputVibrationTest, StartingFromDataFollowsItsPlayerAndTimedFlag) {
    CKVibrationData data;
    data.m_pOwner = &m_A;
    data.m_ui8Player = CKVibrationData::kNobody;
    data.m_ui8Strength = 70;
    // A request for nobody is answered with 1 although nothing starts, so the result alone does
    // not prove that a request runs.
    EXPECT_EQ(m_Input.StartVibration(&data), 1);
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 0u);

    data.m_ui8Player = 0;
    data.m_ui8Timed = 1;
    data.m_fDuration = 0.25f;
    EXPECT_EQ(m_Input.StartVibration(&data), 1);
    EXPECT_EQ(m_Input.StartVibration(&data), 1) << "a timed request may run twice";
    // Only the value 1 selects the timed path; 2 is handled as continuous and so meets the rule
    // against a second request with the same owner and key.
    data.m_ui8Timed = 2;
    EXPECT_EQ(m_Input.StartVibration(&data), 0) << "continuous, and the same owner and key run";
    EXPECT_EQ(Frame(0.1f), (Calls{"pad0.StartMotor 0 70"}));
    // Both timed requests are over by now, yet the motor they shared is stopped once.
    EXPECT_EQ(Frame(0.5f), (Calls{"pad0.StopMotor 0"}));
}

TEST_F(InputVibrationTest, ASuspensionKeepsRequestsAsideAndTheirEndTimes) {
    m_Input.StartContinuousVibration(&m_A, 0, 0, 0, 100);
    m_Input.StartTimedVibration(&m_B, 0, 0, 1, 60, 0.5f);
    EXPECT_EQ(Frame(0.1f), (Calls{"pad0.StartMotor 0 100", "pad0.StartMotor 1 60"}));

    m_Input.Suspend();
    EXPECT_EQ(m_Factory.m_Log.Count("pad.StopMotors"), 2);
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 0u);
    // The clock passes the timed request's end while the requests are set aside. Unsuspend still
    // brings both back, and the next frame is what removes the expired one.
    m_Rig.clock.Timer().At(3.0f);
    m_Input.Unsuspend();
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 2u);
    // Drops whatever the suspension and the return logged, so the next look holds the calls of the
    // frame alone.
    m_Factory.m_Log.calls.clear();
    EXPECT_EQ(Frame(3.1f), (Calls{"pad0.StopMotor 1"})) << "the timed one ended during the suspension";
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 1u);
    EXPECT_EQ(m_Input.StopVibration(&m_A, 0), 1) << "the continuous one came back";
}

TEST_F(InputVibrationTest, SwitchingVibrationOffStopsTheMotorsAndKeepsThemSilent) {
    m_Input.StartContinuousVibration(&m_A, 0, 0, 0, 100);
    Frame(0.1f);
    m_Input.SetVibrationEnabled(false);
    // No frame has run since the switch: the stop is sent at once, and to both pads, even though
    // pad 1 never vibrated.
    EXPECT_EQ(Motors(), (Calls{"pad0.StopAllMotors", "pad1.StopAllMotors"}));
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 0u);

    // Requests are still accepted while vibration is off. The timed one starts at 0.1 and lasts
    // 0.2 seconds, so it is alive at 0.2 and gone at 0.5, while the continuous one waits to be
    // heard again.
    m_Input.StartContinuousVibration(&m_A, 0, 0, 0, 100);
    m_Input.StartTimedVibration(&m_B, 0, 1, 0, 100, 0.2f);
    EXPECT_EQ(Frame(0.2f), Calls{});
    EXPECT_EQ(Frame(0.5f), Calls{});
    EXPECT_EQ(m_Input.GetRunningVibrationCount(), 1u) << "requests still expire while switched off";

    m_Input.SetVibrationEnabled(true);
    EXPECT_EQ(Frame(0.6f), (Calls{"pad0.StartMotor 0 100"})) << "the motor state was reset to stopped";
}

TEST(VibrationDataTest, StoresSevenBytesForKindZeroOnly) {
    CKVibrationData data;
    data.m_ui8Motor = 1;
    data.m_ui8Strength = 200;
    data.m_fDuration = 1.5f;
    data.m_ui8Timed = 1;
    inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
    // Kind 3 is answered with 1 as well but writes nothing; the seven bytes below all come from
    // the second call.
    EXPECT_EQ(data.Save(out.Get(), 3), 1);
    EXPECT_EQ(data.Save(out.Get(), 0), 1);
    const std::vector<uint8_t> bytes = out.Written();
    // The order is motor, strength, duration and timed flag. The duration is a little-endian
    // float: 1.5 is 0x3FC00000, stored as 00 00 C0 3F.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 200, 0x00, 0x00, 0xC0, 0x3F, 1}));

    CKVibrationData loaded;
    int owner = 0;
    // Owner, key and player are not in the record. They get other values first, so the checks
    // below show that Load puts them back to their defaults.
    loaded.m_pOwner = &owner;
    loaded.m_ui8Key = 4;
    loaded.m_ui8Player = 1;
    inputtest::BytesStream in(bytes);
    EXPECT_EQ(loaded.Load(in.Get(), 0), 1);
    EXPECT_EQ(loaded.m_ui8Motor, 1);
    EXPECT_EQ(loaded.m_ui8Strength, 200);
    EXPECT_EQ(loaded.m_fDuration, 1.5f);
    EXPECT_EQ(loaded.m_ui8Timed, 1);
    EXPECT_EQ(loaded.m_ui8Player, CKVibrationData::kEveryPlayer);
    EXPECT_EQ(loaded.m_ui8Key, 0);
    EXPECT_EQ(loaded.m_pOwner, nullptr);

    // Three bytes reach only into the duration. Load still answers 1, so callers cannot tell a
    // short record by the result; the motor stays 1 and does not become 2.
    inputtest::BytesStream shortRecord({2, 9, 0});
    EXPECT_EQ(loaded.Load(shortRecord.Get(), 0), 1);
    EXPECT_EQ(loaded.m_ui8Motor, 1) << "a record cut short changes nothing";
}

}  // namespace
