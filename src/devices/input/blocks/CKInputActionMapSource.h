#pragma once
// The graph's default source of action states: the game manager's action map
// ("IKCommonGameManager", action group 0) and the first mouse of the directory's input
// manager. Action a of player p is command a + 44 p; the two actions past 43 of each
// player follow the blocks of both players. Without the manager or the map every action
// reads as released.
#include "devices/input/blocks/CKInputGraphSource.h"

class CKActionMap;

class CKInputActionMapSource : public CKInputGraphSource {
public:
    static constexpr const char* kMapName = "IKCommonGameManager";
    static constexpr int32_t kActionsPerPlayer = 44;
    static constexpr int32_t kMaxPlayers = 2;

    uint8_t IsActionDown(uint32_t a_ui32Action, int a_iPlayer) override;
    float GetActionValue(uint32_t a_ui32Action, int a_iPlayer) override;
    int32_t GetActionsPerPlayer() override { return kActionsPerPlayer; }
    bool GetPointerPosition(float* a_pX, float* a_pY) override;

    // The map command of a player's action.
    static uint32_t CommandOf(uint32_t a_ui32Action, int a_iPlayer);

private:
    static CKActionMap* GetMap();
};
