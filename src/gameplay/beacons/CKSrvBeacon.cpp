/*
 * Keeps the beacon data of each sector: its containers, its live state bits and the arenas that
 * its sets, maps and beacon records are cut from. The level record fills the kind table and the
 * sector records; while a sector loads, its containers draw on the arenas, and they give their
 * share back when it unloads. Queries collect the sets of one kind into lists linked through the
 * sets themselves, so a new query on a kind breaks an older list. State bits are copied into a
 * packed saved form when a sector is left, copied back when it returns, and written to saved games
 * in that form.
 */
#include "gameplay/beacons/CKSrvBeacon.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKBeaconKluster.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

K_REGISTER_CLASS(CKSrvBeacon);

namespace {
// Smallest stream sizes of the two record types, used to test a count against what is left before
// memory is asked for: six bytes and a reference for a kind, five 32-bit numbers for a sector
// without bits or containers.
constexpr uint32_t kKindRecordBytes = 6 + 4;
constexpr uint32_t kSectorRecordMinBytes = 5 * 4;

// Rounds up to whole bytes: 8 bits need 1 byte, 9 need 2. Subtracting first avoids the overflow
// that adding 7 would cause near the top of the range.
uint32_t BeaconBitBytes(uint32_t a_ui32Bits) { return a_ui32Bits ? (a_ui32Bits - 1) / 8 + 1 : 0; }
// Bits are counted from the lowest of each byte, so bit 10 is bit 2 of byte 1.
bool GetBeaconBit(const uint8_t* a_pBits, uint32_t a_ui32Bit) { return (a_pBits[a_ui32Bit >> 3] >> (a_ui32Bit & 7)) & 1; }
void PutBeaconBit(uint8_t* a_pBits, uint32_t a_ui32Bit, bool a_bValue) {
    const uint8_t ui8Mask = static_cast<uint8_t>(1u << (a_ui32Bit & 7));
    if (a_bValue)
        a_pBits[a_ui32Bit >> 3] |= ui8Mask;
    else
        a_pBits[a_ui32Bit >> 3] &= static_cast<uint8_t>(~ui8Mask);
}

// The distance key of a container: the nearer, the larger.
uint32_t DistanceKey(const CKBeaconKluster* a_pContainer, const CVector3& a_Point) {
    // Adds up the axis distances instead of taking a root: an offset of 3, 0 and 4 counts as 7.
    // The order can therefore differ from that of the straight-line distance.
    const float fSum = std::fabs(a_pContainer->m_vCentre.x - a_Point.x) + std::fabs(a_pContainer->m_vCentre.y - a_Point.y) +
                       std::fabs(a_pContainer->m_vCentre.z - a_Point.z);
    // Thousandths are kept, so 7 becomes 7000 and the key 0xFFFFFFFF - 7000. The bound in the next
    // test is the largest float below 2 to the 32nd, and a value that is not a number fails the
    // test too, so the cast only sees values that fit.
    const float fScaled = 1000.0f * fSum;
    // Far (or broken) positions share the farthest key instead of overflowing.
    const uint32_t ui32Whole = fScaled >= 0.0f && fScaled < 4294967040.0f ? static_cast<uint32_t>(fScaled) : 0xFFFFFFFFu;
    return 0xFFFFFFFFu - ui32Whole;
}

// Before the first listed set whose key is at most the new one's.
void InsertSetByKey(CKBeaconSet** a_ppList, CKBeaconSet* a_pSet) {
    // Walking the links rather than the sets makes the head no special case. Keys fall along the
    // list, so the nearest set comes first; a set with an equal key goes in front of the older
    // one.
    CKBeaconSet** ppLink = a_ppList;
    while (*ppLink && (*ppLink)->m_ui32SortKey > a_pSet->m_ui32SortKey) ppLink = &(*ppLink)->m_pNext;
    a_pSet->m_pNext = *ppLink;
    *ppLink = a_pSet;
}

int32_t BeaconLoadingSector() {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    return pLevel ? pLevel->GetLoadingSector() : 0;
}
}  // namespace

CKSrvBeacon::CKSrvBeacon() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvBeacon(this);
    s_pInstance = this;
}

CKSrvBeacon::~CKSrvBeacon() {
    Release();
    // The entries are cleared only while they still name this object, so that a service built
    // later keeps its place.
    if (CKYellowPages::GetSrvBeacon() == this) CKYellowPages::SetSrvBeacon(nullptr);
    if (s_pInstance == this) s_pInstance = nullptr;
}

CKSrvBeacon* CKSrvBeacon::GetService() {
    CKSrvBeaconInterface* p = CKYellowPages::GetSrvBeacon();
    // The directory holds just the interface; the kind test is what makes the downcast valid.
    return p && p->IsKindOf(kClassId) ? static_cast<CKSrvBeacon*>(p) : nullptr;
}

// ---------------------------------------------------------------- records

void CKSrvBeacon::FreeArenas(CKBeaconSectorRecord* a_pRecord) {
    MemFree(a_pRecord->m_pSetArena);
    MemFree(a_pRecord->m_pDataPool);
    MemFree(a_pRecord->m_pMapPool);
    a_pRecord->m_pSetArena = nullptr;
    a_pRecord->m_pDataPool = nullptr;
    a_pRecord->m_pMapPool = nullptr;
    a_pRecord->m_ui32SetCursor = a_pRecord->m_ui32DataCursor = a_pRecord->m_ui32MapCursor = 0;
}

void CKSrvBeacon::FreeSectorRecords() {
    for (uint32_t i = 0; i < m_ui32SectorCount; ++i) {
        CKBeaconSectorRecord& record = m_pSectors[i];
        FreeArenas(&record);
        MemFree(record.m_ppContainers);
        MemFree(record.m_pStateBits);
        MemFree(record.m_pSavedBits);
    }
    MemFree(m_pSectors);
    m_pSectors = nullptr;
    m_ui32SectorCount = 0;
}

void CKSrvBeacon::Release() {
    MemFree(m_pKinds);
    m_pKinds = nullptr;
    m_ui32KindCount = 0;
    FreeSectorRecords();
}

CKBeaconSectorRecord* CKSrvBeacon::GetSectorRecord(int32_t a_i32Sector) {
    // Answers null for a negative index or one past the table, so callers can pass sector numbers
    // straight from the level.
    return a_i32Sector >= 0 && static_cast<uint32_t>(a_i32Sector) < m_ui32SectorCount ? &m_pSectors[a_i32Sector]
                                                                                      : nullptr;
}

const CKBeaconKindEntry* CKSrvBeacon::FindKind(uint8_t a_ui8Kind) const {
    // Searches from the end: when a kind is listed twice, the later entry wins.
    for (uint32_t i = m_ui32KindCount; i-- > 0;)
        if (m_pKinds[i].m_ui8Kind == a_ui8Kind) return &m_pKinds[i];
    return nullptr;
}

// ---------------------------------------------------------------- loading and saving

int CKSrvBeacon::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) return LoadLevelRecord(a_pStream);
    if (a_iKind == 4) return LoadSavedStates(a_pStream);
    return 1;
}

// Anything loaded before is released first, and each failure leaves the service empty instead of
// half filled: either nothing has been stored yet, or Release runs before the refusal.
int CKSrvBeacon::LoadLevelRecord(CKStream* a_pStream) {
    Release();
    m_ui8CycleLength = a_pStream->ReadU8();
    const uint32_t ui32Kinds = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Kinds, kKindRecordBytes))
        return RefuseRecord(a_pStream, "beacon service", "%u kinds do not fit in what is left of the stream", ui32Kinds);
    // At least one entry is allocated, so that an empty table does not look like a lack of memory.
    m_pKinds = static_cast<CKBeaconKindEntry*>(MemCalloc(ui32Kinds ? ui32Kinds : 1, sizeof(CKBeaconKindEntry)));
    if (!m_pKinds) return RefuseRecord(a_pStream, "beacon service", "no memory for %u kinds", ui32Kinds);
    m_ui32KindCount = ui32Kinds;
    for (uint32_t i = 0; i < ui32Kinds; ++i) {
        CKBeaconKindEntry& entry = m_pKinds[i];
        entry.m_aui8Bytes01[0] = a_pStream->ReadU8();
        entry.m_aui8Bytes01[1] = a_pStream->ReadU8();
        entry.m_ui8KindMapIndex = a_pStream->ReadU8();
        entry.m_ui8Kind = a_pStream->ReadU8();
        entry.m_ui8KeepStates = a_pStream->ReadU8();
        entry.m_ui8Byte5 = a_pStream->ReadU8();
        entry.m_pHandler = StreamReadResolvedRef(a_pStream);
    }
    const uint32_t ui32Sectors = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Sectors, kSectorRecordMinBytes)) {
        Release();
        return RefuseRecord(a_pStream, "beacon service", "%u sector records do not fit in what is left of the stream",
                            ui32Sectors);
    }
    m_pSectors = static_cast<CKBeaconSectorRecord*>(MemCalloc(ui32Sectors ? ui32Sectors : 1, sizeof(CKBeaconSectorRecord)));
    if (!m_pSectors) {
        Release();
        return RefuseRecord(a_pStream, "beacon service", "no memory for %u sector records", ui32Sectors);
    }
    // Set before the records are read, so that Release on a failure also frees what earlier
    // records hold. The zeroed table makes this work, as records not reached yet have null
    // pointers.
    m_ui32SectorCount = ui32Sectors;
    // The stream holds the last sector first.
    for (uint32_t i = ui32Sectors; i-- > 0;) {
        CKBeaconSectorRecord& record = m_pSectors[i];
        record.m_ui32SetCount = a_pStream->ReadU32();
        record.m_ui32MapPoolSize = a_pStream->ReadU32();
        record.m_ui32DataPoolSize = a_pStream->ReadU32();
        const uint32_t ui32Bits = a_pStream->ReadU32();
        // Holds the first problem found. Each later step is skipped once it is set, so there is a
        // single exit that cleans up.
        const char* szBad = nullptr;
        if (a_pStream->HasReadError())
            szBad = "short read";
        else if (static_cast<uint64_t>(record.m_ui32SetCount) * sizeof(CKBeaconSet) > kMaxArenaBytes ||
                 record.m_ui32MapPoolSize > kMaxArenaBytes || record.m_ui32DataPoolSize > kMaxArenaBytes)
            szBad = "an arena larger than a sector may ask for";
        else if (ui32Bits && !a_pStream->CheckCount(BeaconBitBytes(ui32Bits), 1))
            szBad = "state bits past the end of the stream";
        // The bit count is stored only after the bytes have been read, so a nonzero count implies
        // a filled buffer.
        if (!szBad && ui32Bits) {
            record.m_pStateBits = static_cast<uint8_t*>(MemCalloc(BeaconBitBytes(ui32Bits), 1));
            if (!record.m_pStateBits || !a_pStream->ReadBytes(record.m_pStateBits, BeaconBitBytes(ui32Bits)))
                szBad = "state bits that could not be read";
            else
                record.m_ui32StateBitCount = ui32Bits;
        }
        uint32_t ui32Containers = szBad ? 0 : a_pStream->ReadU32();
        if (!szBad && (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Containers, 4)))
            szBad = "more containers than the stream holds";
        if (!szBad && ui32Containers) {
            record.m_ppContainers = static_cast<CKBeaconKluster**>(MemCalloc(ui32Containers, sizeof(CKBeaconKluster*)));
            if (!record.m_ppContainers) szBad = "no memory for the containers";
            for (uint32_t c = 0; !szBad && c < ui32Containers; ++c) {
                // A null reference is accepted and leaves a null container, which is why the walks
                // over containers test each pointer. The slot must stay, since beacon handles
                // address containers by index.
                CKObject* pObject = StreamReadResolvedRef(a_pStream);
                if (pObject && !pObject->IsKindOf(CKBeaconKluster::kClassId))
                    szBad = "a container reference that names no beacon container";
                else
                    record.m_ppContainers[c] = static_cast<CKBeaconKluster*>(pObject);
            }
            // Stored only when all references have passed, so other code sees a complete array or
            // none.
            if (!szBad) record.m_ui32ContainerCount = ui32Containers;
        }
        if (!szBad && a_pStream->HasReadError()) szBad = "short read";
        if (szBad) {
            Release();
            return RefuseRecord(a_pStream, "beacon service", "sector record %u: %s", i, szBad);
        }
    }
    return 1;
}

// Fills only the packed saved copies; the live bits change later, when RestoreSectorStates runs.
// The loop takes the same sector count as SaveSavedStates, which keeps the two in step. On any
// failure the copies of all sectors are dropped, so no partly read state is applied.
int CKSrvBeacon::LoadSavedStates(CKStream* a_pStream) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    const uint32_t ui32Sectors = pLevel ? pLevel->GetSectorCount() : m_ui32SectorCount;
    for (uint32_t i = 0; i < ui32Sectors; ++i) {
        const uint8_t ui8Held = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) {
            StopRunning();
            return RefuseRecord(a_pStream, "beacon states", "sector %u: the record ends before its flag", i);
        }
        // A sector without kept bits has just its flag byte in the stream.
        if (ui8Held != 1) continue;
        const uint32_t ui32Bits = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !ui32Bits || !a_pStream->CheckCount(BeaconBitBytes(ui32Bits), 1)) {
            StopRunning();
            return RefuseRecord(a_pStream, "beacon states", "sector %u: %u kept bits that the stream cannot hold", i,
                                ui32Bits);
        }
        CKBeaconSectorRecord* pRecord = GetSectorRecord(static_cast<int32_t>(i));
        if (!pRecord) {
            // The bits of a sector without a record are passed over, so that the next flag is read
            // from the right place.
            a_pStream->Skip(static_cast<int32_t>(BeaconBitBytes(ui32Bits)));
            continue;
        }
        uint8_t* pBits = static_cast<uint8_t*>(MemCalloc(BeaconBitBytes(ui32Bits), 1));
        if (!pBits || !a_pStream->ReadBytes(pBits, BeaconBitBytes(ui32Bits))) {
            MemFree(pBits);
            StopRunning();
            return RefuseRecord(a_pStream, "beacon states", "sector %u: the kept bits could not be read", i);
        }
        MemFree(pRecord->m_pSavedBits);
        pRecord->m_pSavedBits = pBits;
        pRecord->m_ui32SavedBitCount = ui32Bits;
    }
    return 1;
}

int CKSrvBeacon::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 4) SaveSavedStates(a_pStream);
    return 1;
}

void CKSrvBeacon::SaveSavedStates(CKStream* a_pStream) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    // Sector 0 is not saved when it is deactivated, and the current sector has not been left yet,
    // so the copies of both are brought up to date before writing.
    SaveSectorStates(0);
    const int32_t i32Current = pLevel ? pLevel->GetCurrentSector() : CKLevel::kNone;
    if (i32Current != CKLevel::kNone && i32Current != 0) SaveSectorStates(i32Current);
    const uint32_t ui32Sectors = pLevel ? pLevel->GetSectorCount() : m_ui32SectorCount;
    for (uint32_t i = 0; i < ui32Sectors; ++i) {
        const CKBeaconSectorRecord* pRecord = GetSectorRecord(static_cast<int32_t>(i));
        const bool bSaved = pRecord && pRecord->m_pSavedBits && pRecord->m_ui32SavedBitCount;
        // Each sector writes a flag, and when it has kept bits also their count and bytes: 12 bits
        // take 1 + 4 + 2 = 7 bytes.
        a_pStream->WriteU8(bSaved ? 1 : 0);
        if (!bSaved) continue;
        a_pStream->WriteU32(pRecord->m_ui32SavedBitCount);
        a_pStream->Write(pRecord->m_pSavedBits, static_cast<int32_t>(BeaconBitBytes(pRecord->m_ui32SavedBitCount)));
    }
}

int CKSrvBeacon::Notify(int a_iCode) {
    if (a_iCode == 4)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// ---------------------------------------------------------------- messages

int CKSrvBeacon::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Answers 1 for messages it does not know and 0 for transfers, even when a transfer was
    // refused; errors show in the stream.
    if (a_ui16Message != kWriteRecords && a_ui16Message != kReadRecords) return 1;
    CKBeaconTransfer* pTransfer = static_cast<CKBeaconTransfer*>(a_pParam);
    if (!pTransfer || !pTransfer->m_pStream || !pTransfer->m_pSet) return 0;
    CKStream* pStream = pTransfer->m_pStream;
    const CKBeaconSet* pSet = pTransfer->m_pSet;
    const bool bRead = a_ui16Message == kReadRecords;
    const uint8_t ui8Kind = pTransfer->m_ui8Kind;
    // The kind decides the way the records travel: 5 goes whole, 39 in two pieces.
    if (ui8Kind != 5 && ui8Kind != 39) {
        // Not a kind of ours: pass its records over so the stream stays in step.
        if (bRead) pStream->Skip(static_cast<int32_t>(static_cast<uint64_t>(pTransfer->m_ui32Count) * pSet->m_ui8RecordSize));
        return 0;
    }
    if (!CheckTransfer(pTransfer, bRead, "beacon set")) return 0;
    if (ui8Kind == 5)
        TransferWhole(pTransfer, bRead, "beacon set");
    else
        TransferSplit(pTransfer, bRead);
    return 0;
}

bool CKSrvBeacon::CheckTransfer(CKBeaconTransfer* a_pTransfer, bool a_bRead, const char* a_szWhat) {
    const CKBeaconSet* pSet = a_pTransfer->m_pSet;
    // Both transfers touch 8 bytes per beacon, so shorter records are refused, as are a set
    // without data and a count above the set's.
    if (pSet->m_ui8RecordSize >= 8 && pSet->m_pData && a_pTransfer->m_ui32Count <= pSet->m_ui32Count) return true;
    if (a_bRead)
        RefuseRecord(a_pTransfer->m_pStream, a_szWhat, "%u beacons in records of %u bytes, for a set of %u",
                     a_pTransfer->m_ui32Count, pSet->m_ui8RecordSize, pSet->m_ui32Count);
    else
        a_pTransfer->m_pStream->SetWriteError();
    return false;
}

// Writing goes beacon by beacon, while reading fetches one block that starts at the first beacon.
// The block is checked against the end of the set's data first: 3 beacons ask for 24 bytes.
void CKSrvBeacon::TransferWhole(CKBeaconTransfer* a_pTransfer, bool a_bRead, const char* a_szWhat) {
    const CKBeaconSet* pSet = a_pTransfer->m_pSet;
    CKStream* pStream = a_pTransfer->m_pStream;
    CKBeaconHandle handle;
    uint8_t* pBeacon = nullptr;
    if (!a_bRead) {
        for (uint32_t i = 0; i < a_pTransfer->m_ui32Count; ++i) {
            CKBeaconSet::NextBeacon(pSet, &handle, &a_pTransfer->m_Iterator, &pBeacon);
            if (!pBeacon || a_pTransfer->m_Iterator.m_i32Position >= static_cast<int32_t>(pSet->m_ui32Count)) break;
            pStream->Write(pBeacon, 8);
        }
        return;
    }
    if (!a_pTransfer->m_ui32Count) return;
    CKBeaconSet::NextBeacon(pSet, &handle, &a_pTransfer->m_Iterator, &pBeacon);
    // Computed in 64 bits, so that a large count cannot wrap around and slip past the check.
    const uint64_t ui64Bytes = static_cast<uint64_t>(a_pTransfer->m_ui32Count) * 8;
    const uint8_t* pEnd = pSet->m_pData + static_cast<size_t>(pSet->m_ui32Count) * pSet->m_ui8RecordSize;
    if (!pBeacon || pBeacon > pEnd || ui64Bytes > static_cast<uint64_t>(pEnd - pBeacon)) {
        RefuseRecord(pStream, a_szWhat, "%u beacons do not fit the set's records", a_pTransfer->m_ui32Count);
        return;
    }
    pStream->ReadBytes(pBeacon, static_cast<uint32_t>(ui64Bytes));
}

// Moves 8 bytes per beacon as two stream calls, with the same 6 and 2 split in both directions.
// The iterator belongs to the transfer and advances with it, so a further call with the same
// transfer goes on where this one stopped.
void CKSrvBeacon::TransferSplit(CKBeaconTransfer* a_pTransfer, bool a_bRead) {
    const CKBeaconSet* pSet = a_pTransfer->m_pSet;
    CKStream* pStream = a_pTransfer->m_pStream;
    CKBeaconHandle handle;
    uint8_t* pBeacon = nullptr;
    for (uint32_t i = 0; i < a_pTransfer->m_ui32Count; ++i) {
        CKBeaconSet::NextBeacon(pSet, &handle, &a_pTransfer->m_Iterator, &pBeacon);
        if (!pBeacon || a_pTransfer->m_Iterator.m_i32Position >= static_cast<int32_t>(pSet->m_ui32Count)) break;
        if (a_bRead) {
            pStream->ReadBytes(pBeacon, 6);
            pStream->ReadBytes(pBeacon + 6, 2);
        } else {
            pStream->Write(pBeacon, 6);
            pStream->Write(pBeacon + 6, 2);
        }
    }
}

void CKSrvBeacon::SendToHandlers(uint16_t a_ui16Message, int32_t a_i32Sector) {
    for (uint32_t i = 0; i < m_ui32KindCount; ++i) {
        const CKBeaconKindEntry& entry = m_pKinds[i];
        if (!entry.m_pHandler) continue;
        // The pointer parameter carries a number and must not be dereferenced: kind 39 in sector 3
        // gives 39 * 256 + 3 = 9987. Sector numbers have to stay below 256, or they would run into
        // the kind.
        const uintptr_t uiValue = static_cast<uintptr_t>(entry.m_ui8Kind) * 256u + static_cast<uint32_t>(a_i32Sector);
        entry.m_pHandler->HandleMessage(a_ui16Message, reinterpret_cast<void*>(uiValue));
    }
}

// ---------------------------------------------------------------- queries

namespace {
// The sets of one kind entry in a sector record, linked at the head in container order.
CKBeaconSet* SectorSetsOf(const CKBeaconKindEntry* a_pEntry, const CKBeaconSectorRecord* a_pRecord) {
    if (!a_pEntry || a_pEntry->m_ui8KindMapIndex == CKBeaconKindEntry::kNoSets || !a_pRecord) return nullptr;
    CKBeaconSet* pList = nullptr;
    for (uint32_t c = 0; c < a_pRecord->m_ui32ContainerCount; ++c) {
        const CKBeaconKluster* pContainer = a_pRecord->m_ppContainers[c];
        CKBeaconSet* pSet = pContainer ? pContainer->GetSet(a_pEntry->m_ui8KindMapIndex) : nullptr;
        if (!pSet) continue;
        // Each set goes in front, so containers 0, 1 and 2 come out as 2, 1, 0. Saving and
        // restoring both depend on this order being the same each time.
        pSet->m_pNext = pList;
        pList = pSet;
    }
    return pList;
}
}  // namespace

// Works for any sector with a record, active or not, and tests no view.
CKBeaconSet* CKSrvBeacon::GetSectorSets(uint8_t a_ui8Kind, int32_t a_i32Sector) {
    return SectorSetsOf(FindKind(a_ui8Kind), GetSectorRecord(a_i32Sector));
}

// Sorts the sets of a kind in all active sectors into the answered list and, if asked, the
// rejected one. Both lists use the sets' own links and hold until the kind is queried again.
CKBeaconSet* CKSrvBeacon::QuerySets(uint8_t a_ui8Kind, uint32_t a_ui32Flags, CKBeaconSet** a_ppRejected,
                                    const CVector3* a_pPoint) {
    // Cleared before the early exits, so the caller can walk the rejected list even when nothing
    // is answered.
    if (a_ppRejected) *a_ppRejected = nullptr;
    const CKBeaconKindEntry* pEntry = FindKind(a_ui8Kind);
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pEntry || pEntry->m_ui8KindMapIndex == CKBeaconKindEntry::kNoSets || !pLevel) return nullptr;
    // Without a point the camera's reference point is used, and failing that the origin. It
    // matters for the sort keys only.
    if (!a_pPoint) a_pPoint = srv_camera::GetReferencePoint();
    const CVector3 point = a_pPoint ? *a_pPoint : CVector3{0.0f, 0.0f, 0.0f};
    CKBeaconSet* pKept = nullptr;
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector;
         pSector = pLevel->GetNextActiveSector(pSector)) {
        const CKBeaconSectorRecord* pRecord = GetSectorRecord(pSector->m_i16Index);
        if (!pRecord) continue;
        for (uint32_t c = 0; c < pRecord->m_ui32ContainerCount; ++c) {
            CKBeaconKluster* pContainer = pRecord->m_ppContainers[c];
            CKBeaconSet* pSet = pContainer ? pContainer->GetSet(pEntry->m_ui8KindMapIndex) : nullptr;
            if (!pSet) continue;
            // Without kInViewOnly every set counts as in view, so the rejected list stays empty.
            // The test uses the sphere of the whole container, so single beacons of a kept set may
            // still be out of view.
            const bool bInView =
                !(a_ui32Flags & kInViewOnly) || srv_camera::ClassifySphere(pContainer->m_vCentre, pContainer->m_fRadius, 5) != 0;
            CKBeaconSet** ppList = &pKept;
            bool bSorted = a_ui32Flags & kSortByDistance;
            if (!bInView) {
                // A set out of view is dropped unless the flag is given and there is a list to
                // take it.
                if (!(a_ui32Flags & kCollectRejected) || !a_ppRejected) continue;
                ppList = a_ppRejected;
                bSorted = a_ui32Flags & kSortRejected;
            }
            if (bSorted) {
                // The key is stored in the set and belongs to this query's point; the next sorted
                // query overwrites it.
                pSet->m_ui32SortKey = DistanceKey(pContainer, point);
                InsertSetByKey(ppList, pSet);
            } else {
                pSet->m_pNext = *ppList;
                *ppList = pSet;
            }
        }
    }
    return pKept;
}

CKBeaconSet* CKSrvBeacon::PopSet(CKBeaconSet** a_ppList) {
    CKBeaconSet* pSet = *a_ppList;
    if (pSet) {
        *a_ppList = pSet->m_pNext;
        // Unlinked, so the caller may put the set into another list. An empty list answers null,
        // which ends a loop over PopSet.
        pSet->m_pNext = nullptr;
    }
    return pSet;
}

// Answers true as soon as the sector has containers, even if the container or its set is missing,
// so callers have to test the set as well.
bool CKSrvBeacon::GetBeacon(const CKBeaconHandle* a_pHandle, CKBeaconSectorRecord** a_ppSector,
                            CKBeaconSet** a_ppSet) {
    *a_ppSector = nullptr;
    *a_ppSet = nullptr;
    CKBeaconSectorRecord* pRecord = GetSectorRecord(a_pHandle->m_ui16Sector);
    if (!pRecord || !pRecord->m_ui32ContainerCount) return false;
    *a_ppSector = pRecord;
    const CKBeaconKluster* pContainer =
        a_pHandle->m_ui16Container < pRecord->m_ui32ContainerCount ? pRecord->m_ppContainers[a_pHandle->m_ui16Container]
                                                                   : nullptr;
    *a_ppSet = pContainer ? pContainer->GetSet(a_pHandle->m_ui16KindMapIndex) : nullptr;
    return true;
}

// Ignores the answer of GetBeacon, because the set is null in each case where nothing was found.
const CKBeaconSet* CKSrvBeacon::SetOf(const CKBeaconHandle& a_Handle) {
    CKBeaconSectorRecord* pRecord = nullptr;
    CKBeaconSet* pSet = nullptr;
    GetBeacon(&a_Handle, &pRecord, &pSet);
    return pSet;
}

uint8_t* CKSrvBeacon::GetBeaconRecord(const CKBeaconHandle& a_Handle) {
    return CKBeaconSet::GetBeacon(SetOf(a_Handle), a_Handle.m_ui16Beacon);
}

// ---------------------------------------------------------------- state bits

bool CKSrvBeacon::LocateStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit,
                                 CKBeaconSectorRecord** a_ppRecord, uint32_t* a_pui32Bit) {
    if (!a_pSet || a_ui32Bit >= a_pSet->m_ui8BitsPerBeacon || a_ui32Beacon >= a_pSet->m_ui32Count) return false;
    CKBeaconSectorRecord* pRecord = GetSectorRecord(a_pSet->m_ui16Sector);
    // A set's bits lie beacon after beacon: with a first bit of 100 and 3 bits per beacon, bit 2
    // of beacon 4 is 100 + 12 + 2 = 114.
    const uint64_t ui64Bit =
        static_cast<uint64_t>(a_pSet->m_ui8BitsPerBeacon) * a_ui32Beacon + a_pSet->m_ui16FirstStateBit + a_ui32Bit;
    // The outputs are written only after this last test, so on false the caller's variables keep
    // their values.
    if (!pRecord || !pRecord->m_pStateBits || ui64Bit >= pRecord->m_ui32StateBitCount) return false;
    *a_ppRecord = pRecord;
    *a_pui32Bit = static_cast<uint32_t>(ui64Bit);
    return true;
}

// A bit that cannot be located reads as false, just like a cleared one.
bool CKSrvBeacon::GetStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit) {
    CKBeaconSectorRecord* pRecord = nullptr;
    uint32_t ui32Bit = 0;
    return LocateStateBit(a_pSet, a_ui32Beacon, a_ui32Bit, &pRecord, &ui32Bit) && GetBeaconBit(pRecord->m_pStateBits, ui32Bit);
}

// Answers whether the bit was written, not its former value.
bool CKSrvBeacon::SetStateBit(const CKBeaconSet* a_pSet, uint32_t a_ui32Beacon, uint32_t a_ui32Bit, bool a_bValue) {
    CKBeaconSectorRecord* pRecord = nullptr;
    uint32_t ui32Bit = 0;
    if (!LocateStateBit(a_pSet, a_ui32Beacon, a_ui32Bit, &pRecord, &ui32Bit)) return false;
    PutBeaconBit(pRecord->m_pStateBits, ui32Bit, a_bValue);
    return true;
}

bool CKSrvBeacon::GetStateBit(const CKBeaconHandle& a_Handle, uint32_t a_ui32Bit) {
    return GetStateBit(SetOf(a_Handle), a_Handle.m_ui16Beacon, a_ui32Bit);
}

bool CKSrvBeacon::SetStateBit(const CKBeaconHandle& a_Handle, uint32_t a_ui32Bit, bool a_bValue) {
    return SetStateBit(SetOf(a_Handle), a_Handle.m_ui16Beacon, a_ui32Bit, a_bValue);
}

// Puts state bit b at position b, so bits 0 and 2 set give 5. Bits from 32 up do not fit the
// answer and are left out; a handle without a set gives 0.
uint32_t CKSrvBeacon::GetStateBits(const CKBeaconHandle& a_Handle) {
    const CKBeaconSet* pSet = SetOf(a_Handle);
    uint32_t ui32Bits = 0;
    for (uint32_t b = 0; pSet && b < pSet->m_ui8BitsPerBeacon && b < 32; ++b)
        if (GetStateBit(pSet, a_Handle.m_ui16Beacon, b)) ui32Bits |= 1u << b;
    return ui32Bits;
}

// ---------------------------------------------------------------- arenas

bool CKSrvBeacon::AllocSetRecords(CKBeaconSet** a_ppSets, uint32_t a_ui32Count, uint8_t** a_ppMap,
                                  uint32_t a_ui32MapBytes) {
    *a_ppSets = nullptr;
    *a_ppMap = nullptr;
    const int32_t i32Sector = BeaconLoadingSector();
    CKBeaconSectorRecord* pRecord = GetSectorRecord(i32Sector);
    if (!pRecord) {
        ReportRecordFault("beacon service", "sector %d has no beacon record; its containers get no sets", i32Sector);
        return false;
    }
    // The first request of a sector creates all its arenas in the sizes its record gave.
    if (!pRecord->m_pSetArena && pRecord->m_ui32SetCount) {
        pRecord->m_pSetArena = static_cast<CKBeaconSet*>(MemAlloc(pRecord->m_ui32SetCount * sizeof(CKBeaconSet)));
        pRecord->m_pDataPool = pRecord->m_ui32DataPoolSize ? static_cast<uint8_t*>(MemCalloc(pRecord->m_ui32DataPoolSize, 1)) : nullptr;
        pRecord->m_pMapPool = pRecord->m_ui32MapPoolSize ? static_cast<uint8_t*>(MemCalloc(pRecord->m_ui32MapPoolSize, 1)) : nullptr;
        // All or nothing: if one of them is missing the others go as well, so an existing set
        // arena implies that the pools with a nonzero size exist too.
        if (!pRecord->m_pSetArena || (pRecord->m_ui32DataPoolSize && !pRecord->m_pDataPool) ||
            (pRecord->m_ui32MapPoolSize && !pRecord->m_pMapPool)) {
            FreeArenas(pRecord);
            ReportRecordFault("beacon service", "no memory for the beacon arenas of sector %d", i32Sector);
            return false;
        }
        // The set arena comes as raw memory, so each set is constructed in place before it is
        // handed out.
        for (uint32_t i = 0; i < pRecord->m_ui32SetCount; ++i) new (&pRecord->m_pSetArena[i]) CKBeaconSet();
        pRecord->m_ui32SetCursor = pRecord->m_ui32DataCursor = pRecord->m_ui32MapCursor = 0;
    }
    // Both amounts are tested before either cursor moves, so a refused request takes nothing. The
    // sums are 64 bits wide and cannot wrap.
    if (static_cast<uint64_t>(pRecord->m_ui32SetCursor) + a_ui32Count > pRecord->m_ui32SetCount ||
        static_cast<uint64_t>(pRecord->m_ui32MapCursor) + a_ui32MapBytes > pRecord->m_ui32MapPoolSize) {
        ReportRecordFault("beacon service",
                            "sector %d: %u sets and %u map bytes asked, %u of %u sets and %u of %u map bytes left",
                            i32Sector, a_ui32Count, a_ui32MapBytes, pRecord->m_ui32SetCount - pRecord->m_ui32SetCursor,
                            pRecord->m_ui32SetCount, pRecord->m_ui32MapPoolSize - pRecord->m_ui32MapCursor,
                            pRecord->m_ui32MapPoolSize);
        return false;
    }
    *a_ppSets = pRecord->m_pSetArena + pRecord->m_ui32SetCursor;
    *a_ppMap = pRecord->m_pMapPool ? pRecord->m_pMapPool + pRecord->m_ui32MapCursor : nullptr;
    pRecord->m_ui32SetCursor += a_ui32Count;
    pRecord->m_ui32MapCursor += a_ui32MapBytes;
    // False only when map bytes were asked in a sector whose record has no sets, because its pools
    // are not created.
    return a_ui32MapBytes == 0 || *a_ppMap != nullptr;
}

uint8_t* CKSrvBeacon::AllocBeaconData(uint32_t a_ui32Bytes) {
    const int32_t i32Sector = BeaconLoadingSector();
    CKBeaconSectorRecord* pRecord = GetSectorRecord(i32Sector);
    // The data pool is created by AllocSetRecords, so that call has to come first for the sector;
    // otherwise this one is refused.
    if (!pRecord || !pRecord->m_pDataPool ||
        static_cast<uint64_t>(pRecord->m_ui32DataCursor) + a_ui32Bytes > pRecord->m_ui32DataPoolSize) {
        ReportRecordFault("beacon service", "sector %d: %u bytes of beacon records asked, %u left", i32Sector,
                            a_ui32Bytes,
                            pRecord && pRecord->m_pDataPool ? pRecord->m_ui32DataPoolSize - pRecord->m_ui32DataCursor : 0);
        return nullptr;
    }
    uint8_t* p = pRecord->m_pDataPool + pRecord->m_ui32DataCursor;
    pRecord->m_ui32DataCursor += a_ui32Bytes;
    return p;
}

// Takes the amounts one container had drawn, for the sector being unloaded. While this goes on the
// cursor is a mere tally: sets still in use may lie above it, so no new ones may be drawn until it
// reaches zero.
void CKSrvBeacon::FreeSectorData(uint32_t a_ui32Count, uint32_t a_ui32MapBytes) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel || pLevel->GetUnloadingSector() == CKLevel::kNone) return;
    CKBeaconSectorRecord* pRecord = GetSectorRecord(pLevel->GetUnloadingSector());
    if (!pRecord || !pRecord->m_pSetArena) return;
    // Clamped at zero, since an unsigned cursor would wrap when more is given back than was taken.
    pRecord->m_ui32SetCursor -= a_ui32Count < pRecord->m_ui32SetCursor ? a_ui32Count : pRecord->m_ui32SetCursor;
    pRecord->m_ui32MapCursor -= a_ui32MapBytes < pRecord->m_ui32MapCursor ? a_ui32MapBytes : pRecord->m_ui32MapCursor;
    // With 10 sets drawn, giving back 6 and then 4 brings the tally to zero, and the arenas,
    // beacon data included, go in one piece.
    if (pRecord->m_ui32SetCursor == 0) FreeArenas(pRecord);
}

// ---------------------------------------------------------------- kept states

namespace {
bool SectorKeepsBeaconStates(int32_t a_i32Sector) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    CKSector* pSector = pLevel ? pLevel->GetSector(a_i32Sector) : nullptr;
    return pSector && (pSector->m_ui16Flags & CKSrvBeacon::kKeepStatesBit);
}

uint16_t BeaconSectorFlags(int32_t a_i32Sector) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    CKSector* pSector = pLevel ? pLevel->GetSector(a_i32Sector) : nullptr;
    // An unknown sector has no flags, so ActivateIf does nothing for it.
    return pSector ? pSector->m_ui16Flags : 0;
}
}  // namespace

// Numbers the bits worth keeping without gaps and passes each live position with its packed one;
// answers how many there are. A set of 4 beacons with 2 bits takes packed 0 to 7, a following set
// of 3 with 1 bit takes 8 to 10, 11 in all. The packed form holds no positions, so its meaning
// rests on the kinds, containers and sets being walked in the same order. The callback must not
// query beacon sets, as that would relink the list.
template <class Fn>
uint32_t CKSrvBeacon::ForEachKeptBit(int32_t a_i32Sector, Fn a_Fn) {
    const CKBeaconSectorRecord* pRecord = GetSectorRecord(a_i32Sector);
    uint32_t ui32Packed = 0;
    for (uint32_t k = 0; pRecord && k < m_ui32KindCount; ++k) {
        if (m_pKinds[k].m_ui8KeepStates != 1) continue;
        for (CKBeaconSet* pSet = SectorSetsOf(&m_pKinds[k], pRecord); pSet; pSet = pSet->m_pNext) {
            const uint64_t ui64Bits = static_cast<uint64_t>(pSet->m_ui32Count) * pSet->m_ui8BitsPerBeacon;
            for (uint64_t b = 0; b < ui64Bits; ++b, ++ui32Packed) a_Fn(pSet->m_ui16FirstStateBit + b, ui32Packed);
        }
    }
    return ui32Packed;
}

void CKSrvBeacon::SaveSectorStates(int32_t a_i32Sector) {
    CKBeaconSectorRecord* pRecord = GetSectorRecord(a_i32Sector);
    if (!pRecord || !SectorKeepsBeaconStates(a_i32Sector)) return;
    if (!pRecord->m_pSavedBits) {
        // A first pass with an empty callback just counts, to size the buffer. Later saves reuse
        // that buffer.
        const uint32_t ui32Total = ForEachKeptBit(a_i32Sector, [](uint64_t, uint32_t) {});
        if (!ui32Total) return;
        pRecord->m_pSavedBits = static_cast<uint8_t*>(MemCalloc(BeaconBitBytes(ui32Total), 1));
        if (!pRecord->m_pSavedBits) return;
        pRecord->m_ui32SavedBitCount = ui32Total;
    }
    ForEachKeptBit(a_i32Sector, [pRecord](uint64_t a_ui64State, uint32_t a_ui32Packed) {
        // The buffer may come from a saved game with a smaller count than this walk gives, so
        // surplus bits are left out.
        if (a_ui32Packed >= pRecord->m_ui32SavedBitCount) return;
        // A live position outside the state bits is saved as cleared.
        const bool bValue = pRecord->m_pStateBits && a_ui64State < pRecord->m_ui32StateBitCount &&
                            GetBeaconBit(pRecord->m_pStateBits, static_cast<uint32_t>(a_ui64State));
        PutBeaconBit(pRecord->m_pSavedBits, a_ui32Packed, bValue);
    });
}

// Does nothing for a sector that has no saved copy, so on a first visit the bits keep the values
// loaded from the level.
void CKSrvBeacon::RestoreSectorStates(int32_t a_i32Sector) {
    CKBeaconSectorRecord* pRecord = GetSectorRecord(a_i32Sector);
    if (!pRecord || !pRecord->m_pSavedBits || !SectorKeepsBeaconStates(a_i32Sector)) return;
    ForEachKeptBit(a_i32Sector, [pRecord](uint64_t a_ui64State, uint32_t a_ui32Packed) {
        // Bits without a counterpart on either side keep their live value.
        if (a_ui32Packed >= pRecord->m_ui32SavedBitCount || !pRecord->m_pStateBits ||
            a_ui64State >= pRecord->m_ui32StateBitCount)
            return;
        PutBeaconBit(pRecord->m_pStateBits, static_cast<uint32_t>(a_ui64State), GetBeaconBit(pRecord->m_pSavedBits, a_ui32Packed));
    });
}

// ---------------------------------------------------------------- phases

void CKSrvBeacon::ResetToInitial() {
    m_ui8Cursor = 0;
    // 0xFF stands for no current kind.
    m_ui8CurrentKind = m_ui32KindCount ? m_pKinds[0].m_ui8Kind : 0xFF;
}

void CKSrvBeacon::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !m_ui32KindCount) return;
    ++m_ui8Cursor;
    // Wraps only past both limits, so the longer one sets the period. With 3 kinds and a cycle
    // length of 5 the cursor names a kind on 0, 1 and 2, gives 0xFF on 3 and 4, and returns to 0.
    if (m_ui8Cursor >= m_ui32KindCount && m_ui8Cursor >= m_ui8CycleLength) m_ui8Cursor = 0;
    m_ui8CurrentKind = m_ui8Cursor < m_ui32KindCount ? m_pKinds[m_ui8Cursor].m_ui8Kind : 0xFF;
}

void CKSrvBeacon::PlaceFromState() {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return;
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector; pSector = pLevel->GetNextActiveSector(pSector)) {
        // Bits come back before the handlers are told, so that they find the restored states.
        RestoreSectorStates(pSector->m_i16Index);
        SendToHandlers(kSectorReturn, pSector->m_i16Index);
    }
}

void CKSrvBeacon::ActivateIf(int a_iSector) {
    const uint16_t ui16Flags = BeaconSectorFlags(a_iSector);
    // The restore flag goes first: a sector with both flags gets its bits back and the fresh
    // message, not the return message.
    if (ui16Flags & kRestoreBit) {
        RestoreSectorStates(a_iSector);
        SendToHandlers(kSectorFresh, a_iSector);
    } else if (ui16Flags & kNotifyBit) {
        SendToHandlers(kSectorReturn, a_iSector);
    }
}

void CKSrvBeacon::DeactivateIf(int a_iSector) {
    // Saved before the handlers hear of it, so changes they make to the bits on this message are
    // not in the copy. Sector 0 is left out here and is copied when a game is saved.
    if (a_iSector != 0) SaveSectorStates(a_iSector);
    SendToHandlers(kSectorLeft, a_iSector);
}

// Forgets the kept copies of all sectors and leaves the live bits alone. LoadSavedStates also uses
// it to undo a failed load.
void CKSrvBeacon::StopRunning() {
    for (uint32_t i = 0; i < m_ui32SectorCount; ++i) {
        MemFree(m_pSectors[i].m_pSavedBits);
        m_pSectors[i].m_pSavedBits = nullptr;
        m_pSectors[i].m_ui32SavedBitCount = 0;
    }
}
