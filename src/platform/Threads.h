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
    // The caller owns the handle and gives it back with Join or Detach.
    virtual ThreadHandle* StartThread(void (*entry)(void*), void* argument, int priority) = 0;
    // Waits for the thread to end. Never from the thread itself.
    virtual void Join(ThreadHandle* thread) = 0;
    // Lets the thread run on by itself.
    virtual void Detach(ThreadHandle* thread) = 0;
    virtual uint64_t CurrentThreadId() = 0;
    virtual void SetCurrentThreadNormalPriority() = 0;
};

}  // namespace platform
