/*
 * Serves allocations from pools, each one large block cut into smaller ones whose headers link by
 * 32-bit offsets. The entry points near the end round the size, take the allocation mutex and call
 * the manager, which picks a pool; the pool takes the best fit from its free list, splits it, and
 * joins free neighbours again on release. AllocIn, Realloc and Free take no lock themselves, so
 * threads must come through the entry points. CreateMemoryManager and then Reserve must run before
 * an allocation can succeed. ReleasePools goes before DestroyMemoryManager, which does not give
 * the heap back.
 */
#include "core/CKMemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/CKThreads.h"
#include "core/CoreUtilities.h"

// Under AddressSanitizer the engine heap marks its headers and its free or unused bytes
// as poisoned, so overflows inside the one big block are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define K_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reached when __SANITIZE_ADDRESS__ is undefined but the compiler answers through __has_feature,
// as Clang does.
#define K_ASAN 1
#endif
#endif

#ifdef K_ASAN
#include <sanitizer/asan_interface.h>
#define K_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define K_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
// Without the sanitizer the arguments are evaluated and dropped, so callers need no conditions of
// their own.
#define K_POISON(p, n) ((void)(p), (void)(n))
#define K_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

using Header = CKMemoryBlockHeader;

namespace {

constexpr uint32_t kNone = CKMemoryBlockHeader::kNoBlock;
// Start value of the best-fit search: a block larger than the request must also be smaller than
// this to be chosen.
constexpr uint32_t kBestStart = 0x0FFFFFFFu;
// A multiple of 4, so rounding a permitted size up to 4 can never pass it.
constexpr uint32_t kMaxRequest = CKMemoryBlockHeader::kSizeMask & ~3u;

CKMemoryManager* g_pMemoryManager = nullptr;
CKSyncHandle g_AllocationMutex;
MemoryFailureHandler g_pfnFailureHandler = nullptr;

// Failed allocations pass 255, 0, 0 and a failed reservation 0, 255, 0. When AllocIn is reached
// through an entry point, the handler runs with the allocation mutex held.
void SignalFailure(uint8_t r, uint8_t g, uint8_t b) {
    if (g_pfnFailureHandler) g_pfnFailureHandler(r, g, b, 255);
}

}  // namespace

// Header access for the pool: headers stay poisoned between operations; an operation
// opens the headers it touches and closes them all when it ends.
struct CKMemoryPoolAccess {
    CKMemoryPool& m_Pool;
    // Filled under the sanitizer alone; otherwise Open returns its argument and the count stays 0.
    Header* m_apOpen[8];
    int m_iOpenCount = 0;

    explicit CKMemoryPoolAccess(CKMemoryPool& a_Pool) : m_Pool(a_Pool) {}
    ~CKMemoryPoolAccess() {
        for (int i = 0; i < m_iOpenCount; ++i) K_POISON(m_apOpen[i], sizeof(Header));
    }

    Header* Open(Header* a_pHeader) {
        if (!a_pHeader) return nullptr;
#ifdef K_ASAN
        for (int i = 0; i < m_iOpenCount; ++i)
            if (m_apOpen[i] == a_pHeader) return a_pHeader;
        // With eight headers open, all are closed to make room, so a header opened earlier needs
        // Open again before its next use.
        if (m_iOpenCount == 8) {
            for (int i = 0; i < m_iOpenCount; ++i) K_POISON(m_apOpen[i], sizeof(Header));
            m_iOpenCount = 0;
        }
        K_UNPOISON(a_pHeader, sizeof(Header));
        m_apOpen[m_iOpenCount++] = a_pHeader;
#endif
        return a_pHeader;
    }
    // Links are byte offsets from the heap base. kNone becomes null here, and OffsetOf turns null
    // back into kNone.
    Header* At(uint32_t a_ui32Offset) {
        return a_ui32Offset == kNone ? nullptr : Open(reinterpret_cast<Header*>(m_Pool.m_pHeapBase + a_ui32Offset));
    }
    uint32_t OffsetOf(const Header* a_pHeader) const {
        return a_pHeader ? static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(a_pHeader) - m_Pool.m_pHeapBase)
                         : kNone;
    }
    static Header* HeaderOf(void* a_pPayload) {
        return reinterpret_cast<Header*>(static_cast<uint8_t*>(a_pPayload) - kBlockHeaderSize);
    }
    static uint8_t* PayloadOf(Header* a_pHeader) { return reinterpret_cast<uint8_t*>(a_pHeader) + kBlockHeaderSize; }

    // Removes a block from the free list, given its free-list predecessor when known.
    void Unlink(Header* a_pBlock, Header* a_pPreviousFree) {
        uint32_t ui32Offset = OffsetOf(a_pBlock);
        // A null predecessor means that the block is the head or that the caller does not know it;
        // in the second case the singly linked list is walked from the head.
        if (!a_pPreviousFree) {
            if (m_Pool.m_pFreeHead == a_pBlock) {
                m_Pool.m_pFreeHead = At(a_pBlock->m_ui32NextFree);
            } else {
                Header* pWalk = Open(m_Pool.m_pFreeHead);
                while (pWalk && pWalk->m_ui32NextFree != ui32Offset) pWalk = At(pWalk->m_ui32NextFree);
                if (pWalk) pWalk->m_ui32NextFree = a_pBlock->m_ui32NextFree;
            }
        } else {
            a_pPreviousFree->m_ui32NextFree = a_pBlock->m_ui32NextFree;
        }
        a_pBlock->m_ui32NextFree = kNone;
    }

    // Blocks enter at the front, so the free list follows no address order; neighbours in memory
    // are found through the previous and next offsets instead.
    void PushFree(Header* a_pBlock) {
        a_pBlock->m_ui32NextFree = OffsetOf(m_Pool.m_pFreeHead);
        m_Pool.m_pFreeHead = a_pBlock;
    }

    // Hands out a free block for a request, splitting off the rest when it is large enough.
    void* Take(Header* a_pBlock, Header* a_pPreviousFree, uint32_t a_ui32Request) {
        uint32_t ui32Size = a_pBlock->Size();
        if (ui32Size < a_ui32Request) return nullptr;
        Unlink(a_pBlock, a_pPreviousFree);
        // Splits only when the rest can hold its own header and at least 4 bytes. A 100-byte block
        // asked for 40 leaves a free block of 60 bytes less the header size.
        if (ui32Size >= a_ui32Request + kBlockHeaderSize + 4) {
            Header* pRest = Open(reinterpret_cast<Header*>(PayloadOf(a_pBlock) + a_ui32Request));
            pRest->m_ui32SizeAndFlags = ui32Size - a_ui32Request - kBlockHeaderSize;
            pRest->m_ui32Previous = OffsetOf(a_pBlock);
            pRest->m_ui32Next = a_pBlock->m_ui32Next;
            pRest->m_ui32NextFree = kNone;
            // The block after the rest must point back to it, or a later merge would work from the
            // wrong neighbour.
            if (Header* pAfter = At(a_pBlock->m_ui32Next)) pAfter->m_ui32Previous = OffsetOf(pRest);
            PushFree(pRest);
            a_pBlock->m_ui32SizeAndFlags = a_ui32Request;
            a_pBlock->m_ui32Next = OffsetOf(pRest);
            // Alloc has already counted the request, so a split adds just the header of the block
            // handed out.
            m_Pool.m_ui32UsedWithHeaders += kBlockHeaderSize;
            if (a_pBlock->m_ui32Previous == kNone) m_Pool.m_pFirstBlock = a_pBlock;
        } else {
            // Too small to split, the block goes out whole. A 44-byte block serving 40 adds 4
            // bytes of slack here, because Free later subtracts the full 44 and the header.
            uint32_t ui32Slack = ui32Size - a_ui32Request;
            m_Pool.m_ui32UsedPayload += ui32Slack;
            m_Pool.m_ui32UsedWithHeaders += ui32Slack + kBlockHeaderSize;
        }
        a_pBlock->m_ui32SizeAndFlags =
            (a_pBlock->m_ui32SizeAndFlags | CKMemoryBlockHeader::kInUseBit) & ~CKMemoryBlockHeader::kReservedBit;
        uint8_t* pPayload = PayloadOf(a_pBlock);
        // Opens the requested bytes but not the slack, so writing past the request into the slack
        // is still reported.
        K_UNPOISON(pPayload, a_ui32Request);
        return pPayload;
    }
};

// ---------------------------------------------------------------- CKMemoryPool

CKMemoryPool::CKMemoryPool()
    : m_pFirstBlock(nullptr),
      m_pFreeHead(nullptr),
      m_ui32HeapSize(0),
      m_ui32UsedWithHeaders(0),
      m_ui32UsedPayload(0),
      m_ui32BlocksInUse(0),
      m_pHeapBase(nullptr),
      m_bOwnsHeap(0),
      m_pIndex(nullptr) {}

// Leaves the heap allocated; Release is what frees it.
CKMemoryPool::~CKMemoryPool() {}

// Answers the size taken, or 0 when it is out of range or the system has no memory. A pool that
// still owns a heap must be released first, because the base pointer is overwritten.
uint32_t CKMemoryPool::Create(uint32_t a_Size) {
    if (a_Size < kBlockHeaderSize + 4 || a_Size > kMaxRequest) return 0;
    // The system's heap, not our own: 16-byte alignment keeps every payload aligned.
    uint8_t* pBase = static_cast<uint8_t*>(std::aligned_alloc(16, (a_Size + 15u) & ~15u));
    if (!pBase) return 0;
    m_pHeapBase = pBase;
    m_ui32HeapSize = a_Size;
    m_ui32UsedWithHeaders = 0;
    m_ui32UsedPayload = 0;
    m_ui32BlocksInUse = 0;
    m_bOwnsHeap = 1;
    m_pFirstBlock = nullptr;
    Header* pBlock = reinterpret_cast<Header*>(pBase);
    pBlock->m_ui32Previous = kNone;
    pBlock->m_ui32Next = kNone;
    pBlock->m_ui32NextFree = kNone;
    // The whole heap starts as one free block. Its payload is rounded down to a multiple of 4,
    // which leaves the low bits of the size field clear.
    pBlock->m_ui32SizeAndFlags = (a_Size - kBlockHeaderSize) & ~3u;
    m_pFreeHead = pBlock;
    K_POISON(pBase, a_Size);
    return a_Size;
}

void CKMemoryPool::Release() {
    // Makes a second call, or a call on a pool that was never created, do nothing.
    if (m_bOwnsHeap != 1) return;
    K_UNPOISON(m_pHeapBase, m_ui32HeapSize);
    std::free(m_pHeapBase);
    m_pHeapBase = nullptr;
    m_bOwnsHeap = 0;
    m_pFreeHead = nullptr;
    m_pFirstBlock = nullptr;
}

bool CKMemoryPool::Contains(const void* a_p) const {
    const uint8_t* p = static_cast<const uint8_t*>(a_p);
    return m_bOwnsHeap && p >= m_pHeapBase && p < m_pHeapBase + m_ui32HeapSize;
}

// Walks the whole free list for the smallest block that fits, stopping early on an exact match.
// With free sizes 64, 48 and 100, a request for 40 takes 48 and a request for 64 takes the first.
// The request must already be rounded, as RoundSize does.
void* CKMemoryPool::Alloc(uint32_t a_ui32Request) {
    if (!m_pFreeHead) return nullptr;
    CKMemoryPoolAccess access(*this);
    Header* pPrevious = nullptr;
    Header* pBlock = access.Open(m_pFreeHead);
    Header* pBest = nullptr;
    Header* pBestPrevious = nullptr;
    uint32_t ui32BestSize = kBestStart;
    while (pBlock) {
        uint32_t ui32Size = pBlock->Size();
        if (ui32Size == a_ui32Request) {
            pBest = pBlock;
            pBestPrevious = pPrevious;
            break;
        }
        if (ui32Size > a_ui32Request && ui32Size < ui32BestSize) {
            pBest = pBlock;
            pBestPrevious = pPrevious;
            ui32BestSize = ui32Size;
        }
        pPrevious = pBlock;
        pBlock = access.At(pBlock->m_ui32NextFree);
    }
    if (!pBest) return nullptr;
    access.Open(pBestPrevious);
    // Counts the bare request; Take adds the header and the slack once it knows whether it splits.
    m_ui32UsedPayload += a_ui32Request;
    m_ui32UsedWithHeaders += a_ui32Request;
    m_ui32BlocksInUse += 1;
    return access.Take(pBest, pBestPrevious, a_ui32Request);
}

// Returns the free block that results, which may begin before the freed one after a merge. Null
// means that nothing was freed: a null pointer, one outside this heap, or a block not marked in
// use.
CKMemoryBlockHeader* CKMemoryPool::Free(void* a_pPayload) {
    if (!a_pPayload || !Contains(a_pPayload)) return nullptr;
    CKMemoryPoolAccess access(*this);
    Header* pBlock = access.Open(CKMemoryPoolAccess::HeaderOf(a_pPayload));
    if (!pBlock->InUse()) return nullptr;
    uint32_t ui32Size = pBlock->Size();
    m_ui32UsedPayload -= ui32Size;
    m_ui32UsedWithHeaders -= ui32Size + kBlockHeaderSize;
    m_ui32BlocksInUse -= 1;
    K_POISON(a_pPayload, ui32Size);

    bool bMergedWithPrevious = false;
    Header* pPrevious = access.At(pBlock->m_ui32Previous);
    if (!pPrevious) {
        m_pFirstBlock = pBlock;
        pBlock->m_ui32SizeAndFlags &= ~CKMemoryBlockHeader::kInUseBit;
    } else if (pPrevious->InUse()) {
        pBlock->m_ui32SizeAndFlags &= ~CKMemoryBlockHeader::kInUseBit;
    } else {
        // The previous block absorbs this one together with its header: 40 and 24 bytes become 64
        // plus the header size. It is already in the free list and keeps its place there, since
        // only its size grows.
        pPrevious->m_ui32SizeAndFlags = pPrevious->Size() + ui32Size + kBlockHeaderSize;
        pPrevious->m_ui32Next = pBlock->m_ui32Next;
        if (Header* pAfter = access.At(pBlock->m_ui32Next)) pAfter->m_ui32Previous = access.OffsetOf(pPrevious);
        pBlock = pPrevious;
        bMergedWithPrevious = true;
    }

    Header* pNext = access.At(pBlock->m_ui32Next);
    if (pNext && !pNext->InUse()) {
        // The next block has to leave the free list before it is absorbed, otherwise the list
        // would lead into the middle of a larger block. Its predecessor is unknown here, so Unlink
        // searches for it.
        access.Unlink(pNext, nullptr);
        pBlock->m_ui32SizeAndFlags = pBlock->Size() + pNext->Size() + kBlockHeaderSize;
        pBlock->m_ui32Next = pNext->m_ui32Next;
        if (Header* pAfter = access.At(pNext->m_ui32Next)) pAfter->m_ui32Previous = access.OffsetOf(pBlock);
        K_POISON(pNext, kBlockHeaderSize);
    }
    // After a merge with the previous block the result is already listed; pushing it again would
    // make the list loop.
    if (!bMergedWithPrevious) access.PushFree(pBlock);
    return pBlock;
}

// Reads the header just before the payload without any check, so the pointer must be the start of
// a block from a pool. The size includes slack and can exceed what was requested.
uint32_t CKMemoryPool::GetBlockSize(const void* a_pPayload) {
    const Header* pHeader =
        reinterpret_cast<const Header*>(static_cast<const uint8_t*>(a_pPayload) - kBlockHeaderSize);
    K_UNPOISON(pHeader, sizeof(Header));
    uint32_t ui32Size = pHeader->Size();
    K_POISON(pHeader, sizeof(Header));
    return ui32Size;
}

// ---------------------------------------------------------------- CKMemoryManager

CKMemoryManager::CKMemoryManager()
    : m_bReserved(0),
      m_bLevelAreaActive(0),
      m_ui32LevelAreaSize(0),
      m_ui32LevelAreaCounter(0),
      m_ui32LevelAreaTag(0),
      m_pLevelAreaBlock(nullptr) {
    // The mutex is created before the instance is published, because the entry points test that
    // pointer and then wait on the mutex.
    MutexCreate(&g_AllocationMutex, "Allocation");
    g_pMemoryManager = this;
}

CKMemoryManager::~CKMemoryManager() {
    if (g_pMemoryManager == this) g_pMemoryManager = nullptr;
}

CKMemoryManager* CKMemoryManager::GetInstance() { return g_pMemoryManager; }

// Creates pool 0 alone. The other pools have no free list until they are created, and so answer
// null to each request.
uint32_t CKMemoryManager::Reserve(uint32_t a_Size) {
    uint32_t ui32Taken = m_Pools[0].Create(a_Size);
    if (!ui32Taken) {
        SignalFailure(0, 255, 0);
        return 0;
    }
    char szLine[160];
    DebugHook(0, "*****************************************************************************\n");
    FormatBounded(szLine, sizeof(szLine),
                  "*********\t%d Ko allou\xE9s par la MemoryManager sur la m\xE9moire n\xB0%i\t\t*****\n",
                  static_cast<int>(ui32Taken >> 10), 0);
    DebugHook(0, szLine);
    DebugHook(0, "*****************************************************************************\n");
    m_bReserved = 1;
    return ui32Taken;
}

void CKMemoryManager::ReleasePools() {
    for (CKMemoryPool& pool : m_Pools) pool.Release();
    m_bReserved = 0;
}

// Answers 0 both for pool 0 and when no pool holds the pointer, so callers need a further Contains
// check; Realloc makes it itself and the pool's Free has its own.
uint8_t CKMemoryManager::FindPool(const void* a_p) const {
    for (int i = 0; i < kPoolCount; ++i)
        if (m_Pools[i].Contains(a_p)) return static_cast<uint8_t>(i);
    return 0;
}

// An index out of range skips the first attempt. Only the value 1 allows the other pools, which
// are then tried in ascending order.
void* CKMemoryManager::AllocIn(uint32_t a_Size, uint8_t a_Pool, uint8_t a_Fallback) {
    void* p = a_Pool < kPoolCount ? m_Pools[a_Pool].Alloc(a_Size) : nullptr;
    if (!p && a_Fallback == 1) {
        for (int i = 0; i < kPoolCount && !p; ++i)
            if (i != a_Pool) p = m_Pools[i].Alloc(a_Size);
    }
    if (!p) SignalFailure(255, 0, 0);
    return p;
}

// A null pointer makes this a plain allocation, and a pointer from no pool gives null. Any change
// of size moves the block, even when it shrinks.
void* CKMemoryManager::Realloc(void* a_p, uint32_t a_Size) {
    if (!a_p) return AllocIn(a_Size, 0, 1);
    uint8_t ui8Pool = FindPool(a_p);
    if (!m_Pools[ui8Pool].Contains(a_p)) return nullptr;
    uint32_t ui32OldSize = CKMemoryPool::GetBlockSize(a_p);
    if (a_Size == ui32OldSize) {
        // The size may now cover slack that Take left marked, so the whole block is opened.
        K_UNPOISON(a_p, a_Size);
        return a_p;
    }
    // The new block is taken before the old one is freed, so both must fit in the pools at once.
    void* pNew = AllocIn(a_Size, ui8Pool, 1);
    // A failed allocation keeps the old block: nothing is copied into null.
    if (!pNew) return nullptr;
    K_UNPOISON(a_p, ui32OldSize);
    // Copies the smaller of both sizes: growing from 40 to 64 copies 40 and leaves the last 24
    // bytes unset.
    std::memcpy(pNew, a_p, ui32OldSize < a_Size ? ui32OldSize : a_Size);
    m_Pools[ui8Pool].Free(a_p);
    return pNew;
}

void CKMemoryManager::Free(void* a_p) { FreeIn(a_p, FindPool(a_p)); }

void CKMemoryManager::FreeIn(void* a_p, uint8_t a_Pool) {
    if (a_Pool < kPoolCount) m_Pools[a_Pool].Free(a_p);
}

void CKMemoryManager::ReserveLevelArea(uint32_t a_Size, uint32_t a_Tag) {
    m_bLevelAreaActive = 1;
    m_ui32LevelAreaSize = a_Size;
    m_ui32LevelAreaTag = a_Tag;
    m_ui32LevelAreaCounter = 0;
    // Goes through the entry point, which takes the mutex itself; the block is null when memory
    // runs out.
    m_pLevelAreaBlock = MemAlloc(a_Size);
}

void CKMemoryManager::EndLevelArea() { m_bLevelAreaActive = 0; }

void CKMemoryManager::ReleaseLevelArea() {
    MemFree(m_pLevelAreaBlock);
    // Cleared so that a repeated release passes null, which MemFree ignores.
    m_pLevelAreaBlock = nullptr;
}

// ---------------------------------------------------------------- life cycle

void CreateMemoryManager() {
    // The manager itself comes from the C run-time heap: it cannot come from its own.
    void* p = std::malloc(sizeof(CKMemoryManager));
    // The constructor publishes the instance itself. If malloc fails, the pointer stays null and
    // the allocation entry points answer null.
    if (p) new (p) CKMemoryManager();
}

void DestroyMemoryManager() {
    CKMemoryManager* pManager = g_pMemoryManager;
    if (!pManager) return;
    // The destructor clears g_pMemoryManager, hence the local copy for the free that follows.
    pManager->~CKMemoryManager();
    std::free(pManager);
    g_pMemoryManager = nullptr;
    SyncClose(&g_AllocationMutex);
}

void SetMemoryFailureHandler(MemoryFailureHandler a_pHandler) { g_pfnFailureHandler = a_pHandler; }

// ---------------------------------------------------------------- entry points

namespace {
// Sizes are rounded up to a multiple of 4; sizes the block header cannot record fail.
bool RoundSize(size_t a_Size, uint32_t* a_pOut) {
    // Tested before rounding, so neither the addition nor the cast can overflow; 13 becomes 16 and
    // 12 stays 12.
    if (a_Size > kMaxRequest) return false;
    *a_pOut = static_cast<uint32_t>((a_Size + 3u) & ~size_t(3));
    return true;
}
}  // namespace

void* MemAllocEx(size_t a_Size, uint8_t a_Pool, uint8_t a_Fallback) {
    CKMemoryManager* pManager = g_pMemoryManager;
    uint32_t ui32Size;
    // A request for 0 bytes is served as 4, so success still gives a distinct block.
    if (!pManager || !RoundSize(a_Size == 0 ? 4 : a_Size, &ui32Size)) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    SyncWait(&g_AllocationMutex);
    void* p = pManager->AllocIn(ui32Size, a_Pool, a_Fallback);
    MutexUnlock(&g_AllocationMutex);
    return p;
}

void* MemAlloc(size_t a_Size) { return MemAllocEx(a_Size, 0, 1); }

void MemFree(void* a_pBlock) {
    if (!a_pBlock || !g_pMemoryManager) return;
    SyncWait(&g_AllocationMutex);
    g_pMemoryManager->Free(a_pBlock);
    MutexUnlock(&g_AllocationMutex);
}

void* MemCalloc(size_t a_Count, size_t a_Size) {
    // Refuses a product that would wrap around; testing the size for 0 first avoids a division by
    // zero.
    if (a_Size != 0 && a_Count > SIZE_MAX / a_Size) return nullptr;
    size_t total = a_Count * a_Size;
    void* p = MemAlloc(total);
    if (p) std::memset(p, 0, total);
    return p;
}

// Without a manager or with a size too large it answers null, sends no failure signal and leaves
// the old block valid.
void* MemRealloc(void* a_pBlock, size_t a_Size) {
    CKMemoryManager* pManager = g_pMemoryManager;
    uint32_t ui32Size;
    if (!pManager || !RoundSize(a_Size, &ui32Size)) return nullptr;
    SyncWait(&g_AllocationMutex);
    void* p = pManager->Realloc(a_pBlock, ui32Size);
    MutexUnlock(&g_AllocationMutex);
    return p;
}

uint32_t KitHintPool(uint32_t a_Hint) { return a_Hint & 0x700000u; }
bool KitHintFallback(uint32_t a_Hint) { return (a_Hint & 0x800000u) == 0; }

// The pool bits only decide whether the fallback bit counts; the pool asked first is 0 either way.
// Hint 0x900000 forbids the fallback, while 0x800000 alone has no pool bits and goes to MemAlloc,
// which allows it.
void* KitMalloc(size_t a_Size, uint32_t a_Hint) {
    if (KitHintPool(a_Hint)) return MemAllocEx(a_Size, 0, KitHintFallback(a_Hint) ? 1 : 0);
    return MemAlloc(a_Size);
}
void KitFree(void* a_p) { MemFree(a_p); }
void* KitRealloc(void* a_p, size_t a_Size, uint32_t) { return MemRealloc(a_p, a_Size); }
void* KitCalloc(size_t a_Count, size_t a_Size, uint32_t) { return MemCalloc(a_Count, a_Size); }
