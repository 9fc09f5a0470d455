// Temporary stand-ins for the enemy hook's operations written elsewhere (loading, messages,
// wake and sleep, the frame pipeline, reactions and behaviour choice); removed once those
// are merged. They do only what the states and their tests lean on.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/hook/CKEnemyAnimChannel.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"

using namespace enemy_links;

// Gives the enemy hook its holding rules, its lookups and its way into the state machine, with
// fixed answers or empty bodies around them. AttachHolder and DetachHolder keep the holder and the
// hold request together, and ChooseReaction later turns a pending request into STATE_HELD.
// ChangeState makes sure the state machine has its handler table before it forwards the change,
// and the table reaches the member handlers through a template adapter.
CKHkY6EnemyBase::~CKHkY6EnemyBase() = default;
void CKHkY6EnemyBase::ReleaseRuntime() {}
void CKHkY6EnemyBase::ResetDefaults() {}
void CKHkY6EnemyBase::Wake() {}
void CKHkY6EnemyBase::Sleep() {}
void CKHkY6EnemyBase::Teleport(const CVector3*, const CVector3*, uint32_t) {}
// Null when there is no game manager, no group, or a group of another class, so callers have to
// test the result.
CKGrpY6Enemy* CKHkY6EnemyBase::GetEnemyGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return pGame ? dynamic_cast<CKGrpY6Enemy*>(pGame->GetEnemyGroup()) : nullptr;
}
// Looks at entry 0 only. A null array, a count of zero or an entry of another class gives null.
CKEnemySectorCpnt* CKHkY6EnemyBase::GetVisualSet() const {
    return m_ppVisualSets && m_ui8VisualSetCount ? dynamic_cast<CKEnemySectorCpnt*>(m_ppVisualSets[0]) : nullptr;
}

CKHkY6Enemy::~CKHkY6Enemy() { FreeAnimationChannels(); }
void CKHkY6Enemy::Release() {}
int CKHkY6Enemy::HandleMessage(uint16_t, void*) { return 1; }
int CKHkY6Enemy::Notify(int) { return 1; }
int CKHkY6Enemy::Load(CKStream*, int) { return 1; }
int CKHkY6Enemy::AfterLoad(int) { return 1; }
void CKHkY6Enemy::ResetToInitial() {}
void CKHkY6Enemy::Update(CKTimer*) {}
void CKHkY6Enemy::ReleaseRuntime() { FreeAnimationChannels(); }
void CKHkY6Enemy::ResetDefaults() {}
void CKHkY6Enemy::Wake() {}
void CKHkY6Enemy::Sleep() {}
void CKHkY6Enemy::Teleport(const CVector3*, const CVector3*, uint32_t) {}
bool CKHkY6Enemy::CanBeHit() { return true; }
// Every condition must hold at once: with a threshold of 10, a stun of 10 in STATE_HURT passes and
// 9.9 does not. Type 2 is refused whatever its stun.
bool CKHkY6Enemy::CanBeGrabbed() {
    const uint8_t s = GetState();
    return m_fStun >= StunThreshold(this) && m_ui8Type != 2 && !m_pHolder && (s == STATE_HURT || s == STATE_DIZZY);
}
// The first holder wins, and a second call changes nothing until DetachHolder has run. Setting the
// request to 1 does not change the state here; ChooseReaction consumes it.
void CKHkY6Enemy::AttachHolder(CKObject* a_pHero) {
    if (m_pHolder) return;
    m_ui8HoldRequested = 1;
    m_pHolder = m_pLastHolder = m_pGrabber = a_pHero;
}
void CKHkY6Enemy::DetachHolder(CKObject* a_pHero) {
    // Only the current holder can let go, so a late call from another object cannot free the
    // enemy.
    if (a_pHero != m_pHolder) return;
    // Dropping the request as well keeps a hold that ended before ChooseReaction ran from still
    // leading to STATE_HELD. m_pLastHolder and m_pGrabber are left as they were.
    m_ui8HoldRequested = 0;
    m_pHolder = nullptr;
    m_ui32Flags &= ~ENEMY_CARRIED_ANIM;
    SetAnimationRestart(true);
}
void CKHkY6Enemy::ReactToHolder(CKObject*) {}
void CKHkY6Enemy::StruggleInPlace(bool) {}
void CKHkY6Enemy::SetCarried(bool) {}
float CKHkY6Enemy::GetBodyRadius() { return 0.0f; }
CKObject* CKHkY6Enemy::GetHeadLink() { return nullptr; }
bool CKHkY6Enemy::ChooseReaction(CKTimer*) { return false; }
void CKHkY6Enemy::ChooseBehaviour(CKTimer*) {}
bool CKHkY6Enemy::TryGuard() { return false; }
void CKHkY6Enemy::ApplyHit() {}
void CKHkY6Enemy::ComputeAttackPoint() {}
void CKHkY6Enemy::UpdateZoneTarget(CKTimer*) {}
void CKHkY6Enemy::HandOverZoneTarget(bool) {}
bool CKHkY6Enemy::IsZoneTargetHolder() { return false; }
bool CKHkY6Enemy::RequestZoneTarget(CKHkY6Enemy*) { return false; }
void CKHkY6Enemy::SetZoneTargetHolder(bool, bool) {}
void CKHkY6Enemy::OnRhythmNote(int32_t) {}
void CKHkY6Enemy::PlaceNode() {}
void CKHkY6Enemy::PlaceBeacon() {}
void CKHkY6Enemy::UpdateCooldown(CKTimer*) {}
void CKHkY6Enemy::ClearAttackPause() {}

namespace {
// Wraps one member function, chosen at compile time, in a plain function that can sit in the
// handler table. The owner must have been a CKHkY6Enemy pointer when it became void*, since the
// cast back adjusts nothing.
template <uint8_t (CKHkY6Enemy::*Op)(CKTimer*, int32_t, uint8_t)>
uint8_t PendingHandler(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return (static_cast<CKHkY6Enemy*>(a_pOwner)->*Op)(a_pFrame, a_i32Phase, a_ui8Other);
}
}  // namespace

void CKHkY6Enemy::ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State) {
    // Static, so all enemies share one table and the pointer kept in m_StateMachine stays valid.
    // The entries are placed by position alone. Too many for STATE_COUNT fail to compile, but too
    // few would silently leave null handlers at the end.
    static const CKStateMachine::Handler s_aHandlers[STATE_COUNT] = {
        PendingHandler<&CKHkY6Enemy::StateAppear>,       PendingHandler<&CKHkY6Enemy::StateWalk>,
        PendingHandler<&CKHkY6Enemy::StateHurt>,         PendingHandler<&CKHkY6Enemy::StateRecover>,
        PendingHandler<&CKHkY6Enemy::StateDizzy>,        PendingHandler<&CKHkY6Enemy::StateBlock>,
        PendingHandler<&CKHkY6Enemy::StateHeld>,         PendingHandler<&CKHkY6Enemy::StateThrown>,
        PendingHandler<&CKHkY6Enemy::StateTossed>,       PendingHandler<&CKHkY6Enemy::StateDropped>,
        PendingHandler<&CKHkY6Enemy::StateBeaten>,       PendingHandler<&CKHkY6Enemy::StateGone>,
        PendingHandler<&CKHkY6Enemy::StateWindUp>,       PendingHandler<&CKHkY6Enemy::StateStrike>,
        PendingHandler<&CKHkY6Enemy::StateStrikeEnd>,    PendingHandler<&CKHkY6Enemy::StateTaunt>,
        PendingHandler<&CKHkY6Enemy::StateFall>,         PendingHandler<&CKHkY6Enemy::StateTossLanding>,
        PendingHandler<&CKHkY6Enemy::StateThrowLanding>, PendingHandler<&CKHkY6Enemy::StateParry>,
    };
    // Done on the first change only; a table that is already installed is kept along with its
    // count.
    if (!m_StateMachine.m_pHandlers) {
        m_StateMachine.m_pHandlers = s_aHandlers;
        m_StateMachine.m_ui8Count = STATE_COUNT;
    }
    m_StateMachine.ChangeState(this, a_pFrame, a_ui8State);
}

// The steering comes with the movement component.
void CKHkMoveCpnt::Steer(CVector3*, float*, CVector3*, const CVector3*, const CVector3*, float, CKGroundContact*,
                         const CVector3*, CKPathFindingCpnt*, uint32_t, CKEnemyLeap*, uint8_t) {}
