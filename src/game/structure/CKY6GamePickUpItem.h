#pragma once
// What the three pick-up items of the game structure share: an item stands on one beacon
// of a level and remembers whether it has been taken. The taken bit is written into the
// beacon service's state bits of the loaded level, so that a taken item stays taken when
// its level is entered again. The classes differ only in their identities; the data
// decides which item list holds which class.
#include "core/loading/CKBeaconSet.h"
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
    void Reset() override;
    void SetupForLevel() override { m_Beacon.Reset(); }
    void RemoveLevelEntries() override { m_Beacon.Reset(); }
    void Clear() override { CKIdentifiedObject::Clear(); }
    // Writes the taken bit into the beacon's state bit; nothing when the item has no
    // beacon or the beacon names no state bit in the loaded level.
    void ApplyProgress() override;

    // Sets the taken bit and fires the item's event list.
    void Take();
    bool IsTaken() const { return IsDoneBitSet(); }

    CKBeaconHandle m_Beacon;
    CKEventList m_OnTaken;
};
