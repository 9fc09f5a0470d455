#include "game/structure/GameManagerAccess.h"

#include "core/objects/CKYellowPages.h"
#include "game/manager/CKY6GameManager.h"

namespace y6game {

namespace {
CKY6GameManager* GameManager() {
    CKGameManagerInterface* pManager = CKYellowPages::GetGameManager();
    return pManager && pManager->IsKindOf(CKY6GameManager::kClassId) ? static_cast<CKY6GameManager*>(pManager) : nullptr;
}
}  // namespace

SkillLimits GetSkillLimits() {
    SkillLimits limits;
    if (const CKY6GameManager* pManager = GameManager()) {
        limits.m_ui8MaxSkillA = pManager->m_ui8MaxSkillA;
        limits.m_ui8MaxSkillB = pManager->m_ui8MaxSkillB;
        limits.m_bEventMode = (pManager->m_ui32Flags2 & CKY6GameManager::FLAG2_CONTEST_MODE) != 0;
    }
    return limits;
}

CKY6Player* GetCurrentPlayer() {
    const CKY6GameManager* pManager = GameManager();
    return pManager ? pManager->m_pCurrentPlayer : nullptr;
}

// The game structure of this game does not record a cluster yet: nothing is taken.
void GetClusterRecord(int32_t*, uint8_t*) {}

}  // namespace y6game
