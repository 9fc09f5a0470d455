// The pad of a self-led hero: actions, stick, speed class, wanted direction and speed.
#include <algorithm>
#include <cmath>

#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKInputNode.h"
#include "gameplay/AngleHelpers.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

// The camera service's far view plane faces along the view.
constexpr int32_t kFarViewPlane = 1;

}  // namespace

// Puts the pad state at rest but leaves the wanted speed and direction as they were. Status bit 17
// survives only if the caller asks for it.
void CKHkY6HeroBase::ClearPadInput(bool a_bKeepStatus17) {
    // The table's length comes from the group, so without a group its bytes cannot be counted and
    // stay as they are.
    if (m_pui8PadActions && m_pGroup) std::fill_n(m_pui8PadActions, m_pGroup->GetPadActionCount(), uint8_t(0));
    m_i16StickX = m_i16StickY = 0;
    m_RawStick = m_StickDirection = {0.0f, 0.0f, 0.0f};
    m_ui8StickMagnitude = 0;
    m_ui8PadSpeedClass = 0;
    m_afAnalogValues[0] = m_afAnalogValues[1] = 0.0f;
    SetFlag(STATUS, 29, false);
    SetFlag(HOLD, 20, false);
    SetFlag(HOLD, 21, false);
    SetFlag(EXTRA, 21, false);
    SetFlag(EXTRA, 20, false);
    if (!a_bKeepStatus17) SetFlag(STATUS, 17, false);
}

// The two outputs are written only on success, so a caller must not read them after false.
bool CKHkY6Hero::GetCameraAxes(CVector3* a_pPosition, CVector3* a_pForward) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    if (!pCamera) return false;
    const CVector3* pPosition = pCamera->GetCameraPosition();
    float fDistance = 0.0f;
    CVector3 forward{0.0f, 0.0f, 0.0f};
    if (!pPosition || !pCamera->GetViewPlane(kFarViewPlane, &forward, &fDistance)) return false;
    const float fLength = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    // Written as a negated test so that a NaN length is refused as well as zero.
    if (!(fLength > 0.0f)) return false;
    *a_pPosition = *pPosition;
    *a_pForward = {forward.x / fLength, forward.y / fLength, forward.z / fLength};
    return true;
}

// Tries the camera's control direction, then its view axis, then world +Z, so the caller gets a
// direction to turn even without a camera service or when the view has no horizontal part.
CVector3 CKHkY6Hero::CameraControlDirection() {
    CVector3 forward, flat{0.0f, 0.0f, 1.0f};
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    if (pCamera && pCamera->GetControlDirection(&forward) && TryNormalizeXZ(forward, &flat)) return flat;
    // A camera service that keeps no control direction: the view's own forward axis.
    CVector3 position;
    if (GetCameraAxes(&position, &forward) && TryNormalizeXZ(forward, &flat)) return flat;
    return {0.0f, 0.0f, 1.0f};
}

// Takes a logical input, which the group maps to a table index; PadActionByIndex skips that
// mapping. An index past the table reads as not pressed.
uint8_t CKHkY6Hero::PadAction(uint8_t a_ui8LogicalInput) const {
    if (!m_pGroup || !m_pui8PadActions) return 0;
    const uint8_t ui8Action = m_pGroup->GetActionIndex(a_ui8LogicalInput);
    return ui8Action < m_pGroup->GetPadActionCount() ? m_pui8PadActions[ui8Action] : 0;
}

void CKHkY6Hero::ReadPadInput() {
    // Status bit 6 allows one read until it is cleared again. A second read would compare the use
    // input with itself and wipe the release found by the first.
    if (TestFlag(STATUS, 6)) return;
    if (!m_pGroup || m_pGroup->IsInputFrozen()) {
        // UpdateStick still runs after this; it finds only zero actions and so works out the speed
        // of a resting stick.
        ClearPadInput(false);
    } else {
        CKInputGraphSource* pSource = CKInputNode::GetSource();
        const int iController = m_ui8Controller;
        const uint8_t ui8Pad = m_pGroup->GetPadActionCount();
        const uint8_t ui8Digital = std::min(m_pGroup->GetDigitalActionCount(), ui8Pad);
        // The analog actions get what the digital ones leave of the table: with 12 entries, 10
        // digital and 4 analog, only 2 analog ones are read, so the second loop cannot write past
        // the end.
        const uint8_t ui8Analog = std::min<uint8_t>(m_pGroup->GetAnalogActionCount(), ui8Pad - ui8Digital);
        for (uint8_t i = 0; m_pui8PadActions && i < ui8Digital; ++i)
            m_pui8PadActions[i] = pSource->IsActionDown(i, iController);
        m_afAnalogValues[0] = pSource->GetActionValue(m_pGroup->GetActionIndex(INPUT_JUMP), iController);
        const float fUse = pSource->GetActionValue(m_pGroup->GetActionIndex(INPUT_USE), iController);
        if (TestFlag(STATUS, 19)) {
            // Latched: the use input holds option bit 30 and never counts a release.
            SetFlag(OPTION, 30, fUse != 0.0f || PadAction(INPUT_USE) != 0);
            SetFlag(STATUS, 29, false);
        } else {
            // A release counts only when the press was not taken by a use already.
            SetFlag(STATUS, 29, !TestFlag(OPTION, 30) && m_afAnalogValues[1] != 0.0f && fUse == 0.0f);
            // Dropped only after the release test above, so the release that ends a taken press is
            // still ignored. The values 1 then 0 set status bit 29 if option bit 30 was clear;
            // otherwise they only clear bit 30.
            if (fUse == 0.0f) SetFlag(OPTION, 30, false);
        }
        // Kept for the next read's release test. ClearPadInput zeroes it, so a press cut off by
        // frozen input does not count as released afterwards.
        m_afAnalogValues[1] = fUse;
        for (uint8_t j = 0; m_pui8PadActions && j < ui8Analog; ++j)
            m_pui8PadActions[ui8Digital + j] = pSource->IsActionDown(ui8Digital + j, iController);
    }
    UpdateStick();
    SetFlag(STATUS, 6, true);
}

void CKHkY6Hero::ReadPadSpecific() {
    const bool bAction6 = PadActionByIndex(6) != 0;
    // A new press of the bump button drops a bump still waiting.
    if (bAction6 && !TestCombatFlag(COMBAT_ACTION6)) SetCombatFlag(COMBAT_BUMP_PENDING, false);
    SetCombatFlag(COMBAT_ACTION4, PadActionByIndex(4) != 0);
    SetCombatFlag(COMBAT_SWITCH, IsSwitchButtonPressed());
    // Must follow the test for a new press above, which needs this flag as the previous read left
    // it.
    SetCombatFlag(COMBAT_ACTION6, bAction6);
    SetCombatFlag(COMBAT_ACTION9, PadActionByIndex(9) != 0);
    SetCombatFlag(COMBAT_ACTION7, PadActionByIndex(7) != 0);

    const bool bFrozen = !m_pGroup || m_pGroup->IsInputFrozen();
    // The blocks are asked directly and not through the action table, so clearing the table does
    // not silence them and frozen input has to be tested here.
    SetCombatFlag2(COMBAT2_BLOCK_A, !bFrozen && m_pInputBlockA && m_pInputBlockA->IsPressed());
    SetCombatFlag2(COMBAT2_BLOCK_B, !bFrozen && m_pInputBlockB && m_pInputBlockB->IsPressed());

    CKInputGraphSource* pSource = CKInputNode::GetSource();
    const int iController = m_ui8Controller;
    auto down = [&](uint32_t a_ui32Action) { return pSource->IsActionDown(a_ui32Action, iController) != 0 ? 1 : 0; };
    // Each action gives 0 or 1, so an axis is -1, 0 or 1, and both directions held together cancel
    // out.
    m_i16AimStickX = static_cast<int16_t>(down(14) - down(15));
    m_i16AimStickY = static_cast<int16_t>(down(16) - down(17));

    if (bFrozen) {
        m_fAnalogValue6 = m_fAimStickMagnitude = m_fAnalogValue9 = m_fPreviousAnalogValue9 = 0.0f;
    } else {
        m_fAnalogValue6 = pSource->GetActionValue(6, iController);
        m_fAimStickMagnitude = pSource->GetActionValue(7, iController);
        // Saved before the new value overwrites it. Frozen input zeroes both, so the next live
        // read compares against zero.
        m_fPreviousAnalogValue9 = m_fAnalogValue9;
        m_fAnalogValue9 = pSource->GetActionValue(9, iController);
    }
}

uint8_t CKHkY6Hero::PadActionByIndex(uint8_t a_ui8Action) const {
    return m_pGroup && m_pui8PadActions && a_ui8Action < m_pGroup->GetPadActionCount() ? m_pui8PadActions[a_ui8Action]
                                                                                        : 0;
}

// Works in a fixed order: stick, magnitude, speed class, wanted speed, direction. Each step uses
// the one before, and the class may still zero the stick before the direction is taken from it.
void CKHkY6Hero::UpdateStick() {
    ReadPadSpecific();
    m_i16StickX = static_cast<int16_t>(PadAction(INPUT_RIGHT) - PadAction(INPUT_LEFT));
    m_i16StickY = static_cast<int16_t>(PadAction(INPUT_FORWARD) - PadAction(INPUT_BACKWARD));
    m_RawStick = {float(m_i16StickX), 0.0f, float(m_i16StickY)};
    m_ui8StickMagnitude = 0;
    if (m_i16StickX != 0 || m_i16StickY != 0) {
        const float fLength = std::sqrt(m_RawStick.x * m_RawStick.x + m_RawStick.z * m_RawStick.z);
        // The cap keeps the cast within a byte: 255 on both axes has length 360 and becomes 255.
        // The fraction is cut, so 1 on both axes (1.41) gives 1.
        m_ui8StickMagnitude = static_cast<uint8_t>(std::min(fLength, 255.0f));
        m_RawStick = {m_RawStick.x / fLength, 0.0f, m_RawStick.z / fLength};
    }

    // The last class the stick reaches wins.
    m_ui8PadSpeedClass = 0;
    const uint8_t ui8Classes = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    for (uint8_t i = 0; i < ui8Classes; ++i) {
        const CKHeroSpeedClass& c = m_pSpeedClasses[i];
        if (c.m_ui8EnabledCopy && !c.m_ui8Disabled && m_ui8StickMagnitude >= c.m_ui8MinStick) m_ui8PadSpeedClass = i;
    }
    // Class 0 is the stick's dead range unless a small stick is kept.
    if (m_ui8PadSpeedClass == 0 && !TestFlag(CONTROL, 5)) m_RawStick = {0.0f, 0.0f, 0.0f};

    // While hold bit 3 is set, the wanted speed and direction keep their values; the stick
    // direction is still updated.
    const bool bSteered = TestFlag(HOLD, 3);
    if (!bSteered) {
        const int32_t i32Slope = std::clamp(m_i32SlopeClass, 0, 2);
        // With no classes the index 0 fails this test, and the wanted speed is 0.
        m_fWantedSpeed = m_ui8PadSpeedClass < ui8Classes ? m_pSpeedClasses[m_ui8PadSpeedClass].m_afSlopeSpeeds[i32Slope]
                                                         : 0.0f;
        // The bonus is a percentage for heroes that are not the leader: a tuning byte of 10 turns
        // speed 5 into 5.5.
        if (m_pGroup && m_pGroup->m_ui8LeaderIndex != m_ui8HeroIndex)
            m_fWantedSpeed *= 1.0f + m_Tuning.Byte(FOLLOWER_SPEED_BONUS) * 0.01f;
    }

    m_StickDirection = {0.0f, 0.0f, 0.0f};
    if (m_RawStick.x != 0.0f || m_RawStick.z != 0.0f) {
        // The stick's forward is the camera's control direction.
        m_StickDirection = CameraControlDirection();
        // The stick's angle from +Z is added to the camera's direction, so a stick pushed straight
        // forward leaves that direction unturned.
        RotateAboutVertical(&m_StickDirection, HeadingDelta(&CVector3::ZAxis, &m_RawStick));
    }
    // A stick at rest keeps the last wanted direction; the facing is used only when there has been
    // none.
    if (!bSteered) {
        if (m_StickDirection.x != 0.0f || m_StickDirection.z != 0.0f)
            m_WantedDirection = m_StickDirection;
        else if (m_WantedDirection.x == 0.0f && m_WantedDirection.y == 0.0f && m_WantedDirection.z == 0.0f)
            m_WantedDirection = m_Facing;
    }

    SetFlag(HOLD, 20, PadAction(INPUT_JUMP) != 0);
    // While status bit 19 latches the use input, ReadPadInput reports it through option bit 30
    // instead.
    SetFlag(HOLD, 21, PadAction(INPUT_USE) != 0 && !TestFlag(STATUS, 19));
    SetFlag(EXTRA, 21, PadAction(INPUT_EXTRA) != 0);
    SetFlag(EXTRA, 20, IsSwitchButtonPressed());
    SetFlag(STATUS, 17, PadAction(INPUT_STATUS) != 0 && !TestFlag(HOLD, 16));
}
