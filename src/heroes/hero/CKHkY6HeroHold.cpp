// The hold: an object (a mechanism, a device, the game manager) takes a hero, replaces
// its animation, placement or steering for a while and releases it.
#include <initializer_list>

#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"

bool CKHkY6Hero::BeginHold(CKObject* a_pHolder, EHoldMode a_eMode) {
    if (!a_pHolder || !CanBeHeldBy(a_pHolder, static_cast<uint8_t>(a_eMode))) return false;
    // The previous holder learns that the hero has gone before the new one is stored.
    NotifyHolderOfRelease();
    m_pHolder = a_pHolder;
    m_ui32HoldMode = a_eMode;
    SetFlag(HOLD, 0, true);
    SetFlag(OPTION, 17, false);
    OnHoldBegin();
    return true;
}

void CKHkY6Hero::EndHold() {
    if (!IsHeld()) return;
    // A placed hero is put back at its attach hot spot where it stands.
    SetAnimationDrivenByHolder(false);
    SetPlacedByHolder(false, nullptr, nullptr);
    SetSteeredByHolder(false);
    SetExtraBit26(false);
    for (uint32_t ui32Bit : {0u, 1u, 21u, 3u, 15u, 28u}) SetFlag(OPTION, ui32Bit, false);
    for (uint32_t ui32Bit : {22u, 29u}) SetFlag(HOLD, ui32Bit, false);
    for (uint32_t ui32Bit : {7u, 8u, 14u, 15u, 20u}) SetFlag(STATUS, ui32Bit, false);
    SetFlag(EXTRA, 12, false);
    SetCollisionOff(false);
    SetFlag(OPTION, 6, false);
    m_fProbeRadius = GetRadius();
    OnHoldEnd();
    m_pHolder = nullptr;
    m_ui32HoldMode = 0;
    SetFlag(HOLD, 0, false);
}

void CKHkY6Hero::SetAnimationDrivenByHolder(bool a_bOn) { SetHeldFlag(HOLD, 1, a_bOn); }

void CKHkY6Hero::SetPlacedByHolder(bool a_bOn, const CVector3* a_pPosition, const CVector3* a_pDirection) {
    if (!IsHeld()) return;
    const bool bPlaced = TestFlag(HOLD, 2);
    if (a_bOn) {
        // The holder places the hero where it wants: a pending catch-up is dropped.
        if (!bPlaced && TestFlag(HOLD, 19)) {
            m_CatchUpOffset = {0.0f, 0.0f, 0.0f};
            SetFlag(HOLD, 19, false);
        }
        NotifyCameraJump(false);
    } else if (bPlaced) {
        RegroundFromHotSpot(a_pPosition, a_pDirection);
    }
    SetFlag(HOLD, 2, a_bOn);
}

void CKHkY6Hero::SetSteeredByHolder(bool a_bOn) {
    if (!IsHeld()) return;
    if (!a_bOn && TestFlag(HOLD, 3)) {
        SetFlag(OPTION, 6, false);
        SetFlag(OPTION, 7, false);
    }
    SetFlag(HOLD, 3, a_bOn);
}

void CKHkY6Hero::SetExtraBit26(bool a_bOn) { SetHeldFlag(EXTRA, 26, a_bOn); }

void CKHkY6Hero::SetCollisionOff(bool a_bOff) {
    if (!IsHeld()) return;
    if (a_bOff) {
        const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
        for (uint8_t i = 0; i < ui8Bodies; ++i)
            if (m_ppCollisionBodies[i]) srv_collision::DeactivateVolume(m_ppCollisionBodies[i]);
    } else {
        RestoreVolumes();
    }
    SetFlag(STATUS, 16, a_bOff);
}

void CKHkY6Hero::RestoreVolumes() {
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    // The attack volume stays out until a strike needs it.
    const uint8_t ui8Attack = m_i32Identity == kIdentityNoFight ? 2 : 6;
    for (uint8_t i = 0; i < ui8Bodies && i <= ui8Attack; ++i)
        if (m_ppCollisionBodies[i]) SetVolumeActive(m_ppCollisionBodies[i], i != ui8Attack);
}

void CKHkY6Hero::SetAirborneWhilePlaced(bool a_bAir) {
    if (IsHeld() && TestFlag(HOLD, 2)) SetAirborne(a_bAir);
}

void CKHkY6Hero::SetExtraValue(CKObject* a_pTarget) {
    if (IsHeld() && TestFlag(EXTRA, 26)) m_pGivenTarget = a_pTarget;
}

void CKHkY6Hero::SetExtraBit27() {
    if (IsHeld() && TestFlag(EXTRA, 26)) SetFlag(EXTRA, 27, true);
}

void CKHkY6Hero::SetExtraBit18() {
    if (IsHeld() && TestFlag(EXTRA, 26)) SetFlag(EXTRA, 18, true);
}

void CKHkY6Hero::ResetToGround() {
    if (!IsHeld() || TestFlag(HOLD, 3)) return;
    SetLanded(true);
    // The autonomous behaviours may start a jump from here.
    SetFlag(HOLD, 5, true);
}
