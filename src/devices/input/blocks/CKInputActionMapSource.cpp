/*
 * Answers the input graph's questions about actions and pointer from the live input manager. Each
 * query looks the map up again by its name's hash, so a map that appears later is found.
 */
#include "devices/input/blocks/CKInputActionMapSource.h"

#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputMouseBase.h"

// Action 5 of player 1 is command 49. Actions from 44 up start behind both blocks of 44, two to a
// player: action 44 is command 88 for player 0 and 90 for player 1.
uint32_t CKInputActionMapSource::CommandOf(uint32_t a_ui32Action, int a_iPlayer) {
    const uint32_t ui32Player = static_cast<uint32_t>(a_iPlayer);
    if (a_ui32Action < static_cast<uint32_t>(kActionsPerPlayer)) return a_ui32Action + kActionsPerPlayer * ui32Player;
    return a_ui32Action + kActionsPerPlayer * kMaxPlayers + 2 * ui32Player - kActionsPerPlayer;
}

CKActionMap* CKInputActionMapSource::GetMap() {
    static const uint32_t s_ui32Hash = HashString(kMapName);
    CKInput* pInput = CKInput::Get();
    if (!pInput) return nullptr;
    const int32_t i32Map = pInput->FindActionMapByHash(s_ui32Hash);
    return i32Map < 0 ? nullptr : pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0);
}

uint8_t CKInputActionMapSource::IsActionDown(uint32_t a_ui32Action, int a_iPlayer) {
    CKActionMap* pMap = GetMap();
    return pMap ? pMap->GetCommandState(CommandOf(a_ui32Action, a_iPlayer)) : 0;
}

float CKInputActionMapSource::GetActionValue(uint32_t a_ui32Action, int a_iPlayer) {
    CKActionMap* pMap = GetMap();
    return pMap ? pMap->GetCommandHoldTime(CommandOf(a_ui32Action, a_iPlayer)) : 0.0f;
}

bool CKInputActionMapSource::GetPointerPosition(float* a_pX, float* a_pY) {
    CKInput* pInput = CKInput::Get();
    CKInputMouseBase* pMouse = pInput ? pInput->GetMouse(0) : nullptr;
    // The outputs are written from the mouse only when there is one; otherwise the base class
    // decides.
    if (!pMouse) return CKInputGraphSource::GetPointerPosition(a_pX, a_pY);
    *a_pX = pMouse->m_fCursorX;
    *a_pY = pMouse->m_fCursorY;
    return true;
}
