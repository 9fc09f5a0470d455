#include "gameplay/bonus/CKSrvBonus.h"

#include "core/objects/CKClassRegistry.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKHkBasicBonus.h"

K_REGISTER_CLASS(CKSrvBonus);

namespace {

// A free bonus of the kind, launched at the position; null without a bonus group, a pool
// of the kind with a free bonus, or when what comes back is not a basic bonus.
CKHkBasicBonus* TakeBasicBonus(int32_t a_i32Kind, const CVector3* a_pPosition, bool a_bPlaySound) {
    CKGrpBonus* pGroup = GetBonusGroup();
    CKHkBonusBase* pBonus = pGroup ? pGroup->TakeBonus(a_i32Kind, a_pPosition, a_bPlaySound) : nullptr;
    return pBonus && pBonus->IsKindOf(CKHkBasicBonus::kClassId) ? static_cast<CKHkBasicBonus*>(pBonus) : nullptr;
}

}  // namespace

CKSrvBonus::CKSrvBonus() { m_i32Order = kOrder; }

void CKSrvBonus::SpawnCollectedBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pVelocity,
                                     CKHookRoot* a_pCollector, bool a_bPlaySound) {
    if (CKHkBasicBonus* pBonus = TakeBasicBonus(a_i32Kind, a_pPosition, a_bPlaySound))
        pBonus->SetCollected(a_pVelocity, a_pCollector);
}

void CKSrvBonus::SpawnBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pThrow,
                            bool a_bPlaySound) {
    if (CKHkBasicBonus* pBonus = TakeBasicBonus(a_i32Kind, a_pPosition, a_bPlaySound)) pBonus->Throw(a_pThrow, nullptr);
}
