#pragma once
// The game's structure: besides the engine's levels and states, the bird clusters, every
// pick-up item of the levels (three lists) and the spawn points whose reaching the
// profile keeps. The game file gives the lasting entries; a level file appends those
// that live with it, and they go again when the level is released.
#include "core/structure/CKGameStructure.h"
#include "game/GameClassIds.h"

class CKY6GameBirdCluster;
class CKY6GameBirdZone;
class CKY6GamePickUpItem;
class CKY6GameSpawnPoint;

class CKY6GameStructure : public CKGameStructure {
    K_DECLARE_CLASS(CKY6GameStructure, CKGameStructure)
public:
    ~CKY6GameStructure() override;

    void PreUnload() override;
    void Release() override;
    int Notify(int a_iCode) override;
    // After the engine's record. Kind 1: the clusters, item lists 1 to 3 and the flagged
    // spawn points. Kind 0: clusters and items the level appends.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void ApplyCurrentLevelProgress() override;
    // Reaching a flagged spawn point is kept in the profile while the game may save.
    void SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint) override;

    // True, with its index in the list, when the spawn point is one of the flagged list.
    bool FindFlaggedSpawnPoint(const CKGameSpawnPoint* a_pSpawnPoint, uint32_t* a_pui32Index) const;
    // The spawn point's byte in the profile's spawn flags: its place among the flagged
    // entries of the list. False for a spawn point that is not flagged or not listed.
    bool FindSpawnFlag(const CKGameSpawnPoint* a_pSpawnPoint, uint32_t* a_pui32Flag) const;
    // Sets the current profile's spawn flag of a flagged spawn point.
    void MarkSpawnPointReached(CKGameSpawnPoint* a_pSpawnPoint);
    // The clusters, or those whose global-part bit equals the filter.
    uint32_t CountEntries(const uint8_t* a_pFilter) const;
    // The last cluster that lists the zone, or null.
    CKY6GameBirdCluster* FindClusterOfZone(const CKY6GameBirdZone* a_pZone) const;
    // The cluster's index in the list, searched from the last; -1 when absent.
    int32_t FindClusterIndex(const CKY6GameBirdCluster* a_pCluster) const;
    void ResetCurrent();

    CKArray<CKY6GamePickUpItem*, 8> m_ItemList1;
    CKArray<CKY6GamePickUpItem*, 8> m_ItemList2;
    CKArray<CKY6GamePickUpItem*, 8> m_ItemList3;
    CKArray<CKY6GameSpawnPoint*, 8> m_FlaggedSpawnPoints;
    CKArray<CKY6GameBirdCluster*, 8> m_BirdClusters;
    int32_t m_i32ClusterIndex = -1;
    uint8_t m_ui8ClusterByte = 0;
    // Per list, the entries of the game file and those the level file appended.
    uint32_t m_ui32GameItem1Count = 0, m_ui32LevelItem1Count = 0;
    uint32_t m_ui32GameItem2Count = 0, m_ui32LevelItem2Count = 0;
    uint32_t m_ui32GameItem3Count = 0, m_ui32LevelItem3Count = 0;
    uint32_t m_ui32GameClusterCount = 0, m_ui32LevelClusterCount = 0;
};
