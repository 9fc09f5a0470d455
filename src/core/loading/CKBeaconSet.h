#pragma once
// Beacons: small markers of a level (bonus spots, item places) stored per sector in the
// beacon sets of the sector's beacon containers. A set's records are raw bytes; every
// record starts with three signed 16-bit coordinates in tenths of a unit.
#include <cstdint>

class CKStream;

// Names one beacon: sector number, container index in the sector, kind-map index in the
// container (which selects the set) and the beacon's index in the set. All four 0xFFFF
// name no beacon.
struct CKBeaconHandle {
    static constexpr uint16_t kNone = 0xFFFF;
    uint16_t m_ui16Sector = kNone;
    uint16_t m_ui16Container = kNone;
    uint16_t m_ui16KindMapIndex = kNone;
    uint16_t m_ui16Beacon = kNone;

    bool IsNone() const {
        return m_ui16Sector == kNone && m_ui16Container == kNone && m_ui16KindMapIndex == kNone &&
               m_ui16Beacon == kNone;
    }
    void Reset() { *this = CKBeaconHandle{}; }
    // The four words in handle order (a handle as data files store it).
    static CKBeaconHandle FromWords(const uint16_t* a_pWords) {
        return {a_pWords[0], a_pWords[1], a_pWords[2], a_pWords[3]};
    }
    friend bool operator==(const CKBeaconHandle&, const CKBeaconHandle&) = default;
};

// Walks a set's records: the data pointer is the next record, the position the index of
// the last one answered (-1 before the first).
struct CKBeaconIterator {
    uint8_t* m_pData = nullptr;
    uint16_t m_ui16Sector = 0;
    uint16_t m_ui16Container = 0;
    uint16_t m_ui16KindMapIndex = 0;
    int32_t m_i32Position = -1;
};

struct CKBeaconSet;

// What messages 0x1000 (write the records) and 0x1001 (read them) carry to the handler of
// a set's kind.
struct CKBeaconTransfer {
    CKStream* m_pStream;
    CKBeaconSet* m_pSet;
    uint32_t m_ui32Count;
    CKBeaconIterator m_Iterator;
    uint8_t m_ui8Kind;
};

// The beacons of one kind in one container. Its storage comes from the beacon service's
// arenas of the sector; the next link threads the query lists.
struct CKBeaconSet {
    static constexpr uint32_t kUnsorted = 0x7FFFFFFF;

    CKBeaconSet* m_pNext = nullptr;
    uint32_t m_ui32SortKey = kUnsorted;
    uint8_t* m_pData = nullptr;
    uint32_t m_ui32Count = 0;
    uint8_t m_ui8RecordSize = 0;
    uint8_t m_ui8BitsPerBeacon = 0;
    uint8_t m_ui8Kind = 0;
    uint16_t m_ui16Sector = 0;
    uint16_t m_ui16Container = 0;
    uint16_t m_ui16KindMapIndex = 0;
    uint16_t m_ui16FirstStateBit = 0;

    // The iterator stands before the first record of the set.
    static void InitIterator(const CKBeaconSet* a_pSet, CKBeaconIterator* a_pIterator);
    // Steps the iterator: a_ppBeacon gets the record at the data pointer, the handle names
    // it. The caller stops after the set's count.
    static void NextBeacon(const CKBeaconSet* a_pSet, CKBeaconHandle* a_pHandle, CKBeaconIterator* a_pIterator,
                           uint8_t** a_ppBeacon);
    // The record of beacon a_ui32Index; null for no set, no data or an index past the count.
    static uint8_t* GetBeacon(const CKBeaconSet* a_pSet, uint32_t a_ui32Index);
    // The record's position: its three 16-bit coordinates times 0.1.
    static void GetBeaconPosition(const uint8_t* a_pBeacon, float* a_pX, float* a_pY, float* a_pZ);
};

// The name the container code uses for a set.
using BeaconSet = CKBeaconSet;
