#include "platform/real/RealThreads.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// One object for both kinds. The mutex is built on the same lock and condition as the
// semaphore so that it keeps the owner: only the owning thread can release it (a
// release by another thread is refused, not undefined), and it is re-entrant.
// Every wake-up is notified while the inner lock is held, so an object may be closed
// as soon as the thread that released it has returned.
struct SyncObject {
    bool m_bIsMutex = false;
    std::mutex m_Lock;
    std::condition_variable m_Condition;
    // Semaphore: the count and its maximum. Mutex: the recursion depth of the owner.
    int m_iCount = 0;
    int m_iMaximum = 0;
    uint64_t m_ui64Owner = 0;
};

namespace {
// Asked on every lock and unlock: the system call is made once per thread.
uint64_t ThisThreadId() {
    thread_local uint64_t t_ui64Id = static_cast<uint64_t>(syscall(SYS_gettid));
    return t_ui64Id;
}

// Waits for the predicate with the Windows time-out convention: negative for ever.
template <class Predicate>
bool WaitFor(std::unique_lock<std::mutex>& a_Lock, std::condition_variable& a_Condition, int a_iTimeoutMs,
             Predicate a_Ready) {
    if (a_iTimeoutMs < 0) {
        a_Condition.wait(a_Lock, a_Ready);
        return true;
    }
    return a_Condition.wait_for(a_Lock, std::chrono::milliseconds(a_iTimeoutMs), a_Ready);
}
}  // namespace

SyncObject* RealThreads::CreateMutex() {
    SyncObject* p = new SyncObject();
    p->m_bIsMutex = true;
    return p;
}

SyncObject* RealThreads::CreateSemaphore(int initialCount, int maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    SyncObject* p = new SyncObject();
    p->m_iCount = initialCount;
    p->m_iMaximum = maximumCount;
    return p;
}

bool RealThreads::Wait(SyncObject* object, int timeoutMs) {
    if (!object) return false;
    std::unique_lock<std::mutex> lock(object->m_Lock);
    if (object->m_bIsMutex) {
        uint64_t self = ThisThreadId();
        if (object->m_ui64Owner == self) {
            ++object->m_iCount;
            return true;
        }
        if (!WaitFor(lock, object->m_Condition, timeoutMs, [object] { return object->m_ui64Owner == 0; }))
            return false;
        object->m_ui64Owner = self;
        object->m_iCount = 1;
        return true;
    }
    if (!WaitFor(lock, object->m_Condition, timeoutMs, [object] { return object->m_iCount > 0; })) return false;
    --object->m_iCount;
    return true;
}

void RealThreads::Unlock(SyncObject* mutex) {
    if (!mutex || !mutex->m_bIsMutex) return;
    std::lock_guard<std::mutex> lock(mutex->m_Lock);
    if (mutex->m_ui64Owner != ThisThreadId()) return;
    if (--mutex->m_iCount > 0) return;
    mutex->m_ui64Owner = 0;
    mutex->m_Condition.notify_one();
}

bool RealThreads::Signal(SyncObject* semaphore) {
    if (!semaphore || semaphore->m_bIsMutex) return false;
    std::lock_guard<std::mutex> lock(semaphore->m_Lock);
    if (semaphore->m_iCount >= semaphore->m_iMaximum) return false;
    ++semaphore->m_iCount;
    semaphore->m_Condition.notify_one();
    return true;
}

void RealThreads::Close(SyncObject* object) { delete object; }

struct ThreadHandle {
    std::thread m_Thread;  // not joinable for a handle of an entry that ran inline
};

namespace {
struct ThreadStart {
    void (*m_pfnEntry)(void*);
    void* m_pArgument;
    int m_iPriority;
};
}  // namespace

// The one place in the engine that makes a thread (Threads::StartThread counts it).
ThreadHandle* RealThreads::Launch(void (*entry)(void*), void* argument, int priority) {
    if (!entry) return nullptr;
    ThreadStart start{entry, argument, priority};
    ThreadHandle* pHandle = new ThreadHandle();
    try {
        pHandle->m_Thread = std::thread([start] {
            // Below normal: a raised nice value for this thread only.
            if (start.m_iPriority < 0)
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -start.m_iPriority);
            start.m_pfnEntry(start.m_pArgument);
            // SDL keeps per-thread state (its error text, the current GL context) for any
            // thread that called it; only its own threads free it by themselves.
            SDL_TLSCleanup();
        });
    } catch (...) {
        delete pHandle;
        return nullptr;
    }
    return pHandle;
}

void RealThreads::Join(ThreadHandle* thread) {
    if (!thread) return;
    if (thread->m_Thread.joinable()) {
        // A thread that waited for itself would wait for ever: it runs on instead.
        if (thread->m_Thread.get_id() == std::this_thread::get_id())
            thread->m_Thread.detach();
        else
            thread->m_Thread.join();
    }
    delete thread;
}

void RealThreads::Detach(ThreadHandle* thread) {
    if (!thread) return;
    if (thread->m_Thread.joinable()) thread->m_Thread.detach();
    delete thread;
}

ThreadHandle* RealThreads::NewEndedHandle() { return new ThreadHandle(); }

uint64_t RealThreads::CurrentThreadId() { return ThisThreadId(); }

void RealThreads::SetCurrentThreadNormalPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 0);
}

}  // namespace platform
