// The input twin the engine's tests drive.
#include <gtest/gtest.h>

#include "platform/null/NullInput.h"
#include "platform/Window.h"

namespace null_input_test {

using namespace platform;

// A pad takes the lowest free slot, so after slot 2 is pulled the next pad lands there although
// slot 3 is still in use.
TEST(NullInput, PadsFillTheFirstFreeSlotAndComeBackAfterBeingPulled) {
    NullInput input;
    EXPECT_TRUE(input.Open());
    for (int32_t slot = 0; slot < kPadSlots; ++slot) EXPECT_EQ(input.Attach(PadLayout::Standard), slot);
    EXPECT_EQ(input.Attach(PadLayout::Standard), -1) << "four slots only";
    PadState pad;
    ASSERT_TRUE(input.GetPad(2, &pad));
    uint32_t before = pad.attachment;
    input.Detach(2);
    EXPECT_FALSE(input.GetPad(2, &pad));
    // The failed call still writes to pad, clearing the attached flag left by the earlier read.
    EXPECT_FALSE(pad.attached);
    EXPECT_EQ(input.Attach(PadLayout::Xbox, "Other pad"), 2);
    ASSERT_TRUE(input.GetPad(2, &pad));
    // The attachment value tells a newly plugged pad from the one that held the same slot before.
    EXPECT_NE(pad.attachment, before);
    EXPECT_EQ(pad.layout, PadLayout::Xbox);
    EXPECT_STREQ(pad.name, "Other pad");
    // Four attaches, one detach and one attach again make 6; the refused fifth pad is not counted.
    EXPECT_EQ(input.PadChanges(), 6u);
    EXPECT_FALSE(input.GetPad(kPadSlots, &pad));
}

TEST(NullInput, ControlsRumbleMouseAndKeysReadBackAsSet) {
    NullInput input;
    int32_t slot = input.Attach(PadLayout::Standard);
    int32_t silent = input.Attach(PadLayout::Standard, "No motors", false);
    input.SetAxis(slot, PAD_AXIS_RIGHT_Y, -32768);
    input.SetButton(slot, PAD_BUTTON_X, true);
    input.SetButton(slot, PAD_BUTTON_DPAD_DOWN, true);
    input.SetButton(slot, PAD_BUTTON_X, false);
    PadState pad;
    ASSERT_TRUE(input.GetPad(slot, &pad));
    EXPECT_EQ(pad.axes[PAD_AXIS_RIGHT_Y], -32768);
    // Releasing X clears its bit alone, so the D-pad bit set in between stays.
    EXPECT_EQ(pad.buttons, 1u << PAD_BUTTON_DPAD_DOWN);

    EXPECT_TRUE(input.Rumble(slot, 257, 65535, 100));
    EXPECT_FALSE(input.Rumble(silent, 1, 1, 1));
    // Slots 0 and 1 are taken, so slot 3 is empty. Neither this request nor the one to the pad
    // without motors is recorded.
    EXPECT_FALSE(input.Rumble(3, 1, 1, 1));
    ASSERT_EQ(input.m_Rumbles.size(), 1u);
    EXPECT_EQ(input.m_Rumbles[0], (NullInput::RumbleRequest{slot, 257, 65535, 100}));

    input.MoveMouse(200, -3);
    input.MoveMouse(100, 0);
    input.TurnWheel(-2);
    input.SetMouseButton(7, true);
    input.SetMouseButton(0, true);
    input.SetMouseButton(0, false);
    MouseState mouse;
    input.TakeMouse(&mouse);
    EXPECT_EQ(mouse.moveX, 300);
    EXPECT_EQ(mouse.moveY, -3);
    EXPECT_EQ(mouse.wheel, -2);
    // Button 7 gives 0x80 and button 0 gives 0x01. A click that began and ended between two reads
    // still shows in pressed, while held has only what is down now.
    EXPECT_EQ(mouse.pressed, 0x81);
    EXPECT_EQ(mouse.held, 0x80);
    // Taking the mouse resets movement and presses, but a button that is still down stays in held.
    input.TakeMouse(&mouse);
    EXPECT_EQ(mouse.moveX, 0);
    EXPECT_EQ(mouse.pressed, 0);
    EXPECT_EQ(mouse.held, 0x80);

    input.PushKey(VKEY_RETURN, true, 0x1C, true);
    input.PushKey('A', false, 0x1E);
    KeyEvent key;
    ASSERT_TRUE(input.TakeKey(&key));
    EXPECT_EQ(key.virtualKey, VKEY_RETURN);
    EXPECT_TRUE(key.down && key.Extended());
    EXPECT_EQ(key.ScanCode(), 0x1Cu);
    // Keys come out in the order they were pushed, and an empty queue answers false.
    ASSERT_TRUE(input.TakeKey(&key));
    EXPECT_EQ(key.virtualKey, uint32_t('A'));
    EXPECT_FALSE(key.down || key.Extended());
    // Compared with the whole mask, so every bit in kKeyReleased has to be set on a release.
    EXPECT_EQ(key.flags & kKeyReleased, kKeyReleased);
    EXPECT_FALSE(input.TakeKey(&key));
}

}  // namespace null_input_test
