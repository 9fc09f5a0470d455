#include "core/runtime/CKTrcQueue.h"

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"

namespace {
bool IsSystemMessage(int32_t a_i32Message) { return a_i32Message >= 200 && a_i32Message <= 204; }
bool IsDeviceMessage(int32_t a_i32Message) { return a_i32Message >= 500 && a_i32Message <= 503; }

bool IsQuitRequested() {
    CKGameLoop* pGameLoop = CKYellowPages::GetGameLoop();
    return pGameLoop && pGameLoop->GetQuitRequest();
}

// One modal frame; false when it ends the message (a quit, or nothing that can show it).
bool RunModalFrame() {
    CKGameLoop* pGameLoop = CKYellowPages::GetGameLoop();
    return pGameLoop && pGameLoop->RunModalFrame();
}
}  // namespace

CKTrcQueue::CKTrcQueue()
    : m_pFreeHead(nullptr),
      m_pPendingHead(nullptr),
      m_bEnabled(0),
      m_bSystemMessagesAllowed(0),
      m_bDeviceMessagesAllowed(0),
      m_aui8SavedFlags{0, 0, 0},
      m_bProcessing(0),
      m_pCurrent(nullptr),
      m_i32Waiters(0),
      m_bClosing(0) {
    // Pushed one after the other: the last entry is the first taken.
    for (Entry& entry : m_aEntries) {
        entry.m_ui32Priority = 0;
        entry.m_i32Message = -1;
        entry.m_pUserData = nullptr;
        entry.m_pfnCallback = nullptr;
        entry.m_ui32Value = 0;
        entry.m_bWaiting = 0;
        entry.m_ui32Ticket = 0;
        SemaphoreCreate(&entry.m_Semaphore, 0, 1);
        entry.m_pNext = m_pFreeHead;
        m_pFreeHead = &entry;
    }
    MutexCreate(&m_Mutex, "Trc List");
    SemaphoreCreate(&m_WaitersGone, 0, 1);
}

CKTrcQueue::~CKTrcQueue() {
    // Posters still blocked on a worker thread are woken and leave before the locks go.
    SyncWait(&m_Mutex);
    m_bClosing = 1;
    for (Entry& entry : m_aEntries)
        if (entry.m_bWaiting) SemaphoreSignal(&entry.m_Semaphore);
    bool bWaiters = m_i32Waiters > 0;
    MutexUnlock(&m_Mutex);
    while (bWaiters) {
        SyncWaitTimeout(&m_WaitersGone, kWaitPollMs);
        SyncWait(&m_Mutex);
        bWaiters = m_i32Waiters > 0;
        MutexUnlock(&m_Mutex);
    }
    for (Entry& entry : m_aEntries) SyncClose(&entry.m_Semaphore);
    SyncClose(&m_WaitersGone);
    SyncClose(&m_Mutex);
}

bool CKTrcQueue::IsMessageIgnored(int32_t a_i32Message) {
    if (IsQuitRequested() || !m_bEnabled) return true;
    if (IsSystemMessage(a_i32Message) && !m_bSystemMessagesAllowed) return true;
    if (IsDeviceMessage(a_i32Message) && !m_bDeviceMessagesAllowed) return true;
    return false;
}

bool IsTrcMessageIgnored(int32_t a_i32Message) {
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    return !pQueue || pQueue->IsMessageIgnored(a_i32Message);
}

bool CKTrcQueue::GetBlockingState() {
    SyncWait(&m_Mutex);
    const Entry* pHead = m_pPendingHead;
    bool bBlocking = m_bEnabled && pHead &&
                     ((IsSystemMessage(pHead->m_i32Message) && m_bSystemMessagesAllowed) ||
                      (IsDeviceMessage(pHead->m_i32Message) && m_bDeviceMessagesAllowed));
    MutexUnlock(&m_Mutex);
    return bBlocking;
}

void CKTrcQueue::SaveAndClearFlags() {
    m_aui8SavedFlags[0] = m_bEnabled;
    m_aui8SavedFlags[1] = m_bSystemMessagesAllowed;
    m_aui8SavedFlags[2] = m_bDeviceMessagesAllowed;
    m_bEnabled = 0;
    m_bSystemMessagesAllowed = 0;
    m_bDeviceMessagesAllowed = 0;
}

void CKTrcQueue::RestoreFlags() {
    m_bEnabled = m_aui8SavedFlags[0];
    m_bSystemMessagesAllowed = m_aui8SavedFlags[1];
    m_bDeviceMessagesAllowed = m_aui8SavedFlags[2];
}

int32_t CKTrcQueue::GetHeadMessage() {
    SyncWait(&m_Mutex);
    int32_t i32Message = m_pPendingHead ? m_pPendingHead->m_i32Message : -1;
    MutexUnlock(&m_Mutex);
    return i32Message;
}

int CKTrcQueue::GetPendingCount() {
    SyncWait(&m_Mutex);
    int iCount = 0;
    for (const Entry* p = m_pPendingHead; p; p = p->m_pNext) ++iCount;
    MutexUnlock(&m_Mutex);
    return iCount;
}

// Both under the mutex.
void CKTrcQueue::Unlink(Entry* a_pEntry) {
    for (Entry** ppLink = &m_pPendingHead; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pEntry) {
            *ppLink = a_pEntry->m_pNext;
            break;
        }
    }
    a_pEntry->m_pNext = nullptr;
}

void CKTrcQueue::Free(Entry* a_pEntry) {
    a_pEntry->m_i32Message = -1;
    a_pEntry->m_bWaiting = 0;
    a_pEntry->m_pNext = m_pFreeHead;
    m_pFreeHead = a_pEntry;
}

void CKTrcQueue::Post(int32_t a_i32Message, uint8_t a_ui8Priority, void* a_pUserData, TrcCallback a_pfnCallback,
                      uint32_t a_ui32Value) {
    if (a_i32Message == -1) return;
    if (IsDeviceMessage(a_i32Message) && !m_bDeviceMessagesAllowed) return;

    SyncWait(&m_Mutex);
    if (m_bClosing) {
        MutexUnlock(&m_Mutex);
        return;
    }
    // One message per identifier: the first poster's entry stands.
    for (const Entry* p = m_pPendingHead; p; p = p->m_pNext) {
        if (p->m_i32Message == a_i32Message) {
            MutexUnlock(&m_Mutex);
            return;
        }
    }
    Entry* pEntry = m_pFreeHead;
    if (!pEntry) {
        MutexUnlock(&m_Mutex);
        return;
    }
    m_pFreeHead = pEntry->m_pNext;
    pEntry->m_ui32Priority = a_ui8Priority;
    pEntry->m_i32Message = a_i32Message;
    pEntry->m_pUserData = a_pUserData;
    pEntry->m_pfnCallback = a_pfnCallback;
    pEntry->m_ui32Value = a_ui32Value;
    const uint32_t ui32Ticket = ++pEntry->m_ui32Ticket;

    // Higher priorities first; among equal ones the newest first.
    Entry** ppLink = &m_pPendingHead;
    while (*ppLink && (*ppLink)->m_ui32Priority > pEntry->m_ui32Priority) ppLink = &(*ppLink)->m_pNext;
    pEntry->m_pNext = *ppLink;
    *ppLink = pEntry;

    // An ignored message waits in the queue for its class to be allowed again, and so
    // does one posted while the queue is being processed; their posters go on.
    const bool bMainThread = IsMainThread();
    const bool bStays = IsMessageIgnored(a_i32Message) || m_bProcessing;
    pEntry->m_bWaiting = (!bMainThread && !bStays) ? 1 : 0;
    if (pEntry->m_bWaiting) ++m_i32Waiters;
    MutexUnlock(&m_Mutex);

    if (bStays) return;
    if (bMainThread)
        Process();
    else
        WaitUntilFinished(pEntry, ui32Ticket);
}

void CKTrcQueue::WaitUntilFinished(Entry* a_pEntry, uint32_t a_ui32Ticket) {
    for (;;) {
        // The semaphore only says "look again": a release meant for an earlier post of
        // this entry may still be counted, so the entry itself tells whether we are done.
        SyncWaitTimeout(&a_pEntry->m_Semaphore, kWaitPollMs);
        SyncWait(&m_Mutex);
        bool bDone = a_pEntry->m_ui32Ticket != a_ui32Ticket || a_pEntry->m_i32Message == -1;
        if (!bDone && (m_bClosing || IsQuitRequested())) {
            // Nobody will show this message any more. Unless the main thread is working
            // on it right now, take it back so that it is not left pending.
            if (a_pEntry != m_pCurrent) {
                Unlink(a_pEntry);
                Free(a_pEntry);
                bDone = true;
            } else if (m_bClosing) {
                a_pEntry->m_bWaiting = 0;
                bDone = true;
            }
        }
        if (bDone) {
            if (--m_i32Waiters == 0 && m_bClosing) SemaphoreSignal(&m_WaitersGone);
            MutexUnlock(&m_Mutex);
            return;
        }
        MutexUnlock(&m_Mutex);
    }
}

void CKTrcQueue::Process() {
    SyncWait(&m_Mutex);
    const Entry* pHead = m_pPendingHead;
    bool bDue = !m_bProcessing && pHead && GetBlockingState() && !IsMessageIgnored(pHead->m_i32Message);
    if (bDue) m_bProcessing = 1;
    MutexUnlock(&m_Mutex);
    if (!bDue) return;

    CKClock* pClock = CKClock::GetInstance();
    for (;;) {
        // The head is read again every round: a message of higher priority posted
        // meanwhile comes first.
        SyncWait(&m_Mutex);
        Entry* pEntry = m_pPendingHead;
        if (!pEntry || IsMessageIgnored(pEntry->m_i32Message)) {
            MutexUnlock(&m_Mutex);
            break;
        }
        m_pCurrent = pEntry;
        const int32_t i32Message = pEntry->m_i32Message;
        void* pUserData = pEntry->m_pUserData;
        const TrcCallback pfnCallback = pEntry->m_pfnCallback;
        const uint32_t ui32Value = pEntry->m_ui32Value;
        MutexUnlock(&m_Mutex);

        if (pClock) {
            CKTimer* pTimer = pClock->GetTimer();
            if (!pTimer || pTimer->GetState() != CKTimer::PAUSED) pClock->Pause();
        }
        // The callback runs without the mutex, so it may post.
        bool bFinished = pfnCallback && pfnCallback(pUserData, i32Message, ui32Value);
        if (!bFinished) bFinished = !RunModalFrame();

        bool bWake = false;
        SyncWait(&m_Mutex);
        if (bFinished) {
            bWake = pEntry->m_bWaiting != 0;
            Unlink(pEntry);
            Free(pEntry);
        }
        m_pCurrent = nullptr;
        MutexUnlock(&m_Mutex);
        // Released once the entry is free again, so the poster never finds it pending.
        if (bWake) SemaphoreSignal(&pEntry->m_Semaphore);

        if (pClock) {
            pClock->Resume();
            if (bFinished) pClock->Frame();
        }
    }

    SyncWait(&m_Mutex);
    m_bProcessing = 0;
    MutexUnlock(&m_Mutex);
}
