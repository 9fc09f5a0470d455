// What the hero's moves rest on: the targets picked before the held rules, the passed
// enemy and the throw's aim target, holding and carrying an enemy, the spin's steering, the
// twister's permission, the defeat, the hit record a victim reads, and the small queries
// and requests of enemies, devices, contest games and the group.
#include <cfloat>
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/CKHook.h"
#include "gameplay/GameplayClassIds.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/combat/HeroCombatLinks.h"
#include "heroes/combat/HeroCombatMath.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroHolderClasses.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

namespace {

using hero_combat::QuarterTurn;

// The world device heroes throw enemies at (CKHkEnemyTarget), known by its identifier.
// Hot spots of the hero: where a carried enemy hangs, and where it is hooked on.
constexpr uint8_t kCarryPointHotSpot = 13;

CKGameManagerInterface* ServicesGame() { return CKYellowPages::GetGameManager(); }

// Whether the node hangs somewhere below the branch.
bool HangsBelow(const CSGLeaf* a_pNode, const CSGLeaf* a_pBranch) {
    // The walk starts at the parent, so a node does not count as being below itself, and a null
    // node gives false.
    for (const CSGLeaf* p = a_pNode ? a_pNode->m_pParent : nullptr; p; p = p->m_pParent)
        if (p == a_pBranch) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- before the held rules

void CKHkY6Hero::BeforeHeldRules() {
    // This has to run before the held rules, which read both targets. A hero who does not lead
    // himself keeps the m_pGivenTarget he has, while m_pDefaultTarget is set anew for everyone and
    // is null outside ACTION_CARRY. The limit for the dive order comes from hero 2's tuning, not
    // from hero 1's.
    const bool bFights = m_i32Identity != kIdentityNoFight;
    if (IsSelfLed())
        m_pGivenTarget = bFights ? FindEnemyInCone(m_Tuning.Float(CKHeroTuning::STRIKE_RANGE),
                                                   m_Tuning.Word(CKHeroTuning::STRIKE_CONE), nullptr, false, false,
                                                   false)
                                 : nullptr;
    m_pDefaultTarget = bFights && m_ui8ActionState == ACTION_CARRY ? PickAimTarget() : nullptr;
    // Hero 1 orders hero 2's dive by letting go of pad action 9 after a short press.
    if (m_ui8HeroIndex == 1 && m_pGroup && m_fAnalogValue9 == 0.0f && m_fPreviousAnalogValue9 > 0.0f)
        if (CKHkY6Hero* pDiver = m_pGroup->GetHero(2); pDiver && m_fPreviousAnalogValue9 < pDiver->TuningFloat(29))
            pDiver->SetCombatFlag2(COMBAT2_DIVE_ORDER, true);
}

// ---------------------------------------------------------------- targets

CKObject* CKHkY6Hero::FindPassedEnemy() {
    // The first enemy found that the partner has tossed settles the answer. If it is out of reach
    // the result is null and the rest of the list is not searched.
    if (IsGroupInEventMode()) return nullptr;
    CKEnemyInterface* apEnemies[kMaxFightEnemies];
    uint32_t ui32Count = 0;
    CKHkY6Hero* pPartner = GetPartner();
    if (!pPartner || !GetEnemyList(apEnemies, &ui32Count)) return nullptr;
    const float fReach = TuningFloat(26);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKEnemyInterface* pEnemy = apEnemies[i];
        if (!(pEnemy->GetEnemyFlags() & CKEnemyInterface::ENEMY_TOSSED)) continue;
        if (pEnemy->GetThrower() != static_cast<CKObject*>(pPartner)) continue;
        // Enemy and partner must both be near, measured on the ground plane with squared
        // distances. With a reach of 5, an enemy 3 away and a partner 6 away give no catch.
        const bool bNear = DistanceSquaredXZ(m_Position, pEnemy->GetPosition()) <= fReach * fReach &&
                           DistanceSquaredXZ(m_Position, pPartner->m_Position) <= fReach * fReach;
        return bNear ? dynamic_cast<CKObject*>(pEnemy) : nullptr;
    }
    return nullptr;
}

// The search walks the registry of the meca group up to its null end and keeps the best device to
// throw at. Rank comes first and direction second: a rank of 2 at a dot product of 0.8 beats a
// rank of 1 at 0.99. On a full tie the earlier entry stays.
CKObject* CKHkY6Hero::PickAimTarget() {
    CKGrpMecaBase* pMeca = CKHook::GetMecaGroup();
    CKHook* const* ppRegistry = pMeca ? pMeca->GetRegistry() : nullptr;
    if (!ppRegistry) return nullptr;
    const float fCone = hero_combat::HalfConeCosine(static_cast<float>(TuningWord(36)));
    // Nodes whose stamp differs from the drawn frame's are passed over, so a device that was not
    // drawn is not aimed at.
    const uint16_t ui16Drawn = hero_combat::DrawnFrameStamp();
    CKHook* pBest = nullptr;
    int iBestRank = 0;
    float fBestDot = -FLT_MAX;
    for (CKHook* const* pp = ppRegistry; *pp; ++pp) {
        CKHook* pHook = *pp;
        const CNode* pNode = pHook->m_pNode;
        if (!pHook->IsKindOf(hero_holders::kEnemyTarget) || !pNode || pNode->m_ui16FrameStamp != ui16Drawn) continue;
        const int iRank = pHook->RateAsTarget(this, &m_Position);
        if (iRank < 1) continue;
        // The cone lies around the wanted direction rather than the hero's facing, so the stick
        // chooses among the devices.
        const float fDot = Dot(DirectionXZ(m_Position, pNode->GetWorldMatrix()->m_Pos), m_WantedDirection);
        if (fDot < fCone) continue;
        if (iRank > iBestRank || (iRank == iBestRank && fDot > fBestDot)) {
            pBest = pHook;
            iBestRank = iRank;
            fBestDot = fDot;
        }
    }
    return pBest;
}

// ---------------------------------------------------------------- holding an enemy

void CKHkY6Hero::AttachHeldEnemy() {
    CKEnemyInterface* pEnemy = AsEnemy(m_pCurrentTarget);
    // The flag makes a second call harmless: the enemy gets one AttachHolder, matched by the one
    // DetachHolder in ReleaseHeldEnemy.
    if (TestCombatFlag(COMBAT_ENEMY_HELD) || !pEnemy) return;
    pEnemy->AttachHolder(this);
    pEnemy->SetCarried(true);
    m_i32HeldEnemyAnimation = -1;
    SetCombatFlag(COMBAT_ENEMY_HELD, true);
}

// This takes the enemy's node out of the hero's branch and leaves the hold itself as it is. It
// reads both m_pCurrentTarget and COMBAT_ENEMY_HELD, so it has to run before either is cleared.
void CKHkY6Hero::DetachHeldEnemyNode() {
    auto* pHook = dynamic_cast<CKHookRoot*>(m_pCurrentTarget);
    CNode* pNode = pHook ? pHook->m_pNode : nullptr;
    // During the grab the node does not hang below the hero, and there is nothing to detach. Under
    // the common sector scene the node keeps its world place, so a throw starts from where the
    // enemy hung.
    if (!TestCombatFlag(COMBAT_ENEMY_HELD) || !pNode || !m_pNode || !HangsBelow(pNode, m_pNode)) return;
    if (auto* pScene = CSGBranch::GetCommonSectorScene())
        pScene->AddChildKeepWorld(pNode);
    else
        pNode->m_pParent->RemoveChild(pNode);
}

void CKHkY6Hero::ReleaseHeldEnemy() {
    CKEnemyInterface* pEnemy = AsEnemy(m_pCurrentTarget);
    // With nothing held the function returns before clearing, so a target that was picked but not
    // attached stays in m_pCurrentTarget.
    if (!TestCombatFlag(COMBAT_ENEMY_HELD) || !pEnemy) return;
    DetachHeldEnemyNode();
    pEnemy->DetachHolder(this);
    m_pCurrentTarget = nullptr;
    SetCombatFlag(COMBAT_ENEMY_HELD, false);
}

// Switches the speed classes between free movement and carrying. Class 3 is driven through a field
// of the opposite sense, so turning the controls on switches classes 0 to 3 off and classes 4 and
// 5 on, and turning them off does the reverse. Without a group or a class table nothing changes.
void CKHkY6Hero::SetCarryControls(bool a_bOn) {
    const uint8_t ui8Classes = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    for (uint8_t i = 0; i < ui8Classes && i < 6; ++i) {
        CKHeroSpeedClass& c = m_pSpeedClasses[i];
        if (i < 3)
            c.m_ui8EnabledCopy = a_bOn ? 0 : 1;
        else if (i == 3)
            c.m_ui8Disabled = a_bOn ? 1 : 0;
        else
            c.m_ui8EnabledCopy = a_bOn ? 1 : 0;
    }
}

// The direction runs on the ground plane from the carry point back to the hero, which is what
// BehGrab turns the enemy along. The outputs are meant to be used when the result is true.
bool CKHkY6Hero::GetCarryPoint(CVector3* a_pPoint, CVector3* a_pDirection) {
    CSGHotSpot* pHotSpot = GetAttachNode(kCarryPointHotSpot);
    if (!pHotSpot || !pHotSpot->GetWorldPosition(a_pPoint)) return false;
    *a_pDirection = DirectionXZ(*a_pPoint, m_Position);
    return true;
}

// ---------------------------------------------------------------- spin and twister

void CKHkY6Hero::SpinSteer() {
    // With no enemy, or one too far above or below, the spin follows the stored move. Otherwise
    // the hero looks at the enemy while moving a quarter turn to the side of it, which carries him
    // around it.
    CKEnemyInterface* pEnemy = AsEnemy(m_pCurrentTarget);
    if (!pEnemy || !(std::fabs(pEnemy->GetPosition().y - m_Position.y) < m_fSpinReachHeight)) {
        const CVector3 facing = m_StoredMove.m_FacingDirection, wanted = m_StoredMove.m_WantedDirection;
        StartLeap(nullptr, nullptr, &facing, &wanted);
        return;
    }
    const CVector3 d = DirectionXZ(m_Position, pEnemy->GetPosition());
    const bool bLeft = m_ui8ActionState == ACTION_SPIN_LEFT || m_ui8ActionState == ACTION_SPIN_LEFT_FOLLOW_UP;
    const CVector3 side = QuarterTurn(d, bLeft ? -1 : 1);
    const float fRadius = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    // Too close, or turned away from it: the spin slows down to come round.
    if (!(DistanceSquaredXZ(m_Position, pEnemy->GetPosition()) >= fRadius * fRadius &&
          Dot(m_StoredMove.m_FacingDirection, d) >= 0.0f))
        m_fSpeed *= 0.5f;
    StartLeap(nullptr, nullptr, &d, &side);
}

// A hero already in a twister state gets the caller's value back before the other checks, so
// conditions that would forbid a start do not stop a twister that runs.
bool CKHkY6Hero::CanStartTwister(bool a_bValue) {
    if (m_ui8ActionState == ACTION_TWISTER_START || m_ui8ActionState == ACTION_TWISTER) return a_bValue;
    if (TestFlag(MOTION, 24) || TestFlag(OPTION, 22) || TestFlag(CONTROL, 0) || TestFlag(STATUS, 13)) return false;
    for (uint32_t ui32Bit : {10u, 24u, 26u, 27u})
        if (TestFlag(HOLD, ui32Bit)) return false;
    // Hero 2 is refused here, so the twister is for the other heroes, with ability 6 unlocked and
    // no group event on.
    if ((m_ui32Flags & kEnabledBit) || IsGroupInEventMode() || m_ui8HeroIndex == 2 || !IsAbilityUnlocked(6))
        return false;
    // Being held normally forbids the twister. A holder of the level potion's class is the
    // exception.
    if (IsHeld() && !m_pHolder->IsKindOf(class_ids::CKGrpY6LevelPotion.Id())) return false;
    CKGameManagerInterface* pGame = ServicesGame();
    return pGame && pGame->IsSpecialModeActive();
}

// ---------------------------------------------------------------- defeat

void CKHkY6Hero::ReportDefeat(bool a_bFell) {
    // In event mode the defeat is not reported at all. Otherwise the hero is freed from his holder
    // before the game manager hears of it, with 1 for a fall and 0 for the rest, and his node
    // stops taking part in detection as a movable.
    if (IsGroupInEventMode()) return;
    // Locking also drops a pending switch.
    if (m_pGroup) m_pGroup->LockLeaderSwitch(true);
    NotifyHolderOfRelease();
    if (CKGameManagerInterface* pGame = ServicesGame()) pGame->SetEventPlayers(a_bFell ? 1 : 0, m_ui8HeroIndex);
    if (CKSrvDetectInterface* pDetect = GetSrvDetectInterface(); pDetect && m_pNode) pDetect->DisableMovable(m_pNode);
}

void CKHkY6Hero::SendComboAnnouncement(int32_t a_i32Level) { SendToGameManager(kComboMessage, a_i32Level); }

// ---------------------------------------------------------------- hit records

int32_t CKHkY6Hero::AttackTypeOfState(uint8_t a_ui8State, int32_t a_i32Identity) {
    // The numbers returned are the attack types that AttackRecordOfType and FillAttackInfo switch
    // on, so the three have to be changed together. A state without a case gives 0, which has no
    // record, or 27 for the identity that does not fight.
    switch (a_ui8State) {
        case ACTION_STRIKE:
        case ACTION_SPECIAL_STRIKE: return 1;
        case ACTION_AIR_STRIKE: return 6;
        case ACTION_GRAB_SHAKE: return 17;
        case ACTION_GRAB_KNOCK_AWAY: return 16;
        case ACTION_CARRY: return 19;
        case ACTION_CARRY_AIM: return 18;
        case ACTION_AIR_ATTACK_LANDING: return 4;
        case ACTION_AIR_KICK: return 5;
        case ACTION_SPIN_RIGHT:
        case ACTION_SPIN_LEFT: return 2;
        case ACTION_SPIN_RIGHT_FOLLOW_UP:
        case ACTION_SPIN_LEFT_FOLLOW_UP: return 3;
        case ACTION_SLAM: return 26;
        case ACTION_AIR_CATCH: return 15;
        default: return a_i32Identity == kIdentityNoFight ? 27 : 0;
    }
}

// Closes the gaps in the type numbers to index m_aAttackRecords. Type 3 gives record 2, type 17
// gives 10 and type 33 gives 24. A type not listed gives -1, which must not be used as an index.
int CKHkY6Hero::AttackRecordOfType(int32_t a_i32Type) {
    switch (a_i32Type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: return a_i32Type - 1;
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: return a_i32Type - 7;
        case 21: return 14;
        case 26: return 18;
        case 27: return 19;
        case 29:
        case 30:
        case 31:
        case 32:
        case 33: return a_i32Type - 9;
        default: return -1;
    }
}

// Type 0 means that the type follows from the hero's state. The caller has to set m_pTarget in the
// record beforehand, since it is read at the end. The call also changes the hero, so filling a
// record counts as issuing a hit.
void CKHkY6Hero::FillAttackInfo(CKHitInfo* a_pInfo, uint32_t a_ui32Type) {
    const int32_t i32Type =
        a_ui32Type ? static_cast<int32_t>(a_ui32Type) : AttackTypeOfState(m_ui8ActionState, m_i32Identity);
    const int iRecord = AttackRecordOfType(i32Type);
    a_pInfo->m_pAttacker = this;
    a_pInfo->m_i32AttackType = i32Type;
    // A type without a record is still reported with its attacker and type, but with no force and
    // no points.
    if (iRecord < 0) {
        a_pInfo->m_fForce = 0.0f;
        a_pInfo->m_ui32ValueA = a_pInfo->m_ui32ValueB = 0;
        a_pInfo->m_ui8SubKind = 0;
        a_pInfo->m_ui16Points = 0;
        a_pInfo->m_ui8Powered = 0;
    } else {
        const CKHeroAttackRecord& record = m_aAttackRecords[iRecord];
        uint8_t ui8SubKind = 0;
        switch (i32Type) {
            case 1:
                // The place in the strike chain gives the sub-kind: indices 0 to 3 become 1 to 4.
                // A special strike at index 0 gives 0 instead, and so does an index beyond 3.
                switch (m_ui8StrikeIndex) {
                    case 0: ui8SubKind = m_ui8ActionState == ACTION_SPECIAL_STRIKE ? 0 : 1; break;
                    case 1: ui8SubKind = 2; break;
                    case 2: ui8SubKind = 3; break;
                    case 3: ui8SubKind = 4; break;
                    default: break;
                }
                break;
            case 3: ui8SubKind = m_i32Identity == 1 ? 4 : 0; break;
            case 5: ui8SubKind = 2; break;
            case 6:
            case 21:
            case 26: ui8SubKind = 4; break;
            default: break;
        }
        a_pInfo->m_ui32ValueA = record.m_ui32ValueA;
        a_pInfo->m_ui32ValueB = record.m_ui32ValueB;
        a_pInfo->m_ui8SubKind = ui8SubKind;
        a_pInfo->m_ui8Powered = IsPowered() ? 1 : 0;
        if (i32Type == 17 && !TestCombatFlag(COMBAT_HELD_STRIKE)) {
            // Shaking the held enemy hurts only with a strike pending.
            a_pInfo->m_fForce = 0.0f;
            a_pInfo->m_ui16Points = 0;
            SetCombatFlag(COMBAT_HELD_STRIKE, false);
        } else {
            float fForce = 1.0f, fPoints = 1.0f;
            CKGameManagerInterface* pGame = ServicesGame();
            // The factors do not multiply. The special mode wins over COMBAT_POWER2, which wins
            // over COMBAT_POWER1, so a hero with both powers gets the factors of the second alone.
            if (pGame && pGame->IsSpecialModeActive()) {
                fForce = TuningFloat(T_SPECIAL_FORCE), fPoints = TuningFloat(T_SPECIAL_POINTS);
            } else if (TestCombatFlag(COMBAT_POWER2)) {
                fForce = TuningFloat(T_POWER2_FORCE), fPoints = TuningFloat(T_POWER2_POINTS);
            } else if (TestCombatFlag(COMBAT_POWER1)) {
                fForce = TuningFloat(T_POWER1_FORCE), fPoints = TuningFloat(T_POWER1_POINTS);
            }
            a_pInfo->m_fForce = fForce * record.m_fForce;
            // Truncated; a factor that would overflow the 16 bits gives the most there is.
            const float fAmount = fPoints * static_cast<float>(record.m_ui16Points);
            // A factor of 1.5 on 25 points gives 37.5 and is stored as 37, while 3 on 30000 gives
            // 90000 and is stored as 65535. The bounds come before the cast because converting a
            // float outside the target's range is undefined in C++.
            a_pInfo->m_ui16Points = fAmount >= 65535.0f ? uint16_t(65535)
                                    : fAmount > 0.0f    ? static_cast<uint16_t>(fAmount)
                                                        : uint16_t(0);
        }
    }
    // These fields are updated for hits without a record or without force too.
    m_i32LastAttackType = i32Type;
    m_pLastHitTarget = a_pInfo->m_pTarget;
    ++m_ui32HitsIssued;
    SetFlag(EXTRA, 25, true);
}

// ---------------------------------------------------------------- queries and requests

void CKHkY6Hero::SetAttackReactionBits(bool a_bOn) {
    if (m_i32Identity != 1) return;
    SetCombatFlag(COMBAT_ATTACK_REACTION, a_bOn);
    SetFlag(MOTION, 14, a_bOn);
}

void CKHkY6Hero::ReleaseGrabbedEnemy(CKObject* a_pEnemy) {
    // The enemy the hero holds goes through the full release, which also clears the target and the
    // flag. Another enemy is just told that this hero no longer holds it, and the hero's own hold
    // stays.
    if (a_pEnemy && a_pEnemy == m_pCurrentTarget) {
        ReleaseHeldEnemy();
        SetFlag(CONTROL, 4, false);
    } else if (CKEnemyInterface* pEnemy = AsEnemy(a_pEnemy)) {
        pEnemy->DetachHolder(this);
    }
}

CKObject* CKHkY6Hero::GetGrabbedEnemy() const {
    // The range relies on the enum order from ACTION_GRAB_HOLD to ACTION_CARRY_AIM. An enemy still
    // being leapt at is not reported as grabbed.
    return m_ui8ActionState >= ACTION_GRAB_HOLD && m_ui8ActionState <= ACTION_CARRY_AIM ? m_pCurrentTarget : nullptr;
}

bool CKHkY6Hero::IsInHittingState() const {
    const uint8_t s = m_ui8ActionState;
    // The last part is a range as well, so a state added to the enum between
    // ACTION_AIR_ATTACK_LEAP and ACTION_SPIN_LEFT_FOLLOW_UP would count as hitting.
    return s == ACTION_STRIKE || s == ACTION_AIR_STRIKE || s == ACTION_GRAB_SHAKE || s == ACTION_GRAB_KNOCK_AWAY ||
           (s >= ACTION_AIR_ATTACK_LEAP && s <= ACTION_SPIN_LEFT_FOLLOW_UP);
}

void CKHkY6Hero::ShowSecondMarker(bool a_bOn) {
    if (m_i32Identity != 0 && m_i32Identity != 1) return;
    // The marker is entry 1 of the list, so the count has to be at least 2 before it is read.
    // Without a group or a list the count is taken as 0.
    const uint8_t ui8Count = m_pGroup && m_ppObjectListD ? m_pGroup->GetObjectListDCount(m_ui8HeroIndex) : 0;
    if (auto* pMarker = ui8Count > 1 ? dynamic_cast<CSGLeaf*>(m_ppObjectListD[1]) : nullptr)
        pMarker->SetFrozen(!a_bOn);
}

void CKHkY6Hero::PlaceSecondMarker(const CVector3& a_Position) {
    if (m_i32Identity != 0 && m_i32Identity != 1) return;
    const uint8_t ui8Count = m_pGroup && m_ppObjectListD ? m_pGroup->GetObjectListDCount(m_ui8HeroIndex) : 0;
    auto* pMarker = ui8Count > 1 ? dynamic_cast<CSGLeaf*>(m_ppObjectListD[1]) : nullptr;
    if (!pMarker) return;
    // Writing the matrix directly does not tell the node about it, so MarkChanged has to follow.
    pMarker->GetModellingMatrix()->m_Pos = a_Position;
    pMarker->MarkChanged();
}

// Unfreezing brings the shadows back explicitly, while freezing makes no separate call for them.
void CKHkY6Hero::SetFrozenWithShadows(bool a_bOn) {
    SetFrozen(a_bOn);
    if (!a_bOn) ShowShadows(true);
}

void CKHkY6Hero::SetHeroFlag(uint32_t a_ui32Flag) {
    // The request counts only while EXTRA bit 26 is set, and it can set a combat flag but not
    // clear one.
    if (TestFlag(EXTRA, 26)) SetCombatFlag(a_ui32Flag, true);
}
