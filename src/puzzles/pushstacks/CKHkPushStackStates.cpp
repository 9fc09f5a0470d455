// The push stack's state machine: the handler table whose entries call the virtual state
// handlers, and the states in which a hero takes hold of the block: the resting block
// (Idle), the holder's walk to the rig (Approach), the holder that stands on another block
// and cannot push this one (RefuseOnTop), and a block another object has taken (Carried).
// Hold, where the moves are decided, is in CKHkPushStackHold.cpp; the moving and falling
// states in CKHkPushStackMoves.cpp; the group lift in CKHkPushStackLift.cpp.
#include "core/objects/CKMessageRecord.h"
#include "core/runtime/CKTimer.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKHkPushStack.h"

namespace {

float StatesDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

template <uint8_t (CKHkPushStack::*Handler)(CKTimer*, int32_t, uint8_t)>
uint8_t StatesCall(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return (static_cast<CKHkPushStack*>(a_pOwner)->*Handler)(a_pFrame, a_i32Phase, a_ui8Other);
}

// Entry i calls the virtual handler of state i.
const CKStateMachine::Handler kStatesTable[CKHkPushStack::STATE_COUNT] = {
    &StatesCall<&CKHkPushStack::StateIdle>,        &StatesCall<&CKHkPushStack::StateApproach>,
    &StatesCall<&CKHkPushStack::StateHold>,        &StatesCall<&CKHkPushStack::StatePush>,
    &StatesCall<&CKHkPushStack::StateGroupGather>, &StatesCall<&CKHkPushStack::StateGroupLift>,
    &StatesCall<&CKHkPushStack::StateRefuse>,      &StatesCall<&CKHkPushStack::StateStrain>,
    &StatesCall<&CKHkPushStack::StateFall>,        &StatesCall<&CKHkPushStack::StateCarried>,
    &StatesCall<&CKHkPushStack::StateWobble>,      &StatesCall<&CKHkPushStack::StateRefuseOnTop>,
    &StatesCall<&CKHkPushStack::StateSlide>,
};

}  // namespace

void CKHkPushStack::InstallHandlers() {
    for (uint32_t i = 0; i < STATE_COUNT; ++i) m_apStateHandlers[i] = kStatesTable[i];
    if (m_oStateMachine.m_pHandlers != m_apStateHandlers) m_oStateMachine.Install(m_apStateHandlers, STATE_COUNT);
}

void CKHkPushStack::ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State) {
    m_oStateMachine.ChangeState(this, a_pFrame, a_ui8State);
}

// ---------------------------------------------------------------- Idle

uint8_t CKHkPushStack::StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_IDLE);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_vStick = CVector3::Zero;
        m_fTrigger = 1.0f;
        m_ui8StickMagnitude = 0;
        m_ui8GrabPressed = 0;
        // The cells under these points are left as they are.
        m_vBlockedTarget = m_vBlockedStep = CVector3::Zero;
        m_ui32StateFlags &= ~(FLAG_SETTLED | FLAG_RELEASE_TOGGLED | FLAG_IN_STACK);
        if (a_ui8Other == STATE_REFUSE_ON_TOP) m_ui32StateFlags |= FLAG_SETTLED;
        SetLiftKind(kNoLift);
        EjectHeroes();
        return STATE_IDLE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        HideGrabIcon();
        HideLiftIcon();
        m_ui32StateFlags &= ~FLAG_RELEASE_TOGGLE;
        return STATE_IDLE;
    }
    if (!(m_ui32StateFlags & FLAG_SETTLED)) {
        m_ui32StateFlags |= FLAG_SETTLED;
        UpdateHandlePoints();
        UpdatePathBlocking(m_pBelow == nullptr, false, CVector3::Zero);
        if (m_ui32StateFlags & FLAG_REFRESH_NEIGHBOURS) {
            RefreshNeighbours();
            m_ui32StateFlags &= ~FLAG_REFRESH_NEIGHBOURS;
        }
        return STATE_IDLE;
    }
    if (m_pCarrier) return STATE_CARRIED;
    if (m_fHiddenTime > 0.0f) {
        m_fHiddenTime -= StatesDelta(a_pFrame);
        if (m_fHiddenTime > 0.0f) {
            SetCollisionEnabled(false);
            return STATE_IDLE;
        }
        // Back: shown again with a burst where it stands.
        m_fHiddenTime = 0.0f;
        Show();
        // A derived block's Show may leave the top ground alone: it was off while hidden.
        SetCollisionEnabled(true);
        if (m_pAppearFx) {
            CVector3 point = GetWorldPosition();
            point.y += 0.5f * m_fHeight;
            CVector3 local;
            m_pAppearFx->WorldToLocal(&point, &local);
            m_pAppearFx->AddEmissionPoint(&local, nullptr);
        }
    }
    if (m_pHero) return (m_ui32StateFlags & FLAG_HOLDER_ON_BLOCK) ? STATE_REFUSE_ON_TOP : STATE_APPROACH;
    // Another block is moving onto this one: nobody takes it now.
    if (m_pIncoming) return STATE_IDLE;
    OfferToHeroes();
    if (m_pCandidate) AcceptCandidate();
    return STATE_IDLE;
}

// ---------------------------------------------------------------- Approach

uint8_t CKHkPushStack::StateApproach(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_APPROACH);
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) return STATE_APPROACH;
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (!m_pHero) return STATE_APPROACH;
        // The rig was put at the block this frame: its bones follow before the block hangs on one.
        if (CAnimatedNode* pRig = GetRig()) pRig->PoseNow();
        AttachToRig(GetRigBlockSpot());
        StartHolderWalk(true);
        m_pHero->SetAnimationDrivenByHolder(true);
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), GetIdleAnimation(), false);
        return STATE_APPROACH;
    }
    const float fDelta = StatesDelta(a_pFrame);
    // Without a rig there is nothing to hang the holder on: it lets go.
    if (!m_pHero || !GetRig() || IsReleaseDue()) {
        ReleaseHero(true);
        return STATE_IDLE;
    }
    m_pHero->HolderAdvanceAnimation(fDelta);
    if (IsOnRig(m_pHero)) return STATE_HOLD;
    StepChasers(m_pHero, fDelta);
    if (m_oHeroPosChaser.HasReachedTarget() && m_oHeroDirChaser.HasReachedTarget()) {
        GetRig()->PoseNow();
        AttachHeroToRig(m_pHero, GetRigHeroSpot());
        m_pHero->HolderAdvanceAnimation(fDelta);
    }
    return STATE_APPROACH;
}

// ---------------------------------------------------------------- RefuseOnTop

uint8_t CKHkPushStack::StateRefuseOnTop(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_REFUSE_ON_TOP);
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        m_ui32StateFlags &= ~FLAG_HOLDER_ON_BLOCK;
        return STATE_REFUSE_ON_TOP;
    }
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (!m_pHero) return STATE_REFUSE_ON_TOP;
        if (!IsOnRig(m_pHero)) StartHolderWalk(false);
        m_pHero->SetAnimationDrivenByHolder(true);
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), kHeroAnimRefuseOnTop, false);
        return STATE_REFUSE_ON_TOP;
    }
    if (!m_pHero) return STATE_IDLE;
    const float fDelta = StatesDelta(a_pFrame);
    // A hero that plays nothing has nothing to finish.
    if (!m_pHero->GetCurrentAnimation() || m_pHero->IsAnimationEnding(fDelta)) {
        ReleaseHero(true);
        return STATE_IDLE;
    }
    m_pHero->HolderAdvanceAnimation(fDelta);
    if (!IsOnRig(m_pHero)) StepChasers(m_pHero, fDelta);
    return STATE_REFUSE_ON_TOP;
}

// ---------------------------------------------------------------- Carried

uint8_t CKHkPushStack::StateCarried(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_CARRIED);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (!m_pBelow) ReleaseHero(true);
        if (m_pCarrier) {
            CKObjectParam param(this);
            if (m_pCarrier->HandleMessage(MSG_TAKEN, &param) == 0 && !m_pBelow)
                UpdatePathBlocking(false, false, CVector3::Zero);
        }
        return STATE_CARRIED;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        if (!m_pBelow)
            if (CNode* pNode = GetNode()) {
                SnapNodeToGrid(pNode, false);
                CVector3 point = pNode->GetModellingMatrix()->m_Pos;
                FindGroundBelow(&point, GetGroundTolerance(), 0.0f, false);
                m_pGround = m_oGroundContact.HasGround() ? dynamic_cast<CKObject*>(m_oGroundContact.m_pGround) : nullptr;
            }
        return STATE_CARRIED;
    }
    return m_pCarrier ? STATE_CARRIED : STATE_IDLE;
}
