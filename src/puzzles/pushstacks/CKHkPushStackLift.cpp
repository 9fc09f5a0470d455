// The group lift: the heroes gather round a group block (GroupGather) and lift it one
// level up or over to the next cell while the player presses the action button
// (GroupLift).
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKInputNode.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"

namespace {

// The action whose presses drive a lift.
constexpr uint32_t kLiftAction = 3;
// A press is worth this much less when a partner shares the lift.
constexpr float kLiftPartnerShare = 0.75f;
// A block that ends this far above its ground falls onto it.
constexpr float kLiftFallRatio = 0.15f;
// A hero this far below the lifted block would stand inside it.
constexpr float kLiftCoverRatio = 0.95f;
// The marker shows targets up to two levels up.
constexpr float kLiftTargetReach = 2.15f;

// The animations of a lift by side (front, left, right), normal and tall: the rig's,
// the holder's, and those of the heroes at helper places B and A.
struct LiftAnimations {
    uint32_t rig[2];
    uint32_t holder;
    uint32_t placeB[2];
    uint32_t placeA[2];
};
constexpr LiftAnimations kLiftFront{{11, 12}, 24, {26, 28}, {27, 29}};
constexpr LiftAnimations kLiftLeft{{13, 14}, 27, {24, 25}, {26, 28}};
constexpr LiftAnimations kLiftRight{{15, 16}, 26, {27, 29}, {24, 25}};

const LiftAnimations& LiftAnimationsOf(uint32_t a_ui32Side) {
    if (a_ui32Side == CKHkPushStack::LIFT_SIDE_RIGHT) return kLiftRight;
    if (a_ui32Side == CKHkPushStack::LIFT_SIDE_LEFT) return kLiftLeft;
    return kLiftFront;
}

float LiftDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

void LiftSnapToAxis(CVector3* a_pV) {
    if (std::fabs(a_pV->x) >= std::fabs(a_pV->z))
        *a_pV = {a_pV->x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    else
        *a_pV = {0.0f, 0.0f, a_pV->z < 0.0f ? -1.0f : 1.0f};
}

bool LiftOnXAxis(const CVector3& a_V) { return std::fabs(a_V.x) >= std::fabs(a_V.z); }

CVector3 LiftNodePosition(CSGLeaf* a_pNode) {
    a_pNode->UpdateWorldMatrix();
    return a_pNode->GetWorldMatrix()->m_Pos;
}

CVector3 LiftHeroPosition(CKHkY6Hero* a_pHero) {
    return a_pHero->m_pNode ? LiftNodePosition(a_pHero->m_pNode) : *a_pHero->GetPosition();
}

void LiftPlaceMarker(CNode* a_pMarker, const CVector3& a_Local) {
    MatrixSetPos(a_pMarker->GetModellingMatrix(), &a_Local);
    a_pMarker->MarkChanged();
}

}  // namespace

// ---------------------------------------------------------------- what both states share

float CKHkPushStack::GetLiftTime() const {
    CAnimatedNode* pRig = GetRig();
    const CKAnmKeyFrameController* pChannel = pRig ? pRig->GetKeyFrameController() : nullptr;
    if (!pChannel) return 0.0f;
    // The time the rig shows: wrapped into the animation as its next pose will be.
    const float fDuration = pChannel->GetDuration();
    if (pChannel->m_fTime <= fDuration) return pChannel->m_fTime;
    return fDuration > 0.0f ? pChannel->m_fTime - std::trunc(pChannel->m_fTime / fDuration) * fDuration : 0.0f;
}

void CKHkPushStack::ShowLiftTarget() {
    CAnimatedNode* pRig = GetRig();
    if (!pRig || !m_pGroup) return;
    const CVector3 rig = LiftNodePosition(pRig);
    CVector3 point = rig;
    Vector3AddScaledInPlace(&point, &m_vPushWorld, kCellSize);
    if (FindGroundBelow(&point, kDefaultStart, 0.0f, false) == CKGroundContact::STATE_NO_GROUND) return;
    if (std::fabs(point.y - rig.y) >= kLiftTargetReach * m_fHeight) return;
    CVector3 top = GetWorldPosition();
    top.y += m_fMarkerHeight;
    m_pGroup->SetMarker(this, top, point);
}

int32_t CKHkPushStack::GetPressingPlayer() const {
    // Two players lifting together press with the partner's button; otherwise the
    // holder's own player presses, whichever player that is.
    if (m_pPartner && m_pPartner->IsLeader()) return GetPlayerOf(m_pPartner);
    return GetPlayerOf(m_pHero);
}

bool CKHkPushStack::IsLiftPressed() const {
    const int32_t i32Player = GetPressingPlayer();
    if (i32Player < 0 || i32Player > 1) return false;
    CKInputNode* pInput = m_pPlayerInput[i32Player];
    if (!pInput || !pInput->IsKindOf(CKInputBlock::kClassId)) return false;
    CKInputGraphSource* pSource = CKInputNode::GetSource();
    return pSource && pSource->GetActionValue(kLiftAction, i32Player) > 0.0f &&
           static_cast<CKInputBlock*>(pInput)->HasSucceeded();
}

void CKHkPushStack::ArmLiftInput() {
    // The press block stops at each success (or was stopped at activation): it runs again
    // for the next press.
    const int32_t i32Player = GetPressingPlayer();
    if (i32Player < 0 || i32Player > 1) return;
    if (CKInputNode* pInput = m_pPlayerInput[i32Player])
        if (!pInput->IsEnabled()) pInput->Start();
}

CKHkY6Hero* CKHkPushStack::GetLiftingHero() const {
    const uint32_t ui32Side = GetLiftSide();
    if (ui32Side == LIFT_SIDE_FRONT) return m_pHero;
    return ui32Side == LIFT_SIDE_RIGHT ? m_pHelpers[0] : m_pHelpers[1];
}

void CKHkPushStack::UnblockLiftCells() {
    if (!IsZero(m_vBlockedTarget) && GetLiftKind() != LIFT_STEP && !m_pLandingOn)
        SetPathBlockedAtPosition(m_vBlockedTarget, false);
    if (!IsZero(m_vBlockedStep)) SetPathBlockedAtPosition(m_vBlockedStep, false);
}

void CKHkPushStack::StopGroupSounds() {
    if (!m_pGroup) return;
    for (uint32_t i = 0; i < m_pGroup->GetHeroCount(); ++i) m_pGroup->StopGroupSound(i);
}

void CKHkPushStack::StartLiftAnimations() {
    const uint32_t ui32Kind = GetLiftKind();
    const uint32_t ui32Tall = ui32Kind == LIFT_HIGH || ui32Kind == LIFT_LEVEL_HIGH ? 1 : 0;
    const LiftAnimations& anims = LiftAnimationsOf(GetLiftSide());
    CAnimatedNode* pRig = GetRig();
    CAnimationDictionary* pRigSet = m_pGroup ? m_pGroup->GetRigAnimSet() : nullptr;
    if (pRig && pRigSet) pRig->SetAnimation(pRigSet->GetAnimation(anims.rig[ui32Tall]), 0.0f);
    PlayHeroAnimation(m_pHero, GetHolderAnimSet(), anims.holder, false);
    // Only a helper hanging at its place plays the lift; one still walking is left alone.
    const uint32_t aui32Helper[2] = {anims.placeA[ui32Tall], anims.placeB[ui32Tall]};
    for (uint32_t i = 0; i < 2; ++i)
        if (m_pHelpers[i] && m_pHelpers[i]->IsAnimationDrivenByHolder())
            PlayHeroAnimation(m_pHelpers[i], GetHelperAnimSet(i), aui32Helper[i], false);
    if (m_pPartner) {
        // The partner lifts as the helper of the place it stands nearer to.
        const CVector3 partner = LiftHeroPosition(m_pPartner);
        CVector3 a = partner, b = partner;
        if (CSGHotSpot* pSpot = GetRigHelperSpot(0)) pSpot->GetWorldPosition(&a);
        if (CSGHotSpot* pSpot = GetRigHelperSpot(1)) pSpot->GetWorldPosition(&b);
        const bool bNearB = DistanceSquaredXZ(partner, b) < DistanceSquaredXZ(partner, a);
        PlayHeroAnimation(m_pPartner, GetPartnerAnimSet(), bNearB ? anims.placeB[ui32Tall] : anims.placeA[ui32Tall],
                          false);
    }
}

// ---------------------------------------------------------------- GroupGather

uint8_t CKHkPushStack::StateGroupGather(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_GROUP_GATHER);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The grab press that asked for the lift toggled the release as well: it is no
        // release, or the gather would end a quarter second later.
        if (a_ui8Other == STATE_HOLD) {
            m_ui32StateFlags &= ~FLAG_RELEASE_TOGGLE;
            m_fReleaseTime = 0.0f;
        }
        m_ui32StateFlags &= ~FLAG_REPLAN;
        SetLiftSide(0);
        m_vBlockedTarget = m_vBlockedStep = CVector3::Zero;
        PlanGroupMove(true);
        if (m_ui32Flags & kReaimWindow) {
            m_ui32StateFlags |= FLAG_SETTLED;
            m_fReaimTime = 1.0f;
        } else {
            m_ui32StateFlags &= ~FLAG_SETTLED;
            m_fReaimTime = 0.0f;
        }
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        PlayHeroAnimation(m_pPartner, GetPartnerAnimSet(), kHeroAnimReady, false);
        GuideHelpers(a_pFrame);
        return STATE_GROUP_GATHER;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        HideGrabIcon();
        HideLiftIcon();
        m_fReaimTime = 0.0f;
        StopGroupSounds();
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        if (a_ui8Other == STATE_GROUP_LIFT) {
            StartLiftAnimations();
            return STATE_GROUP_GATHER;
        }
        if (m_pPartner && m_pPartner->GetHolder() == this) m_pPartner->EndHold();
        m_pPartner = nullptr;
        UnblockLiftCells();
        ClearLandingTarget();
        return STATE_GROUP_GATHER;
    }

    const float fDelta = LiftDelta(a_pFrame);
    const uint32_t ui32Kind = GetLiftKind();
    if (ui32Kind != kNoLift && m_pHero && m_pHero->IsLeader()) {
        ClaimPlayerUse(GetPlayerOf(m_pHero));
        ShowLiftIcon();
    }
    if (m_pHero) m_pHero->HolderAdvanceAnimation(fDelta);
    if (m_pPartner) m_pPartner->HolderAdvanceAnimation(fDelta);
    if (!m_pHero || IsReleaseDue() || !m_pHero->IsLeader()) {
        ReleaseHero(true);
        return STATE_IDLE;
    }

    if (m_ui32StateFlags & FLAG_SETTLED) {
        ReaimGroupMove();
        m_fReaimTime -= fDelta;
    } else if (m_ui32StateFlags & FLAG_REPLAN) {
        PlanGroupMove(false);
    }
    GuideHelpers(nullptr);

    bool bPartnerArrived = false;
    if (m_pPartner && m_pPartner->GetHolder() != this) m_pPartner = nullptr;
    if (!m_pPartner) {
        OfferToHeroes();
        if (m_pCandidate) {
            AcceptCandidate();
            if (m_pPartner) StartPartnerWalk(0.0f, kHeroAnimReady);
        }
    } else {
        StepChasers(m_pPartner, fDelta);
        bPartnerArrived = m_oHeroPosChaser.HasReachedTarget() && m_oHeroDirChaser.HasReachedTarget();
    }

    if (GetLiftKind() != kNoLift) ShowLiftTarget();
    bool bStuck = false;
    const bool bInB = UpdateHelperPlace(a_pFrame, 1, &bStuck);
    const bool bInA = UpdateHelperPlace(a_pFrame, 0, &bStuck);
    // The lift may be turned until both places are taken.
    if ((m_ui32StateFlags & FLAG_SETTLED) && bInA && bInB) m_ui32StateFlags &= ~FLAG_SETTLED;

    switch (GetLiftKind()) {
        case LIFT_HIGH:
        case LIFT_LEVEL_HIGH:
            if (bInA && bInB) return STATE_GROUP_LIFT;
            break;
        case LIFT_UP:
        case LIFT_LEVEL:
        case LIFT_STEP:
            if (bInA || bInB || bPartnerArrived) {
                // One helper is enough: the other one is sent away.
                if (!(bInA && bInB)) ReleaseHeroSlot(bInB ? &m_pHelpers[0] : &m_pHelpers[1]);
                return STATE_GROUP_LIFT;
            }
            break;
        default:
            if (m_pHero->IsLeader() && (m_ui32StateFlags & FLAG_REFRESH_NEIGHBOURS) && (bInA || bInB))
                m_ui32StateFlags &= ~FLAG_REFRESH_NEIGHBOURS;
            break;
    }

    if (m_pGroup) {
        m_pGroup->PlayGroupSound(m_pHero->GetHeroIndex(), LiftHeroPosition(m_pHero));
        const bool abIn[2] = {bInA, bInB};
        for (uint32_t i = 0; i < 2; ++i)
            if (abIn[i] && m_pHelpers[i])
                m_pGroup->PlayGroupSound(m_pHelpers[i]->GetHeroIndex(), LiftHeroPosition(m_pHelpers[i]));
    }
    return STATE_GROUP_GATHER;
}

// ---------------------------------------------------------------- GroupLift

uint8_t CKHkPushStack::StateGroupLift(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_GROUP_LIFT);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_oMotion = {m_fLiftDecayMax, m_fLiftDecayRate, 0.0f};
        m_fLiftProgress = 0.0f;
        // Bit 0 marks here that the lift point is passed.
        m_ui32StateFlags &= ~FLAG_SETTLED;
        ArmLiftInput();
        return STATE_GROUP_LIFT;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        for (CKInputNode* pInput : m_pPlayerInput)
            if (pInput) pInput->Stop();
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        HideGrabIcon();
        HideLiftIcon();
        UnlinkStack(a_ui8Other != STATE_FALL);
        ParkLeaderMarker();
        return STATE_GROUP_LIFT;
    }

    const float fDelta = LiftDelta(a_pFrame);
    CAnimatedNode* pRig = GetRig();
    const float t = GetLiftTime();
    const float d = pRig ? pRig->GetAnimationDuration() : 1.0f;
    const uint32_t ui32Kind = GetLiftKind();
    const bool bDone = ui32Kind == LIFT_UP || ui32Kind == LIFT_HIGH ? (pRig && pRig->IsAnimationEnding(fDelta))
                                                                     : t >= d * m_fLiftEndRatio;
    const float fCells = static_cast<float>(GetCellsPerSide()) * kCellSize;

    // The leader's marker (the camera follows it) moves along with a leader who lifts.
    CKHkY6Hero* pLifting = GetLiftingHero();
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    CNode* pMarker = nullptr;
    if (pLifting && pHeroes && pLifting == pHeroes->GetLeader())
        pMarker = dynamic_cast<CNode*>(pHeroes->GetLeaderCamera());
    if (pMarker) {
        if (m_pLeaderMarker != pMarker) ParkLeaderMarker();
        LiftPlaceMarker(pMarker, {0.0f, 0.0f, d > 0.0f ? t * fCells / d : 0.0f});
        m_pLeaderMarker = pMarker;
    } else {
        ParkLeaderMarker();
    }

    const bool bPassed = (m_ui32StateFlags & FLAG_SETTLED) != 0;
    if ((m_pHero && !m_pHero->IsLeader()) || (!bPassed && (!m_pHero || IsReleaseDue()))) {
        // Dropped before the lift point: the block falls back to the ground.
        if (m_pPartner && m_pPartner->GetHolder() == this) m_pPartner->EndHold();
        m_pPartner = nullptr;
        CKObjectParam param(m_pHero);
        HandleMessage(MSG_USE_END, &param);
        // The holder's release has already entered Fall: answering it again would enter it twice.
        return GetState() == STATE_FALL ? STATE_GROUP_LIFT : STATE_FALL;
    }

    if (m_pPartner && t == 0.0f && m_pPartner->GetAnalogValue() == 0.0f) {
        const CVector3* pStick = m_pPartner->GetStickDirection();
        if (pStick && !IsZero(*pStick) && m_pPartner->GetStickMagnitude() >= m_ui8StickThreshold) {
            // The partner walks off before the lift starts: gather again toward the stick.
            ReleaseHeroSlot(&m_pPartner);
            UnblockLiftCells();
            CVector3 rigAt = CVector3::XAxis;
            if (pRig) {
                pRig->UpdateWorldMatrix();
                rigAt = pRig->GetWorldMatrix()->m_At;
            }
            CVector3 direction = IsStickDeflected() ? m_vStick : rigAt;
            LiftSnapToAxis(&direction);
            if (LiftOnXAxis(direction) == LiftOnXAxis(rigAt)) direction = rigAt;
            m_vPushWorld = m_vStick = direction;
            return STATE_GROUP_GATHER;
        }
    }

    if (bDone) {
        m_pStone = m_pTargetStone;
        SignalEvent(ui32Kind == LIFT_HIGH ? EVENT_LIFTED_HIGH : ui32Kind == LIFT_UP ? EVENT_LIFTED_UP : EVENT_LIFTED_OTHER);
        CAnimationDictionary* pRigSet = m_pGroup ? m_pGroup->GetRigAnimSet() : nullptr;
        if (pRig && pRigSet) pRig->SetAnimation(pRigSet->GetAnimation(0), 0.0f);
        const CVector3 block = GetWorldPosition();
        if (pLifting && pLifting->m_pNode && block.y - LiftHeroPosition(pLifting).y >= kLiftCoverRatio * m_fHeight) {
            // The block came down where the lifter stands: it steps forward from under it.
            pLifting->SetExtraBit8();
            CNode* pNode = pLifting->m_pNode;
            CMatrix* pMatrix = pNode->GetModellingMatrix();
            CVector3 position = pMatrix->m_Pos;
            const CVector3 at = pMatrix->m_At;
            Vector3AddScaledInPlace(&position, &at, fCells);
            MatrixSetPos(pMatrix, &position);
            pNode->MarkChanged();
            pNode->UpdateWorldMatrix();
        }
        ParkLeaderMarker();
        if (m_pPartner && m_pPartner->GetHolder() == this) m_pPartner->EndHold();
        m_pPartner = nullptr;
        ReleaseHero(true);
        CVector3 ground = GetWorldPosition();
        const bool bGround = FindGroundBelow(&ground, 0.0f, 0.0f, false) != CKGroundContact::STATE_NO_GROUND;
        m_pGround = bGround && m_oGroundContact.m_pGround ? dynamic_cast<CKObject*>(m_oGroundContact.m_pGround) : nullptr;
        if (!bGround || GetWorldPosition().y - ground.y > kLiftFallRatio * m_fHeight) return STATE_FALL;
        SetNodePosition(ground);
        SnapNodeToGrid(GetNode(), false);
        return STATE_IDLE;
    }

    if (t >= d * m_fLiftGain) {
        // Past the lift point the lift finishes by itself.
        m_ui32StateFlags |= FLAG_SETTLED;
        HideLiftIcon();
        if (pRig) pRig->AdvanceAnimationTime(fDelta);
        for (CKHkY6Hero* pHero : {m_pHero, m_pPartner, m_pHelpers[0], m_pHelpers[1]})
            if (pHero) pHero->HolderAdvanceAnimation(fDelta);
        return STATE_GROUP_LIFT;
    }

    ClaimPlayerUse(GetPlayerOf(m_pHero));
    ShowLiftIcon();
    ShowLiftTarget();
    if (IsLiftPressed()) {
        m_oMotion.m_fValue = 0.0f;
        const float fShare = m_pPartner ? kLiftPartnerShare : 1.0f;
        const float fPresses = m_ui8LiftPresses > 0 ? static_cast<float>(m_ui8LiftPresses) : 1.0f;
        m_fLiftProgress = std::fmin(m_fLiftProgress + d * m_fLiftGain * fShare / fPresses, d);
        ArmLiftInput();
    } else {
        ArmLiftInput();
        // Unpressed, the lift sinks back, faster the longer no press comes.
        const float fRate = m_oMotion.Update(fDelta);
        m_fLiftProgress = std::fmax(m_fLiftProgress - fRate * fDelta, 0.0f);
    }
    const float fTime = std::fmin(t + fDelta * m_fLiftAnimSpeed, m_fLiftProgress);
    if (fTime != 0.0f) m_fReleaseTime = 0.0f;
    if (pRig) pRig->SetAnimationTime(fTime);
    for (CKHkY6Hero* pHero : {m_pHero, m_pPartner, m_pHelpers[0], m_pHelpers[1]})
        if (pHero) pHero->HolderSetAnimationTime(fTime);
    return STATE_GROUP_LIFT;
}
