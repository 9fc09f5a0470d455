#pragma once
// Counts the blocks a benchmark's frames ask for: malloc, calloc and realloc of the
// executable through glibc's own entry points (operator new goes through malloc), and the
// engine heap's count. The GL driver's own blocks, which follow the sizes of the buffers it
// is sent, are kept out by a gate in front of the device. Include in one source file of an
// executable only: it defines the C library's allocation functions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/memory/CKMemoryManager.h"
#include "platform/ForwardingPlatform.h"

// Under AddressSanitizer (the dev build's brief runs) malloc is the sanitizer's: its
// allocator's hooks count the blocks instead of functions in front of glibc's.
#if defined(__SANITIZE_ADDRESS__)
#define K_COUNT_BY_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K_COUNT_BY_SANITIZER_HOOKS 1
#endif
#endif

#ifdef K_COUNT_BY_SANITIZER_HOOKS
#include <sanitizer/allocator_interface.h>
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}
#endif

namespace counted {
inline std::atomic<uint64_t> g_ui64Mallocs{0};
// Above 0 while the GL driver works for a device call: its blocks are not the engine's.
inline thread_local int t_iInDriver = 0;
inline void CountMalloc() {
    if (t_iInDriver == 0) g_ui64Mallocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace counted

#ifdef K_COUNT_BY_SANITIZER_HOOKS
namespace counted {
inline void SanitizerMalloc(const volatile void*, size_t) { CountMalloc(); }
inline void SanitizerFree(const volatile void*) {}
[[maybe_unused]] static const int s_iHooks = __sanitizer_install_malloc_and_free_hooks(&SanitizerMalloc, &SanitizerFree);
}  // namespace counted
#else
extern "C" {
void* malloc(size_t a_Size) {
    counted::CountMalloc();
    return __libc_malloc(a_Size);
}
void* calloc(size_t a_Count, size_t a_Size) {
    counted::CountMalloc();
    return __libc_calloc(a_Count, a_Size);
}
void* realloc(void* a_p, size_t a_Size) {
    counted::CountMalloc();
    return __libc_realloc(a_p, a_Size);
}
void free(void* a_p) { __libc_free(a_p); }
}
#endif

namespace counted {

inline uint64_t Mallocs() { return g_ui64Mallocs.load(); }

// Both counters see a block asked for here (through a pointer the compiler cannot see
// through, so that the pair is not optimised away).
inline bool CountersCount() {
    void* (*volatile pfnMalloc)(size_t) = &malloc;
    const uint64_t ui64Heap = MemAllocationCount(), ui64Mallocs = Mallocs();
    void* pBlock = pfnMalloc(64);
    void* pHeapBlock = MemAlloc(64);
    free(pBlock);
    MemFree(pHeapBlock);
    return MemAllocationCount() == ui64Heap + 1 && Mallocs() == ui64Mallocs + 1;
}

// Whether a_Pass asks for no block of either counter; false with the reason when it does,
// or when the counters count nothing.
template <class Pass>
bool PassAllocatesNothing(Pass a_Pass, std::string* a_pWhy) {
    if (!CountersCount()) return *a_pWhy = "the allocation counters count nothing", false;
    const uint64_t ui64Mallocs = Mallocs(), ui64Heap = MemAllocationCount();
    a_Pass();
    if (Mallocs() != ui64Mallocs || MemAllocationCount() != ui64Heap) return *a_pWhy = "the queries allocated", false;
    return true;
}

// Runs a_Query(i) for the benchmark's iterations, i going round 0 to a_ui32Count - 1; a
// block asked for on the way fails the benchmark.
template <class Query>
void RunWithoutAllocations(benchmark::State& state, uint32_t a_ui32Count, Query a_Query) {
    const uint64_t ui64Mallocs = Mallocs(), ui64Heap = MemAllocationCount();
    uint32_t i = 0;
    for (auto _ : state) {
        a_Query(i);
        i = (i + 1) % a_ui32Count;
    }
    if (Mallocs() != ui64Mallocs || MemAllocationCount() != ui64Heap) state.SkipWithError("a query allocated");
}

// Blocks of both counters asked for so far.
inline uint64_t BlocksSoFar() { return Mallocs() + MemAllocationCount(); }

// Runs a_Frame for the benchmark's iterations and reports the blocks asked for per frame
// (counter allocs_per_frame); any block fails the benchmark.
template <class Frame>
void MeasureFrames(benchmark::State& a_State, Frame a_Frame) {
    const uint64_t ui64Before = BlocksSoFar();
    for (auto _ : a_State) a_Frame();
    const uint64_t ui64Blocks = BlocksSoFar() - ui64Before;
    a_State.counters["allocs_per_frame"] = double(ui64Blocks) / double(a_State.iterations());
    if (ui64Blocks) a_State.SkipWithError("a frame allocated");
}

// The real device behind a gate that keeps the driver's own allocations out of the count
// during the calls a frame makes.
class DriverGate : public platform::ForwardingGpu {
public:
    explicit DriverGate(platform::Gpu& a_Inner) : ForwardingGpu(a_Inner) {}
    struct Inside {
        Inside() { ++t_iInDriver; }
        ~Inside() { --t_iInDriver; }
    };
    void Clear(platform::Color a_Colour) override {
        Inside in;
        m_Inner.Clear(a_Colour);
    }
    void ClearViewport(uint32_t a_ui32Flags, platform::Color a_Colour, float a_fDepth) override {
        Inside in;
        m_Inner.ClearViewport(a_ui32Flags, a_Colour, a_fDepth);
    }
    void Present() override {
        Inside in;
        m_Inner.Present();
    }
    bool BindTarget(platform::GpuTarget a_Target) override {
        Inside in;
        return m_Inner.BindTarget(a_Target);
    }
    void SetViewport(int32_t a_i32X, int32_t a_i32Y, int32_t a_i32W, int32_t a_i32H) override {
        Inside in;
        m_Inner.SetViewport(a_i32X, a_i32Y, a_i32W, a_i32H);
    }
    bool Blit(platform::GpuTarget a_Source, const int32_t a_ai32Source[4], platform::GpuTarget a_Target,
              const int32_t a_ai32Target[4], bool a_bLinear) override {
        Inside in;
        return m_Inner.Blit(a_Source, a_ai32Source, a_Target, a_ai32Target, a_bLinear);
    }
    platform::GpuBuffer CreateBuffer(platform::GpuBufferKind a_eKind, uint32_t a_ui32Bytes, const void* a_pData,
                                     bool a_bDynamic) override {
        Inside in;
        return m_Inner.CreateBuffer(a_eKind, a_ui32Bytes, a_pData, a_bDynamic);
    }
    bool UpdateBuffer(platform::GpuBuffer a_Buffer, uint32_t a_ui32Offset, uint32_t a_ui32Bytes,
                      const void* a_pData) override {
        Inside in;
        return m_Inner.UpdateBuffer(a_Buffer, a_ui32Offset, a_ui32Bytes, a_pData);
    }
    bool Draw(const platform::GpuState& a_State, const platform::GpuDrawCall& a_Call) override {
        Inside in;
        return m_Inner.Draw(a_State, a_Call);
    }
};

}  // namespace counted
