#pragma once
// The player's hand on the interim game: the four steering commands of the game manager's
// action map move the camera target across the ground (the camera follows it), and the
// rumble command shakes the first pad. Command numbers follow the game's mapping data.
#include <cstdint>

#include "core/math/CVector3.h"

class CKActionMap;

class CKPlayerSteering {
public:
    // Command 0 is the game manager's pause.
    enum ECommand : uint32_t { CMD_UP = 1, CMD_DOWN, CMD_LEFT, CMD_RIGHT, CMD_RUMBLE, CMD_SWITCH_LEADER = 8 };
    static constexpr const char* kActionMap = "IKCommonGameManager";
    static constexpr float kSpeed = 8.0f;  // units a second at full deflection
    // How far the target may wander from the arena's centre.
    static constexpr float kReach = 20.0f;
    // The rumble: both motors for this long.
    static constexpr float kRumbleSeconds = 0.4f;
    static constexpr uint8_t kRumbleLow = 180, kRumbleHigh = 120;

    // Reads the commands of this frame; answers whether the player steered.
    bool Update(float a_fDelta);
    void Reset();

    const CVector3& GetOffset() const { return m_Offset; }
    // Steering goes on from there (a new leader's place).
    void SetOffset(const CVector3& a_Offset) { m_Offset = a_Offset; }
    // The switch of the lead was pressed this frame.
    bool IsSwitchPressed() const { return m_bSwitch; }
    uint32_t GetRumblesStarted() const { return m_ui32Rumbles; }

private:
    CKActionMap* FindMap();

    CVector3 m_Offset{0.0f, 0.0f, 0.0f};
    uint32_t m_ui32Rumbles = 0;
    uint8_t m_ui8LastRumble = 0;
    bool m_bSwitch = false;
};
