// The input manager's vibration requests: a fixed pool of five nodes, combined every frame
// into one level per pad and motor, the strongest request winning.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputPadBase.h"
#include "devices/input/CKVibrationData.h"

namespace {

// Requests are dated on the clock's unscaled channel, so slow motion does not stretch them.
float Now() {
    // Without a clock or timer the time stands at 0, so callers get a number in either case.
    const CKClock* pClock = CKClock::GetInstance();
    const CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetAccumulated(2) : 0.0f;
}

}  // namespace

void CKInput::ResetVibrationPool() {
    m_pActiveVibrations = nullptr;
    m_pFreeVibrations = nullptr;
    // Filled from the last node down, so that node 0 ends up at the head of the free list and
    // points on to node 1.
    for (int i = kVibrationNodeCount - 1; i >= 0; --i) {
        m_aVibrationNodes[i] = CKVibrationNode{};
        m_aVibrationNodes[i].m_pNext = m_pFreeVibrations;
        m_pFreeVibrations = &m_aVibrationNodes[i];
    }
}

CKVibrationNode* CKInput::TakeFreeVibration() {
    CKVibrationNode* pNode = m_pFreeVibrations;
    if (pNode) m_pFreeVibrations = pNode->m_pNext;
    return pNode;
}

// The node must already be off the active list: clearing it and setting m_pNext destroys the link
// that list would need to go on.
void CKInput::FreeVibration(CKVibrationNode* a_pNode) {
    *a_pNode = CKVibrationNode{};
    a_pNode->m_pNext = m_pFreeVibrations;
    m_pFreeVibrations = a_pNode;
}

int CKInput::PushVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor,
                           uint8_t a_ui8Strength, float a_fDuration, float a_fEndTime) {
    CKVibrationNode* pNode = TakeFreeVibration();
    // With all nodes in use the new request is dropped and answered with 0; no running request
    // gives way to it.
    if (!pNode) return 0;
    pNode->m_pOwner = a_pOwner;
    pNode->m_ui8Key = a_ui8Key;
    pNode->m_ui8Player = a_ui8Player;
    pNode->m_ui8Motor = a_ui8Motor;
    pNode->m_ui8Strength = a_ui8Strength;
    pNode->m_fDuration = a_fDuration;
    pNode->m_fEndTime = a_fEndTime;
    pNode->m_pNext = m_pActiveVibrations;
    m_pActiveVibrations = pNode;
    return 1;
}

int CKInput::StartVibration(const CKVibrationData* a_pData) {
    if (!a_pData) return 0;
    // A request for nobody counts as started, though it takes no node.
    if (a_pData->m_ui8Player == kNobody) return 1;
    if (a_pData->m_ui8Timed == 1)
        return StartTimedVibration(a_pData->m_pOwner, a_pData->m_ui8Key, a_pData->m_ui8Player, a_pData->m_ui8Motor,
                                   a_pData->m_ui8Strength, a_pData->m_fDuration);
    return StartContinuousVibration(a_pData->m_pOwner, a_pData->m_ui8Key, a_pData->m_ui8Player, a_pData->m_ui8Motor,
                                    a_pData->m_ui8Strength);
}

int CKInput::StartContinuousVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor,
                                      uint8_t a_ui8Strength) {
    // A pair of owner and key that is already running is refused with 0, so repeated calls cannot
    // fill the pool.
    for (const CKVibrationNode* p = m_pActiveVibrations; p; p = p->m_pNext)
        if (p->m_pOwner == a_pOwner && p->m_ui8Key == a_ui8Key) return 0;
    return PushVibration(a_pOwner, a_ui8Key, a_ui8Player, a_ui8Motor, a_ui8Strength, CKVibrationNode::kNoEnd,
                         CKVibrationNode::kNoEnd);
}

int CKInput::StartTimedVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor,
                                 uint8_t a_ui8Strength, float a_fDuration) {
    // The end is kept as a point in time: a start at 12.0 with a duration of 0.5 ends at 12.5, and
    // UpdateVibrations compares against that.
    const float fEnd = Now() + a_fDuration;
    for (CKVibrationNode* p = m_pActiveVibrations; p; p = p->m_pNext) {
        if (p->m_pOwner != a_pOwner || p->m_ui8Key != a_ui8Key) continue;
        p->m_ui8Strength = a_ui8Strength;
        p->m_fDuration = a_fDuration;
        p->m_fEndTime = fEnd;
    }
    return PushVibration(a_pOwner, a_ui8Key, a_ui8Player, a_ui8Motor, a_ui8Strength, a_fDuration, fEnd);
}

int CKInput::StopVibration(void* a_pOwner, uint8_t a_ui8Key) {
    // pp points at the link that leads to the node, so the first node and later ones are unlinked
    // the same way. The motor is not touched here; its level is worked out again at the next
    // UpdateVibrations.
    for (CKVibrationNode** pp = &m_pActiveVibrations; *pp; pp = &(*pp)->m_pNext) {
        CKVibrationNode* pNode = *pp;
        if (pNode->m_pOwner != a_pOwner || pNode->m_ui8Key != a_ui8Key) continue;
        *pp = pNode->m_pNext;
        FreeVibration(pNode);
        return 1;
    }
    return 0;
}

void CKInput::StopAllVibrations() {
    // The motors are stopped here directly and not left to the next UpdateVibrations, which does
    // not reach them while vibration is switched off.
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->StopAllMotors();
    ResetVibrationPool();
    ResetMotorStates();
}

void CKInput::ReturnRunningVibrations() {
    while (CKVibrationNode* pNode = m_pActiveVibrations) {
        // The head moves on before the node is freed, since FreeVibration overwrites m_pNext.
        m_pActiveVibrations = pNode->m_pNext;
        FreeVibration(pNode);
    }
}

uint32_t CKInput::GetRunningVibrationCount() const {
    uint32_t n = 0;
    for (const CKVibrationNode* p = m_pActiveVibrations; p; p = p->m_pNext) ++n;
    return n;
}

void CKInput::SuspendVibrations() {
    int iSaved = 0;
    for (const CKVibrationNode* p = m_pActiveVibrations; p && iSaved < kVibrationNodeCount; p = p->m_pNext) {
        CKSavedVibration& rSaved = m_aSavedVibrations[iSaved++];
        rSaved.m_pOwner = p->m_pOwner;
        rSaved.m_ui8Key = p->m_ui8Key;
        rSaved.m_ui8Player = p->m_ui8Player;
        rSaved.m_ui8Motor = p->m_ui8Motor;
        rSaved.m_ui8Strength = p->m_ui8Strength;
        rSaved.m_fDuration = p->m_fDuration;
        rSaved.m_fEndTime = p->m_fEndTime;
    }
    // Unused places are cleared so that RestoreVibrations does not bring back requests from an
    // earlier suspension; it takes a null owner as an empty place.
    for (; iSaved < kVibrationNodeCount; ++iSaved) {
        m_aSavedVibrations[iSaved] = CKSavedVibration{};
        m_aSavedVibrations[iSaved].m_fDuration = 0.0f;
        m_aSavedVibrations[iSaved].m_fEndTime = 0.0f;
    }
    ReturnRunningVibrations();
}

void CKInput::RestoreVibrations() {
    for (const CKSavedVibration& rSaved : m_aSavedVibrations) {
        if (!rSaved.m_pOwner) continue;
        // The end time stays: a request whose end passed meanwhile ends on the next update.
        if (!PushVibration(rSaved.m_pOwner, rSaved.m_ui8Key, rSaved.m_ui8Player, rSaved.m_ui8Motor,
                           rSaved.m_ui8Strength, rSaved.m_fDuration, rSaved.m_fEndTime))
            return;
    }
}

void CKInput::RaiseMotor(uint8_t a_ui8Pad, uint8_t a_ui8Motor, uint8_t a_ui8Strength) {
    // A request for a missing pad slot or motor has nothing to drive.
    if (a_ui8Pad >= m_ui8PadCount || a_ui8Motor > 1 || !m_ppPadMotorStates) return;
    uint8_t& rLevel = m_ppPadMotorStates[a_ui8Pad][a_ui8Motor].m_ui8RequestedLevel;
    // Requests do not add up: strengths 100 and 60 on one motor give 100 in either order.
    if (a_ui8Strength > rLevel) rLevel = a_ui8Strength;
}

void CKInput::UpdateVibrations() {
    if (!m_ppPadMotorStates) return;
    // Levels start from zero on each update because RaiseMotor can only raise them; without this a
    // motor would never come down.
    for (uint32_t i = 0; i < m_ui8PadCount; ++i)
        for (int m = 0; m < 2; ++m) m_ppPadMotorStates[i][m].m_ui8RequestedLevel = 0;

    int iPlayers = 1;
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) iPlayers = pGame->GetPlayerCount();
    // A request for every player reaches the smaller of player count and pad count: 2 players with
    // 4 pads drive pads 0 and 1. A negative player count is taken as 0.
    const uint32_t ui32EveryPad = iPlayers < m_ui8PadCount ? static_cast<uint32_t>(iPlayers > 0 ? iPlayers : 0)
                                                           : m_ui8PadCount;
    const float fNow = Now();
    // pp moves on only past a node that stays; after a removal it already points at the link to
    // the next node.
    for (CKVibrationNode** pp = &m_pActiveVibrations; *pp;) {
        CKVibrationNode* pNode = *pp;
        // An end equal to the present time still counts as running, and an expired request is
        // removed before it can raise a motor.
        if (pNode->m_fEndTime != CKVibrationNode::kNoEnd && pNode->m_fEndTime < fNow) {
            *pp = pNode->m_pNext;
            FreeVibration(pNode);
            continue;
        }
        if (pNode->m_ui8Player == kEveryPlayer) {
            for (uint32_t i = 0; i < ui32EveryPad; ++i)
                RaiseMotor(static_cast<uint8_t>(i), pNode->m_ui8Motor, pNode->m_ui8Strength);
        } else {
            RaiseMotor(pNode->m_ui8Player, pNode->m_ui8Motor, pNode->m_ui8Strength);
        }
        pp = &pNode->m_pNext;
    }

    // Switched off, requests still run and expire, but the motors are left alone.
    if (!m_bVibrationEnabled) return;
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) {
        for (int m = 0; m < 2; ++m) {
            CKPadMotorState& rState = m_ppPadMotorStates[i][m];
            const uint8_t ui8Level = rState.m_ui8RequestedLevel;
            // The pad is called only when the level changes. A level going 0, 80, 120, 0 gives
            // StartMotor with 80, SetMotor with 120 and then StopMotor.
            if (ui8Level != rState.m_ui8PreviousRequestedLevel) {
                if (rState.m_i32Mode == CKPadMotorState::kRunning) {
                    if (ui8Level) {
                        m_ppPads[i]->SetMotor(m, ui8Level);
                    } else {
                        m_ppPads[i]->StopMotor(m);
                        rState.m_i32Mode = CKPadMotorState::kStopped;
                    }
                } else if (ui8Level) {
                    m_ppPads[i]->StartMotor(m, ui8Level);
                    rState.m_i32Mode = CKPadMotorState::kRunning;
                }
            }
            // Reached only while vibration is switched on, so the comparison is with the level of
            // the last update that got this far.
            rState.m_ui8PreviousRequestedLevel = ui8Level;
        }
    }
}
