// The hero's fight targets: the enemy list, the cone search the strikes and followers
// share, the strike target and the leap toward an enemy.
#include <cfloat>
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/combat/HeroCombatMath.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

// An enemy that passed the tests of FindEnemyInCone. Its direction and squared distance are kept
// so that the second pass can compare enemies without measuring them again.
struct ConeCandidate {
    CKObject* m_pEnemy;
    CVector3 m_Direction;
    float m_fDistanceSq;
};

}  // namespace

CKEnemyInterface* CKHkY6Hero::AsEnemy(CKObject* a_pObject) { return dynamic_cast<CKEnemyInterface*>(a_pObject); }

// Tries a hero's own position, then an enemy's, then the world matrix of a scene node, either the
// object itself or the node of a hook. On false a_pOut is left unwritten, so callers must test the
// result before reading it.
bool CKHkY6Hero::GetObjectPosition(CKObject* a_pObject, CVector3* a_pOut) {
    if (!a_pObject) return false;
    // A hero without a position is not a failure yet: it falls through to the enemy and node
    // lookups below.
    if (auto* pHero = dynamic_cast<CKHeroInterface*>(a_pObject); pHero && pHero->GetPosition()) {
        *a_pOut = *pHero->GetPosition();
        return true;
    }
    if (CKEnemyInterface* pEnemy = AsEnemy(a_pObject)) {
        *a_pOut = pEnemy->GetPosition();
        return true;
    }
    CSGMovable* pNode = dynamic_cast<CSGMovable*>(a_pObject);
    if (!pNode)
        if (auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject)) pNode = pHook->m_pNode;
    const CMatrix* pMatrix = pNode ? pNode->GetWorldMatrix() : nullptr;
    if (!pMatrix) return false;
    *a_pOut = pMatrix->m_Pos;
    return true;
}

// Fills a_ppOut, which must have room for kMaxFightEnemies entries. Null entries are dropped and
// the rest closed up: five awake enemies with a null at index 2 give a count of 4. False means an
// empty list, whether for want of a group or of enemies.
bool CKHkY6Hero::GetEnemyList(CKEnemyInterface** a_ppOut, uint32_t* a_pui32Count) const {
    *a_pui32Count = 0;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pGroup = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    if (!pGroup) return false;
    uint32_t n = pGroup->GetAwakeEnemyCount();
    // The cap applies before nulls are dropped, so the list can end up shorter than the cap even
    // when more enemies are awake.
    if (n > kMaxFightEnemies) n = kMaxFightEnemies;
    uint32_t ui32Kept = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (CKEnemyInterface* pEnemy = pGroup->GetAwakeEnemy(i)) a_ppOut[ui32Kept++] = pEnemy;
    *a_pui32Count = ui32Kept;
    return ui32Kept != 0;
}

// Works in two passes. The first collects the enemies in range and inside the cone and picks the
// nearest, or the one closest to the cone's axis. The second may swap that pick for a nearer enemy
// standing almost in line with it. Returns null when nothing qualifies.
CKObject* CKHkY6Hero::FindEnemyInCone(float a_fRange, uint16_t a_ui16Cone, const CVector3* a_pOrigin,
                                      bool a_bSkipOthersTargets, bool a_bMustBeStrikable, bool a_bNearest,
                                      const CVector3* a_pDirection, bool a_bSkipKind1) {
    CKEnemyInterface* apEnemies[kMaxFightEnemies];
    uint32_t ui32Count = 0;
    if (!GetEnemyList(apEnemies, &ui32Count)) return nullptr;

    const CVector3 origin = a_pOrigin ? *a_pOrigin : m_Position;
    const CVector3 direction = a_pDirection ? *a_pDirection : m_WantedDirection;
    // Unused slots stay null, this hero's own among them. They exclude nobody, since a null
    // pObject is rejected before the comparison.
    CKObject* apOthers[3] = {};
    if (a_bSkipOthersTargets && m_pGroup)
        for (int32_t i = 0; i < 3; ++i) {
            CKHkY6Hero* pOther = m_pGroup->GetHero(i);
            if (pOther && pOther != this) apOthers[i] = pOther->m_pGivenTarget;
        }

    // Distances are compared squared, which spares a root: a range of 10 becomes a limit of 100.
    const float fLimit = a_fRange * a_fRange;
    // A cone of 90 degrees reaches 45 to each side, so the dot product must exceed about 0.707.
    // That reading needs a direction of unit length.
    const float fCone = hero_combat::HalfConeCosine(static_cast<float>(a_ui16Cone));
    const uint16_t ui16Frame = hero_combat::DrawnFrameStamp();
    ConeCandidate aCandidates[kMaxFightEnemies];
    uint32_t ui32Candidates = 0;
    int32_t i32Best = -1;
    float fBestDistance = FLT_MAX;
    // Starting at the cone's own limit means the first enemy to pass the cone test also becomes
    // the first best.
    float fBestScore = fCone;

    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKEnemyInterface* pEnemy = apEnemies[i];
        CKObject* pObject = dynamic_cast<CKObject*>(pEnemy);
        auto* pHook = dynamic_cast<CKHookRoot*>(pEnemy);
        const CNode* pNode = pHook ? pHook->m_pNode : nullptr;
        // Only enemies drawn in the latest frame count, so one that is awake but out of view is
        // not picked.
        if (!pObject || !pNode || pNode->m_ui16FrameStamp != ui16Frame || !pEnemy->CanBeHit()) continue;
        if (a_bSkipOthersTargets && (pObject == apOthers[0] || pObject == apOthers[1] || pObject == apOthers[2]))
            continue;
        if (a_bMustBeStrikable && !pEnemy->CanBeGrabbed()) continue;
        if (a_bSkipKind1 && pEnemy->GetEnemyType() == 1) continue;
        const CVector3& position = pEnemy->GetPosition();
        const float fDistanceSq = DistanceSquaredXZ(origin, position);
        if (!(fDistanceSq < fLimit)) continue;
        const CVector3 d = DirectionXZ(origin, position);
        const float fDot = d.x * direction.x + d.y * direction.y + d.z * direction.z;
        if (!(fDot > fCone)) continue;
        // A full list keeps overwriting its last entry.
        const uint32_t ui32Slot = ui32Candidates < kMaxFightEnemies ? ui32Candidates++ : kMaxFightEnemies - 1;
        aCandidates[ui32Slot] = {pObject, d, fDistanceSq};
        // Both comparisons are strict, so on a tie the enemy earlier in the list stays chosen.
        if (a_bNearest ? fDistanceSq < fBestDistance : fDot > fBestScore) {
            i32Best = static_cast<int32_t>(ui32Slot);
            fBestDistance = fDistanceSq;
            fBestScore = fDot;
        }
    }
    if (i32Best < 0) return nullptr;
    CKObject* pBest = aCandidates[i32Best].m_pEnemy;
    // In nearest mode the pick already has the smallest distance, so this pass changes nothing.
    // Otherwise, with the pick at squared distance 64, an enemy at 25 inside the narrow cone
    // replaces it, and after that only one below 25 can.
    if (ui32Candidates > 1) {
        // Taken once from the first pick and not updated on a swap, so successive swaps cannot
        // drift away from the original line.
        const CVector3 bestDirection = aCandidates[i32Best].m_Direction;
        const float fNarrow = hero_combat::HalfConeCosine(static_cast<float>(TuningWord(32)));
        for (uint32_t i = 0; i < ui32Candidates; ++i) {
            const ConeCandidate& c = aCandidates[i];
            if (c.m_pEnemy == pBest || !(c.m_fDistanceSq < fBestDistance)) continue;
            const float fDot = c.m_Direction.x * bestDirection.x + c.m_Direction.z * bestDirection.z;
            if (fDot > fNarrow) {
                pBest = c.m_pEnemy;
                fBestDistance = c.m_fDistanceSq;
            }
        }
    }
    return pBest;
}

// Sets up the stored move. a_pSpeeds packs horizontal speed, vertical speed and acceleration in x,
// y and z; null leaves the current speeds, turn rate and ground projection alone.
void CKHkY6Hero::StartLeap(const CVector3* a_pSpeeds, CKObject* a_pToward, const CVector3* a_pStartDirection,
                           const CVector3* a_pEndDirection, const uint16_t* a_pui16TurnRate) {
    if (a_pSpeeds) {
        m_fSpeed = a_pSpeeds->x;
        m_fVerticalSpeed = a_pSpeeds->y;
        m_StoredMove.m_fAcceleration = a_pSpeeds->z;
        m_StoredMove.m_fTurnRate =
            static_cast<float>(a_pui16TurnRate ? *a_pui16TurnRate : m_Tuning.Word(CKHeroTuning::SPECIAL_TURN_RATE));
        m_StoredMove.m_ui8GroundProjection = 1;
    }
    CVector3 target;
    // A target whose position can be found overrides both direction arguments. If the lookup
    // fails, they are used as if no target had been given.
    if (a_pToward && GetObjectPosition(a_pToward, &target)) {
        const CVector3 d = DirectionXZ(m_Position, target);
        m_StoredMove.m_FacingDirection = d;
        m_StoredMove.m_WantedDirection = d;
        return;
    }
    m_StoredMove.m_FacingDirection = a_pStartDirection ? *a_pStartDirection : m_Facing;
    m_StoredMove.m_WantedDirection = a_pEndDirection ? *a_pEndDirection : m_Facing;
}

CKObject* CKHkY6Hero::GetStrikeTarget(bool a_bCurrent) const {
    if (a_bCurrent) return m_pCurrentTarget ? m_pCurrentTarget : m_pFallbackTarget;
    return m_pGivenTarget ? m_pGivenTarget : m_pDefaultTarget;
}
