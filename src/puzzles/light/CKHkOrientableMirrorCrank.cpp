// The orientable mirror's use states: a hero in reach is offered the crank, walked to it,
// hops on and grabs it, turns the mirror with the stick and steps off again.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKHkOrientableMirror.h"
#include "puzzles/light/CKLightMecaCpnt.h"

namespace {

// Full deflection of a stick or action. Direct mode clamps magnitudes to it and absolute mode
// divides by it, so a full push maps to the fastest rate or to the end of the range.
constexpr float kStickTravel = 255.0f;
constexpr float kHopHeight = 1.0f;
constexpr float kHopTime = 0.4f;
constexpr float kBlendTime = 0.2f;
constexpr uint32_t kBlendMode = 2;
// Limits how far the hero's height may change per unit of frame time while StateRelease lowers
// him.
constexpr float kDropSpeed = 1.0f;

// The comparison is exact, so a value merely close to its target still counts as turning. Direct
// input writes one number into both fields and is therefore done at once.
bool ApproachDone(const CLinearApproach& a_Approach) { return a_Approach.m_fValue == a_Approach.m_fTarget; }

}  // namespace

// Null stands for no user, a slot index past the dictionaries or an empty dictionary entry.
// Callers test for it before playing, so a state can go on without that animation.
const KitAnimation* CKHkOrientableMirror::HeroAnimation(EAnim a_eAnim) const {
    if (!m_pUser || m_ui8UserIndex >= m_ui8HeroCount || !m_ppHeroAnims[m_ui8UserIndex]) return nullptr;
    return m_ppHeroAnims[m_ui8UserIndex]->GetAnimation(a_eAnim);
}

// The offset runs from the mirror to the point and is not normalised, so kFrontLimit bounds a
// distance along the mirror's m_At axis, not an angle. The radius is measured on the ground plane
// and height is tested separately.
bool CKHkOrientableMirror::InReach(const CVector3& a_Point) const {
    const CMatrix* pWorld = WorldMatrix(GetNode());
    if (!pWorld) return false;
    CVector3 d;
    Vector3Subtract(&d, &a_Point, &pWorld->m_Pos);
    return Vector3Dot(&d, &pWorld->m_At) < kFrontLimit && a_Point.DistanceXZ(&pWorld->m_Pos) <= m_fUseRadius &&
           std::fabs(d.y) <= kReachHeight;
}

// FindUser calls this each idle frame. The effect node is borrowed and started once, then only
// moved; a false call stops it and drops the pointer, so the next true call borrows again.
void CKHkOrientableMirror::ShowPrompt(bool a_bWanted) {
    if (!a_bWanted) {
        if (m_pPrompt) m_pPrompt->Stop(this);
        m_pPrompt = nullptr;
        return;
    }
    if (!m_pPrompt) {
        auto* pData = dynamic_cast<CKFxDataInterface*>(m_pPromptFxData);
        m_pPrompt = pData ? BorrowFxNode(pData, this, true) : nullptr;
        if (m_pPrompt) m_pPrompt->Start();
    }
    // The cast gives null for an effect of another kind: that effect is still started, but it is
    // not placed on the mirror.
    auto* pIcon = dynamic_cast<CKInputIconNodeFx*>(m_pPrompt);
    if (const CMatrix* pWorld = WorldMatrix(GetNode()); pIcon && pWorld) pIcon->SetTransform(pWorld);
}

// Claims the interaction for each drawn hero in reach and does not pick a user itself. One prompt
// serves them all, and it goes away on the first frame with nobody in reach or no hero group.
void CKHkOrientableMirror::FindUser() {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    bool bWanted = false;
    if (pHeroes)
        for (int32_t i = int32_t(pHeroes->GetHeroSlotCount()); i-- > 0;) {
            CKHkY6Hero* pHero = pHeroes->GetHero(i);
            if (!pHero || !pHero->WasDrawnLastFrame() || !InReach(*pHero->GetPosition())) continue;
            if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
                pGame->ClaimHeroInteraction(this, nullptr, pHero->GetHeroIndex());
            bWanted = true;
        }
    ShowPrompt(bWanted);
}

// ---------------------------------------------------------------- states

uint8_t CKHkOrientableMirror::StateIdle(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_ENTER) {
        // The other states return STATE_IDLE without letting the hero go, because entering idle
        // does it for them.
        ReleaseUser();
        // A snap left pending would let StickyAim hold the mirror against the next user's input.
        m_ui8CrankFlags &= uint8_t(~kSnapPending);
    } else if (a_iPhase == PHASE_FRAME) {
        FindUser();
    }
    return STATE_IDLE;
}

// Has two legs told apart by kHopping: a walk towards the crank spot, then a hop onto the hero's
// own spot. The return value is the state wanted next, so returning STATE_APPROACH means waiting.
uint8_t CKHkOrientableMirror::StateApproach(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_ENTER) {
        CMatrix spot;
        if (m_pUser && m_pCrankSpot && m_pCrankSpot->GetWorldMatrix(&spot)) {
            m_pUser->SetSteeredByHolder(true);
            CVector3 facing;
            // The hero is to face against the crank spot's forward axis, while the hop later ends
            // along the m_At of his own spot.
            Vector3Negate(&spot.m_At, &facing);
            m_pUser->OrderMoveTo(spot.m_Pos, facing, 0.0f, false, true);
        }
        // With the flag left over from a hop that was cut short, the first frame would read the
        // walk's order value as the hop's progress and could grab too early.
        m_ui8CrankFlags &= uint8_t(~kHopping);
        return STATE_APPROACH;
    }
    if (a_iPhase != PHASE_FRAME) return STATE_APPROACH;
    if (!m_pUser) return STATE_IDLE;
    if (!m_pUser->IsSteeredByHolder()) return STATE_APPROACH;
    if (m_ui8CrankFlags & kHopping) {
        // The trajectory order counts as finished once its value reaches 1.
        if (m_pUser->GetOrderValue() < 1.0f) return STATE_APPROACH;
        m_ui8CrankFlags &= uint8_t(~kHopping);
        return STATE_GRAB;
    }
    // The walk is advanced here, frame by frame, until the hero is near enough to hop.
    m_pUser->UpdateMoveOrder(m_pFrame, nullptr);
    CMatrix spot;
    CSGHotSpot* pSpot = m_ppHeroSpots[m_ui8UserIndex];
    if (!pSpot || !pSpot->GetWorldMatrix(&spot)) return STATE_APPROACH;
    const CVector3 from = *m_pUser->GetPosition();
    // The hop starts from wherever the hero first comes within the use radius of his own spot, so
    // he need not reach the crank spot.
    if (from.DistanceXZ(&spot.m_Pos) > m_fUseRadius) return STATE_APPROACH;
    m_pUser->SetPlacedByHolder(false, nullptr, nullptr);
    m_pUser->SetHoldOptionBit28(true);
    m_pUser->SetHoldOptionBit21(true);
    m_pUser->SetAnimationDrivenByHolder(false);
    CVector3 way, c1, c2;
    Vector3Subtract(&way, &spot.m_Pos, &from);
    // The inner points lie a quarter and three quarters along the way and are then raised. From
    // (0,0,0) to (4,0,0) they become (1,1,0) and (3,1,0).
    Vector3AddScaled(&c1, &from, &way, 0.25f);
    Vector3AddScaled(&c2, &from, &way, 0.75f);
    c1.y += kHopHeight;
    c2.y += kHopHeight;
    // Not placed at the end: a placement tells the holder the hero was let go.
    m_pUser->OrderTrajectory(from, c1, c2, spot.m_Pos, kHopTime, 0.0f, spot.m_At, 0, 0);
    // From the next frame on, the state waits for the trajectory and no longer updates the walk.
    m_ui8CrankFlags |= kHopping;
    return STATE_APPROACH;
}

uint8_t CKHkOrientableMirror::StateGrab(int a_iPhase, uint8_t) {
    const float fDelta = m_pFrame ? m_pFrame->GetDelta(0) : 0.0f;
    if (a_iPhase == PHASE_ENTER) {
        // Entry cannot redirect to idle, so a lost user is left for the first frame phase to
        // notice.
        if (!m_pUser) return STATE_GRAB;
        // These three calls reverse the settings used for the hop: steering ends, and the holder's
        // animation and placement take over.
        m_pUser->SetSteeredByHolder(false);
        m_pUser->SetAnimationDrivenByHolder(true);
        m_pUser->SetPlacedByHolder(true, nullptr, nullptr);
        if (CSGHotSpot* pSpot = m_ppHeroSpots[m_ui8UserIndex]; pSpot && m_pUser->m_pNode)
            pSpot->Attach(m_pUser->m_pNode);
        if (const KitAnimation* pGrab = HeroAnimation(ANIM_GRAB))
            m_pUser->HolderBlendAnimation(pGrab, kBlendMode, kBlendTime, 0.0f);
        // Listeners are told once the hero is attached and his grab has been started.
        m_OnGrab.Signal(this);
        return STATE_GRAB;
    }
    if (a_iPhase != PHASE_FRAME) return STATE_GRAB;
    if (!m_pUser) return STATE_IDLE;
    // The end is tested before the step, so the frame that would finish the grab changes state
    // without advancing. With nothing playing the state moves on at once.
    if (m_pUser->IsAnimationEnding(fDelta) || !m_pUser->IsAnimationPlaying()) return STATE_CRANK;
    m_pUser->HolderAdvanceAnimation(fDelta);
    return STATE_GRAB;
}

// Waits until both angles have reached their targets, then starts the step-off and lowers the hero
// while it plays. The mirror may still be turning on entry, because leaving StateCrank can send
// the targets back to zero.
uint8_t CKHkOrientableMirror::StateRelease(int a_iPhase, uint8_t) {
    const float fDelta = m_pFrame ? m_pFrame->GetDelta(0) : 0.0f;
    if (a_iPhase == PHASE_ENTER) {
        if (m_pUser)
            if (const KitAnimation* pHold = HeroAnimation(ANIM_HOLD)) m_pUser->HolderPlayAnimation(pHold, 0.0f);
        return STATE_RELEASE;
    }
    if (a_iPhase == PHASE_EXIT) {
        // Signalled on exit, so it is sent both after a finished step-off and when the user is
        // lost.
        m_OnRelease.Signal(this);
        return STATE_RELEASE;
    }
    if (!m_pUser) return STATE_IDLE;
    uint8_t ui8Next = STATE_RELEASE;
    if (ApproachDone(m_YawApproach) && ApproachDone(m_PitchApproach)) {
        const KitAnimation* pStepOff = HeroAnimation(ANIM_STEP_OFF);
        CNode* pNode = m_pUser->m_pNode;
        // The current animation is the sole record that the step-off has begun. The other branch
        // therefore runs once, and later frames come here to lower the hero and look for the end.
        if (pStepOff && m_pUser->GetCurrentAnimation() == pStepOff) {
            if (m_pUser->IsAnimationEnding(fDelta) || !m_pUser->IsAnimationPlaying()) ui8Next = STATE_IDLE;
            if (pNode) {
                CMatrix* pLocal = pNode->GetModellingMatrix();
                const float fStep = kDropSpeed * fDelta;
                // The clamp limits the step and lands exactly on the height. With 0.5 to drop and
                // a frame time of 0.02 the hero sinks 0.02 a frame; with 0.01 left he moves just
                // 0.01.
                pLocal->m_Pos.y += std::clamp(m_fDropHeight - pLocal->m_Pos.y, -fStep, fStep);
                pNode->MarkChanged();
            }
        } else {
            if (pStepOff) m_pUser->HolderPlayAnimation(pStepOff, 0.0f);
            if (m_pCrankSpot && pNode) m_pCrankSpot->Attach(pNode);
            // Turns the hero half round on the crank spot, in keeping with the approach, which had
            // him face against that spot's axis.
            if (pNode) pNode->Rotate(&CVector3::YAxis, 180.0f);
            // Measured after the hero is attached to the crank spot, since the drop is compared
            // with his node's local height.
            m_fDropHeight = FindGroundDrop();
            // Without a step-off animation the hero is let go at once.
            if (!pStepOff) ui8Next = STATE_IDLE;
        }
    }
    m_pUser->HolderAdvanceAnimation(fDelta);
    return ui8Next;
}

// Each frame reads input first, then animates the crank from the resulting angles, then renews the
// claim. A user who is not the leader skips the input and the claim but is still animated.
uint8_t CKHkOrientableMirror::StateCrank(int a_iPhase, uint8_t) {
    const float fDelta = m_pFrame ? m_pFrame->GetDelta(0) : 0.0f;
    if (a_iPhase == PHASE_ENTER) {
        if (m_pUser) {
            if (CSGHotSpot* pSpot = m_ppHeroSpots[m_ui8UserIndex]; pSpot && m_pUser->m_pNode)
                pSpot->Attach(m_pUser->m_pNode);
            if (const KitAnimation* pHold = HeroAnimation(ANIM_HOLD)) m_pUser->HolderPlayAnimation(pHold, 0.0f);
        }
        return STATE_CRANK;
    }
    if (a_iPhase == PHASE_EXIT) {
        // Only the targets are zeroed, not the current values, so the mirror has to turn back and
        // StateRelease waits for it. Without the option it keeps its aim.
        if (m_bResetOnRelease) m_YawApproach.m_fTarget = m_PitchApproach.m_fTarget = 0.0f;
        m_fSnapYaw = m_fSnapPitch = 0.0f;
        return STATE_CRANK;
    }
    if (!m_pUser) return STATE_IDLE;
    uint8_t ui8Next = STATE_CRANK;
    if (m_pUser->IsLeader()) {
        CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
        // Frozen input stops the turning alone; the release button is still read and the crank
        // still animated.
        if (!pHeroes || !pHeroes->IsInputFrozen()) ReadCrankInput(fDelta);
        if (m_pUser->WasDrawnLastFrame() && m_pUser->GetPadBit21()) ui8Next = STATE_RELEASE;
    }
    AnimateCrank(fDelta);
    if (m_pUser->IsLeader() && m_pUser->WasDrawnLastFrame())
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
            pGame->ClaimHeroInteraction(this, nullptr, m_pUser->GetControllerIndex());
    return ui8Next;
}

// ---------------------------------------------------------------- input and crank

void CKHkOrientableMirror::ReadCrankInput(float a_fDelta) {
    if (!m_pUser || !m_pLightCpnt) return;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const float fHalfYaw = 0.5f * m_fYawRange, fHalfPitch = 0.5f * m_fPitchRange;
    if (m_pLightCpnt->m_bDirectCrankInput) {
        // Speed class 0 counts as a stick at rest, whatever the raw stick values say.
        const bool bIdle = m_pUser->GetSpeedClass() == 0;
        float x = bIdle ? 0.0f : float(m_pUser->GetStickX());
        float y = bIdle ? 0.0f : -float(m_pUser->GetStickY());
        if (pGame && pGame->IsAxisYInverted()) y = -y;
        if (pGame && pGame->IsAxisXInverted()) x = -x;
        const float fDeadZone = m_ui8DeadZone;
        // Maps deflection to a signed turn rate. With a dead zone of 55 and rates 1 to 3, a stick
        // at 155 gives 1 + 100 / 200 * 2 = 2, and one at 30 gives the minimum, 1. Zero must be
        // caught first, or a resting stick would turn at the minimum rate.
        auto rate = [&](float s) {
            const float fMagnitude = std::min(std::fabs(s), kStickTravel);
            if (fMagnitude == 0.0f) return 0.0f;
            const float fRate = fMagnitude > fDeadZone ? m_fMinTurnRate + (fMagnitude - fDeadZone) /
                                                                              (kStickTravel - fDeadZone) *
                                                                              (m_fMaxTurnRate - m_fMinTurnRate)
                                                       : m_fMinTurnRate;
            return std::copysign(fRate, s);
        };
        const float fPitch = std::clamp(m_PitchApproach.m_fValue + rate(y) * a_fDelta, -fHalfPitch, fHalfPitch);
        const float fYaw = std::clamp(m_YawApproach.m_fValue + rate(x) * a_fDelta, -fHalfYaw, fHalfYaw);
        // Target and value are written together so that no approach is left over to pull the
        // mirror further.
        m_PitchApproach.m_fTarget = m_PitchApproach.m_fValue = fPitch;
        m_YawApproach.m_fTarget = m_YawApproach.m_fValue = fYaw;
        return;
    }
    // Absolute mode: each action's value less its trigger.
    const int iPlayer = m_pUser->GetControllerIndex();
    auto value = [&](int32_t a_i32Action, float* a_pfTrigger) {
        const float fDown = pGame ? float(pGame->IsActionDown(a_i32Action, iPlayer)) : 0.0f;
        *a_pfTrigger = pGame && pGame->WasActionTriggered(a_i32Action, iPlayer) ? 1.0f : 0.0f;
        return fDown != 0.0f ? fDown - *a_pfTrigger : 0.0f;
    };
    float fTriggers[4];
    const float a10 = value(kActionYawLeft, &fTriggers[0]), a11 = value(kActionYawRight, &fTriggers[1]);
    const float a12 = value(kActionPitchUp, &fTriggers[2]), a13 = value(kActionPitchDown, &fTriggers[3]);
    // The trigger taken off the stronger action is also taken off the divisor, so a full press
    // still gives 1 on its first frame: (255 - 1) / (255 - 1).
    const float w = a10 > a11 ? fTriggers[0] : fTriggers[1];
    const float w2 = a12 > a13 ? fTriggers[2] : fTriggers[3];
    // Opposite actions cancel out. With a yaw range of 90, left at 255 alone gives 45 and right at
    // 51 alone gives -9.
    const float fYaw = (a10 - a11) / (kStickTravel - w) * fHalfYaw;
    float fPitch = -(a12 - a13) / (kStickTravel - w2) * fHalfPitch;
    if (pGame && pGame->IsAxisYInverted()) fPitch = -fPitch;
    if ((m_ui8CrankFlags & kSnapPending) && StickyAim(fYaw, fPitch)) {
        // Held on the target the ray reached: the mirror turns onto it.
        m_YawApproach.m_fTarget = m_fSnapYaw;
        m_PitchApproach.m_fTarget = m_fSnapPitch;
        return;
    }
    // The new aim is compared with the last accepted target, not with the current angle. Jitter is
    // ignored, yet a slow drift gets through once it adds up. Releasing the input asks for angle 0
    // and turns the mirror back.
    if (std::fabs(fYaw - m_YawApproach.m_fTarget) > m_fInputThreshold ||
        std::fabs(fPitch - m_PitchApproach.m_fTarget) > m_fInputThreshold) {
        m_YawApproach.m_fTarget = fYaw;
        m_PitchApproach.m_fTarget = fPitch;
    }
}

// Predicts the beam for angles the mirror does not have yet, without moving any node. The origin
// stays the present one; false means no ray, no origin or an axis without length.
bool CKHkOrientableMirror::BeamAt(float a_fYaw, float a_fPitch, CVector3* a_pOrigin, CVector3* a_pDirection) const {
    CVector3 origin{}, up{};
    const CMatrix* pRayWorld = m_pRay ? WorldMatrix(m_pRay->GetNode()) : nullptr;
    if (!pRayWorld || !m_pRay->BeamOrigin(&origin, &up)) return false;
    // Turned from the angles it has now to the proposed ones, as the pivots turn it: about
    // the vertical, then about its own right axis.
    CMatrix turn = *pRayWorld;
    turn.m_Pos = CVector3::Zero;
    // The world matrix already holds the current angles, so only the difference is applied: from
    // 10 to a proposed 25 it turns by 15.
    turn.RotateAroundPoint(&CVector3::Zero, &CVector3::YAxis, a_fYaw - m_YawApproach.m_fValue);
    // Copied after the yaw so that the pitch uses the turned axis, and so that the axis stays
    // fixed while the matrix it came from is rotated.
    CVector3 right = turn.m_Right;
    Vector3Normalize(&right);
    turn.RotateKeepPosition(&right, a_fPitch - m_PitchApproach.m_fValue);
    *a_pOrigin = origin;
    *a_pDirection = turn.m_Up;
    return Vector3Normalize(a_pDirection) > 0.0f;
}

// True tells ReadCrankInput to keep the mirror on the snapped angles. Without a candidate on the
// ray nothing holds it.
bool CKHkOrientableMirror::StickyAim(float a_fYaw, float a_fPitch) {
    const CKHkLightBase* pCandidate = m_pRay ? m_pRay->m_pCandidate : nullptr;
    if (!pCandidate) return false;
    const float fNow = m_pFrame ? m_pFrame->GetAccumulated(0) : 0.0f;
    const bool bCentred = a_fYaw == 0.0f && a_fPitch == 0.0f;
    // Letting go of the stick does not break the hold at once. With a delay of 0.5, centred input
    // 0.3 after the last push still holds; at 0.6 it is tested like any other aim, at angles 0 and
    // 0.
    if (bCentred && fNow - m_fLastInputTime < m_fStickyDelay) return true;
    if (!bCentred) m_fLastInputTime = fNow;
    // Input is ignored while the beam turned to it would still pass within the candidate's reach.
    CVector3 origin{}, direction{};
    if (!BeamAt(a_fYaw, a_fPitch, &origin, &direction)) return false;
    const CVector3 hot = pCandidate->HotSpotPosition();
    CVector3 toHot;
    Vector3Subtract(&toHot, &hot, &origin);
    // The direction has unit length, so this is the distance along the beam to the point nearest
    // the hot spot. For an offset of (3,4,0) and a beam along X it is 3, and the beam passes 4
    // away. A negative value means the target lies behind.
    const float fAlong = Vector3Dot(&toHot, &direction);
    if (fAlong < 0.0f) return false;
    CVector3 closest;
    Vector3AddScaled(&closest, &origin, &direction, fAlong);
    return closest.IsWithinDistance(&hot, pCandidate->m_fCaptureRadius);
}

// The cranks are reset each frame and then turned by the animation's position, so their angle
// never accumulates. A running turn is played out before the next axis or direction is chosen.
void CKHkOrientableMirror::AnimateCrank(float a_fDelta) {
    for (auto [pCrank, pSpot] : {std::pair{m_pYawCrank, m_pYawCrankSpot}, std::pair{m_pPitchCrank, m_pPitchCrankSpot}}) {
        if (!pCrank) continue;
        pCrank->ResetMatrix();
        if (m_pYawCrankSpot && m_pPitchCrankSpot && pSpot) pSpot->Attach(pCrank);
    }
    if (!m_pUser) return;
    const KitAnimation* pYaw = HeroAnimation(ANIM_YAW_CRANK);
    const KitAnimation* pPitch = HeroAnimation(ANIM_PITCH_CRANK);
    const KitAnimation* pCurrent = m_pUser->GetCurrentAnimation();
    const bool bReversed = (m_ui8CrankFlags & kReversed) != 0;
    if (pCurrent && (pCurrent == pYaw || pCurrent == pPitch)) {
        // This value serves as the position within the animation: it is weighed against the frame
        // step and divided by the duration below.
        const float fTime = m_pUser->GetAnimationRate();
        // A reversed turn runs down towards 0, so it is over when no more than one step is left
        // above 0.
        const bool bGoing = bReversed ? fTime > a_fDelta : !m_pUser->IsAnimationEnding(a_fDelta);
        if (bGoing) {
            m_pUser->HolderAdvanceAnimation(bReversed ? -a_fDelta : a_fDelta);
            CNode* pCrank = pCurrent == pYaw ? m_pYawCrank : m_pPitchCrank;
            const float fDuration = m_pUser->GetAnimationDuration();
            if (pCrank && fDuration > 0.0f) {
                // One whole animation is one full turn: at 0.5 of a duration of 2 the crank stands
                // at 90 degrees, negated for the yaw crank.
                const float fTurn = m_pUser->GetAnimationRate() * 360.0f / fDuration;
                pCrank->Rotate(&CVector3::YAxis, pCurrent == pYaw ? -fTurn : fTurn);
            }
            return;
        }
    }
    m_ui8CrankFlags &= uint8_t(~kReversed);
    const bool bDirect = m_pLightCpnt && m_pLightCpnt->m_bDirectCrankInput;
    const float fYawLeft = m_YawApproach.m_fTarget - m_YawApproach.m_fValue;
    const float fPitchLeft = m_PitchApproach.m_fTarget - m_PitchApproach.m_fValue;
    const int16_t i16X = m_pUser->GetStickX(), i16Y = m_pUser->GetStickY();
    const KitAnimation* pNext = nullptr;
    float fLeft = 0.0f;
    // In absolute mode the axis with more angle left wins, and equal remainders select neither. In
    // direct mode any sideways deflection takes precedence over the vertical one.
    if (i16X != 0 && (bDirect || std::fabs(fYawLeft) > std::fabs(fPitchLeft))) {
        pNext = pYaw;
        fLeft = bDirect ? float(i16X) : fYawLeft;
    } else if (i16Y != 0 && (bDirect || std::fabs(fPitchLeft) > std::fabs(fYawLeft))) {
        pNext = pPitch;
        fLeft = bDirect ? -float(i16Y) : fPitchLeft;
    }
    if (pNext) {
        if (fLeft < 0.0f) m_ui8CrankFlags |= kReversed;
        m_pUser->HolderPlayAnimation(pNext, 0.0f);
        // A reversed turn starts at its end. The animation has to be played first, because the
        // duration asked for is that of the current one.
        if (fLeft < 0.0f) m_pUser->HolderSetAnimationTime(m_pUser->GetAnimationDuration());
        if (CKSound* pSound = ListSound(m_pCrankSounds, 0)) {
            pSound->SetLoop(true);
            // Varies the pitch between 0.9 and 1.1, so that repeated turns do not sound alike.
            pSound->SetPitch(1.1f - 0.2f * float(std::rand() % 32768) / 32767.0f);
            pSound->Play(0.0f);
        }
        return;
    }
    const KitAnimation* pHold = HeroAnimation(ANIM_HOLD);
    if (!pHold) return;
    // The hold is started only when something else was playing; restarting it each frame would
    // keep it on its first pose.
    if (pCurrent == pHold)
        m_pUser->HolderAdvanceAnimation(a_fDelta);
    else
        m_pUser->HolderPlayAnimation(pHold, 0.0f);
}
