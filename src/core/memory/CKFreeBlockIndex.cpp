#include "core/memory/CKFreeBlockIndex.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

CKFreeBlockIndex::CKFreeBlockIndex(uint8_t* a_pHeapBase)
    : m_View(a_pHeapBase), m_ui32LastStamp(0), m_ui32StampLimit(0xFFFFFFFFu) {
    for (MergedArray& merged : m_aMerged) merged = MergedArray{nullptr, 0, 0};
    Clear();
}

CKFreeBlockIndex::~CKFreeBlockIndex() {
    for (MergedArray& merged : m_aMerged) std::free(merged.m_pEntries);
}

CKFreeBlockIndex* CKFreeBlockIndex::New(uint8_t* a_pHeapBase) {
    void* p = std::malloc(sizeof(CKFreeBlockIndex));
    if (!p) return nullptr;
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
        for (uint32_t ui32Block : list)
            if (m_View.Size(ui32Block) < kRecordSize) m_SideRecords.emplace(ui32Block, Record{});
    } catch (...) {
        return false;
    }
    // Filed from the tail up: each block is then the newest of its bin, as when it was pushed.
    uint32_t ui32Count = static_cast<uint32_t>(list.size());
    m_ui32LastStamp = ui32Count;
    for (uint32_t i = ui32Count; i-- > 0;) {
        FileFresh(list[i], m_View.Size(list[i]), i ? list[i - 1] : kNone, ui32Count - i);
    }
    return true;
}

bool CKFreeBlockIndex::FileMerged(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32ListPrevious,
                                  uint32_t a_ui32Stamp) {
    uint32_t ui32Bin = BinOf(a_ui32Size);
    if (ui32Bin >= kExactBins) {
        FileInRange(ui32Bin, a_ui32Block, a_ui32Size, a_ui32ListPrevious, a_ui32Stamp);
        return true;
    }
    MergedArray& merged = m_aMerged[ui32Bin];
    if (merged.m_ui32Count == merged.m_ui32Capacity) {
        uint32_t ui32Capacity = merged.m_ui32Capacity ? merged.m_ui32Capacity * 2 : 4;
        auto* pEntries = static_cast<MergedEntry*>(std::realloc(merged.m_pEntries, sizeof(MergedEntry) * ui32Capacity));
        if (!pEntries) return false;
        merged.m_pEntries = pEntries;
        merged.m_ui32Capacity = ui32Capacity;
    }
    uint32_t ui32At = LowerBound(merged, a_ui32Stamp);
    std::memmove(merged.m_pEntries + ui32At + 1, merged.m_pEntries + ui32At,
                 sizeof(MergedEntry) * (merged.m_ui32Count - ui32At));
    merged.m_pEntries[ui32At] = MergedEntry{a_ui32Stamp, a_ui32Block};
    if (merged.m_ui32Count++ == 0) m_aui64HasMerged[ui32Bin >> 6] |= uint64_t(1) << (ui32Bin & 63);
    MarkFilled(ui32Bin);
    Store(a_ui32Block, a_ui32Size, Record{a_ui32ListPrevious, a_ui32Stamp, kInMergedArray, kNone});
    return true;
}

void CKFreeBlockIndex::RemoveMerged(uint32_t a_ui32Bin, uint32_t a_ui32Stamp) {
    MergedArray& merged = m_aMerged[a_ui32Bin];
    uint32_t ui32At = LowerBound(merged, a_ui32Stamp);
    if (--merged.m_ui32Count == 0) m_aui64HasMerged[a_ui32Bin >> 6] &= ~(uint64_t(1) << (a_ui32Bin & 63));
    std::memmove(merged.m_pEntries + ui32At, merged.m_pEntries + ui32At + 1,
                 sizeof(MergedEntry) * (merged.m_ui32Count - ui32At));
}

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

// A range bin holds one list in (size up, stamp down) order.
void CKFreeBlockIndex::FileInRange(uint32_t a_ui32Bin, uint32_t a_ui32Block, uint32_t a_ui32Size,
                                   uint32_t a_ui32ListPrevious, uint32_t a_ui32Stamp) {
    MarkFilled(a_ui32Bin);
    uint32_t ui32Previous = kNone;
    uint32_t ui32Next = m_aui32Pushed[a_ui32Bin];
    while (ui32Next != kNone) {
        uint32_t ui32NextSize = m_View.Size(ui32Next);
        Record next = Load(ui32Next, ui32NextSize);
        if (ui32NextSize > a_ui32Size || (ui32NextSize == a_ui32Size && next.m_ui32Stamp < a_ui32Stamp)) break;
        ui32Previous = ui32Next;
        ui32Next = next.m_ui32BinNext;
    }
    Link(&m_aui32Pushed[a_ui32Bin], ui32Previous, ui32Next, a_ui32Block, a_ui32Size, a_ui32ListPrevious,
         a_ui32Stamp);
}

uint32_t CKFreeBlockIndex::FindInRangeBin(uint32_t a_ui32Bin, uint32_t a_ui32Request) const {
    for (uint32_t ui32Block = m_aui32Pushed[a_ui32Bin]; ui32Block != kNone;) {
        uint32_t ui32Size = m_View.Size(ui32Block);
        if (ui32Size >= a_ui32Request) return ui32Block;
        ui32Block = Get(ui32Block, ui32Size, &Record::m_ui32BinNext);
    }
    return kNone;
}
