#pragma once
// The game's own game state: besides the engine state's spawn point and four lists, how
// many birds each bird zone still holds and the state of each bird, whether each pick-up
// item of three lists was taken, and what reaching the state earns the player.
#include "core/memory/CKArray.h"
#include "core/structure/CKGameState.h"
#include "game/GameClassIds.h"

class CKGameLevelItem;
class CKY6GameBirdZone;

// What a state grants to the profile: two skill candidates, an upgrade level, and bits to
// add to the profile's open events, sets B, C and D, and shop articles offered.
struct CKY6RewardRecord {
    uint8_t m_ui8SkillA = 0;
    uint8_t m_ui8SkillB = 0;
    uint8_t m_ui8Upgrade = 0;
    uint16_t m_aui16Sets[5] = {};
};

class CKY6GameState : public CKGameState {
    K_DECLARE_CLASS(CKY6GameState, CKGameState)
public:
    static constexpr uint32_t kEntryStep = 8;
    static constexpr uint32_t kBirdStep = 4;
    static constexpr uint32_t kItemListCount = 3;

    struct ZoneEntry {
        CKY6GameBirdZone* m_pZone;
        // Birds the zone still holds.
        int32_t m_i32Count;
        // One state byte per bird; empty until captured or loaded.
        uint8_t* m_pStates;
        uint32_t m_ui32Capacity;
        uint32_t m_ui32StateCount;
    };
    struct ItemEntry {
        CKGameLevelItem* m_pItem;
        // 1: taken.
        uint8_t m_ui8State;
    };

    CKY6GameState() = default;
    ~CKY6GameState() override;

    // Kind 5: after the base's part, each zone's count and bird states, then the item
    // states of the three lists.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kinds 7 (definition), 0 (entries a level adds) and 5 (the saved image). A damaged
    // image is refused whole: the state keeps every byte, the base's part included.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kinds 1 and 7: every zone entry starts from its zone's starting birds.
    int AfterLoad(int a_iKind) override;
    void ResetGlobalPart() override;
    void Clear() override;
    void Apply() override;
    void GrantRewards() override;
    void Capture() override;
    void CopyFrom(const CKGameState* a_pOther) override;
    // Removing a level from list 1 also removes the zones and items that belong to it.
    void RemoveEntry(uint32_t a_ui32List, uint32_t a_ui32Index) override;

    // The zone and item part of Apply.
    virtual void ApplyOwnLists();
    // Puts the zones back to their starting birds and clears the items' taken bits (on
    // the objects, not in the entries).
    virtual void ResetOwnLists();
    // Zone, count and bird states of each entry, position by position.
    virtual void CopyZoneEntries(const CKY6GameState* a_pOther);

    // Indices searched from the last entry; -1 when absent.
    int32_t FindZoneEntry(const CKY6GameBirdZone* a_pZone) const;
    int32_t FindItemEntry1(const CKGameLevelItem* a_pItem) const { return FindItemEntry(1, a_pItem); }
    int32_t FindItemEntry2(const CKGameLevelItem* a_pItem) const { return FindItemEntry(2, a_pItem); }
    int32_t FindItemEntry3(const CKGameLevelItem* a_pItem) const { return FindItemEntry(3, a_pItem); }
    int32_t FindItemEntry(uint32_t a_ui32List, const CKGameLevelItem* a_pItem) const;
    // Appended entries; the index, or -1 when the heap refuses.
    int32_t AddZone(CKY6GameBirdZone* a_pZone);
    int32_t AddItem1(CKGameLevelItem* a_pItem) { return AddItem(1, a_pItem); }
    int32_t AddItem2(CKGameLevelItem* a_pItem) { return AddItem(2, a_pItem); }
    int32_t AddItem3(CKGameLevelItem* a_pItem) { return AddItem(3, a_pItem); }
    int32_t AddItem(uint32_t a_ui32List, CKGameLevelItem* a_pItem);
    // The starting birds of every tracked zone.
    int32_t TotalBirds() const;
    void SetZoneCount(const CKY6GameBirdZone* a_pZone, int32_t a_i32Count);

    // Item lists 1 to 3.
    CKArray<ItemEntry, kEntryStep>& ItemList(uint32_t a_ui32List) { return *m_apItemLists[a_ui32List - 1]; }
    const CKArray<ItemEntry, kEntryStep>& ItemList(uint32_t a_ui32List) const { return *m_apItemLists[a_ui32List - 1]; }

    CKArray<ZoneEntry, kEntryStep> m_ZoneEntries;
    CKArray<ItemEntry, kEntryStep> m_ItemEntries1;
    CKArray<ItemEntry, kEntryStep> m_ItemEntries2;
    CKArray<ItemEntry, kEntryStep> m_ItemEntries3;
    CKY6RewardRecord m_Reward;

private:
    CKArray<ItemEntry, kEntryStep>* const m_apItemLists[kItemListCount] = {&m_ItemEntries1, &m_ItemEntries2,
                                                                           &m_ItemEntries3};

    void FreeZoneStates();
    void RemoveZoneEntry(uint32_t a_ui32Index);
    // Null when the record holds together, else what is wrong with it.
    const char* LoadDefinition(CKStream* a_pStream);
    const char* LoadLevelPart(CKStream* a_pStream);
    bool LoadImage(CKStream* a_pStream);
    // The bytes of the kind-5 image that follow the base's part.
    uint64_t OwnImageBytes() const;
};
