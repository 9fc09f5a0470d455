#pragma once
// Worker threads, locks and the yield that ends every frame.
#include <cstdint>

namespace platform {
struct SyncObject;
struct ThreadHandle;
}

// Holds one mutex or semaphore.
struct CKSyncHandle {
    platform::SyncObject* m_pHandle = nullptr;
};

// Holds one worker thread that its owner joins.
struct CKThreadHandle {
    platform::ThreadHandle* m_pHandle = nullptr;
};

// What a worker thread runs: the first step, then the second, with one argument.
struct CKThreadParameter {
    void (*m_pfnFirst)(void*);
    void (*m_pfnSecond)(void*);
    void* m_pArgument;
};

int InitThreads();
void ShutdownThreads();
// The name is informative only. Priority -1 is the default: one step below normal.
// With an out handle the caller owns the thread and joins it (JoinWorkerThread) before
// what the thread uses goes away; without one the thread runs on detached.
bool CreateWorkerThread(CKThreadHandle* a_pOutHandle, CKThreadParameter* a_pParameter, const char* a_szName,
                        int a_iPriority);
// Waits for the thread to end and empties the handle; nothing when it is empty. The
// running count no longer includes a joined thread.
void JoinWorkerThread(CKThreadHandle* a_pHandle);
bool IsMainThread();
// Pumps window messages when asked (until the window is active again), then yields:
// 1 ms while a worker thread runs, else 0 ms.
void YieldToSystem(bool a_bPump);
// Number of running threads: the engine's workers and every other thread the platform
// started (a stream worker, an asynchronous read).
int32_t GetRunningThreadCount();

void MutexCreate(CKSyncHandle* a_pHandle, const char* a_szName);
void MutexUnlock(CKSyncHandle* a_pHandle);
void SemaphoreCreate(CKSyncHandle* a_pHandle, int a_iInitial, int a_iMaximum);
void SemaphoreSignal(CKSyncHandle* a_pHandle);
void SyncWait(CKSyncHandle* a_pHandle);
// True unless the wait timed out.
bool SyncWaitTimeout(CKSyncHandle* a_pHandle, uint32_t a_ui32Milliseconds);
void SyncClose(CKSyncHandle* a_pHandle);
void SleepMs(uint32_t a_ui32Milliseconds);

// The window-active flag of the shell, read by the main loop and the yield.
bool IsWindowActive();
void SetWindowActive(bool a_bActive);
