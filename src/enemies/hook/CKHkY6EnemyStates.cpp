// The enemy's twenty states: each one's enter, per-frame update (answering the next state)
// and exit. Phase 0 updates, 1 enters (other: the state left), 2 exits (other: the state
// entered); the machine runs exit, store, enter on every change.
#include <cmath>

#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "enemies/interfaces/CKEnemyTargetInterface.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

using namespace enemy_links;

namespace {

// Ground flag tested in StateWalk: standing on ground with this bit (value 4) sends the enemy to
// STATE_BEATEN.
constexpr uint32_t kStatesDeadlyGround = 1u << 2;
// Message StateThrown sends to its throw target on exit, and only when the next state is
// STATE_GONE.
constexpr uint16_t kStatesTargetStruck = 0x1300;
// Message StateThrown uses to ask the throw target where to aim. An answer of 0 means the first
// vector of the reply is used.
constexpr uint16_t kStatesPositionQuery = 0x400;
// Upper limit for m_fOffNavigationTime, in the same unit as the frame time; StateWalk gives up
// with STATE_GONE once it is exceeded.
constexpr float kStatesOffNavigationLimit = 5.0f;

enum EStatesPhase : int32_t { STATES_UPDATE = 0, STATES_ENTER = 1, STATES_EXIT = 2 };

// Probes a single point with the enemy's own up and down reach. The contact may be empty, so
// callers test HasGround() before they read a point or a distance from it.
CKGroundContact StatesGroundAt(const CKHkY6Enemy* a_pEnemy, const CVector3& a_Point) {
    CKGroundContact contact;
    const CKCollisionFilter filter{a_pEnemy->m_fProbeUp, a_pEnemy->m_fProbeDown, ~0u, 0u};
    srv_collision::FindGround(&filter, &contact, &a_Point, 1);
    return contact;
}

// One kill for the game manager and the bonus at the position along the last hit.
void StatesReportKill(CKHkY6Enemy* a_pEnemy) {
    // Without a game manager the kill is not counted, but the bonus below still drops.
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->AddKills(1);
    a_pEnemy->DropBonus(&a_pEnemy->m_vPosition, &a_pEnemy->m_vHitDir);
}

// The attack row's launcher fires from the point along the direction for the enemy.
void StatesFire(CKHkY6Enemy* a_pEnemy, CKObject* a_pLauncher, const CVector3& a_From, const CVector3& a_Direction,
                int32_t a_i32Kind) {
    // The cast gives null for a null pointer as well as for an object that is no projectile
    // launcher, so in both cases nothing is fired.
    if (auto* pLauncher = dynamic_cast<CKProjectileLauncherInterface*>(a_pLauncher))
        pLauncher->Launch(&a_From, &a_Direction, a_i32Kind, a_pEnemy, 0);
}

void StatesFireRow(CKHkY6Enemy* a_pEnemy, const AttackRow* a_pRow) {
    // Preset to the enemy's position so the shot has a usable origin even if the anchor lookup
    // writes nothing.
    CVector3 from = a_pEnemy->m_vPosition;
    AnchorWorldPosition(a_pEnemy, 4, &from);
    StatesFire(a_pEnemy, RowLauncher(a_pRow), from, NodeAxis(a_pEnemy, 2), RowProjectileKind(a_pRow));
}

// Moves the position along the direction while the slide speed lasts.
void StatesSlide(CKHkY6Enemy* a_pEnemy, float a_fDt, const CVector3& a_Direction) {
    // A negative speed marks the slide as finished. The move uses the speed from before this
    // frame's braking: with speed 2, deceleration 4 and a frame of 0.1, the enemy moves 0.2 and
    // the speed drops to 1.6. The step that takes the speed below zero is the last one, so no
    // backward move can follow.
    if (a_pEnemy->m_fSlideSpeed < 0.0f) return;
    a_pEnemy->m_vPosition = a_pEnemy->m_vPosition + a_Direction * (a_fDt * a_pEnemy->m_fSlideSpeed);
    a_pEnemy->m_fSlideSpeed -= a_fDt * a_pEnemy->m_fSlideDeceleration;
    a_pEnemy->UpdateGround();
}

// The position and heading taken back from the node (after a holder or an arc moved it).
void StatesTakeNode(CKHkY6Enemy* a_pEnemy, int a_iHeadingAxis) {
    // With no node or no frame there is nothing to read, and the position and heading keep their
    // old values.
    if (!a_pEnemy->m_pNode || !a_pEnemy->m_pNode->GetFrame()) return;
    a_pEnemy->m_vPosition = a_pEnemy->m_pNode->GetWorldMatrix()->m_Pos;
    // The axis that counts as forward depends on the pose: the toss landing passes 1, the other
    // callers pass 2.
    a_pEnemy->m_fHeading = HeadingOf(NodeAxis(a_pEnemy, a_iHeadingAxis));
}

// Types 0 and 4 share absolute animation slots (117 when hurt, 116 when parrying) and the hiding
// of variant parts during a strike.
bool StatesIsTypeLight(const CKHkY6Enemy* a_pEnemy) { return a_pEnemy->m_ui8Type == 0 || a_pEnemy->m_ui8Type == 4; }

// The held enemy leaves through a wall between its node and its last holder's.
bool StatesWallToHolder(CKHkY6Enemy* a_pEnemy) {
    // Both ends start at the enemy's own position, so the holder end is defined even if the lookup
    // below writes nothing.
    CVector3 own = NodeWorldPositionOr(a_pEnemy), holder = own;
    NodeWorldPosition(a_pEnemy->m_pLastHolder, &holder);
    return a_pEnemy->IsWallBetween(&own, &holder);
}

}  // namespace

// ---------------------------------------------------------------- 0: appearing

uint8_t CKHkY6Enemy::StateAppear(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    // The spawn mode is packed into the flag word. Modes 0 and 1 go straight to walking, 2 falls,
    // 3 moves forward until it meets ground, and 4 and above wait in place.
    const uint32_t ui32Mode = (m_ui32Flags & kSpawnModeMask) >> kSpawnModeShift;
    if (a_i32Phase == STATES_ENTER) {
        if (ui32Mode == 3) SetAnimation(m_ui8AnimGround + 7u, 0.02f, 0.0f, false);
        return STATE_APPEAR;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_APPEAR;
    CKGrpY6Enemy* pGroup = Group();
    // Waiting enemies repeat this request on every update for as long as their group is in zone
    // mode 1.
    if (ui32Mode >= 4 && pGroup && pGroup->IsZoneMode1()) RequestZoneTarget(nullptr);
    switch (ui32Mode) {
        case 0:
        case 1: return STATE_WALK;
        case 2: return STATE_FALL;
        case 3: {
            // Mode 3 moves along the node's axis 2 at normal speed, then looks for ground under
            // the new position.
            m_vPosition = m_vPosition + NodeAxis(this, 2) * (FrameDt(a_pFrame) * NormalSpeed(this));
            const CKGroundContact below = StatesGroundAt(this, m_vPosition);
            if (below.HasGround()) {
                below.GetWorldPoint(&m_vPosition);
                // Ground alone does not end the approach. While ENEMY_CELL_CHECK is set, the enemy
                // is snapped to the ground point but stays in this state.
                if (!(m_ui32Flags & ENEMY_CELL_CHECK)) return STATE_WALK;
            }
            PlaceNode();
            return STATE_APPEAR;
        }
        // This method never leaves the state for modes 4 and above, so the change has to come from
        // elsewhere.
        default: PlaceNode(); return STATE_APPEAR;
    }
}

// ---------------------------------------------------------------- 1: walking

uint8_t CKHkY6Enemy::StateWalk(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        m_ui8GoalMode = 1;
        const uint32_t ui32Idle = FirstAnimationFlag(this) == 1 ? m_ui8AnimGround : m_ui8AnimGround + 1u;
        // The factor is 1/32767, turning the random number into a fraction of the clip. A draw of
        // 16384 starts a clip of length 2 at about 1.0, so enemies that enter together need not
        // idle in step.
        const float fStart = static_cast<float>(CKRandom15::Next()) * 3.0518509e-05f * GetAnimationDuration(ui32Idle);
        SetAnimation(ui32Idle, 0.2f, fStart, false);
        m_fCenturionIdleTimer = IdlePeriod(this);
        return STATE_WALK;
    }
    if (a_i32Phase == STATES_EXIT) {
        // The gesture and alarm flags belong to walking alone. If they survived the exit, the next
        // walk would begin with a stale gesture or alarm.
        m_ui32Flags &= ~(ENEMY_IDLE_GESTURE | ENEMY_IDLE_GESTURE_PLAYING | ENEMY_ALARMED);
        if (m_pPathClient) m_pPathClient->Stop();
        return STATE_WALK;
    }
    // Tested before any steering, so a chosen attack starts without another step. StateWindUp
    // clears the flag on entry; otherwise the next walk would wind up again at once.
    if (m_ui32Flags & ENEMY_ATTACK_CHOSEN) return STATE_WIND_UP;
    const float fDt = FrameDt(a_pFrame);

    // Near its post the enemy steers to the attack point while facing the target. The direction is
    // flattened so a height difference cannot tilt it, and stays zero when the target yields no
    // position.
    if (m_ui32Flags & ENEMY_TARGET_NEAR_POST) {
        CVector3 toTarget{0.0f, 0.0f, 0.0f};
        CVector3 target = m_vAttackPoint;
        if (NodeWorldPosition(m_pTarget, &target)) toTarget = target - m_vPosition;
        toTarget.y = 0.0f;
        const CVector3 facing = NormalizedOrUnchanged(toTarget);
        Steer(this, &m_vAttackPoint, &facing, fDt, m_ui32GoalStyle, &m_Leap, 0);
    } else {
        Steer(this, &m_vGoalPosition, &m_vGoalDirection, fDt, m_ui32GoalStyle, &m_Leap, m_ui8GoalMode);
        CKGrpY6Enemy* pGroup = Group();
        // Type 2 in zone mode 3 counts down to an idle gesture while the group's progress is not
        // armed, and turns alarmed once it is. The timer is tested before it is lowered: with 0.05
        // left and a frame of 0.1 it goes to -0.05 now, and the gesture is requested on the next
        // frame.
        if (m_ui8Type == 2 && pGroup && pGroup->IsZoneMode3()) {
            if (!pGroup->IsProgressArmed()) {
                if (!(m_ui32Flags & ENEMY_IDLE_GESTURE_PLAYING)) {
                    if (m_fCenturionIdleTimer <= 0.0f)
                        m_ui32Flags |= ENEMY_IDLE_GESTURE;
                    else
                        m_fCenturionIdleTimer -= fDt;
                }
            } else {
                m_ui32Flags |= ENEMY_ALARMED;
            }
        }
    }

    // Reapplied on each walking update, so volume groups 1 and 2 follow the state of the path
    // client's body.
    if (BodyFree(m_pPathClient)) {
        EnableVolumeGroup(1);
        EnableVolumeGroup(2);
    } else {
        DisableVolumeGroup(1);
        DisableVolumeGroup(2);
    }

    // Leap states 0 and 4 count as being on the ground. ENEMY_LEAPING remembers the previous
    // frame, so the landing sound and the shadow's return happen once per leap, as do the take-off
    // sound and the shadow's removal in the other branch.
    if (m_Leap.m_ui8State == 0 || m_Leap.m_ui8State == 4) {
        if (m_ui32Flags & ENEMY_LEAPING) {
            m_ui32Flags &= ~ENEMY_LEAPING;
            PlaySound(1, true, false, m_fPitch, nullptr);
            RegisterShadow();
        }
        m_fOffNavigationTime += fDt;
        UpdateGround();
        // UpdateGround runs between the addition and this test, so the limit is compared with
        // whatever that call leaves in the timer.
        if (m_fOffNavigationTime > kStatesOffNavigationLimit) return STATE_GONE;
        const CKGroundContact below = StatesGroundAt(this, m_vPosition);
        if (!below.HasGround()) return STATE_GONE;
        // The two exits differ: missing ground leads to STATE_GONE, which does not call
        // StatesReportKill, while deadly ground leads to STATE_BEATEN, whose entry does.
        if (below.m_pGround && (below.m_pGround->GetGroundFlags() & kStatesDeadlyGround)) return STATE_BEATEN;
    } else if (!(m_ui32Flags & ENEMY_LEAPING)) {
        m_ui32Flags |= ENEMY_LEAPING;
        PlaySound(0, true, false, m_fPitch, nullptr);
        RemoveShadow();
    }

    // While standing still, a playing gesture is left to finish and the idle timer restarts only
    // at its end. As soon as the enemy moves, the normal choice of animation takes over.
    if (MoveState(this) == 0 && (m_ui32Flags & ENEMY_IDLE_GESTURE_PLAYING)) {
        if (HasAnimationEnded(fDt)) {
            m_ui32Flags &= ~(ENEMY_IDLE_GESTURE_PLAYING | ENEMY_IDLE_GESTURE);
            m_fCenturionIdleTimer = IdlePeriod(this);
            ChooseMoveAnimation();
        }
    } else {
        ChooseMoveAnimation();
    }
    // The node is placed only after steering, ground and animation are settled, so it shows this
    // frame's result.
    PlaceNode();
    UpdateCooldown(a_pFrame);
    return STATE_WALK;
}

// ---------------------------------------------------------------- 2: hurt

uint8_t CKHkY6Enemy::StateHurt(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        // Offsets from m_ui8AnimGround, indexed by hit side. They are not in plain order: side 2
        // plays offset 12 and side 3 plays offset 11.
        static const uint8_t s_aui8BySide[6] = {9, 10, 12, 11, 13, 14};
        uint32_t ui32Slot = 0;
        if (m_ui8HitSide < 6)
            ui32Slot = m_ui8AnimGround + s_aui8BySide[m_ui8HitSide];
        else
            ui32Slot = StatesIsTypeLight(this) ? 117 : m_ui8Type == 2 ? 38 : 87;
        SetAnimation(ui32Slot, 0.02f, 0.0f, true);
        return STATE_HURT;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_HURT;
    const float fDt = FrameDt(a_pFrame);
    // Hit side 6 plays its animation on the spot; the other sides push the enemy along the hit
    // direction.
    if (m_ui8HitSide != 6) {
        StatesSlide(this, fDt, m_vHitDir);
        PlaceNode();
    }
    if (!HasAnimationEnded(fDt)) return STATE_HURT;
    const float fThreshold = StunThreshold(this);
    // The stun gathered so far decides what follows. With a threshold of 3, a stun of 2.5 leads to
    // recovering, while 4.2 is cut back to 3 and leads to dizziness.
    if (m_fStun < fThreshold) return STATE_RECOVER;
    m_fStun = fThreshold;
    return STATE_DIZZY;
}

// ---------------------------------------------------------------- 3: recovering

uint8_t CKHkY6Enemy::StateRecover(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(m_ui8AnimGround + 15u, 0.2f, 0.0f, false);
        SetVariantPartsHidden(false);
        return STATE_RECOVER;
    }
    if (a_i32Phase == STATES_EXIT) {
        // Done on exit rather than at the end of the animation, so it also applies when something
        // else interrupts the recovery.
        ClearAttackPause();
        return STATE_RECOVER;
    }
    const float fDt = FrameDt(a_pFrame);
    // Stun drains while the animation plays, and whatever remains is wiped at its end, so a
    // completed recovery starts the walk with no stun.
    m_fStun -= fDt;
    PlaceNode();
    if (!HasAnimationEnded(fDt)) return STATE_RECOVER;
    m_fStun = 0.0f;
    return STATE_WALK;
}

// ---------------------------------------------------------------- 4: dizzy

uint8_t CKHkY6Enemy::StateDizzy(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(m_ui8AnimGround + 16u, 0.2f, 0.0f, false);
        PlaySound(8, false, true, m_fPitch, nullptr);
        return STATE_DIZZY;
    }
    if (a_i32Phase == STATES_EXIT) {
        // Leaving early, with stun time still left, hides the variant parts again. If the timer
        // ran out, they stay visible for the recovery.
        if (m_fStunTimer > 0.0f) SetVariantPartsHidden(true);
        StopSound(8);
        return STATE_DIZZY;
    }
    // Entering does not set this timer, so it must already hold the stun time when the state
    // begins. StateHeld counts down the same field.
    m_fStunTimer -= FrameDt(a_pFrame);
    // The variant parts come back for the last quarter of the stun: with a duration of 8, once
    // less than 2 is left.
    if (m_fStunTimer < StunDuration(this) * 0.25f) SetVariantPartsHidden(false);
    PlaceNode();
    return m_fStunTimer <= 0.0f ? STATE_RECOVER : STATE_DIZZY;
}

// ---------------------------------------------------------------- 5 and 19: guarding

uint8_t CKHkY6Enemy::StateBlock(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(m_ui8AnimGround + 17u, 0.04f, 0.0f, true);
        // The hit direction points away from the blow, so its negative turns the enemy to face
        // where the blow came from.
        m_fHeading = HeadingOf(m_vHitDir * -1.0f);
        EmitHitEffect(0, &m_vHitPoint, nullptr, false);
        PlaySound(6, true, false, 1.0f, nullptr);
        return STATE_BLOCK;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_BLOCK;
    const float fDt = FrameDt(a_pFrame);
    // The guard holds, but the enemy is still pushed back along the hit for as long as its slide
    // speed lasts.
    StatesSlide(this, fDt, m_vHitDir);
    PlaceNode();
    return HasAnimationEnded(fDt) ? STATE_WALK : STATE_BLOCK;
}

// Runs like StateBlock, with the same turn, effect, sound, slide and return to walking. Only the
// animation differs, and it is an absolute slot instead of an offset from m_ui8AnimGround.
uint8_t CKHkY6Enemy::StateParry(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(StatesIsTypeLight(this) ? 116u : 86u, 0.04f, 0.0f, true);
        m_fHeading = HeadingOf(m_vHitDir * -1.0f);
        EmitHitEffect(0, &m_vHitPoint, nullptr, false);
        PlaySound(6, true, false, 1.0f, nullptr);
        return STATE_PARRY;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_PARRY;
    const float fDt = FrameDt(a_pFrame);
    StatesSlide(this, fDt, m_vHitDir);
    PlaceNode();
    return HasAnimationEnded(fDt) ? STATE_WALK : STATE_PARRY;
}

// ---------------------------------------------------------------- 6: held

uint8_t CKHkY6Enemy::StateHeld(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == STATES_ENTER) {
        SetVariantPartsHidden(true);
        DisableVolumeGroup(1);
        return STATE_HELD;
    }
    if (a_i32Phase == STATES_EXIT) {
        const uint8_t ui8Next = a_ui8Other;
        m_ui32Flags &= ~ENEMY_HIT_HOLDER;
        // STATE_GONE does not report a kill on its own entry, so the held case does it here.
        // STATE_BEATEN reports its own and must not be added, or the kill would count twice.
        if (ui8Next == STATE_GONE) StatesReportKill(this);
        // For these four successors the volumes are not switched on here: StateThrown turns all
        // three groups off on entry, StateTossed enables group 2 itself, and beaten or gone
        // enemies are finished.
        if (ui8Next != STATE_THROWN && ui8Next != STATE_TOSSED && ui8Next != STATE_BEATEN && ui8Next != STATE_GONE) {
            EnableVolumeGroup(0);
            EnableVolumeGroup(1);
            EnableVolumeGroup(2);
        }
        DestroyHitVolume(0);
        DestroyHitVolume(1);
        CVector3 position = NodeWorldPositionOr(this);
        // A thrown or dropped enemy starts from its last holder's position. The update's wall test
        // between node and holder comes before both of these answers.
        if (ui8Next == STATE_THROWN || ui8Next == STATE_DROPPED) NodeWorldPosition(m_pLastHolder, &position);
        m_vPosition = position;
        // The path client restarts from m_vPosition, so the new position must be stored first.
        if (m_pPathClient) m_pPathClient->StartAt(&m_vPosition);
        m_fHeading = HeadingOf(NodeAxis(this, 2));
        if (m_ui32Flags & ENEMY_TRAIL0) StrikeWithTrail(0, false, false);
        StrikeWithTrail(1, false, false);
        m_ui32Flags &= ~ENEMY_STRUGGLING;
        // Emitter 5 exists only when there are at least six, hence the test against the count
        // before indexing.
        if (m_ppEmitters && m_ui8EmitterCount > 5)
            if (auto* pEmitter = dynamic_cast<CKParticlesNodeInterface*>(m_ppEmitters[5])) pEmitter->SetEmitting(false);
        return STATE_HELD;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_HELD;

    const CVector3 nodePosition = NodeWorldPositionOr(this);
    // Judged by the node, because m_vPosition is not updated while the enemy is held.
    if (!InQueryBox(this, &nodePosition)) return STATE_GONE;
    m_GroundContact = StatesGroundAt(this, nodePosition);

    // The stun timer stands still during a struggle, so the enemy cannot break free by timeout
    // while this flag is set.
    if (m_ui32Flags & ENEMY_STRUGGLING) {
        StrikeWithTrail(1, true, true);
        if (m_pHolder && HeroStrikesHeld(m_pHolder)) {
            CVector3 anchor = nodePosition, holder = nodePosition;
            AnchorWorldPosition(this, 1, &anchor);
            NodeWorldPosition(m_pHolder, &holder);
            const CVector3 direction = NormalizedOrUnchanged(anchor - holder);
            EmitHitEffect(5, &anchor, &direction, false);
            m_ui32Flags |= ENEMY_HIT_HOLDER;
        }
    } else {
        m_fStunTimer -= FrameDt(a_pFrame);
        // It breaks free whether or not the holder still holds it.
        if (m_fStunTimer <= 0.0f) return StatesWallToHolder(this) ? STATE_GONE : STATE_DROPPED;
    }
    if (m_ui32Flags & ENEMY_TRAIL0) StrikeWithTrail(0, true, true);
    // The order matters. While a holder remains, only running out of hit points ends the state.
    // After release, thrown is tested before tossed, and with neither flag set the enemy is
    // dropped. A toss skips the wall test.
    if (m_pHolder) return m_ui32HitPoints == 0 ? STATE_BEATEN : STATE_HELD;
    if (m_ui32Flags & ENEMY_THROWN) return StatesWallToHolder(this) ? STATE_GONE : STATE_THROWN;
    if (m_ui32Flags & ENEMY_TOSSED) return STATE_TOSSED;
    return StatesWallToHolder(this) ? STATE_GONE : STATE_DROPPED;
}

// ---------------------------------------------------------------- 7: thrown

uint8_t CKHkY6Enemy::StateThrown(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == STATES_ENTER) {
        DisableVolumeGroup(0);
        DisableVolumeGroup(1);
        DisableVolumeGroup(2);
        CreateHitVolume(0);
        if (m_ppStrikeSpheres && m_ui8StrikeSphereCount > 0)
            if (auto* pSphere = dynamic_cast<CKBoundingVolume*>(m_ppStrikeSpheres[0])) pSphere->m_ui8Kind = 4;
        SetAnimation(m_ui8AnimCarried + 1u, 0.04f, 0.0f, false);
        PlayThrownVoice();
        SetBeacon(false);
        StrikeWithTrail(2, true, false);
        CKHkY6Hero* pThrower = AsHero(m_pThrower);
        m_ui8ThrowerAirborne = pThrower && pThrower->IsAirborne() ? 1 : 0;
        // Start and current flight point both begin at m_vPosition, which StateHeld's exit has
        // already set when the throw comes from a hold.
        m_vFlightStart = m_vFlightPosition = m_vPosition;
        m_fCurveTime = 0.0f;
        if (m_pThrowTarget) {
            CVector3 target = m_vPosition;
            // Both vectors are preset to the enemy's position, so the reply buffer is defined
            // before the target sees it. Any answer other than 0 falls back to the target's node
            // position.
            CVector3 answer[2] = {m_vPosition, m_vPosition};
            if (m_pThrowTarget->HandleMessage(kStatesPositionQuery, answer) == 0)
                target = answer[0];
            else
                NodeWorldPosition(m_pThrowTarget, &target);
            CVector3 direction = target - m_vPosition;
            direction.y = 0.0f;
            // Only the horizontal part gives the direction: an offset of (3, 5, 4) becomes (0.6,
            // 0, 0.8). A target straight above or below gives a zero vector rather than a division
            // by zero length.
            m_vFlightDir = LengthXZ(direction) > 0.0f ? NormalizedOrUnchanged(direction) : CVector3{0.0f, 0.0f, 0.0f};
        } else if (CSGMovable* pHolder = NodeOf(m_pLastHolder); pHolder && pHolder->GetFrame()) {
            m_vFlightDir = pHolder->GetWorldMatrix()->m_At;
        } else {
            m_vFlightDir = {0.0f, 0.0f, 1.0f};
        }
        // Cleared before the flight begins because the update reads it when the flight ends; a
        // leftover value from an earlier throw would choose the wrong ending.
        m_ui32Flags &= ~ENEMY_LANDED_WALKABLE;
        return STATE_THROWN;
    }
    if (a_i32Phase == STATES_EXIT) {
        StrikeWithTrail(2, false, false);
        m_ui32Flags &= ~(ENEMY_THROWN | ENEMY_HIT_HOLDER);
        DestroyHitVolume(0);
        EnableVolumeGroup(0);
        EnableVolumeGroup(1);
        EnableVolumeGroup(2);
        // The target hears of the throw only if the flight ends in STATE_GONE. An enemy that lands
        // sends it nothing.
        if (m_pThrowTarget && a_ui8Other == STATE_GONE) m_pThrowTarget->HandleMessage(kStatesTargetStruck, this);
        return STATE_THROWN;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_THROWN;
    // Chosen anew on every update: a throw target means homing flight, none means straight flight.
    const bool bEnded = m_pThrowTarget ? UpdateHomingFlight(a_pFrame) : UpdateStraightFlight(a_pFrame);
    // Land() picks the following state when the flight ended on walkable ground; any other ending
    // removes the enemy.
    if (bEnded) return (m_ui32Flags & ENEMY_LANDED_WALKABLE) ? Land() : uint8_t(STATE_GONE);
    StrikeWithTrail(2, true, true);
    return STATE_THROWN;
}

// ---------------------------------------------------------------- 8: tossed

uint8_t CKHkY6Enemy::StateTossed(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == STATES_ENTER) {
        EnableVolumeGroup(2);
        StrikeWithTrail(2, true, false);
        m_vTossStart = m_vPosition;
        m_fTossTime = 0.0f;
        m_fTossRecompute = 0.0f;
        SetAnimation(m_ui8AnimCarried + 2u, 0.04f, 0.0f, GetAnimationRestart());
        // Without a thrower, no marker is shown and m_vTossTarget keeps the value it already had.
        if (m_pThrower) {
            ShowTossMarker(m_pThrower, true);
            NodeWorldPosition(m_pThrowTarget, &m_vTossTarget);
        }
        CVector3 flat = m_vTossTarget - m_vPosition;
        flat.y = 0.0f;
        const float d = LengthXZ(flat);
        const float fNear = TossNearDistance(this), fFar = TossFarDistance(this), fFactor = TossNearFactor(this);
        // Short tosses use the near factor, long ones 1, with a straight line between. With near
        // 2, far 10 and factor 0.5, a distance of 6 gives 0.5 + 4 * 0.5 / 8 = 0.75. If near equals
        // far, the middle branch is never reached, so it cannot divide by zero.
        if (d <= fNear)
            m_fTossSpeedFactor = fFactor;
        else if (d <= fFar)
            m_fTossSpeedFactor = fFactor + (d - fNear) * (1.0f - fFactor) / (fFar - fNear);
        else
            m_fTossSpeedFactor = 1.0f;
        return STATE_TOSSED;
    }
    if (a_i32Phase == STATES_EXIT) {
        StrikeWithTrail(2, false, false);
        EnableVolumeGroup(0);
        EnableVolumeGroup(1);
        EnableVolumeGroup(2);
        // After a free flight the enemy takes its place from the node. If it is caught again this
        // is skipped, since StateHeld sets the position when it ends.
        if (a_ui8Other != STATE_HELD) StatesTakeNode(this, 2);
        ShowTossMarker(m_pThrower, false);
        m_ui32Flags &= ~ENEMY_TOSSED;
        return STATE_TOSSED;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_TOSSED;
    // A finished toss becomes a landing only if a path to the post exists and the enemy is not
    // already untouchable; otherwise it is removed.
    if (UpdateToss(a_pFrame))
        return FindPathToPost() && !(m_ui32Flags & ENEMY_UNTOUCHABLE) ? STATE_TOSS_LANDING : STATE_GONE;
    PlaceTossMarker(m_pThrower, &m_vTossTarget);
    return STATE_TOSSED;
}

// ---------------------------------------------------------------- 9: dropped

uint8_t CKHkY6Enemy::StateDropped(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetVariantPartsHidden(false);
        // The release, the focus change and the drop animation apply only when the last holder is
        // a hero; character index 0 uses offset 19, the others 20.
        if (CKHkY6Hero* pHero = AsHero(m_pLastHolder)) {
            ReleaseFromHero(this, pHero);
            pHero->SetFocusObject(this, nullptr);
            SetAnimation(m_ui8AnimCarried + (HeroCharacterIndex(pHero) == 0 ? 19u : 20u), 0.1f, 0.0f, false);
        }
        m_fSlideSpeed = DropSlideSpeed(this);
        m_fSlideDeceleration = DropSlideDeceleration(this);
        m_ui32Flags |= ENEMY_CELL_CHECK;
        return STATE_DROPPED;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_DROPPED;
    const float fDt = FrameDt(a_pFrame);
    // The end of the animation wins over the slide, so any slide speed left over is dropped.
    if (HasAnimationEnded(fDt)) return STATE_WALK;
    if (m_fSlideSpeed >= 0.0f) {
        // The minus sign makes the enemy slide backwards, against its own axis 2, braking in the
        // same way as StatesSlide.
        m_vPosition = m_vPosition - NodeAxis(this, 2) * (fDt * m_fSlideSpeed);
        m_fSlideSpeed -= fDt * m_fSlideDeceleration;
        const CKGroundContact below = StatesGroundAt(this, m_vPosition);
        if (below.HasGround()) {
            // Sliding over a drop of at least the maximum fall height starts a fall; smaller steps
            // are simply followed by UpdateGround.
            if (below.m_fDistance >= MaxFallHeight(this)) return STATE_FALL;
            UpdateGround();
        }
    }
    PlaceNode();
    return STATE_DROPPED;
}

// ---------------------------------------------------------------- 10: beaten

uint8_t CKHkY6Enemy::StateBeaten(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == STATES_ENTER) {
        // Releases only while the current holder is still the last one, so an enemy that has
        // already been let go is not released again.
        if (m_pHolder && m_pHolder == m_pLastHolder) ReleaseFromHero(this, m_pHolder);
        m_ui32Flags |= ENEMY_UNTOUCHABLE;
        m_SquadSlot.m_ui8Released = 1;
        // The fixed upward 2 outweighs the hit direction, and the total speed is 32. A level unit
        // hit of (1, 0, 0) gives about (14.3, 28.6, 0).
        m_vVelocity = NormalizedOrUnchanged(CVector3{0.0f, 2.0f, 0.0f} + m_vHitDir) * 32.0f;
        SetAnimation(m_ui8AnimSpecial + 4u, 0.04f, 0.0f, false);
        StrikeWithTrail(0, true, false);
        // The extra launcher fires only for an enemy beaten out of the hurt or dizzy state, not
        // for one that was held or walked onto deadly ground.
        if ((a_ui8Other == STATE_HURT || a_ui8Other == STATE_DIZZY) && m_pBeatenLauncher)
            StatesFire(this, m_pBeatenLauncher, m_vPosition, m_vHitDir, 0);
        StatesReportKill(this);
        FireHitEffect();
        return STATE_BEATEN;
    }
    if (a_i32Phase == STATES_EXIT) {
        StrikeWithTrail(0, false, false);
        return STATE_BEATEN;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_BEATEN;
    // When the flight is over, the enemy is disabled and STATE_NONE ends its run through the
    // states.
    if (UpdateBeatenFlight(a_pFrame)) {
        m_ui32Flags |= ENEMY_DISABLED;
        return STATE_NONE;
    }
    StrikeWithTrail(0, true, true);
    return STATE_BEATEN;
}

// ---------------------------------------------------------------- 11: gone

uint8_t CKHkY6Enemy::StateGone(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_pFrame, (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        m_ui32Flags |= ENEMY_UNTOUCHABLE;
        m_SquadSlot.m_ui8Released = 1;
        HandOverZoneTarget(true);
        FireGoneEffect();
        // Unlike in StateBeaten, the last holder must also be a hero before the release is made.
        if (AsHero(m_pLastHolder) && m_pHolder == m_pLastHolder) ReleaseFromHero(this, m_pLastHolder);
        return STATE_GONE;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_GONE;
    // The first update already disables the enemy, so everything visible about its removal has to
    // be started on entry.
    m_ui32Flags |= ENEMY_DISABLED;
    return STATE_NONE;
}

// ---------------------------------------------------------------- 12 to 14: attacking

uint8_t CKHkY6Enemy::StateWindUp(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    const AttackRow* pRow = Row(this, m_i32AttackRow);
    // The row's slot is the base for the whole attack: +1 is the wind-up standing, +2 the wind-up
    // moving, +0 the strike and +3 its end.
    const uint32_t ui32Slot = RowAnimation(pRow);
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(ui32Slot + 1, 0.1f, 0.0f, false);
        ComputeAttackPoint();
        m_fTrailDuration = m_fTrailLife = GetAnimationDuration(ui32Slot + 1);
        m_fTrailTimer = TrailPeriod(this);
        // The group's attack token is taken here and must be returned exactly once: by this
        // state's exit if the attack is abandoned, or by StateStrike's exit if it goes ahead.
        if (CKGrpY6Enemy* pGroup = Group()) pGroup->TakeAttackToken(m_ui8AttackLevel);
        PlaySound(ChooseAttackSound(STATE_WIND_UP), true, false, m_fPitch, nullptr);
        m_ui32Flags &= ~(ENEMY_ATTACK_CHOSEN | ENEMY_TARGET_ESCAPED);
        SetBeacon(true);
        return STATE_WIND_UP;
    }
    if (a_i32Phase == STATES_EXIT) {
        m_fTrailLife = 0.0f;
        if (a_ui8Other != STATE_STRIKE)
            if (CKGrpY6Enemy* pGroup = Group()) pGroup->ReleaseAttackToken(m_ui8AttackLevel);
        SetBeacon(false);
        return STATE_WIND_UP;
    }
    const float fDt = FrameDt(a_pFrame);
    CVector3 target = m_vPosition;
    NodeWorldPosition(m_pTarget, &target);
    CVector3 direction = target - m_vPosition;
    direction.y = 0.0f;
    // Closer than 0.1 horizontally, the direction to the target is too short to rely on, so the
    // enemy keeps its present facing.
    direction = LengthXZ(direction) < 0.1f ? NodeAxis(this, 2) : NormalizedOrUnchanged(direction);
    Steer(this, &m_vAttackPoint, &direction, fDt, 0, nullptr, 0);
    UpdateGround();
    // Passing the current time lets the clip carry on from the same point when the enemy starts or
    // stops moving, instead of restarting the wind-up.
    SetAnimation(ui32Slot + (MoveState(this) != 0 ? 2 : 1), 0.1f, GetAnimationTime(), false);
    PlaceNode();
    if (m_ui32Flags & ENEMY_TARGET_ESCAPED) return STATE_WALK;
    if (!HasAnimationEnded(fDt)) return STATE_WIND_UP;
    // The strike needs the enemy to face the target within about 32 degrees, the angle whose
    // cosine is 0.85. Otherwise the attack is dropped, and the exit returns the token.
    return Dot(NodeAxis(this, 2), direction) > 0.85f ? STATE_STRIKE : STATE_WALK;
}

uint8_t CKHkY6Enemy::StateStrike(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    const AttackRow* pRow = Row(this, m_i32AttackRow);
    const uint32_t ui32Slot = RowAnimation(pRow);
    const uint32_t ui32Kind = BehaviourKind(this);
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(ui32Slot, 0.02f, 0.0f, false);
        EnableStrikeVolumes();
        // The row index is checked against both ends of the cooldown array before writing, as it
        // may be negative or beyond the array.
        if (m_i32AttackRow >= 0 && m_i32AttackRow < kRowCooldownCount)
            m_afRowCooldowns[m_i32AttackRow] = RowCooldown(pRow);
        m_fAttackPause = AttackPause(this);
        // Level 1 rows are dashes. Time and speed are reset here because UpdateDash continues from
        // them on each update; without a profile the dash starts at speed 0.
        if (RowLevel(pRow) == 1) {
            m_fDashTime = 0.0f;
            const CKSpeedProfile* pDash = RowDashProfile(pRow);
            m_fDashSpeed = pDash ? pDash->m_fStartSpeed : 0.0f;
        }
        // Level 2 rows with a launcher fire as the strike begins, except for type 2, which fires
        // on entering StateStrikeEnd.
        if (RowLevel(pRow) == 2 && RowLauncher(pRow) && m_ui8Type != 2) StatesFireRow(this, pRow);
        PlaySound(ChooseAttackSound(STATE_STRIKE), true, false, m_fPitch, nullptr);
        SetBeacon(true);
        if (StatesIsTypeLight(this) && ui32Kind == 2 && ui32Slot == 60) SetVariantPartsHidden(true);
        if (m_ui8Type == 2 && ui32Slot == 8) SetCenturionPartHidden(false);
        return STATE_STRIKE;
    }
    if (a_i32Phase == STATES_EXIT) {
        DisableVolumeGroup(3);
        // Returns the token taken in StateWindUp, whose own exit kept it because the next state
        // was the strike.
        if (CKGrpY6Enemy* pGroup = Group()) pGroup->ReleaseAttackToken(m_ui8AttackLevel);
        SetBeacon(false);
        if (StatesIsTypeLight(this) && ui32Kind == 2) SetVariantPartsHidden(false);
        if (m_ui8Type == 2 && RowLevel(pRow) == 2 && RowLauncher(pRow)) SetCenturionPartHidden(true);
        return STATE_STRIKE;
    }
    const float fDt = FrameDt(a_pFrame);
    // The dash moves the enemy before the ground is updated and the node placed, so both use the
    // new position.
    if (RowLevel(pRow) == 1) UpdateDash(a_pFrame);
    UpdateGround();
    PlaceNode();
    return HasAnimationEnded(fDt) ? STATE_STRIKE_END : STATE_STRIKE;
}

uint8_t CKHkY6Enemy::StateStrikeEnd(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    const AttackRow* pRow = Row(this, m_i32AttackRow);
    const uint32_t ui32Slot = RowAnimation(pRow);
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(ui32Slot + 3, 0.02f, 0.0f, false);
        // The delayed shot of type 2, the counterpart of the one StateStrike fires for the other
        // types.
        if (m_ui8Type == 2 && RowLevel(pRow) == 2 && RowLauncher(pRow)) StatesFireRow(this, pRow);
        if (m_ui8Type == 2 && ui32Slot == 11) SetCenturionPartHidden(true);
        return STATE_STRIKE_END;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_STRIKE_END;
    PlaceNode();
    return HasAnimationEnded(FrameDt(a_pFrame)) ? STATE_WALK : STATE_STRIKE_END;
}

// ---------------------------------------------------------------- 15: taunting

uint8_t CKHkY6Enemy::StateTaunt(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        // The shift keeps only the top bit of a 15-bit number, so the slot is 36 or 37: a draw of
        // 16383 gives 36, and 16384 gives 37.
        SetAnimation(36 + (CKRandom15::Next() >> 14), 0.1f, 0.0f, false);
        if (auto* pLauncher = dynamic_cast<CKSekensLauncherInterface*>(SequenceLauncher(this))) pLauncher->Launch(0);
        return STATE_TAUNT;
    }
    if (a_i32Phase != STATES_UPDATE) return STATE_TAUNT;
    return HasAnimationEnded(FrameDt(a_pFrame)) ? STATE_WALK : STATE_TAUNT;
}

// ---------------------------------------------------------------- 16: falling

uint8_t CKHkY6Enemy::StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    if (a_i32Phase == STATES_ENTER) {
        SetAnimation(m_ui8AnimSpecial + 2u, 0.1f, 0.0f, false);
        SetVariantPartsHidden(true);
        const CKGroundContact below = StatesGroundAt(this, m_vPosition);
        // With no ground below, the floor is the enemy's own height, so the first downward step
        // already ends the fall.
        CVector3 floor = m_vPosition;
        if (below.HasGround()) below.GetWorldPoint(&floor);
        m_fFallFloor = floor.y;
        m_ui32Flags |= ENEMY_CELL_CHECK;
        return STATE_FALL;
    }
    if (a_i32Phase == STATES_EXIT) {
        SetVariantPartsHidden(false);
        return STATE_FALL;
    }
    // The fall is checked only against the floor height stored on entry; the ground is not probed
    // again on the way down.
    m_vPosition.y -= FrameDt(a_pFrame) * FallSpeed(this);
    uint8_t ui8Next = STATE_FALL;
    // Reaching the floor is not enough to walk on: without a path to the post the enemy is
    // removed.
    if (m_vPosition.y <= m_fFallFloor) ui8Next = FindPathToPost() ? STATE_WALK : STATE_GONE;
    PlaceNode();
    return ui8Next;
}

// ---------------------------------------------------------------- 17 and 18: landing

namespace {

// Shared by both landings. a_bToss selects the state it answers with, the animation, the heading
// axis and the kind of roll.
uint8_t StatesLanding(CKHkY6Enemy* a_pEnemy, CKTimer* a_pFrame, int32_t a_i32Phase, bool a_bToss) {
    const uint8_t ui8Self = a_bToss ? CKHkY6Enemy::STATE_TOSS_LANDING : CKHkY6Enemy::STATE_THROW_LANDING;
    const uint32_t ui32Slot = a_pEnemy->m_ui8AnimCarried + (a_bToss ? 3u : 4u);
    if (a_i32Phase == STATES_ENTER) {
        a_pEnemy->SetAnimation(ui32Slot, 0.0f, 0.0f, false);
        a_pEnemy->m_fRollTime = 0.0f;
        a_pEnemy->m_fRollSpeed = 0.8f;
        a_pEnemy->EnableVolumeGroup(0);
        a_pEnemy->EnableVolumeGroup(1);
        a_pEnemy->m_ui32Flags &= ~CKHkY6Enemy::ENEMY_HIT_HOLDER;
        // The flight moved the node, so position and heading are read back first; placing the node
        // before that would write the old values over the landing spot.
        StatesTakeNode(a_pEnemy, a_bToss ? 1 : 2);
        a_pEnemy->PlaceNode();
        // Landing sets the stun to the full threshold, which StateRecover then drains and clears.
        a_pEnemy->m_fStun = StunThreshold(a_pEnemy);
        a_pEnemy->m_ui32Flags |= CKHkY6Enemy::ENEMY_CELL_CHECK;
        return ui8Self;
    }
    if (a_i32Phase == STATES_EXIT) {
        a_pEnemy->EnableVolumeGroup(2);
        return ui8Self;
    }
    if (a_i32Phase != STATES_UPDATE) return ui8Self;
    // Tested before the roll, so the frame that hands over to recovering no longer moves the
    // enemy.
    if (a_pEnemy->IsAnimationAboutToEnd(ui32Slot, FrameDt(a_pFrame))) return CKHkY6Enemy::STATE_RECOVER;
    a_pEnemy->UpdateLandingRoll(a_pFrame, a_bToss);
    a_pEnemy->UpdateGround();
    a_pEnemy->PlaceNode();
    return ui8Self;
}

}  // namespace

// Ends a toss that still has a path to the post, with carried slot 3 and the heading read from
// axis 1.
uint8_t CKHkY6Enemy::StateTossLanding(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    return StatesLanding(this, a_pFrame, a_i32Phase, true);
}

// The same landing after a throw, with carried slot 4 and the heading read from axis 2.
uint8_t CKHkY6Enemy::StateThrowLanding(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    return StatesLanding(this, a_pFrame, a_i32Phase, false);
}
