#pragma once
// What the enemy hook reads of the objects around it: its parameter component and the
// movement parameters in it, the visual set of its variant, the enemy group's per-type
// counts, the squad, the path client and the heroes. Every such read goes through here,
// so the states and their helpers name roles, not fields; objects that are missing answer
// the harmless default.
#include <cmath>
#include <cstdint>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "cameras/sectors/CKCameraBeacon.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

namespace enemy_links {

// ---- parameter component
inline const CKY6EnemyCpnt* Cpnt(const CKHkY6Enemy* a_pEnemy) { return a_pEnemy->m_pCpnt; }
inline uint32_t BehaviourKind(const CKHkY6Enemy* a_pEnemy) {
    return Cpnt(a_pEnemy) ? Cpnt(a_pEnemy)->m_ui32BehaviourKind : 0;
}
#define ENEMY_LINKS_FLOAT(Name, Field, Default) \
    inline float Name(const CKHkY6Enemy* a_pEnemy) { return Cpnt(a_pEnemy) ? Cpnt(a_pEnemy)->Field : (Default); }
ENEMY_LINKS_FLOAT(StunThreshold, m_fStunThreshold, 0.0f)
ENEMY_LINKS_FLOAT(StunDuration, m_fStunDuration, 0.0f)
ENEMY_LINKS_FLOAT(TrailPeriod, m_fTrailPeriod, 0.0f)
ENEMY_LINKS_FLOAT(TrailLengthFactor, m_fTrailLengthFactor, 0.0f)
ENEMY_LINKS_FLOAT(AttackPause, m_fAttackPause, 0.0f)
ENEMY_LINKS_FLOAT(CatchHeight, m_fCatchHeight, 0.0f)
ENEMY_LINKS_FLOAT(CatchReach, m_fCatchReach, 0.0f)
ENEMY_LINKS_FLOAT(CatchDuration, m_fCatchDuration, 0.0f)
ENEMY_LINKS_FLOAT(ThrownSpeed, m_fThrownSpeed, 0.0f)
ENEMY_LINKS_FLOAT(DropSlideSpeed, m_fDropSlideSpeed, 0.0f)
ENEMY_LINKS_FLOAT(DropSlideDeceleration, m_fDropSlideDecel, 0.0f)
ENEMY_LINKS_FLOAT(MaxFallHeight, m_fMaxFallHeight, 0.0f)
ENEMY_LINKS_FLOAT(FallSpeed, m_fFallSpeed, 0.0f)
ENEMY_LINKS_FLOAT(TossOvershoot, m_fTossOvershoot, 0.0f)
ENEMY_LINKS_FLOAT(TossPeakHeight, m_fTossPeakHeight, 0.0f)
ENEMY_LINKS_FLOAT(TossSpeed, m_fTossSpeed, 0.0f)
ENEMY_LINKS_FLOAT(TossNearDistance, m_fTossNearDistance, 0.0f)
ENEMY_LINKS_FLOAT(TossFarDistance, m_fTossFarDistance, 0.0f)
ENEMY_LINKS_FLOAT(TossNearFactor, m_fTossNearFactor, 1.0f)
#undef ENEMY_LINKS_FLOAT
// The landing roll's speed profile, null without a component.
inline const CKSpeedProfile* RollProfile(const CKHkY6Enemy* a_pEnemy, bool a_bForward) {
    if (!Cpnt(a_pEnemy)) return nullptr;
    return a_bForward ? &Cpnt(a_pEnemy)->m_ForwardRoll : &Cpnt(a_pEnemy)->m_BackwardRoll;
}
inline CKObject* BonusData(const CKHkY6Enemy* a_pEnemy) {
    return Cpnt(a_pEnemy) ? Cpnt(a_pEnemy)->m_pBonusDistributor : nullptr;
}
inline CKObject* SequenceLauncher(const CKHkY6Enemy* a_pEnemy) {
    return Cpnt(a_pEnemy) ? static_cast<CKObject*>(Cpnt(a_pEnemy)->m_pSekensLauncher) : nullptr;
}
// The effect references: 0 hit, 1 knock-out, 2 landing, 3 shield break, 4 gone.
enum EEffect : uint32_t { EFFECT_HIT, EFFECT_KNOCK_OUT, EFFECT_LANDING, EFFECT_SHIELD_BREAK, EFFECT_GONE };
inline CKObject* Effect(const CKHkY6Enemy* a_pEnemy, EEffect a_eEffect) {
    const CKY6EnemyCpnt* pCpnt = Cpnt(a_pEnemy);
    if (!pCpnt) return nullptr;
    CKObject* const apEffects[] = {pCpnt->m_pHitFx, pCpnt->m_pKnockOutFx, pCpnt->m_pLandingFx, pCpnt->m_pShieldBreakFx,
                                   pCpnt->m_pGoneFx};
    return a_eEffect < 5 ? apEffects[a_eEffect] : nullptr;
}

// ---- the attack rows
using AttackRow = CKEnemyAttackEntry;
inline const AttackRow* Row(const CKHkY6Enemy* a_pEnemy, int32_t a_i32Row) {
    const CKY6EnemyCpnt* pCpnt = Cpnt(a_pEnemy);
    if (!pCpnt || a_i32Row < 0 || a_i32Row >= CKHkY6Enemy::kRowCooldownCount) return nullptr;
    return pCpnt->GetAttack(static_cast<uint32_t>(a_i32Row));
}
inline uint32_t RowAnimation(const AttackRow* a_pRow) { return a_pRow ? a_pRow->m_ui32AnimSlot : 0; }
inline uint8_t RowLevel(const AttackRow* a_pRow) { return a_pRow ? a_pRow->m_ui8Level : 0; }
inline float RowCooldown(const AttackRow* a_pRow) { return a_pRow ? a_pRow->m_fCoolDown : 0.0f; }
inline const CKSpeedProfile* RowDashProfile(const AttackRow* a_pRow) { return a_pRow ? &a_pRow->m_Dash : nullptr; }
inline CKObject* RowLauncher(const AttackRow* a_pRow) { return a_pRow ? a_pRow->m_pLauncher : nullptr; }
inline int32_t RowProjectileKind(const AttackRow* a_pRow) {
    return a_pRow ? static_cast<int32_t>(a_pRow->m_ui32ProjectileKind) : 0;
}

// ---- movement parameters (written by the steering)
inline CKHkMoveCpnt* Move(const CKHkY6Enemy* a_pEnemy) {
    return a_pEnemy->m_pCpnt ? &a_pEnemy->m_pCpnt->m_MoveCpnt : nullptr;
}
inline uint32_t MoveState(const CKHkY6Enemy* a_pEnemy) { return Move(a_pEnemy) ? Move(a_pEnemy)->m_ui32MoveState : 0; }
inline float AnimFactor(const CKHkY6Enemy* a_pEnemy) { return Move(a_pEnemy) ? Move(a_pEnemy)->m_fAnimFactor : 1.0f; }
inline float NormalSpeed(const CKHkY6Enemy* a_pEnemy) { return Move(a_pEnemy) ? Move(a_pEnemy)->m_fNormalSpeed : 0.0f; }
inline float BodyRadius(const CKHkY6Enemy* a_pEnemy) { return Move(a_pEnemy) ? Move(a_pEnemy)->m_fBodyRadius : 0.45f; }
// One frame of steering toward the target with the facing; the separation push is the
// avoidance entry's.
inline void Steer(CKHkY6Enemy* a_pEnemy, const CVector3* a_pTarget, const CVector3* a_pFacing, float a_fDt,
                  uint32_t a_ui32MoveType, CKEnemyLeap* a_pLeap, uint8_t a_ui8Repath) {
    CKHkMoveCpnt* pMove = Move(a_pEnemy);
    if (!pMove) return;
    const CVector3 separation = a_pEnemy->m_Avoidance.m_vPush;
    const CKPFWallTest probe{a_pEnemy->m_fProbeUp, a_pEnemy->m_fProbeDown};
    pMove->Steer(&a_pEnemy->m_vPosition, &a_pEnemy->m_fHeading, &a_pEnemy->m_vVelocity, a_pTarget, a_pFacing, a_fDt,
                 &probe, &separation, a_pEnemy->m_pPathClient, a_ui32MoveType, a_pLeap,
                 a_ui8Repath);
}

// ---- the enemy group's per-type counts
inline CKGrpY6Enemy* Group() { return CKHkY6EnemyBase::GetEnemyGroup(); }
#define ENEMY_LINKS_COUNT(Name, Call) \
    inline uint32_t Name(const CKHkY6EnemyBase* a_pEnemy) { return Group() ? Group()->Call(a_pEnemy->m_ui8Type) : 0; }
ENEMY_LINKS_COUNT(PartCount, GetTypePartCount)
ENEMY_LINKS_COUNT(ExtraNodeCount, GetTypeExtraNodeCount)
ENEMY_LINKS_COUNT(FollowerCount, GetTypeFollowerCount)
ENEMY_LINKS_COUNT(VolumeCount, GetTypeMountedNodeCount)
ENEMY_LINKS_COUNT(EmitterCount, GetTypeFlaggedNodeCount)
ENEMY_LINKS_COUNT(LinkedCount, GetTypeThirdListCount)
ENEMY_LINKS_COUNT(TargetVolumeCount, GetTypeTargetVolumeCount)
#undef ENEMY_LINKS_COUNT
inline uint32_t PartAnimCount(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Part) {
    return Group() ? Group()->GetTypePartAnimCount(a_pEnemy->m_ui8Type, a_ui32Part) : 0;
}
inline CKObject* ParkingNode(uint32_t a_ui32Variant) { return Group() ? Group()->GetParkingNode(a_ui32Variant) : nullptr; }

// ---- the squad and its fight zone (an enemy of no squad has no box and variant 0)
// Bounds included.
inline bool InQueryBox(const CKHkY6EnemyBase* a_pEnemy, const CVector3* a_pPoint) {
    const CKGrpFightZone* pZone = a_pEnemy->GetFightZone();
    return !pZone || pZone->GetQueryBox().ContainsPoint(a_pPoint);
}
inline bool InActivationBox(const CKHkY6EnemyBase* a_pEnemy, const CVector3* a_pPoint) {
    const CKGrpFightZone* pZone = a_pEnemy->GetFightZone();
    return !pZone || pZone->GetActivationBox().ContainsPoint(a_pPoint);
}
inline uint32_t VisualVariant(const CKHkY6EnemyBase* a_pEnemy) {
    const CKGrpFightZone* pZone = a_pEnemy->GetFightZone();
    return pZone ? pZone->GetVisualVariant() : 0;
}
// The first-animation flag of the current formation of the enemy's squad; 0 without one.
inline uint8_t FirstAnimationFlag(const CKHkY6Enemy* a_pEnemy) {
    CKObject* pSquad = a_pEnemy->m_pSquad;
    if (!pSquad || !pSquad->IsKindOf(CKGrpSquad::kClassId)) return 0;
    const CKSquadFormation* pFormation = static_cast<CKGrpSquad*>(pSquad)->GetCurrentFormation();
    return pFormation ? pFormation->m_ui8FirstAnimation : 0;
}
// The idle period of the fight zone the enemy's squad stands in; 0 without one.
inline float IdlePeriod(const CKHkY6Enemy* a_pEnemy) {
    const CKGrpFightZone* pZone = a_pEnemy->GetFightZone();
    const CKY6FightZoneCpnt* pCpnt = pZone ? pZone->GetCpnt() : nullptr;
    return pCpnt ? pCpnt->m_fIdlePeriod : 0.0f;
}

// ---- the visual set (indices checked against the set's own lists too)
inline CKEnemySectorCpnt* Visual(const CKHkY6EnemyBase* a_pEnemy) { return a_pEnemy->GetVisualSet(); }
inline CNode* Part(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? dynamic_cast<CNode*>(pSet->GetPart(a_ui32Index)) : nullptr;
}
inline const CAnimationDictionary* PartAnimSet(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? dynamic_cast<const CAnimationDictionary*>(pSet->GetAnimationSet(a_ui32Index)) : nullptr;
}
inline CSGLeaf* ExtraNode(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? dynamic_cast<CSGLeaf*>(pSet->GetExtraNode(a_ui32Index)) : nullptr;
}
inline CKObject* AnchorNode(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? pSet->GetAnchorNode(a_ui32Index) : nullptr;
}
inline CSGLeaf* Follower(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? dynamic_cast<CSGLeaf*>(pSet->GetFollower(a_ui32Index)) : nullptr;
}
inline CKSoundDictionaryID* SoundList(const CKHkY6EnemyBase* a_pEnemy) {
    CKEnemySectorCpnt* pSet = Visual(a_pEnemy);
    return pSet ? dynamic_cast<CKSoundDictionaryID*>(pSet->GetSoundList()) : nullptr;
}
inline CKSound* Sound(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    CKSoundDictionaryID* pList = SoundList(a_pEnemy);
    return pList && pList->m_ppSounds && a_ui32Index < pList->m_ui32Count ? pList->m_ppSounds[a_ui32Index] : nullptr;
}

// ---- the path client
// Following a path, and asked to be pushed off walls while doing so.
inline bool OnPath(const CKPathFindingCpnt* a_pClient) { return a_pClient && (a_pClient->m_ui32Flags & 0x40u) != 0; }
inline bool WallPush(const CKPathFindingCpnt* a_pClient) {
    return a_pClient && (a_pClient->m_ui32Flags & CKPathFindingCpnt::kSingleCrossing) != 0;
}
// Free of a path, or pushed off walls on it: the body and hurt volumes count then.
inline bool BodyFree(const CKPathFindingCpnt* a_pClient) { return !OnPath(a_pClient) || WallPush(a_pClient); }

// ---- heroes
inline CKHkY6Hero* AsHero(CKObject* a_pObject) { return dynamic_cast<CKHkY6Hero*>(a_pObject); }
// The hero lets go of the enemy (its release runs the enemy's DetachHolder) or the enemy
// forgets it.
inline void ReleaseFromHero(CKHkY6Enemy* a_pEnemy, CKObject* a_pHero) {
    if (CKHkY6Hero* pHero = AsHero(a_pHero))
        pHero->ReleaseGrabbedEnemy(a_pEnemy);
    else if (a_pHero && a_pEnemy->m_pHolder == a_pHero)
        a_pEnemy->DetachHolder(a_pHero);
}
inline int32_t HeroCharacterIndex(CKObject* a_pHero) {
    CKHkY6Hero* pHero = AsHero(a_pHero);
    return pHero ? pHero->m_i32Identity : 0;
}
// A powered holder's strikes make the struggling enemy's effect hit it.
inline bool HeroStrikesHeld(CKObject* a_pHero) {
    CKHkY6Hero* pHero = AsHero(a_pHero);
    return pHero && pHero->IsPowered();
}
// The toss marker is the thrower's second marker node; the hit confirmation is the hero's
// own drawing, which heroes without it do not show.
inline void ShowTossMarker(CKObject* a_pHero, bool a_bShow) {
    if (CKHkY6Hero* pHero = AsHero(a_pHero)) pHero->ShowSecondMarker(a_bShow);
}
inline void PlaceTossMarker(CKObject* a_pHero, const CVector3* a_pPoint) {
    if (CKHkY6Hero* pHero = AsHero(a_pHero); pHero && a_pPoint) pHero->PlaceSecondMarker(*a_pPoint);
}
inline void ShowHeroHitEffect(CKObject* a_pHero, int32_t a_i32Kind, const CVector3* a_pPoint) {
    (void)a_pHero, (void)a_i32Kind, (void)a_pPoint;
}

// ---- headings
// The heading of a horizontal direction: acos of z, 2 pi minus it for negative x.
inline float HeadingOf(const CVector3& a_Direction) {
    constexpr float kTwoPi = 6.28318530718f;
    CVector3 d{a_Direction.x, 0.0f, a_Direction.z};
    const float f = LengthXZ(d);
    if (f > 0.0f) d = d * (1.0f / f);
    if (std::fabs(d.z) > 1.0f) return d.z >= 0.0f ? 0.0f : 3.14159265359f;
    const float fAngle = std::acos(d.z);
    return d.x < 0.0f ? kTwoPi - fAngle : fAngle;
}
// ---- nodes
// The world position of the node of a hook (or of a scene node); false without one.
inline bool NodeWorldPosition(CKObject* a_pObject, CVector3* a_pOut) {
    // A hero knows where it is this frame; its node's world matrix follows a pass later.
    if (auto* pHero = dynamic_cast<CKHeroInterface*>(a_pObject); pHero && pHero->GetPosition()) {
        *a_pOut = *pHero->GetPosition();
        return true;
    }
    CSGMovable* pNode = dynamic_cast<CSGMovable*>(a_pObject);
    if (!pNode)
        if (auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject)) pNode = pHook->m_pNode;
    if (!pNode || !pNode->GetFrame()) return false;
    *a_pOut = pNode->GetWorldMatrix()->m_Pos;
    return true;
}
// The hook's scene node, or the object itself when it is a node.
inline CSGMovable* NodeOf(CKObject* a_pObject) {
    if (auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject)) return pHook->m_pNode;
    return dynamic_cast<CSGMovable*>(a_pObject);
}
// The world position of anchor a_ui32Index of the visual set; false without it.
inline bool AnchorWorldPosition(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index, CVector3* a_pOut) {
    auto* pAnchor = dynamic_cast<CSGHotSpot*>(AnchorNode(a_pEnemy, a_ui32Index));
    return pAnchor && pAnchor->GetWorldPosition(a_pOut);
}
// A world axis of the enemy's node (0 right, 1 up, 2 forward), or the heading's. The
// enemy's node hangs at the world's origin and the enemy writes its matrix every frame, so
// its own matrix is read: the world matrix waits for the next transform pass.
inline CVector3 NodeAxis(const CKHkY6EnemyBase* a_pEnemy, int a_iAxis) {
    if (a_pEnemy->m_pNode && a_pEnemy->m_pNode->GetFrame()) {
        const CMatrix* pMatrix = a_pEnemy->m_pNode->GetModellingMatrix();
        return NormalizedOrUnchanged(a_iAxis == 0 ? pMatrix->m_Right : a_iAxis == 1 ? pMatrix->m_Up : pMatrix->m_At);
    }
    const float s = std::sin(a_pEnemy->m_fHeading), c = std::cos(a_pEnemy->m_fHeading);
    return a_iAxis == 0 ? CVector3{c, 0.0f, -s} : a_iAxis == 1 ? CVector3{0.0f, 1.0f, 0.0f} : CVector3{s, 0.0f, c};
}
inline CVector3 NodeWorldPositionOr(const CKHkY6EnemyBase* a_pEnemy) {
    if (a_pEnemy->m_pNode && a_pEnemy->m_pNode->GetFrame()) return a_pEnemy->m_pNode->GetModellingMatrix()->m_Pos;
    return a_pEnemy->m_vPosition;
}

// The frame's scaled time; 0 outside a frame.
inline float FrameDt(CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }

}  // namespace enemy_links
