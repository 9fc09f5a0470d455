/*
 * Stands in for input hardware: a test writes pad, mouse and key state through one set of methods,
 * and the engine reads it through the Input interface. Pad state is read as it stands, mouse
 * movement adds up until taken, and keys wait in a queue in the order they were pushed. Nothing
 * here locks, so both sides must run on one thread or take turns.
 */
#include "platform/null/NullInput.h"

#include <cstring>

namespace platform {

namespace {
bool IsSlot(int32_t slot) { return slot >= 0 && slot < kPadSlots; }
}  // namespace

bool NullInput::Open() {
    // The open flag is set even when the answer is false for want of pads.
    m_bOpen = true;
    return m_bPadsAvailable;
}

bool NullInput::GetPad(int32_t slot, PadState* out) {
    *out = IsSlot(slot) ? m_aPads[slot] : PadState();
    return out->attached;
}

bool NullInput::Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) {
    // Refused requests are not recorded, so m_Rumbles holds only those for an attached pad that
    // can rumble.
    if (!IsSlot(slot) || !m_aPads[slot].attached || !m_abCanRumble[slot]) return false;
    m_Rumbles.push_back({slot, low, high, durationMs});
    return true;
}

void NullInput::TakeMouse(MouseState* out) {
    *out = m_Mouse;
    // Movement, wheel and presses are handed out once: moves of 3 and 4 read as 7, then as 0. Held
    // buttons and the cursor position stay.
    m_Mouse.moveX = m_Mouse.moveY = m_Mouse.wheel = 0;
    m_Mouse.pressed = 0;
}

bool NullInput::TakeKey(KeyEvent* out) {
    if (m_Keys.empty()) return false;
    *out = m_Keys.front();
    m_Keys.pop_front();
    return true;
}

int32_t NullInput::Attach(PadLayout layout, const char* name, bool canRumble) {
    for (int32_t slot = 0; slot < kPadSlots; ++slot) {
        if (m_aPads[slot].attached) continue;
        PadState& pad = m_aPads[slot];
        // Starts from a blank pad, so controls set on the empty slot before this are lost; set
        // them after attaching.
        pad = PadState();
        pad.attached = true;
        pad.layout = layout;
        // The number grows with each attachment, so a new pad in a reused slot can be told from
        // the one before.
        pad.attachment = ++m_ui32Attachments;
        pad.guid[0] = static_cast<uint8_t>(layout) + 1;
        std::strncpy(pad.name, name ? name : "", kPadNameSize - 1);
        m_abCanRumble[slot] = canRumble;
        ++m_ui32PadChanges;
        return slot;
    }
    return -1;
}

void NullInput::Detach(int32_t slot) {
    if (!IsSlot(slot) || !m_aPads[slot].attached) return;
    m_aPads[slot] = PadState();
    ++m_ui32PadChanges;
}

void NullInput::SetAxis(int32_t slot, EPadAxis axis, int16_t value) {
    if (IsSlot(slot) && axis < PAD_AXIS_COUNT) m_aPads[slot].axes[axis] = value;
}

void NullInput::SetButton(int32_t slot, EPadButton button, bool pressed) {
    if (!IsSlot(slot) || button >= PAD_BUTTON_COUNT) return;
    if (pressed)
        m_aPads[slot].buttons |= 1u << button;
    else
        m_aPads[slot].buttons &= ~(1u << button);
}

void NullInput::MoveMouse(int32_t dx, int32_t dy) {
    m_Mouse.moveX += dx;
    m_Mouse.moveY += dy;
}

void NullInput::SetCursor(bool inside, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) {
    m_Mouse.inside = inside;
    m_Mouse.x = x;
    m_Mouse.y = y;
    m_Mouse.clientWidth = clientWidth;
    m_Mouse.clientHeight = clientHeight;
}

void NullInput::TurnWheel(int32_t notches) { m_Mouse.wheel += notches; }

void NullInput::SetMouseButton(int32_t button, bool down) {
    if (button < 0 || button >= kMouseButtons) return;
    uint8_t bit = static_cast<uint8_t>(1u << button);
    if (down) {
        // A release clears only held, so a click that begins and ends between two TakeMouse calls
        // still shows up in pressed.
        m_Mouse.pressed |= bit;
        m_Mouse.held |= bit;
    } else {
        m_Mouse.held &= static_cast<uint8_t>(~bit);
    }
}

void NullInput::PushKey(uint32_t virtualKey, bool down, uint8_t scanCode, bool extended) {
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.down = down;
    key.flags = 1u | (uint32_t(scanCode) << kKeyScanShift);
    if (extended) key.flags |= kKeyExtended;
    // A release carries both bits and a press neither, so each press pushed here looks like a
    // first one.
    if (!down) key.flags |= kKeyWasDown | kKeyReleased;
    m_Keys.push_back(key);
}

// Also drops waiting keys and recorded rumbles, and starts the pad change and attachment counters
// from zero.
void NullInput::Reset() { *this = NullInput(); }

}  // namespace platform
