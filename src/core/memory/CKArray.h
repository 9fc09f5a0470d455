#pragma once
// Growable array of plain elements in the engine heap: {data, capacity, count}.
//
// DefaultCapacity is what a reservation of 0 means, and also the owner's growth step:
// an append on a full array grows it to the next multiple of the step above the count
// (pointer arrays of default 5 grow 5 by 5, records of default 1 one by one).
#include <cstdint>
#include <type_traits>

#include "core/memory/CKMemoryManager.h"

template <class T, uint32_t DefaultCapacity = 1>
class CKArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements move with the block, byte for byte");
    static_assert(DefaultCapacity > 0, "a reservation of 0 must mean something");

public:
    CKArray() = default;
    ~CKArray() {
        if (m_pData) MemFree(m_pData);
    }
    CKArray(const CKArray&) = delete;
    CKArray& operator=(const CKArray&) = delete;
    CKArray(CKArray&& a_Other) noexcept
        : m_pData(a_Other.m_pData), m_ui32Capacity(a_Other.m_ui32Capacity), m_ui32Count(a_Other.m_ui32Count) {
        a_Other.m_pData = nullptr;
        a_Other.m_ui32Count = 0;
    }

    // Resizes the block to a_ui32Capacity elements (0: the default). The count stays,
    // unless the new capacity is below it. Answers 0 when the heap cannot give the block;
    // the array is then unchanged.
    int Reserve(uint32_t a_ui32Capacity) {
        if (a_ui32Capacity == 0) a_ui32Capacity = DefaultCapacity;
        T* pData = static_cast<T*>(MemRealloc(m_pData, size_t(a_ui32Capacity) * sizeof(T)));
        if (!pData) return 0;
        m_pData = pData;
        m_ui32Capacity = a_ui32Capacity;
        if (m_ui32Count > a_ui32Capacity) m_ui32Count = a_ui32Capacity;
        return 1;
    }

    // The first block, from MemAlloc (0 means 1); on an array that has a block already it
    // is a reservation.
    int Allocate(uint32_t a_ui32Capacity) {
        if (a_ui32Capacity == 0) a_ui32Capacity = 1;
        if (m_pData) return Reserve(a_ui32Capacity);
        T* pData = static_cast<T*>(MemAlloc(size_t(a_ui32Capacity) * sizeof(T)));
        if (!pData) return 0;
        m_pData = pData;
        m_ui32Capacity = a_ui32Capacity;
        return 1;
    }

    // A capacity below a_ui32Count grows to a_ui32Count + 1. New elements are not
    // initialised. A count with no room for that (the sum wraps) fails instead of leaving
    // the count above the capacity.
    int SetCount(uint32_t a_ui32Count) {
        if (m_ui32Capacity < a_ui32Count || (!m_pData && a_ui32Count)) {
            uint32_t ui32Capacity = a_ui32Count + 1;
            if (ui32Capacity == 0 || !Reserve(ui32Capacity)) return 0;
        }
        m_ui32Count = a_ui32Count;
        return 1;
    }

    uint32_t NextCapacity() const { return m_ui32Count / DefaultCapacity * DefaultCapacity + DefaultCapacity; }

    int Append(const T& a_Value) {
        if ((m_ui32Count >= m_ui32Capacity || !m_pData) && !Reserve(NextCapacity())) return 0;
        m_pData[m_ui32Count++] = a_Value;
        return 1;
    }

    // The last element takes the place of the removed one: the order is not kept.
    void RemoveAt(uint32_t a_ui32Index) {
        m_pData[a_ui32Index] = m_pData[m_ui32Count - 1];
        --m_ui32Count;
    }

    T& operator[](uint32_t a_ui32Index) { return m_pData[a_ui32Index]; }
    const T& operator[](uint32_t a_ui32Index) const { return m_pData[a_ui32Index]; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_ui32Count; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_ui32Count; }

    T* Data() const { return m_pData; }
    uint32_t Count() const { return m_ui32Count; }
    uint32_t Capacity() const { return m_ui32Capacity; }

    T* m_pData = nullptr;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32Count = 0;
};

// The owner is going away: its elements' (empty) destructors, then the block. Capacity
// and count stay; the pointer is cleared so the array itself frees nothing twice.
template <class T, uint32_t D>
void FreeArrayStorage(CKArray<T, D>& a_Array) {
    if (a_Array.m_pData) MemFree(a_Array.m_pData);
    a_Array.m_pData = nullptr;
}

// a_To frees its block and takes a_From's block, capacity and count; a_From is left empty.
template <class T, uint32_t D>
void MoveArrayStorage(CKArray<T, D>& a_To, CKArray<T, D>& a_From) {
    if (a_To.m_pData) MemFree(a_To.m_pData);
    a_To.m_pData = a_From.m_pData;
    a_To.m_ui32Capacity = a_From.m_ui32Capacity;
    a_To.m_ui32Count = a_From.m_ui32Count;
    a_From.m_pData = nullptr;
    a_From.m_ui32Count = a_From.m_ui32Capacity = 0;
}

// Frees a pointer array's block and empties it (the capacity stays).
template <class T, uint32_t D>
void FreePtrArray(CKArray<T*, D>& a_Array) {
    if (a_Array.m_pData) MemFree(a_Array.m_pData);
    a_Array.m_pData = nullptr;
    a_Array.m_ui32Count = 0;
}

// Records laid out as {leading word, items, count}.
struct CKPtrArrayRecord {
    uint32_t m_ui32Leading;
    void** m_ppItems;
    uint32_t m_ui32Count;
};

// The index-th item; no bound check, callers keep the index below the count.
inline void* GetPtrAt(const CKPtrArrayRecord* a_pRecord, uint32_t a_ui32Index) {
    return a_pRecord->m_ppItems[a_ui32Index];
}
