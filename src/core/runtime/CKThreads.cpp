#include "core/runtime/CKThreads.h"

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace {
uint64_t g_ui64MainThreadId = 0;
bool g_bWindowActive = false;

platform::Threads& Threads() { return *platform::Get().threads; }

void ThreadEntry(void* a_pParameter) {
    CKThreadParameter* pParameter = static_cast<CKThreadParameter*>(a_pParameter);
    if (pParameter->m_pfnFirst) pParameter->m_pfnFirst(pParameter->m_pArgument);
    if (pParameter->m_pfnSecond) pParameter->m_pfnSecond(pParameter->m_pArgument);
}
}  // namespace

int InitThreads() {
    g_ui64MainThreadId = Threads().CurrentThreadId();
    Threads().SetCurrentThreadNormalPriority();
    return 1;
}

void ShutdownThreads() { g_ui64MainThreadId = 0; }

bool CreateWorkerThread(CKThreadHandle* a_pOutHandle, CKThreadParameter* a_pParameter, const char*, int a_iPriority) {
    platform::ThreadHandle* pThread = Threads().StartThread(&ThreadEntry, a_pParameter, a_iPriority);
    if (!pThread) return false;
    if (a_pOutHandle)
        a_pOutHandle->m_pHandle = pThread;
    else
        Threads().Detach(pThread);
    return true;
}

void JoinWorkerThread(CKThreadHandle* a_pHandle) {
    if (!a_pHandle || !a_pHandle->m_pHandle) return;
    platform::ThreadHandle* pThread = a_pHandle->m_pHandle;
    a_pHandle->m_pHandle = nullptr;
    Threads().Join(pThread);
}

bool IsMainThread() { return g_ui64MainThreadId == 0 || Threads().CurrentThreadId() == g_ui64MainThreadId; }

int32_t GetRunningThreadCount() { return platform::RunningThreadCount(); }

namespace {
// A quit that arrives inside a modal wait is left for the main loop and turned into a
// quit request, so the modal frames end too.
bool DispatchOrKeepQuit(platform::EventLoop& a_Events, const platform::WindowMessage& a_Message) {
    if (a_Message.message == platform::WM_QUIT) {
        a_Events.PostMessage(a_Message);
        if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->RequestQuit();
        return false;
    }
    a_Events.DispatchMessage(a_Message);
    return true;
}

// Dispatches what is waiting and, while the window is inactive, waits for more.
void PumpUntilActive() {
    platform::EventLoop& events = *platform::Get().events;
    do {
        platform::WindowMessage message;
        while (events.PeekMessage(&message))
            if (!DispatchOrKeepQuit(events, message)) return;
        if (!g_bWindowActive) {
            // Nothing to do until the window comes back: sleep in the wait for the next message.
            events.GetMessage(&message);
            if (!DispatchOrKeepQuit(events, message)) return;
        }
    } while (!g_bWindowActive);
}
}  // namespace

void YieldToSystem(bool a_bPump) {
    if (a_bPump) PumpUntilActive();
    // Even when a quit cut the pump short, the frame gives the workers their slice.
    SleepMs(GetRunningThreadCount() > 0 ? 1 : 0);
}

void MutexCreate(CKSyncHandle* a_pHandle, const char*) { a_pHandle->m_pHandle = Threads().CreateMutex(); }
void MutexUnlock(CKSyncHandle* a_pHandle) { Threads().Unlock(a_pHandle->m_pHandle); }
void SemaphoreCreate(CKSyncHandle* a_pHandle, int a_iInitial, int a_iMaximum) {
    a_pHandle->m_pHandle = Threads().CreateSemaphore(a_iInitial, a_iMaximum);
}
void SemaphoreSignal(CKSyncHandle* a_pHandle) { Threads().Signal(a_pHandle->m_pHandle); }
void SyncWait(CKSyncHandle* a_pHandle) { Threads().Wait(a_pHandle->m_pHandle, -1); }
bool SyncWaitTimeout(CKSyncHandle* a_pHandle, uint32_t a_ui32Milliseconds) {
    return Threads().Wait(a_pHandle->m_pHandle, static_cast<int>(a_ui32Milliseconds));
}
void SyncClose(CKSyncHandle* a_pHandle) {
    if (a_pHandle->m_pHandle) Threads().Close(a_pHandle->m_pHandle);
    a_pHandle->m_pHandle = nullptr;
}
void SleepMs(uint32_t a_ui32Milliseconds) { platform::Get().clock->SleepMs(a_ui32Milliseconds); }

bool IsWindowActive() { return g_bWindowActive; }
void SetWindowActive(bool a_bActive) { g_bWindowActive = a_bActive; }
