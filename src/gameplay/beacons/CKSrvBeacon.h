#pragma once
// The beacon service: the table of beacon kinds, per-sector arenas for the beacon sets
// and their records, per-sector state bits of the beacons (kept across unloading and in
// the saved game for the kinds that ask for it), the set queries by kind, and the
// messages to each kind's handler when sectors come and go.
#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/loading/CKBeaconSet.h"
#include "gameplay/GameplayClassIds.h"

class CKBeaconKluster;
struct CVector3;

// One beacon kind of the level record.
struct CKBeaconKindEntry {
    static constexpr uint8_t kNoSets = 0xFF;
    uint8_t m_aui8Bytes01[2] = {0, 0};
    uint8_t m_ui8KindMapIndex = kNoSets;
    uint8_t m_ui8Kind = 0;
    uint8_t m_ui8KeepStates = 0;
    uint8_t m_ui8Byte5 = 0;
    CKObject* m_pHandler = nullptr;
};

// The beacon memory and state bits of one sector.
struct CKBeaconSectorRecord {
    CKBeaconKluster** m_ppContainers = nullptr;
    uint32_t m_ui32ContainerCount = 0;
    CKBeaconSet* m_pSetArena = nullptr;
    uint32_t m_ui32SetCursor = 0;
    uint8_t* m_pDataPool = nullptr;
    uint32_t m_ui32DataCursor = 0;
    uint8_t* m_pMapPool = nullptr;
    uint32_t m_ui32MapCursor = 0;
    uint32_t m_ui32SetCount = 0;
    uint32_t m_ui32MapPoolSize = 0;
    uint32_t m_ui32DataPoolSize = 0;
    uint8_t* m_pStateBits = nullptr;
    uint32_t m_ui32StateBitCount = 0;
    uint8_t* m_pSavedBits = nullptr;
    uint32_t m_ui32SavedBitCount = 0;
};

class CKSrvBeacon : public CKSrvBeaconInterface {
    K_DECLARE_CLASS(CKSrvBeacon, CKService)
public:
    static constexpr int32_t kOrder = 190;
    // Query flags.
    static constexpr uint32_t kInViewOnly = 0x1;
    static constexpr uint32_t kSortByDistance = 0x2;
    static constexpr uint32_t kCollectRejected = 0x4;
    static constexpr uint32_t kSortRejected = 0x8;
    // Messages: records written (saved game) and read (containers), then the sector
    // messages to the kinds' handlers.
    static constexpr uint16_t kWriteRecords = 0x1000;
    static constexpr uint16_t kReadRecords = 0x1001;
    static constexpr uint16_t kSectorFresh = 0x1002;
    static constexpr uint16_t kSectorReturn = 0x1003;
    static constexpr uint16_t kSectorLeft = 0x1004;
    // Level sector flag bits that the service reads.
    static constexpr uint16_t kKeepStatesBit = 0x1;
    static constexpr uint16_t kRestoreBit = 0x2;
    static constexpr uint16_t kNotifyBit = 0x4;
    // The largest arena a sector may ask for, in bytes (set, map and data arenas each).
    static constexpr uint64_t kMaxArenaBytes = 64u << 20;

    CKSrvBeacon();
    ~CKSrvBeacon() override;
    // The directory's beacon service, null when there is none.
    static CKSrvBeacon* GetService();

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Kind 0 is the level record; kind 4 the saved game's kept bits (per sector a flag
    // byte, and after a flag of 1 a bit count and the bits). A refused kind-4 record drops
    // the kept bits of every sector, as StopRunning does, so nothing half-read stays.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    bool IsOwnedByLevel() const override { return false; }
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    int Init() override { return 1; }
    int Shutdown() override { return 1; }

    // ---- queries
    // The sets of a kind in one sector, linked through their next fields (each call
    // relinks them): the containers in reverse list order. Null for an unknown kind, a
    // kind without sets or a sector without containers.
    CKBeaconSet* GetSectorSets(uint8_t a_ui8Kind, int32_t a_i32Sector);
    // The sets of a kind in the active sectors, filtered and sorted by the flags (1 in
    // view only, 2 sort by distance, 4 collect the out-of-view sets in *a_ppRejected, 8 sort
    // those too). Distances are measured from a_pPoint, or from the camera service's
    // reference point when null.
    CKBeaconSet* QuerySets(uint8_t a_ui8Kind, uint32_t a_ui32Flags, CKBeaconSet** a_ppRejected,
                           const CVector3* a_pPoint);
    // Unlinks and answers the head of a set list; null when it is empty.
    static CKBeaconSet* PopSet(CKBeaconSet** a_ppList);

    // The beacon records of a transfer (messages 0x1000 and 0x1001), eight bytes a
    // beacon, for the service and the set owners that answer them. False, the stream
    // marked (reading: refused as a_szWhat), when the set's records cannot hold them.
    static bool CheckTransfer(CKBeaconTransfer* a_pTransfer, bool a_bRead, const char* a_szWhat);
    // Read as one block from the iterator's next record on, written eight bytes a beacon.
    static void TransferWhole(CKBeaconTransfer* a_pTransfer, bool a_bRead, const char* a_szWhat);
    // Six bytes then two, beacon after beacon, either way.
    static void TransferSplit(CKBeaconTransfer* a_pTransfer, bool a_bRead);
    bool GetBeacon(const CKBeaconHandle* a_pHandle, CKBeaconSectorRecord** a_ppSector,
                   CKBeaconSet** a_ppSet) override;
    // The record of the beacon a handle names; null when it names none.
    uint8_t* GetBeaconRecord(const CKBeaconHandle& a_Handle);

    // ---- state bits of a beacon
    // Bit a_ui32Bit (below the set's bits per beacon) of a beacon, by handle or by set and
    // index in the set. False for anything that names no state bit.
    bool GetStateBit(const CKBeaconHandle& a_Handle, uint32_t a_ui32Bit);
    bool GetStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit);
    // Writes it; answers false (and writes nothing) when it names no state bit.
    bool SetStateBit(const CKBeaconHandle& a_Handle, uint32_t a_ui32Bit, bool a_bValue);
    bool SetStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit, bool a_bValue);
    // All the state bits of a beacon, bit 0 first (0 when it names none).
    uint32_t GetStateBits(const CKBeaconHandle& a_Handle);

    // ---- arenas of the sector being loaded (see CKSrvBeaconInterface)
    bool AllocSetRecords(CKBeaconSet** a_ppSets, uint32_t a_ui32Count, uint8_t** a_ppMap,
                         uint32_t a_ui32MapBytes) override;
    uint8_t* AllocBeaconData(uint32_t a_ui32Bytes) override;
    void FreeSectorData(uint32_t a_ui32Count, uint32_t a_ui32MapBytes) override;

    // ---- kept states
    void SaveSectorStates(int32_t a_i32Sector);
    void RestoreSectorStates(int32_t a_i32Sector);

    CKBeaconSectorRecord* GetSectorRecord(int32_t a_i32Sector);
    const CKBeaconKindEntry* FindKind(uint8_t a_ui8Kind) const;
    uint8_t GetCurrentKind() const { return m_ui8CurrentKind; }

    CKBeaconKindEntry* m_pKinds = nullptr;
    uint32_t m_ui32KindCount = 0;
    CKBeaconSectorRecord* m_pSectors = nullptr;
    uint32_t m_ui32SectorCount = 0;
    uint8_t m_ui8Cursor = 0;
    uint8_t m_ui8CurrentKind = 0xFF;
    uint8_t m_ui8CycleLength = 0;

private:
    int LoadLevelRecord(CKStream* a_pStream);
    int LoadSavedStates(CKStream* a_pStream);
    void SaveSavedStates(CKStream* a_pStream);
    void FreeArenas(CKBeaconSectorRecord* a_pRecord);
    void FreeSectorRecords();
    // Sends a_ui16Message with (kind x 256 + sector) to the handler of every kind.
    void SendToHandlers(uint16_t a_ui16Message, int32_t a_i32Sector);
    // The bit of a beacon in its sector's state array; false when out of range.
    bool LocateStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit,
                        CKBeaconSectorRecord** a_ppRecord, uint32_t* a_pui32Bit);
    const CKBeaconSet* SetOf(const CKBeaconHandle& a_Handle);
    // Walks the kept bits of a sector: a_Fn(state bit index) in packed order; answers the
    // number walked.
    template <class Fn>
    uint32_t ForEachKeptBit(int32_t a_i32Sector, Fn a_Fn);
};
