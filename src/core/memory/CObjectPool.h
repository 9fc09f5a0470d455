#pragma once
// A fixed set of level objects handed out and taken back (the birds of a bird cage, the
// items of an item group). Items [0, top) are free, [top, count) in use.
#include <cstdint>

class CKObject;
class CKStream;

class CObjectPool {
public:
    CObjectPool() = default;
    ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // The last free item, or null when none is free.
    CKObject* Acquire();
    // An object in use becomes the last free item, the next one Acquire gives; an object
    // not in use leaves the pool as it is. Answers the new top.
    uint32_t Release(CKObject* a_pObject);
    // Level data (kind 0): count, owner reference, count object references; every item
    // starts free. Other kinds read nothing. Answers 0 on bad data, with the pool empty.
    int Load(CKStream* a_pStream, int a_iKind);

    CKObject** m_ppItems = nullptr;
    CKObject* m_pOwner = nullptr;
    uint32_t m_ui32Count = 0;
    uint32_t m_ui32Top = 0;

private:
    void Clear();
};
