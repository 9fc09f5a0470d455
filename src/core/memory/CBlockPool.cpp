/*
 * Cuts chunks from the engine heap into equal items and strings them on a free list. A pool gets
 * its first chunk when Take finds no free item; AddChunk then links the chunk in front of the
 * older ones and its items into the free list. The chunk links serve FreeAll alone, which walks
 * them to return the memory.
 */
#include "core/memory/CBlockPool.h"

#include "core/memory/CKMemoryManager.h"

namespace {

struct PoolSize {
    uint32_t m_ui32Nominal;
    uint32_t m_ui32ItemsPerChunk;
};

// Same order as the sizes in BlockPoolIndex, whose result indexes the pools built from these rows.
constexpr PoolSize kPoolSizes[kBlockPoolCount] = {{4, 2047},  {8, 1024},  {12, 512}, {16, 128}, {20, 512},
                                                  {24, 512}, {28, 512}, {32, 512}, {40, 128}, {44, 8}};

constexpr CBlockPool MakeEmptyPool(const PoolSize& a_Size) {
    // The 12-byte row gives 24-byte items, so a chunk takes 512 * 24 + 8 = 12296 bytes.
    return CBlockPool{nullptr, nullptr, 2 * a_Size.m_ui32Nominal, a_Size.m_ui32ItemsPerChunk, a_Size.m_ui32Nominal, {}};
}

// Asked for a size no pool serves: it has no items to give.
CBlockPool g_NoPool{nullptr, nullptr, 0, 0, 0, {}};

}  // namespace

// Constant-initialised: static constructors of other files may take items before ours run.
constinit CBlockPool g_aBlockPools[kBlockPoolCount] = {
    MakeEmptyPool(kPoolSizes[0]), MakeEmptyPool(kPoolSizes[1]), MakeEmptyPool(kPoolSizes[2]),
    MakeEmptyPool(kPoolSizes[3]), MakeEmptyPool(kPoolSizes[4]), MakeEmptyPool(kPoolSizes[5]),
    MakeEmptyPool(kPoolSizes[6]), MakeEmptyPool(kPoolSizes[7]), MakeEmptyPool(kPoolSizes[8]),
    MakeEmptyPool(kPoolSizes[9])};

void CBlockPool::AddChunk() {
    // An item must hold the free link.
    if (m_ui32ItemsPerChunk == 0 || m_ui32ItemSize < sizeof(void*)) return;
    auto* pChunk = static_cast<uint8_t*>(MemAlloc(GetChunkBytes()));
    // Nothing has changed yet, so Take sees the list still empty and answers null.
    if (!pChunk) return;
    std::memcpy(pChunk, &m_pChunkList, sizeof(void*));
    m_pChunkList = pChunk;
    uint8_t* pItem = pChunk + sizeof(void*);
    // Stops one short: with 8 items it writes 7 links and leaves pItem on the last.
    for (uint32_t i = 0; i + 1 < m_ui32ItemsPerChunk; ++i, pItem += m_ui32ItemSize) {
        uint8_t* pNext = pItem + m_ui32ItemSize;
        std::memcpy(pItem, &pNext, sizeof(void*));
    }
    void* pLast = m_pFreeHead;  // null: refills happen on an empty free list
    std::memcpy(pItem, &pLast, sizeof(void*));
    m_pFreeHead = pChunk + sizeof(void*);
}

void CBlockPool::FreeAll() {
    CKSpinLockGuard guard(m_Lock);
    void* pChunk = m_pChunkList;
    while (pChunk) {
        void* pPrevious;
        // The link lies inside the chunk, so it is read before the chunk is freed.
        std::memcpy(&pPrevious, pChunk, sizeof(void*));
        MemFree(pChunk);
        pChunk = pPrevious;
    }
    // The sizes stay, so a later Take starts again with a new chunk.
    m_pChunkList = nullptr;
    m_pFreeHead = nullptr;
}

void InitBlockPools() {
    for (int i = 0; i < kBlockPoolCount; ++i)
        if (!g_aBlockPools[i].m_pChunkList) g_aBlockPools[i] = MakeEmptyPool(kPoolSizes[i]);
}

void FreeBlockPools() {
    for (CBlockPool& pool : g_aBlockPools) pool.FreeAll();
}

CBlockPool& GetBlockPool(uint32_t a_ui32NominalSize) {
    int iIndex = BlockPoolIndex(a_ui32NominalSize);
    return iIndex < kBlockPoolCount ? g_aBlockPools[iIndex] : g_NoPool;
}
