#pragma once
// Reading and writing the engine heap's own bytes: block headers and the records that
// free blocks keep in their payload. Only the memory manager and its index use this.
//
// Under AddressSanitizer the heap keeps its headers and its free or unused bytes
// poisoned, so overflows inside the one big block are still caught; every access here
// opens the 16 bytes it touches and closes them again.
#include <cstdint>

#include "core/memory/CKMemoryManager.h"

#if defined(__SANITIZE_ADDRESS__)
#define K_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K_ASAN 1
#endif
#endif

#ifdef K_ASAN
#include <sanitizer/asan_interface.h>
#define K_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define K_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define K_POISON(p, n) ((void)(p), (void)(n))
#define K_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__GNUC__)
#define K_INLINE inline __attribute__((always_inline))
#else
#define K_INLINE inline
#endif

// Blocks are named by the offset of their header from the heap base.
class CKHeapView {
public:
    using Header = CKMemoryBlockHeader;
    using Field = uint32_t Header::*;
    static constexpr uint32_t kNone = Header::kNoBlock;

    explicit CKHeapView(uint8_t* a_pBase) : m_pBase(a_pBase) {}

    uint8_t* Base() const { return m_pBase; }
    Header* At(uint32_t a_ui32Block) const { return reinterpret_cast<Header*>(m_pBase + a_ui32Block); }
    uint8_t* PayloadOf(uint32_t a_ui32Block) const { return m_pBase + a_ui32Block + kBlockHeaderSize; }
    uint32_t OffsetOf(const void* a_p) const {
        return a_p ? static_cast<uint32_t>(static_cast<const uint8_t*>(a_p) - m_pBase) : kNone;
    }

    // Starts fetching a block's header and record (one line most of the time).
    K_INLINE void Prefetch(uint32_t a_ui32Block) const {
        if (a_ui32Block < kNone - 1) __builtin_prefetch(m_pBase + a_ui32Block, 1);
    }

    K_INLINE uint32_t Get(uint32_t a_ui32Block, Field a_Field) const {
        Header* p = At(a_ui32Block);
        K_UNPOISON(p, sizeof(Header));
        uint32_t ui32Value = p->*a_Field;
        K_POISON(p, sizeof(Header));
        return ui32Value;
    }
    K_INLINE void Set(uint32_t a_ui32Block, Field a_Field, uint32_t a_ui32Value) const {
        Header* p = At(a_ui32Block);
        K_UNPOISON(p, sizeof(Header));
        p->*a_Field = a_ui32Value;
        K_POISON(p, sizeof(Header));
    }
    K_INLINE Header Read(uint32_t a_ui32Block) const {
        Header* p = At(a_ui32Block);
        K_UNPOISON(p, sizeof(Header));
        Header header = *p;
        K_POISON(p, sizeof(Header));
        return header;
    }
    K_INLINE void Write(uint32_t a_ui32Block, const Header& a_Header) const {
        Header* p = At(a_ui32Block);
        K_UNPOISON(p, sizeof(Header));
        *p = a_Header;
        K_POISON(p, sizeof(Header));
    }

    uint32_t Previous(uint32_t a_ui32Block) const { return Get(a_ui32Block, &Header::m_ui32Previous); }
    uint32_t Next(uint32_t a_ui32Block) const { return Get(a_ui32Block, &Header::m_ui32Next); }
    uint32_t NextFree(uint32_t a_ui32Block) const { return Get(a_ui32Block, &Header::m_ui32NextFree); }
    uint32_t SizeAndFlags(uint32_t a_ui32Block) const { return Get(a_ui32Block, &Header::m_ui32SizeAndFlags); }
    uint32_t Size(uint32_t a_ui32Block) const { return SizeAndFlags(a_ui32Block) & Header::kSizeMask; }
    void SetPrevious(uint32_t a_ui32Block, uint32_t a_ui32Value) const {
        Set(a_ui32Block, &Header::m_ui32Previous, a_ui32Value);
    }
    void SetNext(uint32_t a_ui32Block, uint32_t a_ui32Value) const { Set(a_ui32Block, &Header::m_ui32Next, a_ui32Value); }
    void SetNextFree(uint32_t a_ui32Block, uint32_t a_ui32Value) const {
        Set(a_ui32Block, &Header::m_ui32NextFree, a_ui32Value);
    }
    void SetSizeAndFlags(uint32_t a_ui32Block, uint32_t a_ui32Value) const {
        Set(a_ui32Block, &Header::m_ui32SizeAndFlags, a_ui32Value);
    }

private:
    uint8_t* m_pBase;
};
