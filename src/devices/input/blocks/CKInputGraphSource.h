#pragma once
// What the input-block graph reads from outside: the action states of the game manager's
// action map, the direction commands, prompt glyphs and the first mouse's cursor. The game
// manager lives above this library, so it hands the service an implementation of this
// face; without one the graph reads every action as released and sees no pointer.
#include <cstdint>

class CKInputGraphSource {
public:
    // The low byte of an action that does not exist.
    static constexpr uint32_t kNoAction = 255;
    static constexpr uint16_t kUnknownGlyph = 63;  // "?"

    virtual ~CKInputGraphSource() = default;

    // Direction commands 0-7 (left, right, up, down of the first stick, then of the
    // second) give actions 10 to 17; anything else has no action.
    virtual uint32_t GetActionForCommand(int32_t a_i32Command) {
        return a_i32Command >= 0 && a_i32Command < 8 ? 10u + static_cast<uint32_t>(a_i32Command) : kNoAction;
    }
    // State byte of an action of a player (0 released, 255 fully pressed).
    virtual uint8_t IsActionDown(uint32_t, int) { return 0; }
    virtual float GetActionValue(uint32_t, int) { return 0.0f; }
    virtual int32_t GetActionsPerPlayer() { return 44; }
    // Glyph of the control bound to the action in the player's block of the game manager's
    // map; kUnknownGlyph when there is no map or no control.
    virtual uint16_t GetActionGlyph(int, int32_t) { return kUnknownGlyph; }
    // The first mouse's cursor (x 0..1 left to right, y 1..0 top to bottom; -1 outside the
    // window). False when there is no mouse.
    virtual bool GetPointerPosition(float* a_pX, float* a_pY) {
        *a_pX = *a_pY = -1.0f;
        return false;
    }

    // A command's state byte: 0 when the command has no action.
    uint8_t GetCommandState(int32_t a_i32Command, int a_iPlayer) {
        const uint32_t ui32Action = GetActionForCommand(a_i32Command);
        return (ui32Action & 0xFF) == kNoAction ? 0 : IsActionDown(ui32Action, a_iPlayer);
    }
    // A forbidden or foreign action counts as pressed above half strength or with any
    // analogue value.
    bool IsActionPressed(int32_t a_i32Action, int a_iPlayer) {
        const uint32_t ui32Action = static_cast<uint32_t>(a_i32Action);
        return IsActionDown(ui32Action, a_iPlayer) > 127 || GetActionValue(ui32Action, a_iPlayer) > 0.0f;
    }
};
