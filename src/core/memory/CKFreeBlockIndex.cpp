/*
 * Holds the slower side of the index: building it, writing the free list back, and filing blocks
 * that must keep an old stamp. Build turns list order into stamps, and WriteList turns stamps back
 * into list order. Renumber runs one after the other when the stamps run out, and Fail uses the
 * written list to hand the caller a whole free list when memory is short. FileMerged and
 * RemoveMerged keep the sorted arrays that the inline searches read from the end.
 */
#include "core/memory/CKFreeBlockIndex.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

CKFreeBlockIndex::CKFreeBlockIndex(uint8_t* a_pHeapBase)
    : m_View(a_pHeapBase),
      m_ui32LastStamp(0),
      m_ui32StampLimit(0xFFFFFFFFu),
      m_ui32BrokenListHead(kNone),
      m_bBroken(false) {
    // Clear resets only the counts, so pointers and capacities need their null start here: realloc
    // and free are later called on them.
    for (MergedArray& merged : m_aMerged) merged = MergedArray{nullptr, 0, 0};
    Clear();
}

CKFreeBlockIndex::~CKFreeBlockIndex() {
    for (MergedArray& merged : m_aMerged) std::free(merged.m_pEntries);
}

CKFreeBlockIndex* CKFreeBlockIndex::New(uint8_t* a_pHeapBase) {
    void* p = std::malloc(sizeof(CKFreeBlockIndex));
    if (!p) return nullptr;
    // The side table may throw while it is constructed; the caller gets null instead of an
    // exception.
    try {
        return new (p) CKFreeBlockIndex(a_pHeapBase);
    } catch (...) {
        std::free(p);
        return nullptr;
    }
}

void CKFreeBlockIndex::Delete(CKFreeBlockIndex* a_pIndex) {
    if (!a_pIndex) return;
    a_pIndex->~CKFreeBlockIndex();
    std::free(a_pIndex);
}

void CKFreeBlockIndex::Clear() {
    for (uint64_t& ui64Word : m_aui64Summary) ui64Word = 0;
    for (uint64_t& ui64Word : m_aui64Bitmap) ui64Word = 0;
    for (uint32_t& ui32Head : m_aui32Pushed) ui32Head = kNone;
    // The arrays keep their memory and capacity, so a rebuild can fill them again without
    // allocating.
    for (MergedArray& merged : m_aMerged) merged.m_ui32Count = 0;
    for (uint64_t& ui64Word : m_aui64HasMerged) ui64Word = 0;
    m_SideRecords.clear();
}

bool CKFreeBlockIndex::Build(uint32_t a_ui32Head) {
    Clear();
    std::vector<uint32_t> list;
    try {
        for (uint32_t ui32Block = a_ui32Head; ui32Block != kNone; ui32Block = m_View.NextFree(ui32Block))
            list.push_back(ui32Block);
        // Filing looks up a small block's side record and expects to find it, so the records are
        // all made first. Everything that can run out of memory is thus done before the first
        // block is filed.
        for (uint32_t ui32Block : list)
            if (m_View.Size(ui32Block) < kRecordSize) m_SideRecords.emplace(ui32Block, Record{});
    } catch (...) {
        return false;
    }
    // Filed from the tail up: each block is then the newest of its bin, as when it was pushed.
    uint32_t ui32Count = static_cast<uint32_t>(list.size());
    m_ui32LastStamp = ui32Count;
    // With three blocks the tail gets stamp 1 and the head 3; the next Push continues with 4.
    for (uint32_t i = ui32Count; i-- > 0;) FileFresh(list[i], m_View.Size(list[i]), ui32Count - i);
    return true;
}

uint32_t CKFreeBlockIndex::Thread(uint32_t a_ui32Head, uint32_t a_ui32List) const {
    for (uint32_t ui32Block = a_ui32Head; ui32Block != kNone;) {
        uint32_t ui32Next = Get(ui32Block, m_View.Size(ui32Block), &Record::m_ui32BinNext);
        // Each block goes in front of the one before, so bin list A, B ahead of L comes out as B,
        // A, L. WriteList sorts afterwards, so the reversal does no harm.
        m_View.SetNextFree(ui32Block, a_ui32List);
        a_ui32List = ui32Block;
        ui32Block = ui32Next;
    }
    return a_ui32List;
}

// The larger stamp goes first: 9, 4 merged with 7 gives 9, 7, 4. Each head's stamp is kept in a
// local and loaded again only when that list advances.
uint32_t CKFreeBlockIndex::MergeLists(uint32_t a_ui32A, uint32_t a_ui32B) {
    uint32_t ui32Head = kNone, ui32Tail = kNone;
    uint32_t ui32StampA = a_ui32A != kNone ? StampOf(a_ui32A) : 0;
    uint32_t ui32StampB = a_ui32B != kNone ? StampOf(a_ui32B) : 0;
    while (a_ui32A != kNone || a_ui32B != kNone) {
        uint32_t ui32Taken;
        if (a_ui32B == kNone || (a_ui32A != kNone && ui32StampA > ui32StampB)) {
            ui32Taken = a_ui32A;
            a_ui32A = m_View.NextFree(a_ui32A);
            if (a_ui32A != kNone) ui32StampA = StampOf(a_ui32A);
        } else {
            ui32Taken = a_ui32B;
            a_ui32B = m_View.NextFree(a_ui32B);
            if (a_ui32B != kNone) ui32StampB = StampOf(a_ui32B);
        }
        if (ui32Tail == kNone)
            ui32Head = ui32Taken;
        else
            m_View.SetNextFree(ui32Tail, ui32Taken);
        ui32Tail = ui32Taken;
    }
    if (ui32Tail != kNone) m_View.SetNextFree(ui32Tail, kNone);
    return ui32Head;
}

uint32_t CKFreeBlockIndex::WriteList() {
    // Every indexed block on one list through the headers, in no order...
    uint32_t ui32All = kNone;
    for (uint32_t w = 0; w < kBitmapWords; ++w) {
        // A marked bin may be empty; Thread then returns the list as it got it.
        for (uint64_t ui64Bits = m_aui64Bitmap[w]; ui64Bits; ui64Bits &= ui64Bits - 1) {
            uint32_t ui32Bin = (w << 6) + static_cast<uint32_t>(__builtin_ctzll(ui64Bits));
            ui32All = Thread(m_aui32Pushed[ui32Bin], ui32All);
            if (ui32Bin < kExactBins && HasMerged(ui32Bin)) {
                const MergedArray& merged = m_aMerged[ui32Bin];
                for (uint32_t i = 0; i < merged.m_ui32Count; ++i) {
                    m_View.SetNextFree(merged.m_pEntries[i].m_ui32Block, ui32All);
                    ui32All = merged.m_pEntries[i].m_ui32Block;
                }
            }
        }
    }
    // ...then sorted by stamp, largest first: a merge sort of the list that needs no
    // memory beyond one list head per power of two.
    uint32_t aui32Runs[33];
    for (uint32_t& ui32Run : aui32Runs) ui32Run = kNone;
    while (ui32All != kNone) {
        uint32_t ui32Carry = ui32All;
        ui32All = m_View.NextFree(ui32All);
        // Cut off as a list of one, after its link was read, or the merge would run on into the
        // unsorted rest.
        m_View.SetNextFree(ui32Carry, kNone);
        uint32_t i = 0;
        for (; aui32Runs[i] != kNone; ++i) {
            ui32Carry = MergeLists(aui32Runs[i], ui32Carry);
            aui32Runs[i] = kNone;
        }
        aui32Runs[i] = ui32Carry;
    }
    uint32_t ui32Sorted = kNone;
    for (uint32_t ui32Run : aui32Runs) ui32Sorted = MergeLists(ui32Run, ui32Sorted);
    return ui32Sorted;
}

bool CKFreeBlockIndex::Renumber() {
    uint32_t ui32Head = WriteList();
    if (Build(ui32Head)) return true;
    // The bins are of no use now, but the list Build was given is whole.
    m_ui32BrokenListHead = ui32Head;
    m_bBroken = true;
    return false;
}

bool CKFreeBlockIndex::Fail(uint32_t a_ui32Block) {
    // The block was never filed, so the written list lacks it and it can simply go in front.
    m_View.SetNextFree(a_ui32Block, m_bBroken ? m_ui32BrokenListHead : WriteList());
    m_bBroken = true;
    return false;
}

// The blocks of a merged list in stamp order, largest first.
void CKFreeBlockIndex::FileMerged(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    uint32_t ui32Bin = BinOf(a_ui32Size);
    MarkFilled(ui32Bin);
    if (ui32Bin >= kExactBins) return FileInOrder(&m_aui32Pushed[ui32Bin], a_ui32Block, a_ui32Size, a_ui32Stamp);
    MergedArray& merged = m_aMerged[ui32Bin];
    if (merged.m_ui32Count == merged.m_ui32Capacity) {
        uint32_t ui32Capacity = merged.m_ui32Capacity ? merged.m_ui32Capacity * 2 : 4;
        // A failed realloc leaves the old array valid, so the pointer is replaced only after the
        // check.
        auto* pEntries = static_cast<MergedEntry*>(std::realloc(merged.m_pEntries, sizeof(MergedEntry) * ui32Capacity));
        // Without room the block joins the pushed list, placed by a walk: slower, as right.
        if (!pEntries) return FileInOrder(&m_aui32Pushed[ui32Bin], a_ui32Block, a_ui32Size, a_ui32Stamp);
        merged.m_pEntries = pEntries;
        merged.m_ui32Capacity = ui32Capacity;
    }
    // Among stamps 3, 8, 12 a block stamped 10 goes to index 2 and 12 moves up.
    uint32_t ui32At = LowerBound(merged, a_ui32Stamp);
    std::memmove(merged.m_pEntries + ui32At + 1, merged.m_pEntries + ui32At,
                 sizeof(MergedEntry) * (merged.m_ui32Count - ui32At));
    merged.m_pEntries[ui32At] = MergedEntry{a_ui32Stamp, a_ui32Block};
    // The bit must match a count above zero: BestOfExactBin reads the entry at count - 1 on the
    // strength of it.
    if (merged.m_ui32Count++ == 0) m_aui64HasMerged[ui32Bin >> 6] |= uint64_t(1) << (ui32Bin & 63);
    // The marker in place of a back link makes Remove look for the block in the array, by its
    // stamp.
    Store(a_ui32Block, a_ui32Size, Record{a_ui32Stamp, kInMergedArray, kNone});
}

void CKFreeBlockIndex::RemoveMerged(uint32_t a_ui32Bin, uint32_t a_ui32Stamp) {
    MergedArray& merged = m_aMerged[a_ui32Bin];
    // Stamps are unique and this one is in the array, so the lower bound is its own entry.
    uint32_t ui32At = LowerBound(merged, a_ui32Stamp);
    if (--merged.m_ui32Count == 0) m_aui64HasMerged[a_ui32Bin >> 6] &= ~(uint64_t(1) << (a_ui32Bin & 63));
    // The count is already lowered: removing index 1 of 4 moves 3 - 1 = 2 entries down.
    std::memmove(merged.m_pEntries + ui32At, merged.m_pEntries + ui32At + 1,
                 sizeof(MergedEntry) * (merged.m_ui32Count - ui32At));
}

// Index of the first entry whose stamp is not below the given one, or the count when there is
// none.
uint32_t CKFreeBlockIndex::LowerBound(const MergedArray& a_Merged, uint32_t a_ui32Stamp) {
    uint32_t ui32Low = 0, ui32High = a_Merged.m_ui32Count;
    while (ui32Low < ui32High) {
        uint32_t ui32Middle = (ui32Low + ui32High) >> 1;
        if (a_Merged.m_pEntries[ui32Middle].m_ui32Stamp < a_ui32Stamp)
            ui32Low = ui32Middle + 1;
        else
            ui32High = ui32Middle;
    }
    return ui32Low;
}

void CKFreeBlockIndex::FileInOrder(uint32_t* a_pui32Head, uint32_t a_ui32Block, uint32_t a_ui32Size,
                                   uint32_t a_ui32Stamp) {
    uint32_t ui32Previous = kNone;
    uint32_t ui32Next = *a_pui32Head;
    while (ui32Next != kNone) {
        uint32_t ui32NextSize = m_View.Size(ui32Next);
        Record next = Load(ui32Next, ui32NextSize);
        // Stops at the first block that belongs behind the new one. With 70000 bytes at stamps 9
        // and 4, then 72000 bytes, a 70000-byte block stamped 6 goes between the first two.
        if (ui32NextSize > a_ui32Size || (ui32NextSize == a_ui32Size && next.m_ui32Stamp < a_ui32Stamp)) break;
        ui32Previous = ui32Next;
        ui32Next = next.m_ui32BinNext;
    }
    // If the walk stopped at once, ui32Previous is still kNone and Link makes the block the head.
    Link(a_pui32Head, ui32Previous, ui32Next, a_ui32Block, a_ui32Size, a_ui32Stamp);
}

uint32_t CKFreeBlockIndex::FindInRangeBin(uint32_t a_ui32Bin, uint32_t a_ui32Request) const {
    for (uint32_t ui32Block = m_aui32Pushed[a_ui32Bin]; ui32Block != kNone;) {
        uint32_t ui32Size = m_View.Size(ui32Block);
        // Sizes rise and stamps fall along the list, so the first block that fits is also the
        // smallest and, among equals, the newest. Past the end, Find goes on to the later bins.
        if (ui32Size >= a_ui32Request) return ui32Block;
        ui32Block = Get(ui32Block, ui32Size, &Record::m_ui32BinNext);
    }
    return kNone;
}
