// Replays one allocation trace shaped like a level import against the engine heap and
// against the C library's allocator, and prints how much slower (or faster) the engine
// heap is.
//
// The trace: many small records kept alive, short-lived read buffers of all sizes, arrays
// that grow by realloc in the owners' steps, objects released along the way, and at the
// end the whole level released, so every iteration starts from the same heap.
//
// BM_LevelImport_* time the whole trace; BM_LevelRelease_* time only its last part, the
// release of the level, which is nothing but frees (MemFree against free).
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/memory/CKHeapLayout.h"
#include "core/memory/CKMemoryManager.h"

namespace {

enum EOpKind : uint8_t { OP_ALLOC, OP_FREE, OP_REALLOC };

struct Op {
    EOpKind m_eKind;
    uint32_t m_ui32Slot;
    uint32_t m_ui32Size;
};

struct Trace {
    std::vector<Op> m_Ops;
    size_t m_ReleaseStart = 0;  // the level's release: frees only from here
    uint32_t m_ui32SlotCount = 0;
    uint64_t m_ui64PeakBytes = 0;
};

class Random {
public:
    explicit Random(uint64_t a_ui64Seed) : m_ui64State(a_ui64Seed) {}
    uint32_t Next() {
        m_ui64State ^= m_ui64State << 13;
        m_ui64State ^= m_ui64State >> 7;
        m_ui64State ^= m_ui64State << 17;
        return static_cast<uint32_t>(m_ui64State >> 16);
    }
    uint32_t Below(uint32_t a_ui32Bound) { return Next() % a_ui32Bound; }
    uint32_t Between(uint32_t a_ui32Low, uint32_t a_ui32High) { return a_ui32Low + Below(a_ui32High - a_ui32Low + 1); }

private:
    uint64_t m_ui64State;
};

// Objects read from the level: mostly small records.
uint32_t KeptSize(Random& a_Random) {
    uint32_t ui32Pick = a_Random.Below(100);
    if (ui32Pick < 80) return a_Random.Between(16, 128);
    if (ui32Pick < 97) return a_Random.Between(129, 1024);
    return a_Random.Between(1025, 8192);
}

// Read buffers and scratch records that live for a few operations.
uint32_t TemporarySize(Random& a_Random) {
    uint32_t ui32Pick = a_Random.Below(100);
    if (ui32Pick < 50) return a_Random.Between(16, 256);
    if (ui32Pick < 85) return a_Random.Between(257, 4096);
    return a_Random.Between(4097, 65536);
}

Trace MakeLevelImportTrace() {
    constexpr uint32_t kOperations = 120000;
    Trace trace;
    Random random(0x5EEDC0FFEEull);
    std::vector<uint32_t> kept, arrays, freeSlots;
    std::vector<uint32_t> sizes;  // per slot, for the peak
    struct Pending {
        uint32_t m_ui32Due;
        uint32_t m_ui32Slot;
    };
    std::vector<Pending> temporaries;
    uint64_t ui64Live = 0;

    auto NewSlot = [&]() {
        if (!freeSlots.empty()) {
            uint32_t ui32Slot = freeSlots.back();
            freeSlots.pop_back();
            return ui32Slot;
        }
        sizes.push_back(0);
        return trace.m_ui32SlotCount++;
    };
    auto Alloc = [&](uint32_t a_ui32Size) {
        uint32_t ui32Slot = NewSlot();
        trace.m_Ops.push_back({OP_ALLOC, ui32Slot, a_ui32Size});
        sizes[ui32Slot] = a_ui32Size;
        ui64Live += a_ui32Size;
        if (ui64Live > trace.m_ui64PeakBytes) trace.m_ui64PeakBytes = ui64Live;
        return ui32Slot;
    };
    auto Free = [&](uint32_t a_ui32Slot) {
        trace.m_Ops.push_back({OP_FREE, a_ui32Slot, 0});
        ui64Live -= sizes[a_ui32Slot];
        freeSlots.push_back(a_ui32Slot);
    };
    auto TakeRandom = [&](std::vector<uint32_t>& a_List) {
        uint32_t ui32Index = random.Below(static_cast<uint32_t>(a_List.size()));
        uint32_t ui32Slot = a_List[ui32Index];
        a_List[ui32Index] = a_List.back();
        a_List.pop_back();
        return ui32Slot;
    };

    for (uint32_t i = 0; i < kOperations; ++i) {
        while (!temporaries.empty() && temporaries.front().m_ui32Due <= i) {
            Free(temporaries.front().m_ui32Slot);
            temporaries.erase(temporaries.begin());
        }
        uint32_t ui32Pick = random.Below(100);
        if (ui32Pick < 45) {
            kept.push_back(Alloc(KeptSize(random)));
        } else if (ui32Pick < 70) {
            uint32_t ui32Slot = Alloc(TemporarySize(random));
            Pending pending{i + random.Between(1, 8), ui32Slot};
            auto it = temporaries.begin();
            while (it != temporaries.end() && it->m_ui32Due <= pending.m_ui32Due) ++it;
            temporaries.insert(it, pending);
        } else if (ui32Pick < 85) {
            // Pointer arrays grow to the next multiple of five elements.
            if (arrays.size() < 64 || random.Below(8) == 0) {
                arrays.push_back(Alloc(5 * 8));
            } else {
                uint32_t ui32Slot = arrays[random.Below(static_cast<uint32_t>(arrays.size()))];
                uint32_t ui32Count = sizes[ui32Slot] / 8;
                uint32_t ui32Size = (ui32Count / 5 * 5 + 5) * 8;
                trace.m_Ops.push_back({OP_REALLOC, ui32Slot, ui32Size});
                ui64Live += ui32Size - sizes[ui32Slot];
                sizes[ui32Slot] = ui32Size;
            }
        } else if (!kept.empty()) {
            Free(TakeRandom(kept));
        }
    }
    // The level goes away: temporaries first, then objects and arrays in no order.
    trace.m_ReleaseStart = trace.m_Ops.size();
    for (const Pending& pending : temporaries) Free(pending.m_ui32Slot);
    while (!kept.empty()) Free(TakeRandom(kept));
    while (!arrays.empty()) Free(TakeRandom(arrays));
    return trace;
}

const Trace& GetTrace() {
    static const Trace s_Trace = MakeLevelImportTrace();
    return s_Trace;
}

// The replay touches the first byte of every block so no allocator gets away with
// handing out pages it never maps.
template <class Allocator>
void Replay(const Trace& a_Trace, size_t a_Begin, size_t a_End, std::vector<void*>& a_Slots, Allocator& a_Allocator) {
    for (size_t i = a_Begin; i < a_End; ++i) {
        const Op& op = a_Trace.m_Ops[i];
        switch (op.m_eKind) {
            case OP_ALLOC: {
                void* p = a_Allocator.Alloc(op.m_ui32Size);
                if (p) *static_cast<volatile uint8_t*>(p) = 1;
                a_Slots[op.m_ui32Slot] = p;
                break;
            }
            case OP_FREE:
                a_Allocator.Free(a_Slots[op.m_ui32Slot]);
                break;
            case OP_REALLOC: {
                void* p = a_Allocator.Realloc(a_Slots[op.m_ui32Slot], op.m_ui32Size);
                if (p) a_Slots[op.m_ui32Slot] = p;
                break;
            }
        }
    }
}

// A private pool with the rounding of MemAllocEx and MemRealloc and the block handling of
// CKMemoryManager::Realloc, but no lock.
struct EnginePoolAllocator {
    CKMemoryPool m_Pool;
    uint64_t m_ui64Failures = 0;
    static uint32_t Round(uint32_t a_ui32Size) { return (a_ui32Size + kMemAllocGranularity - 1) & ~(kMemAllocGranularity - 1); }
    void* Alloc(uint32_t a_ui32Size) {
        void* p = m_Pool.Alloc(Round(a_ui32Size == 0 ? 4 : a_ui32Size));
        m_ui64Failures += p == nullptr;
        return p;
    }
    void Free(void* a_p) {
        if (a_p) m_Pool.Free(a_p);
    }
    void* Realloc(void* a_p, uint32_t a_ui32Size) {
        uint32_t ui32Size = Round(a_ui32Size);
        if (!a_p) return m_Pool.Alloc(ui32Size);
        uint32_t ui32Old = CKMemoryPool::GetBlockSize(a_p);
        if (ui32Old == ui32Size) return a_p;
        void* pNew = m_Pool.Alloc(ui32Size);
        m_ui64Failures += pNew == nullptr;
        if (!pNew) return nullptr;
        // The pool keeps the slack past the size asked for poisoned; the copy takes the
        // whole old block, as the engine's own resize does.
        K_UNPOISON(a_p, ui32Old);
        std::memcpy(pNew, a_p, ui32Old < ui32Size ? ui32Old : ui32Size);
        m_Pool.Free(a_p);
        return pNew;
    }
};

struct MemAllocAllocator {
    uint64_t m_ui64Failures = 0;
    void* Alloc(uint32_t a_ui32Size) {
        void* p = MemAlloc(a_ui32Size);
        m_ui64Failures += p == nullptr;
        return p;
    }
    void Free(void* a_p) { MemFree(a_p); }
    void* Realloc(void* a_p, uint32_t a_ui32Size) {
        void* p = MemRealloc(a_p, a_ui32Size);
        m_ui64Failures += p == nullptr;
        return p;
    }
};

struct MallocAllocator {
    uint64_t m_ui64Failures = 0;
    void* Alloc(uint32_t a_ui32Size) { return std::malloc(a_ui32Size); }
    void Free(void* a_p) { std::free(a_p); }
    void* Realloc(void* a_p, uint32_t a_ui32Size) { return std::realloc(a_p, a_ui32Size); }
};

template <class Allocator>
void RunTrace(benchmark::State& a_State, Allocator& a_Allocator) {
    const Trace& trace = GetTrace();
    std::vector<void*> slots(trace.m_ui32SlotCount, nullptr);
    for (auto _ : a_State) {
        Replay(trace, 0, trace.m_Ops.size(), slots, a_Allocator);
        benchmark::ClobberMemory();
    }
    a_State.SetItemsProcessed(static_cast<int64_t>(a_State.iterations() * trace.m_Ops.size()));
    a_State.counters["ops"] = static_cast<double>(trace.m_Ops.size());
    a_State.counters["peak_MB"] = static_cast<double>(trace.m_ui64PeakBytes) / (1024.0 * 1024.0);
    if (a_Allocator.m_ui64Failures) a_State.SkipWithError("allocation failed during the trace");
}

// Only the frees of the level's release are timed; the import before them is not.
template <class Allocator>
void RunRelease(benchmark::State& a_State, Allocator& a_Allocator) {
    const Trace& trace = GetTrace();
    std::vector<void*> slots(trace.m_ui32SlotCount, nullptr);
    for (auto _ : a_State) {
        a_State.PauseTiming();
        Replay(trace, 0, trace.m_ReleaseStart, slots, a_Allocator);
        a_State.ResumeTiming();
        Replay(trace, trace.m_ReleaseStart, trace.m_Ops.size(), slots, a_Allocator);
        benchmark::ClobberMemory();
    }
    size_t frees = trace.m_Ops.size() - trace.m_ReleaseStart;
    a_State.SetItemsProcessed(static_cast<int64_t>(a_State.iterations() * frees));
    a_State.counters["frees"] = static_cast<double>(frees);
    if (a_Allocator.m_ui64Failures) a_State.SkipWithError("allocation failed during the trace");
}

void ReserveDefaultHeap() {
    // Linked with the whole engine the heap already exists; alone, make one.
    if (!CKMemoryManager::GetInstance()) {
        CreateMemoryManager();
        CKMemoryManager::GetInstance()->Reserve(CKMemoryManager::kDefaultHeapSize);
    }
}

void BM_LevelImport_EnginePool(benchmark::State& a_State) {
    EnginePoolAllocator allocator;
    if (!allocator.m_Pool.Create(CKMemoryManager::kDefaultHeapSize)) {
        a_State.SkipWithError("could not reserve the heap");
        return;
    }
    RunTrace(a_State, allocator);
    allocator.m_Pool.Release();
}

void BM_LevelImport_MemAlloc(benchmark::State& a_State) {
    ReserveDefaultHeap();
    MemAllocAllocator allocator;
    RunTrace(a_State, allocator);
}

void BM_LevelImport_Malloc(benchmark::State& a_State) {
    MallocAllocator allocator;
    RunTrace(a_State, allocator);
}

void BM_LevelRelease_MemFree(benchmark::State& a_State) {
    ReserveDefaultHeap();
    MemAllocAllocator allocator;
    RunRelease(a_State, allocator);
}

void BM_LevelRelease_Free(benchmark::State& a_State) {
    MallocAllocator allocator;
    RunRelease(a_State, allocator);
}

BENCHMARK(BM_LevelImport_Malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelImport_EnginePool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelImport_MemAlloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRelease_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRelease_MemFree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("pool without lock / malloc, whole trace", "BM_LevelImport_EnginePool", "BM_LevelImport_Malloc");
    reporter.PrintRatio("MemAlloc / malloc, whole trace", "BM_LevelImport_MemAlloc", "BM_LevelImport_Malloc");
    reporter.PrintRatio("MemFree / free, level release", "BM_LevelRelease_MemFree", "BM_LevelRelease_Free");
    benchmark::Shutdown();
    return 0;
}
