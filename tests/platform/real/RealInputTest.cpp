// The SDL input back end, headless: a virtual joystick stands in for a pad, and key,
// mouse and focus events are pushed into SDL's queue; all of them reach the back end
// through the window's own event pump.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <unistd.h>
#include <vector>

#include "platform/real/RealEventLoop.h"
#include "platform/real/RealInput.h"
#include "platform/real/RealWindow.h"
#include "RealDeviceTestEnvironment.h"

namespace real_input_test {

using namespace platform;

intptr_t IgnoreMessages(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

// The strengths asked of the pad's two motors in one call, each 0..65535, with 0 meaning stopped.
struct RumbleCall {
    uint16_t low;
    uint16_t high;
};

// A pad made by SDL on request: its controls are set by the test, its motors write down
// what they were told.
class VirtualPad {
public:
    // Describes the pad to SDL, attaches it and opens it. When either step fails m_pJoystick stays
    // null, which is what Ok() reports, so a test asks Ok() before it sets a control. SDL holds
    // this object's address as userdata, so the object has to stay where it was built.
    VirtualPad(uint16_t vendor, uint16_t product) {
        SDL_VirtualJoystickDesc desc = {
            .version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION,
            .type = SDL_JOYSTICK_TYPE_GAMECONTROLLER,
            .naxes = SDL_CONTROLLER_AXIS_MAX,
            .nbuttons = SDL_CONTROLLER_BUTTON_MAX,
            .vendor_id = vendor,
            .product_id = product,
            .name = "Test pad",
            .userdata = this,
            .Rumble = [](void* self, Uint16 low, Uint16 high) -> int {
                static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
                return 0;
            },
        };
        // The result is a device index, negative on failure. Indexes can shift when another device
        // goes, so the instance id is what is kept for finding the pad again.
        int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        m_pJoystick = SDL_JoystickOpen(index);
        if (m_pJoystick) m_Instance = SDL_JoystickInstanceID(m_pJoystick);
    }
    ~VirtualPad() { Detach(); }

    bool Ok() const { return m_pJoystick != nullptr; }
    // The setters store a value in the virtual device; SDL picks it up at its next joystick
    // update, so a Pump() has to come before a test looks for it.
    void SetAxis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(m_pJoystick, axis, value); }
    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(m_pJoystick, button, down ? 1 : 0); }
    // Closes the handle, then looks up the device's present index by its instance id and detaches
    // it. The pointer is nulled on the way, so a second call, such as the destructor's after a
    // test detached by hand, returns at once.
    void Detach() {
        if (!m_pJoystick) return;
        SDL_JoystickClose(m_pJoystick);
        m_pJoystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == m_Instance) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

    std::vector<RumbleCall> rumbles;

private:
    SDL_Joystick* m_pJoystick = nullptr;
    SDL_JoystickID m_Instance = -1;
};

class RealInputTest : public testing::Test {
protected:
    // Runs once, before the first SetUp() starts a device. The final 0 given to setenv leaves a
    // value that the caller already set.
    static void SetUpTestSuite() {
        UseHeadlessDevices();
        // Nothing has the focus offscreen; SDL would hold pad events back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    }

    // Without video the test is skipped, without a window it fails, and without pads m_bPads stays
    // false, so the key and mouse tests still run. TearDown() runs after a skip or a failure here
    // too, which is why the steps leave flags and pointers behind.
    void SetUp() override {
        if (!m_Windows.RegisterClass("InputTest", &IgnoreMessages)) GTEST_SKIP() << "SDL video cannot start here";
        m_bRegistered = true;
        m_pWindow = m_Windows.Create("InputTest", "input test", 80, 60, false);
        ASSERT_NE(m_pWindow, nullptr);
        m_uiId = SDL_GetWindowID(m_Windows.NativeOf(m_pWindow));
        // The test's own hold on joysticks: its virtual pads stay attached while the back
        // end closes and opens again, as pads of the machine would.
        m_bJoysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Open() stands on the left of && so that it is called even when the joysticks failed to
        // start; the key and mouse tests need it as well.
        m_bPads = m_Input.Open() && m_bJoysticks;
        Pump();
    }
    // Undoes SetUp() backwards. A test's pads are locals of its body, so they are gone before the
    // joystick subsystem is let go, and the window goes before its class.
    void TearDown() override {
        m_Input.Close();
        if (m_bJoysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (m_pWindow) m_Windows.Destroy(m_pWindow);
        if (m_bRegistered) m_Windows.UnregisterClass("InputTest");
    }

    // The window's event pump, as the game runs it every frame.
    void Pump() {
        WindowMessage message;
        // The messages are thrown away; what counts is that fetching them feeds m_Input. The loop
        // runs until none is left, and one Pump() stands for one frame in the script tests.
        while (m_Events.PeekMessage(&message)) {
        }
    }
    // Opens a key script holding a_szLines, from a file removed once opened.
    void OpenScript(const char* a_szLines) {
        // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char szPath[] = "/tmp/keyscriptXXXXXX";
        const int iFile = mkstemp(szPath);
        ASSERT_GE(iFile, 0);
        const ssize_t size = ssize_t(std::strlen(a_szLines));
        ASSERT_EQ(write(iFile, a_szLines, size_t(size)), size);
        close(iFile);
        std::string why;
        const bool bOpened = m_Events.OpenKeyScript(szPath, &why);
        // Removed before the check below, so a script that fails to open leaves no file behind.
        unlink(szPath);
        ASSERT_TRUE(bOpened) << why;
    }
    // SDL_PushEvent returns 1 for a queued event, 0 for one that a filter dropped and a negative
    // number on an error. The pump follows at once, so events reach m_Input one by one in the
    // order of the calls.
    void Push(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        Pump();
    }
    SDL_Event WindowEvent(uint8_t kind) {
        return SDL_Event{.window = {.type = SDL_WINDOWEVENT, .windowID = m_uiId, .event = kind}};
    }
    // The physical key and its meaning are given apart, so a test can play a layout where they
    // differ. repeat is 1 for a press made by holding the key.
    SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0, uint8_t repeat = 0) {
        return SDL_Event{.key = {.type = uint32_t(down ? SDL_KEYDOWN : SDL_KEYUP),
                                 .windowID = m_uiId,
                                 .state = uint8_t(down ? SDL_PRESSED : SDL_RELEASED),
                                 .repeat = repeat,
                                 .keysym = {.scancode = scancode, .sym = keycode, .mod = mod}}};
    }
    SDL_Event Motion(int x, int y, int dx, int dy) {
        return SDL_Event{.motion = {.type = SDL_MOUSEMOTION, .windowID = m_uiId, .x = x, .y = y, .xrel = dx, .yrel = dy}};
    }
    SDL_Event Button(bool down, uint8_t button) {
        return SDL_Event{.button = {.type = uint32_t(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP),
                                    .windowID = m_uiId,
                                    .button = button,
                                    .state = uint8_t(down ? SDL_PRESSED : SDL_RELEASED)}};
    }
    // A flipped event counts y in the opposite direction; SDL leaves it to the receiver to turn
    // the sign.
    SDL_Event Wheel(int notches, bool flipped) {
        return SDL_Event{.wheel = {.type = SDL_MOUSEWHEEL,
                                   .windowID = m_uiId,
                                   .y = notches,
                                   .direction = uint32_t(flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL)}};
    }
    std::vector<KeyEvent> TakeKeys() {
        std::vector<KeyEvent> keys;
        KeyEvent key;
        while (m_Input.TakeKey(&key)) keys.push_back(key);
        return keys;
    }
    // The slot the pad with this attachment sits in, -1 when none.
    int FindSlot(PadState* out) {
        // Slots are tried from 0 up, so with several pads attached the lowest occupied slot is
        // returned and out describes that pad.
        for (int slot = 0; slot < kPadSlots; ++slot)
            if (m_Input.GetPad(slot, out)) return slot;
        return -1;
    }

    RealWindow m_Windows;
    RealInput m_Input;
    // Built from m_Windows and m_Input, so it has to be declared after both: members are made in
    // this order and destroyed in the reverse.
    RealEventLoop m_Events{m_Windows, &m_Input};
    bool m_bRegistered = false;
    bool m_bPads = false;
    bool m_bJoysticks = false;
    WindowHandle m_pWindow = nullptr;
    uint32_t m_uiId = 0;
};

TEST_F(RealInputTest, AVirtualPadsControlsReachItsSlot) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    PadState pad;
    ASSERT_EQ(FindSlot(&pad), -1) << "no pad before one is attached";
    VirtualPad virtualPad(0x1234, 0x5678);
    ASSERT_TRUE(virtualPad.Ok()) << SDL_GetError();
    Pump();  // the pad arrives
    virtualPad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    virtualPad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    virtualPad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    virtualPad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
    virtualPad.SetButton(SDL_CONTROLLER_BUTTON_B, true);
    virtualPad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    virtualPad.SetButton(SDL_CONTROLLER_BUTTON_START, true);
    Pump();

    int slot = FindSlot(&pad);
    ASSERT_EQ(slot, 0);
    EXPECT_TRUE(pad.attached);
    EXPECT_EQ(pad.layout, PadLayout::Standard);
    EXPECT_STREQ(pad.name, "Test pad");
    EXPECT_EQ(pad.axes[PAD_AXIS_LEFT_X], 32767);
    EXPECT_EQ(pad.axes[PAD_AXIS_LEFT_Y], -32768);
    EXPECT_EQ(pad.axes[PAD_AXIS_RIGHT_X], 0);
    EXPECT_EQ(pad.axes[PAD_AXIS_RIGHT_Y], 16384);
    EXPECT_EQ(pad.axes[PAD_AXIS_LEFT_TRIGGER], 0);
    // SDL's raw axis starts at -32768, so 20000 lies 20000 + 32768 = 52768 steps into a range of
    // 65535. 52768 * 32767 / 65535 is about 26383.6, cut down to 26383.
    EXPECT_EQ(pad.axes[PAD_AXIS_RIGHT_TRIGGER], 26383) << "the trigger's full range spread over 0..32767";
    EXPECT_EQ(pad.buttons, (1u << PAD_BUTTON_B) | (1u << PAD_BUTTON_DPAD_LEFT) | (1u << PAD_BUTTON_START));
    EXPECT_EQ(m_Input.PadChanges(), 1u);

    virtualPad.SetButton(SDL_CONTROLLER_BUTTON_B, false);
    virtualPad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -100);
    Pump();
    ASSERT_TRUE(m_Input.GetPad(slot, &pad));
    EXPECT_FALSE(pad.Pressed(PAD_BUTTON_B));
    EXPECT_EQ(pad.axes[PAD_AXIS_LEFT_X], -100);
    // Slot 1 is valid but empty, kPadSlots is one past the last slot and -1 is below the first;
    // the answer is false for these three alike.
    EXPECT_FALSE(m_Input.GetPad(1, &pad));
    EXPECT_FALSE(m_Input.GetPad(kPadSlots, &pad)) << "outside the slots";
    EXPECT_FALSE(m_Input.GetPad(-1, &pad));
}

// The pads here share the name "Test pad", so the vendor and product ids are what is left to tell
// the models apart. The unknown ids and the PlayStation 4 pad both come out as Standard.
TEST_F(RealInputTest, ThePadsLayoutComesFromItsModel) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    struct Case {
        const char* name;
        uint16_t vendor;
        uint16_t product;
        PadLayout layout;
    } cases[] = {
        {"unknown model", 0x1234, 0x5678, PadLayout::Standard},
        {"Xbox 360 pad", 0x045E, 0x028E, PadLayout::Xbox},
        {"Xbox One pad", 0x045E, 0x02D1, PadLayout::Xbox},
        {"PlayStation 4 pad", 0x054C, 0x05C4, PadLayout::Standard},
    };
    for (const Case& c : cases) {
        VirtualPad virtualPad(c.vendor, c.product);
        ASSERT_TRUE(virtualPad.Ok()) << c.name << ": " << SDL_GetError();
        Pump();
        PadState pad;
        ASSERT_EQ(FindSlot(&pad), 0) << c.name;
        EXPECT_EQ(pad.layout, c.layout) << c.name;
        // Detached and pumped inside the round, so slot 0 is empty again before the next model
        // asks for it. The destructor that follows then returns at once.
        virtualPad.Detach();
        Pump();
        EXPECT_EQ(FindSlot(&pad), -1) << c.name;
    }
}

TEST_F(RealInputTest, RumbleReachesThePadAndStopsAfterItsDuration) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    VirtualPad virtualPad(0x045E, 0x028E);
    ASSERT_TRUE(virtualPad.Ok()) << SDL_GetError();
    Pump();
    EXPECT_FALSE(m_Input.Rumble(1, 100, 100, 10)) << "an empty slot does not rumble";
    ASSERT_TRUE(m_Input.Rumble(0, 1000, 65535, 30));
    ASSERT_FALSE(virtualPad.rumbles.empty());
    EXPECT_EQ(virtualPad.rumbles.back().low, 1000);
    EXPECT_EQ(virtualPad.rumbles.back().high, 65535);
    // SDL stops the motors itself once the duration has passed, at a later pump.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The end of the 30 ms is noticed at a pump, so the loop sleeps and pumps until both motors
    // read 0. The 5 second limit turns a stop that does not come into a failed check instead of a
    // hang.
    while ((virtualPad.rumbles.back().low != 0 || virtualPad.rumbles.back().high != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Pump();
    }
    EXPECT_EQ(virtualPad.rumbles.back().low, 0);
    EXPECT_EQ(virtualPad.rumbles.back().high, 0);
}

// PadChanges() goes up by one on an arrival and on a departure alike: 2 after both pads arrive, 3
// once the second is gone, 4 when it is back.
TEST_F(RealInputTest, APadPulledOutAndPutBackLandsInASlotAgain) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    VirtualPad first(0x1234, 0x0001);
    VirtualPad second(0x1234, 0x0002);
    ASSERT_TRUE(first.Ok() && second.Ok()) << SDL_GetError();
    Pump();
    PadState pad;
    ASSERT_TRUE(m_Input.GetPad(0, &pad));
    ASSERT_TRUE(m_Input.GetPad(1, &pad));
    uint32_t secondAttachment = pad.attachment;
    EXPECT_EQ(m_Input.PadChanges(), 2u);

    second.Detach();
    Pump();
    EXPECT_TRUE(m_Input.GetPad(0, &pad)) << "the other pad stays";
    EXPECT_FALSE(m_Input.GetPad(1, &pad));
    // GetPad() returned false just above and still wrote to pad, so a caller's old state does not
    // go on looking attached.
    EXPECT_FALSE(pad.attached);
    EXPECT_FALSE(m_Input.Rumble(1, 1, 1, 1));
    EXPECT_EQ(m_Input.PadChanges(), 3u);

    VirtualPad again(0x1234, 0x0002);
    ASSERT_TRUE(again.Ok()) << SDL_GetError();
    // Pressed before the pump that brings the pad in, so a button already held on arrival has to
    // show in the first state read.
    again.SetButton(SDL_CONTROLLER_BUTTON_Y, true);
    Pump();
    ASSERT_TRUE(m_Input.GetPad(1, &pad)) << "the free slot is filled again";
    EXPECT_NE(pad.attachment, secondAttachment);
    EXPECT_TRUE(pad.Pressed(PAD_BUTTON_Y));
    EXPECT_EQ(m_Input.PadChanges(), 4u);
}

TEST_F(RealInputTest, AFifthPadWaitsForASlotToComeFree) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    std::vector<std::unique_ptr<VirtualPad>> pads;
    // Product ids run from 1 to kPadSlots + 1, one pad more than there are slots. unique_ptr keeps
    // each pad at its address while the vector grows, as SDL holds a pointer to it.
    for (uint16_t product = 1; product <= kPadSlots + 1; ++product) {
        pads.push_back(std::make_unique<VirtualPad>(0x1234, product));
        ASSERT_TRUE(pads.back()->Ok()) << SDL_GetError();
    }
    Pump();
    PadState pad;
    for (int slot = 0; slot < kPadSlots; ++slot) EXPECT_TRUE(m_Input.GetPad(slot, &pad)) << slot;
    EXPECT_EQ(m_Input.PadChanges(), uint32_t(kPadSlots));
    // Button A marks the waiting pad; no other pad has a button down, so it can be recognised once
    // it has a slot.
    pads.back()->SetButton(SDL_CONTROLLER_BUTTON_A, true);
    pads[2]->Detach();
    Pump();
    Pump();  // the fifth pad's controls, read once it has a slot
    ASSERT_TRUE(m_Input.GetPad(2, &pad));
    EXPECT_TRUE(pad.Pressed(PAD_BUTTON_A)) << "the fifth pad took the freed slot";
    // The first kPadSlots arrivals, one departure and the waiting pad's arrival: with four slots,
    // 4 + 1 + 1 = 6.
    EXPECT_EQ(m_Input.PadChanges(), uint32_t(kPadSlots + 2));
}

// The pad outlives Close() because the fixture has its own hold on SDL's joysticks. Open() then
// has to find it by itself, and the count of 1 at the end shows that counting starts over and that
// the pad is counted once.
TEST_F(RealInputTest, AttachedPadsAreFoundWhenInputStarts) {
    if (!m_bPads) GTEST_SKIP() << "SDL game controllers cannot start here";
    VirtualPad virtualPad(0x1234, 0x5678);
    ASSERT_TRUE(virtualPad.Ok()) << SDL_GetError();
    Pump();
    m_Input.Close();
    ASSERT_TRUE(m_Input.Open());
    PadState pad;
    EXPECT_TRUE(m_Input.GetPad(0, &pad)) << "before any pump";
    Pump();
    EXPECT_EQ(FindSlot(&pad), 0);
    EXPECT_FALSE(m_Input.GetPad(1, &pad)) << "its arrival event does not take a second slot";
    EXPECT_EQ(m_Input.PadChanges(), 1u);
}

// The virtual key follows the keycode, while the scan code and the extended mark follow the
// physical key: Q's place with SDLK_a gives 'A' with 0x10. Left and right modifiers keep separate
// virtual keys here.
TEST_F(RealInputTest, KeysBecomeVirtualKeysWithTheirScanCodes) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint32_t virtualKey;
        // Some keys share a scan code and extended tells them apart: Up and keypad 8 are both
        // 0x48, with Up extended; both Enter keys are 0x1C, with the keypad's extended.
        uint32_t scanCode;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A', 0x1E, false},
        {SDL_SCANCODE_Q, SDLK_a, 'A', 0x10, false},  // a layout with A where Q is
        {SDL_SCANCODE_1, SDLK_1, '1', 0x02, false},
        {SDL_SCANCODE_0, SDLK_0, '0', 0x0B, false},
        {SDL_SCANCODE_P, SDLK_p, 'P', 0x19, false},
        {SDL_SCANCODE_L, SDLK_l, 'L', 0x26, false},
        {SDL_SCANCODE_M, SDLK_m, 'M', 0x32, false},
        {SDL_SCANCODE_F10, SDLK_F10, VKEY_F1 + 9, 0x44, false},
        {SDL_SCANCODE_F13, SDLK_F13, VKEY_F1 + 12, 0x64, false},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, VKEY_NUMPAD0, 0x52, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, VKEY_NUMPAD0 + 7, 0x47, false},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VKEY_ESCAPE, 0x01, false},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, VKEY_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VKEY_RETURN, 0x1C, true},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VKEY_LSHIFT, 0x2A, false},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VKEY_RSHIFT, 0x36, false},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, VKEY_LCONTROL, 0x1D, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VKEY_RCONTROL, 0x1D, true},
        {SDL_SCANCODE_LALT, SDLK_LALT, VKEY_LMENU, 0x38, false},
        {SDL_SCANCODE_RALT, SDLK_RALT, VKEY_RMENU, 0x38, true},
        {SDL_SCANCODE_F1, SDLK_F1, VKEY_F1, 0x3B, false},
        {SDL_SCANCODE_F12, SDLK_F12, VKEY_F1 + 11, 0x58, false},
        {SDL_SCANCODE_UP, SDLK_UP, VKEY_UP, 0x48, true},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, VKEY_NUMPAD0 + 8, 0x48, false},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, VKEY_DELETE, 0x53, true},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, VKEY_DECIMAL, 0x53, false},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, VKEY_OEM_2, 0x35, false},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, VKEY_DIVIDE, 0x35, true},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, VKEY_MULTIPLY, 0x37, false},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, VKEY_OEM_MINUS, 0x0C, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, VKEY_OEM_3, 0x29, false},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, VKEY_OEM_102, 0x56, false},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VKEY_NEXT, 0x51, true},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, VKEY_LWIN, 0x5B, true},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, VKEY_NUMLOCK, 0x45, true},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, VKEY_PAUSE, 0x45, false},
    };
    for (const Case& c : cases) {
        Push(Key(true, c.scancode, c.keycode));
        Push(Key(false, c.scancode, c.keycode));
        std::vector<KeyEvent> keys = TakeKeys();
        const char* name = SDL_GetScancodeName(c.scancode);
        ASSERT_EQ(keys.size(), 2u) << name;
        for (const KeyEvent& key : keys) {
            EXPECT_EQ(key.virtualKey, c.virtualKey) << name;
            EXPECT_EQ(key.ScanCode(), c.scanCode) << name;
            EXPECT_EQ(key.Extended(), c.extended) << name;
        }
        EXPECT_TRUE(keys[0].down) << name;
        // A first press has neither bit set. A release, checked below, has both, since the key was
        // down until then.
        EXPECT_EQ(keys[0].flags & (kKeyWasDown | kKeyReleased), 0u) << name;
        EXPECT_FALSE(keys[1].down) << name;
        EXPECT_EQ(keys[1].flags & (kKeyWasDown | kKeyReleased), kKeyWasDown | kKeyReleased) << name;
    }
}

// Five events go in and four keys come out: Mute is dropped without disturbing the order of the
// others. The Alt mark follows the modifier state each event carries.
TEST_F(RealInputTest, KeysArriveInOrderAndUnknownKeysAreLeftOut) {
    Push(Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    Push(Key(true, SDL_SCANCODE_MUTE, SDLK_MUTE));
    Push(Key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT));
    Push(Key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, 1));
    Push(Key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_RALT));
    std::vector<KeyEvent> keys = TakeKeys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].virtualKey, VKEY_LCONTROL);
    EXPECT_EQ(keys[0].flags & kKeyAltHeld, 0u);
    EXPECT_EQ(keys[1].virtualKey, VKEY_RMENU);
    EXPECT_EQ(keys[1].flags & kKeyAltHeld, kKeyAltHeld);
    EXPECT_EQ(keys[2].flags & (kKeyWasDown | kKeyReleased), kKeyWasDown) << "a repeat was down before";
    EXPECT_TRUE(keys[2].down);
    EXPECT_EQ(keys[3].virtualKey, VKEY_LCONTROL);
    EXPECT_FALSE(keys[3].down);
}

// A script's "Frames n" holds the keys after it for n frames, however long they take; a
// "Mark n" is said on the standard output in the frame that plays the keys before it.
TEST_F(RealInputTest, AScriptedWaitHoldsTheNextKeysForItsFrames) {
    // Frame 1 reads "Frames 3", which holds Return until frame 1 + 3 = 4. That frame also says the
    // mark and reads "Frames 1", which puts Escape in 4 + 1 = 5. ASSERT_NO_FATAL_FAILURE is needed
    // because an ASSERT inside a helper leaves just the helper, not the test.
    ASSERT_NO_FATAL_FAILURE(OpenScript("Frames 3\nReturn\nMark 12\nFrames 1\nEscape\n"));
    std::vector<int> frameOf;  // the frame each key went down in
    std::vector<uint32_t> keys;
    int iMarkFrame = 0;
    // Runs on to frame 8, past the last expected key, so a key or a mark played twice would be
    // caught.
    for (int frame = 1; frame <= 8; ++frame) {
        testing::internal::CaptureStdout();
        Pump();
        const std::string said = testing::internal::GetCapturedStdout();
        if (!said.empty()) {
            EXPECT_EQ(said, "Key script: mark 12\n");
            EXPECT_EQ(iMarkFrame, 0) << "said once";
            iMarkFrame = frame;
        }
        for (const KeyEvent& key : TakeKeys())
            if (key.down) {
                frameOf.push_back(frame);
                keys.push_back(key.virtualKey);
            }
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], uint32_t(VKEY_RETURN));
    EXPECT_EQ(frameOf[0], 4) << "three frames after the one that read the wait";
    EXPECT_EQ(keys[1], uint32_t(VKEY_ESCAPE));
    EXPECT_EQ(frameOf[1], 5) << "one frame after the Return that read the second wait";
    EXPECT_EQ(iMarkFrame, 4) << "with the Return it follows";
}

// A script's "Time ms" counts each frame as the game's clock does: a frame of 250 ms counts
// 100, and a quick one counts 10.
TEST_F(RealInputTest, AScriptedTimeWaitCountsFramesAsTheClockDoes) {
    ASSERT_NO_FATAL_FAILURE(OpenScript("Time 200\nReturn\nTime 50\nEscape\n"));
    // Each call empties the key queue, so a key it returns is gone for the next call. Releases are
    // left out.
    auto keysDown = [this] {
        std::vector<uint32_t> down;
        for (const KeyEvent& key : TakeKeys())
            if (key.down) down.push_back(key.virtualKey);
        return down;
    };
    // Slow frames: the wait is read in frame 1; frames 2 and 3 count 100 ms each.
    int iReturnFrame = 0;
    for (int frame = 1; frame <= 3 && !iReturnFrame; ++frame) {
        // The sleep comes before the pump, so the frame is already long when the pump measures it.
        // Frame 1 needs none, as it just reads the wait.
        if (frame > 1) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Pump();
        if (!keysDown().empty()) iReturnFrame = frame;
    }
    EXPECT_EQ(iReturnFrame, 3) << "a 250 ms frame counts 100 ms";
    // Quick frames count 10 ms each: 50 ms pass in at most five.
    int iEscapeFrame = 0;
    // Twenty rounds are more than the five allowed, so a late Escape is reported with its frame,
    // and a missing one leaves 0, which the lower bound catches.
    for (int frame = 1; frame <= 20 && !iEscapeFrame; ++frame) {
        Pump();
        const std::vector<uint32_t> down = keysDown();
        if (!down.empty()) {
            EXPECT_EQ(down.front(), uint32_t(VKEY_ESCAPE));
            iEscapeFrame = frame;
        }
    }
    EXPECT_GE(iEscapeFrame, 1);
    EXPECT_LE(iEscapeFrame, 5) << "a quick frame counts 10 ms";
}

TEST_F(RealInputTest, MouseMotionWheelAndButtonsGatherUntilTaken) {
    MouseState mouse;
    m_Input.TakeMouse(&mouse);  // whatever the window's making brought
    Push(Motion(10, 20, 3, -2));
    Push(Motion(12, 25, 2, 5));
    Push(Button(true, SDL_BUTTON_LEFT));
    Push(Button(true, SDL_BUTTON_RIGHT));
    Push(Button(false, SDL_BUTTON_RIGHT));
    Push(Button(true, SDL_BUTTON_MIDDLE));
    Push(Button(true, SDL_BUTTON_X2));
    Push(Wheel(2, false));
    Push(Wheel(1, true));
    m_Input.TakeMouse(&mouse);
    EXPECT_EQ(mouse.moveX, 5);
    EXPECT_EQ(mouse.moveY, 3);
    EXPECT_EQ(mouse.wheel, 1) << "a flipped notch counts the other way";
    // The bits are 0x01 left, 0x02 right, 0x04 middle and 0x10 X2, unlike SDL's button numbers,
    // where middle is 2 and right is 3. Right went down and up between two takes, so it shows in
    // pressed but not in held.
    EXPECT_EQ(mouse.pressed, 0x01 | 0x02 | 0x04 | 0x10);
    EXPECT_EQ(mouse.held, 0x01 | 0x04 | 0x10);
    EXPECT_TRUE(mouse.inside);
    EXPECT_EQ(mouse.x, 12);
    EXPECT_EQ(mouse.y, 25);
    EXPECT_EQ(mouse.clientWidth, 80);
    EXPECT_EQ(mouse.clientHeight, 60);

    m_Input.TakeMouse(&mouse);
    EXPECT_EQ(mouse.moveX, 0) << "motion is taken once";
    EXPECT_EQ(mouse.moveY, 0);
    EXPECT_EQ(mouse.wheel, 0);
    EXPECT_EQ(mouse.pressed, 0);
    EXPECT_EQ(mouse.held, 0x01 | 0x04 | 0x10) << "held buttons stay held";

    // x = 12 + 78 = 90 lies outside the client area, which is 80 wide, so inside turns false
    // without a leave event.
    Push(Motion(90, 25, 78, 0));  // dragged past the right edge
    m_Input.TakeMouse(&mouse);
    EXPECT_FALSE(mouse.inside);
    // Position 40,30 is within the area again, yet the leave event after it makes inside false.
    // The motion that came before it is still handed over.
    Push(Motion(40, 30, -50, 5));
    Push(WindowEvent(SDL_WINDOWEVENT_LEAVE));
    m_Input.TakeMouse(&mouse);
    EXPECT_FALSE(mouse.inside);
    EXPECT_EQ(mouse.moveX, -50);
    Push(WindowEvent(SDL_WINDOWEVENT_ENTER));
    m_Input.TakeMouse(&mouse);
    EXPECT_TRUE(mouse.inside);
}

TEST_F(RealInputTest, FocusFollowsTheWindowsFocusEvents) {
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(m_Input.HasFocus());
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(m_Input.HasFocus());
}

// Push() pumps as it goes, so both events are used up while the input is closed, and opening it
// again must not bring them back.
TEST_F(RealInputTest, NothingIsGatheredWhileInputIsClosed) {
    m_Input.Close();
    Push(Key(true, SDL_SCANCODE_A, SDLK_a));
    Push(Motion(10, 10, 4, 4));
    // Where SetUp() had no pads Open() may fail here too; where it had them, Open() has to
    // succeed.
    ASSERT_TRUE(m_Input.Open() || !m_bPads);
    Pump();
    EXPECT_TRUE(TakeKeys().empty());
    MouseState mouse;
    m_Input.TakeMouse(&mouse);
    EXPECT_EQ(mouse.moveX, 0);
}

}  // namespace real_input_test
