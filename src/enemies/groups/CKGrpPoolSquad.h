#pragma once
// A pool squad: the sleeping enemies of one pool of a fight zone, and the parameter
// components that enemies taken from it receive (the zone's pool entry names one by index).
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKY6EnemyCpnt;

class CKGrpPoolSquad : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpPoolSquad)
public:
    // Far more components than any pool gives, low enough that a damaged record cannot
    // ask for an unbounded array.
    static constexpr uint32_t kMaxCpnts = 1024;

    ~CKGrpPoolSquad() override;

    // The members, and except for the saving passes 4 to 6 the saving manager and every
    // component.
    int Notify(int a_iCode) override;
    // The group record, then (but for the saving passes 4 to 6) the components and a byte.
    // A component that is not an enemy's parameter component refuses the record, and
    // nothing of it is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }
    // Enemy hooks only.
    bool CanAccept(CKObject* a_pMember) override;

    // The component of the index, null outside.
    CKY6EnemyCpnt* GetCpnt(uint32_t a_ui32Index) const {
        return a_ui32Index < m_Cpnts.Count() ? m_Cpnts[a_ui32Index] : nullptr;
    }

    CKArray<CKY6EnemyCpnt*, 5> m_Cpnts;
    uint8_t m_ui8Unused = 0;  // loaded, read by nobody
};
