/*
 * Builds mutexes and counting semaphores over the standard library and starts detached threads.
 * Both kinds share SyncObject, whose m_bIsMutex picks the path in Wait: a mutex is locked
 * directly, a semaphore is waited for through its condition and count. Unlock and Signal each act
 * on their own kind alone.
 */
#include "platform/RealThreads.h"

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

// A mutex uses m_Mutex, which its holder may lock again; a semaphore uses the members below it,
// with m_iCount guarded by m_Lock.
struct SyncObject {
    bool m_bIsMutex;
    std::recursive_timed_mutex m_Mutex;
    std::mutex m_Lock;
    std::condition_variable m_Condition;
    int m_iCount = 0;
    int m_iMaximum = 0;
};

SyncObject* RealThreads::CreateMutex() {
    SyncObject* p = new SyncObject();
    p->m_bIsMutex = true;
    return p;
}

SyncObject* RealThreads::CreateSemaphore(int initialCount, int maximumCount) {
    SyncObject* p = new SyncObject();
    p->m_bIsMutex = false;
    p->m_iCount = initialCount;
    p->m_iMaximum = maximumCount;
    return p;
}

// A negative timeout waits without limit and 0 only polls; false means a null object or a timeout.
bool RealThreads::Wait(SyncObject* object, int timeoutMs) {
    if (!object) return false;
    if (object->m_bIsMutex) {
        if (timeoutMs < 0) {
            object->m_Mutex.lock();
            return true;
        }
        return object->m_Mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
    }
    std::unique_lock<std::mutex> lock(object->m_Lock);
    // Tested under m_Lock before and after sleeping, so an earlier signal is not missed and a
    // stray wake-up is not taken for one.
    auto ready = [object] { return object->m_iCount > 0; };
    if (timeoutMs < 0) {
        object->m_Condition.wait(lock, ready);
    } else if (!object->m_Condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    --object->m_iCount;
    return true;
}

void RealThreads::Unlock(SyncObject* mutex) {
    if (mutex && mutex->m_bIsMutex) mutex->m_Mutex.unlock();
}

bool RealThreads::Signal(SyncObject* semaphore) {
    if (!semaphore || semaphore->m_bIsMutex) return false;
    {
        std::lock_guard<std::mutex> lock(semaphore->m_Lock);
        // A full semaphore refuses: with a maximum of 1, a second Signal with no Wait between
        // returns false.
        if (semaphore->m_iCount >= semaphore->m_iMaximum) return false;
        ++semaphore->m_iCount;
    }
    semaphore->m_Condition.notify_one();
    return true;
}

void RealThreads::Close(SyncObject* object) { delete object; }

namespace {
struct ThreadStart {
    void (*m_pfnEntry)(void*);
    void* m_pArgument;
    int m_iPriority;
};
}  // namespace

bool RealThreads::StartThread(void (*entry)(void*), void* argument, int priority) {
    ThreadStart start{entry, argument, priority};
    try {
        // start is captured by value, since the local may be gone before the thread runs.
        std::thread thread([start] {
            // Below normal: a raised nice value for this thread only.
            if (start.m_iPriority < 0)
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -start.m_iPriority);
            start.m_pfnEntry(start.m_pArgument);
        });
        thread.detach();
    } catch (...) {
        return false;
    }
    return true;
}

uint64_t RealThreads::CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

void RealThreads::SetCurrentThreadNormalPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 0);
}

}  // namespace platform
