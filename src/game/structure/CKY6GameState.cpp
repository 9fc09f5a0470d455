/*
 * Keeps the progress of bird zones and level items apart from the objects themselves, so that it
 * can be saved, loaded and put back. Capture copies the objects' values into the entries and Save
 * writes them; Load with kind 5 reads them back and Apply writes them to the objects. This class's
 * part of the image holds bare values without names or list lengths, so the entries must be
 * listed, in the same order, before an image is read. Each zone entry owns its block of bird
 * states, which has to be freed before the entry is dropped.
 */
#include "game/structure/CKY6GameState.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/GameStructureLists.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6Player.h"
#include "game/structure/GameManagerAccess.h"

K_REGISTER_CLASS(CKY6GameState);

namespace {

constexpr const char* kStateRecord = "game state";
constexpr uint32_t kStateItemList = 3;  // the only item list whose records carry a state byte

using ZoneEntry = CKY6GameState::ZoneEntry;

// The birds a zone has: one starting state byte each.
uint32_t BirdCount(const CKY6GameBirdZone* a_pZone) { return a_pZone->m_BirdStatesInitial.Count(); }

// Room for a_ui32Bytes, in steps of 4 past it; the states kept are unchanged.
bool GrowStates(ZoneEntry& a_Entry, uint32_t a_ui32Bytes) {
    if (a_Entry.m_pStates && a_Entry.m_ui32Capacity >= a_ui32Bytes) return true;
    // The division drops the remainder and one step is added, so 5 bytes give 8 and 8 bytes give
    // 12.
    uint32_t ui32Capacity = CKY6GameState::kBirdStep * (a_ui32Bytes / CKY6GameState::kBirdStep + 1);
    auto* pStates = static_cast<uint8_t*>(MemRealloc(a_Entry.m_pStates, ui32Capacity));
    // The entry's fields are replaced only on success, so a failed call leaves pointer and
    // capacity as they were.
    if (!pStates) return false;
    a_Entry.m_pStates = pStates;
    a_Entry.m_ui32Capacity = ui32Capacity;
    return true;
}

// Replaces all states of an entry. The count changes only once there is room, so on failure the
// old states still stand; with a count of 0 the source is not touched and may be null.
bool SetStates(ZoneEntry& a_Entry, const uint8_t* a_pStates, uint32_t a_ui32Count) {
    if (!GrowStates(a_Entry, a_ui32Count)) return false;
    if (a_ui32Count) std::memmove(a_Entry.m_pStates, a_pStates, a_ui32Count);
    a_Entry.m_ui32StateCount = a_ui32Count;
    return true;
}

// The entry's states where it has them, the zone's starting states for the rest.
uint8_t StateOf(const ZoneEntry& a_Entry, uint32_t a_ui32Bird) {
    if (a_ui32Bird < a_Entry.m_ui32StateCount) return a_Entry.m_pStates[a_ui32Bird];
    return a_Entry.m_pZone->m_BirdStatesInitial[a_ui32Bird];
}

// A zone's count and states back to its starting ones.
void RestartZone(CKY6GameBirdZone* a_pZone) {
    a_pZone->m_i32BirdsLeft = a_pZone->m_i32BirdsInitial;
    uint32_t n = BirdCount(a_pZone);
    if (!a_pZone->m_BirdStates.SetCount(n)) return;
    if (n) std::memcpy(a_pZone->m_BirdStates.Data(), a_pZone->m_BirdStatesInitial.Data(), n);
}

// Seeks past an entry the list holds already; false (the stream marked) for an end
// behind the position or past the stream.
bool SkipToEnd(CKStream* a_pStream, uint32_t a_ui32End) {
    // Offsets count from the start of the stream: at position 100 an end of 100 is accepted and
    // moves nothing, while 99 is refused.
    int32_t i32Position = a_pStream->Tell();
    if (i32Position < 0 || a_ui32End < static_cast<uint32_t>(i32Position) ||
        a_ui32End > static_cast<uint32_t>(a_pStream->GetSize()) ||
        a_pStream->Seek(static_cast<int32_t>(a_ui32End), CKStream::SEEK_FROM_START) != 0) {
        a_pStream->SetReadError();
        return false;
    }
    return true;
}

}  // namespace

CKY6GameState::~CKY6GameState() { FreeZoneStates(); }

// Frees the blocks but leaves the entries listed. Pointer, capacity and count are cleared
// together, so a second call does nothing and StateOf falls back to the zone's starting states.
void CKY6GameState::FreeZoneStates() {
    for (ZoneEntry& entry : m_ZoneEntries) {
        if (entry.m_pStates) MemFree(entry.m_pStates);
        entry.m_pStates = nullptr;
        entry.m_ui32Capacity = entry.m_ui32StateCount = 0;
    }
}

// ---------------------------------------------------------------- saving

uint64_t CKY6GameState::OwnImageBytes() const {
    // Must agree byte for byte with what Save writes after the base's part, since LoadImage relies
    // on it: two zones of 5 and 3 birds with 4 items make (4 + 5) + (4 + 3) + 4 = 20.
    uint64_t ui64Bytes = 0;
    for (const ZoneEntry& entry : m_ZoneEntries) ui64Bytes += 4 + BirdCount(entry.m_pZone);
    for (uint32_t l = 1; l <= kItemListCount; ++l) ui64Bytes += ItemList(l).Count();
    return ui64Bytes;
}

int CKY6GameState::Save(CKStream* a_pStream, int a_iKind) {
    CKGameState::Save(a_pStream, a_iKind);
    if (a_iKind != 5) return 1;
    for (const ZoneEntry& entry : m_ZoneEntries) {
        a_pStream->WriteI32(entry.m_i32Count);
        // One byte per starting bird, whatever number of states the entry holds, so that the
        // length matches OwnImageBytes.
        for (uint32_t b = 0; b < BirdCount(entry.m_pZone); ++b) a_pStream->WriteU8(StateOf(entry, b));
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l)
        for (const ItemEntry& entry : ItemList(l)) a_pStream->WriteU8(entry.m_ui8State);
    return 1;
}

// ---------------------------------------------------------------- loading

int CKY6GameState::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 5) {
        LoadImage(a_pStream);
        return 1;
    }
    CKGameState::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    const char* szRefusal = nullptr;
    if (a_iKind == 7) szRefusal = LoadDefinition(a_pStream);
    else if (a_iKind == 0) szRefusal = LoadLevelPart(a_pStream);
    if (szRefusal) RefuseRecord(a_pStream, kStateRecord, "%s", szRefusal);
    return 1;
}

const char* CKY6GameState::LoadDefinition(CKStream* a_pStream) {
    // Without a resolver the references cannot be turned into objects; the fields are then read
    // only to move the stream on, and no entry is added.
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    uint32_t ui32Zones = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Zones, 4)) return "a zone count runs past the record";
    for (uint32_t i = 0; i < ui32Zones; ++i) {
        CKY6GameBirdZone* pZone = nullptr;
        StreamReadRef(a_pStream, &pZone);
        if (a_pStream->HasReadError()) return "a zone reference is not a bird zone";
        if (bResolved && (!pZone || AddZone(pZone) < 0)) return "a zone names nothing";
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l) {
        const uint32_t ui32EntryBytes = l == kStateItemList ? 5 : 4;
        uint32_t ui32Items = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Items, ui32EntryBytes))
            return "an item count runs past the record";
        for (uint32_t i = 0; i < ui32Items; ++i) {
            CKGameLevelItem* pItem = nullptr;
            StreamReadRef(a_pStream, &pItem);
            uint8_t ui8State = l == kStateItemList ? a_pStream->ReadU8() : 0;
            if (a_pStream->HasReadError()) return "an item reference is not a level item";
            if (!bResolved) continue;
            int32_t i32Index = pItem ? AddItem(l, pItem) : -1;
            if (i32Index < 0) return "an item names nothing";
            ItemList(l)[static_cast<uint32_t>(i32Index)].m_ui8State = ui8State;
        }
    }
    // Read into a local first, so a record cut short leaves the old reward whole.
    CKY6RewardRecord reward;
    reward.m_ui8SkillA = a_pStream->ReadU8();
    reward.m_ui8SkillB = a_pStream->ReadU8();
    reward.m_ui8Upgrade = a_pStream->ReadU8();
    for (uint16_t& ui16Set : reward.m_aui16Sets) ui16Set = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return "the reward is cut short";
    m_Reward = reward;
    return nullptr;
}

// Entries already listed keep what they hold: their records are passed by their end offsets.
const char* CKY6GameState::LoadLevelPart(CKStream* a_pStream) {
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    for (uint32_t l = 0; l <= kItemListCount; ++l) {
        const bool bHasState = l == kStateItemList;
        uint32_t ui32Count = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, bHasState ? 9 : 8))
            return "a count runs past the level part";
        for (uint32_t i = 0; i < ui32Count; ++i) {
            CKY6GameBirdZone* pZone = nullptr;
            CKGameLevelItem* pItem = nullptr;
            if (l == 0) StreamReadRef(a_pStream, &pZone);
            else StreamReadRef(a_pStream, &pItem);
            uint32_t ui32End = a_pStream->ReadU32();
            if (a_pStream->HasReadError()) return "a reference of the level part is of the wrong kind";
            if (!bResolved) {
                if (bHasState) a_pStream->ReadU8();
                continue;
            }
            if (!pZone && !pItem) return "an entry of the level part names nothing";
            bool bListed = l == 0 ? FindZoneEntry(pZone) >= 0 : FindItemEntry(l, pItem) >= 0;
            if (bListed) {
                if (!SkipToEnd(a_pStream, ui32End)) return "an end offset lies behind its entry or past the stream";
                continue;
            }
            int32_t i32Index = l == 0 ? AddZone(pZone) : AddItem(l, pItem);
            if (i32Index < 0) return "no memory for an entry of the level part";
            // For a new entry the end offset is ignored and reading simply goes on behind the
            // entry's last field.
            if (bHasState) ItemList(l)[static_cast<uint32_t>(i32Index)].m_ui8State = a_pStream->ReadU8();
            if (a_pStream->HasReadError()) return "an item of the level part is cut short";
        }
    }
    return nullptr;
}

// The whole image is taken or none of it: the base's bytes are kept aside while its
// part is read, and put back when the rest is refused.
bool CKY6GameState::LoadImage(CKStream* a_pStream) {
    uint32_t ui32BaseBytes = 0;
    for (const TrackedList& list : m_aLists) ui32BaseBytes += list.m_Bytes.Count();
    const uint64_t ui64Own = OwnImageBytes();
    // The limit keeps the later cast to 32 bits exact, and the length is checked before anything
    // is changed.
    if (ui64Own > 0x7FFFFFFF || a_pStream->Remaining() < static_cast<int64_t>(4 + ui32BaseBytes + ui64Own)) {
        RefuseRecord(a_pStream, kStateRecord, "the profiles image holds %lld bytes, fewer than the state's %llu",
                     static_cast<long long>(a_pStream->Remaining()),
                     static_cast<unsigned long long>(4 + ui32BaseBytes + ui64Own));
        return false;
    }
    const uint32_t ui32Own = static_cast<uint32_t>(ui64Own);
    // One block serves both uses: with 10 base bytes and 20 own ones, bytes 0 to 9 hold the backup
    // and bytes 10 to 29 receive the zones and items.
    auto* pKept = static_cast<uint8_t*>(MemAlloc(ui32BaseBytes + ui32Own));
    if (!pKept) {
        RefuseRecord(a_pStream, kStateRecord, "no memory to read the profiles image");
        return false;
    }
    uint8_t* pOwn = pKept + ui32BaseBytes;
    uint32_t ui32At = 0;
    for (const TrackedList& list : m_aLists)
        for (uint8_t ui8Byte : list.m_Bytes) pKept[ui32At++] = ui8Byte;
    CKGameSpawnPoint* pKeptSpawnPoint = m_pSpawnPoint;

    CKGameState::Load(a_pStream, 5);
    const char* szRefusal = nullptr;
    if (a_pStream->HasReadError()) szRefusal = "the spawn point or the base lists do not fit";
    else if (ui32Own && !a_pStream->ReadBytes(pOwn, ui32Own)) szRefusal = "the zones and items are cut short";
    // All growth happens before the first entry is changed, so running out of memory can still
    // refuse the whole image; a block grown by then keeps its states.
    for (uint32_t i = 0; !szRefusal && i < m_ZoneEntries.Count(); ++i)
        if (!GrowStates(m_ZoneEntries[i], BirdCount(m_ZoneEntries[i].m_pZone))) szRefusal = "no memory for the bird states";
    if (szRefusal) {
        m_pSpawnPoint = pKeptSpawnPoint;
        ui32At = 0;
        // Walks the base's lists in the order they were kept, so each byte returns to its own
        // place.
        for (TrackedList& list : m_aLists)
            for (uint8_t& ui8Byte : list.m_Bytes) ui8Byte = pKept[ui32At++];
        MemFree(pKept);
        RefuseRecord(a_pStream, kStateRecord, "%s", szRefusal);
        return false;
    }
    const uint8_t* pRead = pOwn;
    for (ZoneEntry& entry : m_ZoneEntries) {
        // Lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300. The top byte is made unsigned
        // before its shift because a value of 128 or more would not fit a signed int.
        entry.m_i32Count = static_cast<int32_t>(pRead[0] | (pRead[1] << 8) | (pRead[2] << 16) |
                                                (static_cast<uint32_t>(pRead[3]) << 24));
        pRead += 4;
        uint32_t n = BirdCount(entry.m_pZone);
        SetStates(entry, pRead, n);  // room was made above
        pRead += n;
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l)
        for (ItemEntry& entry : ItemList(l)) entry.m_ui8State = *pRead++;
    MemFree(pKept);
    return true;
}

int CKY6GameState::AfterLoad(int a_iKind) {
    // An image load (kind 5) must keep what it read, so only kinds 1 and 7 set the entries to the
    // zones' starting values; AddZone had taken the count alone, without bird states.
    if (a_iKind != 1 && a_iKind != 7) return 1;
    for (ZoneEntry& entry : m_ZoneEntries) {
        entry.m_i32Count = entry.m_pZone->m_i32BirdsInitial;
        SetStates(entry, entry.m_pZone->m_BirdStatesInitial.Data(), BirdCount(entry.m_pZone));
    }
    return 1;
}

// ---------------------------------------------------------------- the lists' lives

void CKY6GameState::ResetGlobalPart() {
    CKGameState::ResetGlobalPart();
    // Done before the lists are emptied, as the blocks are reached through the entries.
    FreeZoneStates();
    gamelists::Empty(m_ZoneEntries);
    for (uint32_t l = 1; l <= kItemListCount; ++l) gamelists::Empty(ItemList(l));
}

void CKY6GameState::Clear() {
    CKGameState::Clear();
    FreeZoneStates();
    FreeArrayStorage(m_ZoneEntries);
    m_ZoneEntries.m_ui32Count = 0;
    for (uint32_t l = 1; l <= kItemListCount; ++l) {
        FreeArrayStorage(ItemList(l));
        ItemList(l).m_ui32Count = 0;
    }
}

void CKY6GameState::RemoveZoneEntry(uint32_t a_ui32Index) {
    // RemoveAt drops the entry, and with it the pointer needed for the free.
    if (m_ZoneEntries[a_ui32Index].m_pStates) MemFree(m_ZoneEntries[a_ui32Index].m_pStates);
    m_ZoneEntries.RemoveAt(a_ui32Index);
}

void CKY6GameState::RemoveEntry(uint32_t a_ui32List, uint32_t a_ui32Index) {
    if (a_ui32List == 1 && a_ui32Index < List(1).m_Objects.Count()) {
        // List 1 holds the levels: zones and items linked to the removed one go with it. This
        // comes before the base call, which takes away the entry the level is read from.
        const CKIdentifiedObject* pLevel = List(1).m_Objects[a_ui32Index];
        // Runs backwards, so that a removal cannot move an entry that is still to be checked.
        for (uint32_t i = m_ZoneEntries.Count(); i-- > 0;)
            if (m_ZoneEntries[i].m_pZone->m_pLink == pLevel) RemoveZoneEntry(i);
        for (uint32_t l = 1; l <= kItemListCount; ++l) {
            CKArray<ItemEntry, kEntryStep>& list = ItemList(l);
            for (uint32_t i = list.Count(); i-- > 0;)
                if (list[i].m_pItem->m_pLink == pLevel) list.RemoveAt(i);
        }
    }
    CKGameState::RemoveEntry(a_ui32List, a_ui32Index);
}

// ---------------------------------------------------------------- world and profile

void CKY6GameState::Apply() {
    CKGameState::Apply();
    ApplyOwnLists();
}

void CKY6GameState::ApplyOwnLists() {
    for (const ZoneEntry& entry : m_ZoneEntries) {
        CKY6GameBirdZone* pZone = entry.m_pZone;
        pZone->m_i32BirdsLeft = entry.m_i32Count;
        uint32_t n = BirdCount(pZone);
        if (!pZone->m_BirdStates.SetCount(n)) continue;
        // A zone gets a state for each starting bird: if it starts with 4 and the entry holds 2,
        // birds 2 and 3 take their starting states.
        for (uint32_t b = 0; b < n; ++b) pZone->m_BirdStates[b] = StateOf(entry, b);
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l)
        for (const ItemEntry& entry : ItemList(l)) entry.m_pItem->SetDoneBit(entry.m_ui8State != 0);
}

// Resets the zones and items themselves; the entries keep their values, so a later ApplyOwnLists
// brings those back.
void CKY6GameState::ResetOwnLists() {
    for (const ZoneEntry& entry : m_ZoneEntries) RestartZone(entry.m_pZone);
    for (uint32_t l = 1; l <= kItemListCount; ++l)
        for (const ItemEntry& entry : ItemList(l)) entry.m_pItem->SetDoneBit(false);
}

void CKY6GameState::GrantRewards() {
    if (CKY6Player* pPlayer = y6game::GetCurrentPlayer()) pPlayer->MergeRewards(m_Reward);
}

void CKY6GameState::Capture() {
    CKGameState::Capture();
    for (ZoneEntry& entry : m_ZoneEntries) {
        const CKY6GameBirdZone* pZone = entry.m_pZone;
        entry.m_i32Count = pZone->m_i32BirdsLeft;
        // Takes as many states as the zone holds now; Save and Apply fill up from the starting
        // ones if that is fewer.
        SetStates(entry, pZone->m_BirdStates.Data(), pZone->m_BirdStates.Count());
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l)
        for (ItemEntry& entry : ItemList(l)) entry.m_ui8State = entry.m_pItem->IsDoneBitSet() ? 1 : 0;
}

// Counts go by position, bird states by zone; a zone the other state does not track
// keeps its states.
void CKY6GameState::CopyFrom(const CKGameState* a_pOther) {
    CKGameState::CopyFrom(a_pOther);
    if (!a_pOther || !a_pOther->IsKindOf(kClassId) || a_pOther == this) return;
    const auto* pOther = static_cast<const CKY6GameState*>(a_pOther);
    for (uint32_t i = m_ZoneEntries.Count(); i-- > 0;) {
        ZoneEntry& entry = m_ZoneEntries[i];
        if (i < pOther->m_ZoneEntries.Count()) entry.m_i32Count = pOther->m_ZoneEntries[i].m_i32Count;
        const ZoneEntry* pSame = nullptr;
        for (const ZoneEntry& other : pOther->m_ZoneEntries)
            if (other.m_pZone == entry.m_pZone) {
                pSame = &other;
                break;
            }
        if (!pSame) continue;
        uint32_t n = BirdCount(entry.m_pZone);
        // Never more than the zone's birds: 6 states for a zone of 4 copy 4; 2 states leave birds
        // 2 and 3 to StateOf.
        SetStates(entry, pSame->m_pStates, pSame->m_ui32StateCount < n ? pSame->m_ui32StateCount : n);
    }
    for (uint32_t l = 1; l <= kItemListCount; ++l) {
        CKArray<ItemEntry, kEntryStep>& list = ItemList(l);
        const CKArray<ItemEntry, kEntryStep>& other = pOther->ItemList(l);
        // Items are matched by position alone; those past the shorter list keep their state.
        for (uint32_t i = 0; i < list.Count() && i < other.Count(); ++i) list[i].m_ui8State = other[i].m_ui8State;
    }
    m_Reward = pOther->m_Reward;
}

// Overwrites entries position by position, zone pointer included, and adds or removes none: with 3
// here and 5 there the first 3 are replaced. The state bytes are copied, so each game state keeps
// owning its blocks.
void CKY6GameState::CopyZoneEntries(const CKY6GameState* a_pOther) {
    if (!a_pOther || a_pOther == this) return;
    for (uint32_t i = 0; i < m_ZoneEntries.Count() && i < a_pOther->m_ZoneEntries.Count(); ++i) {
        ZoneEntry& entry = m_ZoneEntries[i];
        const ZoneEntry& other = a_pOther->m_ZoneEntries[i];
        entry.m_pZone = other.m_pZone;
        entry.m_i32Count = other.m_i32Count;
        SetStates(entry, other.m_pStates, other.m_ui32StateCount);
    }
}

// ---------------------------------------------------------------- lookups

int32_t CKY6GameState::FindZoneEntry(const CKY6GameBirdZone* a_pZone) const {
    for (uint32_t i = m_ZoneEntries.Count(); i-- > 0;)
        if (m_ZoneEntries[i].m_pZone == a_pZone) return static_cast<int32_t>(i);
    return -1;
}

int32_t CKY6GameState::FindItemEntry(uint32_t a_ui32List, const CKGameLevelItem* a_pItem) const {
    const CKArray<ItemEntry, kEntryStep>& list = ItemList(a_ui32List);
    for (uint32_t i = list.Count(); i-- > 0;)
        if (list[i].m_pItem == a_pItem) return static_cast<int32_t>(i);
    return -1;
}

int32_t CKY6GameState::AddZone(CKY6GameBirdZone* a_pZone) {
    // The state count starts at 0, so StateOf answers the zone's starting states until SetStates
    // is called. Nothing here looks for an entry that exists already; LoadLevelPart does that
    // before it calls.
    ZoneEntry entry{a_pZone, a_pZone->m_i32BirdsInitial, nullptr, 0, 0};
    entry.m_pStates = static_cast<uint8_t*>(MemAlloc(kBirdStep));
    if (!entry.m_pStates) return -1;
    entry.m_ui32Capacity = kBirdStep;
    if (!m_ZoneEntries.Append(entry)) {
        MemFree(entry.m_pStates);
        return -1;
    }
    return static_cast<int32_t>(m_ZoneEntries.Count() - 1);
}

int32_t CKY6GameState::AddItem(uint32_t a_ui32List, CKGameLevelItem* a_pItem) {
    CKArray<ItemEntry, kEntryStep>& list = ItemList(a_ui32List);
    // The new state is 0; callers use the answered index to set another.
    if (!list.Append(ItemEntry{a_pItem, 0})) return -1;
    return static_cast<int32_t>(list.Count() - 1);
}

int32_t CKY6GameState::TotalBirds() const {
    int32_t i32Total = 0;
    // Sums the zones' starting counts, so the total does not follow the entries' current counts.
    for (const ZoneEntry& entry : m_ZoneEntries) i32Total += entry.m_pZone->m_i32BirdsInitial;
    return i32Total;
}

// Changes the entry only; the zone follows at the next ApplyOwnLists, and a Capture before that
// overwrites the value with the zone's own count. A zone that is not listed is ignored.
void CKY6GameState::SetZoneCount(const CKY6GameBirdZone* a_pZone, int32_t a_i32Count) {
    for (ZoneEntry& entry : m_ZoneEntries)
        if (entry.m_pZone == a_pZone) entry.m_i32Count = a_i32Count;
}
