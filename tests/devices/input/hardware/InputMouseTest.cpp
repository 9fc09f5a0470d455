/*
 * Checks how a mouse device turns motion, wheel steps, buttons and the cursor position into 14
 * control values and a pair of cursor fractions. The tests drive a simulated input layer, call
 * Poll for each frame, and compare the whole current or previous array with an expected one.
 * Motion, wheel and presses count for one poll only, so what is done between two polls makes up
 * one frame. The last test leaves out creation to see the error answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/input/hardware/CKInputMouse.h"
#include "NullInputFixture.h"

namespace {

using platform::NullInput;

class InputMouseTest : public NullInputFixture {
protected:
    void SetUp() override {
        NullInputFixture::SetUp();
        m_Mouse.Init(nullptr);
        ASSERT_EQ(m_Mouse.Create(), 1);
    }
    std::vector<uint8_t> Values() const {
        return std::vector<uint8_t>(m_Mouse.m_aui8CurrentValues, m_Mouse.m_aui8CurrentValues + 14);
    }

    CKInputMouse m_Mouse;
};

// Builds a full array in which unnamed controls are 0, so a comparison also catches values landing
// in the wrong control. Indexes must lie between 0 and 13; they are not checked here.
std::vector<uint8_t> MouseValues(const std::map<int, uint8_t>& a_rSet) {
    std::vector<uint8_t> values(14, 0);
    for (auto [iControl, ui8Value] : a_rSet) values[iControl] = ui8Value;
    return values;
}

TEST_F(InputMouseTest, MotionWheelAndButtonsBecomeControls) {
    struct Case {
        std::string name;
        std::function<void(NullInput&)> act;
        std::map<int, uint8_t> expected;
    };
    // Each axis is split into two controls that hold an unsigned distance, capped at 255. Moves
    // within a frame add up before the cap: 200 then 100 makes 300 and reads 255. A wheel turn of
    // -2 puts 2 in control 4. Left and right buttons go to controls 7 and 6, while button b from 2
    // upwards goes to b + 6, so button 7 is control 13.
    const Case kCases[] = {
        {"right 300 saturates", [](NullInput& in) { in.MoveMouse(300, 0); }, {{2, 255}}},
        {"right 200 then 100", [](NullInput& in) { in.MoveMouse(200, 0), in.MoveMouse(100, 0); }, {{2, 255}}},
        {"left 20", [](NullInput& in) { in.MoveMouse(-20, 0); }, {{3, 20}}},
        {"down 15", [](NullInput& in) { in.MoveMouse(0, 15); }, {{1, 15}}},
        {"up far", [](NullInput& in) { in.MoveMouse(0, -100000); }, {{0, 255}}},
        {"wheel away", [](NullInput& in) { in.TurnWheel(1); }, {{5, 1}}},
        {"wheel toward", [](NullInput& in) { in.TurnWheel(-2); }, {{4, 2}}},
        {"left button", [](NullInput& in) { in.SetMouseButton(0, true); }, {{7, 128}}},
        {"right button", [](NullInput& in) { in.SetMouseButton(1, true); }, {{6, 128}}},
        {"middle button", [](NullInput& in) { in.SetMouseButton(2, true); }, {{8, 128}}},
        {"buttons 3 to 7",
         [](NullInput& in) {
             for (int b = 3; b < 8; ++b) in.SetMouseButton(b, true);
         },
         {{9, 128}, {10, 128}, {11, 128}, {12, 128}, {13, 128}}},
        {"a click within the frame", [](NullInput& in) { in.SetMouseButton(0, true), in.SetMouseButton(0, false); },
         {{7, 128}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.act(Input());
        ASSERT_EQ(m_Mouse.Poll(), 1);
        EXPECT_EQ(Values(), MouseValues(c.expected));
        // Nothing carries into the next frame but the previous values.
        for (int b = 0; b < 8; ++b) Input().SetMouseButton(b, false);
        // The second poll has no new motion or press, so the current values must drop to zero
        // while the first poll's values move to the previous array.
        ASSERT_EQ(m_Mouse.Poll(), 1);
        EXPECT_EQ(Values(), MouseValues({}));
        EXPECT_EQ(std::vector<uint8_t>(m_Mouse.m_aui8PreviousValues, m_Mouse.m_aui8PreviousValues + 14),
                  MouseValues(c.expected));
    }
}

TEST_F(InputMouseTest, AHeldButtonCountsOnTheFrameOfItsPressOnly) {
    Input().SetMouseButton(0, true);
    std::vector<uint8_t> seen;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(m_Mouse.Poll(), 1);
        seen.push_back(m_Mouse.m_aui8CurrentValues[CKInputMouse::BUTTON_LEFT]);
    }
    // The button is never released, yet only the first of ten polls reports 128. This differs from
    // the keyboard, where a held key keeps its value.
    EXPECT_EQ(seen, (std::vector<uint8_t>{128, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(InputMouseTest, TheCursorIsPlacedInTheWindowOnlyWhileInside) {
    Input().SetCursor(true, 160, 60, 640, 480);
    ASSERT_EQ(m_Mouse.Poll(), 1);
    // 160 / 640 is 0.25 from the left. The vertical fraction runs upwards from the bottom edge: 1
    // - 60 / 480 is 0.875.
    EXPECT_FLOAT_EQ(m_Mouse.m_fCursorX, 0.25f);
    EXPECT_FLOAT_EQ(m_Mouse.m_fCursorY, 0.875f);

    // Outside the client area the cursor has no place, but the motion still counts.
    Input().SetCursor(false, 700, 60, 640, 480);
    Input().MoveMouse(5, 0);
    ASSERT_EQ(m_Mouse.Poll(), 1);
    // -1 lies outside the 0 to 1 range of a placed cursor, so it can mark that there is no
    // position.
    EXPECT_EQ(m_Mouse.m_fCursorX, -1.0f);
    EXPECT_EQ(m_Mouse.m_fCursorY, -1.0f);
    EXPECT_EQ(Values(), MouseValues({{CKInputMouse::MOVE_RIGHT, 5}}));
}

TEST_F(InputMouseTest, WithoutTheFocusTheMouseReadsNothing) {
    Input().SetCursor(true, 10, 10, 640, 480);
    Input().MoveMouse(40, 0);
    // Uses up the first motion while the focus is still there, so later checks concern only what
    // happens without it.
    ASSERT_EQ(m_Mouse.Poll(), 1);
    Input().m_bFocus = false;
    Input().MoveMouse(30, 30);
    Input().TurnWheel(3);
    // Not released before the focus returns, so the final poll also shows that a button already
    // held is not reported as a late press.
    Input().SetMouseButton(1, true);
    ASSERT_EQ(m_Mouse.Poll(), 1);
    EXPECT_EQ(Values(), MouseValues({}));
    EXPECT_EQ(m_Mouse.m_fCursorX, -1.0f);
    EXPECT_EQ(m_Mouse.m_fCursorY, -1.0f);
    // What happened away from the game is not delivered when the focus comes back.
    Input().m_bFocus = true;
    ASSERT_EQ(m_Mouse.Poll(), 1);
    EXPECT_EQ(Values(), MouseValues({}));
    // The cursor is a position rather than an accumulated motion, so it is available again at once
    // from the place set at the start.
    EXPECT_GE(m_Mouse.m_fCursorX, 0.0f);
}

TEST(InputMouseDeviceTest, AMouseNeverCreatedAnswersTheNoDeviceError) {
    CKInputMouse mouse;
    mouse.Init(nullptr);
    // Init alone sets the labels to -1, before any device exists.
    for (int32_t i32Label : mouse.m_ai32Labels) EXPECT_EQ(i32Label, -1);
    EXPECT_EQ(mouse.Poll(), 0x30021);
}

}  // namespace
