/*
 * Attaches a virtual SDL joystick and checks that what is set on it reaches the control values of
 * a CKInputPad, and that motor levels travel back to it as rumble. Axis and Button change the
 * virtual device, Pump hands the resulting SDL events to the RealInput, and Poll reads them into
 * the pad. Rumble takes the opposite path and ends in OnRumble, which records it in the fixture. A
 * change therefore needs a Pump and then a Poll before the values show it.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/input/hardware/CKInputPad.h"
#include "platform/Platform.h"
#include "platform/real/RealInput.h"

namespace {

struct RumbleSeen {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

// SDL calls this with the userdata of the descriptor, which is the fixture's RumbleSeen. Returning
// 0 tells SDL that the rumble succeeded.
int OnRumble(void* a_pUser, Uint16 a_ui16Low, Uint16 a_ui16High) {
    RumbleSeen* pSeen = static_cast<RumbleSeen*>(a_pUser);
    ++pSeen->calls;
    pSeen->low = a_ui16Low;
    pSeen->high = a_ui16High;
    return 0;
}

// A virtual pad of SDL's own, read by a pad through the real input layer.
class InputPadSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // No focused window exists here, and SDL drops joystick input in the background without
        // this hint.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        // TearDown still runs after a skip, so m_bSdl stays false until SDL has really started.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
        m_bSdl = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.name = "Virtual test pad";
        desc.userdata = &m_Rumble;
        desc.Rumble = OnRumble;
        m_iDevice = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(m_iDevice, 0) << SDL_GetError();
        m_pJoystick = SDL_JoystickOpen(m_iDevice);
        ASSERT_NE(m_pJoystick, nullptr) << SDL_GetError();
        // Triggers rest at the low end of the joystick's range.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

        // The swap comes before Create so that the pad opens its controller through m_Input.
        m_pKeptInput = platform::Platform::Get().input;
        platform::Platform::Get().input = &m_Input;
        m_Pad.Init(nullptr);
        ASSERT_EQ(m_Pad.Create(0, 0, 0, 0, 0), 1);
    }
    void TearDown() override {
        // Release runs from the user to the used: pad, input layer, joystick handle, virtual
        // device, SDL itself. Each later step checks its member, because SetUp may have stopped
        // halfway.
        m_Pad.Shutdown();
        m_Input.Close();
        if (m_pKeptInput) platform::Platform::Get().input = m_pKeptInput;
        if (m_pJoystick) SDL_JoystickClose(m_pJoystick);
        if (m_iDevice >= 0) SDL_JoystickDetachVirtual(m_iDevice);
        if (m_bSdl) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Axis(int a_iAxis, Sint16 a_i16Value) { SDL_JoystickSetVirtualAxis(m_pJoystick, a_iAxis, a_i16Value); }
    void Button(int a_iButton, bool a_bDown) { SDL_JoystickSetVirtualButton(m_pJoystick, a_iButton, a_bDown); }
    // What the window's event pump does between two frames.
    void Pump() {
        // The update turns the values set on the virtual device into queued events, which the loop
        // then drains.
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event)) m_Input.OnEvent(event);
    }

    bool m_bSdl = false;
    int m_iDevice = -1;
    SDL_Joystick* m_pJoystick = nullptr;
    RumbleSeen m_Rumble;
    platform::RealInput m_Input;
    platform::Input* m_pKeptInput = nullptr;
    CKInputPad m_Pad;
};

TEST_F(InputPadSdlTest, AxesButtonsAndRumbleGoThroughTheRealLayer) {
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Button(SDL_CONTROLLER_BUTTON_A, true);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Pump();
    ASSERT_EQ(m_Pad.Poll(nullptr), 1);
    const uint8_t* pValues = m_Pad.GetCurrentValues();
    EXPECT_EQ(pValues[CKInputPad::LEFT_RIGHT], 255);
    EXPECT_EQ(pValues[CKInputPad::LEFT_LEFT], 0);
    EXPECT_EQ(pValues[CKInputPad::RIGHT_UP], 255);
    EXPECT_EQ(pValues[CKInputPad::RIGHT_TRIGGER], 255);
    EXPECT_EQ(pValues[CKInputPad::LEFT_TRIGGER], 0);
    EXPECT_EQ(pValues[CKInputPad::BUTTON_A], 255);
    EXPECT_EQ(pValues[CKInputPad::DPAD_LEFT], 255);
    EXPECT_EQ(pValues[CKInputPad::BUTTON_B], 0);

    Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump();
    ASSERT_EQ(m_Pad.Poll(nullptr), 1);
    EXPECT_EQ(m_Pad.GetCurrentValues()[CKInputPad::BUTTON_A], 0);
    EXPECT_EQ(m_Pad.GetPreviousValues()[CKInputPad::BUTTON_A], 255);

    m_Pad.StartMotor(0, 255);
    m_Pad.StartMotor(1, 128);
    EXPECT_EQ(m_Rumble.calls, 2);
    // The second call carried both motors, so the low level of motor 0 is still there: 255 * 257 =
    // 65535.
    EXPECT_EQ(m_Rumble.low, 0xFFFF);
    EXPECT_EQ(m_Rumble.high, 128 * 257);
    m_Pad.StopAllMotors();
    EXPECT_EQ(m_Rumble.low, 0);
    EXPECT_EQ(m_Rumble.high, 0);
}

}  // namespace
