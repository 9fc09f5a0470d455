#include "core/runtime/CKSpinLock.h"

#include <cstdint>
#include <thread>

void CKSpinLock::LockContended() {
    uint32_t ui32Spins = 0;
    do {
        // Wait on a plain read, so that waiters do not fight over the cache line; the
        // holder may be a thread of lower priority, so give it the processor soon.
        while (m_bHeld.load(std::memory_order_relaxed))
            if (++ui32Spins > 64) std::this_thread::yield();
    } while (m_bHeld.exchange(true, std::memory_order_acquire));
}
