#pragma once
#include "platform/Platform.h"
#include "platform/Threads.h"

namespace platform {

// std::thread, a re-entrant timed mutex and a counting semaphore with a maximum.
class RealThreads : public Threads {
public:
    SyncObject* CreateMutex() override;
    SyncObject* CreateSemaphore(int initialCount, int maximumCount) override;
    bool Wait(SyncObject* object, int timeoutMs) override;
    void Unlock(SyncObject* mutex) override;
    bool Signal(SyncObject* semaphore) override;
    void Close(SyncObject* object) override;
    void Join(ThreadHandle* thread) override;
    void Detach(ThreadHandle* thread) override;
    uint64_t CurrentThreadId() override;
    void SetCurrentThreadNormalPriority() override;

protected:
    ThreadHandle* Launch(void (*entry)(void*), void* argument, int priority) override;
    // A handle of a thread that has already ended, for back ends that run the entry inline.
    static ThreadHandle* NewEndedHandle();
};

}  // namespace platform
