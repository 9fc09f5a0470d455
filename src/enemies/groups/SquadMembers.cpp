/*
 * Moves enemies between groups and switches them on or off, whether or not a core manager exists.
 * Each switch first works out if the core manager's call will run the enemy's Wake or Sleep, and
 * runs it directly only when it will not.
 */
#include "enemies/groups/SquadMembers.h"

#include "core/objects/CKCoreManager.h"
#include "core/objects/CKGroup.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "gameplay/CKServiceLife.h"
#include "graphics/scene/CNode.h"

namespace squad_members {

namespace {

// The node flag that hides it.
constexpr uint32_t kSquadNodeHidden = 1u << 2;

// Whether switching a member through the core manager runs its Wake or Sleep.
bool SquadLifeRuns() {
    CKServiceLife* pLife = CKServiceLife::Get();
    return CKYellowPages::GetCoreManager() && pLife && pLife->m_i32LifeState == CKServiceLife::LIFE_RUNNING;
}

}  // namespace

bool Move(CKHkY6Enemy* a_pEnemy, CKGroup* a_pTo, CKGroup* a_pFrom) {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) return pCore->MoveMember(a_pEnemy, a_pTo, a_pFrom);
    // Asked before the removal, so a refused enemy never ends up in neither group.
    if (!a_pTo->AcceptsMember(a_pEnemy)) return false;
    a_pFrom->RemoveMember(a_pEnemy);
    a_pTo->AddMember(a_pEnemy);
    return true;
}

void SwitchOn(CKHkY6Enemy* a_pEnemy, CKGroup* a_pGroup) {
    // Read before the core manager is called, since switching may change the asleep bit this
    // depends on.
    const bool bWakesItself = SquadLifeRuns() && (a_pEnemy->m_ui32Flags & CKEntity::kAsleepBit);
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->SetMemberActiveIn(a_pEnemy, true, a_pGroup);
    if (!bWakesItself) a_pEnemy->Wake();
    a_pEnemy->m_ui32Flags &= ~CKEntity::kAsleepBit;
}

void SwitchOff(CKHkY6Enemy* a_pEnemy, CKGroup* a_pGroup) {
    // Without a group the core manager is not called, so the enemy must be put to sleep here.
    const bool bSleepsItself = SquadLifeRuns() && a_pGroup && !(a_pEnemy->m_ui32Flags & CKEntity::kAsleepBit);
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager(); pCore && a_pGroup)
        pCore->SetMemberActiveIn(a_pEnemy, false, a_pGroup);
    if (!bSleepsItself) a_pEnemy->Sleep();
    // Set on both paths, so the next SwitchOn finds the bit it tests.
    a_pEnemy->m_ui32Flags |= CKEntity::kAsleepBit;
}

void ShowNode(CKHkY6Enemy* a_pEnemy, bool a_bShow) {
    if (!a_pEnemy->m_pNode) return;
    if (a_bShow)
        a_pEnemy->m_pNode->m_ui32Flags &= ~kSquadNodeHidden;
    else
        a_pEnemy->m_pNode->m_ui32Flags |= kSquadNodeHidden;
}

}  // namespace squad_members
