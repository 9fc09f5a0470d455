#pragma once
// System messages: conditions outside the game's control that stop play and are shown
// until they clear. Any thread posts; the main thread processes once per frame.
#include <atomic>
#include <cstdint>

#include "core/memory/CKHeapObject.h"
#include "core/runtime/CKThreads.h"

using TrcCallback = bool (*)(void* a_pUserData, int32_t a_i32Message, uint32_t a_ui32Value);

class CKTrcQueue : public CKHeapObject {
public:
    static constexpr int kEntryCount = 5;

    struct Entry {
        Entry* m_pNext;
        uint32_t m_ui32Priority;
        int32_t m_i32Message;  // -1 while free
        void* m_pUserData;
        TrcCallback m_pfnCallback;
        uint32_t m_ui32Value;
        CKSyncHandle m_Semaphore;
        uint8_t m_bWaiting;
        // Counts the posts this entry has carried, so that a waiting poster can tell
        // its own message from a later one in the same entry.
        uint32_t m_ui32Ticket;
    };

    CKTrcQueue();
    virtual ~CKTrcQueue();

    void Post(int32_t a_i32Message, uint8_t a_ui8Priority, void* a_pUserData, TrcCallback a_pfnCallback,
              uint32_t a_ui32Value);
    void Process();
    bool GetBlockingState();
    bool IsBlocked() { return GetBlockingState(); }

    // Saves and clears the three enabling flags, and puts them back.
    void SaveAndClearFlags();
    void RestoreFlags();

    // The answer of IsTrcMessageIgnored for this queue's flags.
    bool IsMessageIgnored(int32_t a_i32Message);

    // Inspection for the modal frame and tests.
    int32_t GetHeadMessage();
    int GetPendingCount();

    Entry* m_pFreeHead;
    Entry* m_pPendingHead;
    Entry m_aEntries[kEntryCount];
    // Written by the main thread, read by posters on any thread.
    std::atomic<uint8_t> m_bEnabled;
    std::atomic<uint8_t> m_bSystemMessagesAllowed;
    std::atomic<uint8_t> m_bDeviceMessagesAllowed;
    uint8_t m_aui8SavedFlags[3];
    CKSyncHandle m_Mutex;
    uint8_t m_bProcessing;

    // A poster off the main thread waits with a time-out and looks again, so that it
    // leaves when the game quits or the queue goes away instead of waiting for ever.
    static constexpr uint32_t kWaitPollMs = 20;

private:
    void Unlink(Entry* a_pEntry);
    void Free(Entry* a_pEntry);
    void WaitUntilFinished(Entry* a_pEntry, uint32_t a_ui32Ticket);

    Entry* m_pCurrent;         // the entry Process is working on (callback or modal frame)
    int32_t m_i32Waiters;      // posters blocked in Post
    uint8_t m_bClosing;        // the destructor runs: waiting posters leave
    CKSyncHandle m_WaitersGone;  // released by the last poster leaving a closing queue
};

bool IsTrcMessageIgnored(int32_t a_i32Message);
