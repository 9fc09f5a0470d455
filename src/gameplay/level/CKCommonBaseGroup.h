#pragma once
// A plain container group of a level: no fields and no behaviour of its own.
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKCommonBaseGroup : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKCommonBaseGroup)
public:
    // The class index of the group it is placed under: the root group.
    static constexpr uint32_t kParentGroupIndex = 1;

    int Notify(int a_iCode) override { return NotifyMembers(a_iCode); }
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
};
