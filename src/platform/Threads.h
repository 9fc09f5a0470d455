#pragma once
// Worker threads, mutexes and semaphores.
#include <cstdint>

namespace platform {

struct SyncObject;
struct ThreadHandle;

class Threads {
public:
    virtual ~Threads() = default;
    virtual SyncObject* CreateMutex() = 0;  // re-entrant, not initially owned
    virtual SyncObject* CreateSemaphore(int initialCount, int maximumCount) = 0;
    // Mutex: lock. Semaphore: take one. timeoutMs < 0 waits for ever; false on time-out.
    virtual bool Wait(SyncObject* object, int timeoutMs) = 0;
    virtual void Unlock(SyncObject* mutex) = 0;
    // Releases a semaphore by one; false when it is already at its maximum.
    virtual bool Signal(SyncObject* semaphore) = 0;
    virtual void Close(SyncObject* object) = 0;
    // Starts a thread; priority -1 is one step below normal. Null when it cannot start.
    // The caller owns the handle and gives it back with Join or Detach. Every thread of the
    // engine starts here, so that RunningThreadCount sees it until its entry returns.
    ThreadHandle* StartThread(void (*entry)(void*), void* argument, int priority);
    // Waits for the thread to end. Never from the thread itself.
    virtual void Join(ThreadHandle* thread) = 0;
    // Lets the thread run on by itself.
    virtual void Detach(ThreadHandle* thread) = 0;
    virtual uint64_t CurrentThreadId() = 0;
    virtual void SetCurrentThreadNormalPriority() = 0;

protected:
    // The back end's own start, reached only through StartThread.
    virtual ThreadHandle* Launch(void (*entry)(void*), void* argument, int priority) = 0;
    // For a back end that wraps another: starts on it without counting the thread twice.
    static ThreadHandle* LaunchOn(Threads& inner, void (*entry)(void*), void* argument, int priority) {
        return inner.Launch(entry, argument, priority);
    }
};

// Threads started through Threads::StartThread whose entry has not returned yet.
int32_t RunningThreadCount();
// Threads ever started through Threads::StartThread in this process.
uint64_t StartedThreadCount();

}  // namespace platform
