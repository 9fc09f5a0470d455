#pragma once
// The bonus group the game manager holds: the parent of every bonus pool. It hands out a
// free bonus of a kind, freezes the pools' free bonuses, and passes the phases and the
// frame on to each pool.
#include <cstdint>

#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKGrpBonusPool;
class CKHkBonusBase;
struct CVector3;

class CKGrpBonus : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpBonus)
public:
    static constexpr uint16_t kMsgFreeze = 0xE00;
    static constexpr uint16_t kMsgThaw = 0xE01;
    // The class index of the parent group (the root group).
    static constexpr uint32_t kParentClassIndex = 1;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    bool CanAccept(CKObject* a_pMember) override;

    // A free bonus of the kind from the first enabled pool of that kind, launched at the
    // position; null when that pool has none free or no enabled pool has the kind.
    CKHkBonusBase* TakeBonus(int32_t a_i32Kind, const CVector3* a_pPosition, bool a_bPlaySound);
    void SetFrozen(bool a_bOn);
    // The child pool after a_pPrevious (the first for null); null at the end.
    CKGrpBonusPool* NextPool(CKGrpBonusPool* a_pPrevious) const;
};

// The game manager's bonus group, or null.
CKGrpBonus* GetBonusGroup();
