// Takes and gives back block-pool items the way a pooled list grows and shrinks, on the
// engine's pool (which locks every take and give-back, since the streaming thread uses
// the pools too) and on the same free list without a lock, and prints what the lock costs
// as a ratio.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"

namespace {

constexpr int kListLength = 64;

// The pool's free list as it was before it had a lock: one chunk, enough for the list.
struct UnlockedFreeList {
    void* m_pFreeHead = nullptr;
    void* m_pChunk = nullptr;
    explicit UnlockedFreeList(uint32_t a_ui32ItemSize, uint32_t a_ui32Items) {
        m_pChunk = std::malloc(static_cast<size_t>(a_ui32ItemSize) * a_ui32Items);
        uint8_t* pItem = static_cast<uint8_t*>(m_pChunk);
        for (uint32_t i = 0; i < a_ui32Items; ++i, pItem += a_ui32ItemSize) Free(pItem);
    }
    ~UnlockedFreeList() { std::free(m_pChunk); }
    void* Take() {
        void* pItem = m_pFreeHead;
        if (pItem) std::memcpy(&m_pFreeHead, pItem, sizeof(void*));
        return pItem;
    }
    void Free(void* a_pItem) {
        std::memcpy(a_pItem, &m_pFreeHead, sizeof(void*));
        m_pFreeHead = a_pItem;
    }
};

template <class TPool>
void GrowAndShrink(benchmark::State& a_State, TPool& a_Pool) {
    void* apItems[kListLength];
    for (auto _ : a_State) {
        for (void*& pItem : apItems) pItem = a_Pool.Take();
        benchmark::DoNotOptimize(apItems);
        for (int i = kListLength; i-- > 0;) a_Pool.Free(apItems[i]);
        benchmark::ClobberMemory();
    }
    a_State.SetItemsProcessed(static_cast<int64_t>(a_State.iterations()) * kListLength * 2);
}

void BM_EnginePool(benchmark::State& a_State) {
    CBlockPool& pool = GetBlockPool(12);
    GrowAndShrink(a_State, pool);
}
BENCHMARK(BM_EnginePool);

void BM_UnlockedFreeList(benchmark::State& a_State) {
    UnlockedFreeList list(GetBlockPool(12).m_ui32ItemSize, 512);
    GrowAndShrink(a_State, list);
}
BENCHMARK(BM_UnlockedFreeList);

}  // namespace

int main(int argc, char** argv) {
    InitEngineCore();
    InitBlockPools();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("locked pool / unlocked free list", "BM_EnginePool", "BM_UnlockedFreeList");
    FreeBlockPools();
    return 0;
}
