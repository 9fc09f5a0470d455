/*
 * Checks three small parts of the SDL platform that need no window: the message box's text
 * fallback, the opening of an audio output, and the table from SDL key codes to virtual keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/real/RealAudio.h"
#include "platform/real/RealEventLoop.h"
#include "platform/real/RealMessageBoxes.h"
#include "platform/System.h"
#include "RealDeviceTestEnvironment.h"

#include <SDL2/SDL.h>

namespace {

// The test platform has no display: the box's text goes to standard error.
TEST(RealMessageBoxesTest, WithoutDisplayTheTextGoesToStandardError) {
    // The fallback depends on there being no display, so that is settled before a box is shown.
    ASSERT_FALSE(platform::Get().system->HasDisplay());
    platform::RealMessageBoxes boxes;
    struct Case {
        const char* text;
        const char* caption;
        const char* expected;
    } cases[] = {
        {"Brelune is already running.\n", "Brelune", "Brelune: Brelune is already running.\n"},
        {"This game requires DirectX 9.0c or better.", "DirectX Version :",
         "DirectX Version :: This game requires DirectX 9.0c or better.\n"},
        {nullptr, nullptr, ": \n"},
    };
    // The output is the caption, ": " and the text, with a newline added when the text does not
    // end in one, so the first row gets no second newline. A null text or caption counts as empty,
    // which leaves ": \n".
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        boxes.Show(c.text, c.caption, platform::MB_ICON_ERROR);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(RealAudioTest, TheNullOutputDeviceOpens) {
    UseHeadlessDevices();
    platform::RealAudio audio;
    EXPECT_TRUE(audio.ProbeOutputDevice());
}

// Left and right Shift, Ctrl and Alt share one code in this mapping, so SDLK_RSHIFT gives
// VKEY_SHIFT. Keys without a code, here F13 and Caps Lock, give VKEY_NONE.
TEST(VirtualKeyTest, SdlKeysMapToOurCodes) {
    struct Case {
        SDL_Keycode sdl;
        uint32_t key;
    } cases[] = {
        {SDLK_a, platform::VKEY_A},          {SDLK_z, platform::VKEY_A + 25},   {SDLK_0, platform::VKEY_0},
        {SDLK_9, platform::VKEY_0 + 9},      {SDLK_F1, platform::VKEY_F1},      {SDLK_F12, platform::VKEY_F1 + 11},
        {SDLK_RETURN, platform::VKEY_RETURN}, {SDLK_KP_ENTER, platform::VKEY_RETURN},
        {SDLK_RSHIFT, platform::VKEY_SHIFT}, {SDLK_RCTRL, platform::VKEY_CONTROL}, {SDLK_RALT, platform::VKEY_MENU},
        {SDLK_RGUI, platform::VKEY_RWIN},    {SDLK_SPACE, platform::VKEY_SPACE}, {SDLK_BACKSPACE, platform::VKEY_BACK},
        {SDLK_TAB, platform::VKEY_TAB},      {SDLK_PAUSE, platform::VKEY_PAUSE}, {SDLK_LEFT, platform::VKEY_LEFT},
        {SDLK_DOWN, platform::VKEY_DOWN},    {SDLK_F13, platform::VKEY_NONE},    {SDLK_CAPSLOCK, platform::VKEY_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::VirtualKeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

}  // namespace
