// The fight the enemy group runs for the zone that claimed it: the zone's modes, the
// attack tokens, the zone target's hand-over, roles, hits, beaten enemies and the
// questions about where the awake enemies stand.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "enemies/groups/CKEnemyGroupMember.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/interfaces/CKHkCertamicGameArenaInterface.h"
#include "enemies/interfaces/CKHkY6SoundActivatorInterface.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "scripting/counters/CKIntegerCounter.h"

namespace {

// The note a rhythm zone's enemies take when no device plays.
constexpr int32_t kEnemyFightNoNote = 4;

// Without a timer the frame counts as 0 seconds, so the timers stand still.
float EnemyFightFrameTime(CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }

bool EnemyFightIsHero(CKObject* a_pObject) { return a_pObject && dynamic_cast<CKHeroInterface*>(a_pObject); }

}  // namespace

// Looks one step back only: the last attacker itself, or the holder of the enemy that struck. Null
// when neither is a hero.
CKObject* CKGrpY6Enemy::FindHeroBehind(CKEnemyGroupMember* a_pHook) {
    if (!a_pHook) return nullptr;
    CKObject* pAttacker = a_pHook->GetLastAttacker();
    if (EnemyFightIsHero(pAttacker)) return pAttacker;
    // An enemy swung or thrown by the hero holding it.
    auto* pEnemy = dynamic_cast<CKEnemyGroupMember*>(pAttacker);
    CKObject* pHolder = pEnemy ? pEnemy->GetHolder() : nullptr;
    return EnemyFightIsHero(pHolder) ? pHolder : nullptr;
}

bool CKGrpY6Enemy::IsZoneMode(uint32_t a_ui32Mode) const {
    return m_pZoneCpnt && m_pZoneCpnt->m_ui32Mode == a_ui32Mode;
}

float CKGrpY6Enemy::GetHandOverDelay() const { return m_pZoneCpnt ? m_pZoneCpnt->m_fHandOverDelay : 0.0f; }
CKObject* CKGrpY6Enemy::GetZoneTarget() const { return m_pZoneCpnt ? m_pZoneCpnt->m_pTarget : nullptr; }
CKGroup* CKGrpY6Enemy::GetZoneTargetGroup() const { return m_pZoneCpnt ? m_pZoneCpnt->m_pTargetGroup : nullptr; }
uint8_t CKGrpY6Enemy::GetZoneByte() const { return m_pZoneCpnt ? m_pZoneCpnt->m_ui8RoleFlag : 0; }
bool CKGrpY6Enemy::IsProgressArmed() const { return m_pZoneCpnt && (m_ui32FightFlags & FIGHT_PROGRESS_ARMED); }

void CKGrpY6Enemy::SetFightRunning(bool a_bOn) {
    if (!m_pZoneCpnt) return;
    if (a_bOn)
        m_ui32FightFlags |= FIGHT_RUNNING;
    else
        m_ui32FightFlags &= ~FIGHT_RUNNING;
}

// Indices above EVENT_TARGET_1 are ignored, so a caller cannot raise the group's later events,
// such as the goal or role-hit ones, through here.
void CKGrpY6Enemy::FireTargetEvent(uint32_t a_ui32Index) {
    if (a_ui32Index <= EVENT_TARGET_1) m_aEvents[a_ui32Index].Signal(this);
}

// ---------------------------------------------------------------- claim

void CKGrpY6Enemy::SetFightZone(CKGrpFightZone* a_pZone) {
    // The base keeps the first claimant in m_pFightZone, while m_pZoneCpnt below follows the
    // latest, so the two can belong to different zones.
    CKGrpY6EnemyBase::SetFightZone(a_pZone);
    // The latest claimant's rules apply, even while another zone holds the group.
    m_pZoneCpnt = a_pZone ? a_pZone->m_pCpnt : nullptr;
    const uint32_t ui32Mode = m_pZoneCpnt ? m_pZoneCpnt->m_ui32Mode : CKY6FightZoneCpnt::MODE_HIT_SUSTAINED;
    if (m_pZoneCpnt && ui32Mode != CKY6FightZoneCpnt::MODE_HIT_SUSTAINED &&
        ui32Mode != CKY6FightZoneCpnt::MODE_TIMED_GOAL) {
        m_ui32FightFlags |= FIGHT_RUNNING;
    } else {
        // Hit-sustained fights start with the first hit, timed goals when they are armed.
        m_ui32FightFlags &= ~FIGHT_RUNNING;
        m_fLingerTimer = 0.0f;
        m_fClearedFloat = 0.0f;
        m_fProgress = 0.0f;
    }
    // Only ever set here; EndCountedFight leaves this bit alone, and ClearFightZone drops it with
    // all the others.
    if (m_pZoneCpnt && m_pZoneCpnt->m_ui8Flag == 1) m_ui32FightFlags |= FIGHT_ZONE_FLAG;
    m_fAttackTimer = 0.0f;
    m_ui32AttackerCount = 0;
    for (uint32_t& ui32Count : m_aui32LevelAttackers) ui32Count = 0;
    m_ui32ClearedValue = 0;
    m_ui8Pause = 0;
    // The counted modes start over from the counter's initial value with each claim.
    if ((ui32Mode == CKY6FightZoneCpnt::MODE_COUNTED || ui32Mode == CKY6FightZoneCpnt::MODE_TIMED_GOAL) &&
        m_pZoneCpnt && m_pZoneCpnt->m_pCounter)
        m_pZoneCpnt->m_pCounter->m_i32Value = m_pZoneCpnt->m_pCounter->m_i32Initial;
}

void CKGrpY6Enemy::ClearFightZone(CKGrpFightZone* a_pZone) {
    CKGrpY6EnemyBase::ClearFightZone(a_pZone);
    // Compared on its own, because the component may come from a later claimant than the zone that
    // is leaving.
    if (a_pZone && m_pZoneCpnt == a_pZone->m_pCpnt) m_pZoneCpnt = nullptr;
    m_ui32FightFlags = 0;
}

// ---------------------------------------------------------------- frame

void CKGrpY6Enemy::RefreshEnemyCount() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (pGame && m_pZoneCpnt && m_pZoneCpnt->m_pCounter) pGame->SetEnemyCount(m_pZoneCpnt->m_pCounter->m_i32Value);
}

// Clears progress as well as the flags, so the next ArmProgress starts its gauge from 0.
// FIGHT_ZONE_FLAG survives, as it belongs to the claim and not to the fight.
void CKGrpY6Enemy::EndCountedFight() {
    m_ui32FightFlags &= ~(FIGHT_RUNNING | FIGHT_PROGRESS_ARMED);
    m_fLingerTimer = 0.0f;
    m_fProgress = 0.0f;
}

void CKGrpY6Enemy::Update(CKTimer* a_pFrame) {
    const float fDelta = EnemyFightFrameTime(a_pFrame);
    // May end below 0 by part of a frame; TakeAttackToken adds its interval to that remainder.
    if (m_fAttackTimer > 0.0f) m_fAttackTimer -= fDelta;

    if (IsZoneMode5()) {
        CKHkY6SoundActivatorInterface* pDevice = m_apRhythmLinks[0];
        const int32_t i32Note =
            m_apRhythmLinks[1] || !pDevice ? kEnemyFightNoNote : pDevice->GetStepNote(pDevice->GetCurrentStep());
        // Entries below the count are never null, since AddAwakeMember turns null away and
        // RemoveAwakeMember closes gaps.
        for (uint32_t i = 0; i < m_ui32AwakeCount; ++i) m_apAwake[i]->OnRhythmNote(i32Note);
    }
    if (IsZoneMode2()) RefreshEnemyCount();
    if (IsZoneMode3()) {
        CKCounterFxDataInterface* pFx = m_pZoneCpnt->m_pCounterFx;
        const uint32_t ui32Bits = m_ui32FightFlags & (FIGHT_PROGRESS_ARMED | FIGHT_RUNNING);
        // Armed without running means the goal is still filling. With a duration of 10, progress 4
        // and a frame of 0.5, progress becomes 4.5 and the gauge shows 0.45. Reaching the duration
        // sets FIGHT_RUNNING, which shuts this branch, so the event is signalled once per arming.
        if (ui32Bits == FIGHT_PROGRESS_ARMED && pFx) {
            const float fDuration = m_pZoneCpnt->m_fGoalDuration;
            if (m_fProgress >= fDuration) {
                pFx->ReleaseNode();
                m_aEvents[EVENT_GOAL_REACHED].Signal(this);
                m_ui32FightFlags |= FIGHT_RUNNING;
            } else if (!m_ui8Pause) {
                // Below the duration, which is then above 0.
                m_fProgress += fDelta;
                pFx->SetValue(m_fProgress / fDuration);
            }
        }
        // Reads the flags again instead of ui32Bits, because the goal may have been reached just
        // above and the count should then show in the same frame.
        if ((m_ui32FightFlags & (FIGHT_PROGRESS_ARMED | FIGHT_RUNNING)) == (FIGHT_PROGRESS_ARMED | FIGHT_RUNNING))
            RefreshEnemyCount();
    }
    // The timer runs down in one frame and the flag drops in a later one. Only the hit-sustained
    // mode stops by itself this way; the other modes keep running until something else clears the
    // flag.
    if (m_ui32FightFlags & FIGHT_RUNNING) {
        if (m_fLingerTimer > 0.0f)
            m_fLingerTimer -= fDelta;
        else if (IsZoneMode(CKY6FightZoneCpnt::MODE_HIT_SUSTAINED))
            m_ui32FightFlags &= ~FIGHT_RUNNING;
    }
    if (m_ui8HandOverBlocked) UpdateTargetHandOver(a_pFrame);
}

// ---------------------------------------------------------------- attack tokens

bool CKGrpY6Enemy::CanTakeAttackToken(uint8_t a_ui8Level) const {
    // All three limits must hold: the interval since the last token, the total and the level's own
    // share. With a total of 3 and a level limit of 1, a second attacker of that level is refused
    // although two places are free. Nothing is reserved by asking.
    if (!m_pZoneCpnt || a_ui8Level >= CKY6FightZoneCpnt::kAttackLevels) return false;
    return m_fAttackTimer <= 0.0f && m_ui32AttackerCount < m_pZoneCpnt->m_ui32MaxAttackers &&
           m_aui32LevelAttackers[a_ui8Level] < m_pZoneCpnt->m_aui32MaxPerLevel[a_ui8Level];
}

// Does not test the limits again, so the caller asks CanTakeAttackToken first and later releases
// with the same level. A timer at -0.25 with an interval of 1 becomes 0.75.
void CKGrpY6Enemy::TakeAttackToken(uint8_t a_ui8Level) {
    if (!m_pZoneCpnt || a_ui8Level >= CKY6FightZoneCpnt::kAttackLevels) return;
    ++m_ui32AttackerCount;
    ++m_aui32LevelAttackers[a_ui8Level];
    // Added even to a timer below 0: a long frame may leave room for the next token.
    m_fAttackTimer += m_pZoneCpnt->m_fAttackInterval;
}

void CKGrpY6Enemy::ReleaseAttackToken(uint8_t a_ui8Level) {
    if (!m_pZoneCpnt || a_ui8Level >= CKY6FightZoneCpnt::kAttackLevels) return;
    // A new claim zeroes the counters while enemies still hold tokens: their releases stop
    // at 0 rather than wrap.
    if (m_ui32AttackerCount) --m_ui32AttackerCount;
    if (m_aui32LevelAttackers[a_ui8Level]) --m_aui32LevelAttackers[a_ui8Level];
}

// ---------------------------------------------------------------- zone target

void CKGrpY6Enemy::SetTargetHolder(CKEnemyGroupMember* a_pHook) {
    // Letting go of the target while a hand-over is pending ends the wait and winds the delay up
    // again for the next one.
    if (!a_pHook && m_ui8HandOverBlocked) {
        m_ui8HandOverBlocked = 0;
        m_fHandOverDelay = GetHandOverDelay();
    }
    m_pTargetHolder = a_pHook;
}

CKEnemyGroupMember* CKGrpY6Enemy::FindTargetCandidate(CKEnemyGroupMember* a_pExcept) {
    CKGroup* pGroup = GetZoneTargetGroup();
    // A member chain that loops back on itself would keep the walk below from ending, so it is
    // refused first.
    if (!pGroup || ChainLoops(pGroup->m_pMembers)) return nullptr;
    for (CKEntity* p = pGroup->m_pMembers; p; p = p->m_pNextInGroup) {
        auto* pMember = dynamic_cast<CKEnemyGroupMember*>(p);
        // RequestZoneTarget stands last so that only members passing the other tests are asked;
        // the first to accept ends the search.
        if (pMember && pMember != a_pExcept && pMember->IsNotRecovering() && pMember->RequestZoneTarget(a_pExcept))
            return pMember;
    }
    return nullptr;
}

// Works in two stages: the delay is counted down with the block held on, then a member is looked
// for. Update calls it only while the block is on, so clearing the block also stops these calls.
void CKGrpY6Enemy::UpdateTargetHandOver(CKTimer* a_pFrame) {
    CKGroup* pGroup = GetZoneTargetGroup();
    if (!pGroup) return;
    if (m_fHandOverDelay > 0.0f) {
        m_ui8HandOverBlocked = 1;
        m_fHandOverDelay -= EnemyFightFrameTime(a_pFrame);
        return;
    }
    if (!ChainLoops(pGroup->m_pMembers)) {
        for (CKEntity* p = pGroup->m_pMembers; p; p = p->m_pNextInGroup) {
            auto* pMember = dynamic_cast<CKEnemyGroupMember*>(p);
            if (!pMember || !pMember->IsNotRecovering()) continue;
            CKEnemyGroupMember* pHolder = m_pTargetHolder;
            // The order matters: the member is asked only when another member holds the target and
            // that holder passes IsNotRecovering. In the other cases the block is lifted without
            // asking.
            if (!pHolder || pMember == pHolder || !pHolder->IsNotRecovering() || pMember->RequestZoneTarget(pHolder))
                m_ui8HandOverBlocked = 0;
            // Only the first member that passes IsNotRecovering decides; if it declines, the rest
            // are not tried in this frame.
            break;
        }
    }
    // While the block stays on, the delay is left at 0 or below, so the search is repeated in the
    // next frame without a new wait.
    if (!m_ui8HandOverBlocked) m_fHandOverDelay = GetHandOverDelay();
}

// ---------------------------------------------------------------- roles and hits

uint8_t CKGrpY6Enemy::ChooseRole(CKEnemyGroupMember* a_pHook) {
    // Picks the role that is furthest below its wanted percentage among the other awake enemies.
    // With 50, 30 and 20 wanted and four others split 2, 1, 1, the shares are 50, 25 and 25, the
    // gaps 0, -5 and 5, and role 1 wins. If no percentage is above 0 the answer is kNoRole.
    if (!m_pZoneCpnt || !a_pHook) return CKEnemyGroupMember::kNoRole;
    constexpr uint32_t kRoles = CKY6FightZoneCpnt::kRoleCount;
    const uint8_t ui8Sharing = m_pZoneCpnt->m_ui8RoleSharing;
    CKObject* pSquad = a_pHook->GetSquad();
    uint32_t aui32Count[kRoles] = {0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < m_ui32AwakeCount; ++i) {
        CKEnemyGroupMember* pMember = m_apAwake[i];
        if (pMember == a_pHook) continue;
        // Sharing 0 counts every other awake enemy, 1 only those of the asker's squad, and any
        // other value counts none, which leaves all shares at 0.
        const bool bAdmitted = ui8Sharing == 0 || (ui8Sharing == 1 && pMember->GetSquad() == pSquad);
        const uint8_t ui8Role = pMember->GetRole();
        if (bAdmitted && ui8Role < kRoles) ++aui32Count[ui8Role];
    }
    uint8_t aui8Desired[kRoles] = {0, 0, 0, 0, 0};
    const uint8_t* pui8Desired = m_pZoneCpnt->m_aui8RolePercent;
    if (ui8Sharing == 1) {
        const CKFightZoneSquadEntry* pEntry = m_pZoneCpnt->FindSquadEntry(pSquad);
        // A squad without an entry falls back on the zeros, wants no role and so gets kNoRole.
        pui8Desired = pEntry ? pEntry->m_aui8RolePercent : aui8Desired;
    }
    // The asker is one of the awake enemies; alone, every share is 0.
    const uint32_t ui32Others = m_ui32AwakeCount > 1 ? m_ui32AwakeCount - 1 : 0;
    // Above any gap a wanted role can have: a share of 100 against a wanted 1 gives 99.
    float fBest = 100.0f;
    uint8_t ui8Selected = CKEnemyGroupMember::kNoRole;
    int32_t i32EmptyWanted = -1;
    for (uint8_t r = 0; r < kRoles; ++r) {
        const float fShare =
            ui32Others ? static_cast<float>(aui32Count[r]) * 100.0f / static_cast<float>(ui32Others) : 0.0f;
        const float fDesired = pui8Desired[r];
        const float fGap = fShare - fDesired;
        // A wanted role that nobody has goes before all others, even one with a lower gap. With
        // 50, 30 and 20 wanted and both others in role 0, role 1 becomes the empty one at -30;
        // role 2 at -20 does not replace it. Among empty roles the highest percentage wins, and a
        // tie stays with the lower index.
        if (fShare == 0.0f && pui8Desired[r] != 0 && (i32EmptyWanted < 0 || fGap < fBest)) i32EmptyWanted = r;
        if (i32EmptyWanted >= 0) {
            if (i32EmptyWanted == r) {
                ui8Selected = r;
                fBest = fGap;
            }
        } else if (pui8Desired[r] != 0 && fGap < fBest) {
            ui8Selected = r;
            fBest = fGap;
        }
    }
    return ui8Selected;
}

// Reacts according to the zone's mode, then signals the role's event in every mode. Without a zone
// component a hit has no effect here.
void CKGrpY6Enemy::OnMemberHit(CKEnemyGroupMember* a_pHook) {
    if (!m_pZoneCpnt || !a_pHook) return;
    if (IsZoneMode(CKY6FightZoneCpnt::MODE_ARENA)) m_pZoneCpnt->OnMemberHit(a_pHook);
    const uint8_t ui8Role = a_pHook->GetRole();
    if (IsZoneMode5() && ui8Role != 4) {
        const uint8_t ui8Type = a_pHook->GetEnemyType();
        const bool bHeavy = ui8Type == 1 || ui8Type == 3;
        for (CKHkY6SoundActivatorInterface* pDevice : m_apRhythmLinks)
            if (pDevice) pDevice->OnEnemyHit(ui8Role, bHeavy, a_pHook->GetPosition(), a_pHook->GetLastAttacker());
    }
    // Roles 0 to 3 use four consecutive events starting at EVENT_ROLE_HIT; the test keeps role 4
    // and above from indexing past them.
    if (ui8Role < 4) m_aEvents[EVENT_ROLE_HIT + ui8Role].Signal(this);
    if (IsZoneMode(CKY6FightZoneCpnt::MODE_HIT_SUSTAINED)) {
        m_ui32FightFlags |= FIGHT_RUNNING;
        // Set, not added: with a linger time of 3, hits at 0 and 2 seconds keep the fight running
        // until about second 5.
        m_fLingerTimer = m_pZoneCpnt->m_fLingerTime;
    }
}

void CKGrpY6Enemy::OnMemberStruckTarget(CKEnemyGroupMember* a_pHook, CKObject* a_pThrower) {
    (void)a_pHook;
    // Only an arena zone with an arena rewards the throw, and only when the thrower is known.
    if (IsZoneMode(CKY6FightZoneCpnt::MODE_ARENA) && m_pZoneCpnt->m_pArena && a_pThrower)
        m_pZoneCpnt->m_pArena->RaiseMultiplier(a_pThrower);
}

void CKGrpY6Enemy::OnMemberBeaten(CKEnemyGroupMember* a_pHook) {
    if (!a_pHook || !m_pZoneCpnt) return;
    // The component decides whether this beaten enemy finishes the count; until it returns true
    // the fight goes on unchanged.
    if (!m_pZoneCpnt->CountBeaten(a_pHook)) return;
    // Read before EndCountedFight clears both bits. The refresh passes on the final counter value,
    // as Update stops doing so in mode 3 once they are gone.
    const bool bArmedAndRunning =
        (m_ui32FightFlags & (FIGHT_PROGRESS_ARMED | FIGHT_RUNNING)) == (FIGHT_PROGRESS_ARMED | FIGHT_RUNNING);
    if (IsZoneMode2() || (IsZoneMode3() && bArmedAndRunning)) RefreshEnemyCount();
    EndCountedFight();
}

// Starts the filling that Update carries on while FIGHT_RUNNING is off. The effect is put on its
// node before it is spawned, and a null hook gives it no node.
void CKGrpY6Enemy::ArmProgress(CKEnemyGroupMember* a_pHook) {
    if (!m_pZoneCpnt) return;
    m_aEvents[EVENT_PROGRESS_ARMED].Signal(this);
    m_ui32FightFlags |= FIGHT_PROGRESS_ARMED;
    if (CKCounterFxDataInterface* pFx = m_pZoneCpnt->m_pCounterFx) {
        pFx->PlaceOnNode(a_pHook ? a_pHook->GetEffectNode() : nullptr);
        pFx->Spawn();
        pFx->SetValue(m_fProgress);
    }
}

// Books enemies knocked out together against the pools of the zone holding the group. The result
// is that of the last counter decrement, and false when there was none.
bool CKGrpY6Enemy::CountKnockedOut(int32_t a_i32Count) {
    CKGrpFightZone* pZone = m_pFightZone;
    if (!pZone || a_i32Count <= 0) return false;
    bool bAtMinimum = false;
    for (uint32_t i = 0; i < pZone->GetPoolCount(); ++i) {
        const int32_t i32Accounted = pZone->AccountSpawns(i, a_i32Count);
        // A pool that accounts for nothing ends the walk, so later pools are not asked.
        if (i32Accounted == 0) break;
        // Without a component the pools are still accounted, but neither kills nor the counter
        // change.
        if (!m_pZoneCpnt) continue;
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->AddKills(a_i32Count);
        bAtMinimum = m_pZoneCpnt->DecrementCounter(i32Accounted);
        if (bAtMinimum) EndCountedFight();
    }
    return bAtMinimum;
}

// ---------------------------------------------------------------- where the enemies stand

bool CKGrpY6Enemy::HasMemberInCone(float a_fX, float a_fY, float a_fZ, float a_fAx, float a_fAy, float a_fAz,
                                   float a_fHalfAngle, float a_fRange) {
    // Comparing cosines avoids an arc cosine per enemy. The angle is in radians and the axis must
    // have length 1: at a half-angle of 60 degrees the limit is 0.5, so an enemy 45 degrees off
    // the axis (0.707) is inside and one at 90 degrees (0) is not.
    const float fCos = std::cos(a_fHalfAngle);
    for (uint32_t i = m_ui32AwakeCount; i-- > 0;) {
        const CVector3& position = m_apAwake[i]->GetPosition();
        float fX = position.x - a_fX, fY = position.y - a_fY, fZ = position.z - a_fZ;
        const float fDistance = std::sqrt(fX * fX + fY * fY + fZ * fZ);
        // An enemy exactly at the apex has no direction; its product stays 0, so it counts only
        // when the cosine is 0 or less.
        if (fDistance != 0.0f) {
            fX /= fDistance;
            fY /= fDistance;
            fZ /= fDistance;
        }
        if (a_fRange > fDistance && fCos <= fX * a_fAx + fY * a_fAy + fZ * a_fAz) return true;
    }
    return false;
}

CKEnemyInterface* CKGrpY6Enemy::GetAwakeEnemy(uint32_t a_ui32Index) {
    // Every awake member is an enemy hook; a member of another kind is none.
    return dynamic_cast<CKEnemyInterface*>(GetAwakeMember(a_ui32Index));
}

// Measures on the ground plane, so height makes no difference. An enemy 3 away in x and 4 in z is
// at distance 5: inside a range of 6, but not inside a range of 5.
bool CKGrpY6Enemy::HasMemberNear(float a_fX, float a_fY, float a_fZ, float a_fRange) {
    (void)a_fY;
    for (uint32_t i = m_ui32AwakeCount; i-- > 0;) {
        const CVector3& position = m_apAwake[i]->GetPosition();
        const float fX = position.x - a_fX, fZ = position.z - a_fZ;
        if (std::sqrt(fX * fX + fZ * fZ) < a_fRange) return true;
    }
    return false;
}
