#pragma once
#include <cstdint>

class CKObject;
class CKStream;

// A slice of the trigger service's reference pool that an object fires.
struct CKEventList {
    CKObject** m_ppEntries = nullptr;
    uint32_t m_ui32Count = 0;

    // Flag 0: a 32-bit count and that many object references into the pool. Without a
    // trigger service the references are read and dropped. Answers 1.
    int Load(CKStream* a_pStream, int a_iFlag);
    void Signal(CKObject* a_pSender);
};
