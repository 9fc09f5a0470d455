/*
 * Passes phases, frames, freezing and requests for bonuses from the bonus group to its child
 * pools. Nearly all of it runs on NextPool, which walks the child list and skips children that are
 * not pools. The group keeps no bonus lists itself; each pool manages its own.
 */
#include "gameplay/bonus/CKGrpBonus.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBonusBase.h"

K_REGISTER_CLASS(CKGrpBonus);

CKGrpBonus* GetBonusGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetBonusGroup() : nullptr;
    // The kind is checked before the cast because the game manager hands out a plain object.
    return pGroup && pGroup->IsKindOf(CKGrpBonus::kClassId) ? static_cast<CKGrpBonus*>(pGroup) : nullptr;
}

CKGrpBonusPool* CKGrpBonus::NextPool(CKGrpBonusPool* a_pPrevious) const {
    // The child list comes from a level file: one that loops gives no pools.
    if (!a_pPrevious && ChainLoops(m_pSubGroups)) return nullptr;
    // The loop check runs only at the start of a walk, so a caller must begin with null and pass
    // back the pool it was just given.
    CKEntity* p = a_pPrevious ? a_pPrevious->m_pNextInGroup : m_pSubGroups;
    while (p && !p->IsKindOf(CKGrpBonusPool::kClassId)) p = p->m_pNextInGroup;
    return static_cast<CKGrpBonusPool*>(p);
}

bool CKGrpBonus::CanAccept(CKObject* a_pMember) { return a_pMember && a_pMember->IsKindOf(CKHkBonusBase::kClassId); }

int CKGrpBonus::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kMsgFreeze || a_ui16Message == kMsgThaw) {
        SetFrozen(a_ui16Message == kMsgFreeze);
        return 0;
    }
    return 1;
}

int CKGrpBonus::Notify(int a_iCode) {
    // Codes 4 to 6 reach the members without registering the group with the saving manager.
    if (a_iCode < 4 || a_iCode > 6) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    }
    return NotifyMembers(a_iCode);
}

void CKGrpBonus::ResetToInitial() {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) p->ResetPool();
}

void CKGrpBonus::PlaceFromState() {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) p->RestartPool();
}

void CKGrpBonus::StopRunning() {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) p->StopPool();
}

void CKGrpBonus::Update(CKTimer* a_pFrame) {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) p->UpdatePool(a_pFrame);
}

CKHkBonusBase* CKGrpBonus::TakeBonus(int32_t a_i32Kind, const CVector3* a_pPosition, bool a_bPlaySound) {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) {
        if (p->IsDisabled() || p->m_i32BonusKind != a_i32Kind) continue;
        // The search ends at the first match even if that pool is empty; a second pool of the same
        // kind is not tried.
        return p->TakeBonus(a_pPosition, a_bPlaySound);
    }
    return nullptr;
}

void CKGrpBonus::SetFrozen(bool a_bOn) {
    for (CKGrpBonusPool* p = NextPool(nullptr); p; p = NextPool(p)) p->SetFrozen(a_bOn);
}
