#pragma once
// What the three pick-up items of the game structure share: an item stands on one beacon
// of a level and remembers whether it has been taken. The taken bit is written into the
// beacon service's state bits of the loaded level, so that a taken item stays taken when
// its level is entered again. The classes differ only in their identities; the data
// decides which item list holds which class.
#include "core/loading/CKBeaconSet.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKIdentifiedObject.h"

class CKY6GamePickUpItem : public CKGameLevelItem {
public:
    static constexpr uint32_t kTakenQuery = 20;

    // Not consumed, whatever the message.
    int HandleMessage(uint16_t, void*) override { return 1; }
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    int AfterLoad(int) override { return 1; }
    // The link's record; a level record adds the beacon (four 16-bit words) and the
    // event list fired when the item is taken.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Restart(int) override { SetDoneBit(false); }
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetGlobalPart() override;
    void ResetLevelPart() override { m_Beacon.Reset(); }
    void DropLevelEntries() override { m_Beacon.Reset(); }
    void Clear() override { CKIdentifiedObject::Clear(); }
    // Writes the taken bit into the beacon's state bit; nothing when the item has no
    // beacon or the beacon names no state bit in the loaded level.
    void ApplyProgress() override;

    // Whether an object is one of the three item classes.
    static bool IsPickUpItem(const CKObject* a_pObject);
    // Appends a counted reference list of items, as the game structure's lists read them;
    // answers the number read. A count the stream cannot hold, or an entry that names
    // nothing or no item, refuses the record (the entries read so far stay).
    static uint32_t ReadList(CKStream* a_pStream, CKArray<CKY6GamePickUpItem*, 8>& a_List, const char* a_szRecord);
    // Item lists 1, 2 and 3 one after the other, each count stored in its counter; stops
    // at the first refused list.
    static void ReadLists(CKStream* a_pStream, CKArray<CKY6GamePickUpItem*, 8>* const (&a_apLists)[3],
                          uint32_t* const (&a_apCounts)[3], const char* a_szRecord);
    // The last item of the list that stands on the beacon, or null.
    static CKY6GamePickUpItem* FindOnBeacon(const CKArray<CKY6GamePickUpItem*, 8>& a_List,
                                            const CKBeaconHandle& a_Beacon);

    // Sets the taken bit and fires the item's event list.
    void Take();
    bool IsTaken() const { return IsDoneBitSet(); }

    CKBeaconHandle m_Beacon;
    CKEventList m_OnTaken;
};
