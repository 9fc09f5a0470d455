#include "platform/Threads.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int32_t> g_i32Running{0};
std::atomic<uint64_t> g_ui64Started{0};

struct CountedStart {
    void (*m_pfnEntry)(void*);
    void* m_pArgument;
};

void RunCounted(void* a_pStart) {
    CountedStart start = *static_cast<CountedStart*>(a_pStart);
    delete static_cast<CountedStart*>(a_pStart);
    start.m_pfnEntry(start.m_pArgument);
    // Released: whoever sees the count drop also sees what the entry wrote.
    g_i32Running.fetch_sub(1, std::memory_order_acq_rel);
}
}  // namespace

ThreadHandle* Threads::StartThread(void (*entry)(void*), void* argument, int priority) {
    if (!entry) return nullptr;
    CountedStart* pStart = new CountedStart{entry, argument};
    // Counted before it starts: a thread that ends at once cannot take the count below zero.
    g_i32Running.fetch_add(1, std::memory_order_acq_rel);
    ThreadHandle* pThread = Launch(&RunCounted, pStart, priority);
    if (!pThread) {
        g_i32Running.fetch_sub(1, std::memory_order_acq_rel);
        delete pStart;
        return nullptr;
    }
    g_ui64Started.fetch_add(1, std::memory_order_relaxed);
    return pThread;
}

int32_t RunningThreadCount() { return g_i32Running.load(std::memory_order_acquire); }

uint64_t StartedThreadCount() { return g_ui64Started.load(std::memory_order_relaxed); }

}  // namespace platform
