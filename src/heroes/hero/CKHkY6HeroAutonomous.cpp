// The autonomous rule set: who drives the hero, the player, the leader or an order.
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace {

// Group flags under which a self-led hero does not rejoin the leader.
constexpr uint32_t kNoRejoinGroupFlags =
    CKGrpY6HeroBase::FLAG_NO_SECOND_TARGET | CKGrpY6HeroBase::FLAG_SEPARATED | CKGrpY6HeroBase::FLAG_TOWED;

CKHkY6Hero* OwnerHero(void* a_pOwner) { return static_cast<CKHkY6Hero*>(a_pOwner); }

// The jump a pad or a path asks for: always with hold bit 5, with the jump input only
// where the hero is not held on steep ground.
void JumpIfAsked(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, bool a_bJumpInput) {
    // HOLD 20 is the jump input. MOTION 23 blocks it on the ground only, so in the air the input
    // counts either way.
    const bool bInput = a_bJumpInput && a_pHero->TestFlag(CKHkY6Hero::HOLD, 20) &&
                        (a_pHero->IsAirborne() || !a_pHero->TestFlag(CKHkY6Hero::MOTION, 23));
    if (a_pHero->TestFlag(CKHkY6Hero::HOLD, 5) || bInput) a_pHero->TryJump(a_pFrame, true);
}

}  // namespace

void CKHkY6HeroBase::UpdateAutonomousRules(CKTimer* a_pFrame) {
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    if (TestFlag(HOLD, 3)) {
        // The holder steers: no rule runs, but a self-led hero's pad stays readable.
        LeaveRuleSet(m_AutonomousRules, a_pFrame);
        // Set by hand, because no row's entry runs here to set the mode.
        m_ui8AutonomousMode = CKHkY6Hero::AUTO_IDLE;
        if (IsSelfLed()) pHero->ReadPadInput();
        return;
    }
    BeforeAutonomousRules();
    RunRuleSet(m_AutonomousRules, a_pFrame);
}

// ---------------------------------------------------------------- conditions

uint8_t CKHkY6Hero::CondSelfLed(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->IsSelfLed(); }

// The exact opposite of CondSelfLed, so one of the two holds for any hero.
uint8_t CKHkY6Hero::CondFollower(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return !a_pHero->IsSelfLed(); }

uint8_t CKHkY6Hero::CondGoToOrder(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // Three ways to give the same order, which differ in how BehGoTo works out the facing on
    // arrival; that behaviour clears all three when it is left.
    return a_pHero->TestFlag(OPTION, 5) || a_pHero->TestFlag(STATUS, 30) || a_pHero->TestFlag(OPTION, 29);
}

uint8_t CKHkY6Hero::CondWaitOrder(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    // OPTION 6 is also what BehGoTo sets on arriving at a waypoint, so the wait follows on from
    // the walk.
    return a_pHero->TestFlag(OPTION, 6) && !(a_pHero->m_ui32FollowState & FOLLOW_ON_PATH);
}

uint8_t CKHkY6Hero::CondRejoin(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row) {
    const CKGrpY6Hero* pGroup = a_pHero->m_pGroup;
    if (!a_pHero->IsSelfLed() || a_pHero->TestFlag(CONTROL, 2) || !pGroup) return 0;
    // A leader has no one to walk back to, so it does not qualify.
    if (pGroup->m_ui8LeaderIndex == a_pHero->m_ui8HeroIndex || (pGroup->m_ui32GroupFlags & kNoRejoinGroupFlags))
        return 0;
    // The row starts on EXTRA 30 alone; once it runs, that bit no longer matters and the time in
    // view decides.
    if (a_pHero->m_AutonomousRules.GetCurrent() != a_ui8Row) return a_pHero->TestFlag(EXTRA, 30);
    // Rejoining: until the hero has been in view for the settle time.
    if (!a_pHero->WasDrawnLastFrame()) return 1;
    // With a settle time of 0.5 and a hero in view since 10.0, the row still holds at 10.4 and
    // ends at 10.6.
    return hero_frame::FrameNow(a_pFrame) - a_pHero->m_fOnScreenSince <=
           a_pHero->m_Tuning.Float(CKHeroTuning::REJOIN_SETTLE_TIME);
}

// ---------------------------------------------------------------- behaviours

uint8_t CKHkY6Hero::BehIdle(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) OwnerHero(a_pOwner)->m_ui8AutonomousMode = AUTO_IDLE;
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehPlayerControl(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero* pHero = OwnerHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pHero->m_ui8AutonomousMode = AUTO_PLAYER;
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    pHero->ReadPadInput();
    JumpIfAsked(pHero, a_pFrame, true);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehRejoin(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero* pHero = OwnerHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        pHero->m_ui8AutonomousMode = AUTO_REJOIN;
        pHero->SetFlag(EXTRA, 23, true);
    } else if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        pHero->SetFlag(EXTRA, 23, false);
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    // The player's input is swallowed while the hero walks back.
    pHero->ReadPadInput();
    pHero->ClearPadInput(true);
    // Runs after the clearing, so that the pad input just read does not reach the stick.
    pHero->UpdateStick();
    CKGrpY6Hero* pGroup = pHero->m_pGroup;
    // The leader is looked up again on each update, so a change of leader moves the goal; without
    // a leader the hero is not sent anywhere.
    if (const CKHkY6Hero* pLeader = pGroup ? pGroup->GetHero(pGroup->m_ui8LeaderIndex) : nullptr)
        pHero->MoveToward(a_pFrame, pLeader->m_Position, pHero->m_Facing, false, true, true);
    if (pHero->m_ui32FollowState & FOLLOW_STEP_BIT0) pHero->CatchUpPlacement(true, true);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehFollow(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero* pHero = OwnerHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pHero->m_ui8AutonomousMode = AUTO_FOLLOW;
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    pHero->m_ui8FollowByte = pHero->GetAutonomousMode();
    // Passing false leaves only HOLD 5 as a reason to jump: a follower does not react to the jump
    // input.
    JumpIfAsked(pHero, a_pFrame, false);
    pHero->FollowStep(a_pFrame);
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehGoTo(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero* pHero = OwnerHero(a_pOwner);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) pHero->m_ui8AutonomousMode = AUTO_GO_TO;
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Whatever ends the row ends the orders too; a bit left set would let CondGoToOrder start
        // the walk again.
        pHero->SetFlag(STATUS, 30, false);
        pHero->SetFlag(OPTION, 29, false);
        pHero->SetFlag(OPTION, 5, false);
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    // STATUS 30 wins over OPTION 29. With OPTION 5 alone, m_FollowDirection stays as it was set
    // before.
    if (pHero->TestFlag(STATUS, 30)) {
        // Arrive facing the way the hero walks.
        pHero->m_FollowDirection = pHero->m_Facing;
    } else if (pHero->TestFlag(OPTION, 29)) {
        // Arrive facing the followed hero; two heroes at one place keep the zero difference.
        if (const CKHkY6HeroBase* pFollowed = pHero->GetFollowedHero()) {
            // Height is left out, so the direction is level: a followed hero at (3, 5, 4) seen
            // from the origin gives (3, 0, 4), normalized to (0.6, 0, 0.8).
            const CVector3 to{pFollowed->m_Position.x - pHero->m_Position.x, 0.0f,
                              pFollowed->m_Position.z - pHero->m_Position.z};
            if (!TryNormalizeXZ(to, &pHero->m_FollowDirection)) pHero->m_FollowDirection = to;
        }
    }
    const bool bArrived =
        pHero->MoveToward(a_pFrame, pHero->m_FollowTarget, pHero->m_FollowDirection, pHero->IsSelfLed(), false, true);
    // Without FOLLOW_WAYPOINT an arrival leaves the order standing, and the row goes on calling
    // MoveToward. Clearing the three bits ends CondGoToOrder, and OPTION 6 opens CondWaitOrder.
    if (bArrived && (pHero->m_ui32FollowState & FOLLOW_WAYPOINT)) {
        // The hero now waits where it arrived.
        pHero->SetFlag(STATUS, 30, false);
        pHero->SetFlag(OPTION, 29, false);
        pHero->SetFlag(OPTION, 5, false);
        pHero->SetFlag(OPTION, 6, true);
    }
    return a_ui8Other;
}

uint8_t CKHkY6Hero::BehWait(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero* pHero = OwnerHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER:
            pHero->m_ui8AutonomousMode = AUTO_WAIT;
            break;
        case CKStateMachine::PHASE_EXIT:
            // Whatever ends the wait ends the wait order too.
            pHero->SetFlag(MOTION, 31, false);
            pHero->SetFlag(MOTION, 6, false);
            pHero->SetFlag(OPTION, 6, false);
            pHero->SetFlag(MOTION, 4, false);
            break;
        default: {
            const CVector3& carry = pHero->m_CarryDisplacement;
            // MOTION 31 follows the carry displacement on each update: one component other than
            // exactly zero sets it, and it clears again when the carrying stops.
            pHero->SetFlag(MOTION, 31, carry.x != 0.0f || carry.y != 0.0f || carry.z != 0.0f);
            pHero->SetFlag(MOTION, 6, true);
            // MOTION 4 also makes CondTurning fail, so a waiting hero gets no turning animation.
            pHero->SetFlag(MOTION, 4, true);
            break;
        }
    }
    return a_ui8Other;
}
