/*
 * Copies single values out of the game manager for callers that should not depend on its class.
 * The manager is looked up anew at every call and nothing is cached, so a result holds only for
 * the moment it was asked for.
 */
#include "game/structure/GameManagerAccess.h"

#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameStructure.h"

namespace y6game {

SkillLimits GetSkillLimits() {
    SkillLimits limits;
    if (const CKY6GameManager* pManager = CKY6GameManager::Get()) {
        limits.m_ui8MaxSkillA = pManager->m_ui8MaxSkillA;
        limits.m_ui8MaxSkillB = pManager->m_ui8MaxSkillB;
        limits.m_bEventMode = (pManager->m_ui32Flags2 & CKY6GameManager::FLAG2_CONTEST_MODE) != 0;
    }
    return limits;
}

CKY6Player* GetCurrentPlayer() {
    const CKY6GameManager* pManager = CKY6GameManager::Get();
    return pManager ? pManager->m_pCurrentPlayer : nullptr;
}

void GetClusterRecord(int32_t* a_pi32Index, uint8_t* a_pui8Byte) {
    const CKY6GameManager* pManager = CKY6GameManager::Get();
    CKGameStructure* pStructure = pManager ? pManager->m_pGameStructure : nullptr;
    // The kind test has to precede the static_cast, which checks nothing itself. Callers set both
    // outputs beforehand, since this return leaves them unwritten.
    if (!pStructure || !pStructure->IsKindOf(CKY6GameStructure::kClassId)) return;
    const auto* pGame = static_cast<const CKY6GameStructure*>(pStructure);
    *a_pi32Index = pGame->m_i32ClusterIndex;
    *a_pui8Byte = pGame->m_ui8ClusterByte;
}

}  // namespace y6game
