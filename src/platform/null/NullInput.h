#pragma once
// The input twin for tests: the test attaches pads, sets their controls, moves the mouse
// and presses keys; the engine reads them as from the real back end, and the test reads
// back the rumble the engine asked for.
#include <deque>
#include <vector>

#include "platform/Input.h"

namespace platform {

class NullInput : public Input {
public:
    struct RumbleRequest {
        int32_t slot = 0;
        uint16_t low = 0;
        uint16_t high = 0;
        uint32_t durationMs = 0;
        bool operator==(const RumbleRequest&) const = default;
    };

    bool Open() override;
    void Close() override { m_bOpen = false; }
    bool GetPad(int32_t slot, PadState* out) override;
    uint32_t PadChanges() override { return m_ui32PadChanges; }
    bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) override;
    bool HasFocus() override { return m_bFocus; }
    void TakeMouse(MouseState* out) override;
    bool TakeKey(KeyEvent* out) override;

    // The test's side. Attach puts a pad into the first free slot (-1 when all are taken)
    // and answers the slot; Detach empties a slot.
    int32_t Attach(PadLayout layout, const char* name = "Null pad", bool canRumble = true);
    void Detach(int32_t slot);
    void SetAxis(int32_t slot, EPadAxis axis, int16_t value);
    void SetButton(int32_t slot, EPadButton button, bool pressed);
    void MoveMouse(int32_t dx, int32_t dy);
    void SetCursor(bool inside, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);
    void TurnWheel(int32_t notches);
    void SetMouseButton(int32_t button, bool down);
    // A key as the real back end reports it: scan code and extended bit in the flags.
    void PushKey(uint32_t virtualKey, bool down, uint8_t scanCode = 0, bool extended = false);
    void Reset();

    bool m_bOpen = false;
    bool m_bPadsAvailable = true;  // what Open answers
    bool m_bFocus = true;
    PadState m_aPads[kPadSlots];
    bool m_abCanRumble[kPadSlots] = {};
    uint32_t m_ui32PadChanges = 0;
    uint32_t m_ui32Attachments = 0;
    MouseState m_Mouse;
    std::deque<KeyEvent> m_Keys;
    std::vector<RumbleRequest> m_Rumbles;  // every request that reached a pad
};

}  // namespace platform
