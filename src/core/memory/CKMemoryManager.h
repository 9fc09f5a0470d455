#pragma once
// The engine heap: one block taken from the system at start-up and handed out by
// best fit from a single free list. Every engine allocation goes through MemAlloc.
#include <cstddef>
#include <cstdint>

struct CKMemoryBlockHeader;
class CKFreeBlockIndex;

// One managed heap.
class CKMemoryPool {
public:
    CKMemoryPool();
    virtual ~CKMemoryPool();  // does not give the heap back: that is Release
    CKMemoryPool(const CKMemoryPool&) = delete;
    CKMemoryPool& operator=(const CKMemoryPool&) = delete;

    // Takes a_Size bytes from the system; answers a_Size or 0.
    uint32_t Create(uint32_t a_Size);
    void Release();
    bool Contains(const void* a_p) const;
    // Best fit; a_Request is a multiple of 4 (others are rounded up). Null when nothing fits.
    void* Alloc(uint32_t a_Request);
    // Answers the header of the merged free block, or null when the block was not in use.
    CKMemoryBlockHeader* Free(void* a_pPayload);

    // Recorded payload size of a block in use (includes any slack it was handed out with).
    static uint32_t GetBlockSize(const void* a_pPayload);

    CKMemoryBlockHeader* GetFirstBlock() const { return m_pFirstBlock; }
    CKMemoryBlockHeader* GetFreeHead() const;
    uint32_t GetHeapSize() const { return m_ui32HeapSize; }
    uint32_t GetUsedWithHeaders() const { return m_ui32UsedWithHeaders; }
    uint32_t GetUsedPayload() const { return m_ui32UsedPayload; }
    uint32_t GetBlocksInUse() const { return m_ui32BlocksInUse; }
    uint8_t* GetHeapBase() const { return m_pHeapBase; }
    bool OwnsHeap() const { return m_bOwnsHeap != 0; }

    // The free list in list order, for inspection: the block after a_pHeader, or null.
    // The list's links are written to the headers by GetFreeHead: start there.
    CKMemoryBlockHeader* GetNextFree(const CKMemoryBlockHeader* a_pHeader) const;
    // Headers in address order: the block above a_pHeader, or null.
    CKMemoryBlockHeader* GetNextBlock(const CKMemoryBlockHeader* a_pHeader) const;
    // Copy of a header (headers are poisoned under AddressSanitizer between operations).
    static CKMemoryBlockHeader ReadHeader(const CKMemoryBlockHeader* a_pHeader);

    // The search runs on a size index of the free blocks that picks exactly the block the
    // list walk would pick; without it (or when the C heap cannot hold the index) the
    // list is walked. On by default; switching it on rebuilds it from the free list.
    bool SetIndexed(bool a_bIndexed);
    bool IsIndexed() const { return m_pIndex != nullptr; }
    // The index numbers the free list with 32-bit stamps and numbers it again from 1 when
    // they reach this limit; tests lower it to see that happen.
    void SetStampLimit(uint32_t a_ui32Limit);

private:
    // implementation details belong to CKMemoryManager.cpp
    friend struct CKMemoryPoolAccess;

    CKMemoryBlockHeader* m_pFirstBlock;
    // Offset of the first free block, as in the headers' links. While the index runs the
    // list lives in the index: the head and links are written when the list is looked at.
    mutable uint32_t m_ui32FreeHead;
    mutable uint8_t m_bListWritten;
    uint32_t m_ui32HeapSize;
    uint32_t m_ui32UsedWithHeaders;
    uint32_t m_ui32UsedPayload;
    uint32_t m_ui32BlocksInUse;
    uint8_t* m_pHeapBase;
    uint8_t m_bOwnsHeap;
    uint8_t m_bWantIndex;
    uint32_t m_ui32StampLimit;
    CKFreeBlockIndex* m_pIndex;  // null: the search walks the free list
};

// Header in front of every block: 16 bytes. Links are 32-bit byte offsets from the
// heap base (kNoBlock for none), so the header keeps its 16 bytes on 64-bit.
struct CKMemoryBlockHeader {
    uint32_t m_ui32Previous;        // block just below in address order
    uint32_t m_ui32Next;            // block just above
    uint32_t m_ui32NextFree;        // next block of the free list
    uint32_t m_ui32SizeAndFlags;    // bits 0-29 payload size, bit 30 see below, bit 31 in use

    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr uint32_t kSizeMask = 0x3FFFFFFFu;
    // The reserved bit, cleared whenever a block is handed out. On a block in use it
    // tells that the block below it is free, so that a release reads the block below
    // only when it will merge with it. A free block never has it (free blocks never
    // touch, and a block handed out never follows a free one).
    static constexpr uint32_t kReservedBit = 0x40000000u;
    static constexpr uint32_t kPreviousFreeBit = kReservedBit;
    static constexpr uint32_t kInUseBit = 0x80000000u;
    uint32_t Size() const { return m_ui32SizeAndFlags & kSizeMask; }
    bool InUse() const { return (m_ui32SizeAndFlags & kInUseBit) != 0; }
};
static_assert(sizeof(CKMemoryBlockHeader) == 16, "block headers are 16 bytes");

class CKMemoryManager {
public:
    static constexpr int kPoolCount = 1;
    static constexpr uint32_t kDefaultHeapSize = 40960000u;

    CKMemoryManager();
    virtual ~CKMemoryManager();

    uint32_t Reserve(uint32_t a_Size);
    void ReleasePools();
    uint8_t FindPool(const void* a_p) const;
    void* AllocIn(uint32_t a_Size, uint8_t a_Pool, uint8_t a_Fallback);
    void* Realloc(void* a_p, uint32_t a_Size);
    void Free(void* a_p);
    void FreeIn(void* a_p, uint8_t a_Pool);

    void ReserveLevelArea(uint32_t a_Size, uint32_t a_Tag);
    void EndLevelArea();
    void ReleaseLevelArea();

    bool IsReserved() const { return m_bReserved != 0; }
    CKMemoryPool& GetPool(int a_Index) { return m_Pools[a_Index]; }
    bool IsLevelAreaActive() const { return m_bLevelAreaActive != 0; }
    uint32_t GetLevelAreaSize() const { return m_ui32LevelAreaSize; }
    uint32_t GetLevelAreaTag() const { return m_ui32LevelAreaTag; }
    void* GetLevelAreaBlock() const { return m_pLevelAreaBlock; }

    static CKMemoryManager* GetInstance();
    // Makes another manager the one the entry points use (tests run on a small heap of
    // their own); answers the previous one.
    static CKMemoryManager* SetInstance(CKMemoryManager* a_pManager);

private:
    uint8_t m_bReserved;
    CKMemoryPool m_Pools[kPoolCount];
    uint8_t m_bLevelAreaActive;
    uint32_t m_ui32LevelAreaSize;
    uint32_t m_ui32LevelAreaCounter;
    uint32_t m_ui32LevelAreaTag;
    void* m_pLevelAreaBlock;
};

constexpr uint32_t kBlockHeaderSize = 16;
// MemAlloc and MemRealloc round sizes up to a multiple of 16 (4 on the 32-bit original):
// with 16-byte headers on a 16-byte aligned heap every payload they hand out is 16-byte
// aligned, as the C library's malloc is, for SSE types and alignas(16) members.
constexpr uint32_t kMemAllocGranularity = 16;
// The block size the entry points record for a request of a_Size bytes (0 is taken as 4).
constexpr size_t MemBlockSizeFor(size_t a_Size) {
    return ((a_Size == 0 ? 4 : a_Size) + kMemAllocGranularity - 1) & ~size_t(kMemAllocGranularity - 1);
}

void CreateMemoryManager();
void DestroyMemoryManager();

void* MemAllocEx(size_t a_Size, uint8_t a_Pool, uint8_t a_Fallback);
void* MemAlloc(size_t a_Size);
void MemFree(void* a_pBlock);
void* MemCalloc(size_t a_Count, size_t a_Size);
void* MemRealloc(void* a_pBlock, size_t a_Size);
// Allocations and reallocations asked of the engine heap so far (benchmarks check that a
// frame asks for none).
uint64_t MemAllocationCount();
// For alignments above 16: a block with room to slide the payload up to the alignment,
// the block's own address kept just below the payload. Free with MemFreeAligned and the
// same alignment. Alignments of 16 or less are plain MemAlloc and MemFree.
void* MemAllocAligned(size_t a_Size, size_t a_Alignment);
void MemFreeAligned(void* a_p, size_t a_Alignment);

// Memory functions handed to the rendering and audio kits.
uint32_t KitHintPool(uint32_t a_Hint);
bool KitHintFallback(uint32_t a_Hint);
void* KitMalloc(size_t a_Size, uint32_t a_Hint);
void KitFree(void* a_p);
void* KitRealloc(void* a_p, size_t a_Size, uint32_t a_Hint);
void* KitCalloc(size_t a_Count, size_t a_Size, uint32_t a_Hint);

// Called when an allocation fails (red) or the heap cannot be reserved (green); the
// display, once it exists, installs a handler that clears the screen in that colour.
using MemoryFailureHandler = void (*)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Answers the handler it replaces.
MemoryFailureHandler SetMemoryFailureHandler(MemoryFailureHandler a_pHandler);
