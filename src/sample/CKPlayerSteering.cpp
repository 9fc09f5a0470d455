/*
 * Turns the action map's command states into a ground offset, a switch flag and a timed rumble.
 * Each Update looks the map up afresh, so no map pointer is held between frames. The offset builds
 * up over frames until Reset or SetOffset replaces it, and the last rumble state is kept to tell a
 * new press from a held one.
 */
#include "sample/CKPlayerSteering.h"

#include <algorithm>

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"

CKActionMap* CKPlayerSteering::FindMap() {
    static const uint32_t s_ui32Hash = HashString(kActionMap);
    auto* pInput = dynamic_cast<CKInput*>(CKYellowPages::GetInput());
    const int32_t i32Map = pInput ? pInput->FindActionMapByHash(s_ui32Hash) : -1;
    return i32Map >= 0 ? pInput->GetActionMap(uint32_t(i32Map), 0) : nullptr;
}

void CKPlayerSteering::Reset() {
    m_Offset = CVector3{0.0f, 0.0f, 0.0f};
    m_ui8LastRumble = 0;
    m_bSwitch = false;
}

bool CKPlayerSteering::Update(float a_fDelta) {
    CKActionMap* pMap = FindMap();
    // Cleared before the map is tested, so a frame without a map does not keep the previous
    // frame's switch.
    m_bSwitch = false;
    if (!pMap) return false;
    m_bSwitch = pMap->GetCommandState(CMD_SWITCH_LEADER) != 0;
    // Opposite commands cancel: 255 against 0 gives 1, 0 against 255 gives -1, and 255 against 255
    // gives 0.
    auto axis = [pMap](uint32_t a_ui32Plus, uint32_t a_ui32Minus) {
        return (float(pMap->GetCommandState(a_ui32Plus)) - float(pMap->GetCommandState(a_ui32Minus))) / 255.0f;
    };
    // Up the screen at the start is toward -z.
    const float fX = axis(CMD_RIGHT, CMD_LEFT), fZ = axis(CMD_DOWN, CMD_UP);
    const uint8_t ui8Rumble = pMap->GetCommandState(CMD_RUMBLE);
    // Only the change from zero to non-zero starts a rumble; holding the command does not start it
    // again.
    if (ui8Rumble && !m_ui8LastRumble) {
        auto* pInput = dynamic_cast<CKInput*>(CKYellowPages::GetInput());
        // Both motors of player 0's pad, as one owner's two keys.
        if (pInput && pInput->StartTimedVibration(this, 0, 0, 0, kRumbleLow, kRumbleSeconds) &&
            pInput->StartTimedVibration(this, 1, 0, 1, kRumbleHigh, kRumbleSeconds))
            ++m_ui32Rumbles;
    }
    m_ui8LastRumble = ui8Rumble;
    if (fX == 0.0f && fZ == 0.0f) return false;
    // Each axis is clamped by itself, so the reach is a square: 19.9 + 1 * 8 * 0.05 = 20.3 is held
    // at 20.
    m_Offset.x = std::clamp(m_Offset.x + fX * kSpeed * a_fDelta, -kReach, kReach);
    m_Offset.z = std::clamp(m_Offset.z + fZ * kSpeed * a_fDelta, -kReach, kReach);
    return true;
}
