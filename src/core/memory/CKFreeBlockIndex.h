#pragma once
// Side records of the free blocks of one engine heap, kept in size bins so that the
// best-fit choice of the free-list walk is found without walking.
//
// The free list only ever grows at its head and loses blocks anywhere, so a block's
// place in it is the order in which it was pushed: every push takes a new, larger stamp
// and the list runs from the largest stamp to the smallest. The walk takes the first
// block of exactly the request size in list order, else the smallest larger block, the
// first met among equals: that is the block with the smallest size >= request and,
// among those, the largest stamp. The bins keep their records sorted by (size up,
// stamp down), so that block is the first record >= request.
//
// Records live in the C run-time heap, not in the engine heap they describe.
#include <cstdint>
#include <unordered_map>

class CKFreeBlockIndex {
public:
    static constexpr uint32_t kNil = 0xFFFFFFFFu;

    struct Node {
        uint64_t m_ui64Stamp;          // place in the free list: larger is nearer the head
        uint32_t m_ui32Block;          // header offset from the heap base
        uint32_t m_ui32Size;           // payload size of the block
        uint32_t m_ui32ListPrevious;   // records of the neighbours in the free list, kNil at the ends
        uint32_t m_ui32ListNext;
        uint32_t m_ui32BinPrevious;    // neighbours in the bin, kNil at the ends
        uint32_t m_ui32BinNext;
    };

    // Sizes below this have one bin per multiple of 4; above, 16 bins per power of two.
    static constexpr uint32_t kExactLimit = 4096;
    static constexpr uint32_t kExactBins = kExactLimit / 4;
    static constexpr uint32_t kSubBins = 16;
    static constexpr uint32_t kFirstRangeLog = 12;  // log2(kExactLimit)
    static constexpr uint32_t kLastRangeLog = 31;
    static constexpr uint32_t kBinCount = kExactBins + (kLastRangeLog - kFirstRangeLog + 1) * kSubBins;
    static constexpr uint32_t kBitmapWords = (kBinCount + 63) / 64;

    // Answers null when the C heap cannot hold the record.
    static CKFreeBlockIndex* New();
    static void Delete(CKFreeBlockIndex* a_pIndex);

    // A record for one block; kNil when the C heap is exhausted.
    uint32_t NewNode();
    void DeleteNode(uint32_t a_ui32Node);
    Node& At(uint32_t a_ui32Node) { return m_pNodes[a_ui32Node]; }
    const Node& At(uint32_t a_ui32Node) const { return m_pNodes[a_ui32Node]; }

    uint64_t NextStamp() { return ++m_ui64LastStamp; }
    // The record of the free list's head, kNil when the list is empty.
    uint32_t m_ui32ListHead;
    // Files a record by its size and stamp, or takes it out of its bin.
    void Insert(uint32_t a_ui32Node);
    void Remove(uint32_t a_ui32Node);
    // The record with the smallest size >= a_ui32Request and, among those, the largest
    // stamp; kNil when every block is smaller.
    uint32_t FindFirstAtLeast(uint32_t a_ui32Request) const;

    // A block of size 0 has no payload word to name its record: the index keeps it.
    // False when the C heap is exhausted.
    bool SetZeroSizeNode(uint32_t a_ui32Block, uint32_t a_ui32Node);
    uint32_t GetZeroSizeNode(uint32_t a_ui32Block) const;
    void ClearZeroSizeNode(uint32_t a_ui32Block);

    uint32_t GetNodeCount() const { return m_ui32LiveNodes; }
    static uint32_t BinOf(uint32_t a_ui32Size);

private:
    CKFreeBlockIndex();
    ~CKFreeBlockIndex();
    uint32_t NextNonEmptyBin(uint32_t a_ui32From) const;

    uint32_t m_aui32BinHead[kBinCount];
    uint32_t m_aui32BinTail[kBinCount];
    uint64_t m_aui64Bitmap[kBitmapWords];
    uint32_t m_ui32BitmapSummary;  // bit w: word w of the bitmap is not zero
    Node* m_pNodes;
    uint32_t m_ui32Capacity;
    uint32_t m_ui32FreeNodes;      // unused records, linked through m_ui32BinNext
    uint32_t m_ui32LiveNodes;
    uint64_t m_ui64LastStamp;
    std::unordered_map<uint32_t, uint32_t> m_ZeroSizeNodes;
};

static_assert(CKFreeBlockIndex::kBitmapWords <= 32, "the bitmap summary is one 32-bit word");
