#pragma once
// The game's bonus service: takes free bonuses from the game manager's bonus group and
// throws them along the arcs the distribution computed, or hands them to a collector.
#include "gameplay/bonus/CKSrvBonusBase.h"

class CKSrvBonus : public CKSrvBonusBase {
    K_DECLARE_CLASS(CKSrvBonus, CKSrvBonusBase)
public:
    static constexpr int32_t kOrder = 60;

    CKSrvBonus();

    void SpawnCollectedBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pVelocity,
                             CKHookRoot* a_pCollector, bool a_bPlaySound) override;
    void SpawnBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pThrow,
                    bool a_bPlaySound) override;
};
