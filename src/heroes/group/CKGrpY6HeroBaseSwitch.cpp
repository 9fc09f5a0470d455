// The hero group's frame: the switch of the lead from one hero to another, the main
// leader that the camera, the listener and the detectors follow, and the second camera
// target.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/group/HeroGroupServices.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// What a claim of the interaction button carries: the claim's value byte.
const uint8_t kClaimValues[3] = {0, 1, 2};

}  // namespace

// Null while the sound manager or its instance list does not exist, so callers must test the
// result.
CKSoundListener* GroupSoundListener() {
    auto* pSound = CKSoundManager::Get();
    return pSound && pSound->m_pInstances ? pSound->m_pInstances->GetListener() : nullptr;
}

// The pointer handed over points into the static table, so it stays valid after this call. The
// table is const and the const_cast only satisfies the parameter type, so the receiver may read
// the byte but not write it. Values of 3 and above are dropped without a claim.
void ClaimInteraction(CKObject* a_pClaimant, uint8_t a_ui8Value, int a_iPlayer) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (pGame && a_ui8Value < 3)
        pGame->ClaimHeroInteraction(a_pClaimant, const_cast<uint8_t*>(&kClaimValues[a_ui8Value]), a_iPlayer);
}

// ---------------------------------------------------------------- frame

void CKGrpY6HeroBase::Update(CKTimer* a_pFrame) {
    CKGameManagerInterface* pGame = Game();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    SetFlag(FLAG_FIGHT_ENGAGED, pEnemies && pEnemies->IsFightActive());
    // The lists must be current before SetLeader(nullptr), which takes the first entry of the
    // leader list, and before the formation and switch steps.
    RebuildHeroLists();
    // Runs on the first update only, because FLAG_UPDATED is set further down: hero nodes are
    // registered for detection and the first main leader is chosen.
    if (!(m_ui32GroupFlags & FLAG_UPDATED)) {
        if (CKSrvDetectInterface* pDetect = GetSrvDetectInterface())
            for (uint8_t i = 0; i < m_ui8HeroCount; ++i)
                if (CKHkY6Hero* pHero = GetHero(i); pHero && pHero->m_pNode) pDetect->EnableMovable(pHero->m_pNode);
        SetLeader(nullptr, false);
    }
    UpdateFormation();
    UpdateLeaderSwitch(a_pFrame);
    UpdateHeroOverlays(a_pFrame);
    SetFlag(FLAG_UPDATED, true);
    // Cleared last, after UpdateLeaderSwitch has read it. Whoever holds the group back must set
    // the flag again each frame, or the hold-back timer falls to zero.
    SetFlag(FLAG_HELD_BACK, false);
}

void CKGrpY6HeroBase::UpdateHeroOverlays(CKTimer* a_pFrame) {
    // The overlay channel plays a hero animation: it starts once the heroes animate.
    (void)a_pFrame;
}

// ---------------------------------------------------------------- switching the lead

void CKGrpY6HeroBase::RequestLeaderSwitchEx(uint8_t a_ui8Source, uint8_t a_ui8Target, bool a_bKeepCamera,
                                            bool a_bAlwaysBlend, bool a_bImmediate, bool a_bTargetOption,
                                            bool a_bCut) {
    const float fNow = Now();
    const bool bPending = IsLeaderSwitchPending();
    // Repeating the pending pair keeps its request time and camera flags, so a per-frame call lets
    // the delay run out. A different pair replaces the request and starts the delay again; the
    // requested event fires only if nothing was pending.
    if (!(bPending && a_ui8Source == m_ui8SourceIndex && a_ui8Target == m_ui8TargetIndex)) {
        m_ui8TargetIndex = a_ui8Target;
        m_ui8SourceIndex = a_ui8Source;
        m_fRequestTime = fNow;
        SetFlag(FLAG_SWITCH_KEEPS_CAMERA, a_bKeepCamera);
        SetFlag(FLAG_SWITCH_BLENDS, a_bAlwaysBlend);
        SetFlag(FLAG_SWITCH_CUTS, a_bCut || (m_ui32GroupFlags & FLAG_ALWAYS_CUT));
        if (!bPending) m_SwitchRequestedEvents.Signal(this);
        SetFlag(FLAG_SWITCH_PENDING, true);
    }
    // Making the target equal to the source matters as much as clearing the flag:
    // UpdateLeaderSwitch raises a request whenever the two differ.
    auto cancel = [this] {
        m_ui8TargetIndex = m_ui8SourceIndex;
        SetFlag(FLAG_SWITCH_PENDING, false);
    };
    CKHkY6Hero* pSource = GetHero(m_ui8SourceIndex);
    CKHkY6Hero* pTarget = GetHero(m_ui8TargetIndex);
    // A slot without a hero takes no part in a switch.
    if (!pSource || !pTarget) {
        cancel();
        return;
    }
    // An immediate request skips the delay, the frozen test, the locks and both heroes' own
    // consent.
    if (!a_bImmediate) {
        if (fNow - m_fRequestTime < m_fSwitchDelay) return;
        // A target that cannot take the lead passes the request to the next slot, tested on the
        // next call without a new delay. With three heroes, source 0 and target 1 frozen, slot 2
        // is tried next; if that is frozen too, the target wraps to 0.
        if (pTarget->TestFlag(CKHkY6Hero::STATUS, kStatusFrozen) || pTarget->m_aui8ConfigFlags[0] == 0) {
            m_ui8TargetIndex = static_cast<uint8_t>((m_ui8TargetIndex + 1) % m_ui8HeroCount);
            return;
        }
        if (m_ui8TargetIndex == m_ui8SourceIndex || !CanSwitchLeaderTo(m_ui8TargetIndex) ||
            (m_ui32GroupFlags & (FLAG_SWITCH_LOCKED_BY_CODE | FLAG_INPUT_FROZEN))) {
            cancel();
            return;
        }
        // Returns without cancelling, so the switch stays pending and is tried again next frame
        // until both heroes agree.
        if (!pSource->CanSwitchLeader() || !pTarget->CanSwitchLeader()) return;
    }

    // Copies of the pair and its options, so the steps below do not depend on members that change
    // during the switch.
    const uint8_t ui8Source = m_ui8SourceIndex, ui8Target = m_ui8TargetIndex;
    const bool bBlend = (m_ui32GroupFlags & FLAG_SWITCH_BLENDS) != 0;
    const bool bCut = (m_ui32GroupFlags & FLAG_SWITCH_CUTS) != 0;
    if (pTarget->IsSelfLed() && pTarget->GetControllerIndex() != pSource->GetControllerIndex()) {
        // The other player's hero: only the main leader moves to it; both keep leading.
        FocusCameraOnHero(pSource->GetPosition(), pTarget->GetPosition(), GetHeroCamera(ui8Target), bBlend, bCut);
        SetLeader(pTarget, true);
        pTarget->SetFlag(CKHkY6Hero::EXTRA, kExtraMainLeaderMoved, true);
    } else {
        OnLeaderSwitch(ui8Source, ui8Target);
        // Everyone who followed the old leader now follows the new one, including the old leader
        // if it followed itself. Their spot numbers belonged to the old leader's ring, so they are
        // cleared and AssignFormationSpot chooses afresh.
        for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
            CKHkY6Hero* pHero = GetHero(i);
            if (!pHero || pHero->m_ui8FollowedHero != ui8Source) continue;
            pHero->m_ui8FollowedHero = ui8Target;
            if (m_pui8AssignedSpots) m_pui8AssignedSpots[i] = kNone;
        }
        // The controller index also selects the block of formation spots, so the new leader takes
        // over the same block.
        pTarget->m_ui8Controller = pSource->m_ui8Controller;
        pTarget->m_ui8FollowedHero = ui8Target;
        pTarget->SetFlag(CKHkY6Hero::EXTRA, kExtraTargetOption, a_bTargetOption);
        pSource->SetLeaderState(false, false);
        pTarget->SetLeaderState(false, true);
        if (!(m_ui32GroupFlags & FLAG_SWITCH_KEEPS_CAMERA))
            FocusCameraOnHero(pSource->GetPosition(), pTarget->GetPosition(), GetHeroCamera(ui8Target), bBlend, bCut);
        // Rebuilt after both leader states have changed and before the event, so that listeners
        // find the new lists.
        RebuildHeroLists();
        m_LeaderChangedEvents.Signal(this);
        if (pSource->TestFlag(CKHkY6Hero::HOLD, kHoldHeld) && pSource->m_pHolder)
            pSource->m_pHolder->HandleMessage(kMsgLeadLost, nullptr);
        m_ui8SourceIndex = ui8Target;
    }
    // Both outcomes end here: the time starts the pause before the button is read again, and equal
    // indices leave UpdateLeaderSwitch nothing to request.
    m_fLastSwitchTime = fNow;
    m_ui8TargetIndex = m_ui8SourceIndex;
    SetFlag(FLAG_SWITCH_PENDING, false);
}

// Reads the switch button, keeps a pending request moving, times the hold-back and picks the
// second camera target, in that order. The last step uses the time that the hold-back step may
// have reset.
void CKGrpY6HeroBase::UpdateLeaderSwitch(CKTimer* a_pFrame) {
    const float fNow = Now();
    const uint8_t S = m_ui8HeroCount;
    bool bBlocked = (m_ui32GroupFlags & FLAG_INPUT_FROZEN) != 0;
    for (uint8_t i = 0; i < S && !bBlocked; ++i)
        if (CKHkY6Hero* pHero = GetHero(i); pHero && (pHero->m_ui32Flags & CKEntity::kEnabledBit)) bBlocked = true;

    uint8_t ui8Next = m_ui8TargetIndex;
    bool bButton = false;
    // The button counts only when nothing blocks it and the interval since the last switch has
    // passed. A pending request still advances below in either case.
    if (!bBlocked && S && fNow - m_fLastSwitchTime >= m_fAutoSwitchInterval) {
        for (uint8_t i = 0; i < S; ++i) {
            CKHkY6Hero* pHero = GetHero(i);
            if (!pHero || !pHero->IsSelfLed() || !pHero->TestFlag(CKHkY6Hero::STATUS, kStatusSwitchHeld)) continue;
            bButton = true;
            if (i != m_ui8LeaderIndex) continue;
            // Any leader's button sets bButton, but only the main leader's chooses a target. A
            // press during a pending switch goes one slot further: with three heroes and 0
            // leading, target 1 becomes 2. With one hero the result is the hero itself, so no
            // request follows.
            ui8Next = static_cast<uint8_t>(((IsLeaderSwitchPending() ? m_ui8TargetIndex : i) + 1) % S);
            m_ui8SourceIndex = i;
        }
    }
    // The false options matter only for a new pair; a pending one keeps the options it was
    // requested with.
    if (IsLeaderSwitchPending() || m_ui8SourceIndex != ui8Next)
        RequestLeaderSwitchEx(m_ui8SourceIndex, ui8Next, false, false, false, false, false);

    if (m_ui32GroupFlags & FLAG_HELD_BACK) {
        m_fHoldBackTimer += a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
        if (m_fHoldBackTimer > kHoldBackClaimTime) {
            // Restarts the wait for the second camera target, so it stays off for another
            // m_fSecondTargetInterval unless one is forced.
            if (bButton) m_fSecondTargetTime = fNow;
            ClaimInteraction(this, 0, 0);
        }
    } else {
        m_fHoldBackTimer = 0.0f;
    }

    // A forced target skips all the distance and visibility tests below.
    CKObject* pSecond = m_pForcedSecondTarget;
    CKHkY6Hero* pMain = GetLeader();
    if (!pSecond && pMain && m_ppLeaders && fNow - m_fSecondTargetTime > m_fSecondTargetInterval &&
        m_ui8LeaderCount >= 2 && !(m_ui32GroupFlags & (FLAG_NO_SECOND_TARGET | FLAG_SEPARATED | FLAG_TOWED))) {
        int iAway = 0, iAutonomous = 0;
        bool bDrawn = false;
        CKHkY6Hero* pOther = nullptr;
        CRenderer* pRenderer = CRenderer::GetInstance();
        for (CKHkY6Hero* const* pp = m_ppLeaders; *pp; ++pp) {
            CKHkY6Hero* pLeader = *pp;
            if (pLeader->TestFlag(CKHkY6Hero::EXTRA, kExtraOutOfSight)) ++iAway;
            if (pLeader->m_ui8AutonomousMode == 2) ++iAutonomous;
            if (!pOther && pLeader->GetHeroIndex() != m_ui8LeaderIndex) pOther = pLeader;
            if (pRenderer && pLeader->m_pNode && pLeader->m_pNode->m_ui16FrameStamp == pRenderer->GetFrameNumber())
                bDrawn = true;
        }
        // Leaders out of sight are taken off the count and those in autonomous mode 2 added. Two
        // leaders with one out of sight give 1 and no second target; if that one is also in mode
        // 2, the sum is 2 and the test passes.
        if (bDrawn && pOther && m_ui8LeaderCount - iAway + iAutonomous > 1) {
            CVector3 d;
            Vector3Subtract(&d, pMain->GetPosition(), pOther->GetPosition());
            const float fLengthSq = Vector3LengthSquared(&d);
            // The height difference over the distance is the cosine of the angle from the
            // vertical, so a pair nearly above one another fails. At 90 degrees the limit is cos
            // 45, about 0.71: 3 up over a distance of 5 gives 0.6 and passes, 4 up gives 0.8 and
            // needs the height test instead.
            const float fLimit = std::cos(0.5f * m_ui16SecondTargetAngle * kDegreesToRadians);
            if (fLengthSq < m_fSecondTargetDistance * m_fSecondTargetDistance &&
                (std::fabs(d.y) < m_fSecondTargetHeight ||
                 (fLengthSq > 0.0f && std::fabs(d.y) / std::sqrt(fLengthSq) < fLimit)))
                pSecond = GetHeroCamera(pOther->GetHeroIndex());
        }
    }
    // Set every frame, null included, so a target lasts only while its conditions hold.
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface()) pCamera->SetOverrideTarget(pSecond);
}

// ---------------------------------------------------------------- main leader

void CKGrpY6HeroBase::SetLeader(CKHkY6Hero* a_pHero, bool a_bForce) {
    if (a_pHero && !a_pHero->IsSelfLed()) return;
    CKHkY6Hero* pHero = a_pHero ? a_pHero : (m_ppLeaders ? m_ppLeaders[0] : nullptr);
    // A level without any leader keeps the main leader it had.
    if (!pHero) return;
    if (a_bForce || m_ui8LeaderIndex == kNone || !a_pHero) {
        m_ui8LeaderIndex = pHero->GetHeroIndex();
        if (CKGameManagerInterface* pGame = Game()) pGame->SetActiveController(pHero->GetControllerIndex());
    }
    UpdateDetectedMovables();
}

// Switches objects off as well as on, so what the former leader had enabled is withdrawn. With 0
// as main leader, 1 leading too and 2 following, camera 0, other-leader object 1 and leader
// objects 0 and 1 are on. The arrays need an entry per hero, though an entry may be null.
void CKGrpY6HeroBase::UpdateDetectedMovables() {
    CKSrvDetectInterface* pDetect = GetSrvDetectInterface();
    if (!pDetect) return;
    auto track = [pDetect](CKObject* a_pObject, bool a_bOn) {
        if (!a_pObject) return;
        if (a_bOn)
            pDetect->EnableMovable(a_pObject);
        else
            pDetect->DisableMovable(a_pObject);
    };
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
        CKHkY6Hero* pHero = GetHero(i);
        const bool bLeads = pHero && pHero->IsSelfLed();
        track(m_ppHeroCameras[i], i == m_ui8LeaderIndex);
        track(m_ppOtherLeaderObjects[i], i != m_ui8LeaderIndex && bLeads);
        track(m_ppLeaderObjects[i], bLeads);
    }
}

// Blends when asked to or when the two positions are closer than the blend radius; a cut overrides
// both. Without both positions the distance cannot be judged, so only an explicit request blends.
void CKGrpY6HeroBase::FocusCameraOnHero(const CVector3* a_pFrom, const CVector3* a_pTo, CKObject* a_pCamera,
                                        bool a_bAlwaysBlend, bool a_bCut) {
    bool bBlend = a_bAlwaysBlend;
    if (!bBlend && a_pFrom && a_pTo) {
        CVector3 d;
        Vector3Subtract(&d, a_pTo, a_pFrom);
        bBlend = std::sqrt(Vector3LengthSquared(&d)) < m_fCameraBlendRadius;
    }
    if (a_bCut) bBlend = false;
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface()) {
        if (bBlend) {
            pCamera->SwitchCamera(a_pCamera, m_fCameraBlendTime, true);
            pCamera->KeepBlendStart(pCamera->GetCameraPosition());
        } else {
            pCamera->SwitchCamera(a_pCamera, 0.0f, true);
        }
    }
    // The listener follows the same object as the camera, even when there is no camera service.
    if (CKSoundListener* pListener = GroupSoundListener()) pListener->SetTarget(a_pCamera);
}
