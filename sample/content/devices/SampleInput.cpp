#include "sample/content/devices/SampleInput.h"

#include "core/runtime/CoreUtilities.h"
#include "devices/DevicesClassIds.h"
#include "devices/input/hardware/CKInputKeyboard.h"
#include "devices/input/hardware/CKInputPad.h"
#include "platform/Window.h"
#include "writers/core/EngineRecords.h"
#include "writers/devices/InputBlockRecords.h"

namespace testdata {

InputMappingSpec SampleGameInputMapping() {
    InputMappingSpec spec;
    spec.pads = spec.mice = spec.keyboards = 1;
    spec.vibration = 1;
    spec.mapHashes = {HashString(kSampleActionMap)};
    auto key = [](uint32_t a_ui32VirtualKey) { return CKInputKeyboard::GetVirtualKeyKey(a_ui32VirtualKey); };
    // A stick direction: the stick past a small dead zone, stretched over the rest of its
    // travel, held for as long as it is pushed.
    auto steer = [&](uint8_t a_ui8Stick, uint8_t a_ui8Pad, uint32_t a_ui32Key) {
        return InputBindingSpec()
            .Alt(0, kInputPad, a_ui8Stick)
            .Alt(1, kInputPad, a_ui8Pad)
            .Alt(2, kInputKeyboard, key(a_ui32Key))
            .Range(40, 255)
            .Continuous();
    };
    auto button = [&](uint8_t a_ui8Button, uint32_t a_ui32Key) {
        return InputBindingSpec()
            .Alt(0, kInputPad, a_ui8Button)
            .Alt(1, kInputKeyboard, key(a_ui32Key))
            .Threshold(100, 0, 255, 0)
            .Continuous();
    };
    spec.bindings.resize(kSampleStickBack + 1);
    spec.bindings[kSamplePause] = InputBindingSpec()
                                      .Alt(0, kInputKeyboard, key(platform::VKEY_ESCAPE))
                                      .Alt(1, kInputPad, CKInputPad::START)
                                      .Threshold(100, 0, 255, 0)
                                      .Continuous();
    spec.bindings[kSampleJump] = button(CKInputPad::BUTTON_A, platform::VKEY_SPACE);
    spec.bindings[kSampleUse] = button(CKInputPad::BUTTON_X, platform::VKEY_A + ('E' - 'A'));
    // Grab, carry and throw an enemy; the charged strike.
    spec.bindings[kSampleGrab] = button(CKInputPad::BUTTON_B, platform::VKEY_A + ('R' - 'A'));
    spec.bindings[kSampleCharge] = button(CKInputPad::RIGHT_SHOULDER, platform::VKEY_A + ('F' - 'A'));
    // Held as long as the button is: the gesture times the hold.
    spec.bindings[kSampleRumble] = button(CKInputPad::BUTTON_A, platform::VKEY_SPACE);
    spec.bindings[kSampleStickLeft] = steer(CKInputPad::LEFT_LEFT, CKInputPad::DPAD_LEFT, platform::VKEY_LEFT);
    spec.bindings[kSampleStickRight] = steer(CKInputPad::LEFT_RIGHT, CKInputPad::DPAD_RIGHT, platform::VKEY_RIGHT);
    spec.bindings[kSampleStickForward] = steer(CKInputPad::LEFT_UP, CKInputPad::DPAD_UP, platform::VKEY_UP);
    spec.bindings[kSampleStickBack] = steer(CKInputPad::LEFT_DOWN, CKInputPad::DPAD_DOWN, platform::VKEY_DOWN);
    // The lead passes to the next hero at each press of the switch (a one-frame pulse: held
    // down it would move the request on every frame): Tab or the pad's Y.
    spec.bindings[kSampleSwitchLeader] = InputBindingSpec()
                                             .Alt(0, kInputPad, CKInputPad::BUTTON_Y)
                                             .Alt(1, kInputKeyboard, key(platform::VKEY_TAB))
                                             .Threshold(100, 0, 255, 0);
    // The twister: a one-frame pulse at each press, so that every press counts once (T or the
    // pad's left shoulder).
    spec.bindings.resize(kSampleTwister + 1);
    spec.bindings[kSampleTwister] = InputBindingSpec()
                                        .Alt(0, kInputPad, CKInputPad::LEFT_SHOULDER)
                                        .Alt(1, kInputKeyboard, key(platform::VKEY_A + ('T' - 'A')))
                                        .Threshold(100, 0, 255, 0);
    // The camera stick: tilt up and down, turn left and right (I, K, J, L or the right stick).
    spec.bindings.resize(kSampleCameraUp);
    auto stick = [&](uint8_t a_ui8Stick, char a_cKey) {
        return InputBindingSpec()
            .Alt(0, kInputPad, a_ui8Stick)
            .Alt(1, kInputKeyboard, key(platform::VKEY_A + uint32_t(a_cKey - 'A')))
            .Range(40, 255)
            .Continuous();
    };
    spec.bindings.push_back(stick(CKInputPad::RIGHT_UP, 'I'));
    spec.bindings.push_back(stick(CKInputPad::RIGHT_DOWN, 'K'));
    spec.bindings.push_back(stick(CKInputPad::RIGHT_LEFT, 'J'));
    spec.bindings.push_back(stick(CKInputPad::RIGHT_RIGHT, 'L'));
    // Commands the sample binds nothing to, up to the second player's pause.
    spec.bindings.resize(kSampleSecondPause);
    spec.bindings.push_back(
        InputBindingSpec().Alt(0, kInputKeyboard, key(platform::VKEY_A + ('P' - 'A'))).Threshold(100, 0, 255, 0).Continuous());
    return spec;
}

void AddSampleInputGesture(LevelFileWriter& a_Level) {
    auto ref = [](const CKClassIdentity& a_Class) {
        return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, 0);
    };
    auto classOf = [&a_Level](const CKClassIdentity& a_Class) -> LevelFileWriter::ClassSpec& {
        return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
    };
    InputActionSpec hold;
    hold.window = kSampleGestureWindow;
    hold.holdTime = kSampleGestureHold;
    hold.flags = 0x10;  // succeeds once held long enough, without waiting for the release
    // The first hero's twister blocks: the start while the special mode lasts, the presses
    // while the twister spins.
    InputActionSpec twister;
    // Each player's lift press for the push stacks: a press of the use action succeeds at
    // once, whenever it comes after the block was started.
    InputActionSpec lift;
    lift.window = kSampleLiftPressWindow;
    lift.flags = 0x10;
    InputActionSpec secondLift = lift;
    secondLift.block.player = 1;
    classOf(class_ids::CKInputBlockSingleAction).Created(5, 5).records = {
        SingleActionRecord(hold, kSampleRumble, 128, 255), SingleActionRecord(twister, kSampleTwister, 128, 255),
        SingleActionRecord(twister, kSampleTwister, 128, 255), SingleActionRecord(lift, kSampleUse, 128, 255),
        SingleActionRecord(secondLift, kSampleUse, 128, 255)};
    // Player 0's pointer, the menus' mouse: the first root, as the game manager reads it.
    InputBlockSpec pointer;
    classOf(class_ids::WIN32_CKInputBlockPosition).Created(1, 1).records = {Win32PositionRecord(pointer, 0.5f, 1)};
    std::vector<int32_t> roots(kSampleTwisterPressRoot + 1, kNoRef);
    roots[0] = ref(class_ids::WIN32_CKInputBlockPosition);
    roots[1] = ref(class_ids::CKInputBlockSingleAction);
    roots[kSampleTwisterStartRoot] = RefOf(class_ids::CKInputBlockSingleAction.m_ui16Category,
                                           class_ids::CKInputBlockSingleAction.m_ui16ClassIndex, 1);
    roots[kSampleTwisterPressRoot] = RefOf(class_ids::CKInputBlockSingleAction.m_ui16Category,
                                           class_ids::CKInputBlockSingleAction.m_ui16ClassIndex, 2);
    for (uint32_t i = 0; i < 2; ++i)
        roots[kSampleLiftRoot + i] = RefOf(class_ids::CKInputBlockSingleAction.m_ui16Category,
                                           class_ids::CKInputBlockSingleAction.m_ui16ClassIndex, uint16_t(3 + i));
    classOf(class_ids::CKSrvInput).Created(1, 1).records = {
        SrvInputRecord(0, 0, roots)};
    classOf(class_ids::CKServiceManager).Existing(1).records = {
        ServiceListRecord({ref(class_ids::CKSrvShadow), ref(class_ids::CKSrvInput)})};
}

}  // namespace testdata
