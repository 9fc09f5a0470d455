/*
 * Loads a container's sphere and beacon sets from a stream and looks sets up through a byte map.
 * Load drops the old contents, reads the fixed fields and hands over to LoadSets, which takes
 * storage from the beacon service or the heap and lets each set's handler read the records. A
 * refusal marks the stream as failed and Load then releases what was taken. Release relies on
 * m_bOwnsStorage to know which source to give back to.
 */
#include "core/loading/CKBeaconKluster.h"

#include <new>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKBeaconKluster);

namespace {
constexpr int kBeaconRecordRefused = 0x20002;

}  // namespace

CKBeaconKluster::~CKBeaconKluster() { Release(); }

// Answers false so that callers can return it directly. Load answers 1 even after a refusal, so
// the stream's read error is what carries the failure outward. A short read in set 3 gives "K_Err:
// beacon container record: short read in set (3)".
bool CKBeaconKluster::Refuse(CKStream* a_pStream, const char* a_szWhat, uint32_t a_ui32Value) {
    char szText[200];
    FormatBounded(szText, sizeof(szText), "K_Err: beacon container record: %s (%u)", a_szWhat, a_ui32Value);
    RefuseData(kBeaconRecordRefused, szText);
    a_pStream->SetReadError();
    return false;
}

int CKBeaconKluster::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    CKObject* pNext = StreamReadResolvedRef(a_pStream);
    // A reference to an object of another class ends the chain instead of being cast.
    m_pNext = pNext && pNext->IsKindOf(kClassId) ? static_cast<CKBeaconKluster*>(pNext) : nullptr;
    m_vCentre.x = a_pStream->ReadF32();
    m_vCentre.y = a_pStream->ReadF32();
    m_vCentre.z = a_pStream->ReadF32();
    m_fRadius = a_pStream->ReadF32();
    m_ui32Value = a_pStream->ReadU32();
    m_ui16SetCount = a_pStream->ReadU16();
    m_ui16Value = a_pStream->ReadU16();
    if (a_pStream->HasReadError() || !m_ui16SetCount) {
        // GetSet and Release use this count as their bound, so it must not outlive a failed read
        // that left no arrays.
        m_ui16SetCount = 0;
        return 1;
    }
    if (!LoadSets(a_pStream)) Release();
    return 1;
}

bool CKBeaconKluster::LoadSets(CKStream* a_pStream) {
    const uint32_t ui32Count = m_ui16SetCount;
    // Each set takes at least its presence byte, so the count is tested against one byte per set
    // before anything is allocated.
    if (!a_pStream->CheckCount(ui32Count, 1)) return Refuse(a_pStream, "more sets than the stream holds", ui32Count);
    CKSrvBeaconInterface* pService = CKSrvBeaconInterface::GetInstance();
    if (pService) {
        if (!pService->AllocSetRecords(&m_pSets, ui32Count, &m_pKindMap, ui32Count)) {
            // With null pointers, Release asks the service to free nothing for this container.
            m_pSets = nullptr;
            m_pKindMap = nullptr;
            return Refuse(a_pStream, "the sector's beacon arenas cannot hold its sets", ui32Count);
        }
    } else {
        // Set before allocating, so that Release frees the one block if the other could not be
        // had.
        m_bOwnsStorage = 1;
        m_pSets = static_cast<CKBeaconSet*>(MemCalloc(ui32Count, sizeof(CKBeaconSet)));
        m_pKindMap = static_cast<uint8_t*>(MemAlloc(ui32Count));
        if (!m_pSets || !m_pKindMap) return Refuse(a_pStream, "no memory for the sets", ui32Count);
    }
    // All sets get their defaults before the first is read: a refusal midway leaves null data
    // pointers in the later ones for Release to walk over.
    for (uint32_t i = 0; i < ui32Count; ++i) {
        new (&m_pSets[i]) CKBeaconSet();
        m_pKindMap[i] = kNoSet;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        // Without a presence byte of 1 nothing more is stored for this set, and its map entry
        // stays kNoSet.
        if (a_pStream->ReadU8() != 1) continue;
        CKBeaconSet& set = m_pSets[i];
        set.m_ui32Count = a_pStream->ReadU32();
        set.m_ui8RecordSize = a_pStream->ReadU8();
        set.m_ui8BitsPerBeacon = a_pStream->ReadU8();
        set.m_ui8Kind = a_pStream->ReadU8();
        set.m_ui16Sector = a_pStream->ReadU16();
        set.m_ui16Container = a_pStream->ReadU16();
        set.m_ui16KindMapIndex = a_pStream->ReadU16();
        set.m_ui16FirstStateBit = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return Refuse(a_pStream, "short read in set", i);
        // Set 254 is the last the map can name; from 255 on the entry is kNoSet.
        m_pKindMap[i] = static_cast<uint8_t>(i < kNoSet ? i : kNoSet);
        // An empty set stays reachable through the map, but has no handler reference or records in
        // the stream.
        if (set.m_ui32Count == 0) continue;
        CKObject* pHandler = StreamReadResolvedRef(a_pStream);
        a_pStream->Skip(4);
        // Multiplied in 64 bits: 20,000,000 records of 255 bytes are 5,100,000,000, which 32 bits
        // would wrap to 805,032,704 and so pass a smaller size to the check.
        const uint64_t ui64Bytes = static_cast<uint64_t>(set.m_ui32Count) * set.m_ui8RecordSize;
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui64Bytes, 1))
            return Refuse(a_pStream, "beacon records past the end of the stream", set.m_ui32Count);
        if (ui64Bytes) {
            const uint32_t ui32Bytes = static_cast<uint32_t>(ui64Bytes);
            set.m_pData = pService ? pService->AllocBeaconData(ui32Bytes)
                                   : static_cast<uint8_t*>(MemCalloc(1, ui32Bytes));
            if (!set.m_pData) return Refuse(a_pStream, "the sector's beacon data pool cannot hold the records", ui32Bytes);
        }
        CKBeaconTransfer transfer{a_pStream, &set, set.m_ui32Count, {}, set.m_ui8Kind};
        // Must follow the allocation, since the iterator copies the set's data pointer.
        CKBeaconSet::InitIterator(&set, &transfer.m_Iterator);
        // The kind's handler reads the records; when nobody takes them they are passed
        // over, so the rest of the record still lines up.
        if (!pHandler || pHandler->HandleMessage(kReadRecords, &transfer) != 0)
            a_pStream->Skip(static_cast<int32_t>(ui64Bytes));
        if (a_pStream->HasReadError()) return Refuse(a_pStream, "the beacon records of set could not be read", i);
    }
    return true;
}

// If the middle one of three sets was absent, the map is 0, 0xFF, 2: index 1 answers null and
// index 2 the third set.
CKBeaconSet* CKBeaconKluster::GetSet(uint32_t a_ui32KindMapIndex) const {
    if (!m_pSets || !m_pKindMap || a_ui32KindMapIndex >= m_ui16SetCount) return nullptr;
    uint8_t ui8Set = m_pKindMap[a_ui32KindMapIndex];
    return ui8Set != kNoSet && ui8Set < m_ui16SetCount ? &m_pSets[ui8Set] : nullptr;
}

void CKBeaconKluster::Release() {
    if (m_bOwnsStorage) {
        if (m_pSets)
            for (uint32_t i = 0; i < m_ui16SetCount; ++i) MemFree(m_pSets[i].m_pData);
        // Freed after the loop, which still reads the data pointers out of this array.
        MemFree(m_pSets);
        MemFree(m_pKindMap);
    } else if (m_pSets) {
        if (CKSrvBeaconInterface* pService = CKSrvBeaconInterface::GetInstance())
            pService->FreeSectorData(m_ui16SetCount, m_ui16SetCount);
    }
    // Cleared so that a second Release does nothing; the link, sphere and values stay as loaded.
    m_bOwnsStorage = 0;
    m_pSets = nullptr;
    m_pKindMap = nullptr;
    m_ui16SetCount = 0;
}
