/*
 * Turns SDL events into window messages and hands them out through one queue guarded by m_Lock.
 * PeekMessage takes a queued message first and, on the video thread only, polls SDL until
 * Translate has queued something. Threads other than that one just wait for PostMessage to wake
 * them. An open key script pushes its keys into SDL's own queue, so they take the same path as
 * real ones. DispatchMessage finally passes a message to its window's procedure.
 */
#include "platform/real/RealEventLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/seams/FrameCapture.h"
#include "platform/real/RealInput.h"
#include "platform/real/RealPlatform.h"
#include "platform/real/RealWindow.h"

namespace platform {

namespace {

// How long GetMessage sleeps between looks at the quit signal and the posted queue.
constexpr int kWaitSliceMs = 10;

// Key-message lParam as the window procedure knows it: repeat count 1, scan code in
// bits 16-23, bit 30 set when the key was already down, bit 31 set on release.
intptr_t KeyParam(uint32_t scanCode, bool down, bool repeat) {
    // Scan code 4 gives 0x00040001 when pressed, 0x40040001 when repeated and 0xC0040001 when
    // released.
    uint32_t value = 1u | ((scanCode & 0xFFu) << 16);
    if (!down) value |= (1u << 30) | (1u << 31);
    else if (repeat) value |= 1u << 30;
    return static_cast<intptr_t>(value);
}

// Two 16-bit values in the low and high word, as sizes and mouse positions travel.
intptr_t PointParam(int x, int y) {
    return MakeSizeParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// Other buttons leave no bit; left and right held together give 3.
uintptr_t MouseButtons(uint32_t sdlState) {
    uintptr_t buttons = 0;
    if (sdlState & SDL_BUTTON_LMASK) buttons |= 1;  // left
    if (sdlState & SDL_BUTTON_RMASK) buttons |= 2;  // right
    return buttons;
}

}  // namespace

// Letters, digits and F1-F12 map by offset, so the VKEY_ codes must run in the same order as
// SDL's: SDLK_c lies 2 past SDLK_a and gives VKEY_A + 2. Left and right Shift, Control and Alt
// fold into one code each. Translate drops a key that comes back as VKEY_NONE.
uint32_t VirtualKeyFromSdl(int32_t sdlKey) {
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return VKEY_A + static_cast<uint32_t>(sdlKey - SDLK_a);
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return VKEY_0 + static_cast<uint32_t>(sdlKey - SDLK_0);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return VKEY_F1 + static_cast<uint32_t>(sdlKey - SDLK_F1);
    switch (sdlKey) {
        case SDLK_BACKSPACE: return VKEY_BACK;
        case SDLK_TAB: return VKEY_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VKEY_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VKEY_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VKEY_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VKEY_MENU;
        case SDLK_PAUSE: return VKEY_PAUSE;
        case SDLK_ESCAPE: return VKEY_ESCAPE;
        case SDLK_SPACE: return VKEY_SPACE;
        case SDLK_LEFT: return VKEY_LEFT;
        case SDLK_UP: return VKEY_UP;
        case SDLK_RIGHT: return VKEY_RIGHT;
        case SDLK_DOWN: return VKEY_DOWN;
        case SDLK_LGUI: return VKEY_LWIN;
        case SDLK_RGUI: return VKEY_RWIN;
        default: return VKEY_NONE;
    }
}

// Takes m_Lock through PostMessage, so it must not be called with that lock held.
void RealEventLoop::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowMessage posted;
    posted.window = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    PostMessage(posted);
}

// Input gets the event first, so it also sees those dropped below for an unknown window or key.
void RealEventLoop::Translate(const SDL_Event& event) {
    if (m_pInput) m_pInput->OnEvent(event);
    switch (event.type) {
        case SDL_WINDOWEVENT: {
            WindowHandle window = m_Windows.FindById(event.window.windowID);
            if (!window) return;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Posted only if SetActive returns true; wParam is 1 on activation and 0 on
                    // deactivation.
                    if (m_Windows.SetActive(window, true)) Post(window, WM_ACTIVATEAPP, 1, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (m_Windows.SetActive(window, false)) Post(window, WM_ACTIVATEAPP, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    Post(window, WM_SIZE, 1, MakeSizeParam(0, 0));
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: {
                    // These two events carry no size, unlike SIZE_CHANGED below, so it is read
                    // from the window.
                    int width = 0, height = 0;
                    m_Windows.GetClientSize(window, &width, &height);
                    Post(window, WM_SIZE, 0, PointParam(width, height));
                    break;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL sends this for resizes by the user and by the program alike; handling
                    // SDL_WINDOWEVENT_RESIZED too would post the same size twice.
                    Post(window, WM_SIZE, 0, PointParam(event.window.data1, event.window.data2));
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Post(window, WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return;
        }
        case SDL_DISPLAYEVENT:
            // Every top-level window hears of a display change.
            for (WindowHandle window : m_Windows.AllWindows()) Post(window, WM_DISPLAYCHANGE, 0, 0);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t key = VirtualKeyFromSdl(event.key.keysym.sym);
            if (key == VKEY_NONE) return;
            bool down = event.type == SDL_KEYDOWN;
            // While Alt is held the keys are system keys, Alt itself included.
            bool system = (event.key.keysym.mod & KMOD_ALT) != 0 || key == VKEY_MENU;
            // Alt+Return arrives as WM_SYSKEYDOWN with VKEY_RETURN. Testing for VKEY_MENU covers
            // Alt's own release, when the modifier state may no longer show it.
            uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            WindowHandle window = m_Windows.FindById(event.key.windowID);
            // A key without a known window is not dropped as a mouse event is, but goes to the
            // focus window.
            if (!window) window = m_Windows.FocusWindow();
            Post(window, message, key,
                 KeyParam(static_cast<uint32_t>(event.key.keysym.scancode), down, event.key.repeat != 0));
            return;
        }
        case SDL_MOUSEMOTION: {
            WindowHandle window = m_Windows.FindById(event.motion.windowID);
            if (!window) return;
            Post(window, WM_MOUSEMOVE, MouseButtons(event.motion.state), PointParam(event.motion.x, event.motion.y));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            WindowHandle window = m_Windows.FindById(event.button.windowID);
            if (!window) return;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            uint32_t message;
            if (event.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (event.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else return;
            // The event names only the button that changed, so the set of held buttons is asked
            // from SDL.
            Post(window, message, MouseButtons(SDL_GetMouseState(nullptr, nullptr)),
                 PointParam(event.button.x, event.button.y));
            return;
        }
        case SDL_MOUSEWHEEL: {
            WindowHandle window = m_Windows.FindById(event.wheel.windowID);
            if (!window) return;
            // One notch is 120 in the high word of wParam.
            uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(event.wheel.y * 120));
            // The wheel event's own x and y are scroll amounts, not a pointer position.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            // The 16-bit cast keeps the sign inside the high word: one notch towards the user is
            // -120, or 0xFF88, and wParam becomes 0xFF880000.
            Post(window, WM_MOUSEWHEEL, static_cast<uintptr_t>(delta) << 16, PointParam(x, y));
            return;
        }
        default:
            // SDL_QUIT follows the close of the last window; the game quits through WM_CLOSE.
            return;
    }
}

// Never waits; leaves *out untouched when the queue is empty.
bool RealEventLoop::TakeQueued(WindowMessage* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Queue.empty()) return false;
    *out = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

bool RealEventLoop::PeekMessage(WindowMessage* out) {
    // The quit message joins the end of the queue, so messages posted earlier are still delivered
    // before it.
    if (TakeQuitSignal()) PostQuitMessage(0);
    if (TakeQueued(out)) return true;
    // SDL events may be pumped only on the video thread; other callers see just the queue.
    if (!IsVideoThread()) return false;
    // Steps the script once per drain, however many messages that drain returns: the flag is
    // cleared here and set again only when SDL has run dry. The poll below picks up the pushed
    // keys.
    if (m_pKeyScript && m_bFrameStart) StepKeyScript();
    m_bFrameStart = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Translate(event);
        // Stops at the first event that yields a message and leaves the rest in SDL's queue;
        // events that yield none are passed over.
        if (TakeQueued(out)) return true;
    }
    m_bFrameStart = true;
    return false;
}

// The new script replaces the current one only after it has opened, so a failure leaves the old
// one running.
bool RealEventLoop::OpenKeyScript(const char* path, std::string* why) {
    auto script = std::make_unique<KeyScript>();
    if (!script->Open(path, why)) return false;
    m_pKeyScript = std::move(script);
    return true;
}

// Plays one frame of the script: releases the last frame's taps, then presses this frame's keys.
// Until some window exists the script is not even polled.
void RealEventLoop::StepKeyScript() {
    WindowHandle window = m_Windows.FocusWindow();
    if (!window) {
        std::vector<WindowHandle> windows = m_Windows.AllWindows();
        if (windows.empty()) return;  // the lines wait for the window
        window = windows.front();
    }
    SDL_Window* native = m_Windows.NativeOf(window);
    // With id 0 the keys are still pushed, and Translate falls back to the focus window for them.
    const uint32_t windowId = native ? SDL_GetWindowID(native) : 0;
    auto push = [windowId](const ScriptedKey& key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(key.scanCode);
        event.key.keysym.sym = key.keyCode;
        SDL_PushEvent(&event);
    };
    for (const KeyCommand& command : m_pKeyScript->Poll()) m_PendingKeys.push_back(command);
    // The lines of this frame: up to a wait, which holds the rest for its frames.
    std::vector<KeyCommand> commands;
    // A frame counts its length as the game's clock does: at least 10 ms (the clock sleeps
    // up to that), at most 100 ms (the clock clamps a longer one).
    const uint64_t ui64Now = SDL_GetTicks64();
    // The first step has no earlier time to measure from and counts as 10 ms.
    const uint64_t ui64Frame = m_ui64LastStepMs ? ui64Now - m_ui64LastStepMs : 10;
    m_ui64LastStepMs = ui64Now;
    // A wait of 2 set in one step drops to 1 in the next and lets the script go on in the one
    // after.
    if (m_ui32WaitFrames > 0) --m_ui32WaitFrames;
    // With 16 ms frames a 50 ms wait runs 34, 18, 2, -14 and ends at the fourth step after it was
    // set.
    if (m_i64WaitMs > 0) m_i64WaitMs -= static_cast<int64_t>(std::clamp<uint64_t>(ui64Frame, 10, 100));
    while (m_ui32WaitFrames == 0 && m_i64WaitMs <= 0 && !m_PendingKeys.empty()) {
        const KeyCommand command = m_PendingKeys.front();
        m_PendingKeys.pop_front();
        if (command.action == KeyAction::Wait)
            m_ui32WaitFrames = command.frames;
        else if (command.action == KeyAction::WaitTime)
            m_i64WaitMs = command.frames;
        else
            commands.push_back(command);
    }
    // A scripted run plays the user at the keyboard: the window has the focus (a headless
    // display gives it to nobody).
    if ((!m_pInput || !m_pInput->HasFocus()) && (!commands.empty() || !m_KeysToRelease.empty()) && windowId) {
        // Pushed ahead of the keys, so the focus change is handled before the first of them.
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        focus.window.windowID = windowId;
        SDL_PushEvent(&focus);
    }
    // Outside the wait loop, so a tap is released one step after its press even when a wait
    // follows. Releasing before pressing lets the same key be tapped in successive frames.
    for (const ScriptedKey& key : m_KeysToRelease) push(key, false);
    m_KeysToRelease.clear();
    for (const KeyCommand& command : commands) {
        if (command.action == KeyAction::Capture) {
            RequestFrameCapture();
            continue;
        }
        if (command.action == KeyAction::Mark) {
            std::printf("Key script: mark %u\n", static_cast<unsigned>(command.frames));
            // Flushed at once so that a reader on a pipe sees the mark without waiting for the
            // buffer to fill.
            std::fflush(stdout);
            continue;
        }
        // Down and Tap both press; a key pressed by Down stays held until the script's own Up.
        push(command.key, command.action != KeyAction::Up);
        if (command.action == KeyAction::Tap) m_KeysToRelease.push_back(command.key);
    }
}

// Blocks until there is a message. The waits are cut into slices because neither the quit signal
// nor, on the video thread, a post from another thread ends SDL's wait.
void RealEventLoop::GetMessage(WindowMessage* out) {
    for (;;) {
        if (PeekMessage(out)) return;
        SDL_Event event;
        if (IsVideoThread()) {
            // The wait has already removed the event from SDL, so it must be translated here or be
            // lost; the next PeekMessage returns its message.
            if (SDL_WaitEventTimeout(&event, kWaitSliceMs)) Translate(event);
        } else {
            std::unique_lock<std::mutex> lock(m_Lock);
            // The queue is checked under the lock before sleeping, so a post made since
            // PeekMessage is not missed.
            m_Posted.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), [this] { return !m_Queue.empty(); });
        }
    }
}

void RealEventLoop::PostMessage(const WindowMessage& message) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(message);
    }
    // Notifies after the lock is released, so a woken thread need not block on it again.
    m_Posted.notify_all();
}

void RealEventLoop::PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0); }

// Runs the procedure on the calling thread without m_Lock, so it may post messages itself. Returns
// 0 if the window has no procedure.
intptr_t RealEventLoop::DispatchMessage(const WindowMessage& message) {
    WindowProc proc = m_Windows.FindProc(message.window);
    return proc ? proc(message.window, message.message, message.wParam, message.lParam) : 0;
}

// No message needs more than its procedure's own handling here.
intptr_t RealEventLoop::DefWindowProc(const WindowMessage&) { return 0; }

// Goes straight to the message queue, past Translate, so m_pInput does not see the key. With scan
// code 0, lParam is 1 on press and 0xC0000001 on release.
void RealEventLoop::SendSyntheticKey(uint32_t virtualKey, bool down) {
    Post(m_Windows.FocusWindow(), down ? WM_KEYDOWN : WM_KEYUP, virtualKey, KeyParam(0, down, false));
}

}  // namespace platform
