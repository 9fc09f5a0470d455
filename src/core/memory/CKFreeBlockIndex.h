#pragma once
// Size bins over the free blocks of one engine heap, so that the block the best-fit walk
// of the free list would end on is found without walking.
//
// The free list only ever grows at its head and loses blocks anywhere, so a block's place
// in it is the order in which it was pushed: every push takes a new, larger stamp and the
// list runs from the largest stamp to the smallest (a block that grows by a merge keeps
// its place and its stamp). The walk takes the first block of exactly the request size in
// list order, else the smallest larger block, the first met among equals: that is the
// block with the smallest size >= request and, among those, the largest stamp.
//
// Sizes below 64 KB have a bin each. A bin keeps its blocks in two groups, both in stamp
// order: the blocks pushed on the free list, a list linked through their records (each
// push has the largest stamp so far, so it simply goes first), and the blocks that grew
// into this size by a merge, which keep an old stamp: they sit in a small sorted array of
// {stamp, block} in the C heap, placed by a binary search instead of a walk over blocks
// spread across the heap. The bin's answer is the newer of the list's head and the
// array's last entry. Larger sizes share 16 bins per power of two, each one list in
// (size up, stamp down) order; they are few.
//
// The stamps hold the free list's order, so while the index runs the pool does not keep
// the list's links in the headers up to date: taking a block from the middle of the list
// then touches no other block. WriteList writes the links again, in stamp order, when the
// list itself is wanted (inspection, the plain walk, or giving the index up).
//
// Every free block keeps a 12-byte record at the start of its payload: its stamp and its
// neighbours in its bin list. Blocks too small for it (zero-size and 4- and 8-byte blocks,
// which the pool accepts directly) keep theirs in a side table. The bins and the side
// table live in the C run-time heap, not in the heap they describe.
#include <cstdint>
#include <unordered_map>

#include "core/memory/CKHeapLayout.h"

class CKFreeBlockIndex {
public:
    static constexpr uint32_t kNone = CKHeapView::kNone;

    struct Record {
        uint32_t m_ui32Stamp;         // place in the free list: larger is nearer the head
        uint32_t m_ui32BinPrevious;   // neighbours in the bin list (kInMergedArray: the block
                                      // is in its bin's array of merged blocks instead); the
                                      // head's back link is stale and never read
        uint32_t m_ui32BinNext;
    };
    static constexpr uint32_t kRecordSize = sizeof(Record);
    static constexpr uint32_t kInMergedArray = 0xFFFFFFFEu;

    static constexpr uint32_t kExactLimit = 65536;
    static constexpr uint32_t kExactBins = kExactLimit >> 2;
    static constexpr uint32_t kSubBins = 16;
    static constexpr uint32_t kFirstRangeLog = 16;
    static constexpr uint32_t kLastRangeLog = 29;  // block sizes stay below 2^30
    static constexpr uint32_t kBinCount = kExactBins + (kLastRangeLog - kFirstRangeLog + 1) * kSubBins;
    static constexpr uint32_t kBitmapWords = (kBinCount + 63) / 64;
    static constexpr uint32_t kSummaryWords = (kBitmapWords + 63) / 64;

    // Null when the C heap cannot hold the index.
    static CKFreeBlockIndex* New(uint8_t* a_pHeapBase);
    static void Delete(CKFreeBlockIndex* a_pIndex);

    // Files every block of the free list that starts at a_ui32Head (linked through the
    // headers), the head with the largest stamp. False when the C heap cannot hold a side
    // record: the index is then of no use, the list is as it was.
    bool Build(uint32_t a_ui32Head);
    // Links every indexed block through the headers' next-free fields in stamp order and
    // answers the head. Allocates nothing.
    uint32_t WriteList();

    // a_ui32Block was just freed: it goes at the head of the free list. False when the C
    // heap cannot hold what the index needs: the index is then of no use, and the whole
    // list, this block at its head, has been written to the headers.
    bool Push(uint32_t a_ui32Block, uint32_t a_ui32Size);
    // Takes a free block out of the index (and so out of the free list).
    void Unlink(uint32_t a_ui32Block, uint32_t a_ui32Size);
    // A free block about to grow in place keeps its list place and stamp: it leaves its
    // bin here, before its header changes, and is filed again by EndResize once its size
    // is final. A side record moves into the payload now (the block grows by at least a
    // header): the caller must have read the header of the block it absorbs.
    void BeginResize(uint32_t a_ui32Block, uint32_t a_ui32OldSize, uint32_t a_ui32NewSize);
    void EndResize(uint32_t a_ui32Block, uint32_t a_ui32NewSize);

    // The block with the smallest size >= a_ui32Request and, among those, the largest
    // stamp; kNone when every free block is smaller.
    uint32_t Find(uint32_t a_ui32Request) const;

    // Starts fetching what taking a free block out of the index will touch (its
    // neighbours in its bin lie anywhere in the heap), so that those fetches overlap
    // instead of following one another.
    void PrefetchNeighbours(uint32_t a_ui32Block, uint32_t a_ui32Size) const;

    static uint32_t BinOf(uint32_t a_ui32Size) {
        if (a_ui32Size < kExactLimit) return a_ui32Size >> 2;
        uint32_t ui32Log = 31u - static_cast<uint32_t>(__builtin_clz(a_ui32Size));
        uint32_t ui32Sub = (a_ui32Size >> (ui32Log - 4)) & (kSubBins - 1);
        return kExactBins + (ui32Log - kFirstRangeLog) * kSubBins + ui32Sub;
    }

    // Stamps are 32-bit: when they reach the limit the index is built again from the
    // list, numbered from 1 (the order does not change). Tests lower the limit to make
    // that happen often.
    void SetStampLimit(uint32_t a_ui32Limit) { m_ui32StampLimit = a_ui32Limit; }

private:
    using RecordField = uint32_t Record::*;

    explicit CKFreeBlockIndex(uint8_t* a_pHeapBase);
    ~CKFreeBlockIndex();

    K_INLINE Record* InPayload(uint32_t a_ui32Block) const {
        return reinterpret_cast<Record*>(m_View.PayloadOf(a_ui32Block));
    }
    K_INLINE Record Load(uint32_t a_ui32Block, uint32_t a_ui32Size) const {
        if (a_ui32Size < kRecordSize) return m_SideRecords.find(a_ui32Block)->second;
        Record* p = InPayload(a_ui32Block);
        K_UNPOISON(p, kRecordSize);
        Record record = *p;
        K_POISON(p, kRecordSize);
        return record;
    }
    K_INLINE void Store(uint32_t a_ui32Block, uint32_t a_ui32Size, const Record& a_Record) {
        if (a_ui32Size < kRecordSize) {
            m_SideRecords.find(a_ui32Block)->second = a_Record;
            return;
        }
        Record* p = InPayload(a_ui32Block);
        K_UNPOISON(p, kRecordSize);
        p->m_ui32Stamp = a_Record.m_ui32Stamp;
        p->m_ui32BinPrevious = a_Record.m_ui32BinPrevious;
        p->m_ui32BinNext = a_Record.m_ui32BinNext;
        K_POISON(p, kRecordSize);
    }
    K_INLINE uint32_t Get(uint32_t a_ui32Block, uint32_t a_ui32Size, RecordField a_Field) const {
        if (a_ui32Size < kRecordSize) return m_SideRecords.find(a_ui32Block)->second.*a_Field;
        Record* p = InPayload(a_ui32Block);
        K_UNPOISON(p, kRecordSize);
        uint32_t ui32Value = p->*a_Field;
        K_POISON(p, kRecordSize);
        return ui32Value;
    }
    K_INLINE void Set(uint32_t a_ui32Block, uint32_t a_ui32Size, RecordField a_Field, uint32_t a_ui32Value) {
        if (a_ui32Size < kRecordSize) {
            m_SideRecords.find(a_ui32Block)->second.*a_Field = a_ui32Value;
            return;
        }
        Record* p = InPayload(a_ui32Block);
        K_UNPOISON(p, kRecordSize);
        p->*a_Field = a_ui32Value;
        K_POISON(p, kRecordSize);
    }
    // A block named by another's record: its size is in its header. (Neighbours in an
    // exact bin share the block's size; range bins hold no small blocks.)
    K_INLINE uint32_t SizeInBin(uint32_t a_ui32Block, uint32_t a_ui32BinSize) const {
        return a_ui32BinSize < kExactLimit ? a_ui32BinSize : m_View.Size(a_ui32Block);
    }

    // Filing writes the block's whole record: its stamp and its bin neighbours (the record
    // is written from values, not copied, so no partly written copy is read back).
    void FileFresh(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp);
    void FileMerged(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp);
    void RemoveMerged(uint32_t a_ui32Bin, uint32_t a_ui32Stamp);
    // A list kept in (size up, stamp down) order, placed by a walk from its head.
    void FileInOrder(uint32_t* a_pui32Head, uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp);
    void Link(uint32_t* a_pui32Head, uint32_t a_ui32Previous, uint32_t a_ui32Next, uint32_t a_ui32Block,
              uint32_t a_ui32Size, uint32_t a_ui32Stamp);
    // Two lists linked through the headers, each in stamp order, merged into one.
    uint32_t MergeLists(uint32_t a_ui32A, uint32_t a_ui32B);
    uint32_t StampOf(uint32_t a_ui32Block) const { return Get(a_ui32Block, m_View.Size(a_ui32Block), &Record::m_ui32Stamp); }
    // The stamps ran out: the list is written, then filed again numbered from 1.
    bool Renumber();
    // Gives up: writes the whole list, a_ui32Block (not filed) at its head.
    bool Fail(uint32_t a_ui32Block);
    void Remove(uint32_t a_ui32Block, uint32_t a_ui32Size, const Record& a_Record);
    // Of the two lists of an exact bin, the head with the larger stamp.
    uint32_t BestOfExactBin(uint32_t a_ui32Bin) const;
    uint32_t FindInRangeBin(uint32_t a_ui32Bin, uint32_t a_ui32Request) const;
    // Links the blocks of one bin list through the headers in front of a_ui32List.
    uint32_t Thread(uint32_t a_ui32Head, uint32_t a_ui32List) const;
    // The bitmap marks bins that may hold blocks: a bin that empties keeps its bit until a
    // search passes over it, which keeps taking and giving back a bin's only block cheap.
    uint32_t NextNonEmptyBin(uint32_t a_ui32From) const;
    uint32_t NextMarkedBin(uint32_t a_ui32From) const;
    bool IsEmpty(uint32_t a_ui32Bin) const {
        return m_aui32Pushed[a_ui32Bin] == kNone && (a_ui32Bin >= kExactBins || !HasMerged(a_ui32Bin));
    }
    K_INLINE void MarkFilled(uint32_t a_ui32Bin) {
        uint64_t& ui64Word = m_aui64Bitmap[a_ui32Bin >> 6];
        uint64_t ui64Bit = uint64_t(1) << (a_ui32Bin & 63);
        if (ui64Word & ui64Bit) return;
        ui64Word |= ui64Bit;
        m_aui64Summary[a_ui32Bin >> 12] |= uint64_t(1) << ((a_ui32Bin >> 6) & 63);
    }
    void MarkEmpty(uint32_t a_ui32Bin) const {
        uint64_t& ui64Word = m_aui64Bitmap[a_ui32Bin >> 6];
        ui64Word &= ~(uint64_t(1) << (a_ui32Bin & 63));
        if (!ui64Word) m_aui64Summary[a_ui32Bin >> 12] &= ~(uint64_t(1) << ((a_ui32Bin >> 6) & 63));
    }
    void Clear();

    CKHeapView m_View;
    uint32_t m_ui32LastStamp;
    uint32_t m_ui32StampLimit;
    uint32_t m_ui32BrokenListHead;  // after a failed renumbering: the list it wrote
    bool m_bBroken;
    mutable uint64_t m_aui64Summary[kSummaryWords];  // bit w: word w of the bitmap is not zero
    mutable uint64_t m_aui64Bitmap[kBitmapWords];    // bit b: bin b may hold blocks
    uint32_t m_aui32Pushed[kBinCount];       // exact bins: pushed blocks; range bins: all
    struct MergedEntry {
        uint32_t m_ui32Stamp;
        uint32_t m_ui32Block;
    };
    struct MergedArray {  // stamps up
        MergedEntry* m_pEntries;
        uint32_t m_ui32Count;
        uint32_t m_ui32Capacity;
    };
    static uint32_t LowerBound(const MergedArray& a_Merged, uint32_t a_ui32Stamp);
    // Bit b: exact bin b has merged blocks. The arrays are looked at only then, which
    // keeps them out of the cache lines the common paths touch.
    bool HasMerged(uint32_t a_ui32Bin) const { return (m_aui64HasMerged[a_ui32Bin >> 6] >> (a_ui32Bin & 63)) & 1; }
    uint64_t m_aui64HasMerged[kExactBins / 64];
    MergedArray m_aMerged[kExactBins];       // exact bins: blocks that grew into the size
    std::unordered_map<uint32_t, Record> m_SideRecords;
};

// ---------------------------------------------------------------- hot paths

inline uint32_t CKFreeBlockIndex::NextNonEmptyBin(uint32_t a_ui32From) const {
    for (;;) {
        uint32_t ui32Bin = NextMarkedBin(a_ui32From);
        if (ui32Bin == kNone || !IsEmpty(ui32Bin)) return ui32Bin;
        MarkEmpty(ui32Bin);
        a_ui32From = ui32Bin + 1;
    }
}

inline uint32_t CKFreeBlockIndex::NextMarkedBin(uint32_t a_ui32From) const {
    if (a_ui32From >= kBinCount) return kNone;
    uint32_t ui32Word = a_ui32From >> 6;
    uint64_t ui64Bits = m_aui64Bitmap[ui32Word] & (~uint64_t(0) << (a_ui32From & 63));
    if (!ui64Bits) {
        uint32_t ui32Next = ui32Word + 1;
        for (;;) {
            if (ui32Next >= kBitmapWords) return kNone;
            uint32_t ui32SummaryWord = ui32Next >> 6;
            uint64_t ui64Words = m_aui64Summary[ui32SummaryWord] & (~uint64_t(0) << (ui32Next & 63));
            if (ui64Words) {
                ui32Word = (ui32SummaryWord << 6) + static_cast<uint32_t>(__builtin_ctzll(ui64Words));
                break;
            }
            ui32Next = (ui32SummaryWord + 1) << 6;
        }
        ui64Bits = m_aui64Bitmap[ui32Word];
    }
    return (ui32Word << 6) + static_cast<uint32_t>(__builtin_ctzll(ui64Bits));
}

inline uint32_t CKFreeBlockIndex::BestOfExactBin(uint32_t a_ui32Bin) const {
    uint32_t ui32Pushed = m_aui32Pushed[a_ui32Bin];
    if (!HasMerged(a_ui32Bin)) return ui32Pushed;
    const MergedArray& merged = m_aMerged[a_ui32Bin];
    const MergedEntry& newest = merged.m_pEntries[merged.m_ui32Count - 1];
    if (ui32Pushed == kNone) return newest.m_ui32Block;
    return Get(ui32Pushed, a_ui32Bin << 2, &Record::m_ui32Stamp) > newest.m_ui32Stamp ? ui32Pushed
                                                                                       : newest.m_ui32Block;
}

inline uint32_t CKFreeBlockIndex::Find(uint32_t a_ui32Request) const {
    uint32_t ui32Bin = BinOf(a_ui32Request);
    if (ui32Bin < kExactBins) {
        if (!IsEmpty(ui32Bin)) return BestOfExactBin(ui32Bin);
    } else {
        // A range bin also holds smaller sizes.
        uint32_t ui32Block = FindInRangeBin(ui32Bin, a_ui32Request);
        if (ui32Block != kNone) return ui32Block;
    }
    // Every size of a later bin is larger than every size of this one.
    uint32_t ui32Next = NextNonEmptyBin(ui32Bin + 1);
    if (ui32Next == kNone) return kNone;
    return ui32Next < kExactBins ? BestOfExactBin(ui32Next) : m_aui32Pushed[ui32Next];
}

// Puts a block between two neighbours of a bin list (a_pui32Head: the list's head).
inline void CKFreeBlockIndex::Link(uint32_t* a_pui32Head, uint32_t a_ui32Previous, uint32_t a_ui32Next,
                                   uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    Store(a_ui32Block, a_ui32Size, Record{a_ui32Stamp, a_ui32Previous, a_ui32Next});
    if (a_ui32Next != kNone) Set(a_ui32Next, SizeInBin(a_ui32Next, a_ui32Size), &Record::m_ui32BinPrevious, a_ui32Block);
    if (a_ui32Previous != kNone)
        Set(a_ui32Previous, SizeInBin(a_ui32Previous, a_ui32Size), &Record::m_ui32BinNext, a_ui32Block);
    else
        *a_pui32Head = a_ui32Block;
}

inline void CKFreeBlockIndex::FileFresh(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    uint32_t ui32Bin = BinOf(a_ui32Size);
    MarkFilled(ui32Bin);
    if (ui32Bin >= kExactBins) return FileInOrder(&m_aui32Pushed[ui32Bin], a_ui32Block, a_ui32Size, a_ui32Stamp);
    uint32_t& ui32Head = m_aui32Pushed[ui32Bin];
    Link(&ui32Head, kNone, ui32Head, a_ui32Block, a_ui32Size, a_ui32Stamp);
}

inline void CKFreeBlockIndex::Remove(uint32_t a_ui32Block, uint32_t a_ui32Size, const Record& a_Record) {
    uint32_t ui32Bin = BinOf(a_ui32Size);
    if (a_Record.m_ui32BinPrevious == kInMergedArray) return RemoveMerged(ui32Bin, a_Record.m_ui32Stamp);
    uint32_t& ui32Head = m_aui32Pushed[ui32Bin];
    if (ui32Head == a_ui32Block) {
        // The head's back link is never read (the head is known by the bin), so the next
        // block, which now heads the list, is left as it is: taking a bin's best block
        // touches no other block.
        ui32Head = a_Record.m_ui32BinNext;
        return;
    }
    if (a_Record.m_ui32BinNext != kNone)
        Set(a_Record.m_ui32BinNext, SizeInBin(a_Record.m_ui32BinNext, a_ui32Size), &Record::m_ui32BinPrevious,
            a_Record.m_ui32BinPrevious);
    Set(a_Record.m_ui32BinPrevious, SizeInBin(a_Record.m_ui32BinPrevious, a_ui32Size), &Record::m_ui32BinNext,
        a_Record.m_ui32BinNext);
}

K_INLINE bool CKFreeBlockIndex::Push(uint32_t a_ui32Block, uint32_t a_ui32Size) {
    if (m_ui32LastStamp >= m_ui32StampLimit && !Renumber()) return Fail(a_ui32Block);
    if (a_ui32Size < kRecordSize) {
        try {
            m_SideRecords.emplace(a_ui32Block, Record{});
        } catch (...) {
            return Fail(a_ui32Block);
        }
    }
    FileFresh(a_ui32Block, a_ui32Size, ++m_ui32LastStamp);
    return true;
}

K_INLINE void CKFreeBlockIndex::PrefetchNeighbours(uint32_t a_ui32Block, uint32_t a_ui32Size) const {
    if (a_ui32Size < kRecordSize) return;
    const Record* p = InPayload(a_ui32Block);
    K_UNPOISON(p, kRecordSize);
    uint32_t ui32BinPrevious = p->m_ui32BinPrevious;
    uint32_t ui32BinNext = p->m_ui32BinNext;
    K_POISON(p, kRecordSize);
    // (A stale back link of a list's head costs a useless fetch, nothing more.)
    if (ui32BinPrevious != kInMergedArray) {
        m_View.Prefetch(ui32BinPrevious);
        m_View.Prefetch(ui32BinNext);
    }
}

K_INLINE void CKFreeBlockIndex::Unlink(uint32_t a_ui32Block, uint32_t a_ui32Size) {
    Remove(a_ui32Block, a_ui32Size, Load(a_ui32Block, a_ui32Size));
    if (a_ui32Size < kRecordSize) m_SideRecords.erase(a_ui32Block);
}

inline void CKFreeBlockIndex::BeginResize(uint32_t a_ui32Block, uint32_t a_ui32OldSize, uint32_t a_ui32NewSize) {
    Record record = Load(a_ui32Block, a_ui32OldSize);
    Remove(a_ui32Block, a_ui32OldSize, record);
    if (a_ui32OldSize < kRecordSize && a_ui32NewSize >= kRecordSize) {
        m_SideRecords.erase(a_ui32Block);
        Store(a_ui32Block, a_ui32NewSize, record);
    }
}

inline void CKFreeBlockIndex::EndResize(uint32_t a_ui32Block, uint32_t a_ui32NewSize) {
    FileMerged(a_ui32Block, a_ui32NewSize, Load(a_ui32Block, a_ui32NewSize).m_ui32Stamp);
}
