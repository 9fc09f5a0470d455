#pragma once
// System messages: conditions outside the game's control that stop play and are shown
// until they clear. Any thread posts; the main thread processes once per frame.
#include <cstdint>

#include "core/CKHeapObject.h"
#include "core/CKThreads.h"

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

    // Inspection for the modal frame and tests.
    int32_t GetHeadMessage();
    int GetPendingCount();

    Entry* m_pFreeHead;
    Entry* m_pPendingHead;
    Entry m_aEntries[kEntryCount];
    uint8_t m_bEnabled;
    uint8_t m_bSystemMessagesAllowed;
    uint8_t m_bDeviceMessagesAllowed;
    uint8_t m_aui8SavedFlags[3];
    CKSyncHandle m_Mutex;
    uint8_t m_bProcessing;
};

bool IsTrcMessageIgnored(int32_t a_i32Message);
