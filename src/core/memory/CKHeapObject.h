#pragma once
// Engine objects and containers live in the engine heap: every class of the engine
// inherits these class-level operators instead of replacing the global ones, so the
// allocations of the C++ runtime, SDL and the GL driver stay out of the engine heap.
#include <cstddef>
#include <cstdint>
#include <new>

void* MemAlloc(size_t a_Size);
void MemFree(void* a_pBlock);
void* MemAllocAligned(size_t a_Size, size_t a_Alignment);
void MemFreeAligned(void* a_p, size_t a_Alignment);

class CKHeapObject {
public:
    // Non-throwing: a new-expression yields null when the heap is exhausted.
    static void* operator new(size_t a_Size) noexcept { return MemAlloc(a_Size); }
    static void* operator new[](size_t a_Size) noexcept { return MemAlloc(a_Size); }
    static void operator delete(void* a_p) noexcept { MemFree(a_p); }
    static void operator delete[](void* a_p) noexcept { MemFree(a_p); }
    // Classes aligned beyond the heap's 16 bytes (alignas(32), alignas(64)): the block is
    // allocated with room to slide the object up to its alignment. Exhaustion is the
    // plain path's: the failure signal, then null.
    static void* operator new(size_t a_Size, std::align_val_t a_Align) noexcept {
        return MemAllocAligned(a_Size, static_cast<size_t>(a_Align));
    }
    static void* operator new[](size_t a_Size, std::align_val_t a_Align) noexcept {
        return MemAllocAligned(a_Size, static_cast<size_t>(a_Align));
    }
    static void operator delete(void* a_p, std::align_val_t a_Align) noexcept {
        MemFreeAligned(a_p, static_cast<size_t>(a_Align));
    }
    static void operator delete[](void* a_p, std::align_val_t a_Align) noexcept {
        MemFreeAligned(a_p, static_cast<size_t>(a_Align));
    }
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}
};

// Standard-library allocator over the engine heap, for engine-owned containers.
template <class T>
struct CKAllocator {
    using value_type = T;
    CKAllocator() noexcept = default;
    template <class U>
    CKAllocator(const CKAllocator<U>&) noexcept {}
    T* allocate(size_t a_Count) {
        void* p = a_Count > SIZE_MAX / sizeof(T) ? nullptr : MemAllocAligned(a_Count * sizeof(T), alignof(T));
        if (!p) throw_bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* a_p, size_t) noexcept { MemFreeAligned(a_p, alignof(T)); }
    template <class U>
    bool operator==(const CKAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const CKAllocator<U>&) const noexcept { return false; }

private:
    [[noreturn]] static void throw_bad_alloc();
};

template <class T>
void CKAllocator<T>::throw_bad_alloc() {
    throw std::bad_alloc();
}
