#pragma once
// Fixed-size block pools for the engine's small records. Each pool is named by its item
// size in the original 32-bit layout; on 64-bit its items are twice that size, because
// any 32-bit word of such a record may hold a pointer here.
#include <cstdint>

class CBlockPool {
public:
    void* m_pChunkList;  // most recent chunk; each chunk's first word links to the previous one
    void* m_pFreeHead;   // first free item; each free item's first word links to the next
    uint32_t m_ui32ItemSize;       // bytes per item (64-bit size)
    uint32_t m_ui32ItemsPerChunk;
    uint32_t m_ui32NominalSize;    // the item size of the 32-bit table, naming the pool

    // One chunk: a pointer-sized link, then the items back to back, handed out in
    // ascending address order.
    void AddChunk();
    // Takes an item (refills when empty); items are not cleared. Null when out of memory.
    void* Take();
    void Free(void* a_pItem);
    void FreeAll();
};

constexpr int kBlockPoolCount = 10;

// Sets the ten pools to empty with the sizes of the table; frees them again.
void InitBlockPools();
void FreeBlockPools();
// The pool of a nominal item size (4, 8, 12, 16, 20, 24, 28, 32, 40 or 44).
CBlockPool& GetBlockPool(uint32_t a_ui32NominalSize);
