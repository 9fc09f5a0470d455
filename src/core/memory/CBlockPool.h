#pragma once
// Fixed-size block pools for the engine's small records. Each pool is named by its item
// size in the original 32-bit layout; on 64-bit its items are twice that size, because
// any 32-bit word of such a record may hold a pointer here.
//
// The streaming thread takes and gives back items while the main thread does too, so
// every take and give-back holds the pool's lock.
#include <cstdint>
#include <cstring>

#include "core/runtime/CKSpinLock.h"

class CBlockPool {
public:
    void* m_pChunkList;  // most recent chunk; each chunk's first word links to the previous one
    void* m_pFreeHead;   // first free item; each free item's first word links to the next
    uint32_t m_ui32ItemSize;       // bytes per item (64-bit size)
    uint32_t m_ui32ItemsPerChunk;
    uint32_t m_ui32NominalSize;    // the item size of the 32-bit table, naming the pool
    CKSpinLock m_Lock;             // guards the chunk list and the free list

    // Takes an item (refills when empty); items are not cleared. Null when out of memory.
    void* Take() {
        CKSpinLockGuard guard(m_Lock);
        if (!m_pFreeHead) {
            AddChunk();
            if (!m_pFreeHead) return nullptr;
        }
        void* pItem = m_pFreeHead;
        std::memcpy(&m_pFreeHead, pItem, sizeof(void*));
        return pItem;
    }
    // The item's first word becomes the free link: it is reused before any other.
    void Free(void* a_pItem) {
        if (!a_pItem) return;
        CKSpinLockGuard guard(m_Lock);
        std::memcpy(a_pItem, &m_pFreeHead, sizeof(void*));
        m_pFreeHead = a_pItem;
    }
    // Gives every chunk back to the heap; items still in use become invalid.
    void FreeAll();
    // Bytes of one chunk.
    uint32_t GetChunkBytes() const { return m_ui32ItemsPerChunk * m_ui32ItemSize + static_cast<uint32_t>(sizeof(void*)); }

private:
    // One chunk: a pointer-sized link, then the items back to back, handed out in
    // ascending address order. Called with the lock held when the free list is empty; on
    // an exhausted heap the free list stays empty.
    void AddChunk();
};

constexpr int kBlockPoolCount = 10;

// The ten pools, set up with the sizes of the table from the start, so that records can be
// taken even before InitBlockPools.
extern CBlockPool g_aBlockPools[kBlockPoolCount];

// Index of the pool of a nominal item size: the smallest pool whose items hold that size,
// or kBlockPoolCount past 44 bytes.
constexpr int BlockPoolIndex(uint32_t a_ui32NominalSize) {
    constexpr uint32_t kNominalSizes[kBlockPoolCount] = {4, 8, 12, 16, 20, 24, 28, 32, 40, 44};
    for (int i = 0; i < kBlockPoolCount; ++i)
        if (a_ui32NominalSize <= kNominalSizes[i]) return i;
    return kBlockPoolCount;
}

// Sets the ten pools to empty with the sizes of the table (a pool that already hands out
// items keeps them); frees them again at shut-down.
void InitBlockPools();
void FreeBlockPools();
// The pool of a nominal item size (4, 8, 12, 16, 20, 24, 28, 32, 40 or 44; other sizes
// get the next larger pool). Past 44 bytes: a pool that never gives an item.
CBlockPool& GetBlockPool(uint32_t a_ui32NominalSize);
