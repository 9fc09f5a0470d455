// Temporary weak stand-ins for the states, contacts, flights, ground and animation
// operations written beside this file on another branch; the real ones replace them.
#include "enemies/hook/CKHkY6Enemy.h"

// Gives the enemy classes linkable bodies that do nothing or return a fixed answer. The weak
// attribute lets a strong definition of the same method take precedence at link time without a
// duplicate-symbol error. The void bodies leave the enemy untouched, so callers such as ApplyHit
// and TryGuard run on with their own bookkeeping intact. The state handlers hand back their last
// argument, and the queries answer zero or false.
#define K_PENDING __attribute__((weak))

K_PENDING void CKHkY6EnemyBase::UpdateGround() {}
K_PENDING void CKHkY6EnemyBase::UpdateCollision() {}
K_PENDING void CKHkY6EnemyBase::EnableVolume(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::DisableVolume(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::EnableVolumeGroup(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::DisableVolumeGroup(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::ClearVolumeGroupFlags(uint32_t, uint16_t) {}
K_PENDING void CKHkY6EnemyBase::SetVolumeGroupFlags(uint32_t, uint16_t) {}
K_PENDING void CKHkY6EnemyBase::CreateHitVolume(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::DestroyHitVolume(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::ClearHitVolumeFlags(uint32_t, uint16_t) {}
K_PENDING void CKHkY6EnemyBase::SetHitVolumeFlags(uint32_t, uint16_t) {}
K_PENDING void CKHkY6EnemyBase::StartTrail(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::StopTrail(uint32_t) {}
K_PENDING void CKHkY6EnemyBase::SetTrailSegment(uint32_t) {}

// Each expansion defines one handler that ignores the timer and the phase and returns its third
// argument, so a call with 5 answers 5. The signature has to stay the one PendingHandler takes as
// its template parameter, or the handler table no longer compiles.
#define K_PENDING_STATE(Name) \
    K_PENDING uint8_t CKHkY6Enemy::Name(CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }
K_PENDING_STATE(StateAppear)
K_PENDING_STATE(StateWalk)
K_PENDING_STATE(StateHurt)
K_PENDING_STATE(StateRecover)
K_PENDING_STATE(StateDizzy)
K_PENDING_STATE(StateBlock)
K_PENDING_STATE(StateHeld)
K_PENDING_STATE(StateThrown)
K_PENDING_STATE(StateTossed)
K_PENDING_STATE(StateDropped)
K_PENDING_STATE(StateBeaten)
K_PENDING_STATE(StateGone)
K_PENDING_STATE(StateWindUp)
K_PENDING_STATE(StateStrike)
K_PENDING_STATE(StateStrikeEnd)
K_PENDING_STATE(StateTaunt)
K_PENDING_STATE(StateFall)
K_PENDING_STATE(StateTossLanding)
K_PENDING_STATE(StateThrowLanding)
K_PENDING_STATE(StateParry)

K_PENDING void CKHkY6Enemy::ProcessContacts() {}
K_PENDING void CKHkY6Enemy::UpdateTimers(CKTimer*) {}
K_PENDING void CKHkY6Enemy::UpdateAttacks(CKTimer*) {}
K_PENDING void CKHkY6Enemy::ThrowAt(CKObject*, CKObject*) {}
K_PENDING void CKHkY6Enemy::ThrowAlong(CKObject*, float, float, float) {}
K_PENDING void CKHkY6Enemy::TossTo(CKObject*, CKObject*) {}
K_PENDING void CKHkY6Enemy::SetStrikeSphere(bool) {}
K_PENDING void CKHkY6Enemy::BreakHold() {}
K_PENDING void CKHkY6Enemy::HolderSetAnimation(int32_t, float, int32_t, int32_t) {}
K_PENDING void CKHkY6Enemy::HolderPlaySlot(int32_t, int32_t, float, float, int32_t, int32_t) {}
K_PENDING void CKHkY6Enemy::AddAnimTime(float, int32_t, int32_t) {}
K_PENDING float CKHkY6Enemy::HolderGetAnimationTime(int32_t, int32_t) { return 0.0f; }
K_PENDING void CKHkY6Enemy::StrikeWithTrail(uint32_t, bool, bool) {}
K_PENDING void CKHkY6Enemy::EmitHitEffect(uint32_t, const CVector3*, const CVector3*, bool) {}
K_PENDING void CKHkY6Enemy::FireHitEffect() {}
K_PENDING void CKHkY6Enemy::FireShieldBreakEffect() {}
K_PENDING void CKHkY6Enemy::PlaySound(uint32_t, bool, bool, float, CKObject*) {}
K_PENDING void CKHkY6Enemy::StopAllSounds() {}
// False means the line is clear: ChooseBehaviour drops an attack row when this answers true, so
// here no row is lost to a wall.
K_PENDING bool CKHkY6Enemy::IsWallBetween(const CVector3*, const CVector3*) { return false; }
K_PENDING void CKHkY6Enemy::CheckPathCell() {}
K_PENDING void CKHkY6Enemy::AttachElements() {}
K_PENDING void CKHkY6Enemy::DetachElements() {}
K_PENDING void CKHkY6Enemy::AllocateAnimationChannels() {}
// Reached from both the destructor and ReleaseRuntime, so one enemy can come through here twice.
K_PENDING void CKHkY6Enemy::FreeAnimationChannels() {}
K_PENDING void CKHkY6Enemy::InitTypeLook() {}
// TryGuard clears ENEMY_SHIELD itself right after this call, so the flag does not depend on this
// body.
K_PENDING void CKHkY6Enemy::SetShieldBroken(bool) {}
K_PENDING void CKHkY6Enemy::SetShieldVolume(bool) {}
K_PENDING void CKHkY6Enemy::UpdateAnimation(CKTimer*) {}
K_PENDING void CKHkY6Enemy::InitAnimation(uint32_t, uint32_t, uint32_t, uint32_t) {}
// ChooseBehaviour gives up when channel pair 0, 0 reports animation 1; answering 0 lets it go on.
K_PENDING uint32_t CKHkY6Enemy::GetCurrentAnimation(uint32_t, uint32_t) { return 0; }
K_PENDING float CKHkY6Enemy::GetAnimationTime(uint32_t, uint32_t) { return 0.0f; }
K_PENDING void CKHkY6Enemy::SetAnimationRestart(bool, uint32_t, uint32_t) {}
K_PENDING void CKHkY6Enemy::InitAnimationBases() {}
