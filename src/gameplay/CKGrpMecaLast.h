#pragma once
// A plain group updated after every other group: it has the lowest group priority.
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKGrpMecaLast : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpMecaLast)
public:
    static constexpr uint32_t kPriority = 0x80000009;

    CKGrpMecaLast() { m_ui32Priority = kPriority; }
    int Notify(int a_iCode) override { return NotifyMembers(a_iCode); }
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
};
