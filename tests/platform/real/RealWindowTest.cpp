/*
 * Checks that SDL events come out of the event loop as Win32-style window messages. Events are
 * built by hand and given straight to Translate(), and the results are read back with
 * PeekMessage(). The window procedure is a second path: Show() reaches it at once and
 * DispatchMessage() on demand, and it writes what it gets to g_Received. The fixture makes a class
 * and a window for each test, and the queue is emptied before an event goes in, so that messages
 * from making the window are not taken for results.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>

#include <vector>

#include "platform/real/RealEventLoop.h"
#include "platform/real/RealPlatform.h"
#include "platform/real/RealWindow.h"
#include "RealDeviceTestEnvironment.h"

using namespace platform;

namespace {

// The window procedure is a plain function without an object of its own, so it records into a
// global. SetUp() empties it, or one test would see the messages of the last.
std::vector<WindowMessage> g_Received;

// Returns 42 so that a test can see the procedure's own result come back through
// DispatchMessage().
intptr_t RecordingProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    g_Received.push_back({window, message, wParam, lParam});
    return 42;
}

class RealWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { UseHeadlessDevices(); }

    void SetUp() override {
        g_Received.clear();
        ASSERT_TRUE(m_Windows.RegisterClass("WindowTest", &RecordingProc));
        m_pWindow = m_Windows.Create("WindowTest", "window test", 80, 60, false);
        ASSERT_NE(m_pWindow, nullptr);
        m_uiId = SDL_GetWindowID(m_Windows.NativeOf(m_pWindow));
    }
    // The window goes before the class it was made from.
    void TearDown() override {
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("WindowTest");
    }

    // Drops what SDL itself reported about the new window.
    void Drain() {
        WindowMessage message;
        while (m_Events.PeekMessage(&message)) {
        }
    }

    SDL_Event WindowEvent(uint8_t kind, int data1 = 0, int data2 = 0) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = m_uiId;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }

    // The scan code is looked up from the key in SDL's current layout, so the two agree. The
    // direction is given by the event type alone; the state field stays 0.
    SDL_Event KeyEvent(bool down, SDL_Keycode key, uint16_t mod, uint8_t repeat = 0) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = m_uiId;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        return event;
    }

    // Empties the queue, translates one event without passing it through SDL's own queue, and
    // returns the messages that came of it. An empty result means that the event was dropped.
    std::vector<WindowMessage> TranslateAll(const SDL_Event& event) {
        Drain();
        m_Events.Translate(event);
        std::vector<WindowMessage> out;
        WindowMessage message;
        while (m_Events.PeekMessage(&message)) out.push_back(message);
        return out;
    }

    RealWindow m_Windows;
    // Made without an input back end, unlike in the input tests: here events end up as messages
    // only. It is built from m_Windows and so declared after it.
    RealEventLoop m_Events{m_Windows};
    void* m_pWindow = nullptr;
    uint32_t m_uiId = 0;
};

TEST_F(RealWindowTest, ClassesAndWindows) {
    EXPECT_FALSE(m_Windows.RegisterClass("WindowTest", &RecordingProc)) << "a class registers once";
    EXPECT_EQ(m_Windows.Create("NoSuchClass", "x", 10, 10, false), nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(m_Windows.GetClientSize(m_pWindow, &width, &height));
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    ASSERT_TRUE(m_Windows.GetDesktopSize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    m_Windows.SetTitle(m_pWindow, "renamed");
    EXPECT_STREQ(SDL_GetWindowTitle(m_Windows.NativeOf(m_pWindow)), "renamed");
    EXPECT_EQ(m_Windows.FindProc(m_pWindow), &RecordingProc);
    EXPECT_FALSE(m_Windows.UnregisterClass("NoSuchClass"));

    // One class can serve several windows. Once destroyed, the second handle is unknown: Destroy()
    // answers false and NativeOf() null.
    void* second = m_Windows.Create("WindowTest", "second", 20, 20, false);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(m_Windows.Destroy(second));
    EXPECT_FALSE(m_Windows.Destroy(second)) << "a window is destroyed once";
    EXPECT_EQ(m_Windows.NativeOf(second), nullptr);
}

// The activation is in g_Received without any pump or dispatch, so Show() calls the procedure
// directly. The loop and the window share the active state, which is why the focus event that
// follows yields no message.
TEST_F(RealWindowTest, ShowActivatesTheApplicationOnce) {
    m_Windows.Show(m_pWindow);
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(g_Received[0].wParam, 1u);
    EXPECT_EQ(g_Received[0].window, m_pWindow);
    // The focus event that may follow is not a second activation.
    EXPECT_TRUE(TranslateAll(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)).empty());
    m_Windows.Show(m_pWindow);
    EXPECT_EQ(g_Received.size(), 1u);
}

TEST_F(RealWindowTest, WindowEventsBecomeWindowMessages) {
    // Makes the application active, so that the first row, a focus loss, is a change. The order of
    // the rows matters for the same reason: the gain counts because the loss came before it.
    m_Windows.Show(m_pWindow);
    struct Case {
        const char* name;
        SDL_Event event;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    } cases[] = {
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WM_ACTIVATEAPP, 0, 0},
        {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WM_ACTIVATEAPP, 1, 0},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WM_SIZE, 1, 0},
        {"restored", WindowEvent(SDL_WINDOWEVENT_RESTORED), WM_SIZE, 0, MakeSizeParam(80, 60)},
        {"resized", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768), WM_SIZE, 0, MakeSizeParam(1024, 768)},
        {"close", WindowEvent(SDL_WINDOWEVENT_CLOSE), WM_CLOSE, 0, 0},
    };
    // For WM_SIZE, wParam is 1 when minimised and 0 otherwise. A restore event carries no size, so
    // the window's own 80 by 60 is expected, while a resize reports the 1024 by 768 held in the
    // event.
    for (const Case& c : cases) {
        std::vector<WindowMessage> got = TranslateAll(c.event);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].message, c.message) << c.name;
        EXPECT_EQ(got[0].wParam, c.wParam) << c.name;
        EXPECT_EQ(got[0].lParam, c.lParam) << c.name;
        EXPECT_EQ(got[0].window, m_pWindow) << c.name;
    }
    SDL_Event display = {};
    display.type = SDL_DISPLAYEVENT;
    std::vector<WindowMessage> got = TranslateAll(display);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_DISPLAYCHANGE);
    // A second focus loss in a row is no news.
    TranslateAll(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(TranslateAll(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)).empty());
}

// A key becomes a system key when either Alt is among the modifiers or when it is Alt itself, even
// with no modifier set. The Windows key's modifier does not have that effect.
TEST_F(RealWindowTest, KeysBecomeKeyMessagesWithSystemKeysUnderAlt) {
    struct Case {
        const char* name;
        SDL_Event event;
        uint32_t message;
        uintptr_t key;
        bool released;
        bool repeated;
    } cases[] = {
        {"a down", KeyEvent(true, SDLK_a, KMOD_NONE), WM_KEYDOWN, VKEY_A, false, false},
        {"a up", KeyEvent(false, SDLK_a, KMOD_NONE), WM_KEYUP, VKEY_A, true, false},
        {"a repeat", KeyEvent(true, SDLK_a, KMOD_NONE, 1), WM_KEYDOWN, VKEY_A, false, true},
        {"alt+f4 down", KeyEvent(true, SDLK_F4, KMOD_LALT), WM_SYSKEYDOWN, VKEY_F1 + 3, false, false},
        {"alt+x up", KeyEvent(false, SDLK_x, KMOD_RALT), WM_SYSKEYUP, VKEY_A + 23, true, false},
        {"alt itself", KeyEvent(true, SDLK_LALT, KMOD_NONE), WM_SYSKEYDOWN, VKEY_MENU, false, false},
        {"left windows key", KeyEvent(true, SDLK_LGUI, KMOD_LGUI), WM_KEYDOWN, VKEY_LWIN, false, false},
        {"escape", KeyEvent(true, SDLK_ESCAPE, KMOD_NONE), WM_KEYDOWN, VKEY_ESCAPE, false, false},
        {"digit", KeyEvent(true, SDLK_7, KMOD_SHIFT), WM_KEYDOWN, VKEY_0 + 7, false, false},
    };
    for (const Case& c : cases) {
        std::vector<WindowMessage> got = TranslateAll(c.event);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].message, c.message) << c.name;
        EXPECT_EQ(got[0].wParam, c.key) << c.name;
        // The low 16 bits hold the repeat count, bits 16 to 23 the scan code, bit 30 whether the
        // key was down before and bit 31 whether it was released. The scan code here is the low
        // byte of SDL's own: with 4 for A, a press is 0x00040001 and a release 0xC0040001.
        uint32_t lParam = static_cast<uint32_t>(got[0].lParam);
        EXPECT_EQ(lParam & 0xFFFF, 1u) << c.name << ": repeat count";
        EXPECT_EQ((lParam >> 31) & 1, c.released ? 1u : 0u) << c.name;
        EXPECT_EQ((lParam >> 30) & 1, (c.released || c.repeated) ? 1u : 0u) << c.name;
        EXPECT_EQ((lParam >> 16) & 0xFF, static_cast<uint32_t>(c.event.key.keysym.scancode) & 0xFF) << c.name;
    }
    EXPECT_TRUE(TranslateAll(KeyEvent(true, SDLK_CAPSLOCK, KMOD_NONE)).empty()) << "keys without a code are dropped";
}

TEST_F(RealWindowTest, MouseEventsBecomeMouseMessages) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = m_uiId;
    motion.motion.x = 17;
    motion.motion.y = 23;
    motion.motion.state = SDL_BUTTON_LMASK;
    std::vector<WindowMessage> got = TranslateAll(motion);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    // The position is packed the way a size is, x in the low 16 bits and y above it: 17 and 23
    // give 0x00170011.
    EXPECT_EQ(got[0].lParam, MakeSizeParam(17, 23));
    EXPECT_EQ(got[0].wParam, 1u);

    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = m_uiId;
    button.button.button = SDL_BUTTON_RIGHT;
    got = TranslateAll(button);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_RBUTTONDOWN);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_LEFT;
    got = TranslateAll(button);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_LBUTTONUP);

    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = m_uiId;
    wheel.wheel.y = -1;
    got = TranslateAll(wheel);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
    // The wheel step sits in the upper half of wParam, 120 for a notch. One notch back is stored
    // as 0xFF88, which reads as 65416 until the cast to int16_t makes it -120.
    EXPECT_EQ(static_cast<int16_t>(got[0].wParam >> 16), -120);
}

TEST_F(RealWindowTest, EventsOfUnknownWindowsAreDropped) {
    SDL_Event event = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // An id far from the fixture's window, so that no window of the test has it.
    event.window.windowID = m_uiId + 1000;
    EXPECT_TRUE(TranslateAll(event).empty());
}

// Posted messages, synthetic keys and the quit message share one queue and come out in the order
// they went in, whether PeekMessage() or GetMessage() takes them.
TEST_F(RealWindowTest, QueueKeepsOrderAndDispatchReachesTheClassProcedure) {
    Drain();
    m_Events.PostMessage({m_pWindow, WM_USER, 1, 2});
    m_Events.SendSyntheticKey(VKEY_SHIFT, true);
    m_Events.SendSyntheticKey(VKEY_SHIFT, false);
    m_Events.PostQuitMessage(3);
    WindowMessage message;
    ASSERT_TRUE(m_Events.PeekMessage(&message));
    EXPECT_EQ(message.message, WM_USER);
    // Dispatching finds the procedure through the window's class and hands back its result.
    EXPECT_EQ(m_Events.DispatchMessage(message), 42);
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].wParam, 1u);
    EXPECT_EQ(g_Received[0].lParam, 2);
    m_Events.GetMessage(&message);
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, VKEY_SHIFT);
    ASSERT_TRUE(m_Events.PeekMessage(&message));
    EXPECT_EQ(message.message, WM_KEYUP);
    EXPECT_EQ(message.wParam, VKEY_SHIFT);
    ASSERT_TRUE(m_Events.PeekMessage(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_EQ(m_Events.DispatchMessage(message), 0) << "the quit message belongs to no window";
    EXPECT_FALSE(m_Events.PeekMessage(&message));
}

TEST_F(RealWindowTest, QuitSignalBecomesTheQuitMessage) {
    Drain();
    // Has to come before raise(): without a handler SIGTERM would end the test process. raise()
    // returns after the handler has run, so the signal is already noted when GetMessage() is
    // called.
    InstallQuitSignalHandlers();
    ASSERT_EQ(raise(SIGTERM), 0);
    WindowMessage message;
    m_Events.GetMessage(&message);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_FALSE(m_Events.PeekMessage(&message)) << "one signal, one quit";
}

}  // namespace
