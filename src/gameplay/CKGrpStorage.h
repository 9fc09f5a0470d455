#pragma once
// A container of members, with no behaviour of its own: its bundle gives the members
// their phases and updates.
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKGrpStorage : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpStorage)
public:
    int Notify(int a_iCode) override { return NotifyMembers(a_iCode); }
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }
};
