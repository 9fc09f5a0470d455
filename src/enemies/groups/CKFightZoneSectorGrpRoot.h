#pragma once
// The fight zones of one sector (its sub-groups): they come into play and leave it with
// the sector.
#include <cstdint>

#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKFightZoneSectorGrpRoot : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKFightZoneSectorGrpRoot)
public:
    // With the enemy group, before the zones it holds.
    static constexpr uint32_t kEntityPriority = 0x80000015;

    CKFightZoneSectorGrpRoot();

    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // Kind 0: the group record; a bad one is refused and nothing of it kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Every running zone stops; unless the root is inactive every zone is switched on.
    void PlaceFromState() override;
    // Every zone switched on (off) in the life service.
    void OnActivate() override;
    void OnDeactivate() override;
    // Every zone enabled (disabled) through the core manager.
    void RegisterMembers();
    void UnregisterMembers();
};
