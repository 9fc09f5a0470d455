/*
 * Collects pad, mouse and keyboard input from SDL and hands it out on request. Once Open has run,
 * OnEvent turns SDL events into state: pads fill and free slots, keys join a bounded queue, and
 * mouse movement adds up until it is taken. Stick and button values are not gathered from events;
 * GetPad asks SDL for them on each call. TakeMouse and TakeKey use up what they return, so two
 * readers would split the input between them. The public calls share m_Lock, which the private
 * helpers expect to be held already.
 */
#include "platform/real/RealInput.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/real/RealKeyTable.h"

namespace platform {

namespace {

// Taking plain ints lets values of two different enums be compared without a warning about mixed
// types.
constexpr bool SameNumber(int ours, int sdl) { return ours == sdl; }
// GetPad casts our axis numbers straight to SDL's, so the build must stop if the two lists drift
// apart.
static_assert(SameNumber(PAD_AXIS_LEFT_X, SDL_CONTROLLER_AXIS_LEFTX) &&
              SameNumber(PAD_AXIS_RIGHT_TRIGGER, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) &&
              SameNumber(PAD_AXIS_COUNT, SDL_CONTROLLER_AXIS_MAX));
// The same holds for buttons, whose numbers also choose the bit in PadState::buttons.
static_assert(SameNumber(PAD_BUTTON_A, SDL_CONTROLLER_BUTTON_A) &&
              SameNumber(PAD_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_GUIDE) &&
              SameNumber(PAD_BUTTON_LEFT_SHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
              SameNumber(PAD_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));

// Only the two Xbox types get the Xbox layout; any other pad, including one SDL cannot identify,
// is Standard.
PadLayout LayoutOf(SDL_GameController* controller) {
    switch (SDL_GameControllerGetType(controller)) {
        case SDL_CONTROLLER_TYPE_XBOX360:
        case SDL_CONTROLLER_TYPE_XBOXONE: return PadLayout::Xbox;
        default: return PadLayout::Standard;
    }
}

// SDL numbers mouse buttons 1 left, 2 middle, 3 right, then the others.
int MouseButtonNumber(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // SDL buttons 4 to 8 become 3 to 7, which still fit the eight-bit masks in OnEvent. Others
        // give -1 and are ignored there.
        default: return sdlButton >= 4 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

}  // namespace

RealInput::~RealInput() { Close(); }

// Returns whether pads are available, not whether input is open: on false, the mouse, keys and
// focus still work. A second call changes nothing and repeats the first answer.
bool RealInput::Open() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_bOpen) return m_bPads;
    m_bOpen = true;
    m_ui32PadChanges = 0;
    m_Mouse = MouseState();
    m_Keys.clear();
    // The window may have had the focus and the cursor before input started.
    SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    SDL_Window* under = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseFocus() : nullptr;
    m_bFocus = focus != nullptr;
    m_bMouseLeft = under == nullptr;
    // The window is kept by id, not by pointer, so TakeMouse can find out that it has since been
    // destroyed.
    m_ui32MouseWindow = under ? SDL_GetWindowID(under) : 0;
    // Pads are read whether or not the window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_bPads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_bPads) return false;
    // The pads already there; their arrival events find them in their slots.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Attach(i);
    return true;
}

void RealInput::Close() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_bOpen) return;
    // Controllers must be closed while the subsystem that opened them is still running.
    CloseSlots();
    if (m_bPads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_bPads = false;
    m_bOpen = false;
    m_Keys.clear();
}

// Runs with m_Lock held by Close. It does not count as a pad change.
void RealInput::CloseSlots() {
    for (Slot& slot : m_aSlots) {
        if (slot.controller) SDL_GameControllerClose(slot.controller);
        slot = Slot();
    }
}

// Gives a newly found pad the lowest free slot. It must not lock, because its callers hold m_Lock
// and a std::mutex cannot be locked twice by one thread.
void RealInput::Attach(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // A device index can shift as pads come and go, while the instance id stays with one
    // connection, so the slot remembers the id.
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    Slot* free = nullptr;
    for (Slot& slot : m_aSlots) {
        // Open and SDL's arrival event can both report the same pad; the second report ends here.
        // The loop goes on past a free slot because the pad may sit in a later one.
        if (slot.controller && slot.instance == instance) return;
        if (!slot.controller && !free) free = &slot;
    }
    if (!free) return;  // a fifth pad waits for a slot to come free
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    free->controller = controller;
    free->instance = instance;
    PadState& state = free->state;
    state = PadState();
    state.attached = true;
    state.layout = LayoutOf(controller);
    // Open does not reset this counter, so a pad plugged in again, or reopened, gets a new number
    // and can be told from its earlier connection.
    state.attachment = ++m_ui32Attachments;
    SDL_JoystickGUID guid = SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller));
    static_assert(sizeof(guid.data) == sizeof(state.guid));
    std::memcpy(state.guid, guid.data, sizeof(state.guid));
    // At most kPadNameSize - 1 characters go into the freshly cleared state, so a long name is cut
    // and still ends in a zero.
    if (const char* name = SDL_GameControllerName(controller)) std::strncpy(state.name, name, kPadNameSize - 1);
    ++m_ui32PadChanges;
}

// Frees the slot holding this instance. A pad that never got a slot matches nothing, and then
// nothing changes.
void RealInput::Detach(int32_t instance) {
    bool freed = false;
    for (Slot& slot : m_aSlots) {
        if (!slot.controller || slot.instance != instance) continue;
        SDL_GameControllerClose(slot.controller);
        slot = Slot();
        ++m_ui32PadChanges;
        freed = true;
    }
    // A pad that found every slot taken gets the one that came free.
    if (freed)
        for (int i = 0; i < SDL_NumJoysticks(); ++i) Attach(i);
}

// Clears the output first, so an empty or out-of-range slot returns false with a blank state.
// Otherwise the stored identity is joined with live readings.
bool RealInput::GetPad(int32_t slot, PadState* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    *out = PadState();
    if (slot < 0 || slot >= kPadSlots || !m_aSlots[slot].controller) return false;
    const Slot& pad = m_aSlots[slot];
    *out = pad.state;
    for (int axis = 0; axis < PAD_AXIS_COUNT; ++axis)
        out->axes[axis] = SDL_GameControllerGetAxis(pad.controller, static_cast<SDL_GameControllerAxis>(axis));
    // Button n sets bit n, so button 3 alone gives 8.
    for (int button = 0; button < PAD_BUTTON_COUNT; ++button)
        if (SDL_GameControllerGetButton(pad.controller, static_cast<SDL_GameControllerButton>(button)))
            out->buttons |= 1u << button;
    return true;
}

// A count that rises with each attach and detach; a caller compares it with the last value it saw.
// Open sets it back to 0.
uint32_t RealInput::PadChanges() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ui32PadChanges;
}

// Returns false for an empty slot and also when SDL cannot rumble the pad, for instance because it
// has no motors.
bool RealInput::Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (slot < 0 || slot >= kPadSlots || !m_aSlots[slot].controller) return false;
    return SDL_GameControllerRumble(m_aSlots[slot].controller, low, high, durationMs) == 0;
}

bool RealInput::HasFocus() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bFocus;
}

// Returns the mouse state and starts a new period of movement, wheel and presses.
void RealInput::TakeMouse(MouseState* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    MouseState& mouse = m_Mouse;
    mouse.inside = false;
    mouse.clientWidth = mouse.clientHeight = 0;
    // A destroyed window gives null here, leaving the size 0 and inside false.
    if (SDL_Window* window = m_ui32MouseWindow ? SDL_GetWindowFromID(m_ui32MouseWindow) : nullptr) {
        SDL_GetWindowSize(window, &mouse.clientWidth, &mouse.clientHeight);
        // The far edges are outside: in a window 800 wide, x 799 is inside and 800 is not.
        // Coordinates can pass the edges while a window holds the mouse during a drag.
        mouse.inside = !m_bMouseLeft && mouse.x >= 0 && mouse.y >= 0 && mouse.x < mouse.clientWidth &&
                       mouse.y < mouse.clientHeight;
    }
    *out = mouse;
    // Only what builds up between calls is zeroed; position and held buttons carry over.
    mouse.moveX = mouse.moveY = mouse.wheel = 0;
    mouse.pressed = 0;
}

bool RealInput::TakeKey(KeyEvent* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Keys.empty()) return false;
    *out = m_Keys.front();
    m_Keys.pop_front();
    return true;
}

// Takes one SDL event and ignores it unless input is open.
void RealInput::OnEvent(const SDL_Event& event) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_bOpen) return;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an arrival, which is a device index; for a removal it is an instance id. That is
            // why Attach and Detach take different numbers.
            if (m_bPads) Attach(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (m_bPads) Detach(event.cdevice.which);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: m_bFocus = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: m_bFocus = false; break;
                case SDL_WINDOWEVENT_ENTER:
                    m_bMouseLeft = false;
                    m_ui32MouseWindow = event.window.windowID;
                    break;
                case SDL_WINDOWEVENT_LEAVE: m_bMouseLeft = true; break;
                default: break;
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode code = KeyCodeFromSdl(event.key.keysym.scancode, event.key.keysym.sym);
            // Keys with no virtual key in the table are dropped and never reach the queue.
            if (code.virtualKey == 0) return;
            KeyEvent key;
            key.virtualKey = code.virtualKey;
            key.down = event.type == SDL_KEYDOWN;
            key.flags = 1u | (uint32_t(code.scanCode) << kKeyScanShift);
            if (code.extended) key.flags |= kKeyExtended;
            if (event.key.keysym.mod & KMOD_ALT) key.flags |= kKeyAltHeld;
            // A release is marked as having been down before; a press gets that mark only when it
            // is an auto-repeat.
            if (!key.down) key.flags |= kKeyWasDown | kKeyReleased;
            else if (event.key.repeat) key.flags |= kKeyWasDown;
            // If nobody takes keys, the oldest is dropped to make room, so the queue cannot grow
            // past kMaxQueuedKeys and the latest keys survive.
            if (m_Keys.size() >= kMaxQueuedKeys) m_Keys.pop_front();
            m_Keys.push_back(key);
            return;
        }
        case SDL_MOUSEMOTION:
            // Movement is summed until TakeMouse: steps of 3 and -1 are handed over as 2. The
            // position simply takes the latest value.
            m_Mouse.moveX += event.motion.xrel;
            m_Mouse.moveY += event.motion.yrel;
            m_Mouse.x = event.motion.x;
            m_Mouse.y = event.motion.y;
            m_ui32MouseWindow = event.motion.windowID;
            // Motion reaches the window under the cursor (or the one holding it).
            m_bMouseLeft = false;
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int number = MouseButtonNumber(event.button.button);
            if (number < 0) return;
            uint8_t bit = static_cast<uint8_t>(1u << number);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                // Pressed keeps the bit even after a release, so a click that starts and ends
                // between two TakeMouse calls is still seen; held shows only the present state.
                m_Mouse.pressed |= bit;
                m_Mouse.held |= bit;
            } else {
                m_Mouse.held &= static_cast<uint8_t>(~bit);
            }
            return;
        }
        case SDL_MOUSEWHEEL: {
            int32_t notches = event.wheel.y;
            // SDL marks the wheel as flipped when the system reverses scrolling; negating makes
            // the sign follow the normal direction again.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            m_Mouse.wheel += notches;
            return;
        }
        default: return;
    }
}

}  // namespace platform
