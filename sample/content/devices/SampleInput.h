#pragma once
// The sample game's control mapping data: one pad, one mouse and one keyboard feed the
// game manager's action map "IKCommonGameManager" (one action group): the pause on Escape
// (command 0, and P as the second player's pause, command 44), the heroes' stick in four
// directions from the pad's left stick, its direction pad and the arrow keys, the jump and
// a rumble from the pad's A button or the space bar, and the use from X or E: the use
// also takes hold of a push stack, lets it go and, in a group lift, is the press that lifts.
#include <cstdint>

#include "writers/devices/InputRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

// The commands are the pad actions the heroes read (the hero group's table of actions).
enum ESampleCommand : uint8_t {
    kSamplePause = 0,
    kSampleJump = 2,
    kSampleUse = 3,
    kSampleGrab = 4,
    kSampleRumble = 5,
    kSampleCharge = 6,
    // The heroes turn command 10 toward +x and command 11 toward -x of the camera's
    // forward; the view draws +x on the left.
    kSampleStickLeft = 10,
    kSampleStickRight = 11,
    kSampleStickForward = 12,
    kSampleStickBack = 13,
};
// The heroes' switch of the lead (the pad action the heroes read for it).
constexpr uint8_t kSampleSwitchLeader = 8;
// The twister: its start and, while it spins, each press that drives it on.
constexpr uint8_t kSampleTwister = 18;
// The input service's roots the first hero reads for the twister's start and its presses.
constexpr uint8_t kSampleTwisterStartRoot = 58;
constexpr uint8_t kSampleTwisterPressRoot = 60;
// The roots the push stacks read for the lift presses of players 0 and 1 (the next one),
// and how long a started press block waits for its press.
constexpr uint8_t kSampleLiftRoot = 6;
constexpr float kSampleLiftPressWindow = 3600.0f;
// The camera stick's four directions, from this command on (the game manager's camera axes).
constexpr uint8_t kSampleCameraUp = 20;
// Each player has a block of 44 commands: the second player's pause is command 44.
constexpr uint8_t kSampleSecondPause = 44;
constexpr const char* kSampleActionMap = "IKCommonGameManager";

InputMappingSpec SampleGameInputMapping();

// The sample level's input gesture: the input service (listed after the shadow service)
// with one root block, a single action on the rumble command held for kSampleGestureHold
// seconds within kSampleGestureWindow seconds of its start.
constexpr float kSampleGestureWindow = 4.0f;
constexpr float kSampleGestureHold = 1.0f;
void AddSampleInputGesture(LevelFileWriter& a_Level);

}  // namespace testdata
