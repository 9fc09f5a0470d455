#pragma once
// The root group of a level's managers; the level's weather centre is one of its members.
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKGrpLevelManager : public CKGroup {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpLevelManager;
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;
    static constexpr uint32_t kClassId = kIdentity.Id();

    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::LevelManagerKind.Id() ||
               a_ui32ClassId == class_ids::GroupFamily.Id() || CKGroup::IsKindOf(a_ui32ClassId);
    }
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }

    bool IsRoot() const override { return true; }
    // Registers the group for the save passes, then notifies the sub-groups and members.
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override { return LoadFields(a_pStream, a_iKind); }

    // The first member that is the weather centre (class 14978), or null.
    CKObject* FindWeatherCenter();
};
