#pragma once
// A group of bird zones, finished when none of its zones holds a bird any more; it then
// fires an event list. A module of a level may be tied to a cluster, and the bird-cage
// group that owns the cluster's cages is told when the cluster is done.
#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKIdentifiedObject.h"
#include "game/GameClassIds.h"

class CKY6GameBirdZone;

class CKY6GameBirdCluster : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKY6GameBirdCluster, CKIdentifiedObject)
public:
    static constexpr uint32_t kNoBirdLeftQuery = 1;
    static constexpr uint32_t kBirdsLeftQuery = 4;

    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    int AfterLoad(int) override { return 1; }
    // Kind 7: the zones (a counted reference list), two references, a third reference.
    // Kind 0: the two event lists, the zones the level adds, the bird-cage group.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Query 1: no bird left (predicate); query 4: the birds left (integer).
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    // Clears the global-part bit; the zones start again empty, with room for 8.
    void ResetGlobalPart() override;
    void ResetLevelPart() override { m_ui32LevelZoneCount = 0; }
    // The zones the game file does not define go with the level.
    void DropLevelEntries() override;
    void Clear() override;

    // The birds left (resp. at the start) over the cluster's zones; 0 without zones.
    int32_t SumCounts() const;
    int32_t BirdsInitial() const;
    // Fires the event list when no bird is left.
    void FireIfAllFreed();
    // Every zone: no bird left and every bird's state byte 0.
    void FreeAllBirds();
    bool ListsZone(const CKY6GameBirdZone* a_pZone) const;

    CKObject* m_pFirstRef = nullptr;
    CKObject* m_pSecondRef = nullptr;
    CKArray<CKY6GameBirdZone*, 8> m_Zones;
    uint32_t m_ui32GameZoneCount = 0;
    uint32_t m_ui32LevelZoneCount = 0;
    CKEventList m_OnAllFreed;
    // Read with the level record; nothing here fires it.
    CKEventList m_OnSecond;
    CKObject* m_pThirdRef = nullptr;
    CKObject* m_pCageGroup = nullptr;
};
