#pragma once
// The game's level of the game structure: besides the engine's lists, its pick-up items
// (three lists, by the bonus kind that takes them) and its bird zones. The game file
// gives the lasting entries, the level file appends those that live with the level.
#include "core/loading/CKBeaconSet.h"
#include "core/structure/CKGameLevel.h"
#include "game/GameClassIds.h"

class CKY6GameBirdZone;
class CKY6GamePickUpItem;
class CUniqueId;

class CKY6GameLevel : public CKGameLevel {
    K_DECLARE_CLASS(CKY6GameLevel, CKGameLevel)
public:
    ~CKY6GameLevel() override;

    int Notify(int a_iCode) override;
    // After the engine's records, kind 7 and kind 0 alike: the bird zones, then item
    // lists 1, 2 and 3 (kind 7 sets their lasting part, kind 0 appends the level's).
    int Load(CKStream* a_pStream, int a_iKind) override;
    void ResetGlobalPart() override;
    void ResetLevelPart() override;
    void DropLevelEntries() override;
    void Clear() override;
    void ApplyProgress() override;
    // Also leaves no bird in any zone.
    void CompleteAll() override;

    // The last item of the list standing on the beacon, or null.
    CKY6GamePickUpItem* FindItem1(const CKBeaconHandle& a_Beacon) const;
    CKY6GamePickUpItem* FindItem2(const CKBeaconHandle& a_Beacon) const;
    CKY6GamePickUpItem* FindItem3(const CKBeaconHandle& a_Beacon) const;
    // Takes the item standing on the beacon, when there is one.
    void TakeItem1(const CKBeaconHandle& a_Beacon);
    void TakeItem2(const CKBeaconHandle& a_Beacon);
    void TakeItem3(const CKBeaconHandle& a_Beacon);
    // The last bird zone with that identifier, or null.
    CKY6GameBirdZone* FindEntry(const CUniqueId& a_Id) const;

    CKArray<CKY6GamePickUpItem*, 8> m_ItemList1;
    CKArray<CKY6GamePickUpItem*, 8> m_ItemList2;
    CKArray<CKY6GamePickUpItem*, 8> m_ItemList3;
    CKArray<CKY6GameBirdZone*, 8> m_BirdZones;
    // Per list, the entries of the game file and those the level file appended.
    uint32_t m_ui32GameItem1Count = 0, m_ui32LevelItem1Count = 0;
    uint32_t m_ui32GameItem2Count = 0, m_ui32LevelItem2Count = 0;
    uint32_t m_ui32GameItem3Count = 0, m_ui32LevelItem3Count = 0;
    uint32_t m_ui32GameZoneCount = 0, m_ui32LevelZoneCount = 0;
};
