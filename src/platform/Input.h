#pragma once
// Game pads, mouse and keyboard, read by the engine once per frame. The back end gathers
// what the machine reports between two frames (the real one from the window's event
// pump) and hands it out when asked; it never calls into the engine.
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr int32_t kPadSlots = 4;

// Which button glyphs a pad's face matches.
enum class PadLayout : uint8_t {
    Standard = 0,  // a generic pad
    Xbox = 1,      // the alternative layout: a pad of the Xbox family
};

// The axes of a pad, raw. Sticks run -32768..32767 with x positive to the right and y
// positive DOWN (toward the player); triggers run 0..32767.
enum EPadAxis : uint8_t {
    PAD_AXIS_LEFT_X = 0,
    PAD_AXIS_LEFT_Y,
    PAD_AXIS_RIGHT_X,
    PAD_AXIS_RIGHT_Y,
    PAD_AXIS_LEFT_TRIGGER,
    PAD_AXIS_RIGHT_TRIGGER,
    PAD_AXIS_COUNT
};

// Bit numbers in PadState::buttons. A, B, X and Y are the face buttons by position:
// A bottom, B right, X left, Y top.
enum EPadButton : uint8_t {
    PAD_BUTTON_A = 0,
    PAD_BUTTON_B,
    PAD_BUTTON_X,
    PAD_BUTTON_Y,
    PAD_BUTTON_BACK,
    PAD_BUTTON_GUIDE,
    PAD_BUTTON_START,
    PAD_BUTTON_LEFT_STICK,
    PAD_BUTTON_RIGHT_STICK,
    PAD_BUTTON_LEFT_SHOULDER,
    PAD_BUTTON_RIGHT_SHOULDER,
    PAD_BUTTON_DPAD_UP,
    PAD_BUTTON_DPAD_DOWN,
    PAD_BUTTON_DPAD_LEFT,
    PAD_BUTTON_DPAD_RIGHT,
    PAD_BUTTON_COUNT
};

inline constexpr size_t kPadNameSize = 64;

// One pad slot as it stands now.
struct PadState {
    bool attached = false;
    PadLayout layout = PadLayout::Standard;
    // Changes every time a controller lands in the slot (0 while none ever did), so a pad
    // pulled and put back between two reads is still seen as a new one.
    uint32_t attachment = 0;
    // The controller's model: the same for two pads of one model, kept in profiles.
    uint8_t guid[16] = {};
    char name[kPadNameSize] = {};  // zero-terminated
    int16_t axes[PAD_AXIS_COUNT] = {};
    uint32_t buttons = 0;  // bit EPadButton set while pressed

    bool Pressed(EPadButton button) const { return (buttons >> button) & 1u; }
};

// Mouse buttons by number: 0 left, 1 right, 2 middle, 3 to 7 the others.
inline constexpr int32_t kMouseButtons = 8;

// What the mouse did since the last TakeMouse, and where it is.
struct MouseState {
    int32_t moveX = 0;  // relative motion, positive right
    int32_t moveY = 0;  // positive down
    int32_t wheel = 0;  // notches, positive away from the user
    uint8_t pressed = 0;  // bit n: button n went down at least once
    uint8_t held = 0;     // bit n: button n is down now
    // The cursor in the window's client area, in pixels from the top left, and that
    // area's size; inside is false when the cursor is elsewhere (x and y are then stale).
    bool inside = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
};

// Key-message flag bits, as the window procedure's key messages carry them.
inline constexpr uint32_t kKeyRepeatMask = 0xFFFFu;  // repeat count: 1
inline constexpr uint32_t kKeyScanShift = 16;        // bits 16-23: scan code
inline constexpr uint32_t kKeyExtended = 1u << 24;   // a key of the extended block
inline constexpr uint32_t kKeyAltHeld = 1u << 29;
inline constexpr uint32_t kKeyWasDown = 1u << 30;  // a repeat, or a release
inline constexpr uint32_t kKeyReleased = 1u << 31;

struct KeyEvent {
    uint32_t virtualKey = 0;  // EVirtualKey; left and right modifiers told apart
    uint32_t flags = 0;       // the kKey* bits
    bool down = false;

    uint32_t ScanCode() const { return (flags >> kKeyScanShift) & 0xFFu; }
    bool Extended() const { return (flags & kKeyExtended) != 0; }
};

class Input {
public:
    virtual ~Input() = default;

    // Starts reading the devices: pads present now land in slots at once. False when
    // pads cannot be read here (mouse and keyboard still are). Close lets them go.
    virtual bool Open() = 0;
    virtual void Close() = 0;

    // Slot 0..kPadSlots-1; false (and *out empty) when no pad is in it.
    virtual bool GetPad(int32_t slot, PadState* out) = 0;
    // How many times a pad arrived or left since Open.
    virtual uint32_t PadChanges() = 0;
    // Drives the slot's two motors (0..65535, low and high frequency) for durationMs, or
    // stops them with 0, 0. False when the slot is empty or the pad cannot rumble.
    virtual bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) = 0;

    // True while one of the program's windows has the keyboard focus.
    virtual bool HasFocus() = 0;
    // What the mouse did since the last call; the relative values start again from 0.
    virtual void TakeMouse(MouseState* out) = 0;
    // The next key press or release, in arrival order; false when none waits.
    virtual bool TakeKey(KeyEvent* out) = 0;
};

}  // namespace platform
